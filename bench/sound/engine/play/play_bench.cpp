// 32 positioned voices through the play layer, each with a user low-pass effect and the listener
// conversion (pan, Doppler, rolloff). Positioned mono sounds play on hardware stream tools: each video
// retrace the tool thread's pass pulls every voice's path into its ring, and AX plays the rings (5 or
// 6 frames of 96 samples). The counter "realtime" is the share of one core this takes to keep up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/ax/ax.h"
#include "platform/ax/ax_testing.h"
#include "platform/sc/sc_testing.h"
#include "sound/engine/api/sound3d.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/effects/RuloFx.h"
#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/output/SndManager.h"
#include "sound/engine/output/sndsample_testing.h"
#include "sound/engine/play/sndmic.h"
#include "sound/engine/play/sndplay.h"
#include "sound/engine/play/sndslots.h"
#include "tests/sound/engine/sound_heap.h"
#include "tools/sound/soundwriter.h"

namespace {

constexpr uint32_t kVoices = 32;
constexpr uint32_t kData = 0x30000001u, kSample = 0x20000001u;
// 20 s of a mono tone at 32 kHz, shared by every voice.
void LoadSample() {
  const uint32_t samples = 20 * 32000;
  soundtool::Bytes pcm(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) {
    const int16_t s = static_cast<int16_t>(6000.0 * std::sin(i * 0.03));
    pcm[i * 2] = static_cast<uint8_t>(s);
    pcm[i * 2 + 1] = static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8);
  }
  const soundtool::Bytes data = soundtool::SoundDataObject(pcm);
  Rulo::ObjManager()->LoadObject(kData, data.data(), static_cast<uint32_t>(data.size()));
  const soundtool::Bytes res = soundtool::PcmSampleResource(kData, 1, 32000, samples * 2);
  Rulo::ObjManager()->LoadObject(kSample, res.data(), static_cast<uint32_t>(res.size()));
}

void BM_ThirtyTwoVoicesWithEffectsAnd3D(benchmark::State& state) {
  sound_test::StartSoundHeap(24u << 20);
  AXHostUseManualSink(true);
  SND_HostUseManualToolThread(true);
  SCSetSoundModeForTesting(1);
  SndManager::InstallHooks();
  _SND_tdstInitStruct init = {0, 0, 1};
  if (SND_fn_eInitSnd(&init) != 1) {
    state.SkipWithError("no play layer");
    return;
  }
  LoadSample();
  _MicroParam micro{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  void* listener = SND_fn_hCreateMicroSxdMic(&micro);
  RULOFXINIT lowPass{CRULOPrivateEffects::m_ulLowPassId, nullptr};
  RULOFXCHAININFO chain;
  chain.Append(&lowPass);
  chain.Info(0).stParams.Set(0, {1, RULOFXPARAM::FromFloat(2500.0f)});
  chain.m_bChainChanged = 1;
  const _tduRefRes ref = Rulo::Private::SND_GetReference<_tdstBlockResourceMem>(kSample, false);
  std::vector<void*> voices(kVoices, SND_C_NO_HANDLE);
  auto play = [&](uint32_t i) {
    _SoundParam p{};
    p.rPitch = 0x10000;
    p.ucPan = 64;
    p.bLinkedToMicro = 1;
    p.ulRolloffId = 0xFFFFFFFFu;
    const float angle = 0.2f * static_cast<float>(i);
    p.stPos = {5.0f * std::cos(angle), 0.0f, 5.0f * std::sin(angle)};
    p.stSpeed = {0.0f, 0.0f, 1.0f};
    voices[i] = SND_fn_lPlaySnd(ref, -1, &p, 0, 0, chain);
  };
  for (uint32_t i = 0; i < kVoices; ++i) play(i);
  uint32_t retraces = 0;
  for (auto _ : state) {
    SND_HostRunToolPass();
    AXHostRunFrames((retraces++ % 2) == 0 ? 5 : 6);
    state.PauseTiming();
    AXHostTakeCapture();
    for (uint32_t i = 0; i < kVoices; ++i)
      if (!SND_fn_bTestIsPlayingSnd(voices[i], CWaveMarkerParams())) play(i);
    state.ResumeTiming();
  }
  state.counters["voices"] = static_cast<double>(SndManager::InstanceIfCreated()->GetVirtualPlayer().GetNbVoices());
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (void* v : voices) SND_fn_vStopSnd(v);
  SND_fn_vDestroyMicroSxdMic(listener);
  SND_fn_vDesInitSnd();
  Rulo::Private::SetSndManagerHooks(nullptr);
  AXHostTakeCapture();
  SCResetForTesting();
}
BENCHMARK(BM_ThirtyTwoVoicesWithEffectsAnd3D)->Unit(benchmark::kMicrosecond);

}  // namespace
