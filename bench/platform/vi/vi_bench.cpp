// The cost of a retrace that shows a frame, headless (no backend shows frames): a new frame that
// keeps the top of the one before (the demo's song frames keep about a quarter), and the same picture
// again from the other buffer. The anchor is one plain copy of the frame buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/os/os.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_testing.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 448;
constexpr size_t kBytes = size_t{kWidth} * kHeight * 2;

void Start() {
  static bool started = [] {
    OSInit();
    VIHostUseManualRetrace(true);
    VIInit();
    GXRenderModeObj mode = GXNtsc480IntDf;
    mode.fbWidth = kWidth, mode.xfbHeight = kHeight;
    VIConfigure(&mode);
    VISetBlack(false);
    return true;
  }();
  (void)started;
}

// Two buffers shown in turn; `keep` leading bytes the same in both, the rest different.
void Retraces(benchmark::State& state, size_t keep) {
  Start();
  std::vector<uint8_t> a(kBytes, 0x40), b(kBytes, 0x40);
  for (size_t i = keep; i < kBytes; ++i) b[i] = static_cast<uint8_t>(0x80 + (i & 15));
  uint8_t* buffers[2] = {a.data(), b.data()};
  int turn = 0;
  for (auto _ : state) {
    VISetNextFrameBuffer(buffers[turn]);
    VIFlush();
    VIHostRetrace();
    turn ^= 1;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_RetraceNewFrame(benchmark::State& state) { Retraces(state, kBytes / 4); }
BENCHMARK(BM_RetraceNewFrame);

void BM_RetraceSameFrame(benchmark::State& state) { Retraces(state, kBytes); }
BENCHMARK(BM_RetraceSameFrame);

void BM_AnchorFrameCopy(benchmark::State& state) {
  std::vector<uint8_t> src(kBytes, 0x40), dst(kBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kBytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
    src[0] ^= 1;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}
BENCHMARK(BM_AnchorFrameCopy);

}  // namespace

BENCHMARK_MAIN();
