/*
 * Checks the object pools from the inside out: the fixed ring, the segment pool behind it, the two
 * combined, and the table of static pools used by the sound commands. An allocation comes from the
 * ring while it has a free slot and otherwise from a segment. A segment that empties is kept as a
 * spare, which is released once another segment has enough free objects. Static pools hold a ring
 * only between CreateAllStaticPools and DestroyAllStaticPools, so the tests that allocate from
 * them make both calls. Two further tests put several threads on the segment lock and on one
 * static pool.
 */
#include "sound/engine/RuloPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "sound/engine/sound3dpriv.h"

namespace {

struct Object {
  uint64_t words[3];
};

using SegmentPool = SndQuor::BasicObjectPool<Object, RuloQuorContainerInterface, SndQuor::NulLock>;

// Counts the memory service's calls and can refuse allocations.
struct MemoryProbe {
  static inline int allocations = 0;
  static inline bool refuse = false;
  static void* Alloc(size_t size, uint32_t alignment) {
    // A refused call returns before the counter, so allocations counts only the requests passed on
    // to the previous hooks.
    if (refuse) return nullptr;
    ++allocations;
    return RuloExt::Memory::Hooks{previous}.alloc(size, alignment);
  }
  static void Free(void* block, uint32_t alignment) { previous.free(block, alignment); }
  static inline RuloExt::Memory::Hooks previous{};
  // SetHooks hands back the hooks it replaces, and the probe forwards to those. The state is
  // static, so only one probe may live at a time: a second would record the first one's Alloc as
  // previous and call itself without end.
  MemoryProbe() {
    const RuloExt::Memory::Hooks hooks{Alloc, Free};
    previous = RuloExt::Memory::SetHooks(&hooks);
    allocations = 0;
    refuse = false;
  }
  ~MemoryProbe() { RuloExt::Memory::SetHooks(&previous); }
};

// A power of two stays as it is and other counts go up to the next one: 65 gives 128 and 1536
// gives 2048.
TEST(RuloPool, RingSizeIsCountRoundedToAPowerOfTwo) {
  struct Case {
    uint32_t count, ring;
  };
  for (const Case& c :
       {Case{65, 128}, Case{64, 64}, Case{32, 32}, Case{128, 128}, Case{1536, 2048}, Case{1, 1}}) {
    Rulo::Private::NonBlockingPool<Object> ring(c.count);
    EXPECT_EQ(ring.GetRingSize(), c.ring) << c.count;
  }
}

TEST(RuloPool, CreateDerivesSegmentsFromMaximum) {
  struct Case {
    uint32_t count, maximum, maxSegments, perSegment, built, threshold;
  };
  // With 64 per segment, a maximum of 100 needs two segments, while 0xFFFFFFFF is divided rounding
  // down. The segments built at once fit the 0.33 share rounded up: 10 x 0.33 is 3.3, hence 4. The
  // thresholds fit six tenths of a segment rounded down: 64 gives 38 and 32 gives 19.
  const Case cases[] = {
      {64, 0xFFFFFFFFu, 67108863, 64, 0, 38},
      {64, 640, 10, 64, 4, 38},
      {64, 100, 2, 64, 1, 38},
      {64, 64, 1, 64, 1, 38},
      {65, 0xFFFFFFFFu, 66076419, 65, 0, 39},
      {32, 0xFFFFFFFFu, 134217727, 32, 0, 19},
  };
  for (const Case& c : cases) {
    SegmentPool pool;
    pool.Create(c.count, c.maximum, 0.33f, 0);
    EXPECT_EQ(pool.GetMaxSegments(), c.maxSegments) << c.maximum;
    EXPECT_EQ(pool.GetObjectsPerSegment(), c.perSegment) << c.maximum;
    EXPECT_EQ(pool.GetSegmentCount(), c.built) << c.maximum;
    EXPECT_EQ(pool.GetSpareReleaseThreshold(), c.threshold) << c.maximum;
    pool.Destroy(true);
  }
}

TEST(RuloPool, SegmentsHandOutLastSlotFirstAndReuseFreedObjects) {
  SegmentPool pool;
  pool.Create(4, 8, 0.33f, 0);
  Object* a = nullptr;
  Object* b = nullptr;
  pool.AllocateInternal(a);
  pool.AllocateInternal(b);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
  // A segment is used from its end, so the second object has the lower address.
  EXPECT_LT(b, a);
  pool.Free(b, false);
  Object* c = nullptr;
  pool.AllocateInternal(c);
  EXPECT_EQ(c, b);
  // The maximum of 8 objects (two segments) is a hard limit.
  std::vector<Object*> held = {a, c};
  for (int i = 0; i < 6; ++i) {
    Object* o = nullptr;
    pool.AllocateInternal(o);
    ASSERT_NE(o, nullptr);
    held.push_back(o);
  }
  // The pointer starts out non-null, so the null seen below must have been written by the failed
  // allocation.
  Object* none = reinterpret_cast<Object*>(1);
  pool.AllocateInternal(none);
  EXPECT_EQ(none, nullptr);
  for (Object* o : held) pool.Free(o, false);
  // Both segments are empty now. The one kept as the spare is not included in the segment count.
  EXPECT_EQ(pool.GetSegmentCount(), 0u);
  EXPECT_TRUE(pool.HasSpare());
}

TEST(RuloPool, EmptySegmentBecomesTheSpareAndIsReleasedPastThreshold) {
  // Declared before the pool, so the pool is destroyed first, while the probe's hooks are still
  // installed.
  MemoryProbe probe;
  SegmentPool pool;
  pool.Create(64, 0xFFFFFFFFu, 0.33f, 0);
  // One segment is filled before the next is built, so each vector holds exactly the 64 objects of
  // one segment and freeing a vector empties that segment.
  std::vector<Object*> first(64), second(64);
  for (Object*& o : first) pool.AllocateInternal(o);
  for (Object*& o : second) pool.AllocateInternal(o);
  EXPECT_EQ(pool.GetSegmentCount(), 2u);
  EXPECT_EQ(MemoryProbe::allocations, 2);
  // Emptying the second segment makes it the spare.
  for (Object* o : second) pool.Free(o, false);
  EXPECT_EQ(pool.GetSegmentCount(), 1u);
  EXPECT_TRUE(pool.HasSpare());
  // The first segment at 38 free of 64 keeps the spare; at 39 it is released.
  for (int i = 0; i < 38; ++i) pool.Free(first[i], false);
  EXPECT_TRUE(pool.HasSpare());
  pool.Free(first[38], false);
  EXPECT_FALSE(pool.HasSpare());
  // The remaining 25 objects empty the first segment, which takes the place of the spare just
  // released.
  for (int i = 39; i < 64; ++i) pool.Free(first[i], false);
  // The next slow-path allocation reuses the spare without asking the memory service.
  EXPECT_TRUE(pool.HasSpare());
  Object* o = nullptr;
  pool.AllocateInternal(o);
  EXPECT_NE(o, nullptr);
  EXPECT_EQ(MemoryProbe::allocations, 2);
  pool.Free(o, false);
  // A refused segment gives none and leaves the pool as it was.
  pool.Destroy(true);
  // Refusal is switched on after Destroy: a spare left in the pool could otherwise serve the
  // allocation without asking for memory.
  MemoryProbe::refuse = true;
  Object* refused = nullptr;
  pool.AllocateInternal(refused);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(pool.GetSegmentCount(), 0u);
}

TEST(RuloPool, RingServesFirstThenSegmentsAndComesBack) {
  Rulo::RuloPool<Object> pool(nullptr, 4, 0xFFFFFFFFu, 0.33f);
  std::vector<Object*> held;
  for (int i = 0; i < 5; ++i) held.push_back(pool.Allocate());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pool.Ring().Contains(held[i]));
  // The ring has four slots, so the fifth object has to come from a segment.
  EXPECT_FALSE(pool.Ring().Contains(held[4]));
  EXPECT_EQ(pool.GetSegmentCount(), 1u);
  for (Object* o : held) pool.Free(o);
  EXPECT_EQ(pool.Ring().GetInUse(), 0u);
  for (int i = 0; i < 4; ++i) {
    Object* o = pool.Allocate();
    EXPECT_TRUE(pool.Ring().Contains(o));
    pool.Free(o);
  }
  // A ring slot given back twice is counted once.
  Object* o = pool.Allocate();
  pool.Free(o);
  pool.Free(o);
  EXPECT_EQ(pool.Ring().GetInUse(), 0u);
}

