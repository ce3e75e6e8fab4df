/*
 * Checks how positions pass from fathers to children, using translations along x so that each
 * expected value is a plain sum. At and Hang build small families by writing matrices and links
 * directly; nothing is computed until a pass or a reinitialisation runs. The tests list children
 * before their fathers, close a loop of fathers and compare a grouped reinitialisation with single
 * ones, because the result must not depend on list order. The last two cover the scale kept in a
 * local matrix and the matrices that gizmo links resolve to.
 */
#include "engine/shell/OBJorient.h"
#include "engine/shell/OBJorientparts.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WORmain.h"
#include "world_fixture.h"

namespace {

using HierarchyTest = WorldTest;

constexpr uint32_t kChild = OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy;

OBJ_tdst_GameObject_* At(float x) {
  OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(kChild);
  o->pst_GlobalMatrix->T = {x, 0, 0};
  MATH_SetTranslationType(o->pst_GlobalMatrix);
  o->ul_StatusAndControlFlags |= OBJ_CtlFlag_Process;
  return o;
}

// Only the link and the local matrix change here. The child's global matrix stays stale until the
// next hierarchy pass, unlike with OBJ_HierarchySet, which derives the local matrix from the
// global ones.
void Hang(OBJ_tdst_GameObject_* child, OBJ_tdst_GameObject_* father, float dx) {
  child->pst_Base->pst_Hierarchy->pst_Father = father;
  MATH_tdst_Matrix_* l = &child->pst_Base->pst_Hierarchy->st_LocalMatrix;
  l->T = {dx, 0, 0};
  MATH_SetTranslationType(l);
}

TEST_F(HierarchyTest, AChainListedChildFirstIsComputedTopDownOnce) {
  WOR_tdst_World_* w = NewWorld();
  OBJ_tdst_GameObject_* grand = At(100);
  OBJ_tdst_GameObject_* father = At(0);
  OBJ_tdst_GameObject_* child = At(0);
  OBJ_tdst_GameObject_* lone = At(7);  // a link without a father keeps its global matrix
  Hang(father, grand, 10);
  Hang(child, father, 1);
  // The child goes in first on purpose. Computed in plain list order it would use its father's old
  // position and give 0 + 1 = 1 instead of 100 + 10 + 1 = 111.
  for (OBJ_tdst_GameObject_* o : {child, father, grand, lone}) WOR_World_AddLoadedObject(w, o, 0);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&w->st_EOT.st_Hierarchy), 4u);
  OBJ_HierarchyMainCall(w);
  EXPECT_FLOAT_EQ(father->pst_GlobalMatrix->T.x, 110.0f);
  EXPECT_FLOAT_EQ(child->pst_GlobalMatrix->T.x, 111.0f);
  EXPECT_FLOAT_EQ(lone->pst_GlobalMatrix->T.x, 7.0f);
  // The pass number goes up at the end of the call, so the marks just made belong to pass 0 and
  // are read with parity 0 below.
  EXPECT_EQ(w->ul_HierarchyPass, 1u);
  // Every object carries this pass's mark: none was visited twice, none missed.
  for (OBJ_tdst_GameObject_* o : {child, father, grand})
    EXPECT_TRUE(OBJ_b_HasBeenProcess(o, 0, OBJ_Process_Hierarchy));
  // The next pass (other parity) computes them again.
  grand->pst_GlobalMatrix->T.x = 200;
  OBJ_HierarchyMainCall(w);
  EXPECT_FLOAT_EQ(child->pst_GlobalMatrix->T.x, 211.0f);
}

// A reinitialisation pass does each object once, yet ends with what reinitialising every object of the
// list in turn (fathers first, each time) gives: a bone does not reinitialise its father, so a bone
// whose father moves later in the pass is done again for its children.
TEST_F(HierarchyTest, AReinitialisationPassEndsAsReinitialisingEachInTurn) {
  struct Spec {
    int father;  // index in the list, -1: none
    bool bone;
    float initial, global;
  };
  struct Case {
    const char* what;
    std::vector<Spec> list;
  };
  // In the second case the bone is reinitialised while its father is still at 50, and the father
  // is reset from its initial 5 only afterwards. The third object hangs from the bone, so it needs
  // the bone's position worked out again from the moved father.
  const Case cases[] = {
      {"a chain listed child first", {{1, false, 1, 0}, {2, false, 10, 0}, {-1, false, 100, 3}}},
      {"a bone whose father moves after it", {{1, true, 1, 0}, {-1, false, 5, 50}, {0, false, 2, 0}}},
  };
  for (const Case& c : cases) {
    // The first index is the run, without and with a pass; the second is the object's place in the
    // list. A case with more than three objects needs a larger array.
    float result[2][3];
    for (int withPass = 0; withPass < 2; ++withPass) {
      std::vector<OBJ_tdst_GameObject_*> objects;
      for (const Spec& s : c.list) {
        OBJ_tdst_GameObject_* o =
            OBJ_GameObject_Create(kChild | OBJ_IdFlag_InitialMatrix | (s.bone ? OBJ_IdFlag_Bone : 0));
        o->pst_GlobalMatrix[0].T = {s.global, 0, 0};
        o->pst_GlobalMatrix[1].T = {s.initial, 0, 0};
        MATH_SetTranslationType(&o->pst_GlobalMatrix[0]);
        MATH_SetTranslationType(&o->pst_GlobalMatrix[1]);
        objects.push_back(o);
      }
      // Links are set in a second loop because a father may stand later in the list than its
      // child, as object 1 does for object 0.
      for (size_t i = 0; i < objects.size(); ++i) {
        if (c.list[i].father < 0) continue;
        OBJ_tdst_HierarchyLink_* l = objects[i]->pst_Base->pst_Hierarchy;
        l->pst_Father = l->pst_FatherInit = objects[static_cast<size_t>(c.list[i].father)];
      }
      // The pass is opened with the number of objects and must be closed before the results are
      // read, since a bone may have to be done again.
      if (withPass != 0) OBJ_BeginReinitPass(static_cast<uint32_t>(objects.size()));
      for (OBJ_tdst_GameObject_* o : objects) OBJ_Reinit(o);
      if (withPass != 0) OBJ_EndReinitPass();
      for (size_t i = 0; i < objects.size(); ++i) result[withPass][i] = objects[i]->pst_GlobalMatrix->T.x;
      for (OBJ_tdst_GameObject_* o : objects) OBJ_GameObject_Delete(o, 0);
    }
    for (size_t i = 0; i < c.list.size(); ++i) EXPECT_EQ(result[1][i], result[0][i]) << c.what << " " << i;
  }
}

