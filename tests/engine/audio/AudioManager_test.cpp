/*
 * Drives the audio manager through its messages against a fake sound engine that records each call
 * as text, and checks both the calls and the records kept for the sounds. A played event passes
 * from SendMessage to a master type's manager, then to the engine, and gets a pool record with a
 * global id. Events whose source is not known, or that find no free stream, are held back and
 * tried again by Update. Time comes from a hook, so the tests move the clock themselves. The
 * fixture starts the manager before each test and stops it afterwards; calls, hooks and several
 * settings are shared between tests and have to be reset.
 */
#include "engine/audio/AudioManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSoundEngine.h"
#include "engine/audio/AudioHooks.h"
#include "engine/audio/AudioInfo.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioObject.h"
#include "engine/audio/MasterTypeManager.h"
#include "engine/audio/RuloInterface.h"
#include "engine/audio/StreamServer.h"

namespace {

// The audio manager's hooks while a test runs: the test's own table, installed as it is used.
SAudioHooks& TestAudioHooks() {
  // Each use installs the same table again, so assigning an empty table through the result clears
  // the hooks but leaves the table in place.
  static SAudioHooks hooks = {};
  SetAudioHooks(&hooks);
  return hooks;
}


// The hook lambdas capture nothing, so what they record goes into these globals, which SetUp
// empties.
std::vector<std::string> g_log;
std::vector<std::pair<int32_t, uint32_t>> g_notified;
std::vector<const OBJ_tdst_GameObject_*> g_marked;
double g_now = 100.0;

// Gives a distinct address to tell objects apart, for example 48 for 3. There is no object behind
// it, so it must not be dereferenced, and 0 would give null.
OBJ_tdst_GameObject_* FakeObject(uintptr_t n) { return reinterpret_cast<OBJ_tdst_GameObject_*>(n * 16); }
// Carries a plain number in the pointer parameter of SendMessage, as the messages that take a
// master type or a state expect.
void* Number(intptr_t n) { return reinterpret_cast<void*>(n); }

// Holds a running manager and shortcuts for sending messages and reading the fake engine's record.
class AudioManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    fake_sound::Get().Clear();
    g_log.clear();
    g_notified.clear();
    g_marked.clear();
    // The engine calls and the hooks must be in place before Start, which already uses the engine.
    CRuloInterface::SetCalls(fake_sound::Calls());
    TestAudioHooks() = {};
    TestAudioHooks().pfn_Log = [](const char* text) { g_log.push_back(text); };
    TestAudioHooks().pfn_NotifyMasterTypeRequest = [](int32_t v, uint32_t id) { g_notified.emplace_back(v, id); };
    TestAudioHooks().pfn_MarkObjectHasSounds = [](const OBJ_tdst_GameObject_* o) { g_marked.push_back(o); };
    g_now = 100.0;
    TestAudioHooks().pfn_NowSeconds = [] { return g_now; };
    CAudioManager::ms_bSoundEnabled = 1;
    manager.Start();
    // Start makes calls of its own; dropping them lets a test compare the list with exactly what
    // it caused.
    fake_sound::Get().calls.clear();
  }
  void TearDown() override {
    // Stop comes first because it still calls the engine to close it. Some tests have stopped the
    // manager already, so a second Stop has to be harmless.
    manager.Stop();
    CRuloInterface::SetCalls(nullptr);
    TestAudioHooks() = {};
    // A failed start leaves this static switch at 0, which would carry over into the next test.
    CAudioManager::ms_bSoundEnabled = 1;
  }

  int32_t Play(uint32_t eventId, uint32_t type, OBJ_tdst_GameObject_* object = nullptr) {
    return manager.SendMessage(CAudioManager::eMsg_PlayEvent, eventId, object, type, nullptr);
  }
  // Addresses one playing sound by the global id that Play returned; the event id and object of
  // the message stay empty.
  int32_t ToEvent(uint32_t message, int32_t globalId, float fade) {
    SParams_Event params;
    params.iGlobalId = globalId;
    params.fFade = fade;
    return manager.SendMessage(message, 0, nullptr, 13, &params);
  }
  // Gives the fake engine's name for one of a master type's two object types, to be compared with
  // the recorded calls.
  static std::string TypeOf(int32_t m, bool stoppable) {
    return fake_sound::Name(CAudioManager::GetMasterAudioType(m, stoppable));
  }
  // Makes the engine report the request as finished. The manager notices this at its next Update,
  // not here.
  static void End(int32_t requestId) { fake_sound::Get().playing.erase(requestId); }
  static std::vector<std::string>& Calls() { return fake_sound::Get().calls; }

  CAudioManager manager;
};

