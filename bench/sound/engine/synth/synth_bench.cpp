// The synthesis graph pulled offline in 512-frame blocks at 32 kHz: an impact (tic through a modal bank
// of n harmonics, plus the doubly filtered impact noise) kept ringing, against real time. The counter
// "realtime" is how many seconds of sound one second of this machine makes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/os/os.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/graph/TAdder.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/synth/SynthGenerators.h"
#include "sound/engine/synth/SynthPath.h"
#include "sound/engine/synth/SynthResonators.h"
#include "tests/sound/engine/sound_engine_once.h"

namespace {

// The third value is the channel count and the fourth the sample rate. At this rate a block of 512
// frames lasts 16 ms.
constexpr _SND_tdstToolFormat kMono{1, 1, 1, 32000};
constexpr uint32_t kBlock = 512;

void Start() { sound_test::StartEngineOnce(); }

// Builds the graph by hand: the tic feeds the resonator, and the resonator and the noise feed the
// mixer. Pulling one block from the mixer therefore runs all of them.
void BM_SynthImpact(benchmark::State& state) {
  Start();
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  std::vector<_tdstSynthHarmonic> modes;
  // Harmonics are multiples of 222.2 Hz with weights falling as 1/(i + 1): the fourth is 888.8 Hz
  // at 0.25. With 64 of them the highest is 14,220.8 Hz, still under half the sample rate.
  for (uint32_t i = 0; i < n; ++i) modes.push_back({220.0f * (i + 1) * 1.01f, 1.0f / (i + 1), 0.0f});
  // The list points into the vector's storage, so the vector must be complete before this line and
  // must not grow afterwards.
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
  // The id returned for the tic is what SetParam needs to address that input of the resonator.
  const int32_t id = resonator->AddChild(tic, &list);
  resonator->SetParam(id, 0.5f, &list);
  mixer->AddChild(resonator);
  mixer->AddChild(noise);
  std::vector<int16_t> out(kBlock);
  // Counting from 0 puts a hit in the very first block. The next comes 32 blocks later, after
  // 16,384 frames or 0.512 s of sound.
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
  // Each pass makes 512 / 32000 s of sound, so 1000 passes count as 16 s, divided by the time they
  // took.
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / 32000.0,
                                                  benchmark::Counter::kIsRate);
  // Tools are destroyed from the output back to the sources, so no tool is left holding a child
  // that is already gone.
  TAdder::Destroy_TAdder(&mixer);
  TMultiModalResonator::Destroy_TMultiModalResonator(resonator);
  TTicGenerator::Destroy_TTicGenerator(tic);
  TImpactNoiseGenerator::Destroy_TImpactNoiseGenerator(noise);
}
BENCHMARK(BM_SynthImpact)->Arg(4)->Arg(16)->Arg(64);

// Writes the most significant byte first whatever the host's byte order: 32000 is 0x7D00 and
// becomes 00 00 7D 00. There is no bounds check, so the caller must leave four bytes from the
// offset.
void PutBE32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v >> 24);
  out[at + 1] = static_cast<uint8_t>(v >> 16);
  out[at + 2] = static_cast<uint8_t>(v >> 8);
  out[at + 3] = static_cast<uint8_t>(v);
}

// Copying the bytes gives the float's bit pattern without breaking the aliasing rules; 0.5f gives
// 0x3F000000. A plain conversion would give the truncated number instead.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// A synthesis resource object: n harmonics, impact noise on, at 32 kHz mono.
std::vector<uint8_t> SynthObject(uint32_t n) {
  const std::vector<float> coefs = {1.0f, -0.9f, 0.2f};
  // The size must match what is written below: 40 bytes, a 128-byte head, then 4 bytes for each
  // filter coefficient and 12 for each harmonic. For 16 harmonics that is 168 + 4 * 51 = 372
  // bytes.
  std::vector<uint8_t> o(40 + 128 + 4 * (coefs.size() + 3 * n), 0);
  PutBE32(o, 32, 0x20000000u);  // resource
  PutBE32(o, 36, 2);
  uint8_t* head = o.data() + 40;
  // The head is built in its own buffer so its offsets count from 0, then copied in behind the
  // first 40 bytes.
  std::vector<uint8_t> h(128, 0);
  PutBE32(h, 4, 9);
  PutBE32(h, 28, 1);
  PutBE32(h, 44, Bits(0.5f));
  PutBE32(h, 48, Bits(0.002f));
  PutBE32(h, 60, Bits(-6.0f));
  PutBE32(h, 64, Bits(-60.0f));
  PutBE32(h, 68, Bits(0.5f));
  // These two counts describe the arrays after the head and must agree with the loops that write
  // them.
  PutBE32(h, 80, n);
  PutBE32(h, 84, static_cast<uint32_t>(coefs.size()));
  PutBE32(h, 88, 1);
  PutBE32(h, 92, 32000);
  std::memcpy(head, h.data(), 128);
  size_t at = 40 + 128;
  // The expression advances the offset but yields its old value, so the three coefficients land at
  // 168, 172 and 176 and the first harmonic starts at 180.
  for (float c : coefs) PutBE32(o, (at += 4) - 4, Bits(c));
  for (uint32_t i = 0; i < n; ++i) {
    PutBE32(o, (at += 4) - 4, Bits(220.0f * (i + 1) * 1.01f));
    PutBE32(o, (at += 4) - 4, Bits(1.0f / (i + 1)));
    PutBE32(o, (at += 4) - 4, Bits(-3.0f));
  }
  return o;
}

// The whole synthesis path (tic and impact noise, resonator, synthesis mixer, pitch, volume and pan,
// fader) into a stereo 32 kHz output, with a hit every 32 blocks.
void BM_SynthPathImpact(benchmark::State& state) {
  Start();
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  // Adding the harmonic count gives each benchmark argument its own object id; 16 uses 0x5010.
  const uint32_t id = 0x5000 + n;
  const std::vector<uint8_t> object = SynthObject(n);
  Rulo::ObjManager()->LoadObject(id, object.data(), static_cast<uint32_t>(object.size()));
  const SndResourceHandle res(Rulo::ObjManager()->GetObjectHandle(id));
  _SoundParam param;
  // Clearing the structure first leaves every field not set below at zero.
  std::memset(&param, 0, sizeof param);
  param.rPitch = 0x10000;
  param.ucPan = 64;
  param.ulFlags = 1;
  const RULOFXCHAININFO chain;
  const _SND_tdstToolFormat stereo{1, 1, 2, 32000};
  SynthPath* path = nullptr;
  if (Create_SynthPath(path, &stereo, res, &param, &chain) != 0) {
    state.SkipWithError("no synthesis path");
    return;
  }
  CTool* last = path->GetLastTool(0);
  // Room for 512 stereo frames, which is 1024 samples.
  std::vector<int16_t> out(2 * kBlock);
  uint64_t blocks = 0;
  for (auto _ : state) {
    if (blocks++ % 32 == 0) path->StartImpacting({0, 0, 0.9f});
    _SND_tdstToolBufferSample request{kBlock, out.data()};
    uint32_t produced = 0;
    benchmark::DoNotOptimize(last->GetDataSample(&request, &produced, nullptr));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / 32000.0,
                                                  benchmark::Counter::kIsRate);
  // Destroy_Path takes the address of a CPath pointer, and the address of a SynthPath pointer does
  // not convert to that, hence the extra variable.
  CPath* base = path;
  Destroy_Path(&base);
}
BENCHMARK(BM_SynthPathImpact)->Arg(16);

}  // namespace
