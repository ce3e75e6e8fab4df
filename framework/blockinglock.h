// The framework's mutex (the host's one lock, recursive for its owner) and its scope guards.
#pragma once

#include "platform/sync/blocking_lock.h"

namespace Quor {

using BlockingLock = host::BlockingLock;

// Locks for its lifetime; a null lock is ignored.
template <class LockType>
class AutoLock {
 public:
  explicit AutoLock(LockType* lock) : m_pLock(lock) {
    if (m_pLock != nullptr) m_pLock->Lock();
  }
  explicit AutoLock(LockType& lock) : AutoLock(&lock) {}
  ~AutoLock() {
    if (m_pLock != nullptr) m_pLock->Unlock();
  }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  LockType* m_pLock;
};

// Owns a lock and destroys it with itself.
template <class LockType>
class MutexWrapper {
 public:
  void Lock() { m_lock.Lock(); }
  void Unlock() { m_lock.Unlock(); }
  LockType& Get() { return m_lock; }

 private:
  LockType m_lock;
};

}  // namespace Quor