TEST_F(AudioManagerTest, StartCreatesLinesTypesAndManagersOnTheSoundEngine) {
  // SetUp has already started the manager and dropped its calls, so it is started again to see
  // them from the first one.
  manager.Stop();
  fake_sound::Get().Clear();
  manager.Start();
  ASSERT_TRUE(manager.IsActive());
  EXPECT_EQ(Calls().front(), "init 1");
  EXPECT_EQ(fake_sound::Get().With("line ").size(), 7u);
  const std::vector<std::string> types = fake_sound::Get().With("type ");
  ASSERT_EQ(types.size(), 14u);
  // Both object types of a master type play on its volume line.
  for (int32_t m = 0; m < 7; ++m) {
    const std::string line = fake_sound::Name(CAudioMixer::GetVolumeLine(m));
    // Types are created in pairs, the stoppable one first: master type 3 has entries 6 and 7.
    EXPECT_EQ(types[2 * m], "type " + TypeOf(m, true) + " on " + line);
    EXPECT_EQ(types[2 * m + 1], "type " + TypeOf(m, false) + " on " + line);
  }
  EXPECT_NE(dynamic_cast<CMusicManager*>(CAudioManager::GetMasterTypeManager(0)), nullptr);
  EXPECT_NE(dynamic_cast<CAmbianceManager*>(CAudioManager::GetMasterTypeManager(3)), nullptr);

  manager.Stop();
  EXPECT_FALSE(manager.IsActive());
  EXPECT_EQ(Calls().back(), "close");
}

TEST_F(AudioManagerTest, FailedStartSwitchesSoundOff) {
  manager.Stop();
  fake_sound::Get().initResult = 0;
  manager.Start();
  EXPECT_FALSE(manager.IsActive());
  EXPECT_EQ(CAudioManager::ms_bSoundEnabled, 0);
  EXPECT_EQ(g_log, std::vector<std::string>{"SOUND IS OFF\n"});
  // With the manager inactive the answer is 0, whereas an active manager refuses an event with -1.
  EXPECT_EQ(Play(0x10, 13), 0);
}

TEST_F(AudioManagerTest, MessageRefusals) {
  struct Case {
    int64_t message;
    intptr_t parameter;
    int32_t result;
  };
  const Case cases[] = {
      {0, 0, 0},   {-1, 0, 0}, {31, 0, 0},   {200, 0, 0},  // outside the message table
      {2, 0, 0},   {11, 0, 0},                             // table entries without a class
      {19, -1, 0}, {19, 7, 0}, {20, 7, 0},   {22, 9, 0},
      {23, -3, 0}, {24, 7, 0}, {25, 100, 0},  // bad master types
      {19, 0, 1},  {25, 6, 1}, {29, 77, 1},  {30, 0, 1},
  };
  for (const Case& c : cases) {
    Calls().clear();
    // The cast turns -1 into 0xFFFFFFFF, so that case tests the upper bound of the message table.
    const int32_t result =
        manager.SendMessage(static_cast<uint32_t>(c.message), 0, nullptr, 13, Number(c.parameter));
    EXPECT_EQ(result, c.result) << "message " << c.message << " parameter " << c.parameter;
    // A refused message must not have touched an object type on the engine.
    if (c.result == 0) {
      EXPECT_TRUE(fake_sound::Get().With("type").empty()) << "message " << c.message;
    }
  }
  EXPECT_TRUE(g_log.empty()) << "the audio logger discards the refused messages";

  manager.Stop();
  // The same message and parameter were accepted above while the manager was running.
  EXPECT_EQ(manager.SendMessage(19, 0, nullptr, 13, Number(0)), 0);
}

TEST_F(AudioManagerTest, PlayEventChoosesTheObjectTypeOfItsAudioType) {
  struct Case {
    uint32_t type;
    bool played;
    int32_t masterType;
    bool stoppable;
  };
  const Case cases[] = {
      {3, true, 1, true},  // no master type: played as type 13
      {13, true, 1, true},  {14, true, 1, false}, {2, true, 6, false},
      {26, true, 3, false}, {0, false, 0, false}, {32, false, 0, false},
  };
  for (const Case& c : cases) {
    Calls().clear();
    // Each type gets its own event id (type 13 plays 0x10D), so no case repeats the event of
    // another.
    const int32_t id = Play(0x100 + c.type, c.type);
    EXPECT_EQ(id > 0, c.played) << "type " << c.type;
    if (!c.played) {
      EXPECT_EQ(id, -1);
      continue;
    }
    const std::vector<std::string> sends = fake_sound::Get().With("send ");
    ASSERT_EQ(sends.size(), 1u);
    // The call text goes on with the event id; cutting it at " 0x" leaves the object type, which
    // is what the case is about.
    EXPECT_EQ(sends[0].substr(0, sends[0].find(" 0x")),
              "send unlocalized " + TypeOf(c.masterType, c.stoppable));
  }
  EXPECT_EQ(Play(0, 13), -1);
  EXPECT_EQ(Play(0xFFFFFFFFu, 13), -1);
  // The engine itself rejects this event, unlike the two ids before it, and the result is again
  // -1.
  fake_sound::Get().unknownEvents.insert(0x777);
  EXPECT_EQ(Play(0x777, 13), -1);
  // The five played cases still have their records; the refused ones have left none.
  EXPECT_EQ(CAudioObjectManager::GetObjectCount(), 5);
}

