// The object and placement families: settable control flags, destruction of generated objects only,
// flag setters that skip a no-change, binding, freezing modifiers, fathers, and placement that respects
// attachment and event scaling.
#include "engine/script/AIfunctions_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/modifiers/MDF.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AI.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/script/AIref.h"
#include "engine/script/AIshell.h"
#include "engine/shell/ENGshellservices.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/OBJorientparts.h"
#include "script_fixture.h"

namespace {

// Runs the script functions on real engine objects. Tests get them from Make, which also books
// them for deletion after the test.
class ObjectFamilyTest : public script_test::ScriptTest {
 protected:
  void SetUp() override {
    // The base set-up comes first so that the hooks chosen below have the last word.
    ScriptTest::SetUp();
    // Real game objects: the engine's own parts hook, not the fixture's, which reads a TestObject's fields
    // past the end of one.
    AI_SetObjectHooks(&ENG_gst_AIObjectHooks);
    MATH_InitModule();
    ENG_FillShellServices();
    // The kill record is global, and the destruction test counts its entries from zero.
    WOR_gi_NumKilledGO = 0;
  }
  void TearDown() override {
    for (OBJ_tdst_GameObject_* o : made_) OBJ_GameObject_Delete(o, 0);
    AI_SetShellServices(nullptr);
    // The event-scaling test points this at an event on its own stack, so it must not outlast the
    // test.
    EVE_gpst_CurrentEvent = nullptr;
    ScriptTest::TearDown();
  }
  // The fixture keeps ownership. An object that the tested code deletes itself must not come from
  // here, or the tear-down would delete it a second time.
  OBJ_tdst_GameObject_* Make(uint32_t identity) {
    made_.push_back(OBJ_GameObject_Create(identity));
    return made_.back();
  }
  std::vector<OBJ_tdst_GameObject_*> made_;
};

TEST_F(ObjectFamilyTest, OnlyTheSettableControlFlagsChange) {
  OBJ_tdst_GameObject_* o = Make(OBJ_IdFlag_Base);
  o->ul_StatusAndControlFlags = 0x1;
  // The request for 0x5 gets nothing: 0x4 is not set and the status bit 0x1 stays as it was.
  EXPECT_EQ(AI_EvalFunc_OBJ_FlagsControlSet_C(o, 0x5, 0xFFFFFFFF), 0u);
  EXPECT_EQ(o->ul_StatusAndControlFlags & 0x5u, 0x1u) << "low bits are not the script's";
  // The returned value holds only the control part. It is 0x10000 although 0x1 is still set in the
  // word, as the status query below confirms.
  EXPECT_EQ(AI_EvalFunc_OBJ_FlagsControlSet_C(o, 0x10000, 0), 0x10000u);
  EXPECT_EQ(AI_EvalFunc_OBJ_FlagsStatusGet_C(o), 0x1u);
  EXPECT_EQ(AI_EvalFunc_OBJ_FlagsControlSet_C(nullptr, 1, 1), 0u);
}

TEST_F(ObjectFamilyTest, DestroyingRecordsEveryObjectButRemovesOnlyGeneratedOnes) {
  OBJ_tdst_GameObject_* loaded = Make(OBJ_IdFlag_Base);
  // Created directly, not through Make, because the destroy call below removes it for good.
  OBJ_tdst_GameObject_* generated = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Generated);
  // Makes the loaded object the one whose script is running. Destroying it must stop that script,
  // whereas destroying another object lets the script go on.
  AI_gpst_CurrentGameObject = loaded;
  EXPECT_EQ(AI_EvalFunc_OBJDestroy_C(loaded), AI_Ci_ResStopInstance);
  EXPECT_EQ(AI_EvalFunc_OBJDestroy_C(generated), AI_Ci_ResContinue);  // removed now (the sanitizer sees a leak else)
  AI_gpst_CurrentGameObject = nullptr;
  ASSERT_EQ(WOR_gi_NumKilledGO, 2);
  // Only the first entry is compared. The loaded object still exists, since destroying it merely
  // recorded it.
  EXPECT_EQ(WOR_AllKilledGO[0], loaded);
  // Sets the counter straight to the limit rather than killing that many objects. One more destroy
  // must then leave the record as it is.
  WOR_gi_NumKilledGO = WOR_Cl_MaxKilledGO;
  EXPECT_EQ(AI_EvalFunc_OBJDestroy_C(loaded), AI_Ci_ResContinue);
  EXPECT_EQ(WOR_gi_NumKilledGO, WOR_Cl_MaxKilledGO) << "a full record takes no more";
}

// Lives outside the test because a lambda that becomes a plain function pointer cannot capture a
// local counter.
int g_controlSets = 0;

