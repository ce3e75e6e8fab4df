// The framework's hashes on file paths and on 4 KB buffers.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/hash.h"

namespace {

// An array rather than a pointer, so that sizeof gives its 54 characters plus the terminator;
// through a pointer the lengths passed below would be wrong.
const char kPath[] = "gcdvd:/Data/Worlds/Level03/World_Level03_Background.bf";

void BM_CrcPath(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Quor::Hash::CRC(kPath));
}
BENCHMARK(BM_CrcPath);

void BM_DobbsPath(benchmark::State& state) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(kPath);
  // The length leaves out the terminator, so the same 54 characters are hashed as in the CRC run,
  // which is given no length.
  for (auto _ : state) benchmark::DoNotOptimize(Quor::Hash::Dobbs(bytes, sizeof kPath - 1));
}
BENCHMARK(BM_DobbsPath);

void BM_FastPath(benchmark::State& state) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(kPath);
  for (auto _ : state) benchmark::DoNotOptimize(Quor::Hash::Fast(bytes, sizeof kPath - 1));
}
BENCHMARK(BM_FastPath);

// The bytes run 1 to 251 and repeat, so none is zero before the last, which is set to 0: the
// buffer is then also a C string of 4095 characters, as CRC needs, having no length argument. A
// zero earlier on would end that string short and make the reported throughput too high.
std::vector<unsigned char> Buffer() {
  std::vector<unsigned char> data(4096);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(1 + i % 251);
  data.back() = 0;
  return data;
}

void BM_Crc4K(benchmark::State& state) {
  const auto data = Buffer();
  for (auto _ : state) benchmark::DoNotOptimize(Quor::Hash::CRC(reinterpret_cast<const char*>(data.data())));
  // One byte less than in the two runs below, which are given the length and hash the closing zero
  // too.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4095);
}
BENCHMARK(BM_Crc4K);

void BM_Dobbs4K(benchmark::State& state) {
  const auto data = Buffer();
  for (auto _ : state) benchmark::DoNotOptimize(Quor::Hash::Dobbs(data.data(), 4096));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_Dobbs4K);

void BM_Fast4K(benchmark::State& state) {
  const auto data = Buffer();
  for (auto _ : state) benchmark::DoNotOptimize(Quor::Hash::Fast(data.data(), 4096));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_Fast4K);

}  // namespace
