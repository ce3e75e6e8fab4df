/*
 * Drives the allocators with random allocations, reallocations and frees while a shadow list keeps
 * the address, size and byte pattern of each live block. RunShadowed does the work and counts
 * failures instead of asserting, so the same routine serves one thread or several. The tests join
 * their threads first, then check the surviving blocks for damage and overlap and free them. One
 * fixture shrinks the first bank so that blocks spill into the second, and the last test deletes a
 * private allocator that still has live blocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "framework/MEMdyn.h"
#include "framework/memallocdl283.h"
#include "framework/memhook.h"
#include "framework/mempagemarker.h"
#include "framework/memsecondarypagealloc.h"
#include "framework/switcherhook.h"
#include "mem_fixture.h"

namespace {

// Byte i of a block holds fill + i modulo 256: with a fill of 250, byte 10 is 4. A stray write or
// a badly shifted copy breaks the pattern.
struct Block {
  uint8_t* p;
  uint32_t size;
  uint8_t fill;
};

bool Intact(const Block& b) {
  for (uint32_t i = 0; i < b.size; ++i) {
    if (b.p[i] != static_cast<uint8_t>(b.fill + i)) return false;
  }
  return true;
}

void Fill(Block& b) {
  for (uint32_t i = 0; i < b.size; ++i) b.p[i] = static_cast<uint8_t>(b.fill + i);
}

// Mostly small, some mid-sized, a few direct-sized requests.
uint32_t PickSize(std::mt19937& rng) {
  // Of 100 requests about 70 are 0 to 255 bytes, 25 are 256 to 16255, 4 are 16000 to 85999 and one
  // is 262144 to 393215. Zero is a possible size, and the callers have to cope with it.
  const uint32_t r = rng() % 100;
  if (r < 70) return rng() % 256;
  if (r < 95) return 256 + rng() % 16000;
  if (r < 99) return 16000 + rng() % 70000;
  return 0x40000 + rng() % 0x20000;
}

// Alloc, realloc and free through the engine functions against a shadow of every live block.
bool OwnedByUs(const void* p) {
  Quor::MemInterface* owner = Quor::MemPageMarker::pRef->GetAllocatorFromData(p);
  // The null check matters when there is no second-bank allocator: an unmarked page would
  // otherwise compare equal to the null that GetMEM2Allocator returns.
  return owner != nullptr && (owner == Quor::MemDefaultAllocator::pRef || owner == GetMEM2Allocator());
}

// Each caller passes its own list and counters, so threads share only the allocators. Blocks still
// in the list at the end belong to the caller, who must free them. inMem2 may be null.
void RunShadowed(uint32_t seed, int steps, std::vector<Block>* live, int* failures, int* inMem2 = nullptr) {
  std::mt19937 rng(seed);
  for (int step = 0; step < steps; ++step) {
    const uint32_t op = rng() % 10;
    // Values 0 to 4 allocate, 5 and 6 reallocate, 7 to 9 free. With 300 blocks live, 0 to 4 free
    // as well, which caps the list. An empty list always allocates, so the modulo by its size
    // below never divides by zero.
    if (live->size() < 300 && (op < 5 || live->empty())) {
      Block b{nullptr, PickSize(rng), static_cast<uint8_t>(rng())};
      b.p = static_cast<uint8_t*>(_MEM_p_Alloc(b.size, "stress"));
      // A request for zero bytes must also give a block, so null counts as a failure for any size.
      if (b.p == nullptr) {
        ++*failures;
        continue;
      }
      if (!OwnedByUs(b.p)) ++*failures;
      if (inMem2 != nullptr && GetMEM2Allocator() != nullptr &&
          Quor::MemPageMarker::pRef->GetAllocatorFromData(b.p) == GetMEM2Allocator()) {
        ++*inMem2;
      }
      if ((reinterpret_cast<uintptr_t>(b.p) & 15) != 0) ++*failures;
      Fill(b);
      live->push_back(b);
    } else if (op < 7 && op >= 5) {
      const size_t k = rng() % live->size();
      Block& b = (*live)[k];
      if (!Intact(b)) ++*failures;
      const uint32_t size = PickSize(rng);
      uint8_t* q = static_cast<uint8_t*>(_MEM_p_Realloc(b.p, size));
      if (size == 0) {  // a reallocation to nothing frees the block
        if (q != nullptr) ++*failures;
        (*live)[k] = live->back();
        live->pop_back();
        continue;
      }
      // After a failed reallocation the old block is still valid, so it stays in the list with its
      // old size and pattern.
      if (q == nullptr) {
        ++*failures;
        continue;
      }
      // Only the shorter length survives a reallocation: going from 100 to 300 bytes checks 100,
      // going from 300 to 100 also checks 100. The rest is undefined until Fill writes the pattern
      // over the new size.
      const uint32_t kept = std::min(size, b.size);
      for (uint32_t i = 0; i < kept; ++i) {
        if (q[i] != static_cast<uint8_t>(b.fill + i)) {
          ++*failures;
          break;
        }
      }
      b.p = q;
      b.size = size;
      Fill(b);
    } else {
      const size_t i = rng() % live->size();
      if (!Intact((*live)[i])) ++*failures;
      // The block is freed before the last entry overwrites its slot, which would lose the
      // pointer.
      _MEM_Free((*live)[i].p);
      (*live)[i] = live->back();
      live->pop_back();
    }
  }
  // Ownership is tested again at the end, because later page traffic could have changed the marks
  // of older blocks.
  for (const Block& b : *live) {
    if (!OwnedByUs(b.p)) ++*failures;
  }
}

// Takes a copy, since it sorts. Once sorted by address, comparing neighbours is enough; blocks
// that just touch, such as 16 bytes at 0x100 and the next at 0x110, pass.
bool NoOverlap(std::vector<Block> blocks) {
  std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.p < b.p; });
  for (size_t i = 1; i < blocks.size(); ++i) {
    if (blocks[i - 1].p + blocks[i - 1].size > blocks[i].p) return false;
  }
  return true;
}

using MemStressTest = memtest::FrameworkMemoryTest;

TEST_F(MemStressTest, SingleThreadShadowModelHolds) {
  std::vector<Block> live;
  int failures = 0;
  RunShadowed(1234, 20000, &live, &failures);
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(NoOverlap(live));
  for (const Block& b : live) {
    EXPECT_TRUE(Intact(b));
    _MEM_Free(b.p);
  }
}

TEST_F(MemStressTest, SeveralThreadsShareTheDefaultAllocator) {
  constexpr int kThreads = 4;
  std::vector<std::vector<Block>> live(kThreads);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The null is spelled out because default arguments are lost when a function is passed to
    // std::thread. The element pointers stay valid, as both vectors have their full size before
    // the first thread starts.
    threads.emplace_back(RunShadowed, 100 + t, 8000, &live[t], &failures[t], nullptr);
  }
  for (auto& th : threads) th.join();
  std::vector<Block> all;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << t;
    all.insert(all.end(), live[t].begin(), live[t].end());
  }
  EXPECT_TRUE(NoOverlap(all));
  for (const Block& b : all) {
    EXPECT_TRUE(Intact(b));
    _MEM_Free(b.p);
  }
}

// The engine's set-up with a first bank of 4 MB for the framework: the threads' blocks spill into the
// second bank through the switcher hook, and every free finds its way back.
class MemStressBothBanksTest : public memtest::FrameworkMemoryTest {
 protected:
  void Configure(Quor::RunTimeConfig& config) override {
    AllocMEM2AllocatorInMEM2();
    RegisterMemoryHook();
    // Requests average about 7.5 KB, so four threads with up to 300 live blocks each want about 9
    // MB, more than twice this bank.
    config.m_SysPageReserve = 4 << 20;
  }
};

TEST_F(MemStressBothBanksTest, SeveralThreadsSpillIntoTheSecondBank) {
  constexpr int kThreads = 4;
  std::vector<std::vector<Block>> live(kThreads);
  std::vector<int> failures(kThreads, 0);
  std::vector<int> inMem2(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back(RunShadowed, 300 + t, 8000, &live[t], &failures[t], &inMem2[t]);
  }
  for (auto& th : threads) th.join();
  std::vector<Block> all;
  int spilled = 0;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << t;
    spilled += inMem2[t];
    all.insert(all.end(), live[t].begin(), live[t].end());
  }
  // Without this check the test could pass with the second bank never used.
  EXPECT_GT(spilled, 0);
  EXPECT_TRUE(NoOverlap(all));
  for (const Block& b : all) {
    EXPECT_TRUE(Intact(b));
    _MEM_Free(b.p);
  }
  EXPECT_TRUE(Quor::MemDefaultAllocator::pRef->CheckConsistency());
  EXPECT_TRUE(GetMEM2Allocator()->CheckConsistency());
}

// A private allocator on the second bank gives back every page when destroyed, blocks still live.
TEST_F(MemStressTest, DestroyedAllocatorReturnsAllItsPages) {
  Quor::MemPageReserve& reserve = Quor::MemSecondaryPageAlloc::pRef->Reserve();
  // Read before the allocator is built, so pages taken by its construction are counted too.
  const uint32_t freeBefore = reserve.FreePageCount();
  auto* a = new Quor::MemAllocDl283(Quor::MemSecondaryPageAlloc::pRef);
  std::mt19937 rng(7);
  std::vector<Block> live;
  for (int i = 0; i < 5000; ++i) {
    if (live.empty() || rng() % 3 != 0) {
      Block b{nullptr, PickSize(rng), static_cast<uint8_t>(rng())};
      b.p = static_cast<uint8_t*>(a->Alloc(b.size));
      ASSERT_NE(b.p, nullptr);
      ASSERT_EQ(Quor::MemPageMarker::pRef->GetAllocatorFromData(b.p), a);
      Fill(b);
      live.push_back(b);
    } else {
      const size_t k = rng() % live.size();
      ASSERT_TRUE(Intact(live[k]));
      a->Free(live[k].p);
      live[k] = live.back();
      live.pop_back();
    }
  }
  EXPECT_TRUE(NoOverlap(live));
  EXPECT_GT(a->m_SystemBytes, 0u);
  EXPECT_LT(reserve.FreePageCount(), freeBefore);
  // Saved now because the object is gone after the delete. The last loop uses only the addresses
  // of the dead blocks, never their contents, to see that their pages no longer carry this index.
  const uint8_t index = a->m_Index;
  delete a;
  EXPECT_EQ(reserve.FreePageCount(), freeBefore);
  reserve.CollateFreePages();
  EXPECT_EQ(reserve.FreePageCount(), freeBefore);
  for (const Block& b : live)
    EXPECT_NE(Quor::MemPageMarker::pRef->GetPageByte(reinterpret_cast<uintptr_t>(b.p)) & 0x7F, index);
}

}  // namespace
