// An archive served from memory with the loader's reference ring, for the tests that load graphic
// objects through their keys.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEO_SubGeometry.h"
#include "graphics/kit/GEOstaticLOD.h"
#include "tools/bigwriter.h"

class ArchiveTest : public testing::Test {
 protected:
  void SetUp() override {
    GEO_Init();
    GEO_StaticLOD_Init();
    GEO_SubGeometryInit();
    global_.assign(1 << 18, '\0');
    BIG_gp_GlobalBuffer = global_.data();
    BIG_gi_GlobalBufferSize = static_cast<int32_t>(global_.size());
    BIG_InitBuffers();
    manager_ = std::make_unique<BFManager>();
    BIG_InitModule();
    if (!manager_->MapsExist()) manager_->BeforeLoading();
    LOA_gb_SpeedMode = 0;
    LOA_SetIsSwapperActive(1);
  }
  void TearDown() override {
    BIG_CloseModule();
    manager_.reset();
    BIGfile_MountMemoryFileForTesting(name_.c_str(), nullptr, 0);
    BIG_gp_GlobalBuffer = nullptr;
    BIG_gi_GlobalBufferSize = 0;
    _MEM_Free(BIG_BinBuffer);
    BIG_BinBuffer = nullptr;
  }
  void Open(const tools::BigWriter& writer) {
    image_ = writer.Build();
    BIGfile_MountMemoryFileForTesting(name_.c_str(), image_.data(), image_.size());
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
  std::vector<char> global_;
  std::unique_ptr<BFManager> manager_;
  std::string image_;
};
