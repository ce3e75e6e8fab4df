// The game-shaped load of the memory benchmarks: 200,000 allocations of log-uniform sizes from 16 B to
// 64 KiB, skewed towards small, each freed after a short life (1-16 requests) or, one in twenty, a long
// one, over a fixed set of slots.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace memory_bench {

struct Op {
  uint32_t slot;  // which live block
  uint32_t size;  // 0: free the slot
};

struct Trace {
  std::vector<Op> ops;
  size_t slots = 0;
  size_t peakOp = 0;  // one past the allocation where the live bytes peak
  size_t peakLive = 0;
};

// Carries out one request of a trace: frees the slot's block, or allocates one and touches it.
template <class AllocFn, class FreeFn>
inline void Apply(const Op& op, void** blocks, AllocFn alloc, FreeFn release) {
  if (op.size == 0) {
    release(blocks[op.slot]);
  } else {
    void* p = alloc(op.size);
    static_cast<char*>(p)[0] = 1;
    blocks[op.slot] = p;
  }
}

inline Trace MakeGameTrace() {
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
}

}  // namespace memory_bench
