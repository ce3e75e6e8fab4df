// The instance run, the world script pass and the callbacks, over a test world whose native functions
// record what ran.
#include "engine/script/AI.h"

#include <gtest/gtest.h>

#include <string>

#include "script_fixture.h"

namespace {

using script_test::ScriptTest;
using script_test::TestModel;
using script_test::TestObject;

// What ran, one letter per call: the track function of track t logs '0' + t, callbacks log their number.
std::string g_log;
// Results and actions by track for the native track function.
int32_t g_result[5];
// Zero means track t makes no request; a nonzero entry is written to the engine's request global
// on each call of that track, so a repeated track repeats its request.
int32_t g_changeRequest[5];
int g_rerunsLeft = 0;
AI_tdst_Function_* g_replacement = nullptr;

// One function serves all five tracks: it finds its row in the tables through AI_gul_CurrentTrack,
// so a test steers a track by filling an entry rather than by writing a new function. The letter
// is logged first, so a call shows up whatever it then requests or returns.
int32_t Track() {
  const uint32_t t = AI_gul_CurrentTrack;
  g_log += static_cast<char>('0' + t);
  if (g_changeRequest[t] != 0) AI_gi_TrackChangeNowRes = g_changeRequest[t];
  if (g_result[t] == AI_Ci_ResRerunTrack) {
    // The budget keeps a rerun from repeating without end. With 1 left, the first call passes and
    // leaves 0; a further call returns 0 and the run goes on.
    if (g_rerunsLeft-- <= 0) return 0;
    // The slot must change before the result is returned, because the rerun takes its function
    // from the slot.
    AI_gpst_CurrentInstance->apst_TrackFct[t] = g_replacement;
  }
  return g_result[t];
}

int32_t Replacement() {
  g_log += 'R';
  return 0;
}

// Each callback function logs its own letter.
int32_t CallbackA() {
  g_log += 'A';
  return 0;
}
int32_t CallbackB() {
  g_log += 'B';
  return 0;
}

// One object whose five tracks all hold the same native function, so the log alone shows which
// tracks ran and in what order.
class InstanceRunTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    g_log.clear();
    // The tables are globals that outlive a test, so a result or request left by an earlier test
    // would steer this one.
    for (int t = 0; t < 5; ++t) g_result[t] = g_changeRequest[t] = 0;
    g_rerunsLeft = 0;
    track_ = Function(&Track);
    model_ = Model();
    object_ = Object(model_);
    for (auto*& f : object_->instance.apst_TrackFct) f = track_;
    // Each track starts at a node other than AI_Cpst_StartNode; otherwise a reset of the resume
    // position could not be told from an untouched one.
    for (auto*& n : object_->instance.apst_JumpNode) n = &node_;
  }
  AI_tdst_Function_* track_ = nullptr;
  TestModel* model_ = nullptr;
  TestObject* object_ = nullptr;
  // Only its address matters here, as a resume position that differs from the start marker.
  AI_tdst_Node_ node_{};
};

TEST_F(InstanceRunTest, TrackResultsSteerTheRun) {
  struct Case {
    int32_t track1Result;
    const char* ran;
    int32_t returned;
    bool slotReset;  // track 1's resume position became -1
  };
  const Case cases[] = {
      {0, "01234", 1, false},  // 0 keeps the resume position and goes on
      {4, "01234", 1, true},   // another nonzero value resets it and goes on
      {7, "01", 1, false},     // 7 stops the instance at once
      {1, "01", 1, true},      // 1 resets, then stops
      {3, "01", 0, true},      // 3 resets, stops and stops the world's walk
  };
  for (const Case& c : cases) {
    g_log.clear();
    g_result[1] = c.track1Result;
    // An earlier row may have reset this slot. Without putting the node back, the row for 7, which
    // follows the one for 4, would find the start marker and seem to have reset it.
    object_->instance.apst_JumpNode[1] = &node_;
    EXPECT_EQ(AI_RunInstance(&object_->instance), c.returned) << c.track1Result;
    EXPECT_EQ(g_log, c.ran) << c.track1Result;
    EXPECT_EQ(object_->instance.apst_JumpNode[1] == AI_Cpst_StartNode, c.slotReset) << c.track1Result;
  }
}

