// One allocator on the game-shaped load of the memory benchmark, without the benchmark library, for
// profilers: "memory_profile <dl|host|mi> [class]". Without a class it prints the cycles per request of
// each class (small below 512 B, medium to 4 KiB, large above; allocation and free apart), measured
// with the time-stamp counter around every request less the counter's own cost. With a class (0-5:
// small, medium, large allocations, then their frees; 6: all) it runs under callgrind, collecting only the
// requests of that class (run with --collect-atstart=no). With "peak" (dl only) it prints the footprint
// where the live bytes peak, pass after pass over 200 passes.
#include <dlfcn.h>
#include <valgrind/callgrind.h>
#include <x86intrin.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/framework/game_trace.h"
#include "framework/initializer.h"
#include "framework/memallocdl283.h"
#include "framework/memsyspage.h"

namespace {

using memory_bench::Op;

int ClassOf(uint32_t size) { return size < 512 ? 0 : size <= 4096 ? 1 : 2; }

inline uint64_t Stamp() {
  unsigned aux;
  _mm_lfence();
  const uint64_t t = __rdtscp(&aux);
  _mm_lfence();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <dl|host|mi> [class 0-5]\n", argv[0]);
    return 2;
  }
  Quor::StartEngine();
  void* (*alloc)(size_t) = nullptr;
  void (*release)(void*) = nullptr;
  static Quor::MemAllocDl283* dl = nullptr;
  if (std::strcmp(argv[1], "dl") == 0) {
    dl = new Quor::MemAllocDl283(Quor::MemSysPage::pRef);
    alloc = [](size_t n) { return dl->Alloc(static_cast<uint32_t>(n)); };
    release = [](void* p) { dl->Free(p); };
  } else if (std::strcmp(argv[1], "host") == 0) {
    alloc = std::malloc;
    release = std::free;
  } else {
    void* lib = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return 1;
    alloc = reinterpret_cast<void* (*)(size_t)>(dlsym(lib, "mi_malloc"));
    release = reinterpret_cast<void (*)(void*)>(dlsym(lib, "mi_free"));
  }
  const int only = argc > 2 ? std::atoi(argv[2]) : -1;
  const bool footprints = argc > 2 && std::strcmp(argv[2], "peak") == 0;
  const memory_bench::Trace trace = memory_bench::MakeGameTrace();
  const std::vector<Op>& ops = trace.ops;
  std::vector<void*> blocks(trace.slots, nullptr);
  std::vector<uint32_t> sizes(trace.slots, 0);
  std::vector<uint8_t> cls(ops.size());
  for (size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    if (op.size != 0) sizes[op.slot] = op.size;
    cls[i] = static_cast<uint8_t>(ClassOf(sizes[op.slot]) + (op.size == 0 ? 3 : 0));
  }
  if (footprints && dl != nullptr) {
    // The allocator's footprint where the live bytes peak, pass after pass.
    const size_t peakOp = trace.peakOp - 1;
    for (int pass = 0; pass < 200; ++pass) {
      for (size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        memory_bench::Apply(op, blocks.data(), alloc, release);
        if (i == peakOp) std::printf("%zu ", dl->GetFootprint() / 1024);
      }
    }
    std::printf("\n");
    return 0;
  }
  if (only >= 0) {
    // Passes as the benchmark runs them, the last collected: the first ones bring the heap to the state
    // it keeps.
    constexpr int kCollectedPass = 9;
    for (int pass = 0; pass < kCollectedPass + 1; ++pass) {
      for (size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        const bool on = pass == kCollectedPass && (cls[i] == only || only == 6);
        if (on) CALLGRIND_TOGGLE_COLLECT;
        memory_bench::Apply(op, blocks.data(), alloc, release);
        if (on) CALLGRIND_TOGGLE_COLLECT;
      }
    }
    return 0;
  }
  // The counter's own cost, the least of many empty pairs.
  uint64_t empty = ~0ull;
  for (int i = 0; i < 10000; ++i) {
    const uint64_t a = Stamp();
    const uint64_t b = Stamp();
    if (b - a < empty) empty = b - a;
  }
  constexpr int kPasses = 9;
  double best[6];
  for (double& b : best) b = 1e300;
  uint64_t count[6] = {};
  for (int pass = 0; pass < kPasses; ++pass) {
    uint64_t cycles[6] = {};
    for (size_t i = 0; i < ops.size(); ++i) {
      const Op& op = ops[i];
      const uint64_t a = Stamp();
      memory_bench::Apply(op, blocks.data(), alloc, release);
      const uint64_t b = Stamp();
      cycles[cls[i]] += b - a - (b - a > empty ? empty : b - a);
      if (pass == 0) ++count[cls[i]];
    }
    for (int c = 0; c < 6; ++c) {
      const double per = static_cast<double>(cycles[c]) / static_cast<double>(count[c]);
      if (per < best[c]) best[c] = per;
    }
  }
  static const char* const kNames[6] = {"alloc small", "alloc medium", "alloc large",
                                        "free small",  "free medium",  "free large"};
  double total = 0;
  for (int c = 0; c < 6; ++c) total += best[c] * static_cast<double>(count[c]);
  for (int c = 0; c < 6; ++c) {
    std::printf("%-13s %7llu requests %7.1f cycles each, %4.1f%% of the time\n", kNames[c],
                static_cast<unsigned long long>(count[c]), best[c],
                100.0 * best[c] * static_cast<double>(count[c]) / total);
  }
  std::printf("all           %7zu requests %7.1f cycles each (best pass per class)\n", ops.size(),
              total / static_cast<double>(ops.size()));
  return 0;
}
