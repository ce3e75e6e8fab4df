// 32 voices through effect chains at 32 kHz stereo: each voice's 16-bit source goes through the input
// converter, a user low-pass, the occlusion band-pass and the obstruction low-pass (all on) and the
// output converter, and the 32 results are summed. The counter "realtime" is the share of one core the
// work takes to keep up with the output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/os/os.h"
#include "sound/engine/effects/TEffectChain.h"
#include "sound/engine/internalquor.h"

namespace {

constexpr uint32_t kVoices = 32;
constexpr uint32_t kBlock = 512;

class ToneSource : public CTool {
 public:
  explicit ToneSource(double period) : period_(period) { m_stOutputFormat = {1, 1, 2, 32000}; }
  int32_t AddChild(CTool*) override { return -1; }
  bool ChangeChild(CTool*, int32_t) override { return false; }
  bool RemoveChild(int32_t) override { return false; }
  bool IsInputFormatValid(const _SND_tdstToolFormat&) const override { return false; }
  int32_t GetDataSample(_SND_tdstToolBufferSample* b, uint32_t* produced, void*) override {
    int16_t* out = static_cast<int16_t*>(b->pData);
    for (uint32_t k = 0; k < b->ulNbSamples; ++k, ++frame_) {
      const int16_t v = static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * static_cast<double>(frame_) / period_));
      out[2 * k] = v;
      out[2 * k + 1] = v;
    }
    *produced = b->ulNbSamples;
    return SND_TOOL_OK;
  }

 private:
  double period_;
  uint64_t frame_ = 0;
};

void BM_EffectChains32(benchmark::State& state) {
  static const bool started = [] {
    OSInit();
    SndQuor::StartEngine();
    return TEffectChain::CreateEffectChain() == 0;
  }();
  if (!started) {
    state.SkipWithError("no private chain");
    return;
  }
  std::vector<ToneSource> sources;
  sources.reserve(kVoices);
  std::vector<TEffectChain*> chains(kVoices, nullptr);
  RULOFXINIT lowPass{CRULOPrivateEffects::m_ulLowPassId, nullptr};
  RULOFXCHAININFO user;
  user.Append(&lowPass, 1);
  user.Info(0).stParams.Set(0, {1, RULOFXPARAM::FromFloat(3000.0f)});
  for (uint32_t v = 0; v < kVoices; ++v) {
    sources.emplace_back(20.0 + v);
    TEffectChain::Create_TEffectChain(&chains[v], {1, 1, 2, 32000});
    chains[v]->AddChild(&sources[v]);
    chains[v]->UpdateRuloFXChainInfos(user);
    chains[v]->m_stCurrent = {0, 1, 0, 0.0f, 0.0f, 1000.0f, 800.0f, -6.0f, 3};
    chains[v]->m_fObstruction = 0.5f;
    chains[v]->ApplyOccObstPropreties(1);
  }
  std::vector<int16_t> buf(kBlock * 2);
  std::vector<int32_t> mix(kBlock * 2);
  for (auto _ : state) {
    std::fill(mix.begin(), mix.end(), 0);
    for (TEffectChain* chain : chains) {
      _SND_tdstToolBufferSample b{kBlock, buf.data()};
      uint32_t got = 0;
      chain->GetDataSample(&b, &got, nullptr);
      const int16_t* data = static_cast<const int16_t*>(b.pData);
      for (uint32_t i = 0; i < got * 2; ++i) mix[i] += data[i];
    }
    benchmark::DoNotOptimize(mix.data());
  }
  for (TEffectChain*& chain : chains) TEffectChain::Destroy_TEffectChain(&chain);
  // One block is 16 ms of output.
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / 32000.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EffectChains32)->Unit(benchmark::kMicrosecond);

}  // namespace
