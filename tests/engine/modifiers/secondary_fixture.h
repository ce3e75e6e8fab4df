// Small scenes for the kinds that move bones and children: objects with a matrix block, a hierarchy link,
// an extended part and a bounding box; a manual clock; and the shell's hooks that rebuild local and global
// matrices, filled as the engine fills them (global = local followed by the father's global).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/ANIhooks.h"
#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDF.h"
#include "engine/objects/OBJstruct.h"
#include "tests/engine/modifiers/test_clock.h"

namespace secondary_test {

struct Object {
  Object() {
    o.ul_IdentityFlags = OBJ_IdFlag_Extended | OBJ_IdFlag_Base | OBJ_IdFlag_InitialMatrix;
    o.pst_Extended = &x;
    o.pst_Base = &base;
    o.pst_BV = &bv;
    for (MATH_tdst_Matrix_& mm : m) MATH_SetIdentityMatrix(&mm);
    MATH_SetIdentityMatrix(&link.st_LocalMatrix);
    o.pst_GlobalMatrix = m;
    x.f_TimeFactor = 1.0f;
    bv.st_GMin = {-0.5f, -0.5f, -0.5f};
    bv.st_GMax = {0.5f, 0.5f, 0.5f};
  }
  ~Object() { MDF_Modifier_DestroyList(x.pst_Modifiers); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Hangs this object under the father at the local placement, its global matrix made from it.
  void HangUnder(Object* father, const MATH_tdst_Vector_& localT) {
    o.ul_IdentityFlags |= OBJ_IdFlag_Hierarchy;
    base.pst_Hierarchy = &link;
    link.pst_Father = link.pst_FatherInit = father != nullptr ? &father->o : nullptr;
    MATH_SetIdentityMatrix(&link.st_LocalMatrix);
    link.st_LocalMatrix.T = localT;
    link.st_LocalMatrix.lType |= MATH_Ci_Translation;
    if (father != nullptr) MATH_MulMatrixMatrix(&m[0], &link.st_LocalMatrix, father->o.pst_GlobalMatrix);
    m[1] = link.st_LocalMatrix;  // the initial matrix: the placement under the father
  }
  void At(const MATH_tdst_Vector_& t) {
    m[0].T = t;
    m[0].lType |= MATH_Ci_Translation;
  }
  MDF_Modifier* Load(const std::string& chain) {
    bytes = chain;
    MDF_ul_Modifier_Load(&x.pst_Modifiers, bytes.data(), bytes.data() + bytes.size(), 1, &o);
    return x.pst_Modifiers;
  }

  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_HierarchyLink_ link{};
  OBJ_tdst_BoundingVolume_ bv{};
  MATH_tdst_Matrix_ m[3]{};
  std::string bytes;
};

inline OBJ_tdst_GameObject_* FatherOf(OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr ||
      o->pst_Base->pst_Hierarchy == nullptr)
    return nullptr;
  return o->pst_Base->pst_Hierarchy->pst_Father;
}
inline void ComputeGlobal(OBJ_tdst_GameObject_* o) {
  OBJ_tdst_GameObject_* f = FatherOf(o);
  if (f == nullptr) return;
  MATH_tdst_Matrix_ r;
  MATH_MulMatrixMatrix(&r, &o->pst_Base->pst_Hierarchy->st_LocalMatrix, f->pst_GlobalMatrix);
  *o->pst_GlobalMatrix = r;
}
inline void ComputeLocal(OBJ_tdst_GameObject_* o) {
  OBJ_tdst_GameObject_* f = FatherOf(o);
  if (f == nullptr) return;
  MATH_tdst_Matrix_ inv;
  MATH_InvertMatrix(&inv, f->pst_GlobalMatrix);
  MATH_MulMatrixMatrix(&o->pst_Base->pst_Hierarchy->st_LocalMatrix, o->pst_GlobalMatrix, &inv);
}

// A clock at a fixed frame time, the engine running, and the hierarchy hooks.
class Scene : public ::testing::Test {
 protected:
  void SetUp() override {
    savedClock_ = modifier_test::StartClock(clock_, 1.0f / 60.0f);
    clock_.m_GameTimeUs = 0;
    clock_.m_PausedUs = 0;
    savedHooks_ = MDF_pst_GetShellHooks();
    hooks_.pfn_ComputeLocalWhenHie = &ComputeLocal;
    hooks_.pfnp_GetInitialAbsoluteMatrix = [](OBJ_tdst_GameObject_* o) -> MATH_tdst_Matrix_* {
      return (o->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) != 0 ? o->pst_GlobalMatrix + 1 : nullptr;
    };
    hooks_.pb_EngineRunning = &running_;
    MDF_SetShellHooks(&hooks_);
    anim_.pfn_ComputeGlobalWhenHie = &ComputeGlobal;
    anim_.pfn_ComputeLocalWhenHie = &ComputeLocal;
    ANI_SetShellHooks(&anim_);
  }
  void TearDown() override {
    CTimeManager::sm_pInstance = savedClock_;
    MDF_SetShellHooks(savedHooks_);
    ANI_SetShellHooks(nullptr);
  }
  // One frame: the game time advances by the frame time.
  void Tick() { clock_.m_GameTimeUs += static_cast<uint64_t>(clock_.GetDT() * 1e6f + 0.5f); }

  CTimeManager clock_;
  CTimeManager* savedClock_ = nullptr;
  MDF_tdst_ShellHooks_ hooks_{};
  const MDF_tdst_ShellHooks_* savedHooks_ = nullptr;
  ANI_tdst_ShellHooks_ anim_{};
  int32_t running_ = 1;
};

}  // namespace secondary_test
