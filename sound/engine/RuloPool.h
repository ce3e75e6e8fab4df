// Pools of fixed-size objects: a segmented pool grown on demand under a lock policy, a lock-free ring
// of pre-allocated slots, and the pool the sound engine uses, which serves from the ring while it has
// a free slot and falls back to the segments. They hand out raw, unconstructed memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "sound/engine/RuloContainers.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace SndQuor {

// A growable pool of segments, each a block of equal slots with its own free list. Segments with a
// free object stay in front of full ones; one wholly free segment is kept aside as the spare.
template <typename T, typename Interface, typename Lock>
class BasicObjectPool : public Interface {
 public:
  static constexpr uint32_t kNoMaximum = 0xFFFFFFFFu;

  BasicObjectPool() = default;
  virtual ~BasicObjectPool() { Destroy(false); }
  BasicObjectPool(const BasicObjectPool&) = delete;
  BasicObjectPool& operator=(const BasicObjectPool&) = delete;

  // count objects per segment, at most maximum objects (kNoMaximum: no limit); fraction of the
  // segments is built at once when there is a maximum; extra bytes are added to each object.
  virtual bool Create(uint32_t count, uint32_t maximum, float fraction, uint32_t extra) {
    m_freeCount = 0;
    m_objectSize = static_cast<uint32_t>(sizeof(T) > sizeof(void*) ? sizeof(T) : sizeof(void*)) + extra;
    m_headGap = (8 - (kHeaderSize + 4) % 8) % 8;
    m_slotGap = (8 - (m_objectSize + 4) % 8) % 8;
    if (count == 0) count = 1;
    const uint64_t rounded = (static_cast<uint64_t>(maximum) + count - 1) / count * count;
    const uint32_t total = rounded > kNoMaximum ? kNoMaximum : static_cast<uint32_t>(rounded);
    m_maxSegments = total / count != 0 ? total / count : 1;
    m_objectsPerSegment = total / count < 2 ? total : count;
    m_segmentCount = 0;
    m_pSpare = nullptr;
    m_spareReleaseThreshold = static_cast<uint32_t>(m_objectsPerSegment * 0.6);
    if (total == kNoMaximum) return true;
    const uint32_t build =
        static_cast<uint32_t>(__builtin_ceilf(static_cast<float>(m_maxSegments) * fraction));
    for (uint32_t i = 0; i < build; ++i) {
      PoolSegment* segment = NewSegment();
      if (segment == nullptr) continue;
      PushFront(segment);
      m_freeCount += m_objectsPerSegment;
      ++m_segmentCount;
    }
    return true;
  }

  // Gives an object back after running its destructor.
  virtual void Free(T* object) { Free(object, true); }

  virtual void Free(T* object, bool destroy) {
    AutoLock<Lock> guard(m_lock);
    FreeLocked(object, destroy);
  }

  // Releases every segment and the spare; every object must have been given back.
  virtual void Destroy(bool reset) {
    AutoLock<Lock> guard(m_lock);
    while (m_pFirst != nullptr) {
      PoolSegment* segment = m_pFirst;
      Unlink(segment);
      m_freeCount -= m_objectsPerSegment;
      --m_segmentCount;
      RuloExt::Memory::Free(segment, 0);
    }
    if (m_pSpare != nullptr) RuloExt::Memory::Free(m_pSpare, 0);
    m_pSpare = nullptr;
    if (reset) m_freeCount = 0;
  }

  virtual void AllocateInternal(T*& object) {
    AutoLock<Lock> guard(m_lock);
    object = nullptr;
    if (m_freeCount == 0) {
      if (m_segmentCount >= m_maxSegments) return;
      PoolSegment* segment = m_pSpare;
      m_pSpare = nullptr;
      if (segment == nullptr) segment = NewSegment();
      if (segment == nullptr) return;
      PushFront(segment);
      m_freeCount += m_objectsPerSegment;
      ++m_segmentCount;
    }
    PoolSegment* segment = m_pFirst;
    void* taken = segment->firstFree;
    segment->firstFree = *static_cast<void**>(taken);
    if (--segment->freeCount == 0 && segment != m_pLast) {
      Unlink(segment);
      PushBack(segment);
    }
    --m_freeCount;
    object = static_cast<T*>(taken);
  }

  uint32_t GetSegmentCount() const { return m_segmentCount; }
  uint32_t GetFreeCount() const { return m_freeCount; }
  uint32_t GetObjectsPerSegment() const { return m_objectsPerSegment; }
  uint32_t GetMaxSegments() const { return m_maxSegments; }
  uint32_t GetSpareReleaseThreshold() const { return m_spareReleaseThreshold; }
  bool HasSpare() const { return m_pSpare != nullptr; }

