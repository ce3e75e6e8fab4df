// The framework's allocators against the host C library on a game-shaped load: requests of 16 B to
// 64 KiB, most freed within a few requests, some kept for long; and the 24-byte records of the
// fixed-size allocator. Each run reports its throughput and, as "peak_kb", the memory the allocator
// held from its provider (or the C library from the system) when the load's live bytes peaked, the most
// over the run's passes; "peak_mean_kb" is its mean over them, which does not move with the number of
// passes as the most does (by a granule or two).
// mimalloc, where installed, runs beside them as a second anchor; it is loaded privately so that the
// process's malloc stays the C library's.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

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

struct Op {
  uint32_t slot;  // which live block
  uint32_t size;  // 0: free the slot
};

// A trace over a fixed number of slots: each allocation is freed after a short or a long life.
struct Trace {
  std::vector<Op> ops;
  size_t slots = 0;
  size_t peakOp = 0;
  size_t peakLive = 0;
};

const Trace& GameTrace() {
  static const Trace trace = [] {
    Trace t;
    std::mt19937 rng(2026);
    constexpr int kAllocs = 200000;
    std::vector<std::vector<uint32_t>> freesAt(kAllocs * 2 + 20000);
    std::vector<uint32_t> freeSlots;
    uint32_t nextSlot = 0;
    size_t live = 0, peak = 0;
    std::vector<uint32_t> sizeOf;
    size_t time = 0;
    for (int i = 0; i < kAllocs; ++i, ++time) {
      for (uint32_t s : freesAt[time]) {
        t.ops.push_back({s, 0});
        live -= sizeOf[s];
        freeSlots.push_back(s);
      }
      // Log-uniform sizes from 16 B to 64 KiB, skewed towards small.
      const double e = std::pow(std::uniform_real_distribution<double>(0, 1)(rng), 2.0);
      const uint32_t size = static_cast<uint32_t>(16.0 * std::pow(4096.0, e));
      uint32_t slot;
      if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
      } else {
        slot = nextSlot++;
        sizeOf.push_back(0);
      }
      sizeOf[slot] = size;
      live += size;
      t.ops.push_back({slot, size});
      if (live > peak) {
        peak = live;
        t.peakOp = t.ops.size();
      }
      const bool longLived = rng() % 100 < 5;
      const size_t life = longLived ? 5000 + rng() % 20000 : 1 + rng() % 16;
      freesAt[time + life].push_back(slot);
    }
    for (size_t when = time; when < freesAt.size(); ++when) {
      for (uint32_t s : freesAt[when]) t.ops.push_back({s, 0});
    }
    t.slots = nextSlot;
    t.peakLive = peak;
    return t;
  }();
  return trace;
}

// mimalloc's entry points, or null when it is not installed.
struct Mimalloc {
  void* (*malloc)(size_t) = nullptr;
  void (*free)(void*) = nullptr;
  void (*processInfo)(size_t*, size_t*, size_t*, size_t*, size_t*, size_t*, size_t*, size_t*) = nullptr;
  bool Found() const { return malloc && free && processInfo; }
  size_t Committed() const {
    size_t elapsed, user, sys, rss, peakRss, commit = 0, peakCommit, faults;
    processInfo(&elapsed, &user, &sys, &rss, &peakRss, &commit, &peakCommit, &faults);
    return commit;
  }
};

const Mimalloc& Mi() {
  static const Mimalloc mi = [] {
    Mimalloc m;
    void* lib = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return m;
    m.malloc = reinterpret_cast<void* (*)(size_t)>(dlsym(lib, "mi_malloc"));
    m.free = reinterpret_cast<void (*)(void*)>(dlsym(lib, "mi_free"));
    m.processInfo = reinterpret_cast<decltype(m.processInfo)>(dlsym(lib, "mi_process_info"));
    return m;
  }();
  return mi;
}

size_t HostFootprint() {
  const struct mallinfo2 m = mallinfo2();
  return m.arena + m.hblkhd;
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
      if (op.size == 0) {
        release(blocks[op.slot]);
      } else {
        void* p = alloc(op.size);
        static_cast<char*>(p)[0] = 1;
        blocks[op.slot] = p;
      }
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
  RunTrace(
      state, [](uint32_t n) { return Mi().malloc(n); }, [](void* p) { Mi().free(p); },
      [] { return Mi().Committed(); });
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
      state, [] { return std::malloc(24); }, [](void* p) { std::free(p); }, HostFootprint);
}

void BM_Records24_Mimalloc(benchmark::State& state) {
  if (!Mi().Found()) {
    state.SkipWithError("mimalloc is not installed");
    return;
  }
  RunRecords(
      state, [] { return Mi().malloc(24); }, [](void* p) { Mi().free(p); }, [] { return Mi().Committed(); });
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
