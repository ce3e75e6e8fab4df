// The synthesis graph pulled offline in 512-frame blocks at 32 kHz: an impact (tic through a modal bank
// of n harmonics, plus the doubly filtered impact noise) kept ringing, against real time. The counter
// "realtime" is how many seconds of sound one second of this machine makes.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/os/os.h"
#include "sound/engine/graph/TAdder.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/synth/SynthGenerators.h"
#include "sound/engine/synth/SynthResonators.h"

namespace {

constexpr _SND_tdstToolFormat kMono{1, 1, 1, 32000};
constexpr uint32_t kBlock = 512;

void Start() {
  static const bool started = [] {
    OSInit();
    SndQuor::StartEngine();
    return true;
  }();
  (void)started;
}

void BM_SynthImpact(benchmark::State& state) {
  Start();
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  std::vector<_tdstSynthHarmonic> modes;
  for (uint32_t i = 0; i < n; ++i) modes.push_back({220.0f * (i + 1) * 1.01f, 1.0f / (i + 1), 0.0f});
  const _tdstSynthHarmonicList list{modes.data(), n};
  const float coefs[] = {1.0f, -0.9f, 0.2f};
  const _tdstSynthFilterCoefList filter{coefs, 3};

  TAdder* mixer = nullptr;
  TMultiModalResonator* resonator = nullptr;
  TTicGenerator* tic = nullptr;
  TImpactNoiseGenerator* noise = nullptr;
  TAdder::Create_TAdder(&mixer, kMono);
  TMultiModalResonator::Create_TMultiModalResonator(resonator, kMono);
  TTicGenerator::Create_TTicGenerator(tic, kMono);
  TImpactNoiseGenerator::Create_TImpactNoiseGenerator(noise, kMono);
  const int32_t id = resonator->AddChild(tic, &list);
  resonator->SetParam(id, 0.5f, &list);
  mixer->AddChild(resonator);
  mixer->AddChild(noise);
  std::vector<int16_t> out(kBlock);
  uint64_t blocks = 0;
  for (auto _ : state) {
    // A new hit every 32 blocks keeps the modes ringing and the noise sounding.
    if (blocks++ % 32 == 0) {
      tic->StartTic(0.8f, 300.0f);
      noise->StartImpact(0.3f, -60.0f, 300.0f, 0.5f, &filter);
    }
    _SND_tdstToolBufferSample request{kBlock, out.data()};
    uint32_t produced = 0;
    benchmark::DoNotOptimize(mixer->GetDataSample(&request, &produced, nullptr));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / 32000.0,
                                                  benchmark::Counter::kIsRate);
  TAdder::Destroy_TAdder(&mixer);
  TMultiModalResonator::Destroy_TMultiModalResonator(resonator);
  TTicGenerator::Destroy_TTicGenerator(tic);
  TImpactNoiseGenerator::Destroy_TImpactNoiseGenerator(noise);
}
BENCHMARK(BM_SynthImpact)->Arg(4)->Arg(16)->Arg(64);

}  // namespace
