/*
 * Drives the public sound interface, and some of the classes behind it, against a fake play layer
 * and a fake data layer. A typical test adds an event to FakeData, sends a request for it, calls
 * SND_fn_vSynchroSound as one game frame, and then checks the fake voices, the engine's counts and
 * the records its callbacks received. The tests without a fixture start and stop the engine
 * themselves or need none, while the two fixtures run it with and without a command thread.
 * Callbacks are plain functions without a user argument, so their results go to namespace-level
 * vectors that a test has to clear before use. Hooks, clock and error mode outlive a single test
 * and are put back by the tests that change them.
 */
#include "sound/engine/api/sound3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sound/engine/MTTPosCallbackObject.h"
#include "sound/engine/RuloCommandScheduler.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloExtError.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/data/SND_PackageManager.h"
#include "sound/engine/play/WaveMarkers.h"
#include "sound/engine/sound3dpriv.h"
#include "tests/sound/engine/api/sound_fakes.h"

namespace sound_test {
namespace {

using namespace Rulo::Private;

// An arbitrary address used as an identity. The tests pass it on and compare it but never read
// through it.
void* const kObject = reinterpret_cast<void*>(0x100);

// Reads the count through a getter that runs on the repository's entry. The result starts at 0, so
// a type for which the getter does not run reads as 0.
int32_t TypeRequestCount(void* type) {
  int32_t count = 0;
  Repository()->m_ObjectTypes.InvokeGetter<int32_t>(
      [](const Rulo::ObjectTypeData& d, int32_t& out) {
        out = d.requestCount;
        return 0;
      },
      reinterpret_cast<uintptr_t>(type), count);
  return count;
}

// The counts that an accepted request raises. A refused request has to give all of them back,
// which the tests check by comparing a snapshot from before the call with one from after it.
struct Counts {
  int32_t pending, type, pair, requests;
  bool operator==(const Counts&) const = default;
};
// The four values are read one after another and not under a common lock, so a snapshot means
// something only while no other thread sends or ends requests. The initialiser must keep the order
// of the fields in Counts.
Counts ReadCounts(void* type, void* object) {
  Rulo::RuloRepository* r = Repository();
  return {r->m_lPendingSoundRequests.load(), TypeRequestCount(type),
          r->m_GameObjects.GetRefCount(Tuple<void*, void*>{type, object}),
          static_cast<int32_t>(r->m_SoundRequests.GetEntryCount())};
}

std::vector<SND_tdstDeadSoundRequestInfoOccurence> g_dead;
// Appends copies of the records, so deliveries from several types or frames add up until a test
// clears g_dead.
void CollectDead(uint32_t count, const SND_tdstDeadSoundRequestInfoOccurence* records) {
  g_dead.insert(g_dead.end(), records, records + count);
}

// Runs without a fixture, so these calls have to work before any start. The outputs begin at -1 to
// show that they were written, and an unknown request id gives the position -1.0.
TEST(SoundStartUp, VersionAndPositionNeedNoEngine) {
  int32_t major = -1, minor = -1, patch = -1;
  SND_fn_vGetSoundEngineVersion(&major, &minor, &patch);
  EXPECT_EQ(major, 34);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(patch, 10);
  EXPECT_EQ(SND_fn_fGetPosSoundRequest(-1), -1.0f);
  EXPECT_FALSE(SND_AreAllSampleResourceCallbacksReceived());
}

// A part that is absent or not a number becomes 0 without stopping the parts after it: "3.x.7"
// gives 3, 0, 7. A text without a dot gives 0 even for the major part, so "12" is 0, 0, 0. The
// patch takes nine digits at most: 3000040005 is read as 300004000, which still fits 32 bits.
TEST(SoundStartUp, VersionTextsParseAsTheEngineReadsThem) {
  struct Case {
    const char* text;
    int32_t major, minor, patch;
  };
  const Case cases[] = {{"34.0.10", 34, 0, 10}, {"1.2", 1, 0, 0},       {"12", 0, 0, 0},
                        {"-3.4.5", -3, 4, 5},   {"3.x.7", 3, 0, 7},     {"10.20.3000040005", 10, 20, 300004000}};
  for (const Case& c : cases) {
    // Left uninitialised, so the parser must write all three for every text, including the ones
    // with missing parts.
    int32_t major, minor, patch;
    GetSoundEngineVersionFromString(&major, &minor, &patch, c.text);
    EXPECT_EQ(major, c.major) << c.text;
    EXPECT_EQ(minor, c.minor) << c.text;
    EXPECT_EQ(patch, c.patch) << c.text;
  }
}

// An all-null table is filled entry by entry. Two multitrack entries stay null, which tells the
// engine apart from a game that supplies them, while multitrackOccObst does get a default.
TEST(SoundStartUp, NullCallbacksTakeTheDefaultsButTheMultitrackGroup) {
  SND_tdstAllRetSoundObject none{};
  SND_tdstAllRetSoundObject out{};
  UpdateTypeObjectSoundInfos(&out, &none);
  EXPECT_NE(out.position, nullptr);
  EXPECT_NE(out.switchValue, nullptr);
  EXPECT_NE(out.multitrackOccObst, nullptr);
  EXPECT_EQ(out.multitrackPositions, nullptr);
  EXPECT_EQ(out.multitrackRolloff, nullptr);
  // The default object type's table is made of the same defaults.
  EXPECT_EQ(std::memcmp(&out, &g_astTypeObjectSoundInfosDefault, sizeof out), 0);
  EXPECT_EQ(out.speed, &RetObjectSoundSndVectorFloatDefault);
  EXPECT_EQ(out.occObst, &RetObjectSoundOccObstDefault);
  // The defaults ignore their object and type, so null arguments are enough here. A switch
  // question is answered with -1.
  EXPECT_EQ(out.switchValue(nullptr, nullptr, 3), -1);
  EXPECT_EQ(out.microLink(nullptr, nullptr, nullptr), 1);
  // Starts away from zero so that the default's write can be seen.
  SND_tdstVectorFloat v{9, 9, 9};
  out.position(nullptr, nullptr, v);
  EXPECT_EQ(v.x, 0.0f);
  // The per-track default: sixteen tracks 0 to 15, without occlusion or obstruction.
  SND_tdstMultitrack3DOccObstParam tracks;
  // Stale contents that the default must overwrite: a count of 3, and an entry 5 with two
  // occlusions and track id 9. Afterwards the count is 16 and entry 5 describes track 5.
  tracks.trackCount = 3;
  tracks.entries[5] = {{2, {}, 0.5f}, 9};
  EXPECT_EQ(out.multitrackOccObst(nullptr, nullptr, &tracks), 1);
  EXPECT_EQ(tracks.trackCount, 16u);
  EXPECT_EQ(tracks.entries[5].occObst.occlusionCount, 0u);
  EXPECT_EQ(tracks.entries[5].occObst.obstruction, 0.0f);
  EXPECT_EQ(tracks.entries[5].trackId, 5u);
  // Entries the game gives are kept.
  SND_tdstAllRetSoundObject some{};
  some.position = [](void*, void*, SND_tdstVectorFloat& o) { o = {4, 4, 4}; };
  UpdateTypeObjectSoundInfos(&out, &some);
  EXPECT_EQ(out.position, some.position);
}

// Uses one init structure for a failed and then a successful start. The first must leave the
// listener, the loading switch and the warning switch untouched, and the stop after it must not
// shut down a play layer that never came up.
TEST(SoundStartUp, FailingPlayLayerGivesNoListenerAndAStopThatSkipsIt) {
  OSHostUseManualClock(OSSecondsToTicks(1000));
  FakeSound::Install();
  FakeData::Install();
  FakeSound::initResult = 0;
  // The loading switches are handed over only by a start that succeeded.
  _SND_tdstInitStruct init = {0, 1, 0};
  EXPECT_EQ(SND_fn_eInitSound(&init), 0);
  EXPECT_EQ(FakeSound::micros, 0);
  EXPECT_EQ(GetNbActiveMicros(), 0u);
  // Still the value from before the call, although init asks for 0. The successful start below
  // changes it to 0.
  EXPECT_EQ(SND_PackageManager::m_useASyncLoadingThread, 1);
  EXPECT_EQ(Repository()->m_lStackingViolationWarned, 0);
  SND_fn_vDesInitSound();
  for (const std::string& entry : FakeSound::log) EXPECT_NE(entry, "DesInitSnd");
  FakeSound::initResult = 1;
  EXPECT_EQ(SND_fn_eInitSound(&init), 1);
  EXPECT_EQ(SND_PackageManager::m_useASyncLoadingThread, 0);
  EXPECT_EQ(Repository()->m_lStackingViolationWarned, 1);
  SND_fn_vDesInitSound();
  // This static member survives the engine's stop, so it is set back by hand for the tests that
  // follow.
  SND_PackageManager::m_useASyncLoadingThread = 1;
  SetSndPlayHooks(nullptr);
  SetSndDataAccess(nullptr);
  OSHostUseRealClock();
}

// Without memory for the engine's singletons the start fails and reports, and nothing is left started.
TEST(SoundStartUp, NoMemoryForTheSingletonsFailsCleanly) {
  FakeSound::Install();
  FakeData::Install();
  // An allocator that refuses every request and whose free does nothing, since it never handed out
  // a block.
  const RuloExt::Memory::Hooks refuse = {[](size_t, uint32_t) -> void* { return nullptr; },
                                         [](void*, uint32_t) {}};
  const RuloExt::Memory::Hooks previous = RuloExt::Memory::SetHooks(&refuse);
  _SND_tdstInitStruct init = {0, 0, 1};
  // The result is kept and checked only after the real hooks are back, so that a failed
  // expectation cannot leave the refusing allocator installed.
  const int32_t result = SND_fn_eInitSound(&init);
  RuloExt::Memory::SetHooks(&previous);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(CDynamicSingleton<RuloDualScheduler>::instance, nullptr);
  // An empty log means the start gave up before it reached the registry or the play layer, so
  // there was nothing to undo in them.
  EXPECT_EQ(FakeSound::log, std::vector<std::string>{});
  // The engine starts normally once memory is back.
  OSHostUseManualClock(OSSecondsToTicks(1000));
  EXPECT_EQ(SND_fn_eInitSound(&init), 1);
  SND_fn_vDesInitSound();
  SetSndPlayHooks(nullptr);
  SetSndDataAccess(nullptr);
  OSHostUseRealClock();
}

// The fixture's plain start, in which a request has been carried out by the time the call returns.
// The tests therefore read voices and counts right after Send.
class SoundEngine : public StartedSound {};

TEST_F(SoundEngine, StartUpBuildsTheRegistryBeforeThePlayLayerAndTheListener) {
  const std::vector<std::string> expected = {"InitRegistry", "InitSnd", "CreateMicro"};
  EXPECT_EQ(FakeSound::log, expected);
}

// The order is what matters: the loading thread stops before anything it could still use goes
// away, the listener goes before the play layer, and the registry, which was built first, is
// released last.
TEST_F(SoundEngine, ShutDownDrainsTheLoaderFirstAndTearsDownInOrder) {
  EXPECT_EQ(GetNbActiveMicros(), 1u);
  FakeSound::log.clear();
  SND_fn_vDesInitSound();
  // The test has stopped the engine itself and records that in the fixture's own flag.
  m_bStarted = false;
  const std::vector<std::string> expected = {"StopLoadingThread", "DestroyMicro",     "DesInitDataLoad",
                                             "DestroyPackageManager", "DesInitSnd", "DesInitDataDirectories",
                                             "ReleaseRegistry"};
  EXPECT_EQ(FakeSound::log, expected);
  EXPECT_EQ(GetNbActiveMicros(), 0u);
}

// A package loader takes the API lock for each object it loads. The stop lets it finish before taking
// the lock itself; the other way round the two would wait on each other for ever.
std::atomic<bool> g_loaderStop{false};
// Counts the loader's passes through the lock. The test waits for the first one, so the stop meets
// a loader that is really running.
std::atomic<int32_t> g_loaderObjects{0};
std::thread* g_loader = nullptr;
// Sets the flag before joining, because the loader's loop ends only when it sees it. The join
// returns after the loader has left the API lock for the last time, so a caller that held the lock
// could wait here for ever.
void StopLoader() {
  g_loaderStop.store(true);
  g_loader->join();
}

TEST_F(SoundEngine, StopDrainsAPackageLoaderThatTakesTheApiLock) {
  g_loaderStop.store(false);
  g_loaderObjects.store(0);
  std::thread loader([] {
    while (!g_loaderStop.load()) {
      SND_fn_vEnterCriticalSectionThreadSnd_();
      g_loaderObjects.fetch_add(1);
      SND_fn_vQuitCriticalSectionThreadSnd_();
      std::this_thread::yield();
    }
  });
  g_loader = &loader;
  while (g_loaderObjects.load() == 0) std::this_thread::yield();
  // Passing null hands back the current table. One entry is replaced and the table is installed
  // again, which keeps the other fake functions in use.
  SndDataAccess access = SetSndDataAccess(nullptr);
  access.stopLoadingThread = StopLoader;
  SetSndDataAccess(&access);
  SND_fn_vDesInitSound();
  m_bStarted = false;
  // Shows that the stop reached StopLoader. It also matters to the test itself, since destroying a
  // std::thread that is still joinable ends the process.
  EXPECT_FALSE(loader.joinable());
}

// Follows one request from sending to its end. A frame copies the voice's position into the
// request, and the frame that finds the voice finished both destroys the request and reports its
// death.
TEST_F(SoundEngine, RequestPlaysEndsAndReportsItsDeathInTheSameFrame) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  SND_fn_vRegisterDeadSoundRequestCallbackImpl(nullptr, CollectDead);
  g_dead.clear();
  const int32_t id = Send(0x10);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(FakeData::taken, 1u) << "the event's registry entry, held while the request executed";
  EXPECT_TRUE(FakeData::held.empty());
  ASSERT_EQ(FakeSound::voices.size(), 1u);
  EXPECT_EQ(FakeSound::voices[0].resource, 0x20u);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(id), 1);
  FakeSound::voices[0].position = 0.5f;
  SND_fn_vSynchroSound();
  EXPECT_EQ(SND_fn_fGetPosSoundRequest(id), 0.5f);
  FakeSound::voices[0].playing = false;
  SND_fn_vSynchroSound();
  ASSERT_EQ(g_dead.size(), 1u);
  EXPECT_EQ(g_dead[0].requestId, id);
  EXPECT_EQ(g_dead[0].eventId, 0x10u);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(id), 0);
  // The two negative answers differ: -2.0 is for a request that existed and has ended, -1.0 for an
  // id that was never given out.
  EXPECT_EQ(SND_fn_fGetPosSoundRequest(id), -2.0f);
  EXPECT_EQ(SND_fn_fGetPosSoundRequest(id + 5), -1.0f);
  EXPECT_EQ(ReadCounts(nullptr, kObject), (Counts{0, 0, 0, 0}));
}