TEST_F(ObjectFamilyTest, FlagSettersSkipANoChangeAndReachGroupMembers) {
  AI_tdst_ShellServices_ counting{};
  counting.pfn_FlagsControlSet = [](OBJ_tdst_GameObject_* o, uint32_t flags) {
    ++g_controlSets;
    o->ul_StatusAndControlFlags = flags;
  };
  AI_SetShellServices(&counting);
  OBJ_tdst_GameObject_* o = Make(OBJ_IdFlag_Base);
  g_controlSets = 0;
  // Of these three calls only the first changes anything: the second repeats it, and the third
  // clears a flag that is already clear. Hence the single count.
  AI_EvalFunc_OBJ_FlagInvisibleSet_C(o, 1);
  AI_EvalFunc_OBJ_FlagInvisibleSet_C(o, 1);
  AI_EvalFunc_OBJ_FlagInactiveSet_C(o, 0);  // already active
  EXPECT_EQ(g_controlSets, 1);
  EXPECT_NE(o->ul_StatusAndControlFlags & OBJ_CtlFlag_Invisible, 0u);
  // An address of all ones in 32 bits is no object at all. The setter has to turn it away before
  // reading any field, and the count stays at 1.
  AI_EvalFunc_OBJ_FlagInvisibleSet_C(reinterpret_cast<OBJ_tdst_GameObject_*>(uintptr_t{0xFFFFFFFFu}), 1);
  EXPECT_EQ(g_controlSets, 1);
}

TEST_F(ObjectFamilyTest, BindingIsSymmetricAndNeverDuplicates) {
  OBJ_tdst_GameObject_* a = Make(OBJ_IdFlag_Base);
  OBJ_tdst_GameObject_* b = Make(OBJ_IdFlag_Base);
  ASSERT_NE(AI_gpo_ReferenceManager, nullptr);
  // Binding an object to itself or to null must leave no trace, not even the Referenced bit.
  AI_EvalFunc_OBJ_Bind_C(a, a);
  AI_EvalFunc_OBJ_Bind_C(a, nullptr);
  EXPECT_EQ(a->uw_Status2 & OBJ_Status2_Referenced, 0);
  // One call enters each object in the other's list. The repeated call finds the pair already
  // there, so both lists keep a size of 1.
  AI_EvalFunc_OBJ_Bind_C(a, b);
  AI_EvalFunc_OBJ_Bind_C(a, b);
  ASSERT_NE(AI_gpo_ReferenceManager->Bindings(a), nullptr);
  EXPECT_EQ(AI_gpo_ReferenceManager->Bindings(a)->size(), 1u);
  EXPECT_EQ(AI_gpo_ReferenceManager->Bindings(b)->size(), 1u);
  EXPECT_NE(b->uw_Status2 & OBJ_Status2_Referenced, 0);
  // Takes the pair out of the manager, which outlives the test body, before the tear-down deletes
  // both objects.
  AI_gpo_ReferenceManager->fn_UnbindAll(a);
}

TEST_F(ObjectFamilyTest, FreezingWalksEveryModifierOfTheTypeOrTheOneNamed) {
  OBJ_tdst_GameObject_* o = Make(OBJ_IdFlag_Base);
  // The modifier list hangs on the extended part, which has to exist before the list can be
  // attached.
  OBJ_GameObject_CreateExtended(o);
  MDF_Modifier m[4];
  const uint32_t types[4] = {24, 7, 24, 24};
  // Chains the array into a list with types 24, 7, 24, 24. The 7 in between shows that other types
  // are stepped over and not counted.
  for (int i = 0; i < 4; ++i) {
    m[i].ul_Type = types[i];
    m[i].pst_Next = i < 3 ? &m[i + 1] : nullptr;
  }
  o->pst_Extended->pst_Modifiers = m;
  // With -1 in the second place, the third argument is the type and every modifier of it is meant.
  // Otherwise the second argument is the type and the third a zero-based index among modifiers of
  // that type. The last one freezes or thaws.
  AI_EvalFunc_OBJ_FreezeModifier_C(o, -1, 24, 1);
  for (int i : {0, 2, 3}) EXPECT_NE(m[i].ul_Flags & AI_Cul_ModifierInactive, 0u) << i;
  EXPECT_EQ(m[1].ul_Flags, 0u);
  // The modifiers of type 24 are m[0], m[2] and m[3], so index 1 is m[2]; m[3] stays frozen.
  AI_EvalFunc_OBJ_FreezeModifier_C(o, 24, 1, 0);  // the second of type 24
  EXPECT_EQ(m[2].ul_Flags & AI_Cul_ModifierInactive, 0u);
  EXPECT_NE(m[3].ul_Flags & AI_Cul_ModifierInactive, 0u);
  // The modifiers live on this stack, so the object must let go of them before it is deleted.
  o->pst_Extended->pst_Modifiers = nullptr;
}