TEST_F(InstanceRunTest, ATrackThatReplacesItselfAndAsksForARerunRunsTheNewFunctionAtOnce) {
  g_replacement = Function(&Replacement);
  g_result[1] = AI_Ci_ResRerunTrack;
  g_rerunsLeft = 1;
  AI_RunInstance(&object_->instance);
  // Track 1 logs 1, puts the replacement in its slot and asks for the rerun; R follows before
  // track 2 starts. R returns 0, so tracks 2 to 4 run as usual.
  EXPECT_EQ(g_log, "01R234");
}

TEST_F(InstanceRunTest, TrackChangeRequestsGoBackAtMostTwice) {
  struct Case {
    // The track asked for is 12 minus the request: 12 names track 0, 9 names track 3 and 8 names
    // track 4. Only a track at or before the current one is taken.
    int32_t request;  // written by track 3
    const char* ran;
  };
  const Case cases[] = {
      {12, "0123012301234"},  // tracks 0 to 3 again, twice; the third request is ignored
      {9, "0123334"},         // track 3 twice more
      {8, "01234"},           // names track 4: not behind track 3, nothing changes
      {7, "01234"},           // names track 5: nothing
      {13, "01234"},          // names no track
  };
  for (const Case& c : cases) {
    g_log.clear();
    // The request stays in the table for the whole run, so track 3 repeats it each time it is
    // reached. Only the engine's limit of two ends the repetition: for 12 the log is 0123, 0123,
    // then 01234.
    g_changeRequest[3] = c.request;
    AI_RunInstance(&object_->instance);
    EXPECT_EQ(g_log, c.ran) << c.request;
  }
}

TEST_F(InstanceRunTest, WaitTimersCountDownByTheFrameStep) {
  object_->instance.af_TrackWait[0] = 0.05f;  // reaches 0 this frame: runs
  object_->instance.af_TrackWait[1] = 0.25f;  // 0.15 left: waits
  AI_RunInstance(&object_->instance);
  // A waiting track is passed over without ending the run: 1 is missing, yet 2 to 4 follow.
  EXPECT_EQ(g_log, "0234");
  // The frame step is 0.1, so 0.05 would fall to -0.05; the exact comparison shows that the timer
  // is held at 0. The other timer goes from 0.25 to 0.15 and is compared with a tolerance for
  // rounding.
  EXPECT_EQ(object_->instance.af_TrackWait[0], 0.0f);
  EXPECT_FLOAT_EQ(object_->instance.af_TrackWait[1], 0.15f);
}

TEST_F(InstanceRunTest, DisabledModelsAndModellessInstancesDoNotRun) {
  model_->model.c_Disabled = 1;
  // A run that does nothing returns 1, not 0, since 0 is the value that stops the world's walk.
  EXPECT_EQ(AI_RunInstance(&object_->instance), 1);
  object_->instance.pst_Model = nullptr;
  EXPECT_EQ(AI_RunInstance(&object_->instance), 1);
  EXPECT_EQ(AI_RunInstance(nullptr), 1);
  // The log is never cleared between the three calls, so this one check covers them all.
  EXPECT_EQ(g_log, "");
}

TEST_F(InstanceRunTest, ATrack2ChangeRaisesTheRegisteredCallback11Once) {
  AI_tdst_CallbackEntry_ entry{Function(&CallbackA), AI_C_Callback_Track2Change, &object_->gao};
  object_->instance.pst_Callbacks = &entry;
  object_->instance.l_NbCallbacks = 1;
  // Set once for two runs. The first logs 01A234, with the callback between tracks 1 and 2, and
  // the second logs plain 01234, so raising the callback uses up the message.
  object_->instance.c_TrackMsg = 1;
  AI_RunInstance(&object_->instance);
  AI_RunInstance(&object_->instance);
  EXPECT_EQ(g_log, "01A23401234");
  // The entry lives on this test's stack while the object belongs to the fixture, so the pointer
  // and its count are withdrawn before the entry goes out of scope.
  object_->instance.pst_Callbacks = nullptr;
  object_->instance.l_NbCallbacks = 0;
}

