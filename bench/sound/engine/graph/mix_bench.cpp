// The cost of mixing 64 voices at 32 kHz: tool chains (PCM and IMA ADPCM through decoder, pitch,
// volume and pan into the mixer) and AX voices (DSP-ADPCM), each against a plain decode-and-sum loop.
// The counter "realtime" is the share of one core the mix takes to keep up with the output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ax/ai.h"
#include "platform/ax/ax.h"
#include "platform/ax/ax_testing.h"
#include "platform/os/os.h"
#include "platform/os/os_memory.h"
#include "sound/engine/graph/TAdder.h"
#include "sound/engine/graph/TDecoder.h"
#include "sound/engine/graph/TPitchShifter.h"
#include "sound/engine/graph/TVolPan.h"
#include "sound/engine/internalquor.h"
#include "tests/sound/engine/sound_engine_once.h"

namespace {

// Times the rendering of 64 voices in three ways and reports each as processor time per second of
// audio. In the tool benchmark the adder is asked for a block, and the request passes down each
// voice's chain to a byte source that never runs dry. The plain loop reads the same PCM bytes
// directly, with similar steps and gains, as the figure to compare with. The AX benchmark encodes
// its own looped data, starts the voices and then steps the audio frames by hand. Setup stays
// outside the timed loops.
constexpr uint32_t kVoices = 64;
constexpr uint32_t kBlock = 512;
constexpr _SND_tdstToolFormat kOut{1, 1, 2, 32000};

void Start() { sound_test::StartEngineOnce(); }

// An endless byte stream: a head served once, then a body over and over.
class LoopSource : public CTool {
 public:
  // The head is copied into each source, but the body is only pointed to: it must outlive the
  // source and must not be empty, since the read position wraps by a modulo of its size.
  LoopSource(std::vector<uint8_t> head, const std::vector<uint8_t>* body) : head_(std::move(head)), body_(body) {
    m_stOutputFormat = {2, 1, 1, 32000};
  }
  int32_t AddChild(CTool*) override { return -1; }
  bool ChangeChild(CTool*, int32_t) override { return false; }
  bool RemoveChild(int32_t) override { return false; }
  bool IsInputFormatValid(const _SND_tdstToolFormat&) const override { return false; }
  int32_t GetDataByte(_SND_tdstToolBufferByte* b, uint32_t* produced, void*, int32_t) override {
    uint8_t* out = static_cast<uint8_t*>(b->pData);
    uint32_t n = 0;
    while (n < b->ulSize) {
      if (headPos_ < head_.size()) {
        out[n++] = head_[headPos_++];
        continue;
      }
      // Copies at most up to the body's end, then wraps. With a 64000-byte body at position 63900,
      // a request for 512 bytes takes 100, sets the position to 0 and takes the other 412 on the
      // next pass, so a request is always filled completely.
      const size_t k = std::min<size_t>(b->ulSize - n, body_->size() - pos_);
      std::memcpy(out + n, body_->data() + pos_, k);
      n += static_cast<uint32_t>(k);
      pos_ = (pos_ + k) % body_->size();
    }
    *produced = n;
    return SND_TOOL_OK;
  }

 private:
  std::vector<uint8_t> head_;
  const std::vector<uint8_t>* body_;
  size_t headPos_ = 0;
  size_t pos_ = 0;
};

// One second of a sine at 32 kHz, 32000 samples stored low byte first, the order in which the
// plain loop puts them together again.
std::vector<uint8_t> PcmBody() {
  std::vector<uint8_t> b(2 * 32000);
  for (size_t i = 0; i < b.size() / 2; ++i) {
    const int16_t s = static_cast<int16_t>(8000.0 * std::sin(i * 0.05));
    b[i * 2] = static_cast<uint8_t>(s);
    b[i * 2 + 1] = static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8);
  }
  return b;
}

std::vector<uint8_t> ImaHead() {
  std::vector<uint8_t> h(28 + 20, 0);
  h[0] = 5;
  h[18] = 30;
  return h;
}

std::vector<uint8_t> ImaBody() {
  std::vector<uint8_t> b(16000);
  // The multiplier is even, so the low byte repeats every 128 steps; 16000 is 125 such runs, and
  // the pattern carries on unbroken where the body wraps.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>((i * 0x9E) ^ 0x37);
  return b;
}