TEST_F(AudioManagerTest, GlobalIdsKeepGrowingWhileRecordsAreReused) {
  const int32_t first = CAudioObjectManager::GetLastGlobalId() + 1;
  OBJ_tdst_GameObject_* object = FakeObject(3);
  for (int32_t i = 0; i < 300; ++i) {
    const int32_t id = Play(0x200, 13, object);
    ASSERT_EQ(id, first + i);
    const CAudioObject* played = CAudioObjectManager::FindObjectWithGlobalId(id);
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->GetPoolIndex(), 0);
    // Ending the request and updating once frees the record, so the next round takes index 0 again
    // while the global id goes on by one.
    End(played->GetSoundRequestId());
    manager.Update(0);
    EXPECT_EQ(CAudioObjectManager::GetObjectCount(), 0);
  }
  // The object is marked once for each play, not just the first time.
  EXPECT_EQ(g_marked.size(), 300u);
  EXPECT_EQ(CAudioObjectManager::FindObjectWithGlobalId(-1), nullptr);
}

TEST_F(AudioManagerTest, FullPoolStopsTheNewRequestAtOnce) {
  for (int32_t i = 0; i < CAudioObjectManager::kPoolSize; ++i) ASSERT_GT(Play(0x300 + i, 13), 0);
  Calls().clear();
  EXPECT_EQ(Play(0x999, 13), -1);
  // The request goes to the engine before the lack of a free record is found, so it has to be
  // stopped again with no fade. Otherwise a sound would play that no global id could reach.
  ASSERT_EQ(Calls().size(), 2u);
  // The fake has already moved on to its next number, so the request just made is one below it.
  const int32_t request = fake_sound::Get().nextRequest - 1;
  EXPECT_EQ(Calls()[1], "stopRequest " + std::to_string(request) + " 0.00");
}

TEST_F(AudioManagerTest, StopPauseAndResumeOfOneEvent) {
  const int32_t id = Play(0x400, 13);
  CAudioObject* object = CAudioObjectManager::FindObjectWithGlobalId(id);
  const std::string request = std::to_string(object->GetSoundRequestId());

  // In this test message 14 pauses, 15 resumes and 8 stops; each answers with the global id it was
  // given.
  EXPECT_EQ(ToEvent(14, id, 0.3f), id);
  EXPECT_EQ(object->GetStatus(), eAudioObject_Paused);
  // A paused record stays even when its request has ended.
  End(object->GetSoundRequestId());
  manager.Update(0);
  EXPECT_EQ(object->GetStatus(), eAudioObject_Paused);
  // Makes the request count as playing again, so the resume acts on a live one.
  fake_sound::Get().playing.insert(object->GetSoundRequestId());
  EXPECT_EQ(ToEvent(15, id, 0.1f), id);
  EXPECT_EQ(object->GetStatus(), eAudioObject_Playing);

  // Short fades take the type's fade-out (0); long ones are kept.
  Calls().clear();
  EXPECT_EQ(ToEvent(8, id, 0.3f), id);
  EXPECT_EQ(Calls().front(), "stopRequest " + request + " 0.00");
  EXPECT_EQ(object->GetStatus(), eAudioObject_Stopped);
  Calls().clear();
  // The record is already stopped, yet the new stop still reaches the engine with its own fade.
  ToEvent(8, id, 0.5f);
  EXPECT_EQ(Calls().front(), "stopRequest " + request + " 0.50");

  Calls().clear();
  // An id without a record gives -1 and nothing is sent to the engine.
  EXPECT_EQ(ToEvent(8, 123456, 0.0f), -1);
  EXPECT_TRUE(fake_sound::Get().With("stopRequest").empty());
}

TEST_F(AudioManagerTest, NewMusicReplacesThePlayingOneWithATwoSecondFade) {
  const int32_t first = Play(0xA1, 4);
  ASSERT_GT(first, 0);
  const int32_t firstRequest = CAudioObjectManager::FindObjectWithGlobalId(first)->GetSoundRequestId();
  // The notification carries the id of the event that was accepted.
  EXPECT_EQ(g_notified, (std::vector<std::pair<int32_t, uint32_t>>{{210, 0xA1}}));

  // The same music again is refused and keeps playing.
  Calls().clear();
  // The repeat is recognised by its event id, although it comes with type 7 instead of 4.
  EXPECT_EQ(Play(0xA1, 7), -1);
  EXPECT_TRUE(fake_sound::Get().With("send").empty());
  EXPECT_EQ(g_notified.size(), 1u);

  const int32_t second = Play(0xA2, 5);
  ASSERT_GT(second, 0);
  EXPECT_EQ(fake_sound::Get().With("stopRequest"),
            std::vector<std::string>{"stopRequest " + std::to_string(firstRequest) + " 2.00"});
  EXPECT_EQ(g_notified.back(), (std::pair<int32_t, uint32_t>{210, 0xA2}));
  // The replaced music keeps its record while it fades, but already counts as stopped.
  EXPECT_EQ(CAudioObjectManager::FindObjectWithGlobalId(first)->GetStatus(), eAudioObject_Stopped);

  // A disabled manager refuses; disabling also stops the master type's sounds.
  EXPECT_EQ(manager.SendMessage(22, 0, nullptr, 13, Number(2)), 1);
  EXPECT_EQ(Calls().back(), "killType " + TypeOf(2, true) + " 0.00");
  EXPECT_EQ(Play(0xB1, 21), -1);
  EXPECT_EQ(manager.SendMessage(21, 0, nullptr, 13, Number(2)), 1);
  EXPECT_GT(Play(0xB1, 21), 0);
}