// The play layer's parameters carry the request's own identity: voices, markers and notifications are
// keyed by it.
TEST_F(SoundEngine, ThePlayLayerSeesTheRequestsIdentity) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  void* const user = reinterpret_cast<void*>(0x300);
  SNDObjectHandle handle;
  handle.SetAtomicObjectIdOfPublicObjectHandle(0x10);
  const int32_t id =
      SND_fn_lSendSoundRequest(kObject, nullptr, handle, 0.0f, SND_eFadeLinear, SND_C_THEME_NO_STARTING_PART,
                               user, SND_C_EVENT_START_POSITION, 1);
  ASSERT_GE(id, 0);
  ASSERT_EQ(FakeSound::voices.size(), 1u);
  // The first round checks the parameters handed over when the voice was started, the second those
  // of the update made by the frame at the end of the first round. Both must carry the same
  // identity.
  for (int frame = 0; frame < 2; ++frame) {
    const _SoundParam& p = FakeSound::voices[0].last;
    EXPECT_EQ(p.pvGameObject, kObject) << frame;
    EXPECT_EQ(p.pvObjectType, nullptr) << frame;
    EXPECT_EQ(p.pvUserData, user) << frame;
    EXPECT_EQ(p.lSoundRequestId, id) << frame;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.pvEvent), 0x10u) << frame;
    EXPECT_EQ(p.ulNbMicros, 1u) << frame;
    SND_fn_vSynchroSound();
  }
}

