// The bone pass and the animated-object render: gizmo and global bone matrices, the order of skeletons
// that hang from each other, the rest of an ended lead, the bones' modifiers, and what the render does to
// each bone.
#include <gtest/gtest.h>

#include "engine/anim/ANIbones.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/objects/WORstruct.h"
#include "tests/engine/anim/anim_fixture.h"

namespace {

using anim_test::AnimTest;
using anim_test::Character;

class AnimBones : public AnimTest {};

void Place(MATH_tdst_Matrix_* m, float x, float y, float z, float turn = 0.0f) {
  MATH_SetIdentityMatrix(m);
  if (turn != 0.0f) MATH_MakeRotationMatrix_ZAxis(m, turn, true);
  m->T = {x, y, z};
  MATH_SetTranslationType(m);
}

void ExpectPoint(const MATH_tdst_Vector_& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-4f) << what;
  EXPECT_NEAR(v.y, y, 1e-4f) << what;
  EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

// A world whose animation table lists the given objects.
struct World {
  WOR_tdst_World_ w{};
  std::vector<TAB_tdst_PFelem_> elems;
  explicit World(std::vector<OBJ_tdst_GameObject_*> objects) {
    for (OBJ_tdst_GameObject_* o : objects) elems.push_back({o, 0});
    w.st_EOT.st_Anims.base = elems.data();
    w.st_EOT.st_Anims.next = elems.data() + elems.size();
    w.st_EOT.st_Anims.last = w.st_EOT.st_Anims.next - 1;
  }
};

// Owner at (10, 0, 0) turned a quarter about z; bone 0 hangs from the owner one unit along its x, bone 1
// hangs from bone 0 one unit along bone 0's x.
struct Arm : Character {
  Arm() : Character(2) {
    Place(owner.o.pst_GlobalMatrix, 10, 0, 0, 1.5707964f);
    Place(&bones[0]->link.st_LocalMatrix, 1, 0, 0);
    bones[1]->link.pst_Father = &bones[0]->o;
    Place(&bones[1]->link.st_LocalMatrix, 1, 0, 0);
  }
};

TEST_F(AnimBones, BoneMatricesFollowTheHierarchyThroughTheOwnersGizmos) {
  Arm c;
  ANI_OneBlendingAndBonesHierarchyCall(&c.owner.o);
  // Gizmos are owner-relative; globals carry the owner's turn (its x axis points along world y).
  ExpectPoint(c.owner.gizmoMatrices[0].T, 1, 0, 0, "gizmo 0");
  ExpectPoint(c.owner.gizmoMatrices[1].T, 2, 0, 0, "gizmo 1 = local x gizmo of its father bone");
  ExpectPoint(c.bones[0]->o.pst_GlobalMatrix->T, 10, 1, 0, "bone 0");
  ExpectPoint(c.bones[1]->o.pst_GlobalMatrix->T, 10, 2, 0, "bone 1");
  EXPECT_NE(c.part->uc_Flags & ANI_C_Flag_BonesDone, 0);
}

TEST_F(AnimBones, ScaleLeavesALocalMatrixBelowAnotherBone) {
  Arm c;
  MATH_tdst_Matrix_& local = c.bones[1]->link.st_LocalMatrix;
  MATH_ScaleEqualVector(&local.I, 3.0f);
  local.Sx = 3.0f;
  MATH_SetScaleType(&local);
  ANI_OneBlendingAndBonesHierarchyCall(&c.owner.o);
  EXPECT_NEAR(MATH_f_NormVector(&local.I), 1.0f, 1e-5f);
  EXPECT_EQ(local.Sx, 0.0f);
  EXPECT_FALSE(MATH_b_TestScaleType(&local));
}

TEST_F(AnimBones, ABonePlacedDirectlyKeepsItsPlaceAndItsGizmoFollows) {
  Arm c;
  OBJ_tdst_GameObject_* bone = &c.bones[1]->o;
  bone->ul_StatusAndControlFlags |= ANI_Cul_Ctl_GlobalPlaced;
  Place(bone->pst_GlobalMatrix, 10, 5, 0, 1.5707964f);
  ANI_OneBlendingAndBonesHierarchyCall(&c.owner.o);
  ExpectPoint(bone->pst_GlobalMatrix->T, 10, 5, 0, "kept");
  ExpectPoint(c.bones[1]->link.st_LocalMatrix.T, 4, 0, 0, "local follows the placement");
  ExpectPoint(c.owner.gizmoMatrices[1].T, 5, 0, 0, "gizmo follows");
}

TEST_F(AnimBones, AnObjectHangingFromAnotherSkeletonFollowsThatSkeletonOfThisFrame) {
  Arm carrier;
  anim_test::Object held;
  held.o.ul_IdentityFlags |= OBJ_IdFlag_Hierarchy;
  held.base.pst_Hierarchy = &held.link;
  held.link.pst_Father = &carrier.bones[1]->o;
  Place(&held.link.st_LocalMatrix, 0, 0, 1);
  // The held object is an animated object without skeleton, listed first.
  Character heldAnim(0);
  heldAnim.owner.o.ul_IdentityFlags |= OBJ_IdFlag_Hierarchy;
  heldAnim.owner.base.pst_Hierarchy = &heldAnim.owner.link;
  heldAnim.owner.link = held.link;
  World world({&heldAnim.owner.o, &carrier.owner.o});
  ANI_BlendingAndBonesHierarchyCall(&world.w);
  ExpectPoint(heldAnim.owner.o.pst_GlobalMatrix->T, 10, 2, 1, "follows bone 1 of this frame");
  EXPECT_NE(carrier.part->uc_Flags & ANI_C_Flag_BonesDone, 0);
}

TEST_F(AnimBones, HiddenAndInvisibleObjectsAreSkipped) {
  for (uint32_t flag : {OBJ_CtlFlag_Invisible, OBJ_StFlag_Hidden}) {
    Arm c;
    c.owner.o.ul_StatusAndControlFlags |= flag;
    World world({&c.owner.o});
    ANI_BlendingAndBonesHierarchyCall(&world.w);
    EXPECT_EQ(c.part->uc_Flags & ANI_C_Flag_BonesDone, 0) << flag;
    ExpectPoint(c.owner.gizmoMatrices[1].T, 0, 0, 0, "untouched");
  }
}

TEST_F(AnimBones, AnEndedLeadRestsAndIsRecomputedOnceMore) {
  struct Case {
    uint16_t leadFlags;
    uint32_t ctl;
    bool recomputed;
    uint16_t flagsAfter;
  } const cases[] = {
      {0, 0, true, 0},
      {ANI_C_AnimFlag_Ended, 0, false, ANI_C_AnimFlag_Ended},
      {ANI_C_AnimFlag_Ended | ANI_C_AnimFlag_UpdateBones, 0, true, ANI_C_AnimFlag_Ended},
      {ANI_C_AnimFlag_Ended, ANI_Cul_Ctl_AlwaysUpdateBones, true, ANI_C_AnimFlag_Ended},
  };
  for (const Case& k : cases) {
    Arm c;
    c.GiveLead({});
    c.Lead()->uw_Flag = k.leadFlags;
    c.owner.o.ul_StatusAndControlFlags |= k.ctl;
    World world({&c.owner.o});
    ANI_BlendingAndBonesHierarchyCall(&world.w);
    EXPECT_EQ(c.owner.gizmoMatrices[1].T.x == 2.0f, k.recomputed) << k.leadFlags << " " << k.ctl;
    EXPECT_EQ(c.Lead()->uw_Flag, k.flagsAfter);
    // The next frame: only the first two cases recompute again.
    c.owner.gizmoMatrices[1].T.x = 0.0f;
    ANI_BlendingAndBonesHierarchyCall(&world.w);
    EXPECT_EQ(c.owner.gizmoMatrices[1].T.x == 2.0f, k.leadFlags == 0 || k.ctl != 0) << k.leadFlags;
  }
}

// Each bone's modifiers act after its matrix is placed: all but the lazy bones on a full update, all but
// the procedural bones while the lead rests; a snake chain first on the owner prepares its links first.
TEST_F(AnimBones, EachBonesModifiersActAfterItsMatrixLeavingOneKindOut) {
  struct Call {
    OBJ_tdst_GameObject_* object;
    uint32_t except;
    float gizmoX;  // bone 1's gizmo when the call came
  };
  static std::vector<Call> calls;
  static Character* current = nullptr;
  ANI_tdst_ShellHooks_ h = anim_test::Hooks();
  h.pfn_ApplyBoneModifiers = [](OBJ_tdst_GameObject_* bone, uint32_t except) {
    calls.push_back({bone, except, current->owner.gizmoMatrices[1].T.x});
  };
  h.pfn_PrepareChainModifier = [](OBJ_tdst_GameObject_* object) {
    calls.push_back({object, 0, current->owner.gizmoMatrices[1].T.x});
  };
  ANI_SetShellHooks(&h);
  struct Case {
    uint16_t leadFlags;
    uint32_t except;
  } const cases[] = {{0, 3}, {ANI_C_AnimFlag_Ended, 58}};
  for (const Case& k : cases) {
    Character c(2);
    current = &c;
    c.GiveLead({});
    c.Lead()->uw_Flag = k.leadFlags;
    Place(&c.bones[1]->link.st_LocalMatrix, 2, 0, 0);
    World world({&c.owner.o});
    calls.clear();
    ANI_BlendingAndBonesHierarchyCall(&world.w);
    ASSERT_EQ(calls.size(), 3u) << k.leadFlags;
    EXPECT_EQ(calls[0].object, &c.owner.o) << "the chain first";
    EXPECT_EQ(calls[0].gizmoX, 0.0f);
    EXPECT_EQ(calls[1].object, &c.bones[0]->o);
    EXPECT_EQ(calls[2].object, &c.bones[1]->o);
    EXPECT_EQ(calls[2].except, k.except);
    EXPECT_EQ(calls[2].gizmoX, k.leadFlags == 0 ? 2.0f : 0.0f) << "after the bone's own matrix";
  }
  ANI_SetShellHooks(&anim_test::Hooks());
}

TEST_F(AnimBones, RenderMarksBonesInViewAndPlacesThoseOfAVisibleObject) {
  struct Case {
    uint32_t ownerCtl;
    bool placed;
  } const cases[] = {{0, true}, {ANI_Cul_Ctl_Killed, true}};
  for (const Case& k : cases) {
    Arm c;
    c.owner.o.ul_StatusAndControlFlags |= k.ownerCtl;
    c.bones[0]->o.ul_StatusAndControlFlags |= OBJ_CtlFlag_Invisible;  // not computed, not drawn
    Place(&c.owner.gizmoMatrices[0], 0, 0, 0);
    ANI_Render(&c.owner.o);
    for (anim_test::Object* b : c.bones) {
      EXPECT_EQ(b->o.uc_InView, 255);
      EXPECT_EQ((b->o.ul_StatusAndControlFlags & ANI_Cul_Ctl_Killed) != 0, k.ownerCtl != 0);
    }
    ExpectPoint(c.owner.gizmoMatrices[0].T, 0, 0, 0, "an invisible bone is not computed");
    // Bone 1 is placed on its father's gizmo as it stands (left at identity, as bone 0 was skipped).
    ExpectPoint(c.owner.gizmoMatrices[1].T, 1, 0, 0, "a visible bone is");
  }
  Arm hidden;
  hidden.owner.o.ul_StatusAndControlFlags &= ~OBJ_StFlag_Visible;
  ANI_Render(&hidden.owner.o);
  ExpectPoint(hidden.owner.gizmoMatrices[1].T, 0, 0, 0, "an object not visible places nothing");
  EXPECT_EQ(hidden.bones[1]->o.uc_InView, 255);
}

TEST_F(AnimBones, ABoneThatIsASkinnedObjectIsDrawnAtItsOwnersPlaceAndGivenBack) {
  Arm c;
  OBJ_tdst_GizmoSet_ own{};
  MATH_tdst_Matrix_ two[2];
  own.l_NbGizmos = 2;
  own.p_Gizmos = two;
  c.bones[1]->base.pst_AddMatrix = &own;
  Place(c.bones[1]->o.pst_GlobalMatrix, 7, 7, 7);
  static OBJ_tdst_GameObject_* handed;
  static MATH_tdst_Vector_ at;
  handed = nullptr;
  ANI_tdst_ShellHooks_ h = anim_test::Hooks();
  h.pfn_AddToProjectorList = [](OBJ_tdst_GameObject_* o) {
    handed = o;
    at = o->pst_GlobalMatrix->T;
  };
  ANI_SetShellHooks(&h);
  ANI_Render(&c.owner.o);
  EXPECT_EQ(handed, &c.bones[1]->o);
  ExpectPoint(at, 10, 0, 0, "at the owner's matrix");
  ExpectPoint(c.bones[1]->o.pst_GlobalMatrix->T, 7, 7, 7, "restored");
  ANI_SetShellHooks(&anim_test::Hooks());
}

}  // namespace