TEST_F(AudioManagerTest, NestedPausesOfAMasterType) {
  // Played before the pauses so that there is a request for the second pause to stop.
  const int32_t jingle = Play(0x142E, 13);
  const int32_t jingleRequest = CAudioObjectManager::FindObjectWithGlobalId(jingle)->GetSoundRequestId();
  Calls().clear();

  // Pauses are counted. The first reaches the engine and raises the count to 1, the second makes
  // it 2; the first resume brings it back to 1 without a call, and the second, at 0, resumes both
  // object types.
  manager.SendMessage(23, 0, nullptr, 13, Number(0));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"pauseType " + TypeOf(0, false) + " 0.20",
                                               "pauseType " + TypeOf(0, true) + " 0.20"}));
  Calls().clear();
  // The second pause only stops the last pause/resume jingle.
  manager.SendMessage(23, 0, nullptr, 13, Number(0));
  EXPECT_EQ(Calls(), std::vector<std::string>{"stopRequest " + std::to_string(jingleRequest) + " 0.02"});
  Calls().clear();
  manager.SendMessage(24, 0, nullptr, 13, Number(0));
  EXPECT_TRUE(Calls().empty());
  manager.SendMessage(24, 0, nullptr, 13, Number(0));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"resumeType " + TypeOf(0, false) + " 0.20",
                                               "resumeType " + TypeOf(0, true) + " 0.20"}));
  // An unmatched resume does nothing.
  Calls().clear();
  manager.SendMessage(24, 0, nullptr, 13, Number(0));
  EXPECT_TRUE(Calls().empty());

  // A changed pause fade is used by the next pause.
  const float old = CAudioInfo::GetMasterType_PauseFadeOutTime(0);
  CAudioInfo::SetMasterType_PauseFadeOutTime(0, 1.5f);
  manager.SendMessage(23, 0, nullptr, 13, Number(0));
  EXPECT_EQ(Calls().front(), "pauseType " + TypeOf(0, false) + " 1.50");
  // Changing the fade of master type 0 leaves the others at 0.2.
  EXPECT_FLOAT_EQ(CAudioInfo::GetMasterType_PauseFadeOutTime(1), 0.2f);
  // The setting is static and would otherwise change the fades that later tests expect.
  CAudioInfo::SetMasterType_PauseFadeOutTime(0, old);
}

TEST_F(AudioManagerTest, GameObjectAndGlobalGroups) {
  OBJ_tdst_GameObject_* a = FakeObject(1);
  const int32_t onA = Play(0x500, 13, a);
  const int32_t other = Play(0x501, 13, FakeObject(2));
  Calls().clear();
  EXPECT_EQ(manager.SendMessage(CAudioManager::eMsg_StopObject, 0, a, 13, nullptr), 1);
  // Only the stoppable types are killed.
  const std::vector<std::string> kills = fake_sound::Get().With("killObject");
  // The engine gets one call for each of the seven master types, whether or not the object plays
  // anything there. Type 13 belongs to master type 1, hence entry 1 below.
  ASSERT_EQ(kills.size(), 7u);
  EXPECT_EQ(kills[1], "killObject " + fake_sound::Name(a) + " " + TypeOf(1, true));
  EXPECT_EQ(CAudioObjectManager::FindObjectWithGlobalId(onA)->GetStatus(), eAudioObject_Stopped);
  // The sound on the other object must go on; it serves as the target for the stop of all sounds
  // further down.
  EXPECT_EQ(CAudioObjectManager::FindObjectWithGlobalId(other)->GetStatus(), eAudioObject_Playing);
  EXPECT_EQ(manager.SendMessage(16, 0, nullptr, 13, nullptr), 1);

  SParams_Global global;
  global.fFade = 0.7f;
  Calls().clear();
  // One engine call stops everything with the given fade, and the records are marked stopped along
  // with it.
  EXPECT_EQ(manager.SendMessage(CAudioManager::eMsg_StopAll, 0, nullptr, 13, &global), 1);
  EXPECT_EQ(Calls().front(), "killAll 0.70");
  EXPECT_EQ(CAudioObjectManager::FindObjectWithGlobalId(other)->GetStatus(), eAudioObject_Stopped);
}

TEST_F(AudioManagerTest, StateStackHoldsEightStates) {
  for (int32_t s = 1; s <= 8; ++s) EXPECT_EQ(manager.SendMessage(9, 0, nullptr, 13, Number(s)), 1);
  // The ninth push is refused and leaves 8 as the current state.
  EXPECT_EQ(manager.SendMessage(9, 0, nullptr, 13, Number(9)), 0);
  EXPECT_EQ(CAudioStateStack::GetCurrentState(), 8);
  // A push or pop also passes the new top state on to the managers of the master types, read here
  // from master type 4.
  EXPECT_EQ(CAudioManager::GetMasterTypeManager(4)->GetState(), 8);
  EXPECT_EQ(manager.SendMessage(10, 0, nullptr, 13, nullptr), 1);
  EXPECT_EQ(CAudioManager::GetMasterTypeManager(4)->GetState(), 7);
  CAudioStateStack::ClearStates();
  // Popping an empty stack is refused, and the current state is then 0.
  EXPECT_EQ(manager.SendMessage(10, 0, nullptr, 13, nullptr), 0);
  EXPECT_EQ(CAudioStateStack::GetCurrentState(), 0);
}

