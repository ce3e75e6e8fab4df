// Ogg Vorbis decoding through the engine's decoder tool (512-byte reads from a byte source, 512-frame
// pulls) against a plain libvorbisfile decode of the same stream (its own reads and 16-bit output).
// Both decode 10 seconds of stereo at 32 kHz; compare the two times for the engine's share.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/os/os.h"
#include "sound/engine/graph/TOggVorbis.h"
#include "sound/engine/internalquor.h"
#include "tests/sound/engine/graph/graph_fixtures.h"
#include "tests/sound/engine/graph/ogg_fixtures.h"

namespace {

const std::vector<uint8_t>& Stream() {
  static const std::vector<uint8_t> stream = [] {
    OSInit();
    SndQuor::StartEngine();
    return ogg_test::EncodeTone(2, 32000, 320000, 0.5f);
  }();
  return stream;
}

void BM_OggThroughEngine(benchmark::State& state) {
  const std::vector<uint8_t>& ogg = Stream();
  std::vector<int16_t> buf(512 * 2);
  int64_t frames = 0;
  for (auto _ : state) {
    graph_test::ByteSource src(ogg);
    TDecoder* dec = nullptr;
    if (Create_TDecoder(&dec, {1, 1, 2, 32000}, 4) != 0) {
      state.SkipWithError("no decoder");
      return;
    }
    dec->AddChild(&src);
    for (;;) {
      _SND_tdstToolBufferSample b{512, buf.data()};
      uint32_t got = 0;
      const int32_t code = dec->GetDataSample(&b, &got, nullptr);
      frames += got;
      if (code != SND_TOOL_OK && code != SND_TOOL_END_NEAR) break;
    }
    benchmark::DoNotOptimize(buf.data());
    Destroy_TDecoder(&dec);
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OggThroughEngine)->Unit(benchmark::kMillisecond);

void BM_OggPlainVorbisfile(benchmark::State& state) {
  const std::vector<uint8_t>& ogg = Stream();
  std::vector<char> buf(512 * 4);
  int64_t frames = 0;
  for (auto _ : state) {
    ogg_test::MemoryFile f{&ogg, 0};
    OggVorbis_File vf;
    ov_callbacks cb{&ogg_test::ReadMem, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&f, &vf, nullptr, 0, cb) != 0) {
      state.SkipWithError("no stream");
      return;
    }
    int section = 0;
    for (;;) {
      const long n = ov_read(&vf, buf.data(), static_cast<int>(buf.size()), 0, 2, 1, &section);
      if (n <= 0) break;
      frames += n / 4;
    }
    benchmark::DoNotOptimize(buf.data());
    ov_clear(&vf);
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OggPlainVorbisfile)->Unit(benchmark::kMillisecond);

}  // namespace
