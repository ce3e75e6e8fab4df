// A fake play layer whose voices a test can end, move or fail, with every call recorded; a fake data
// side serving events from a table; a manual clock; and a fixture that starts and stops the engine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/os/os_testing.h"
#include "sound/engine/api/sound3d.h"
#include "sound/engine/api/sound3dimpl.h"
#include "tests/platform/os/os_environment.h"

namespace sound_test {

// Stands in for the engine's play layer and its data side with static tables, so a test sets
// voices, events and time by hand and reads back what the engine asked for. A voice handle is an
// index into one vector that grows with each accepted play and is emptied by an install. Both
// fakes write their shut-down calls into one shared log, which lets a test check the order across
// the two sides. The fixture sets the clock and installs both fakes before it starts the engine,
// and takes them away after stopping it.
struct FakeVoice {
  uint32_t resource;
  int32_t startPosition;
  bool playing = true;
  bool paused = false;
  // Reported only while the voice plays; a stopped voice gives -1 whatever is stored here.
  float position = 0.0f;
  float length = 2.0f;
  int32_t channel = -1;
  _SoundParam last{};
  // The effect chain of the last play or parameters, and its change words then (all ones: none).
  const RULOFXCHAININFO* chain = nullptr;
  // Copied when the chain is handed over, so a test still sees the words of that moment if the
  // chain behind the pointer changes later.
  uint32_t chainWords[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  // The sound data the voice reads (all ones: none).
  uint32_t soundData = 0xFFFFFFFFu;
};

struct FakeSound {
  // The index is the voice handle. A play may move the elements, so a pointer from Voice must not
  // be kept across one.
  static inline std::vector<FakeVoice> voices;
  static inline std::vector<std::string> log;
  // Install sets this back to 1 and Start installs just before the engine starts, so a test of
  // another result has to set it between those two steps itself.
  static inline int32_t initResult = 1;
  static inline bool refusePlay = false;
  // Creations less destructions, so 0 means they balance.
  static inline int32_t micros = 0;