TEST_F(AudioManagerTest, MicroGameCutPausesFiveTypesAndStopsTheLastOnExit) {
  // Leaving the mode without having entered it must do nothing; a resume here would have no pause
  // to match.
  manager.SetMicroGameCutMode(false);
  EXPECT_TRUE(Calls().empty());
  manager.SetMicroGameCutMode(true);
  // A pause makes two calls, one for each object type, so twelve calls are six pauses.
  EXPECT_EQ(fake_sound::Get().With("pauseType").size(), 12u);
  Calls().clear();
  manager.SetMicroGameCutMode(false);
  EXPECT_EQ(fake_sound::Get().With("resumeType").size(), 12u);
  // The kill comes after the resumes and ends the sounds of the last master type at once instead
  // of letting them go on.
  EXPECT_EQ(Calls().back(), "killType " + TypeOf(6, true) + " 0.00");
}

TEST_F(AudioManagerTest, ReachedMarkersLastOneUpdate) {
  OBJ_tdst_GameObject_* a = FakeObject(5);
  EXPECT_EQ(manager.GetNextReachedMarkerNameForObject(a), nullptr);
  EXPECT_FLOAT_EQ(manager.GetNextReachedMarkerDelayToFollowingMarkerForObject(a), -1.0f);
  // The marker of another object comes first in the list, so the lookup has to search by object
  // and not simply take the first entry.
  manager.AddReachedMarker(FakeObject(6), "other", 0, 9.0f, 0);
  manager.AddReachedMarker(a, "beat", 1.0f, 0.5f, 7);
  manager.AddReachedMarker(a, "bar", 2.0f, 0.25f, 8);
  EXPECT_STREQ(manager.GetNextReachedMarkerNameForObject(a), "beat");
  // The fourth argument of AddReachedMarker is the delay returned here; -1 above means that the
  // object has no marker.
  EXPECT_FLOAT_EQ(manager.GetNextReachedMarkerDelayToFollowingMarkerForObject(a), 0.5f);
  manager.RemoveLastReachedMarker();
  // After this update the object has no marker left, so a reader has to ask between two updates.
  manager.UpdateSoundEngine();
  EXPECT_EQ(manager.GetNextReachedMarkerNameForObject(a), nullptr);
  EXPECT_EQ(Calls().back(), "synchro");
}

int g_discChecks = 0;

TEST_F(AudioManagerTest, PackagesAreNamedByKeyListedOnceAndTriedTwice) {
  // The load's wait runs the disc-error check.
  g_discChecks = 0;
  TestAudioHooks().pfn_CheckMediaError = [] { ++g_discChecks; };
  void* handle = CRuloInterface::LoadPackage(0x1A2B);
  EXPECT_EQ(Calls().back(), "loadPackage 0x00001a2b");
  EXPECT_EQ(g_discChecks, 1);
  // Loading the same key again still gives a package but adds no second entry to the list.
  EXPECT_EQ(CRuloInterface::LoadPackage(0x1A2B) != K_NoPackage, true);
  ASSERT_EQ(CRuloInterface::Packages().size(), 1u);
  EXPECT_EQ(CRuloInterface::Packages()[0].handle, handle);

  // Two failures use up both tries, so the load makes two calls, gives no package and leaves the
  // list as it was.
  fake_sound::Get().failingPackageLoads = 2;
  Calls().clear();
  EXPECT_EQ(CRuloInterface::LoadPackage(0x42), K_NoPackage);
  EXPECT_EQ(Calls().size(), 2u);
  EXPECT_EQ(CRuloInterface::Packages().size(), 1u);

  void* music = manager.LoadMusicPackage(7);
  EXPECT_EQ(Calls().back(), "loadPackage Music_0x00000007");
  Calls().clear();
  // The music package in use is remembered by its number, so asking for it again returns the same
  // handle without an engine call.
  EXPECT_EQ(manager.LoadMusicPackage(7), music);
  EXPECT_TRUE(Calls().empty());
  manager.LoadMusicPackage(8);
  // One music package is held at a time; the old one is unloaded before the new one is loaded.
  EXPECT_EQ(Calls().front(), "unloadPackage " + fake_sound::Name(music));

  EXPECT_TRUE(CRuloInterface::UnloadAllPackages());
  EXPECT_TRUE(CRuloInterface::Packages().empty());
  manager.Stop();
  EXPECT_EQ(manager.LoadMusicPackage(7), K_NoPackage);
}

