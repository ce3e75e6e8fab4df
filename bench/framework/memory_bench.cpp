// The framework's allocators against the host C library on a game-shaped load: requests of 16 B to
// 64 KiB, most freed within a few requests, some kept for long; and the 24-byte records of the
// fixed-size allocator. Each run reports its throughput and, as "peak_kb", the memory the allocator
// held from its provider (or the C library from the system) when the load's live bytes peaked, the most
// over the run's passes; "peak_mean_kb" is its mean over them, which does not move with the number of
// passes as the most does (by a granule or two).
// mimalloc, where installed, runs beside them as a second anchor; it is loaded privately so that the
// process's malloc stays the C library's. It commits far more than it touches, so its memory is the
// process's resident memory that it added, after it has returned what it held from the runs before.
// For the records, the C library's memory is the bytes its chunks in use hold: its heap keeps what the
// runs before freed, and serves the records from that without growing.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/framework/game_trace.h"
#include "framework/MEMdyn.h"
#include "framework/initializer.h"
#include "framework/memallocdl283.h"
#include "framework/memallocfixed.h"
#include "framework/memsyspage.h"

namespace {

void EnsureStarted() {
  static const bool started = (Quor::StartEngine(), true);
  (void)started;
}

using memory_bench::Op;
using memory_bench::Trace;

const Trace& GameTrace() {
  static const Trace trace = memory_bench::MakeGameTrace();
  return trace;
}

// The process's resident memory.
size_t ResidentBytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  unsigned long size = 0, resident = 0;
  const int got = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return got == 2 ? static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// mimalloc's entry points, or null when it is not installed.
struct Mimalloc {
  void* (*malloc)(size_t) = nullptr;
  void (*free)(void*) = nullptr;
  void (*collect)(bool) = nullptr;
  bool Found() const { return malloc && free && collect; }
  // Gives back to the system what mimalloc holds unused, so that what it touches next shows.
  void Collect() const { collect(true); }
};

const Mimalloc& Mi() {
  static const Mimalloc mi = [] {
    Mimalloc m;
    void* lib = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return m;
    m.malloc = reinterpret_cast<void* (*)(size_t)>(dlsym(lib, "mi_malloc"));
    m.free = reinterpret_cast<void (*)(void*)>(dlsym(lib, "mi_free"));
    m.collect = reinterpret_cast<void (*)(bool)>(dlsym(lib, "mi_collect"));
    return m;
  }();
  return mi;
}

size_t HostFootprint() {
  const struct mallinfo2 m = mallinfo2();
  return m.arena + m.hblkhd;
}

size_t HostInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

template <class AllocFn, class FreeFn, class FootprintFn>
void RunTrace(benchmark::State& state, AllocFn alloc, FreeFn release, FootprintFn footprint) {
  // The trace and the harness's own blocks live in the framework's banks, so that the host C library's
  // heap holds nothing before its run.
  EnsureStarted();
  const Trace& t = GameTrace();
  std::vector<void*> blocks(t.slots, nullptr);
  size_t peakBytes = 0;
  double sumBytes = 0;
  size_t passes = 0;
  // Benchmark calls this several times: the base is what was held before the first call.
  static size_t firstBase = footprint();
  const size_t base = firstBase;
  for (auto _ : state) {
    for (size_t i = 0; i < t.ops.size(); ++i) {
      const Op& op = t.ops[i];
      memory_bench::Apply(op, blocks.data(), alloc, release);
      if (i + 1 == t.peakOp) {
        const size_t now = footprint();
        if (now > base && now - base > peakBytes) peakBytes = now - base;
        sumBytes += static_cast<double>(now > base ? now - base : 0);
        ++passes;
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * t.ops.size()));
  if (peakBytes != 0) {
    state.counters["peak_kb"] = static_cast<double>(peakBytes) / 1024.0;
    state.counters["peak_mean_kb"] = sumBytes / static_cast<double>(passes) / 1024.0;
  }
  state.counters["live_kb"] = static_cast<double>(t.peakLive) / 1024.0;
}

void BM_GameLoad_HostMalloc(benchmark::State& state) {
  RunTrace(
      state, [](uint32_t n) { return std::malloc(n); }, [](void* p) { std::free(p); }, HostFootprint);
}

void BM_GameLoad_Mimalloc(benchmark::State& state) {
  if (!Mi().Found()) {
    state.SkipWithError("mimalloc is not installed");
    return;
  }
  Mi().Collect();
  RunTrace(
      state, [](uint32_t n) { return Mi().malloc(n); }, [](void* p) { Mi().free(p); }, ResidentBytes);
}

void BM_GameLoad_DefaultAllocator(benchmark::State& state) {
  EnsureStarted();
  Quor::MemAllocDl283 a(Quor::MemSysPage::pRef);
  RunTrace(
      state, [&](uint32_t n) { return a.Alloc(n); }, [&](void* p) { a.Free(p); },
      [&] { return a.GetFootprint(); });
}

// The default allocator also serves the harness and the trace itself: its memory is the fresh
// allocator's above, only the throughput is measured here.
void BM_GameLoad_MEM_p_Alloc(benchmark::State& state) {
  RunTrace(
      state, [](uint32_t n) { return _MEM_p_Alloc(n, nullptr); }, [](void* p) { _MEM_Free(p); },
      [] { return size_t{0}; });
}

// 24-byte records: a pool of 20,000 that churns by random replacement.
template <class AllocFn, class FreeFn, class FootprintFn>
void RunRecords(benchmark::State& state, AllocFn alloc, FreeFn release, FootprintFn footprint) {
  EnsureStarted();
  constexpr size_t kPool = 20000;
  std::vector<void*> pool(kPool, nullptr);
  std::vector<uint32_t> picks(1 << 16);
  std::mt19937 rng(5);
  for (uint32_t& p : picks) p = rng() % kPool;
  const size_t base = footprint();
  for (void*& p : pool) p = alloc();
  const size_t now = footprint();
  const size_t held = now > base ? now - base : 0;
  size_t k = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      void*& slot = pool[picks[k++ & 0xFFFF]];
      release(slot);
      slot = alloc();
      static_cast<char*>(slot)[0] = 1;
    }
  }
  for (void* p : pool) release(p);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2000));
  state.counters["peak_kb"] = static_cast<double>(held) / 1024.0;
}

