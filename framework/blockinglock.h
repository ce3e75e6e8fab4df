// The framework's mutex and its scope guard, over the console OS mutex (recursive for its owner).
#pragma once

#include "platform/os/os_mutex.h"

namespace Quor {

class BlockingLock {
 public:
  BlockingLock() : m_pMutex(&m_mutex) { OSInitMutex(m_pMutex); }
  BlockingLock(const BlockingLock&) = delete;
  BlockingLock& operator=(const BlockingLock&) = delete;

  void Lock() { OSLockMutex(m_pMutex); }
  void Unlock() { OSUnlockMutex(m_pMutex); }

 private:
  OSMutex* m_pMutex;
  OSMutex m_mutex;
};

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