// Logs the object it runs on by its name in the test.
const TestObject* g_names[4];
// Finds its own letter by comparing the current game object with the registered ones, so the log
// shows which object the engine had made current. Slot 0 logs a, slot 3 logs d.
int32_t Named() {
  for (int i = 0; i < 4; ++i)
    if (g_names[i] != nullptr && &g_names[i]->gao == AI_gpst_CurrentGameObject)
      g_log += static_cast<char>('a' + i);
  // The stop result needs both the table's request and c as the last letter, so one shared
  // function can stop the walk at a chosen object while the others return 0.
  return AI_gul_CurrentTrack == 0 && g_log.back() == 'c' && g_result[0] == AI_Ci_ResStopWorld
             ? AI_Ci_ResStopWorld
             : 0;
}

// Objects here share one model and one function on track 0, so each run of an object adds one
// letter to the log.
class WorldPassTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    g_log.clear();
    g_result[0] = 0;
    model_ = Model();
    named_ = Function(&Named);
  }
  // The name is an index from 0 to 3 into g_names and sets the logged letter. With inTable false
  // the object can be reached only through another object's father pointer.
  TestObject* Scripted(int name, bool inTable = true) {
    TestObject* t = Object(model_, inTable);
    t->instance.apst_TrackFct[0] = named_;
    g_names[name] = t;
    return t;
  }
  TestModel* model_ = nullptr;
  AI_tdst_Function_* named_ = nullptr;
};

TEST_F(WorldPassTest, FathersRunBeforeTheirChildrenAndEachObjectOncePerPass) {
  TestObject* child = Scripted(0);
  TestObject* father = Scripted(1, false);  // not in the table: reached by climbing
  TestObject* other = Scripted(2);
  TestObject* grandfather = Scripted(3);
  child->father = &father->gao;
  father->father = &grandfather->gao;
  for (int frame = 0; frame < 3; ++frame) {
    g_log.clear();
    AI_MainCall(&world_);
    // The child comes first in the table, but the climb reaches the grandfather, so d, b and a run
    // in that order, then c. The grandfather's own table entry adds no second d, and the repeated
    // frames show that having run counts for one pass only.
    EXPECT_EQ(g_log, "dbac") << frame;
  }
  EXPECT_EQ(world_.ul_AIPass, 3u);
  (void)other;
}

TEST_F(WorldPassTest, FathersNamingEachOtherInARingDoNotHangThePass) {
  TestObject* a = Scripted(0);
  TestObject* b = Scripted(1, false);
  a->father = &b->gao;
  b->father = &a->gao;
  AI_MainCall(&world_);
  // Only the count is fixed, not which of the two objects runs.
  EXPECT_EQ(g_log.size(), 1u) << "the pass ends, and no object runs twice";
}

// Each object is held back by a different condition, so a single check that fails to hold adds its
// own letter to the log.
TEST_F(WorldPassTest, ObjectsThatMayNotRunAreSkipped) {
  TestObject* off = Scripted(0);
  off->extended.uw_FlagsA = AI_Cuw_CapaScriptsOff;
  TestObject* notRunning = Scripted(1);
  notRunning->gao.ul_StatusAndControlFlags &= ~AI_Cul_CtrlScriptsRun;
  TestObject* inactive = Scripted(2);
  inactive->gao.ul_StatusAndControlFlags |= AI_Cul_CtrlInactive;
  TestObject* outOfView = Scripted(3);
  outOfView->design = AI_Cuc_DesignOnlyInView;
  AI_MainCall(&world_);
  EXPECT_EQ(g_log, "");
  // Being out of view is a condition of the moment: once this is set, the next pass runs the
  // object, while the other three stay blocked.
  outOfView->gao.uc_InView = 1;
  AI_MainCall(&world_);
  EXPECT_EQ(g_log, "d");
  // The pass made each of them current only when it ran it or found it inactive.
  EXPECT_EQ(AI_gpst_CurrentGameObject, &outOfView->gao);
}