 protected:
  // Under the lock: back to its segment, found through the slot index before the object.
  void FreeLocked(T* object, bool destroy) {
    unsigned char* bytes = reinterpret_cast<unsigned char*>(object);
    uint32_t index;
    std::memcpy(&index, bytes - 4, 4);
    auto* segment = reinterpret_cast<PoolSegment*>(bytes - 4 - static_cast<uintptr_t>(index) * SlotSize() -
                                                   m_headGap - kHeaderSize);
    if (destroy) object->~T();
    *reinterpret_cast<void**>(bytes) = segment->firstFree;
    segment->firstFree = bytes;
    ++segment->freeCount;
    if (segment != m_pFirst) {
      Unlink(segment);
      PushFront(segment);
    }
    if (m_pSpare != nullptr && segment->freeCount > m_spareReleaseThreshold) {
      RuloExt::Memory::Free(m_pSpare, 0);
      m_pSpare = nullptr;
    }
    if (segment->freeCount == m_objectsPerSegment) {
      Unlink(segment);
      m_pSpare = segment;
      m_freeCount -= m_objectsPerSegment;
      --m_segmentCount;
    }
    ++m_freeCount;
  }

  Lock m_lock;

 private:
  struct PoolSegment {
    PoolSegment* next;
    PoolSegment* prev;
    void* firstFree;
    uint32_t freeCount;
  };
  static constexpr uint32_t kHeaderSize = static_cast<uint32_t>(sizeof(PoolSegment));

  uint32_t SlotSize() const { return 4 + m_objectSize + m_slotGap; }

  PoolSegment* NewSegment() {
    const uint64_t bytes = kHeaderSize + m_headGap + static_cast<uint64_t>(m_objectsPerSegment) * SlotSize();
    if (bytes > 0xFFFFFFFFu) return nullptr;
    void* block = RuloExt::Memory::Alloc(static_cast<uint32_t>(bytes), 0);
    if (block == nullptr) return nullptr;
    auto* segment = static_cast<PoolSegment*>(block);
    segment->next = segment->prev = nullptr;
    segment->firstFree = nullptr;
    segment->freeCount = m_objectsPerSegment;
    unsigned char* slot = static_cast<unsigned char*>(block) + kHeaderSize + m_headGap;
    for (uint32_t j = 0; j < m_objectsPerSegment; ++j, slot += SlotSize()) {
      std::memcpy(slot, &j, 4);
      *reinterpret_cast<void**>(slot + 4) = segment->firstFree;
      segment->firstFree = slot + 4;
    }
    return segment;
  }

  void PushFront(PoolSegment* segment) {
    segment->prev = nullptr;
    segment->next = m_pFirst;
    if (m_pFirst != nullptr) m_pFirst->prev = segment;
    m_pFirst = segment;
    if (m_pLast == nullptr) m_pLast = segment;
  }

  void PushBack(PoolSegment* segment) {
    segment->next = nullptr;
    segment->prev = m_pLast;
    if (m_pLast != nullptr) m_pLast->next = segment;
    m_pLast = segment;
    if (m_pFirst == nullptr) m_pFirst = segment;
  }

  void Unlink(PoolSegment* segment) {
    if (segment->prev != nullptr) segment->prev->next = segment->next;
    if (segment->next != nullptr) segment->next->prev = segment->prev;
    if (m_pFirst == segment) m_pFirst = segment->next;
    if (m_pLast == segment) m_pLast = segment->prev;
    segment->next = segment->prev = nullptr;
  }

  PoolSegment* m_pFirst = nullptr;
  PoolSegment* m_pLast = nullptr;
  PoolSegment* m_pSpare = nullptr;
  uint32_t m_objectsPerSegment = 0;
  uint32_t m_maxSegments = 1;
  uint32_t m_objectSize = 0;
  uint32_t m_segmentCount = 0;
  uint32_t m_freeCount = 0;
  uint32_t m_spareReleaseThreshold = 0;
  uint32_t m_headGap = 0;
  uint32_t m_slotGap = 0;
};

}  // namespace SndQuor

namespace Rulo {
namespace Private {

// A fixed ring of pre-allocated objects whose slots are reserved and released without a lock.
template <typename T>
class NonBlockingPool {
 public:
  static constexpr uint32_t kFree = 0xB0BAB0BAu;
  static constexpr uint32_t kTaken = 0xDEADBEEFu;

  explicit NonBlockingPool(uint32_t count) {
    uint32_t c = count - 1;
    c |= c >> 1;
    c |= c >> 2;
    c |= c >> 4;
    c |= c >> 8;
    c |= c >> 16;
    m_ringSize = c + 1;
    m_mask = m_ringSize - 1;
  }
  virtual ~NonBlockingPool() { Destroy(); }
  NonBlockingPool(const NonBlockingPool&) = delete;
  NonBlockingPool& operator=(const NonBlockingPool&) = delete;