// Makes a request fail at one step after another and checks that everything taken before that step
// is given back.
TEST_F(SoundEngine, RefusedRequestsLeaveEveryCountAsItWas) {
  SND_fn_vRegisterDeadSoundRequestCallbackImpl(nullptr, CollectDead);
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  SND_tdstBlockEvent invalid = FakeData::Play(0x11, 0x20);
  invalid.valid = 0;
  FakeData::events.push_back(invalid);
  struct Case {
    const char* what;
    uint32_t event;
    void* type;
    // What the fakes answer for this row, where true lets the step succeed.
    bool project, entry, dependencies, play;
    bool dead;   // an association was made: its destruction reports the request's death
    bool taken;  // the event's registry entry was taken (it comes after the project, before the type)
  };
  // One condition is broken per row. Three rows do it through their arguments, namely the unknown
  // event 0x99, the type 40 and the invalid event 0x11, and the others through a fake's switch.
  // The rows follow the order of the engine's checks, so taken turns true from the third row on.
  const Case cases[] = {
      {"project not initialised", 0x10, nullptr, false, true, true, true, false, false},
      {"no registry entry", 0x10, nullptr, true, false, true, true, false, false},
      {"event not loaded", 0x99, nullptr, true, true, true, true, false, true},
      {"type never added", 0x10, reinterpret_cast<void*>(40), true, true, true, true, false, true},
      {"dependencies not loaded", 0x10, nullptr, true, true, false, true, false, true},
      {"event not valid", 0x11, nullptr, true, true, true, true, false, true},
      {"voice refused", 0x10, nullptr, true, true, true, false, true, true},
  };
  for (const Case& c : cases) {
    g_dead.clear();
    FakeData::projectInitialised = c.project;
    FakeData::entries = c.entry;
    FakeData::taken = 0;
    FakeData::dependenciesLoaded = c.dependencies;
    FakeSound::refusePlay = !c.play;
    const Counts before = ReadCounts(c.type, kObject);
    const int32_t id = Send(c.event, kObject, c.type);
    EXPECT_EQ(id, -1) << c.what;
    EXPECT_EQ(ReadCounts(c.type, kObject), before) << c.what;
    EXPECT_EQ(FakeData::taken, c.taken ? 1u : 0u) << c.what;
    EXPECT_TRUE(FakeData::held.empty()) << c.what << ": the entry is released with the refusal";
    // Project and registry entries are made available again before the frame runs. The other two
    // switches are set anew at the top of the loop.
    FakeData::projectInitialised = true;
    FakeData::entries = true;
    // Deaths are told by a frame and not by Send, so the frame has to run before g_dead is looked
    // at.
    SND_fn_vSynchroSound();
    if (c.dead) {
      ASSERT_EQ(g_dead.size(), 1u) << c.what;
      // The caller received -1 and never learned the request's id, so the record is recognised by
      // its object and event.
      EXPECT_EQ(g_dead[0].gameObject, kObject) << c.what;
      EXPECT_EQ(g_dead[0].eventId, c.event) << c.what;
    } else {
      EXPECT_TRUE(g_dead.empty()) << c.what;
    }
  }
}

