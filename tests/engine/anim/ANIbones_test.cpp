// The bone pass and the animated-object render: gizmo and global bone matrices, the order of skeletons
// that hang from each other, the rest of an ended lead, the bones' modifiers, and what the render does to
// each bone.
#include "engine/anim/ANIbones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/anim/ACTcompute.h"
#include "engine/anim/ANIblend.h"
#include "engine/anim/ANIplay.h"
#include "engine/base/LOAHandle.h"
#include "engine/base/LOAref.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/GDInterface.h"
#include "tests/engine/anim/anim_fixture.h"
#include "tools/animwriter.h"
#include "tools/dancerrig.h"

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

// Bone 1 of an arm made a skinned object of its own: it carries two gizmos.
struct SkinnedBone {
  OBJ_tdst_GizmoSet_ own{};
  MATH_tdst_Matrix_ two[2];
  explicit SkinnedBone(Arm& c) {
    own.l_NbGizmos = 2;
    own.p_Gizmos = two;
    c.bones[1]->base.pst_AddMatrix = &own;
  }
};

TEST_F(AnimBones, ABoneThatIsASkinnedObjectIsDrawnAtItsOwnersPlaceAndGivenBack) {
  Arm c;
  SkinnedBone skinned(c);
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

// The render asks the shell's probe once, before the bones, whether the object carries a shadow modifier:
// the display's reflection flag is set while the bones of such an object draw, and the renderer's plane is
// given up after every object's bones. An object without skeleton asks nothing.
TEST_F(AnimBones, AShadowedObjectDrawsItsBonesWithTheReflectionFlagSet) {
  GDInterface display;
  GDInterface* const kept = GDI_pst_GlobalDD;
  GDI_pst_GlobalDD = &display;
  static int32_t shadowed, probes, clears, flagWhileDrawing;
  ANI_tdst_ShellHooks_ h = anim_test::Hooks();
  h.pfnb_SetupReflection = [](OBJ_tdst_GameObject_*) -> int32_t {
    ++probes;
    return shadowed;
  };
  h.pfn_ClearReflection = [] { ++clears; };
  // Called for the bone carrying two gizmos, in the middle of the bone loop.
  h.pfn_AddToProjectorList = [](OBJ_tdst_GameObject_*) { flagWhileDrawing = GDI_pst_GlobalDD->l_Reflection; };
  ANI_SetShellHooks(&h);
  for (int32_t k : {1, 0}) {
    Arm c;
    SkinnedBone skinned(c);
    shadowed = k;
    probes = clears = 0;
    flagWhileDrawing = -1;
    ANI_Render(&c.owner.o);
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(flagWhileDrawing, k) << "shadowed " << k;
    EXPECT_EQ(display.l_Reflection, 0);
  }
  anim_test::Object lone;
  probes = clears = 0;
  ANI_Render(&lone.o);
  EXPECT_EQ(probes + clears, 0);
  ANI_SetShellHooks(&anim_test::Hooks());
  GDI_pst_GlobalDD = kept;
}

// An object a visibility sector holds hands its sector index (word A) and its in-sector bit to the bones
// it draws, the plain bones and the one drawn at its place; one drawn outside the sectors keeps them.
TEST_F(AnimBones, AnObjectInASectorHandsItsSectorToItsBones) {
  struct Case {
    uint16_t status2;
    uint8_t testByte;
    bool handed;
  } const cases[] = {{OBJ_Status2_InSector, 0, true}, {OBJ_Status2_InSector, 0x80, false}, {0, 0, false}};
  for (const Case& k : cases) {
    Arm c;
    SkinnedBone skinned(c);
    c.owner.o.uw_Status2 = k.status2;
    c.owner.o.uc_TestByte = k.testByte;
    c.owner.o.ul_WordA = 7;
    ANI_Render(&c.owner.o);
    for (anim_test::Object* b : c.bones) {
      EXPECT_EQ((b->o.uw_Status2 & OBJ_Status2_InSector) != 0, k.handed)
          << k.status2 << " " << int(k.testByte);
      EXPECT_EQ(b->o.ul_WordA, k.handed ? 7u : 0u) << k.status2 << " " << int(k.testByte);
    }
  }
}

// A render asked to refresh points the part's two handles at the objects its visual words name by key,
// giving back a handle on a key no longer named; without the request the handles stay as they are.
TEST_F(AnimBones, ARefreshingRenderTakesAHandleForEachVisualWord) {
  LOA_g_HandleManager.Reset();
  GDInterface display;
  display.ul_FrameCount = 41;
  GDInterface* const kept = GDI_pst_GlobalDD;
  GDI_pst_GlobalDD = &display;
  {
    Arm c;
    c.part->ul_VisuWord1 = 0x1000;
    ANI_Render(&c.owner.o);
    EXPECT_EQ(c.part->h_Object1, nullptr) << "not asked";
    c.part->uc_RenderRefresh = 0x80;
    ANI_Render(&c.owner.o);
    ASSERT_NE(c.part->h_Object1, nullptr);
    EXPECT_EQ(LOA_g_HandleManager.GetKeyFromHandle(c.part->h_Object1), 0x1000u);
    EXPECT_EQ(c.part->h_Object2, nullptr) << "a zero word names nothing";
    EXPECT_EQ(c.part->ul_LastRenderFrame, 41u);
    ANI_Render(&c.owner.o);
    EXPECT_EQ(LOA_g_HandleManager.GetHandleCount(), 1) << "the same key keeps its one handle";
    c.part->ul_VisuWord1 = 0x2000;
    c.part->ul_VisuWord2 = 0x1000;
    ANI_Render(&c.owner.o);
    EXPECT_EQ(LOA_g_HandleManager.GetKeyFromHandle(c.part->h_Object1), 0x2000u);
    EXPECT_EQ(LOA_g_HandleManager.GetKeyFromHandle(c.part->h_Object2), 0x1000u);
    EXPECT_EQ(LOA_g_HandleManager.GetHandleCount(), 2);
    c.part->ul_VisuWord1 = 0;
    ANI_Render(&c.owner.o);
    EXPECT_EQ(c.part->h_Object1, nullptr);
    EXPECT_EQ(LOA_g_HandleManager.GetHandleCount(), 1);
  }
  GDI_pst_GlobalDD = kept;
  LOA_g_HandleManager.Reset();
}

// ---- A golden frame mid-blend ---------------------------------------------------------------------------

// A key of `frames` sixtieths: a position, or a turn of `angle` radians about z.
tools::EventSpec PositionKey(uint16_t frames, float x, float y, float z) {
  return {.duration = frames,
          .flags = EVE_C_EventFlag_InterpolationKey,
          .payload = tools::EncodeKey({.type = EVE_C_Key_Pos, .value = tools::KeyVector(x, y, z)}),
          .blockBytes = 16};
}
tools::EventSpec TurnKey(uint16_t frames, float angle) {
  const auto c = static_cast<int16_t>(std::lround(32767.0f * std::sin(0.5f * angle)));
  return {.duration = frames,
          .flags = EVE_C_EventFlag_InterpolationKey,
          .payload = tools::EncodeKey({.type = 0x0090, .value = tools::KeyCompressedQuaternion(0, 0, c)}),
          .blockBytes = 8};
}
std::string TwoBoneList(std::vector<tools::EventSpec> bone0, std::vector<tools::EventSpec> bone1) {
  // The magic-box tracks first (the root's place and turn, standing still), as the players expect them.
  return tools::EncodeListFile(
      {.tracks = {{.flags = 0x8000, .gizmo = 0xFFFF, .events = {PositionKey(20, 0, 0, 0)}},
                  {.flags = 0x8000, .gizmo = 0xFFFF, .events = {TurnKey(20, 0.0f)}},
                  {.flags = 0x8000, .gizmo = 0, .events = std::move(bone0)},
                  {.flags = 0x8000, .gizmo = 1, .events = std::move(bone1)}}});
}

// FNV-1a over the bits of the twelve floats of each matrix.
uint32_t Hash(const std::vector<const MATH_tdst_Matrix_*>& matrices) {
  uint32_t h = 2166136261u;
  for (const MATH_tdst_Matrix_* m : matrices) {
    const float f[12] = {m->I.x, m->I.y, m->I.z, m->J.x, m->J.y, m->J.z,
                         m->K.x, m->K.y, m->K.z, m->T.x, m->T.y, m->T.z};
    for (float v : f) {
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      for (int i = 0; i < 4; ++i) h = (h ^ ((bits >> (8 * i)) & 0xFF)) * 16777619u;
    }
  }
  return h;
}

// Two actions of a two-bone character, the walk (bone 0 slides along x, bone 1 stands straight) and the
// wave (bone 0 rises along y, bone 1 turned a quarter about z), the walk blending into the wave over ten
// sixtieths without ease. Four frames into the walk the wave is set; five frames later the blend is
// halfway: the walk's bone 0 stands at x = 9 (its ninth sixtieth), the wave's at y = 25, and each bone
// is the mean of the two, bone 1 turned an eighth about z. The owner stands at (100, 0, 0), so the bones'
// world matrices are their locals moved by it, and the render places them as they are.
TEST_F(AnimBones, AFrameHalfwayThroughABlendIsTheMeanOfTheTwoActions) {
  constexpr uint32_t kWalk = 0x100, kWave = 0x101, kWalkAction = 0x200, kWaveAction = 0x201, kKit = 0x300;
  tools::ActionItemDesc walk, wave;
  walk.lists[0] = kWalk;
  wave.lists[0] = kWave;
  walk.frequency = wave.frequency = 60.0f;
  walk.transitions = {{1, 1, 0, 0x09}};
  Open({{kWalk, TwoBoneList({PositionKey(10, 0, 0, 0), PositionKey(10, 10, 0, 0)},
                            {TurnKey(10, 0.0f), TurnKey(10, 0.0f)})},
        {kWave, TwoBoneList({PositionKey(10, 0, 20, 0), PositionKey(10, 0, 30, 0)},
                            {TurnKey(10, 1.5707964f), TurnKey(10, 1.5707964f)})},
        {kWalkAction, tools::EncodeAction({.items = {walk}})},
        {kWaveAction, tools::EncodeAction({.items = {wave}})},
        {kKit, tools::EncodeActionKit({kWalkAction, kWaveAction})}});
  ACT_st_ActionKit_* kit = nullptr;
  _LOA_MakeFileRef(kKit, reinterpret_cast<uintptr_t*>(&kit), &ACT_ul_ActionKitCallback, LOA_C_MustExist);
  LOA_Resolve();
  ASSERT_NE(kit, nullptr);
  {
    Character c(2);
    Place(c.owner.o.pst_GlobalMatrix, 100, 0, 0);
    c.part->pst_ActionKit = kit;
    ACT_ActionKitAddUser(kit);
    ACT_SetAction(&c.owner.o, 0, 0, nullptr);
    auto frame = [&c] {
      ANI_OneCall(&c.owner.o);
      ANI_OneBlendingAndBonesHierarchyCall(&c.owner.o);
      ANI_Render(&c.owner.o);
    };
    for (int i = 0; i < 4; ++i) frame();
    ExpectPoint(c.bones[0]->link.st_LocalMatrix.T, 4, 0, 0, "four sixtieths into the walk");
    ACT_SetAction(&c.owner.o, 1, 0, nullptr);
    ASSERT_TRUE(ANI_b_Blend(c.part));
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_TRUE(ANI_b_Blend(c.part));
    EXPECT_FLOAT_EQ(c.part->apst_Anim[1]->f_BlendWeight, 0.5f);
    // Worked by hand: bone 0 halfway between (9, 0, 0) and (0, 25, 0); bone 1 an eighth turn.
    const float r = std::sqrt(0.5f);
    ExpectPoint(c.bones[0]->link.st_LocalMatrix.T, 4.5f, 12.5f, 0, "bone 0's local place");
    ExpectPoint(c.bones[0]->o.pst_GlobalMatrix->T, 104.5f, 12.5f, 0, "bone 0's world place");
    ExpectPoint(c.owner.gizmoMatrices[0].T, 4.5f, 12.5f, 0, "bone 0's gizmo");
    ExpectPoint(c.bones[1]->link.st_LocalMatrix.I, r, r, 0, "bone 1's turned x axis");
    ExpectPoint(c.bones[1]->link.st_LocalMatrix.J, -r, r, 0, "bone 1's turned y axis");
    ExpectPoint(c.bones[1]->o.pst_GlobalMatrix->I, r, r, 0, "bone 1's world x axis");
    ExpectPoint(c.owner.gizmoMatrices[1].J, -r, r, 0, "bone 1's gizmo y axis");
    // Every matrix of the frame, bit for bit.
    EXPECT_EQ(Hash({&c.bones[0]->link.st_LocalMatrix, &c.bones[1]->link.st_LocalMatrix,
                    c.bones[0]->o.pst_GlobalMatrix, c.bones[1]->o.pst_GlobalMatrix, &c.owner.gizmoMatrices[0],
                    &c.owner.gizmoMatrices[1]}),
              0xB809C677u);
  }  // the character's part frees the kit with its only user
}

// The demo's dancer: its skeleton (body, left and right arm), shape and skeleton information, and two
// of its actions, the pulse and the idle, as the demo disc's writer makes them. The pulse plays twelve
// sixtieths, to the start of its second key (the arms raised 1.1 radians about y, the left one turned the
// other way); then the idle is set and the move freezes into it over ten sixtieths. Five frames in, each
// frame took 1/(11 - k) of the way left between the pose shown and the idle's (which itself moves 0.005
// radians a frame from -0.1 on the left and 0.25 on the right): worked frame by frame, the left arm
// stands at -0.6089 and the right at 0.6661, the body untouched; the arms' tracks keep them at their
// shoulders. The figure stands where the demo's first dancer does.
TEST_F(AnimBones, TheDemoDancerHalfwayThroughItsFreezeFromAMoveIntoTheIdle) {
  constexpr uint32_t kShape = 0x500, kInfo = 0x501, kKit = 0x502, kActions = 0x510, kLists = 0x520;
  std::vector<std::pair<uint32_t, std::string>> files = {{kShape, tools::DancerRigShape()},
                                                        {kInfo, tools::DancerRigSkeletonInfo()}};
  std::vector<uint32_t> actions;
  for (uint32_t i = 0; i < tools::kRigActionCount; ++i) {
    const auto a = static_cast<tools::DancerRigAction>(i);
    files.push_back({kLists + i, tools::EncodeListFile(tools::DancerRigList(a))});
    files.push_back({kActions + i, tools::EncodeAction({.items = {tools::DancerRigItem(a, kLists + i)}})});
    actions.push_back(kActions + i);
  }
  files.push_back({kKit, tools::EncodeActionKit(actions)});
  Open(files);
  ACT_st_ActionKit_* kit = nullptr;
  _LOA_MakeFileRef(kKit, reinterpret_cast<uintptr_t*>(&kit), &ACT_ul_ActionKitCallback, LOA_C_MustExist);
  LOA_Resolve();
  ASSERT_NE(kit, nullptr);
  {
    Character c(tools::kDancerRigBones);
    _LOA_MakeFileRef(kShape, reinterpret_cast<uintptr_t*>(&c.part->pst_DefaultShape), &ANI_ul_ShapeCallback,
                     LOA_C_MustExist);
    _LOA_MakeFileRef(kInfo, reinterpret_cast<uintptr_t*>(&c.part->pst_SkeletonInfo),
                     &ANI_ul_SkeletonInfoCallback, LOA_C_MustExist);
    LOA_Resolve();
    ASSERT_NE(c.part->pst_SkeletonInfo, nullptr);
    Place(c.owner.o.pst_GlobalMatrix, 0, 0, -2);
    c.part->pst_ActionKit = kit;
    ACT_ActionKitAddUser(kit);
    // The first action set takes no transition.
    ACT_SetAction(&c.owner.o, tools::kRigPulse, 0, nullptr);
    auto frame = [&c] {
      ANI_OneCall(&c.owner.o);
      ANI_OneBlendingAndBonesHierarchyCall(&c.owner.o);
      ANI_Render(&c.owner.o);
    };
    auto turn = [&c](uint32_t bone) {
      const MATH_tdst_Matrix_& m = c.bones[bone]->link.st_LocalMatrix;
      return std::atan2(-m.I.z, m.I.x);
    };
    for (int i = 0; i < 12; ++i) frame();
    EXPECT_NEAR(turn(1), -1.1f, 1e-3f);
    EXPECT_NEAR(turn(2), 1.1f, 1e-3f);
    ACT_SetAction(&c.owner.o, tools::kRigIdle, 0, nullptr);
    ASSERT_TRUE(ANI_b_BlendRealFreeze(c.part));
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_TRUE(ANI_b_BlendRealFreeze(c.part)) << "halfway through the freeze";
    EXPECT_NEAR(turn(1), -1.1476f, 2e-3f) << "the left arm";
    EXPECT_NEAR(turn(2), 1.2049f, 2e-3f) << "the right arm";
    // The body at the figure's origin, the arms at their shoulders.
    const float shoulders[3] = {0.0f, -tools::kDancerShoulderX, tools::kDancerShoulderX};
    for (uint32_t b = 0; b < tools::kDancerRigBones; ++b) {
      const MATH_tdst_Matrix_& local = c.bones[b]->link.st_LocalMatrix;
      const float z = b == 0 ? 0.0f : tools::kDancerShoulderZ;
      EXPECT_NEAR(local.J.y, 1.0f, 1e-5f) << "every bone turns about y alone: bone " << b;
      ExpectPoint(local.T, shoulders[b], 0, z, "the bones stand at their places in the figure");
      ExpectPoint(c.bones[b]->o.pst_GlobalMatrix->T, shoulders[b], 0, z - 2,
                  "in the world, at the dancer's place");
      ExpectPoint(c.owner.gizmoMatrices[b].I, local.I.x, local.I.y, local.I.z, "the gizmo takes the bone's turn");
      ExpectPoint(c.owner.gizmoMatrices[b].T, local.T.x, local.T.y, local.T.z, "and its place");
    }
    ExpectPoint(c.bones[0]->link.st_LocalMatrix.I, 1, 0, 0, "the body has no track");
    // Every matrix of the frame, bit for bit.
    std::vector<const MATH_tdst_Matrix_*> all;
    for (uint32_t b = 0; b < tools::kDancerRigBones; ++b) {
      all.push_back(&c.bones[b]->link.st_LocalMatrix);
      all.push_back(c.bones[b]->o.pst_GlobalMatrix);
      all.push_back(&c.owner.gizmoMatrices[b]);
    }
    EXPECT_EQ(Hash(all), 0x7B1749E8u);
    // The freeze ends on the tenth frame with the idle's own pose.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FALSE(ANI_b_BlendRealFreeze(c.part));
    // Ten frames into the idle's first key: a third of the way through each arm's sway about the rest.
    EXPECT_NEAR(turn(1), -(tools::kDancerRigRest - tools::kDancerRigSway / 3), 2e-3f);
    EXPECT_NEAR(turn(2), tools::kDancerRigRest + tools::kDancerRigSway / 3, 2e-3f);
  }  // the character's part frees the kit with its only user
}

}  // namespace
