// The library's conventions and its track, message and trigger functions.
#include "engine/script/AIfunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/script/AIref.h"
#include "engine/shell/WORinit.h"
#include "script_fixture.h"

namespace {

using script_test::ScriptTest;
using script_test::TestModel;
using script_test::TestObject;

// A function body that does nothing, for tests that only need a function to be native.
int32_t Nothing() { return 0; }

class LibraryTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    model_ = Model(10);
    self_ = Object(model_);
    other_ = Object(model_);
    // With both pointers on the same object a call applies to the script's own object. Tests that
    // want another target call Ultra just before.
    AI_gpst_CurrentGameObject = AI_gpst_CurrentUltra = &self_->gao;
    AI_gpst_CurrentInstance = AI_gpst_CurrentInstanceUltra = &self_->instance;
  }
  // Object and instance must be redirected together, since some functions work on the one and some
  // on the other.
  void Ultra(TestObject* t) {
    AI_gpst_CurrentUltra = &t->gao;
    AI_gpst_CurrentInstanceUltra = &t->instance;
  }
  TestModel* model_ = nullptr;
  TestObject* self_ = nullptr;
  TestObject* other_ = nullptr;
};

TEST_F(LibraryTest, AnUltraTargetAppliesToExactlyOneCall) {
  AI_tdst_Function_* f = Function(&Nothing);
  Ultra(other_);
  AI_EvalFunc_AITrackChange_C(1, f);
  EXPECT_EQ(other_->instance.apst_TrackFct[1], f);
  // The first call puts the target back to the current object, which is why the same call made
  // again reaches self_.
  EXPECT_EQ(AI_gpst_CurrentUltra, &self_->gao);
  AI_EvalFunc_AITrackChange_C(1, f);
  EXPECT_EQ(self_->instance.apst_TrackFct[1], f);
  EXPECT_EQ(AI_EvalFunc_AIIsTrack_C(1, f), 1);
  Ultra(other_);
  AI_EvalFunc_AIDisableTracks_C();
  EXPECT_NE(other_->extended.uw_FlagsA & AI_Cuw_CapaScriptsOff, 0);
  EXPECT_EQ(self_->extended.uw_FlagsA & AI_Cuw_CapaScriptsOff, 0);
}

TEST_F(LibraryTest, TrackChangesSetTheStartPositionAndMarkTrack2) {
  // A track's start position depends on the function: a native one gets the marker
  // AI_Cpst_StartNode, one with nodes starts at its first node, and one with neither gets null.
  AI_tdst_Node_ nodes[2] = {};
  AI_tdst_Function_* native = Function(&Nothing);
  AI_tdst_Function_* withNodes = Function(nullptr);
  withNodes->pst_Nodes = nodes;
  AI_tdst_Function_* neither = Function(nullptr);
  struct Case {
    AI_tdst_Function_* function;
    AI_tdst_Node_* start;
  };
  const Case cases[] = {{native, AI_Cpst_StartNode}, {withNodes, nodes}, {neither, nullptr}};
  for (const Case& c : cases) {
    // The mark is cleared on each pass, so a 1 afterwards comes from this change and not from the
    // one before.
    self_->instance.c_TrackMsg = 0;
    AI_EvalFunc_AITrackChange_C(2, c.function);
    EXPECT_EQ(self_->instance.apst_TrackFct[2], c.function);
    EXPECT_EQ(self_->instance.apst_JumpNode[2], c.start);
    EXPECT_EQ(self_->instance.c_TrackMsg, 1);
  }
  // The same function again changes nothing, not even the mark.
  self_->instance.c_TrackMsg = 0;
  // The loop ended with this function on track 2, so the call finds it already in place.
  AI_EvalFunc_AITrackChange_C(2, neither);
  EXPECT_EQ(self_->instance.c_TrackMsg, 0);
  AI_EvalFunc_AITrackStop_C(2);
  EXPECT_EQ(self_->instance.apst_TrackFct[2], nullptr);
  EXPECT_EQ(self_->instance.c_TrackMsg, 1);
  // Tracks past the five are ignored.
  AI_EvalFunc_AITrackChange_C(5, native);
  AI_EvalFunc_AITrackStop_C(-1);
  // Out-of-range tracks read as null, as an empty track does.
  EXPECT_EQ(AI_EvalFunc_AITrackGet_C(7), nullptr);
}