// The third and fourth arguments are an array of ids to spare and its length. Only ids[1] is
// passed, so the first and third requests end at once and the middle one plays on. The second call
// spares nothing.
TEST_F(SoundEngine, KillSparesTheGivenRequests) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  int32_t ids[3];
  for (int32_t& id : ids) id = Send(0x10);
  SND_fn_vKillSoundObject(kObject, nullptr, &ids[1], 1);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(ids[0]), 0);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(ids[1]), 1);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(ids[2]), 0);
  SND_fn_vKillAllSoundObjectTypesWithFade(0.0f, SND_eFadeLinear, nullptr, 0);
  EXPECT_EQ(Asso::GetCount(), 0u);
}

// Fills the table to its limit and sends once more. The extra request must return -1 with the
// counts exactly as they were and all earlier associations still in place.
TEST_F(SoundEngine, AtMost256AssociationsAndTheRefusedOneIsUndone) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  for (uint32_t i = 0; i < Asso::kMaxAssociations; ++i) ASSERT_GE(Send(0x10), 0);
  const Counts before = ReadCounts(nullptr, kObject);
  EXPECT_EQ(Send(0x10), -1);
  EXPECT_EQ(ReadCounts(nullptr, kObject), before);
  EXPECT_EQ(Asso::GetCount(), Asso::kMaxAssociations);
}

// The result tells whether anything was stopped. Resource 0x20 is used by a and c through event
// 0x10, so both end and b stays, and asking a second time finds no user and returns false.
TEST_F(SoundEngine, StopOnAtomicUnloadDestroysEveryUserOfTheObject) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  FakeData::events.push_back(FakeData::Play(0x11, 0x21));
  const int32_t a = Send(0x10), b = Send(0x11), c = Send(0x10);
  EXPECT_FALSE(Asso::StopOnAtomicUnload(0x20, SND_AtomicType_Event)) << "an id counts only as its own type";
  EXPECT_TRUE(Asso::StopOnAtomicUnload(0x20, SND_AtomicType_Resource));
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(a), 0);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(b), 1);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(c), 0);
  EXPECT_FALSE(Asso::StopOnAtomicUnload(0x20, SND_AtomicType_Resource));
  // The sound data that a voice reads (a sample inside a container it plays): its unload ends the sound.
  const int32_t d = Send(0x11);
  // The newest voice is the one of d. Requests b and d play the same event, but only d's voice
  // reads 0x31, so the unload of that sound data must leave b alone.
  FakeSound::voices.back().soundData = 0x31;
  EXPECT_FALSE(Asso::StopOnAtomicUnload(0x32, SND_AtomicType_SndData));
  EXPECT_TRUE(Asso::StopOnAtomicUnload(0x31, SND_AtomicType_SndData));
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(d), 0);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(b), 1);
  EXPECT_TRUE(Asso::StopOnAtomicUnload(0x11, SND_AtomicType_Event));
  EXPECT_EQ(Asso::GetCount(), 0u);
}

// The service layer's start gives the data loader its stop: an object about to be unloaded stops the
// sounds that use it first.
TEST_F(SoundEngine, TheDataLoaderStopsTheUsersOfAnObjectBeforeUnloadingIt) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  const int32_t a = Send(0x10);
  const Rulo::Private::DataLoadHooks& hooks = Rulo::Private::GetDataLoadHooks();
  ASSERT_NE(hooks.stopOnAtomicUnload, nullptr);
  // Called directly as the loader would call it. The request must be gone when the hook returns,
  // with no frame in between, because the object's memory may go next.
  hooks.stopOnAtomicUnload(0x20, SND_AtomicType_Resource, 0);
  // ... and its version, which packages and projects are checked against.
  EXPECT_EQ(hooks.engineVersion, &SND_fn_vGetSoundEngineVersion);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(a), 0);
  EXPECT_EQ(Asso::GetCount(), 0u);
}

// Compares a stop of 0.0, which ends the request inside the call, with a fade of 0.5 seconds,
// which keeps it playing until a frame sees that the time is over.
TEST_F(SoundEngine, StopWithFadeEndsTheRequestOnceTheFadeIsOver) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  const int32_t now = Send(0x10), later = Send(0x10);
  SND_fn_vStopSoundRequestWithFade(now, 0.0f, SND_eFadeLinear);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(now), 0);
  SND_fn_vStopSoundRequestWithFade(later, 0.5f, SND_eFadeLinear);
  // No time has passed on the manual clock yet, so this frame must not end the request.
  SND_fn_vSynchroSound();
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(later), 1);
  Advance(0.25);
  SND_fn_vSynchroSound();
  // Index 1 is the voice of the second request, as the fake keeps the entry of the first. Half-way
  // through the fade its level lies strictly between full volume and silence.
  EXPECT_LT(FakeSound::voices[1].last.rVol, 0);
  EXPECT_GT(FakeSound::voices[1].last.rVol, kSilence);
  // Brings the elapsed time to 0.55 seconds, just past the 0.5 of the fade.
  Advance(0.3);
  SND_fn_vSynchroSound();
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(later), 0);
  // Only a stop of exactly 0.0 destroys at once. One shorter than the fixed-point unit, or negative, is a
  // fade with no time: the voice stops at once rather than never, and the request ends at the next frame.
  for (const float seconds : {0.00001f, -1.0f}) {
    // In units of 1/65536 second, 0.00001 is about 0.66 and so less than one unit. Both values in
    // the loop therefore reach the fade as no time at all.
    const int32_t tiny = Send(0x10);
    SND_fn_vStopSoundRequestWithFade(tiny, seconds, SND_eFadeLinear);
    EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(tiny), 1) << seconds;
    EXPECT_FALSE(FakeSound::voices.back().playing) << seconds;
    SND_fn_vSynchroSound();
    EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(tiny), 0) << seconds;
  }
}

