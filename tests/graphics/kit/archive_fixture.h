// An archive served from memory with the loader's reference ring, for the tests that load graphic
// objects through their keys.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "graphics/kit/GEO_SubGeometry.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOstaticLOD.h"
#include "tests/engine/base/archive_module.h"
#include "tools/bigwriter.h"

class ArchiveTest : public testing::Test {
 protected:
  void SetUp() override {
    GEO_Init();
    GEO_StaticLOD_Init();
    GEO_SubGeometryInit();
    manager_ = archives_.Start(1 << 18);
    if (!manager_->MapsExist()) manager_->BeforeLoading();
    LOA_gb_SpeedMode = 0;
  }
  void TearDown() override {
    archives_.Stop();
    manager_ = nullptr;
  }
  void Open(const tools::BigWriter& writer) {
    archives_.Mount(name_, writer.Build());
    ASSERT_NE(manager_->OpenArchive(name_.c_str(), 1), nullptr);
  }
  // The object of a key through the loader, as a file reference would give it.
  GRO_tdst_Struct_* LoadKey(uint32_t key) {
    uintptr_t slot = 0;
    _LOA_MakeFileRef(key, &slot, GEO_ul_Load_ObjectCallback, LOA_C_MustExist);
    LOA_Resolve();
    return reinterpret_cast<GRO_tdst_Struct_*>(slot);
  }

  std::string name_ = "geo" + std::to_string(getpid()) + ".bf";
  archive_test::ArchiveModule archives_;
  BFManager* manager_ = nullptr;
};