TEST_F(LibraryTest, ChangingTheCurrentTrackNowRerunsItUnlessItIsTheRunningFunction) {
  // Both records name the same native code, so telling them apart must go by the record's address.
  AI_tdst_Function_* running = Function(&Nothing);
  AI_tdst_Function_* next = Function(&Nothing);
  AI_gul_CurrentTrack = 3;
  AI_gpst_CurrentFunction = running;
  self_->instance.apst_TrackFct[3] = running;
  // Asking for the function that is already running must not restart the track, or a script that
  // repeats the call each frame would never get past it.
  EXPECT_EQ(AI_EvalFunc_AITrackCurChangeNow_C(running), AI_Ci_ResContinue);
  EXPECT_EQ(self_->instance.apst_TrackFct[3], running);
  EXPECT_EQ(AI_EvalFunc_AITrackCurChangeNow_C(next), AI_Ci_ResRerunTrack);
  EXPECT_EQ(self_->instance.apst_TrackFct[3], next);
  // The current function moves along with the track, so the rerun starts in the new function.
  EXPECT_EQ(AI_gpst_CurrentFunction, next);
  EXPECT_EQ(AI_EvalFunc_AITrackGet_C(3), next);
  AI_EvalFunc_AITrackCurStop_C();
  EXPECT_EQ(self_->instance.apst_TrackFct[3], nullptr);
}

TEST_F(LibraryTest, TheBoxIsReadMostRecentFirstAndAnEmptyReadGivesIdZero) {
  for (int32_t id : {1, 2, 3}) AI_EvalFunc_MSGSendEx_C(&other_->gao, id, 10 * id);
  EXPECT_EQ(other_->box.ast_Messages[0].pst_Sender.Get(), &self_->gao);
  std::string read;
  // The fourth read finds the box empty and still returns a message, with id 0. Only an object
  // without a box gives null, as checked below, so callers have to allow for both.
  for (int i = 0; i < 4; ++i) read += std::to_string(AI_EvalFunc_MSGGet_C(&other_->gao)->i_Id);
  EXPECT_EQ(read, "3210");
  EXPECT_EQ(other_->box.ul_NbMessages, 0u);
  other_->extended.pst_MessageBox = nullptr;
  EXPECT_EQ(AI_EvalFunc_MSGGet_C(&other_->gao), nullptr);
}

// The object code's identity change, as far as the message box goes.
AI_tdst_MessageBox_ g_givenBox;
// Stands in for the engine's identity change: the flags passed in are the complete new set, and
// the box comes or goes with its bit.
void ChangeIdentity(OBJ_tdst_GameObject_* o, uint32_t flags, uint32_t old) {
  EXPECT_EQ(old, 0xFFFFFFFFu) << "the current flags stand for the old ones";
  o->pst_Extended->pst_MessageBox = (flags & AI_Cul_IdMessageBox) != 0 ? &g_givenBox : nullptr;
  o->ul_IdentityFlags = flags;
}