TEST_F(WorldPassTest, ResultThreeStopsTheWorldsWalk) {
  Scripted(2);
  // Comes after c in the table, so without the stop the log would be ca.
  Scripted(0);
  g_result[0] = AI_Ci_ResStopWorld;
  AI_MainCall(&world_);
  EXPECT_EQ(g_log, "c");
}

class CallbackTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    g_log.clear();
    model_ = Model(14);
    // Initialisation and reinitialisation log different letters, so their order can be read from
    // the log.
    SetCallback(model_, AI_C_Callback_Init, Function(&CallbackA));
    SetCallback(model_, AI_C_Callback_Reinit, Function(&CallbackB));
    SetCallback(model_, AI_C_Callback_Message, Function(&CallbackA));
    object_ = Object(model_);
  }
  // Logs each number that ran.
  std::string Raise(std::initializer_list<int32_t> numbers) {
    std::string ran;
    for (int32_t n : numbers) {
      // Cleared for each number, so the letters appended belong to that number alone. A number
      // whose call returns 0 leaves nothing in the result; one that runs two functions gives text
      // such as 9AB.
      g_log.clear();
      if (AI_ExecCallback(&object_->gao, n, 0) != 0) ran += std::to_string(n) + g_log + " ";
    }
    return ran;
  }
  TestModel* model_ = nullptr;
  TestObject* object_ = nullptr;
};

TEST_F(CallbackTest, InitialisationCallbacksRunFiveThenFourOnce) {
  // The second 5 and 4 return 0 and so leave no text: each of the two runs once per object.
  EXPECT_EQ(Raise({5, 4, 5, 4}), "5B 4A ");
  EXPECT_NE(object_->gao.uc_MiscFlags & AI_Cuc_MiscInitDone, 0);
}

TEST_F(CallbackTest, ObjectsWithoutResolvedReferencesOrModelGetNoCallback) {
  object_->gao.uc_MiscFlags = 0;
  EXPECT_EQ(Raise({4, 9}), "");
  // The references count as resolved again, so the second refusal can come only from the missing
  // model description.
  object_->gao.uc_MiscFlags = AI_Cuc_MiscRefsResolved;
  model_->model.pst_VarDes = nullptr;
  EXPECT_EQ(Raise({4, 9}), "");
}

TEST_F(CallbackTest, InactiveObjectsReceiveOnlyDeactivationMessagesUnbindingAndLateDeletion) {
  SetCallback(model_, AI_C_Callback_Destroy, Function(&CallbackB));
  SetCallback(model_, AI_C_Callback_Deactivate, Function(&CallbackB));
  SetCallback(model_, AI_C_Callback_Unbind, Function(&CallbackB));
  SetCallback(model_, AI_C_Callback_AfterDyna, Function(&CallbackB));
  object_->gao.ul_StatusAndControlFlags |= AI_Cul_CtrlInactive;
  // Deletion waits for the initialisation; 13 is refused outright.
  EXPECT_EQ(Raise({6, 13, 8, 9, 12}), "8B 9A 12B ");
  // Both initialisation numbers get through to an inactive object, once each. With them done, 6 is
  // accepted, although it was refused above.
  EXPECT_EQ(Raise({5, 4, 5, 4, 6}), "5B 4A 6B ");
}

TEST_F(CallbackTest, RegisteredEntriesRunInTheirObjectsContextAndGlobalsComeBack) {
  TestObject* other = Object(model_, false);
  // Only the first entry should run: the second has the right number but no function, and the
  // third has a function but another number.
  AI_tdst_CallbackEntry_ entries[] = {
      {Function(&CallbackB), AI_C_Callback_Message, &other->gao},
      {nullptr, AI_C_Callback_Message, &other->gao},
      {Function(&CallbackB), AI_C_Callback_AfterDraw, &other->gao},
  };
  object_->instance.pst_Callbacks = entries;
  object_->instance.l_NbCallbacks = 3;
  // A known value before the call, so the check after it can tell that the callback's object did
  // not stay current.
  AI_gpst_CurrentGameObject = nullptr;
  // A is the model's own function and B the registered entry, so the model's function runs first.
  EXPECT_EQ(Raise({9}), "9AB ");
  EXPECT_EQ(AI_gpst_CurrentGameObject, nullptr);
  EXPECT_EQ(AI_gi_CallBackLevel, 0);
  object_->instance.pst_Callbacks = nullptr;
  object_->instance.l_NbCallbacks = 0;
}

