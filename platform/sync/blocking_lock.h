// A mutex over the console OS mutex, recursive for its owner: the owning thread may lock again and must
// unlock as often. The framework and the sound engine name it as their own.
#pragma once

#include "platform/os/os_mutex.h"

namespace host {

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

}  // namespace host