TEST_F(SoundEngine, TypeFadesFollowTheManualClock) {
  CTypeObjectInfos* infos = FindTypeObjectInfos(nullptr);
  ASSERT_NE(infos, nullptr);
  const int32_t minus20 = ToFixed(-20.0f);
  // Starts from 0 dB, a gain of 1.0, towards -20 dB, a gain of 0.1, over two seconds.
  infos->SetTypeVolume(minus20, 2.0f, SND_eFadeLinear);
  Advance(1.0);
  // Follows each clock change or new volume before the current level is read, so that the level is
  // worked out for the new time.
  infos->SetDirty();
  // A linear fade moves the gain: half-way between 1.0 and 0.1 is 0.55, -5.19 dB.
  const int32_t halfWay = ToFixed(-5.19f);
  EXPECT_NEAR(infos->GetTypeVolume(SND_eCurrentVolume), halfWay, 65536 / 10);
  EXPECT_EQ(infos->GetTypeVolume(SND_eTargetVolume), minus20);
  // The same change again leaves the running fade alone.
  infos->SetTypeVolume(minus20, 2.0f, SND_eFadeLinear);
  // The second of the fade's two seconds. Had the repeated call above restarted the fade, the
  // level would only be part of the way here and the timer still in use.
  Advance(1.0);
  infos->SetDirty();
  EXPECT_EQ(infos->GetTypeVolume(SND_eCurrentVolume), minus20);
  EXPECT_EQ(infos->m_volume.timer, kNoTimer);
  // A new target starts from the level reached.
  infos->SetTypeVolume(0, 2.0f, SND_eFadeLinear);
  // Half-way back from gain 0.1 to 1.0 is 0.55 again, which is why the same expected level serves
  // for both directions.
  Advance(1.0);
  infos->SetDirty();
  EXPECT_NEAR(infos->GetTypeVolume(SND_eCurrentVolume), halfWay, 65536 / 10);
  // Below 1/65536 s is at once.
  infos->SetTypeVolume(ToFixed(-6.0f), 0.00001f, SND_eFadeLinear);
  infos->SetDirty();
  EXPECT_EQ(infos->GetTypeVolume(SND_eCurrentVolume), ToFixed(-6.0f));
  EXPECT_EQ(infos->m_volume.timer, kNoTimer);
}

// An object's volume lives in a container made on demand. Setting 0 on an object without one makes
// none. An existing container is collected by a frame once its volume is back at 0 or its object
// was killed.
TEST_F(SoundEngine, GameObjectVolumesAreCollectedByTheirRules) {
  CTypeObjectInfos* infos = FindTypeObjectInfos(nullptr);
  void* const a = reinterpret_cast<void*>(0x1);
  void* const b = reinterpret_cast<void*>(0x2);
  infos->SetObjectVolume(a, 0, 0.0f, SND_eFadeLinear);
  EXPECT_EQ(infos->GetObjectVolumeContainer(a), nullptr);
  infos->SetObjectVolume(a, ToFixed(-10.0f), 0.0f, SND_eFadeLinear);
  infos->SetObjectVolume(b, ToFixed(-10.0f), 0.0f, SND_eFadeLinear);
  // The last pointer follows the newest container, and b's was made after a's.
  EXPECT_EQ(infos->m_pLast, infos->GetObjectVolumeContainer(b));
  infos->SetObjectVolume(a, 0, 0.0f, SND_eFadeLinear);
  SND_fn_vSynchroSound();
  // Only a's container goes. The one of b still holds -10 dB, which would be lost if the frame
  // collected it too.
  EXPECT_EQ(infos->GetObjectVolumeContainer(a), nullptr);
  EXPECT_NE(infos->GetObjectVolumeContainer(b), nullptr);
  SND_fn_vKillSoundObject(b, nullptr, nullptr, 0);
  SND_fn_vSynchroSound();
  EXPECT_EQ(infos->GetObjectVolumeContainer(b), nullptr);
  // An object without a container reads as 0, so collecting one after a kill also resets the
  // object's volume.
  EXPECT_EQ(infos->GetObjectVolume(b, SND_eCurrentVolume), 0);
}

TEST_F(SoundEngine, VolumesOutsideTheRangeAreClampedOrIgnored) {
  void* line = SND_fn_hAddSoundVolumeLine();
  // The first handle is 1, so a valid volume line is never mistaken for a null handle.
  EXPECT_EQ(line, reinterpret_cast<void*>(1));
  float value = 1.0f;
  // The order matters. After 3.0 the line reads 0.0, and -120.0 must leave it there: it is dropped
  // and not raised to -96.0, which is itself accepted below.
  for (float volume : {3.0f, -120.0f}) {
    SND_fn_vSetSoundVolumeLine(line, volume);
    Repository()->m_VolumeLines.GetVolume(reinterpret_cast<uintptr_t>(line), value);
    EXPECT_EQ(value, 0.0f) << volume;
  }
  SND_fn_vSetSoundVolumeLine(line, -96.0f);
  Repository()->m_VolumeLines.GetVolume(reinterpret_cast<uintptr_t>(line), value);
  EXPECT_EQ(value, -96.0f);
}