TEST_F(AudioManagerTest, ParticleSoundsGoWithoutObjectAndReverbOnlyWhenItChanges) {
  int generator = 0;
  EXPECT_GT(manager.SendPAGEvent(0x600, 13, &generator), 0);
  // Type 13 goes to the type that is not stoppable here, while Play sends it to the stoppable one.
  EXPECT_EQ(Calls().back().substr(0, Calls().back().find(" 0x")), "send null " + TypeOf(1, false));
  // A type that cannot be played gives 0 here, where Play gives -1.
  EXPECT_EQ(manager.SendPAGEvent(0x600, 0, &generator), 0);
  Calls().clear();
  manager.SetReverbType(5);
  manager.SetReverbType(5);
  manager.SetReverbType(29);
  // Three requests make one call: the second repeats the value in use, and 29 is not passed on.
  EXPECT_EQ(Calls(), std::vector<std::string>{"effect 5"});
}

TEST_F(AudioManagerTest, ScriptVolumesAreClippedDecibels) {
  const struct {
    float gain;
    float dB;
  } cases[] = {{1.0f, 0.0f},   {0.5f, -6.0206f}, {2.0f, 0.0f},
               {0.0f, -96.0f}, {-1.0f, -96.0f},  {1e-9f, -96.0f}};
  for (const auto& c : cases) {
    CAudioMixer::SetAIVolume(3, c.gain);
    EXPECT_NEAR(CAudioMixer::GetAIVolume(3), c.dB, 1e-3) << "gain " << c.gain;
  }
  CAudioMixer::SetAIVolume(3, 1.0f);
  CAudioMixer::SetAIVolume(7, 0.5f);  // no such master type
}

TEST_F(AudioManagerTest, PresetsMoveEngineVolumesOverEachMasterTypesTime) {
  CAudioMixer& mixer = *CAudioMixer::GetInstance();
  mixer.CreatePresets(3);
  // The second call does not add presets: number 4 is still unknown below, although five presets
  // would include it.
  mixer.CreatePresets(5);
  EXPECT_FLOAT_EQ(mixer.GetVolumePresetValue(2, 0), 0.0f);
  mixer.SetVolumePresetValue(4, 0, -3.0f);  // unknown preset: ignored
  EXPECT_FLOAT_EQ(mixer.GetVolumePresetValue(4, 0), 0.0f);
  for (int32_t m : {0, 2, 3}) mixer.SetVolumePresetValue(1, m, -10.0f);
  // Preset 2 leaves master types 2 and 3 at 0, so loading it after preset 1 has to bring both back
  // up by 10.
  mixer.SetVolumePresetValue(2, 0, -4.0f);

  mixer.LoadPreset(1);
  EXPECT_FLOAT_EQ(CAudioMixer::GetEngineVolume(0), -10.0f);  // at once
  EXPECT_FLOAT_EQ(CAudioMixer::GetEngineVolume(2), 0.0f);
  mixer.Update(0.25f);
  EXPECT_NEAR(CAudioMixer::GetEngineVolume(2), -5.0f, 1e-4);  // half of 0.5 s
  EXPECT_NEAR(CAudioMixer::GetEngineVolume(3), -2.5f, 1e-4);  // a quarter of 1 s
  // Update writes the lines in order of the master types, so the line of the last one, 6, ends the
  // list.
  EXPECT_EQ(Calls().back(), "lineVolume " + fake_sound::Name(CAudioMixer::GetVolumeLine(6)) + " 0.00");
  // This makes 0.55 s in all, past the 0.5 s of master type 2 but only about half way for type 3.
  mixer.Update(0.3f);
  EXPECT_FLOAT_EQ(CAudioMixer::GetEngineVolume(2), -10.0f);
  EXPECT_EQ(mixer.GetInterpolation(2).active, 0);

  // Preset 2 moves by the difference: music to -4 at once, the running ambiance from its old target.
  mixer.LoadPreset(2);
  EXPECT_FLOAT_EQ(CAudioMixer::GetEngineVolume(0), -4.0f);
  // The old target was -10 and the presets differ by 0 - (-10) = 10, so the new target is 0
  // although the volume had not yet reached -10.
  EXPECT_FLOAT_EQ(mixer.GetInterpolation(3).target, 0.0f);
  mixer.Update(1.1f);
  EXPECT_FLOAT_EQ(CAudioMixer::GetEngineVolume(3), 0.0f);
  EXPECT_FLOAT_EQ(CAudioMixer::GetEngineVolume(2), 0.0f);
  // Preset 0 was left at 0, so loading it takes the music from -4 back to 0.
  mixer.LoadPreset(0);
  EXPECT_FLOAT_EQ(CAudioMixer::GetEngineVolume(0), 0.0f);
}

TEST_F(AudioManagerTest, GateSilencesBothObjectTypesWithoutTouchingTheLine) {
  // Message 20 closes the gate and 19 opens it. Closing sets both object types to -96 dB, so the
  // volume of the line, which presets and scripts work on, stays as it was.
  EXPECT_EQ(manager.SendMessage(20, 0, nullptr, 13, Number(3)), 1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"typeVolume " + TypeOf(3, true) + " -96.00",
                                               "typeVolume " + TypeOf(3, false) + " -96.00"}));
  EXPECT_EQ(CAudioMixer::GetMasterTypeGate(3), 0);
  manager.SendMessage(19, 0, nullptr, 13, Number(3));
  EXPECT_EQ(CAudioMixer::GetMasterTypeGate(3), 1);
}