TEST_F(CallbackTest, CallbackAllWalksTheTableOfItsNumberAndOnlyModelsThatDefineIt) {
  SetCallback(model_, AI_C_Callback_AfterDyna, Function(&CallbackB));
  // This model defines no callback, so its object can answer only through its registered entry.
  TestModel* without = Model(14);
  TestObject* registeredOnly = Object(without, false);
  AI_tdst_CallbackEntry_ entry{Function(&CallbackA), AI_C_Callback_AfterDyna, &registeredOnly->gao};
  registeredOnly->instance.pst_Callbacks = &entry;
  registeredOnly->instance.l_NbCallbacks = 1;
  TAB_PFtable_AddElemWithDataAndResize(&world_.st_EOT.st_AICallback13, &registeredOnly->gao, 0);
  // The object is in the table and has a matching entry, yet nothing runs and the call reports
  // false: this walk asks the model for a function first.
  EXPECT_FALSE(AI_ExecCallbackAll(&world_, AI_C_Callback_AfterDyna));
  EXPECT_EQ(g_log, "");
  TAB_PFtable_AddElemWithDataAndResize(&world_.st_EOT.st_AICallback13, &object_->gao, 0);
  EXPECT_TRUE(AI_ExecCallbackAll(&world_, AI_C_Callback_AfterDyna));
  EXPECT_EQ(g_log, "B");
  // The tables are unchanged since the call that returned true, so the false below comes from this
  // flag alone.
  ENG_gb_EngineRunning = 0;
  EXPECT_FALSE(AI_ExecCallbackAll(&world_, AI_C_Callback_AfterDyna));
  registeredOnly->instance.pst_Callbacks = nullptr;
  registeredOnly->instance.l_NbCallbacks = 0;
}