void BM_Records24_HostMalloc(benchmark::State& state) {
  RunRecords(
      state, [] { return std::malloc(24); }, [](void* p) { std::free(p); }, HostInUse);
}

void BM_Records24_Mimalloc(benchmark::State& state) {
  if (!Mi().Found()) {
    state.SkipWithError("mimalloc is not installed");
    return;
  }
  Mi().Collect();
  RunRecords(
      state, [] { return Mi().malloc(24); }, [](void* p) { Mi().free(p); }, ResidentBytes);
}

void BM_Records24_FixedAllocator(benchmark::State& state) {
  EnsureStarted();
  Quor::MemAllocFixed fixed(24, 8, Quor::MemSysPage::pRef);
  RunRecords(
      state, [&] { return fixed.Alloc(); }, [&](void* p) { fixed.Free(p); },
      [&] { return static_cast<size_t>(fixed.m_SystemBytes); });
}

void BM_Records24_DefaultAllocator(benchmark::State& state) {
  EnsureStarted();
  Quor::MemAllocDl283 a(Quor::MemSysPage::pRef);
  RunRecords(
      state, [&] { return a.Alloc(24); }, [&](void* p) { a.Free(p); }, [&] { return a.GetFootprint(); });
}

// The engine's path for the records: the memory lock, the page map's owner lookup and the default
// allocator, which also serves the harness (only the throughput is measured).
void BM_Records24_MEM_p_Alloc(benchmark::State& state) {
  RunRecords(
      state, [] { return _MEM_p_Alloc(24, nullptr); }, [](void* p) { _MEM_Free(p); },
      [] { return size_t{0}; });
}

}  // namespace

BENCHMARK(BM_GameLoad_HostMalloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameLoad_Mimalloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameLoad_DefaultAllocator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameLoad_MEM_p_Alloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Records24_HostMalloc);
BENCHMARK(BM_Records24_Mimalloc);
BENCHMARK(BM_Records24_FixedAllocator);
BENCHMARK(BM_Records24_DefaultAllocator);
BENCHMARK(BM_Records24_MEM_p_Alloc);