// A pool of 64 just after start: the ring in cursor order, then a segment from its last element down;
// a slot given back is the next probe's once the cursor comes round to it.
TEST(RuloStaticPools, RingInCursorOrderThenSegmentElementsFromTheLast) {
  using Command = Rulo::Private::SendSoundRequestCommand;
  auto& collector = Rulo::Private::StaticPoolCollector::Instance();
  collector.CreateAllStaticPools();
  auto& pool = Command::PoolInstance;
  std::vector<Command*> held;
  for (uint32_t i = 0; i < 64; ++i) held.push_back(pool.Allocate());
  // Comparing addresses with the first object proves both the order of the slots and that they lie
  // exactly one Command apart.
  const auto* base = reinterpret_cast<const unsigned char*>(held[0]);
  for (uint32_t i = 1; i < 64; ++i)
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(held[i]), base + i * sizeof(Command)) << i;
  for (uint32_t expected : {63u, 62u}) {
    held.push_back(pool.Allocate());
    EXPECT_FALSE(pool.Ring().Contains(held.back()));
    uint32_t index;
    // The four bytes in front of a segment object hold its index in the segment. They are read by
    // memcpy because they lie outside the object.
    std::memcpy(&index, reinterpret_cast<const unsigned char*>(held.back()) - 4, 4);
    EXPECT_EQ(index, expected);
  }
  // After 64 allocations the cursor is back at the first slot, so freeing that slot makes it the
  // next one handed out.
  pool.Free(held[0]);
  Command* again = pool.Allocate();
  EXPECT_EQ(again, held[0]);
  // The reused object is still listed as held[0], so this loop frees it once and again needs no
  // Free of its own.
  for (Command* o : held) pool.Free(o);
  EXPECT_EQ(pool.Ring().GetInUse(), 0u);
  collector.DestroyAllStaticPools();
}