TEST_F(LibraryTest, MessageBoxesComeAndGoAndBroadcastsReachEveryReceiver) {
  // The hook must be in place before MSGOn, which gets its box through it.
  script_test::g_hooks.pfn_ChangeIdentityFlags = &ChangeIdentity;
  g_givenBox = {};
  TestObject* plain = Object(model_);
  // Flag and box are both removed, so that the object starts in a consistent state without a box.
  plain->gao.ul_IdentityFlags &= ~AI_Cul_IdMessageBox;
  plain->extended.pst_MessageBox = nullptr;
  AI_EvalFunc_MSGOn_C(&plain->gao);
  ASSERT_NE(plain->extended.pst_MessageBox, nullptr);
  EXPECT_NE(plain->gao.ul_IdentityFlags & AI_Cul_IdMessageBox, 0u);
  TestObject* inactive = Object(model_);
  inactive->gao.ul_StatusAndControlFlags |= AI_Cul_CtrlInactive;
  // The broadcast finds its receivers through the current world. The pointer is reset right after,
  // so that later tests do not see this one's world.
  WOR_gpst_CurrentWorld = &world_;
  AI_tdst_Message_ m;
  m.i_Id = 9;
  AI_EvalFunc_MSGBroadcast_C(&m);
  WOR_gpst_CurrentWorld = nullptr;
  EXPECT_EQ(self_->box.ul_NbMessages, 1u);
  EXPECT_EQ(other_->box.ul_NbMessages, 1u);
  EXPECT_EQ(AI_pst_MessageBoxOf(&plain->gao)->ul_NbMessages, 1u);
  // An inactive object gets nothing, although it has a box.
  EXPECT_EQ(inactive->box.ul_NbMessages, 0u);
  AI_EvalFunc_MSG_Off_C(&plain->gao);
  EXPECT_EQ(plain->extended.pst_MessageBox, nullptr);
  EXPECT_EQ(plain->gao.ul_IdentityFlags & AI_Cul_IdMessageBox, 0u);
}

TEST_F(LibraryTest, SendAllBuildsTheWholeMessage) {
  MATH_tdst_Vector_ v1{1, 2, 3}, v2{4, 5, 6};
  // Most arguments differ from each other, so a value stored in the wrong field would show up in
  // the checks.
  AI_EvalFunc_MSGSendAll_C(&other_->gao, 8, &self_->gao, &other_->gao, &v1, &v2, 0.5f, 0.25f, 7, 9);
  const AI_tdst_Message_& m = other_->box.ast_Messages[0];
  EXPECT_EQ(m.i_Id, 8);
  EXPECT_EQ(m.pst_Object.Get(), &other_->gao);
  EXPECT_EQ(m.st_Vector2.y, 5.0f);
  EXPECT_EQ(m.f_Float2, 0.25f);
  EXPECT_EQ(m.i_Int2, 9);
  AI_EvalFunc_MSGClearMessage_C(&other_->box.ast_Messages[0]);
  EXPECT_EQ(other_->box.ast_Messages[0].i_Id, 0);
}

// Trigger functions: the outer one executes the inner trigger and reads its own message afterwards.
SCR_tt_Trigger_ g_inner;
std::string g_trace;
int32_t g_innerResult = 0;

void SetFunction(SCR_tt_Trigger_* t, const AI_tdst_Function_* f) {
  // A trigger stores its function as a 32-bit address. A higher address would be cut here, so the
  // test below is skipped when functions lie above that range.
  const uint32_t word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(f));
  std::memcpy(t->auc_Bytes + AI_Cul_TriggerFunction, &word, 4);
  t->auc_Bytes[AI_Cul_TriggerSet] = 1;
}
void SetMessageId(SCR_tt_Trigger_* t, int32_t id) {
  // The id lies 48 bytes into the trigger's message.
  std::memcpy(t->auc_Bytes + AI_Cul_TriggerMessage + 48, &id, 4);
}

int32_t Inner() {
  g_trace += "inner" + std::to_string(AI_EvalFunc_AI_TriggerGetMsg_C()->i_Id) + " ";
  // The result set here is kept apart from the returned value: the return steers the script, while
  // the result is read later with TriggerGetResult.
  AI_EvalFunc_AI_TriggerSetResult_C(5);
  return g_innerResult;
}
int32_t Outer() {
  g_trace += "outer" + std::to_string(AI_EvalFunc_AI_TriggerGetMsg_C()->i_Id) + " ";
  const int32_t r = AI_EvalFunc_AITriggerExecute_C(&g_inner);
  // The message is read from the global this time, to show that the inner trigger's message was
  // replaced by the outer one's when it ended.
  g_trace += std::to_string(r) + " outer" + std::to_string(AI_gst_TriggerMessage.i_Id) + " ";
  return 0;
}