TEST_F(SoundEngine, NullListenerFunctionsAreRefused) {
  // With its functions null the whole set is turned down, and the listener keeps its default
  // directions, a normal along z and a tangent along x.
  SND_tdstAllRetSoundMicro partial = {nullptr, nullptr, nullptr, nullptr};
  SND_fn_vSetRetSoundMicros(&partial);
  _MicroParam param{};
  GetMicroParam(FirstMicro(), &param);
  EXPECT_EQ(param.normal.z, 1.0f);
  EXPECT_EQ(param.tangent.x, 1.0f);
}

// The listener is read through its callback object: once per update, with its directions kept usable.
TEST_F(SoundEngine, TheListenerIsAskedOncePerUpdateAndItsDirectionsStayUsable) {
  static int positions;
  static void* asked;
  // The lambdas below capture nothing and can reach only static variables. These keep their values
  // when the test is repeated in one process, so they are reset here.
  positions = 0;
  asked = nullptr;
  SND_tdstAllRetSoundMicro game = {
      [](void* listener, void*, SND_tdstVectorFloat& out) {
        ++positions;
        asked = listener;
        out = {1.0f, 2.0f, 3.0f};
      },
      [](void*, void*, SND_tdstVectorFloat& out) { out = {0.0f, 0.0f, 0.0f}; },
      [](void*, void*, SND_tdstVectorFloat& out) { out = {0.0f, 0.0f, 0.0f}; },
      [](void*, void*, SND_tdstVectorFloat& out) { out = {0.0f, 4.0f, 0.0f}; },
  };
  SND_fn_vSetRetSoundMicros(&game);
  SND_fn_vSynchroSound();
  // Taken after a frame. The two reads that follow must be served from what that frame stored, and
  // only the next frame may ask the game again.
  const int before = positions;
  _MicroParam param{};
  GetMicroParam(FirstMicro(), &param);
  GetMicroParam(FirstMicro(), &param);
  EXPECT_EQ(positions, before);
  EXPECT_GE(before, 1);
  EXPECT_EQ(asked, FirstMicro());
  EXPECT_EQ(param.position.y, 2.0f);
  // A zero normal becomes (1, 0, 0); a tangent of pseudo-norm 4 is divided by it.
  EXPECT_EQ(param.normal.x, 1.0f);
  EXPECT_EQ(param.tangent.y, 1.0f);
  SND_fn_vSynchroSound();
  GetMicroParam(FirstMicro(), &param);
  EXPECT_EQ(positions, before + 1);
}

// The start-up starts the error service: a prompted error reaches the dialog.
TEST_F(SoundEngine, TheStartUpStartsTheErrorService) {
  // The display mode belongs to the whole process, so the old one is kept and set back at the end.
  // The dialog count is compared with its earlier value for the same reason.
  const RuloExt::Error::_eDisplayErrorMode mode = RuloExt::Error::SND_fn_eGetDisplayErrorMode();
  RuloExt::Error::SND_fn_vSetDisplayErrorMode(RuloExt::Error::kDisplayPromptOnce);
  const uint32_t before = RuloExt::Error::GetDialogCount();
  RuloExt::Error::SND_fn_vDisplayError("prompted", nullptr);
  EXPECT_EQ(RuloExt::Error::GetDialogCount(), before + 1);
  RuloExt::Error::SND_fn_vSetDisplayErrorMode(mode);
}

std::vector<uint32_t> g_markers;
// Keeps only the index, so nothing is held that points into a record once the callback has
// returned.
void CollectMarkers(uint32_t count, const SND_tdstWaveMarkerOccurence* records) {
  for (uint32_t i = 0; i < count; ++i) g_markers.push_back(records[i].index);
}

TEST_F(SoundEngine, WaveMarkersArriveTogetherAndANullRegistrationChangesNothing) {
  g_markers.clear();
  SND_fn_vRegisterWaveMarkerCallback(nullptr, CollectMarkers);
  auto& queue = NotificationQueue<SND_tdstWaveMarkerOccurence>::Instance();
  for (uint32_t i = 0; i < 3; ++i) {
    SND_tdstWaveMarkerOccurence marker = MakeWaveMarker("m", kObject, nullptr, 0.1f * i, 0, 0, i);
    queue.Queue(nullptr, marker);
    // The name made by MakeWaveMarker stays the caller's to free, even after the record was
    // queued. The record is delivered only at the next frame, so the queue cannot rely on this
    // pointer.
    RuloExt::Memory::Free(marker.name, 0);
  }
  SND_fn_vSynchroSound();
  EXPECT_EQ(g_markers, (std::vector<uint32_t>{0, 1, 2}));
  // A null function through the public call keeps the registered one.
  SND_fn_vRegisterWaveMarkerCallback(nullptr, nullptr);
  // Index 9 arriving proves that CollectMarkers is still registered, while index 10 below must
  // never arrive.
  queue.Queue(nullptr, SND_tdstWaveMarkerOccurence{nullptr, kObject, nullptr, 0, 0, 0, 9});
  SND_fn_vSynchroSound();
  EXPECT_EQ(g_markers, (std::vector<uint32_t>{0, 1, 2, 9}));
  // The private registration with a null function unregisters.
  SND_fn_vRegisterWaveMarkerCallbackImpl(nullptr, nullptr);
  queue.Queue(nullptr, SND_tdstWaveMarkerOccurence{nullptr, kObject, nullptr, 0, 0, 0, 10});
  SND_fn_vSynchroSound();
  EXPECT_EQ(g_markers.size(), 4u);
  // A type never added is refused.
  SND_fn_vRegisterWaveMarkerCallback(reinterpret_cast<void*>(77), CollectMarkers);
  queue.Queue(reinterpret_cast<void*>(77), SND_tdstWaveMarkerOccurence{nullptr, kObject, nullptr, 0, 0, 0, 9});
  // A pending count of 0 shows that the record was turned away when queued and is not merely
  // waiting for a callback.
  EXPECT_EQ(queue.GetPendingCount(reinterpret_cast<void*>(77)), 0u);
}

// The play layer's passed markers reach the callback of the sound's object type at the next frame,
// each with its own copy of the marker's name.
std::vector<std::string> g_markerNames;
// Copies the text while the records are valid, and turns a null name into an empty string so that
// both kinds can be compared.
void CollectMarkerNames(uint32_t count, const SND_tdstWaveMarkerOccurence* records) {
  for (uint32_t i = 0; i < count; ++i) g_markerNames.push_back(records[i].name != nullptr ? records[i].name : "");
}