// Owns every tool and source of the 64 chains. Each voice has its own source, and so its own read
// position, while all of them share one body.
struct Chains {
  std::vector<LoopSource*> sources;
  std::vector<TDecoder*> decoders;
  std::vector<TPitchShifter*> pitches;
  std::vector<TVolPan*> volpans;
  TAdder* adder = nullptr;
  Chains(uint32_t codec, const std::vector<uint8_t>* body, const std::vector<uint8_t>& head) {
    TAdder::Create_TAdder(&adder, kOut);
    for (uint32_t v = 0; v < kVoices; ++v) {
      LoopSource* s = new LoopSource(head, body);
      TDecoder* d = nullptr;
      TPitchShifter* p = nullptr;
      TVolPan* vp = nullptr;
      Create_TDecoder(&d, {1, 1, 1, 32000}, codec);
      TPitchShifter::Create_TPitchShifter(&p, {1, 1, 1, 32000});
      TVolPan::Create_TVolPan(&vp, kOut);
      d->AddChild(s);
      p->AddChild(d);
      p->SetPitch(65536 + static_cast<int32_t>(v) * 300);  // every voice resamples
      vp->AddChild(p);
      vp->SetVolPan(20000, 40000);
      adder->AddChild(vp);
      sources.push_back(s);
      decoders.push_back(d);
      pitches.push_back(p);
      volpans.push_back(vp);
    }
  }
  // Goes from the adder down to the sources, so that no tool outlives the consumer's pointer to it
  // the wrong way round: a parent is gone before its child.
  ~Chains() {
    TAdder::Destroy_TAdder(&adder);
    for (uint32_t v = 0; v < kVoices; ++v) {
      TVolPan::Destroy_TVolPan(&volpans[v]);
      TPitchShifter::Destroy_TPitchShifter(&pitches[v]);
      Destroy_TDecoder(&decoders[v]);
      delete sources[v];
    }
  }
};