TEST_F(CallbackTest, ReinitialisingRestoresTracksAndVariablesButTheUniverseKeepsUnflaggedOnes) {
  TestModel* m = Model(0, 8);
  m->vars = {{0, 1, 0, 0}, {4, 1, 0, AI_Cw_VarReinit}};  // type index 0: four bytes
  m->des.pst_VarInfos = m->vars.data();
  m->des.ul_NbVars = 2;
  m->init = {1, 0, 0, 0, 2, 0, 0, 0};
  m->des.pc_Init = m->init.data();
  AI_tdst_Function_* f = Function(&CallbackA);
  m->des.apst_TrackFct[1] = f;
  TestObject* o = Object(m, false);
  // The value 9 differs from both initial values, 1 and 2, so a restored variable can be told from
  // one left alone.
  char vars[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  o->instance.pc_Vars = vars;
  o->instance.af_TrackWait[1] = 3.0f;
  AI_ReinitInstance(&o->instance, 0);
  EXPECT_EQ(o->instance.apst_TrackFct[1], f);
  EXPECT_EQ(o->instance.apst_JumpNode[1], AI_Cpst_StartNode);
  EXPECT_EQ(o->instance.af_TrackWait[1], 0.0f);
  EXPECT_EQ(vars[0], 1);
  EXPECT_EQ(vars[4], 2);
  // The same instance now counts as the universe, so the differences below come from its role and
  // not from its data.
  WOR_gst_Universe.pst_UniverseInstance = &o->instance;
  vars[0] = vars[4] = 9;
  o->instance.af_TrackWait[1] = 3.0f;
  AI_ReinitInstance(&o->instance, 0);
  EXPECT_EQ(vars[0], 9) << "the universe keeps a variable without the reinitialise flag";
  EXPECT_EQ(vars[4], 2);
  EXPECT_EQ(o->instance.af_TrackWait[1], 3.0f) << "and its tracks";
  // A second argument of 1 lifts the universe's exception: the variable without the flag goes from
  // 9 back to 1.
  AI_ReinitInstance(&o->instance, 1);
  EXPECT_EQ(vars[0], 1);
  // Both pointers refer to things that do not outlive the test: the global would keep naming this
  // object, and the variables are an array on the stack.
  WOR_gst_Universe.pst_UniverseInstance = nullptr;
  o->instance.pc_Vars = nullptr;
}

TEST(AIEnums, IdentifiersMapToTheirIndicesAndUnknownOnesToZero) {
  AI_ResolveEnums();
  struct Case {
    int32_t id;
    uint16_t index;
  };
  // The identifiers are sparse and do not follow the order of their indices. Negative values and
  // values beyond 16 bits, such as 70000, must also give 0 and not be cut down to some other
  // identifier.
  const Case cases[] = {{31, 20},  {25, 14}, {53, 16}, {134, 27}, {2800, 84}, {564, 24}, {4096, 0},
                        {4097, 1}, {7, 6},   {35, 0},  {-1, 0},   {31001, 0}, {70000, 0}};
  for (const Case& c : cases) EXPECT_EQ(AI_uw_EnumIndex(c.id), c.index) << c.id;
  // A variable with three dimension words and two vectors takes 12 + 24 bytes.
  const AI_tdst_VarInfo_ var{0, (3u << 30) | 2u, 37, 0};
  // The top two bits of the second field hold the number of dimensions, 3, and the low bits the
  // number of elements, 2. That gives 3 times 4 bytes plus 2 times 12 bytes, 36 in all.
  EXPECT_EQ(AI_ul_VarSize(var, false), 36u);
}

}  // namespace

namespace {

TEST_F(CallbackTest, ADuplicateStartsFromTheSourcesInitialValuesAndCountsAUseOfTheModel) {
  TestModel* m = Model(0, 4);
  m->vars = {{0, 1, 0, 0}};
  m->des.pst_VarInfos = m->vars.data();
  m->des.ul_NbVars = 1;
  TestObject* source = Object(m, false);
  char init[4] = {7, 0, 0, 0};
  // Differs from the initial 7, so the first byte of the copy shows which of the two buffers it
  // came from.
  char live[4] = {9, 0, 0, 0};
  source->instance.pc_VarsInit = init;
  source->instance.pc_Vars = live;
  AI_tdst_CallbackEntry_ entry{nullptr, 4, &source->gao};
  source->instance.pst_Callbacks = &entry;
  source->instance.l_NbCallbacks = 1;
  TestObject* target = Object(nullptr, false);
  // The target starts without an instance, so the one read back below was made by the duplication.
  target->extended.pst_Ai = nullptr;
  AI_DuplicateInstance(&source->gao, &target->gao, 0);
  AI_tdst_Instance_* copy = target->extended.pst_Ai;
  ASSERT_NE(copy, nullptr);
  // The copy has storage of its own; sharing the source's would let one object change the other's
  // variables.
  EXPECT_NE(copy->pc_Vars, live);
  EXPECT_EQ(copy->pc_Vars[0], 7) << "from the initial values, not the live ones";
  EXPECT_EQ(copy->l_NbCallbacks, 0);
  // Only the duplicate is counted, since the source was set up by the fixture; freeing the copy
  // brings the count back to 0.
  EXPECT_EQ(m->model.uw_NbUses, 1);
  AI_FreeInstance(copy, 0);
  EXPECT_EQ(m->model.uw_NbUses, 0);
  // The buffers and the entry are on this test's stack, so the source gives up its pointers to
  // them before they go out of scope.
  source->instance.pc_VarsInit = source->instance.pc_Vars = nullptr;
  source->instance.pst_Callbacks = nullptr;
  source->instance.l_NbCallbacks = 0;
}

}  // namespace