TEST_F(SoundEngine, MarkersThePlayLayerPassedReachTheTypesCallback) {
  g_markerNames.clear();
  SND_fn_vRegisterWaveMarkerCallback(nullptr, CollectMarkerNames);
  const SND_tdfnWaveMarkerSink sink = SND_GetWaveMarkerSink();
  ASSERT_NE(sink, nullptr);
  char name[] = "chorus";
  // Calls the function the play layer would call, once with a name and once with null. The null
  // must come through as null and not be read as text.
  sink(nullptr, name, kObject, nullptr, 1.0f, 0.5f, -1.0f, 3);
  sink(nullptr, nullptr, kObject, nullptr, 2.0f, 0.1f, -1.0f, 4);
  name[0] = 'X';  // the resource's bytes may change once queued
  SND_fn_vSynchroSound();
  EXPECT_EQ(g_markerNames, (std::vector<std::string>{"chorus", ""}));
  SND_fn_vRegisterWaveMarkerCallbackImpl(nullptr, nullptr);
}

// Wave markers come from the tool thread too: producers on host threads and the frame's delivery.
TEST_F(SoundEngine, WaveMarkerProducersOnOtherThreadsShareTheQueue) {
  g_markers.clear();
  SND_fn_vRegisterWaveMarkerCallback(nullptr, CollectMarkers);
  auto& queue = NotificationQueue<SND_tdstWaveMarkerOccurence>::Instance();
  std::vector<std::thread> producers;
  for (uint32_t t = 0; t < 3; ++t)
    producers.emplace_back([&queue, t] {
      for (uint32_t i = 0; i < 200; ++i)
        queue.Queue(nullptr, SND_tdstWaveMarkerOccurence{nullptr, kObject, nullptr, 0, 0, 0, t * 1000 + i});
    });
  for (int frame = 0; frame < 20; ++frame) {
    SND_fn_vSynchroSound();
  }
  for (std::thread& p : producers) p.join();
  // The frames above race with the producers and may miss late records. This one runs after all of
  // them have ended and collects the rest, making 3 * 200 = 600.
  SND_fn_vSynchroSound();
  ASSERT_EQ(g_markers.size(), 600u);
  // Each producer's records keep their order.
  uint32_t last[3] = {0, 0, 0};
  // Producer 0 begins with index 0, which is not greater than the initial last value, so the first
  // record of a producer is not compared. Records of different producers may interleave freely.
  bool first[3] = {true, true, true};
  for (uint32_t index : g_markers) {
    const uint32_t t = index / 1000;
    if (!first[t]) {
      EXPECT_GT(index, last[t]);
    }
    first[t] = false;
    last[t] = index;
  }
}

void* g_reRegisterType = nullptr;
// Runs inside the frame's delivery. The type to change comes from g_reRegisterType, because the
// callback receives no argument of its own.
void ReRegisterDuringDelivery(uint32_t count, const SND_tdstDeadSoundRequestInfoOccurence* records) {
  CollectDead(count, records);
  // Re-enters the interface (the API lock is recursive) and replaces a later type's registration.
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(records[0].requestId), 0);
  SND_fn_vRegisterDeadSoundRequestCallbackImpl(g_reRegisterType, CollectDead);
}

// Both requests die before the frame, one under the default type and one under a type added later.
// The first type's callback replaces the second's registration, so the record waiting for b is
// dropped and only a is reported.
TEST_F(SoundEngine, ReRegistrationDuringDeliveryDropsThatTypesRecords) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  SND_tdstAllRetSoundObject callbacks{};
  void* later = SND_fn_hAddSoundObjectType(&callbacks, nullptr);
  g_reRegisterType = later;
  g_dead.clear();
  SND_fn_vRegisterDeadSoundRequestCallbackImpl(nullptr, ReRegisterDuringDelivery);
  SND_fn_vRegisterDeadSoundRequestCallbackImpl(later, CollectDead);
  const int32_t a = Send(0x10, kObject, nullptr);
  const int32_t b = Send(0x10, kObject, later);
  SND_fn_vStopSoundRequestWithFade(a, 0.0f, SND_eFadeLinear);
  SND_fn_vStopSoundRequestWithFade(b, 0.0f, SND_eFadeLinear);
  SND_fn_vSynchroSound();
  ASSERT_EQ(g_dead.size(), 1u);
  EXPECT_EQ(g_dead[0].requestId, a);
}

std::vector<uint32_t> g_resources;
void CollectResources(uint32_t count, const SND_tdstResourcePlayInfoOccurence* records) {
  for (uint32_t i = 0; i < count; ++i) g_resources.push_back(records[i].resourceId);
}

// A resource started between two passes is told at the start of the next one; one started by the play
// layer's own step (a sequence's next element) is told at the end of the same pass.
TEST_F(SoundEngine, ResourcePlaysAreToldBeforeOrAfterTheAssociations) {
  // Two records take the two delivery points of one frame. The first is queued before the frame,
  // the second from within the fake's synchronise step.
  g_resources.clear();
  SND_fn_vRegisterResourcePlayCallbackImpl(nullptr, CollectResources);
  auto& queue = NotificationQueue<SND_tdstResourcePlayInfoOccurence>::Instance();
  queue.Queue(nullptr, SND_tdstResourcePlayInfoOccurence{0x20, 0xFFFFFFFFu, 0x10, kObject, nullptr, 0, 0});
  static std::vector<std::string>* log = &FakeSound::log;
  FakeSound::onSynchro = [] {
    // Notes how many resources the callback has heard of by this moment. The expected 1 shows that
    // 0x20 was delivered before the play layer's step.
    log->push_back("resources told " + std::to_string(g_resources.size()));
    NotificationQueue<SND_tdstResourcePlayInfoOccurence>::Instance().Queue(
        nullptr, SND_tdstResourcePlayInfoOccurence{0x21, 0xFFFFFFFFu, 0x10, kObject, nullptr, 0, 0});
  };
  FakeSound::log.clear();
  SND_fn_vSynchroSound();
  EXPECT_EQ(FakeSound::log, (std::vector<std::string>{"SynchroSnd", "resources told 1"}));
  EXPECT_EQ(g_resources, (std::vector<uint32_t>{0x20, 0x21}));
}