TEST_F(ObjectFamilyTest, ANewFatherReplacesTheOldAndTheObjectStaysWhereItIs) {
  OBJ_tdst_GameObject_* f1 = Make(OBJ_IdFlag_Base);
  OBJ_tdst_GameObject_* f2 = Make(OBJ_IdFlag_Base);
  OBJ_tdst_GameObject_* child = Make(OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy);
  // Attached by hand, so the old father returned by the call below is a known one.
  child->pst_Base->pst_Hierarchy->pst_Father = f1;
  f2->pst_GlobalMatrix->T = {10.0f, 0.0f, 0.0f};
  child->pst_GlobalMatrix->T = {1.0f, 2.0f, 3.0f};
  // The world position stays at x = 1 while the new father stands at x = 10, so the local x
  // becomes 1 - 10 = -9.
  EXPECT_EQ(AI_EvalFunc_OBJ_HierarchySetFather_C(child, f2), f1);
  EXPECT_FLOAT_EQ(child->pst_Base->pst_Hierarchy->st_LocalMatrix.T.x, -9.0f);
  // An object cannot be its own father; the answer is null, as it is for an object without a
  // hierarchy part.
  EXPECT_EQ(AI_EvalFunc_OBJ_HierarchySetFather_C(child, child), nullptr);
  EXPECT_EQ(AI_EvalFunc_OBJ_HierarchySetFather_C(f1, f2), nullptr) << "not attached";
}

TEST_F(ObjectFamilyTest, LocalTurnsKeepAnAttachedObjectsLocalTranslationAndZeroDoesNothing) {
  OBJ_tdst_GameObject_* father = Make(OBJ_IdFlag_Base);
  OBJ_tdst_GameObject_* child = Make(OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy);
  OBJ_HierarchySet(child, father);
  // The father is moved away from the origin, so mixing up local and world translation would show
  // in the child's values.
  father->pst_GlobalMatrix->T = {5.0f, 0.0f, 0.0f};
  child->pst_Base->pst_Hierarchy->st_LocalMatrix.T = {0.0f, 2.0f, 0.0f};
  const MATH_tdst_Matrix_ before = child->pst_Base->pst_Hierarchy->st_LocalMatrix;
  AI_EvalFunc_OBJRotateLocalX_C(child, 0.0f);
  // Compared byte by byte: an angle of 0 must leave the matrix alone, not rebuild it with small
  // rounding differences.
  EXPECT_EQ(std::memcmp(&before, &child->pst_Base->pst_Hierarchy->st_LocalMatrix, sizeof before), 0);
  // One radian about Z turns the axes only. The local translation keeps its exact (0, 2, 0), and
  // since the father is not turned, the world X axis gets sin(1) as its y.
  AI_EvalFunc_OBJRotateLocalZ_C(child, 1.0f);
  const MATH_tdst_Vector_& t = child->pst_Base->pst_Hierarchy->st_LocalMatrix.T;
  EXPECT_EQ(t.x, 0.0f);
  EXPECT_EQ(t.y, 2.0f);
  EXPECT_NEAR(child->pst_GlobalMatrix->I.y, std::sin(1.0f), 1e-5f);
  // Detaches the child first, because the tear-down deletes in order of creation and so takes the
  // father before it.
  OBJ_HierarchyReset(child);
}

TEST_F(ObjectFamilyTest, AMoveFromAnEventKeyIsScaledByTheShareOfTheEventAndWrittenBack) {
  AI_tdst_ShellServices_ events{};
  // Reports that event tracks are running, the state in which a move is scaled.
  events.pfn_EventTracksRunning = [] { return int32_t{1}; };
  AI_SetShellServices(&events);
  EVE_tdst_Event_ event{60, 0, 0};  // one second
  EVE_gpst_CurrentEvent = &event;
  // A step of 0.25 seconds is a quarter of the one-second event, so the move of 2 becomes 0.5.
  EVE_gf_DT = 0.25f;
  OBJ_tdst_GameObject_* o = Make(OBJ_IdFlag_Base);
  MATH_tdst_Vector_ v{2.0f, 0.0f, 0.0f};
  AI_EvalFunc_OBJMove_C(o, &v);
  EXPECT_FLOAT_EQ(o->pst_GlobalMatrix->T.x, 0.5f);
  // A second call with the same vector would start from 0.5, not from 2.
  EXPECT_FLOAT_EQ(v.x, 0.5f) << "the caller's vector is scaled in place";
}

}  // namespace