TEST_F(LibraryTest, TriggersNestAndGiveBackTheResultsThatSteerTheScript) {
  // Static storage is not in the banks; the functions the triggers name live there, as loaded ones do.
  AI_tdst_Function_* inner = Function(&Inner);
  AI_tdst_Function_* outer = Function(&Outer);
  if (reinterpret_cast<uintptr_t>(inner) > UINT32_MAX) GTEST_SKIP() << "functions outside 32-bit addresses";
  SCR_tt_Trigger_ outerTrigger{};
  g_inner = {};
  SetFunction(&outerTrigger, outer);
  SetFunction(&g_inner, inner);
  SetMessageId(&outerTrigger, 1);
  SetMessageId(&g_inner, 2);
  EXPECT_EQ(AI_EvalFunc_AITriggerIsValid_C(&outerTrigger), 1);
  AI_gpst_CurrentFunction = nullptr;
  // The trace reads in order: the outer trigger sees message 1, the inner one sees message 2 and
  // its 0 is returned as 1000, then the outer one sees message 1 again.
  EXPECT_EQ(AI_EvalFunc_AITriggerExecute_C(&outerTrigger), AI_Ci_ResContinue);
  EXPECT_EQ(g_trace, "outer1 inner2 1000 outer1 ");
  // After nested runs all the trigger globals must be back at rest, or the next script call would
  // take itself for part of a trigger.
  EXPECT_EQ(AI_gpst_CurrentUnresolvedTrigger, nullptr);
  EXPECT_EQ(AI_gb_ExecutingTrigger, 0);
  EXPECT_EQ(AI_gi_RunFctLevel, 0);
  EXPECT_EQ(AI_gpst_CurrentFunction, nullptr);
  // The inner trigger's result outlives both runs.
  EXPECT_EQ(AI_EvalFunc_AI_TriggerGetResult_C(), 5);
  struct Case {
    int32_t result;
    int32_t returned;
  };
  // Only 1, 3, 4 and 6 come back as they are, since they steer the script. The other values tried,
  // 0, 2 and 7, become 1000, which means go on.
  const Case cases[] = {{1, 1}, {3, 3}, {4, 4}, {6, 6}, {7, 1000}, {0, 1000}, {2, 1000}};
  for (const Case& c : cases) {
    g_innerResult = c.result;
    EXPECT_EQ(AI_EvalFunc_AITriggerExecute_C(&g_inner), c.returned) << c.result;
  }
  // An unresolved trigger runs nothing and leaves the trigger globals alone.
  g_trace.clear();
  SCR_tt_Trigger_ unresolved{};
  // The trigger is marked as set but its function word is zero, so the mark alone does not make it
  // valid.
  unresolved.auc_Bytes[AI_Cul_TriggerSet] = 1;
  EXPECT_EQ(AI_EvalFunc_AITriggerIsValid_C(&unresolved), 0);
  EXPECT_EQ(AI_EvalFunc_AITriggerExecute_C(&unresolved), AI_Ci_ResContinue);
  EXPECT_EQ(g_trace, "");
}

TEST_F(LibraryTest, StateFunctions) {
  AI_gpst_MainActors[1] = &other_->gao;
  EXPECT_EQ(AI_EvalFunc_AIMainActorGet_C(1), &other_->gao);
  EXPECT_EQ(AI_EvalFunc_AIMainActorGet_C(2), nullptr);
  EXPECT_EQ(AI_EvalFunc_AIIsModel_C(&self_->gao, &model_->model), 1);
  // A null model matches no object.
  EXPECT_EQ(AI_EvalFunc_AIIsModel_C(&self_->gao, nullptr), 0);
  // The hook is a plain function pointer, so its lambda cannot capture; the world has to be static
  // for the lambda to reach it.
  static WOR_tdst_World_ super{};
  script_test::g_hooks.pfn_GetSuperWorld = [] { return &super; };
  // Only the low byte is kept: 0x105 gives priority 5. The change also asks the super world to
  // sort its objects again.
  AI_EvalFunc_AIPrioritySet_C(&self_->gao, 0x105);
  EXPECT_EQ(self_->extended.uc_AiPrio, 5);
  EXPECT_EQ(super.b_AISortNeeded, 1u);
  AI_EvalFunc_SystemEnableStringsWatch_C(1);
  EXPECT_EQ(g_bWatchStrings, 1);
  // The switch is a global and is turned off again for the tests that follow.
  g_bWatchStrings = 0;
}

}  // namespace
