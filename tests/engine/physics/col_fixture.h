// A game object as the collision module sees it (extended part, collision base, matrix) and an archive of
// collision files served from memory, loaded through the loader's deferred references.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "tests/engine/base/archive_module.h"
#include "tests/engine/base/framework_scope.h"
#include "tools/bigwriter.h"
#include "tools/colwriter.h"

namespace col_test {

// The game object points at this struct's own x and m, so an Object must stay in place; a copy
// would point into the original.
struct Object {
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  MATH_tdst_Matrix_ m{};
  explicit Object(uint32_t identity = OBJ_IdFlag_Extended) {
    o.ul_IdentityFlags = identity | OBJ_IdFlag_Extended;
    o.pst_Extended = &x;
    o.pst_GlobalMatrix = &m;
    MATH_SetIdentityMatrix(&m);
    x.pst_Col = COL_pst_AllocBase();
  }
  ~Object() { COL_Free(&o); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  COL_tdst_Base_* base() { return x.pst_Col; }
  COL_tdst_ColMap_* map() { return x.pst_Col != nullptr ? x.pst_Col->pst_ColMap : nullptr; }
  COL_tdst_Instance_* instance() { return x.pst_Col != nullptr ? x.pst_Col->pst_Instance : nullptr; }
};

// A test calls Add for its files, then Open, then Load. Open builds the archive from what was
// added so far, so a later Add does not reach it.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = archives_.Start(1 << 18);
    if (!manager_->MapsExist()) manager_->BeforeLoading();
    // Globals outlive a test, so both modes are set again before each one loads.
    LOA_gb_SpeedMode = 0;
    BIG_gi_ReadMode = 0;
    COL_InitModule();
  }
  void TearDown() override {
    archives_.Stop();
    manager_ = nullptr;
  }
  void Add(uint32_t key, std::string data) { files_.emplace_back(key, std::move(data)); }
  void Open() {
    tools::BigWriter w;
    for (const auto& [key, data] : files_) w.AddFile(key, data);
    archives_.Mount("col.bf", w.Build());
    // In a helper, a failed ASSERT leaves only Open; the test itself goes on unless it checks for
    // the failure.
    ASSERT_NE(manager_->OpenArchive("col.bf", 1), nullptr);
  }
  // The object's file names its instance and map: both load, then the object's references resolve.
  void Load(Object& object, uint32_t instanceKey, uint32_t mapKey) {
    COL_tdst_Base_* b = object.base();
    if (instanceKey != tools::kNoKey)
      _LOA_MakeFileRef(instanceKey, reinterpret_cast<uintptr_t*>(&b->pst_Instance),
                       COL_ul_CallBackLoadInstance, LOA_C_MustExist);
    if (mapKey != tools::kNoKey)
      _LOA_MakeFileRef(mapKey, reinterpret_cast<uintptr_t*>(&b->pst_ColMap), COL_ul_CallBackLoadColMap, 0x11,
                       &COL_ColMap_AddHolder);
    // The references above only note where each pointer goes; the pointers are filled here, so the
    // object must stay alive until this returns.
    LOA_Resolve();
  }
  bool Registered(uint32_t key) const {
    const uintptr_t a = manager_->SearchAddressWithKey(key);
    return a != BAS_Cul_NotFound && a != 0 && a != 0xFFFFFFFFu;
  }

  // Members are built in this order and destroyed in reverse, so the framework is up before the
  // archives and outlives them.
  framework_test::FrameworkScope framework_;
  archive_test::ArchiveModule archives_;
  BFManager* manager_ = nullptr;
  std::vector<std::pair<uint32_t, std::string>> files_;
};

// A grid of nx by ny cells in the plane z = height, two triangles a cell, spread over sx by sy.
inline tools::ColObjectDesc Grid(uint32_t nx, uint32_t ny, float sx, float sy, float height = 0.0f) {
  tools::ColObjectDesc d;
  d.type = 5;
  for (uint32_t j = 0; j <= ny; ++j)
    for (uint32_t i = 0; i <= nx; ++i)
      d.points.push_back({sx * static_cast<float>(i) / static_cast<float>(nx),
                          sy * static_cast<float>(j) / static_cast<float>(ny), height});
  tools::ColElement e;
  for (uint32_t j = 0; j < ny; ++j)
    for (uint32_t i = 0; i < nx; ++i) {
      // A row holds nx + 1 points: for nx = 2 the first cell has a = 0, b = 1, c = 3 and dd = 4.
      // Indices are 16 bits wide, so a grid may hold at most 65536 points.
      const uint16_t a = static_cast<uint16_t>(j * (nx + 1) + i), b = static_cast<uint16_t>(a + 1),
                     c = static_cast<uint16_t>(a + nx + 1), dd = static_cast<uint16_t>(c + 1);
      // Both triangles share the diagonal from a to dd and, for positive sx and sy, run
      // anticlockwise seen from +z, so the normals from their winding point up.
      e.triangles.push_back({{a, b, dd}, {-1, -1, -1}});
      e.triangles.push_back({{a, dd, c}, {-1, -1, -1}});
    }
  d.elements.push_back(e);
  return d;
}

}  // namespace col_test