// The same fixture started with a command thread. Send returns before the request is carried out,
// so a test has to call Synchronize before it looks at the outcome.
class SoundEngineAsync : public StartedSound {
 protected:
  void SetUp() override { Start(1); }
};

TEST_F(SoundEngine, TrackVolumeEventsSetTheProjectsTrackAndReachTheChannelNextFrame) {
  constexpr uint32_t kChannel = 7;
  Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::Instance();
  ASSERT_NE(settings, nullptr);
  // Sixteen 32-bit volumes, one per track, cleared below. The map is given this very block, so the
  // engine's writes can be read back through the pointer.
  auto* block = static_cast<uint32_t*>(RuloExt::Memory::Alloc(64, 4));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 16; ++i) block[i] = 0;
  ASSERT_TRUE(settings->GetMultitrackChannelVolumeMap().Append(kChannel, block));
  Repository()->m_MTTChannels.CreateEntry(kChannel);
  const int32_t volume = ToFixed(-6.0f);
  // Builds a volume event aimed at a track: words 4 and 5 choose the track and the channel, and
  // word 1 holds the new volume.
  auto trackEvent = [&](uint32_t id, uint32_t track) {
    SND_tdstBlockEvent e{};
    e.id = id;
    e.kind = SND_eEventChangeVolume;
    e.words[1] = static_cast<uint32_t>(volume);
    e.words[2] = 0x10000;
    e.words[4] = track;
    e.words[5] = kChannel;
    e.valid = 1;
    return e;
  };
  // Room is reserved first so that the events stay at their addresses as more are added.
  FakeData::events.reserve(4);
  FakeData::events.push_back(trackEvent(0x40, 3));
  // Track 16 is one past the last slot. The event must change nothing, since a write there would
  // land beyond the 64-byte block.
  FakeData::events.push_back(trackEvent(0x41, 16));
  Send(0x40);
  Send(0x41);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], i == 3 ? static_cast<uint32_t>(volume) : 0u) << i;
  // Neither the type's nor the object's volume moved.
  EXPECT_EQ(FindTypeObjectInfos(nullptr)->GetTypeVolume(SND_eTargetVolume), 0);
  // The plus sign turns the lambda into a plain function pointer, which is the type handed to
  // InvokeGetter.
  auto read = +[](const Rulo::MTTChannelData& data, _tdstMTTrackVolume& out) -> int32_t {
    out = data.volumes;
    return 0;
  };
  _tdstMTTrackVolume seen{};
  Repository()->m_MTTChannels.InvokeGetter(read, kChannel, seen);
  // The event has already changed the project's block, but the channel has its own copy of the
  // volumes, and only a frame brings that up to date.
  EXPECT_EQ(seen.words[3], 0u);
  SND_fn_vSynchroSound();
  Repository()->m_MTTChannels.InvokeGetter(read, kChannel, seen);
  EXPECT_EQ(seen.words[3], static_cast<uint32_t>(volume));
  Rulo::RuloProjectSettings::Destroy();
}

// A request for an event that is not loaded still gets a valid id, because the refusal happens
// later on the command thread. Without a command thread the same request returns -1.
TEST_F(SoundEngineAsync, RequestsReturnAtOnceAndRunOnTheCommandThread) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  const int32_t good = Send(0x10);
  const int32_t refused = Send(0x99);
  EXPECT_GE(refused, 0);
  DualScheduler()->Synchronize();
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(good), 1);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(refused), 0);
  SND_fn_vSetSoundEffect(5);
  EXPECT_EQ(SND_fn_vGetSoundEffect(), 5u);
}

// The request's counts go up before its command is queued. When no command can be had, the caller
// must lower them again itself, as no command will run to do it.
TEST_F(SoundEngineAsync, AnEmptyPoolGivesTheRequestsCountsBack) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  auto& pool = SendSoundRequestCommand::PoolInstance;
  std::vector<void*> held;
  // Takes as many blocks as the ring holds. Together with the refusing allocator installed below,
  // this leaves the pool neither a free block nor a way to get a new one.
  for (uint32_t i = 0; i < pool.Ring().GetRingSize(); ++i) held.push_back(pool.Allocate());
  const RuloExt::Memory::Hooks refuse = {[](size_t, uint32_t) -> void* { return nullptr; },
                                         [](void*, uint32_t) {}};
  const Counts before = ReadCounts(nullptr, kObject);
  const RuloExt::Memory::Hooks previous = RuloExt::Memory::SetHooks(&refuse);
  const int32_t id = Send(0x10);
  RuloExt::Memory::SetHooks(&previous);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(ReadCounts(nullptr, kObject), before);
  // The blocks go back to the shared pool, which later tests also draw from.
  for (void* p : held) pool.Free(static_cast<SendSoundRequestCommand*>(p));
}

}  // namespace
}  // namespace sound_test

namespace sound_test {
namespace {

// Game threads send and stop requests at once in the asynchronous mode: the pools, the queue and the
// repositories are shared with the command thread without the API lock.
TEST_F(SoundEngineAsync, ManyGameThreadsSendAndStopRequests) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  constexpr int kThreads = 4;
  constexpr int kRequests = 150;
  std::vector<std::thread> threads;
  std::atomic<int32_t> refused{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread uses its own object, from 0x1000 to 0x1003, so what the threads share is the
      // engine's own state and not one object's entry.
      void* object = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + t));
      for (int i = 0; i < kRequests; ++i) {
        const int32_t id = Send(0x10, object);
        if (id < 0) {
          refused.fetch_add(1);
          continue;
        }
        SND_fn_vStopSoundRequestWithFade(id, 0.0f, SND_eFadeLinear);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // Comes after the joins, when no thread can add a command any more. What it waits for is then
  // the complete set, and the counts below must all be back at zero.
  DualScheduler()->Synchronize();
  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(Asso::GetCount(), 0u);
  EXPECT_EQ(Repository()->m_lPendingSoundRequests.load(), 0);
  EXPECT_EQ(Repository()->m_SoundRequests.GetEntryCount(), 0u);
}

}  // namespace
}  // namespace sound_test