// Frames / 32000 is the audio's length in seconds; the rate flag divides that by the time spent
// and the invert flag turns it over. 3200000 frames (100 s) rendered in 2 s give 0.02, or 2% of a
// core.
void Report(benchmark::State& state, uint64_t frames) {
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(frames) / 32000.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ToolGraph64(benchmark::State& state) {
  Start();
  // Static because the sources keep a pointer to the body, and because the library may call this
  // function several times while it settles on an iteration count.
  static const std::vector<uint8_t> pcm = PcmBody();
  static const std::vector<uint8_t> ima = ImaBody();
  const bool isIma = state.range(0) == 3;
  Chains chains(static_cast<uint32_t>(state.range(0)), isIma ? &ima : &pcm, isIma ? ImaHead() : std::vector<uint8_t>());
  std::vector<int16_t> out(kBlock * 2);
  uint64_t frames = 0;
  for (auto _ : state) {
    _SND_tdstToolBufferSample b{kBlock, out.data()};
    uint32_t got = 0;
    benchmark::DoNotOptimize(chains.adder->GetDataSample(&b, &got, nullptr));
    benchmark::ClobberMemory();
    frames += kBlock;
  }
  Report(state, frames);
}
BENCHMARK(BM_ToolGraph64)->Arg(1)->Arg(3)->ArgName("codec");

// The plain loop: per voice, decode little-endian PCM, resample linearly, scale to two channels and
// add into a 32-bit sum; saturate once.
void BM_PlainDecodeAndSum64(benchmark::State& state) {
  static const std::vector<uint8_t> pcm = PcmBody();
  std::vector<int32_t> acc(kBlock * 2);
  std::vector<int16_t> out(kBlock * 2);
  std::vector<uint64_t> pos(kVoices, 0);
  uint64_t frames = 0;
  const size_t n = pcm.size() / 2;
  for (auto _ : state) {
    std::fill(acc.begin(), acc.end(), 0);
    for (uint32_t v = 0; v < kVoices; ++v) {
      // Positions have 12 fraction bits, so 4096 is one source sample per output frame. Voice 63
      // steps by 4096 + 1197 = 5293, about 1.29 samples, close to the ratio of the tool chain's
      // pitch values, 84436 / 65536.
      const uint64_t step = 4096 + v * 19;
      uint64_t p = pos[v];
      for (uint32_t i = 0; i < kBlock; ++i) {
        const size_t k = (p >> 12) % n;
        const size_t k1 = (k + 1) % n;
        const int32_t a = static_cast<int16_t>(pcm[k * 2] | pcm[k * 2 + 1] << 8);
        const int32_t b = static_cast<int16_t>(pcm[k1 * 2] | pcm[k1 * 2 + 1] << 8);
        // The widest difference, 65535, times 4095 is about 268 million, so the product fits in 32
        // bits.
        const int32_t s = a + (((b - a) * static_cast<int32_t>(p & 4095)) >> 12);
        acc[i * 2] += (s * 20000) >> 16;
        acc[i * 2 + 1] += (s * 40000) >> 16;
        p += step;
      }
      pos[v] = p;
    }
    for (uint32_t i = 0; i < kBlock * 2; ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
    benchmark::DoNotOptimize(out.data());
    frames += kBlock;
  }
  Report(state, frames);
}
BENCHMARK(BM_PlainDecodeAndSum64);

// 64 AX voices playing looped DSP-ADPCM at slightly different rates, rendered 16 frames (48 ms) at a
// time under the manual sink.
void BM_AxDspAdpcm64(benchmark::State& state) {
  Start();
  AXHostUseManualSink(true);
  AIInit(nullptr);
  AXInit();
  constexpr uint32_t kFrames = 1000;  // of 14 samples each
  uint8_t* data = static_cast<uint8_t*>(OSAllocFromMEM2ArenaLo(kFrames * 8, 32));
  for (uint32_t f = 0; f < kFrames; ++f) {
    // The header byte holds the predictor in its high half and the scale in its low half.
    // Predictors run 0 to 7 in turn, and only 1 and 4 get coefficients below, so a frame that
    // builds on earlier samples is always followed by one that does not.
    data[f * 8] = static_cast<uint8_t>(((f % 8) << 4) | 3);
    for (uint32_t i = 1; i < 8; ++i) data[f * 8 + i] = static_cast<uint8_t>((f * 31 + i * 7) & 0x77);
  }
  // AX addresses count 4-bit nibbles, 16 to a frame, hence the doubling; it is done in 32 bits, so
  // the block must lie below 0x80000000. Playback and loop begin at start + 2, past the two header
  // nibbles, and the end is the last nibble itself.
  const uint32_t start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)) * 2;
  for (uint32_t v = 0; v < kVoices; ++v) {
    AXVPB* vpb = AXAcquireVoice(10, nullptr, 0);
    AXPBADDR a{1, AX_PB_FORMAT_ADPCM, start + 2, start + kFrames * 16 - 1, start + 2};
    AXSetVoiceAddr(vpb, &a);
    AXPBADPCM d;
    std::memset(&d, 0, sizeof(d));
    d.a[1][0] = 2048;
    d.a[4][0] = 4096;
    d.a[4][1] = static_cast<uint16_t>(-2048);
    // The start address skips the first header, so the decoder has to be given that byte here.
    d.pred_scale = data[0];
    AXSetVoiceAdpcm(vpb, &d);
    AXSetVoiceSrcType(vpb, AX_SRC_TYPE_LINEAR);
    AXSetVoiceSrcRatio(vpb, 1.0f + static_cast<float>(v) * 0.01f);
    AXPBMIX m;
    std::memset(&m, 0, sizeof(m));
    m.vL = 12000;
    m.vR = 20000;
    AXSetVoiceMix(vpb, &m);
    AXSetVoiceState(vpb, AX_PB_STATE_RUN);
  }
  uint64_t frames = 0;
  for (auto _ : state) {
    AXHostRunFrames(16);
    benchmark::DoNotOptimize(AXHostTakeCapture());
    frames += 16 * AX_IN_SAMPLES_PER_FRAME;
  }
  AXQuit();
  AIReset();
  Report(state, frames);
}
BENCHMARK(BM_AxDspAdpcm64);

}  // namespace
