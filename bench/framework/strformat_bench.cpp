// The framework formatter against the C library's on the framework's typical texts.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "framework/strformat.h"

namespace {

// Both runs of this pair must keep the same format and arguments to stay comparable. The text
// comes to 52 characters, "gcdvd:/Data/World.bf: read 2048 of 65536 at 00001234", so the buffer
// never cuts it.
void BM_QuorIntegersAndText(benchmark::State& state) {
  char buffer[256];
  for (auto _ : state) {
    benchmark::DoNotOptimize(Quor::StrFormat::snprintf(buffer, sizeof buffer, "%s%s: read %d of %u at %08X",
                                                       "gcdvd:", "/Data/World.bf", 2048, 65536u, 0x1234u));
  }
}
BENCHMARK(BM_QuorIntegersAndText);

void BM_LibcIntegersAndText(benchmark::State& state) {
  char buffer[256];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%s%s: read %d of %u at %08X",
                                           "gcdvd:", "/Data/World.bf", 2048, 65536u, 0x1234u));
  }
}
BENCHMARK(BM_LibcIntegersAndText);

void BM_QuorFloat(benchmark::State& state) {
  char buffer[64];
  double v = 1234.5678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Quor::StrFormat::snprintf(buffer, sizeof buffer, "%.3f", v));
    // The step is one unit of the last printed decimal, so the text changes from pass to pass:
    // 1234.568, then 1234.569. The C library's run takes the same steps from the same start.
    v += 0.001;
  }
}
BENCHMARK(BM_QuorFloat);

void BM_LibcFloat(benchmark::State& state) {
  char buffer[64];
  double v = 1234.5678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.3f", v));
    v += 0.001;
  }
}
BENCHMARK(BM_LibcFloat);

// Has no C library counterpart, since standard printf knows no matrix conversion. The array is
// passed as a pointer, so its sixteen elements, 0 to 7.5 in halves, stay floats and are not
// promoted to double as single variadic arguments would be.
void BM_QuorMatrix44(benchmark::State& state) {
  char buffer[256];
  float m[16];
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i) * 0.5f;
  for (auto _ : state) benchmark::DoNotOptimize(Quor::StrFormat::snprintf(buffer, sizeof buffer, "%m44f", m));
}
BENCHMARK(BM_QuorMatrix44);

}  // namespace