TEST_F(HierarchyTest, ALoopOfFathersEndsThePass) {
  WOR_tdst_World_* w = NewWorld();
  OBJ_tdst_GameObject_* a = At(0);
  OBJ_tdst_GameObject_* b = At(0);
  Hang(a, b, 1);
  Hang(b, a, 1);
  WOR_World_AddLoadedObject(w, a, 0);
  WOR_World_AddLoadedObject(w, b, 0);
  // The call has to return although each object waits for the other. No position is checked, as
  // two objects each 1 away from the other have no consistent answer.
  OBJ_HierarchyMainCall(w);
  EXPECT_TRUE(OBJ_b_HasBeenProcess(a, 0, OBJ_Process_Hierarchy));
  EXPECT_TRUE(OBJ_b_HasBeenProcess(b, 0, OBJ_Process_Hierarchy));
}

TEST_F(HierarchyTest, LocalScaleNearOneOrZeroIsDropped) {
  struct Case {
    float scale;
    bool kept;
  };
  // A scale within a small margin of 1 or of 0 is left out of the local matrix: 1.0005 and 0.0005
  // are dropped, 1.01 is kept. The father has no scale, so the child's scale is the one that is
  // judged.
  for (const Case c : {Case{1.0005f, false}, Case{1.01f, true}, Case{0.0005f, false}}) {
    OBJ_tdst_GameObject_* father = At(0);
    OBJ_tdst_GameObject_* child = At(5);
    const MATH_tdst_Vector_ s = {c.scale, c.scale, c.scale};
    MATH_SetScale(child->pst_GlobalMatrix, &s);
    OBJ_HierarchySet(child, father);
    const MATH_tdst_Matrix_* l = OBJ_pst_GetLocalMatrix(child);
    EXPECT_EQ((l->lType & MATH_Ci_Scale) != 0, c.kept) << c.scale;
    EXPECT_FLOAT_EQ(l->T.x, 5.0f);
    OBJ_GameObject_Delete(child, 0);
    OBJ_GameObject_Delete(father, 0);
  }
}

TEST_F(HierarchyTest, GizmoLinksPointAtTheNamedMatrices) {
  OBJ_tdst_GameObject_* skeleton = OBJ_GameObject_Create(OBJ_IdFlag_Base);
  // The last argument chooses what p_Gizmos holds: matrices for false, links for true. The pointer
  // is untyped, so the cast has to match that choice.
  OBJ_GameObject_AllocateGizmo(skeleton, 2, false);
  OBJ_tdst_GameObject_* user = OBJ_GameObject_Create(OBJ_IdFlag_Base);
  OBJ_GameObject_AllocateGizmo(user, 3, true);
  ASSERT_EQ(user->ul_IdentityFlags & (OBJ_IdFlag_Gizmos | OBJ_IdFlag_GizmoLinks),
            OBJ_IdFlag_Gizmos | OBJ_IdFlag_GizmoLinks);
  auto* links = static_cast<OBJ_tdst_GizmoPtr_*>(user->pst_Base->pst_AddMatrix->p_Gizmos);
  // Number -1 stands for the skeleton's own global matrix, and numbers from 0 index its gizmo
  // matrices. With two of those, 1 is the last valid number and 2 must resolve to null.
  links[0] = {nullptr, skeleton, -1};
  links[1] = {nullptr, skeleton, 1};
  links[2] = {nullptr, skeleton, 2};  // beyond the skeleton's count
  OBJ_Gizmo_UpdateGizmoPtr(user);
  EXPECT_EQ(links[0].pst_Matrix, skeleton->pst_GlobalMatrix);
  EXPECT_EQ(links[1].pst_Matrix,
            static_cast<MATH_tdst_Matrix_*>(skeleton->pst_Base->pst_AddMatrix->p_Gizmos) + 1);
  EXPECT_EQ(links[2].pst_Matrix, nullptr);
  // The user goes first, while the skeleton's matrices that its links point at still exist.
  OBJ_GameObject_Delete(user, 0);
  OBJ_GameObject_Delete(skeleton, 0);
}

}  // namespace