  // Obtains the two arrays; a ring that cannot have both stays without them and hands out nothing.
  virtual void Create() {
    if (m_pObjects != nullptr || m_ringSize == 0) return;
    const uint64_t bytes = static_cast<uint64_t>(m_ringSize) * sizeof(T);
    if (bytes > 0xFFFFFFFFu) return;
    m_pObjects = static_cast<unsigned char*>(RuloExt::Memory::Alloc(static_cast<uint32_t>(bytes), 0));
    m_pMarks = static_cast<uint32_t*>(RuloExt::Memory::Alloc(m_ringSize * 4, 4));
    if (m_pObjects == nullptr || m_pMarks == nullptr) {
      Destroy();
      return;
    }
    for (uint32_t i = 0; i < m_ringSize; ++i) m_pMarks[i] = kFree;
  }

  virtual void Destroy() {
    if (m_pObjects != nullptr) RuloExt::Memory::Free(m_pObjects, 0);
    if (m_pMarks != nullptr) RuloExt::Memory::Free(m_pMarks, 4);
    m_pObjects = nullptr;
    m_pMarks = nullptr;
  }

  // A ring slot, or null when every slot is reserved (or the ring has no arrays).
  T* TryAllocate() {
    if (m_pObjects == nullptr) return nullptr;
    // A full ring is seen without a write, so overflow allocations cost one read here.
    if (m_inUse.load(std::memory_order_relaxed) >= m_ringSize) return nullptr;
    if (m_inUse.fetch_add(1) + 1 > m_ringSize) {
      m_inUse.fetch_sub(1);
      return nullptr;
    }
    for (uint32_t probe = 0; probe < m_ringSize; ++probe) {
      const uint32_t slot = (m_cursor.fetch_add(1) + 1) & m_mask;
      uint32_t expected = kFree;
      if (std::atomic_ref<uint32_t>(m_pMarks[slot]).compare_exchange_strong(expected, kTaken)) {
        return reinterpret_cast<T*>(m_pObjects + static_cast<uintptr_t>(slot) * sizeof(T));
      }
    }
    m_inUse.fetch_sub(1);
    return nullptr;
  }

  bool Contains(const T* object) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(object);
    return m_pObjects != nullptr && bytes >= m_pObjects &&
           bytes < m_pObjects + static_cast<uintptr_t>(m_ringSize) * sizeof(T);
  }

  // Gives a ring slot back; a slot given back twice is ignored.
  void Release(T* object) {
    const uint32_t slot =
        static_cast<uint32_t>((reinterpret_cast<unsigned char*>(object) - m_pObjects) / sizeof(T));
    // Only the holder of a slot frees it, so a read and a store suffice.
    std::atomic_ref<uint32_t> mark(m_pMarks[slot]);
    if (mark.load(std::memory_order_relaxed) != kTaken) return;
    mark.store(kFree, std::memory_order_release);
    m_inUse.fetch_sub(1);
  }

  uint32_t GetRingSize() const { return m_ringSize; }
  uint32_t GetInUse() const { return m_inUse.load(); }
  bool HasRing() const { return m_pObjects != nullptr; }

 private:
  uint32_t m_ringSize = 0;
  uint32_t m_mask = 0;
  std::atomic<uint32_t> m_cursor{0xFFFFFFFFu};
  std::atomic<uint32_t> m_inUse{0};
  unsigned char* m_pObjects = nullptr;
  uint32_t* m_pMarks = nullptr;
};

// The pool the engine uses: the ring first, the segments under the lock when the ring is full.
template <typename T, typename Interface, typename Lock>
class BasePool : public SndQuor::BasicObjectPool<T, Interface, Lock> {
  using Base = SndQuor::BasicObjectPool<T, Interface, Lock>;

 public:
  BasePool(const char* /*name*/, uint32_t count, uint32_t maximum, float fraction) : m_ring(count) {
    Base::Create(count, maximum, fraction, 0);
  }
  ~BasePool() override { m_ring.Destroy(); }

  // Raw memory for one object, or null when neither the ring nor the segments can give one.
  virtual T* Allocate() {
    T* object = m_ring.TryAllocate();
    if (object == nullptr) Base::AllocateInternal(object);
    return object;
  }

  // Gives back an object from Allocate whose destructor has run.
  void Free(T* object) override {
    if (object == nullptr) return;
    if (m_ring.Contains(object)) {
      m_ring.Release(object);
      return;
    }
    Base::Free(object, false);
  }
  using Base::Free;

  virtual void Destroy() { Base::Destroy(false); }
  using Base::Destroy;

  NonBlockingPool<T>& Ring() { return m_ring; }

 protected:
  NonBlockingPool<T> m_ring;
};

}  // namespace Private