  static int32_t Init(const _SND_tdstInitStruct*) {
    log.push_back("InitSnd");
    return initResult;
  }
  static void DesInit() { log.push_back("DesInitSnd"); }
  static void Chain(FakeVoice& voice, const RULOFXCHAININFO* chain) {
    voice.chain = chain;
    const uint32_t words[3] = {chain != nullptr ? chain->m_bChainChanged : 0xFFFFFFFFu,
                               chain != nullptr ? chain->m_abUpdate[0] : 0xFFFFFFFFu,
                               chain != nullptr ? chain->m_abUpdate[1] : 0xFFFFFFFFu};
    for (int i = 0; i < 3; ++i) voice.chainWords[i] = words[i];
  }
  static int32_t Play(uint32_t resource, int32_t channel, const _SoundParam& param, int32_t start, int32_t,
                      const RULOFXCHAININFO* chain) {
    // A refused play adds no voice, and Voice turns the -1 into null, so later calls with that
    // handle do nothing.
    if (refusePlay) return -1;
    // Names only the first two fields; the others take their defaults, so a new voice is playing,
    // not paused, at position 0 and 2 seconds long.
    voices.push_back({resource, start});
    voices.back().channel = channel;
    voices.back().last = param;
    Chain(voices.back(), chain);
    // The first play after an install gives 0, the second 1.
    return static_cast<int32_t>(voices.size() - 1);
  }
  static FakeVoice* Voice(int32_t v) {
    // A negative handle or one past the end gives null, which lets the calls below ignore it
    // instead of indexing outside the vector.
    return v >= 0 && static_cast<size_t>(v) < voices.size() ? &voices[static_cast<size_t>(v)] : nullptr;
  }
  static void Stop(int32_t v) {
    // The voice stays in the vector, so the handles of the others do not shift and a test can
    // still read its last parameters.
    if (FakeVoice* voice = Voice(v)) voice->playing = false;
  }
  static void Pause(int32_t v) {
    if (FakeVoice* voice = Voice(v)) voice->paused = true;
  }
  static void Resume(int32_t v) {
    if (FakeVoice* voice = Voice(v)) voice->paused = false;
  }
  static int32_t IsPlaying(int32_t v) {
    FakeVoice* voice = Voice(v);
    // Pausing is not looked at here: a paused voice still counts as playing until it is stopped.
    return voice != nullptr && voice->playing ? 1 : 0;
  }
  static void SetParam(int32_t v, const _SoundParam& param, const RULOFXCHAININFO* chain) {
    FakeVoice* voice = Voice(v);
    if (voice == nullptr) return;
    voice->last = param;
    Chain(*voice, chain);
  }
  static float GetPos(int32_t v) {
    FakeVoice* voice = Voice(v);
    return voice != nullptr && voice->playing ? voice->position : -1.0f;
  }
  static float GetLength(int32_t v) {
    FakeVoice* voice = Voice(v);
    return voice != nullptr ? voice->length : -1.0f;
  }
  static int32_t CreateMicro(const _MicroParam&) {
    log.push_back("CreateMicro");
    ++micros;
    // Each microphone gets the same handle, so a test tells them apart by the count and the log,
    // not by this value.
    return 7;
  }
  static void DestroyMicro(int32_t) {
    log.push_back("DestroyMicro");
    --micros;
  }
  static void SetMicroParam(int32_t, const _MicroParam&) {}
  static void SetEffect(uint32_t) {}
  static inline void (*onSynchro)() = nullptr;
  static void Synchro() {
    log.push_back("SynchroSnd");
    // Runs after the log entry, so whatever the callback logs comes behind the synchronisation
    // that caused it.
    if (onSynchro != nullptr) onSynchro();
  }
  // Mono output only: each mode's word must say so.
  static int32_t AudioMode(int32_t mode) { return mode == 0 ? 1 : 0; }
  static inline _SoundParam lastBufferParam{};
  static inline std::vector<int32_t> deletedBuffers;
  static inline const RULOFXCHAININFO* lastBufferChain = nullptr;
  static void SetParamBuffer(int32_t, const _SoundParam& param, const RULOFXCHAININFO* chain) {
    lastBufferParam = param;
    lastBufferChain = chain;
  }
  // Buffer 3 alone has a position; the others answer like a voice that is not playing.
  static float GetPosBuffer(int32_t buffer) { return buffer == 3 ? 1.5f : -1.0f; }
  static void DeleteBuffer(int32_t buffer) { deletedBuffers.push_back(buffer); }
  static bool IsReferenced(int32_t v, uint32_t id, uint32_t type) {
    const FakeVoice* voice = Voice(v);
    return voice != nullptr && type == SND_AtomicType_SndData && voice->soundData == id;
  }

  // The state is static and outlives each test, so it is cleared here before the hooks go in;
  // otherwise handles would not start at 0 again.
  static void Install() {
    voices.clear();
    log.clear();
    initResult = 1;
    refusePlay = false;
    micros = 0;
    deletedBuffers.clear();
    lastBufferChain = nullptr;
    onSynchro = nullptr;
    // Filled by position, so the order here must follow the members of the hook structure.
    const Rulo::Private::SndPlayHooks hooks = {Init,         DesInit,     Play,           Stop,         Pause,
                                               Resume,       IsPlaying,   SetParam,       GetPos,       GetLength,
                                               CreateMicro,  DestroyMicro, SetMicroParam, SetEffect,    Synchro,
                                               AudioMode,    SetParamBuffer, GetPosBuffer, DeleteBuffer,
                                               IsReferenced};
    Rulo::Private::SetSndPlayHooks(&hooks);
  }
};

// The event table and a small registry that records which entries are out, so a test can see an
// entry that was kept too long or released twice.
struct FakeData {
  static inline std::vector<SND_tdstBlockEvent> events;
  static inline bool projectInitialised = true;
  static inline bool dependenciesLoaded = true;
  // Whether the registry gives entries, and the entries taken and not yet released.
  static inline bool entries = true;
  // Empty when each taken entry has been released.
  static inline std::vector<uint32_t> held;
  static inline uint32_t taken = 0;

