// The static pool collector and the mutex shared by the static pools.
#include "sound/engine/RuloPool.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Rulo {
namespace Private {

BaseStaticPoolInterface::BaseStaticPoolInterface() { StaticPoolCollector::Instance().Register(this); }

StaticPoolCollector& StaticPoolCollector::Instance() {
  static StaticPoolCollector collector;
  return collector;
}

bool StaticPoolCollector::Register(BaseStaticPoolInterface* pool) {
  if (m_count >= kCapacity) return false;
  m_pools[m_count++] = pool;
  return true;
}

void StaticPoolCollector::CreateAllStaticPools() {
  for (uint32_t i = 0; i < m_count; ++i) m_pools[i]->Initialize();
}

void StaticPoolCollector::DestroyAllStaticPools() {
  for (uint32_t i = 0; i < m_count; ++i) m_pools[i]->Shutdown();
}

namespace {
// Registers the process for expedited barriers; false when the host kernel has none.
bool RegisterProcessBarrier() {
  return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}
bool ProcessBarrier() { return syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0; }
}  // namespace

std::atomic<bool> SegmentLock::s_fenceOnRelease{!RegisterProcessBarrier()};

SegmentLock::SegmentLock() {
  OSInitMutex(&m_mutex);
  OSInitCond(&m_cond);
}

// Announces the waiter, lets every running thread pass a barrier (so a holder releasing now either
// left the lock free for this thread or sees the announcement), then sleeps until a release wakes it.
void SegmentLock::LockContended() {
  OSLockMutex(&m_mutex);
  m_waiters.fetch_add(1);
  if (!s_fenceOnRelease.load(std::memory_order_relaxed) && !ProcessBarrier()) s_fenceOnRelease.store(true);
  for (;;) {
    int32_t expected = 0;
    if (m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) break;
    OSWaitCond(&m_cond, &m_mutex);
  }
  m_waiters.fetch_sub(1);
  OSUnlockMutex(&m_mutex);
}

void SegmentLock::WakeWaiters() {
  OSLockMutex(&m_mutex);
  OSSignalCond(&m_cond);
  OSUnlockMutex(&m_mutex);
}

}  // namespace Private
}  // namespace Rulo