// A pool with its own lock whose ring exists from construction.
template <typename T>
class RuloPool : public Private::BasePool<T, RuloQuorContainerInterface, SndQuor::BlockingLock> {
 public:
  RuloPool(const char* name, uint32_t count, uint32_t maximum, float fraction)
      : Private::BasePool<T, RuloQuorContainerInterface, SndQuor::BlockingLock>(name, count, maximum,
                                                                                fraction) {
    this->m_ring.Create();
  }
};

namespace Private {

// The base of every static pool: registers itself with the collector when built.
class BaseStaticPoolInterface {
 public:
  BaseStaticPoolInterface();
  virtual ~BaseStaticPoolInterface() = default;
  virtual void Shutdown() = 0;
  virtual void Initialize() = 0;
};

// The registry of static pools, created and destroyed all at once with the sound engine.
class StaticPoolCollector {
 public:
  static constexpr uint32_t kCapacity = 65;
  static StaticPoolCollector& Instance();
  ~StaticPoolCollector() { m_count = 0; }

  // Refuses a pool beyond the capacity.
  bool Register(BaseStaticPoolInterface* pool);
  void CreateAllStaticPools();
  void DestroyAllStaticPools();
  uint32_t GetCount() const { return m_count; }
  BaseStaticPoolInterface* Get(uint32_t i) const { return i < m_count ? m_pools[i] : nullptr; }

 private:
  StaticPoolCollector() = default;
  BaseStaticPoolInterface* m_pools[kCapacity] = {};
  uint32_t m_count = 0;
};

// The shared segment lock: a recursive blocking lock taken with one compare-and-swap and released with
// one store. The console locked an OS mutex each time; on the host that call costs more than the
// segment work it guards, so the OS is asked only when the lock is held (a wait on a condition until the
// holder lets go). A waiter announces itself and then makes every running thread pass a memory barrier
// (the host's process-wide barrier), so the releasing store needs none of its own and still sees it.
class SegmentLock {
 public:
  SegmentLock();
  SegmentLock(const SegmentLock&) = delete;
  SegmentLock& operator=(const SegmentLock&) = delete;

  void Lock() {
    const void* self = Self();
    if (m_owner.load(std::memory_order_relaxed) == self) {
      ++m_depth;
      return;
    }
    int32_t expected = 0;
    if (!m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
      LockContended();
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
  }
  void Unlock() {
    if (--m_depth > 0) return;
    m_owner.store(nullptr, std::memory_order_relaxed);
    if (s_fenceOnRelease.load(std::memory_order_relaxed)) {
      m_state.store(0, std::memory_order_seq_cst);
      if (m_waiters.load(std::memory_order_seq_cst) != 0) WakeWaiters();
      return;
    }
    m_state.store(0, std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (m_waiters.load(std::memory_order_relaxed) != 0) WakeWaiters();
  }

 private:
  static const void* Self() {
    static thread_local const char tag = 0;
    return &tag;
  }
  void LockContended();
  void WakeWaiters();

  // Set when the host offers no process-wide barrier: every release is then a sequentially consistent
  // store and load.
  static std::atomic<bool> s_fenceOnRelease;
  std::atomic<int32_t> m_state{0};
  std::atomic<int32_t> m_waiters{0};
  std::atomic<const void*> m_owner{nullptr};
  int32_t m_depth = 0;
  OSMutex m_mutex;
  OSCond m_cond;
};

// The lock policy of the static pools: one lock shared by all of them, taken only while alive.
class AsyncCommandStaticMutexProxy {
 public:
  struct InstanceSelector {
    InstanceSelector() : alive(1) {}
    ~InstanceSelector() { alive = 0; }
    SegmentLock lock;
    int32_t alive;
  };
  // Built on first use; the construction is safe against a concurrent first call.
  static InstanceSelector& Instance() {
    static InstanceSelector holder;
    return holder;
  }
  void Lock() {
    InstanceSelector& holder = Instance();
    if (holder.alive != 0) holder.lock.Lock();
  }
  void Unlock() {
    InstanceSelector& holder = Instance();
    if (holder.alive != 0) holder.lock.Unlock();
  }
};

}  // namespace Private

// The static, registered pool of one command class. Its ring exists between Initialize and Shutdown.
template <typename T, typename Mutex>
class RuloStaticPool : public Private::BasePool<T, Private::BaseStaticPoolInterface, Mutex> {
  using Base = Private::BasePool<T, Private::BaseStaticPoolInterface, Mutex>;

 public:
  RuloStaticPool(const char* name, uint32_t count, uint32_t maximum, float fraction)
      : Base(name, count, maximum, fraction) {}
  void Initialize() override { this->m_ring.Create(); }
  void Shutdown() override {
    this->m_ring.Destroy();
    Base::Destroy();
  }
};

}  // namespace Rulo