  static int32_t IsProjectInitialised() { return projectInitialised ? 1 : 0; }
  static uint32_t TakeEntry(uint32_t id) {
    if (!entries) return 0;
    ++taken;
    held.push_back(id + 1);
    // The entry is the id plus one, so id 0 still gets an entry that differs from 0, the value for
    // no entry.
    return id + 1;
  }
  static void ReleaseEntry(uint32_t entry) {
    if (entry == 0) return;
    for (size_t i = 0; i < held.size(); ++i)
      if (held[i] == entry) {
        // Removes one match only: id 5 taken twice holds 6 and 6, and one release leaves a single
        // 6.
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    held.push_back(0);  // a release of an entry never taken shows as a held 0
  }
  static const SND_tdstBlockEvent* GetEvent(uint32_t id) {
    for (const SND_tdstBlockEvent& e : events)
      if (e.id == id) return &e;
    return nullptr;
  }
  static int32_t DependenciesLoaded(uint32_t) { return dependenciesLoaded ? 1 : 0; }
  static void StopLoadingThread() { FakeSound::log.push_back("StopLoadingThread"); }
  static void DesInitDataLoad() { FakeSound::log.push_back("DesInitDataLoad"); }
  static void DestroyPackageManager() { FakeSound::log.push_back("DestroyPackageManager"); }
  static void InitDirectories() {}
  static void DesInitDirectories() { FakeSound::log.push_back("DesInitDataDirectories"); }
  static void ReleaseRegistry() { FakeSound::log.push_back("ReleaseRegistry"); }
  static void InitRegistry() { FakeSound::log.push_back("InitRegistry"); }

  static void Install() {
    events.clear();
    projectInitialised = true;
    dependenciesLoaded = true;
    entries = true;
    held.clear();
    taken = 0;
    const Rulo::Private::SndDataAccess access = {
        IsProjectInitialised, GetEvent,           DependenciesLoaded,
        StopLoadingThread,    DesInitDataLoad,    DestroyPackageManager,
        InitDirectories,      DesInitDirectories, ReleaseRegistry,
        InitRegistry,         TakeEntry,          ReleaseEntry};
    Rulo::Private::SetSndDataAccess(&access);
  }

  // A play event of a resource; a fade-in of fadeIn seconds (16.16 in the event).
  static SND_tdstBlockEvent Play(uint32_t id, uint32_t resource, float fadeIn = 0.0f) {
    SND_tdstBlockEvent e{};
    e.id = id;
    e.kind = SND_eEventPlay;
    e.words[0] = resource;
    e.words[2] = 0x10000;
    // Half a second becomes 0x8000 in 16.16.
    e.words[3] = static_cast<uint32_t>(Rulo::Private::ToFixed(fadeIn));
    e.words[7] = 0;
    e.valid = 1;
    e.positioned = 1;
    e.doppler = 1;
    return e;
  }
};

inline const OSTime kOneSecond = OSSecondsToTicks(1);

// An inline variable is initialised once for the whole program, so several test files can include
// this header and still share one environment.
inline ::testing::Environment* const g_osEnvironment = os_env::StartOsOnce();

// Starts the engine in the given mode over the fakes and a manual clock; stops it at the end.
class StartedSound : public ::testing::Test {
 protected:
  void Start(int32_t mode) {
    OSHostUseManualClock(OSSecondsToTicks(1000));
    FakeSound::Install();
    FakeData::Install();
    _SND_tdstInitStruct init = {mode, 0, 1};
    // A failed assertion leaves Start at once, so the flag below stays false and TearDown does not
    // stop an engine that never started.
    ASSERT_EQ(SND_fn_eInitSound(&init), 1);
    m_bStarted = true;
  }
  void SetUp() override { Start(0); }
  void TearDown() override {
    // The engine stops while the fakes are still installed, because its shut-down goes through
    // their hooks; they are removed only afterwards.
    if (m_bStarted) SND_fn_vDesInitSound();
    Rulo::Private::SetSndPlayHooks(nullptr);
    Rulo::Private::SetSndDataAccess(nullptr);
    OSHostUseRealClock();
  }
  // The product is cut to whole ticks.
  static void Advance(double seconds) { OSHostAdvanceClock(static_cast<OSTime>(seconds * kOneSecond)); }
  static int32_t Send(uint32_t event, void* object = reinterpret_cast<void*>(0x100), void* type = nullptr,
                      uint32_t flags = 1) {
    SNDObjectHandle handle;
    handle.SetAtomicObjectIdOfPublicObjectHandle(event);
    return SND_fn_lSendSoundRequest(object, type, handle, 0.0f, SND_eFadeLinear, SND_C_THEME_NO_STARTING_PART,
                                    nullptr, SND_C_EVENT_START_POSITION, flags);
  }
  bool m_bStarted = false;
};

}  // namespace sound_test