// Moves the clock by the seconds in half-second frames.
void Pass(CAudioManager& manager, double seconds) {
  // Steps of 0.5 add up exactly in binary, so the number of updates is certain: 0.5 gives one, 1.5
  // gives three. The clock moves before each update.
  for (double t = 0; t < seconds; t += 0.5) {
    g_now += 0.5;
    manager.Update(0);
  }
}

TEST_F(AudioManagerTest, UnknownSourcesWaitAndAreDroppedAfterTenSeconds) {
  // In the fake, 2 stands for a source that is not known yet, 1 for a streamed one and 0 for one
  // that can be sent at once.
  fake_sound::Get().sources[0x700] = 2;
  fake_sound::Get().sources[0x701] = 2;
  const int32_t waiting = Play(0x700, 13);
  const int32_t resolved = Play(0x701, 13);
  // A held-back event already has a global id and a record, so the caller can stop it later as if
  // it were playing.
  ASSERT_GT(waiting, 0);
  CAudioObject* held = CAudioObjectManager::FindObjectWithGlobalId(waiting);
  EXPECT_EQ(held->GetStatus(), eAudioObject_Pending);
  EXPECT_TRUE(fake_sound::Get().With("send").empty());

  // Once its source is known, the request is sent on the next pass.
  fake_sound::Get().sources[0x701] = 0;
  Pass(manager, 0.5);
  CAudioObject* played = CAudioObjectManager::FindObjectWithGlobalId(resolved);
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->GetStatus(), eAudioObject_Playing);
  EXPECT_NE(played->GetSoundRequestId(), -1);

  // The clock started at 100 and now reaches 109.5, still under ten seconds; the next three
  // updates run to 111 and pass the limit.
  Pass(manager, 9.0);
  EXPECT_EQ(held->GetStatus(), eAudioObject_Pending);
  Pass(manager, 1.5);
  EXPECT_EQ(CAudioObjectManager::FindObjectWithGlobalId(waiting), nullptr);  // dropped and freed
  EXPECT_EQ(CAudioObjectManager::GetObjectCount(), 1);
}

TEST_F(AudioManagerTest, AHeldBackRequestThatIsRefusedWaitsForTheNextPass) {
  // The music plays; the same music asked for again, from a source not known yet, is held back.
  const int32_t music = Play(0x730, 4);
  ASSERT_GT(music, 0);
  fake_sound::Get().sources[0x730] = 2;
  // The source is checked before the music manager is asked, so the repeat gets a record here
  // instead of the usual -1.
  const int32_t again = Play(0x730, 4);
  CAudioObject* held = CAudioObjectManager::FindObjectWithGlobalId(again);
  ASSERT_NE(held, nullptr);

  // Once the source is known the music manager refuses it while the same music plays: it keeps waiting.
  fake_sound::Get().sources[0x730] = 0;
  // Two updates pass, and both leave the request waiting. A refusal by the manager is not a
  // failure, so the record must survive it.
  Pass(manager, 1.0);
  EXPECT_EQ(held->GetStatus(), eAudioObject_Pending);
  EXPECT_EQ(CAudioObjectManager::FindObjectWithGlobalId(again), held);

  // The first music ends: the next pass plays the held-back one.
  End(CAudioObjectManager::FindObjectWithGlobalId(music)->GetSoundRequestId());
  // A single update both lets go of the finished music and sends the waiting one.
  Pass(manager, 0.5);
  EXPECT_EQ(held->GetStatus(), eAudioObject_Playing);
  EXPECT_NE(held->GetSoundRequestId(), -1);
}

TEST_F(AudioManagerTest, HeldBackEventsThatAreStoppedOrFailFreeTheirRecord) {
  fake_sound::Get().sources[0x710] = 2;
  fake_sound::Get().sources[0x711] = 2;
  const int32_t stopped = Play(0x710, 13);
  const int32_t failing = Play(0x711, 13);
  // A held-back event has no sound to fade, so its record is free at once, without waiting for an
  // update.
  EXPECT_EQ(ToEvent(8, stopped, 0.0f), stopped);
  EXPECT_EQ(CAudioObjectManager::FindObjectWithGlobalId(stopped), nullptr);

  fake_sound::Get().sources[0x711] = 0;
  // The source is known now but the engine rejects the event. Unlike a refusal by a manager, this
  // ends the wait and frees the record.
  fake_sound::Get().unknownEvents.insert(0x711);
  Pass(manager, 1.0);
  EXPECT_EQ(CAudioObjectManager::FindObjectWithGlobalId(failing), nullptr);
  EXPECT_EQ(CAudioObjectManager::GetObjectCount(), 0);
}

