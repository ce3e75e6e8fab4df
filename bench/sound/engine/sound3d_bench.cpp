// The public interface's cost: a request sent and stopped through the call frame (synchronous mode)
// against the same private work called directly, and one per-frame pass with 100 live requests. The
// play layer and the data side are minimal stand-ins whose voices never end.
#include <benchmark/benchmark.h>

#include "platform/os/os.h"
#include "sound/engine/api/sound3d.h"
#include "sound/engine/RuloCommandScheduler.h"
#include "sound/engine/api/sound3dimpl.h"
#include "sound/engine/sound3dpriv.h"

namespace {

using namespace Rulo::Private;

// Id 0x10 ties three places together: this event, the lookup in Event() and the handles the
// benchmarks fill in. Change them together, or the requests will name an event that Event()
// answers with null.
SND_tdstBlockEvent g_event = {0x10, SND_eEventPlay, {0x20, 0, 0x10000, 0, 0, 0, 0, 0}, 0, 0, 1, 1, 1, 0, 0, nullptr};

int32_t Started(const _SND_tdstInitStruct*) { return 1; }
void Nothing() {}
int32_t g_nextVoice = 0;
// Voice numbers are cut to 16 bits, so the one after 65535 is 0 again and none handed out is
// negative.
int32_t Play(uint32_t, int32_t, const _SoundParam&, int32_t, int32_t, const RULOFXCHAININFO*) { return g_nextVoice++ & 0xFFFF; }
void NoVoice(int32_t) {}
// Because this answers 1 for every voice, a request stays live until something stops it, which
// SynchroWith100Requests needs to keep its load constant.
int32_t Playing(int32_t) { return 1; }
void NoParam(int32_t, const _SoundParam&, const RULOFXCHAININFO*) {}
float Pos(int32_t) { return 0.0f; }
int32_t Micro(const _MicroParam&) { return 1; }
void NoMicroParam(int32_t, const _MicroParam&) {}
void NoEffect(uint32_t) {}
int32_t Stereo(int32_t mode) { return mode != 0 ? 1 : 0; }
void NoBufferParam(int32_t, const _SoundParam&, const RULOFXCHAININFO*) {}
int32_t Yes() { return 1; }
const SND_tdstBlockEvent* Event(uint32_t id) { return id == g_event.id ? &g_event : nullptr; }
int32_t Loaded(uint32_t) { return 1; }
// Gives a nonzero result for every id except 0xFFFFFFFF; id 0x10 gives 0x11.
uint32_t Entry(uint32_t id) { return id + 1; }
void Release(uint32_t) {}

void Start(int32_t mode = 0) {
  // Every benchmark calls Start, but the static makes OSInit run once per process. The comma
  // expression only gives the static a value to hold.
  static const bool os = (OSInit(), true);
  (void)os;
  const SndPlayHooks play = {Started, Nothing, Play, NoVoice, NoVoice, NoVoice, Playing, NoParam,
                             Pos,     Pos,     Micro, NoVoice, NoMicroParam, NoEffect, Nothing, Stereo,
                             NoBufferParam, Pos, NoVoice, nullptr};
  SetSndPlayHooks(&play);
  const SndDataAccess data = {Yes,     Event,   Loaded,  Nothing, Nothing, Nothing,
                              Nothing, Nothing, Nothing, Nothing, Entry,   Release};
  SetSndDataAccess(&data);
  _SND_tdstInitStruct init = {mode, 0, 1};
  SND_fn_eInitSound(&init);
}

// The engine shuts down while the tables are still installed, since its shutdown may call through
// them; only then are they taken away.
void Stop() {
  SND_fn_vDesInitSound();
  SetSndPlayHooks(nullptr);
  SetSndDataAccess(nullptr);
}

void RequestThroughInterface(benchmark::State& state) {
  Start();
  SNDObjectHandle event;
  event.SetAtomicObjectIdOfPublicObjectHandle(0x10);
  // A made-up address that identifies the game object. No object lives there, so it must not be
  // read through.
  void* object = reinterpret_cast<void*>(0x100);
  for (auto _ : state) {
    // Each request is stopped in the pass that sent it, so live requests do not pile up and later
    // passes do the same work as early ones.
    const int32_t id =
        SND_fn_lSendSoundRequest(object, nullptr, event, 0.0f, SND_eFadeLinear, SND_C_THEME_NO_STARTING_PART,
                                 nullptr, SND_C_EVENT_START_POSITION, 1);
    SND_fn_vStopSoundRequestWithFade(id, 0.0f, SND_eFadeLinear);
  }
  state.SetItemsProcessed(state.iterations());
  Stop();
}
BENCHMARK(RequestThroughInterface);

// The same through the command thread: the caller's cost plus the wait for the thread to run them all.
void RequestThroughInterfaceAsync(benchmark::State& state) {
  Start(1);
  SNDObjectHandle event;
  event.SetAtomicObjectIdOfPublicObjectHandle(0x10);
  void* object = reinterpret_cast<void*>(0x100);
  for (auto _ : state) {
    // Sending 32 pairs before one wait spreads the cost of the wait: each counted item carries
    // 1/32 of it. The item count below is multiplied by 32 to match.
    for (int i = 0; i < 32; ++i) {
      const int32_t id =
          SND_fn_lSendSoundRequest(object, nullptr, event, 0.0f, SND_eFadeLinear,
                                   SND_C_THEME_NO_STARTING_PART, nullptr, SND_C_EVENT_START_POSITION, 1);
      SND_fn_vStopSoundRequestWithFade(id, 0.0f, SND_eFadeLinear);
    }
    // Waiting inside the timed loop charges the thread's work to the pass that queued it and keeps
    // the backlog from growing.
    DualScheduler()->Synchronize();
  }
  state.SetItemsProcessed(state.iterations() * 32);
  Stop();
}
BENCHMARK(RequestThroughInterfaceAsync);

// The same bookkeeping and association made and destroyed by direct calls, without the call frame.
void RequestDirect(benchmark::State& state) {
  Start();
  void* object = reinterpret_cast<void*>(0x100);
  Rulo::RuloRepository* repository = Repository();
  for (auto _ : state) {
    // The new handle is passed on to CreateAsso below, which ties the association to this request.
    const int32_t id = repository->m_SoundRequests.CreateRequestHandle();
    repository->m_GameObjects.RegisterGameObject(nullptr, object, 1);
    repository->m_ObjectTypes.IncSoundRequestCount(0);
    repository->m_lPendingSoundRequests.fetch_add(1);
    Asso* asso = nullptr;
    Asso::CreateAsso(object, nullptr, nullptr, 1, nullptr, &g_event, 0.0f, SND_eFadeLinear,
                     SND_C_THEME_NO_STARTING_PART, SND_C_EVENT_START_POSITION, id, 1, 1, asso);
    asso->AddAsso();
    Asso::KillAndDestroyAsso(asso);
  }
  state.SetItemsProcessed(state.iterations());
  Stop();
}
BENCHMARK(RequestDirect);

void SynchroWith100Requests(benchmark::State& state) {
  Start();
  SNDObjectHandle event;
  event.SetAtomicObjectIdOfPublicObjectHandle(0x10);
  // The addresses run from 0x100 to 0x163, so each of the 100 requests belongs to a game object of
  // its own. Sending them is setup; the timed loop holds nothing but the per-frame pass.
  for (int i = 0; i < 100; ++i)
    SND_fn_lSendSoundRequest(reinterpret_cast<void*>(0x100 + i), nullptr, event, 0.0f, SND_eFadeLinear,
                             SND_C_THEME_NO_STARTING_PART, nullptr, SND_C_EVENT_START_POSITION, 1);
  for (auto _ : state) SND_fn_vSynchroSound();
  Stop();
}
BENCHMARK(SynchroWith100Requests);

}  // namespace