TEST(RuloStaticPools, TableRegisteredOnceAndRingsLiveBetweenCreateAndDestroy) {
  auto& collector = Rulo::Private::StaticPoolCollector::Instance();
  EXPECT_EQ(collector.GetCount(), 46u);
  EXPECT_EQ(collector.Get(1), &Rulo::Private::RuloAsyncScheduler::SynchronizeCommand::PoolInstance);
  EXPECT_EQ(collector.Get(45), &Rulo::Private::SetRetSoundWiimoteSpeakerCommand::PoolInstance);
  auto& add = Rulo::Private::AddSoundObjectTypeCommand::PoolInstance;
  auto& package = Rulo::Private::LoadUnloadPackageCommand::PoolInstance;
  // The ring size can be read before the ring itself exists. The two values are the rounded ones,
  // not the counts the pools were declared with: a segment of this pool holds 65 objects.
  EXPECT_EQ(add.Ring().GetRingSize(), 128u);
  EXPECT_EQ(package.Ring().GetRingSize(), 32u);
  EXPECT_FALSE(add.Ring().HasRing());
  // The second round shows that destroyed pools can be created again and start from the same
  // state.
  for (int round = 0; round < 2; ++round) {
    collector.CreateAllStaticPools();
    ASSERT_TRUE(add.Ring().HasRing());
    // The 129th object in flight comes from a segment of 65.
    std::vector<Rulo::Private::AddSoundObjectTypeCommand*> held;
    for (int i = 0; i < 129; ++i)
      held.push_back(static_cast<Rulo::Private::AddSoundObjectTypeCommand*>(add.Allocate()));
    EXPECT_FALSE(add.Ring().Contains(held.back()));
    EXPECT_EQ(add.GetSegmentCount(), 1u);
    EXPECT_EQ(add.GetObjectsPerSegment(), 65u);
    for (auto* o : held) add.Free(o);
    collector.DestroyAllStaticPools();
    EXPECT_FALSE(add.Ring().HasRing());
    EXPECT_EQ(add.GetSegmentCount(), 0u);
    EXPECT_FALSE(add.HasSpare());
  }
}

// Host threads run truly in parallel, so the shared segment lock is contended and its waiters sleep.
TEST(RuloStaticPools, SegmentLockKeepsParallelHoldersApart) {
  Rulo::Private::SegmentLock lock;
  // Deliberately a plain integer: the lock is all that protects it, so two holders at once would
  // lose increments and miss the total of 80000.
  int64_t counter = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        lock.Lock();
        lock.Lock();  // recursive by its holder
        ++counter;
        // The first Unlock only undoes the inner Lock; the lock is free for others after the
        // second.
        lock.Unlock();
        lock.Unlock();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, int64_t{kThreads} * kRounds);
}

// Past its ring a static pool serves several threads from its segments at once.
TEST(RuloStaticPools, ParallelAllocationsPastTheRingStayDistinct) {
  auto& collector = Rulo::Private::StaticPoolCollector::Instance();
  collector.CreateAllStaticPools();
  auto& pool = Rulo::Private::LoadUnloadPackageCommand::PoolInstance;
  constexpr int kThreads = 4;
  // Four threads holding up to 100 objects each ask for as many as 400 at once, far past the ring
  // of 32.
  constexpr int kHeld = 100;
  std::vector<std::vector<Rulo::Private::LoadUnloadPackageCommand*>> held(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        held[t].clear();
        for (int i = 0; i < kHeld; ++i) {
          auto* o = static_cast<Rulo::Private::LoadUnloadPackageCommand*>(pool.Allocate());
          if (o == nullptr) continue;
          // Each object is written by its holder alone: a slot handed out twice shows as a race.
          *reinterpret_cast<volatile int32_t*>(o) = t;
          held[t].push_back(o);
        }
        for (auto* o : held[t]) pool.Free(o);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(pool.Ring().GetInUse(), 0u);
  // With everything returned, each slot of each counted segment must be free again; a lost or
  // doubly freed one would break the equality.
  EXPECT_EQ(pool.GetFreeCount(), pool.GetSegmentCount() * pool.GetObjectsPerSegment());
  collector.DestroyAllStaticPools();
}

}  // namespace