TEST_F(AudioManagerTest, AtMostFourStreamedEventsAndAFadingOneGivesWay) {
  std::vector<int32_t> ids;
  // Five streamed events compete for four streams, so the last one has to wait in the queue with
  // its record pending.
  for (uint32_t e = 0x720; e < 0x725; ++e) {
    fake_sound::Get().sources[e] = 1;
    ids.push_back(Play(e, 13));
  }
  EXPECT_EQ(CStreamServer::GetStreamCount(1), 4);
  CAudioObject* fifth = CAudioObjectManager::FindObjectWithGlobalId(ids[4]);
  ASSERT_NE(fifth, nullptr);
  EXPECT_EQ(fifth->GetStatus(), eAudioObject_Pending);
  EXPECT_EQ(CAudioManager::GetQueuedEvent(0).status, eRequest_WaitStream);

  CAudioObject* first = CAudioObjectManager::FindObjectWithGlobalId(ids[0]);
  // The stop alone does not free the stream: the engine still reports the request as playing.
  ToEvent(8, ids[0], 0.0f);
  Pass(manager, 0.5);  // the fading slot is released: its sound is stopped again over 0.5 s
  EXPECT_EQ(CStreamServer::GetStream(first->GetStreamIndex())->GetState(), 2);
  EXPECT_EQ(fifth->GetStatus(), eAudioObject_Pending);
  // Once the request has ended, the next update frees its stream and gives it to the waiting
  // event, so the count is 4 again.
  End(first->GetSoundRequestId());
  Pass(manager, 0.5);
  EXPECT_EQ(fifth->GetStatus(), eAudioObject_Playing);
  EXPECT_EQ(CStreamServer::GetStream(fifth->GetStreamIndex())->GetAudioObject(), fifth);
  EXPECT_EQ(CStreamServer::GetStreamCount(1), 4);
}

TEST_F(AudioManagerTest, LanguageChangeResendsTheStoredEventWithItsGlobalId) {
  // The event is stored with a global id chosen by the caller; after the change it must be found
  // under that same id, so that a caller holding it can still reach the sound.
  manager.StoreEvent(0x800, 13, nullptr, 4242);
  manager.RequestLanguageChange();
  manager.PerformLanguageChange();
  // SetUp has left the language hooks empty, and the change then picks English.
  EXPECT_EQ(fake_sound::Get().With("language"), std::vector<std::string>{"language ENGLISH"});
  EXPECT_NE(CAudioObjectManager::FindObjectWithGlobalId(4242), nullptr);
  Calls().clear();
  manager.PerformLanguageChange();  // the stored event was cleared
  EXPECT_TRUE(fake_sound::Get().With("send").empty());
}

int32_t g_soundLanguage = -1;

// The locale's sound language names the sound data's language; Japanese, an additional feature none
// enables, falls back to language 0 only when the caller allows it.
TEST_F(AudioManagerTest, SoundLanguageFollowsTheLocale) {
  TestAudioHooks().pfn_GetSoundLanguage = [] { return g_soundLanguage; };
  TestAudioHooks().pfn_GetLanguageName = [](int32_t language) {
    // The index has to lie between 0 and 6, so the -1 of a missing locale must not be passed here.
    static const char* const kNames[] = {"ENGLISH", "FRENCH", "SPANISH", "ITALIAN", "GERMAN", "DUTCH", "JAPANESE"};
    return kNames[language];
  };
  struct Case {
    int32_t language;
    bool fallback;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {-1, true, {"language ENGLISH"}},  // no locale yet
      {1, false, {"language FRENCH"}},
      {4, true, {"language GERMAN"}},
      {6, true, {"language ENGLISH"}},
      {6, false, {}},  // left as it is
  };
  for (const Case& c : cases) {
    g_soundLanguage = c.language;
    Calls().clear();
    CRuloInterface::ChangeLanguage(true, c.fallback);
    EXPECT_EQ(fake_sound::Get().With("language"), c.expected) << c.language << " " << c.fallback;
  }
  g_soundLanguage = 6;
  Calls().clear();
  // Loading the project also picks the language, and there language 6 falls back to English.
  CRuloInterface::LoadProject(true);
  EXPECT_EQ(fake_sound::Get().With("language"), std::vector<std::string>{"language ENGLISH"});
}

// Uses the pool on its own, without the fixture, so it has to create and delete the instance
// itself. Setting the status of all records skips a pending one, since it has no sound to stop and
// would lose its place; setting the status on the record itself does take effect, and the next
// update frees it.
TEST(AudioObjectPoolTest, PendingObjectsKeepStatusAndStoppedPendingOnesAreFreed) {
  CAudioObjectManager::CreateInstance();
  CAudioObject* playing = CAudioObjectManager::AddActiveObject(1, 13, nullptr, -1, 0);
  CAudioObject* pending = CAudioObjectManager::AddPendingObject(2, 13, nullptr, 2, -1);
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(pending->GetPoolIndex(), 1);
  CAudioObjectManager::SetStatusAll(eAudioObject_Stopped);
  EXPECT_EQ(playing->GetStatus(), eAudioObject_Stopped);
  EXPECT_EQ(pending->GetStatus(), eAudioObject_Pending);
  CAudioObjectManager::Update();
  // The pointer can still be read because a freed record stays in the pool for reuse.
  EXPECT_EQ(playing->GetStatus(), eAudioObject_Free);
  EXPECT_EQ(pending->GetStatus(), eAudioObject_Pending);
  pending->SetStatus(eAudioObject_Dropped);
  CAudioObjectManager::Update();
  EXPECT_EQ(CAudioObjectManager::GetObjectCount(), 0);
  CAudioObjectManager::DeleteInstance();
}

}  // namespace
