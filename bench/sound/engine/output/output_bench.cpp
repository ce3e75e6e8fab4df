// The whole software output on one core: 64 PCM voices (decoder, pitch, volume and pan) into the master
// mixer, pulled by the tool thread's passes into the output rings and played by AX's stream voices,
// against the same voices pulled without the output stage. The counter "realtime" is the share of one
// core the work takes to keep up with the output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ax/ax.h"
#include "platform/ax/ax_testing.h"
#include "platform/sc/sc_testing.h"
#include "sound/engine/graph/TDecoder.h"
#include "sound/engine/graph/TPitchShifter.h"
#include "sound/engine/graph/TVolPan.h"
#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/output/SndManager.h"
#include "sound/engine/output/sndsample_testing.h"
#include "tests/sound/engine/sound_heap.h"

namespace {

constexpr uint32_t kVoices = 64;
// An endless little-endian PCM stream.
class LoopSource : public CTool {
 public:
  explicit LoopSource(const std::vector<uint8_t>* body) : body_(body) { m_stOutputFormat = {2, 1, 1, 32000}; }
  int32_t AddChild(CTool*) override { return -1; }
  bool ChangeChild(CTool*, int32_t) override { return false; }
  bool RemoveChild(int32_t) override { return false; }
  bool IsInputFormatValid(const _SND_tdstToolFormat&) const override { return false; }
  int32_t GetDataByte(_SND_tdstToolBufferByte* b, uint32_t* produced, void*, int32_t) override {
    uint8_t* out = static_cast<uint8_t*>(b->pData);
    uint32_t n = 0;
    while (n < b->ulSize) {
      const size_t k = std::min<size_t>(b->ulSize - n, body_->size() - pos_);
      std::memcpy(out + n, body_->data() + pos_, k);
      n += static_cast<uint32_t>(k);
      pos_ = (pos_ + k) % body_->size();
    }
    *produced = n;
    return SND_TOOL_OK;
  }

 private:
  const std::vector<uint8_t>* body_;
  size_t pos_ = 0;
};

const std::vector<uint8_t>& PcmBody() {
  static const std::vector<uint8_t> b = [] {
    std::vector<uint8_t> v(2 * 32000);
    for (size_t i = 0; i < v.size() / 2; ++i) {
      const int16_t s = static_cast<int16_t>(8000.0 * std::sin(static_cast<double>(i) * 0.05));
      v[i * 2] = static_cast<uint8_t>(s);
      v[i * 2 + 1] = static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8);
    }
    return v;
  }();
  return b;
}

struct Voices {
  std::vector<LoopSource*> sources;
  std::vector<TDecoder*> decoders;
  std::vector<TPitchShifter*> pitches;
  std::vector<TVolPan*> volpans;
  explicit Voices(CTool* mixer) {
    for (uint32_t v = 0; v < kVoices; ++v) {
      LoopSource* s = new LoopSource(&PcmBody());
      TDecoder* d = nullptr;
      TPitchShifter* p = nullptr;
      TVolPan* vp = nullptr;
      Create_TDecoder(&d, {1, 1, 1, 32000}, 1);
      TPitchShifter::Create_TPitchShifter(&p, {1, 1, 1, 32000});
      TVolPan::Create_TVolPan(&vp, {1, 1, 2, 32000});
      d->AddChild(s);
      p->AddChild(d);
      p->SetPitch(65536 + static_cast<int32_t>(v) * 300);
      vp->AddChild(p);
      vp->SetVolPan(20000, 40000);
      mixer->AddChild(vp);
      sources.push_back(s);
      decoders.push_back(d);
      pitches.push_back(p);
      volpans.push_back(vp);
    }
  }
  ~Voices() {
    for (uint32_t v = 0; v < kVoices; ++v) {
      TVolPan::Destroy_TVolPan(&volpans[v]);
      TPitchShifter::Destroy_TPitchShifter(&pitches[v]);
      Destroy_TDecoder(&decoders[v]);
      delete sources[v];
    }
  }
};

void Report(benchmark::State& state, uint64_t frames) {
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(frames) / 32000.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Per iteration: one tool-thread pass (one 512-frame block on average) and the AX frames that play it.
void BM_OutputStage64Pcm(benchmark::State& state) {
  sound_test::StartSoundHeap();
  AXHostUseManualSink(true);
  SND_HostUseManualToolThread(true);
  SCSetSoundModeForTesting(1);
  SndManager* m = SndManager::Instance();
  m->Init({1, 1, 2, 32000}, nullptr);
  {
    Voices voices(m->GetMasterMixer());
    uint64_t frames = 0;
    uint32_t ax = 0;
    for (auto _ : state) {
      SND_HostRunToolPass();
      // 512 frames are 5 1/3 AX frames.
      const uint32_t n = (ax % 3 == 2) ? 6 : 5;
      ax++;
      AXHostRunFrames(n);
      benchmark::DoNotOptimize(AXHostTakeCapture());
      frames += n * AX_IN_SAMPLES_PER_FRAME;
    }
    Report(state, frames);
    SndToolAutoLock guard;
    for (uint32_t v = 0; v < kVoices; ++v) m->GetMasterMixer()->RemoveChild(static_cast<int32_t>(v + 1));
  }
  SndManager::DestroyInstance();
}
BENCHMARK(BM_OutputStage64Pcm);

// The same voices pulled by hand, without rings or AX.
void BM_MixerOnly64Pcm(benchmark::State& state) {
  sound_test::StartSoundHeap();
  TAdder* mixer = nullptr;
  TAdder::Create_TAdder(&mixer, {1, 1, 2, 32000});
  {
    Voices voices(mixer);
    std::vector<int16_t> out(512 * 2);
    uint64_t frames = 0;
    for (auto _ : state) {
      _SND_tdstToolBufferSample b{512, out.data()};
      uint32_t got = 0;
      benchmark::DoNotOptimize(mixer->GetDataSample(&b, &got, nullptr));
      frames += 512;
    }
    Report(state, frames);
  }
  TAdder::Destroy_TAdder(&mixer);
}
BENCHMARK(BM_MixerOnly64Pcm);

}  // namespace
