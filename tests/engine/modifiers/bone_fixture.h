// A small character for the bone modifiers' tests: an animated owner with a skeleton group of bone
// objects hanging from it (each with its extended part, global and local matrices), the frame clock and
// the modifiers' shell hooks reduced to the hierarchy the objects have.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/ANI.h"
#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDF.h"
#include "engine/objects/OBJstruct.h"
#include "tests/engine/modifiers/test_clock.h"

namespace bone_test {

struct Object {
  explicit Object(uint32_t identity = 0) {
    o.ul_IdentityFlags = identity | OBJ_IdFlag_Extended | OBJ_IdFlag_Base;
    o.pst_Extended = &x;
    o.pst_Base = &base;
    x.f_TimeFactor = 1.0f;
    MATH_SetIdentityMatrix(&m[0]);
    MATH_SetIdentityMatrix(&m[1]);
    o.pst_GlobalMatrix = m;
    MATH_SetIdentityMatrix(&link.st_LocalMatrix);
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  void SetFather(Object* f) {
    o.ul_IdentityFlags |= OBJ_IdFlag_Hierarchy;
    link.pst_Father = link.pst_FatherInit = &f->o;
    base.pst_Hierarchy = &link;
  }
  // Places the object in world space, its local matrix following.
  void Place(float px, float py, float pz) {
    m[0].T = {px, py, pz};
    m[0].lType |= MATH_Ci_Translation;
    if (link.pst_Father != nullptr) {
      MATH_tdst_Matrix_ inv;
      MATH_InvertMatrix(&inv, link.pst_Father->pst_GlobalMatrix);
      MATH_MulMatrixMatrix(&link.st_LocalMatrix, &m[0], &inv);
    }
  }
  MATH_tdst_Vector_& T() { return m[0].T; }
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_HierarchyLink_ link{};
  MATH_tdst_Matrix_ m[2]{};  // global, initial
};

// A group over objects, in rank order.
struct Group {
  std::vector<TAB_tdst_PFelem_> elems;
  TAB_tdst_PFtable_ table{};
  OBJ_tdst_Group_ group{};
  explicit Group(const std::vector<OBJ_tdst_GameObject_*>& members) {
    for (OBJ_tdst_GameObject_* o : members) elems.push_back({o, 0});
    table.base = elems.data();
    table.next = elems.data() + elems.size();
    table.last = elems.empty() ? nullptr : table.next - 1;
    table.count = static_cast<uint32_t>(elems.size());
    group.pst_AllObjects = &table;
    group.l_NbUsers = 1;
  }
};

struct Character {
  Object owner{OBJ_IdFlag_Anim};
  std::vector<std::unique_ptr<Object>> bones;
  std::unique_ptr<Group> skeleton;
  ANI_st_GameObjectAnim_ part{};
  ANI_tdst_SkeletonInfo_ info{};

  explicit Character(uint32_t count) {
    owner.base.pst_Visu = &part;
    part.uc_CurrentLOD = 255;
    std::vector<OBJ_tdst_GameObject_*> members;
    for (uint32_t i = 0; i < count; ++i) {
      bones.push_back(std::make_unique<Object>(OBJ_IdFlag_Bone));
      bones.back()->SetFather(&owner);
      members.push_back(&bones.back()->o);
    }
    skeleton = std::make_unique<Group>(members);
    part.pst_Skeleton = &skeleton->group;
    part.pst_SkeletonInfo = &info;
  }
  Object& Bone(uint32_t i) { return *bones[i]; }
};

// Hierarchy hooks as the shell's: the local matrix from the global one through the father's inverse.
class BoneModifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedClock_ = modifier_test::StartClock(clock_, 1.0f / 60.0f);
    savedHooks_ = MDF_pst_GetShellHooks();
    hooks_.pb_EngineRunning = &running_;
    hooks_.pfn_ComputeLocalWhenHie = [](OBJ_tdst_GameObject_* o) {
      if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base->pst_Hierarchy == nullptr) return;
      OBJ_tdst_HierarchyLink_* l = o->pst_Base->pst_Hierarchy;
      if (l->pst_Father == nullptr) return;
      MATH_tdst_Matrix_ inv;
      MATH_InvertMatrix(&inv, l->pst_Father->pst_GlobalMatrix);
      MATH_MulMatrixMatrix(&l->st_LocalMatrix, o->pst_GlobalMatrix, &inv);
    };
    hooks_.pfnp_GetInitialAbsoluteMatrix = [](OBJ_tdst_GameObject_* o) -> MATH_tdst_Matrix_* {
      return (o->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) != 0 ? o->pst_GlobalMatrix + 1 : nullptr;
    };
    MDF_SetShellHooks(&hooks_);
  }
  void TearDown() override {
    CTimeManager::sm_pInstance = savedClock_;
    MDF_SetShellHooks(savedHooks_);
  }

  template <class T>
  static uint32_t LoadInto(T& modifier, const std::string& bytes) {
    std::string copy = bytes;
    return modifier.Load(copy.data(), copy.data() + copy.size());
  }
  // Every cut of a payload is refused, and the whole of it is read to its last byte.
  template <class T>
  static void ExpectReadExactly(OBJ_tdst_GameObject_* owner, const std::string& bytes, const std::string& what) {
    T m(owner, nullptr);
    EXPECT_EQ(LoadInto(m, bytes), bytes.size()) << what;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      T c(owner, nullptr);
      EXPECT_EQ(LoadInto(c, bytes.substr(0, cut)), MDF_Cul_LoadFailed) << what << " cut at " << cut;
    }
  }

  CTimeManager clock_;
  CTimeManager* savedClock_ = nullptr;
  MDF_tdst_ShellHooks_ hooks_{};
  const MDF_tdst_ShellHooks_* savedHooks_ = nullptr;
  int32_t running_ = 1;
};

inline void ExpectVector(const MATH_tdst_Vector_& v, float x, float y, float z, const std::string& what,
                         float tol = 1e-4f) {
  EXPECT_NEAR(v.x, x, tol) << what;
  EXPECT_NEAR(v.y, y, tol) << what;
  EXPECT_NEAR(v.z, z, tol) << what;
}

}  // namespace bone_test
