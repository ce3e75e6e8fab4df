// Attaches framework threads' own thread-local records while they run, and keeps the framework's
// per-thread error codes in a thread-local slot.
#pragma once

#include <cstdint>

#include "framework/blockinglock.h"
#include "framework/error.h"
#include "framework/tls.h"

namespace Quor {

class Thread;

class ThreadRegistry {
 public:
  static ThreadRegistry* pRef;

  ThreadRegistry() = default;
  ThreadRegistry(const ThreadRegistry&) = delete;
  ThreadRegistry& operator=(const ThreadRegistry&) = delete;

  // Takes the two slots from Tls::pRef and routes the error callback to the error slot.
  void Constructor();
  // Restores the error callback and frees both slots.
  void Destructor();

  void AddThread(Thread* thread, LocalStorage* record);
  void RemoveThread(uintptr_t threadId);

  // The per-thread error callback. A thread left without a record (see Tls::GetLocalStorage) uses the
  // process-wide error instead.
  static void ErrorAcces(bool get, uint32_t& code);

  uint32_t GetErrorSlot() const { return m_errorSlot; }
  uint32_t GetThreadSlot() const { return m_threadSlot; }

 private:
  uint32_t m_errorSlot = Tls::kNoSlot;
  uint32_t m_threadSlot = Tls::kNoSlot;
  BlockingLock m_lock;
  Error::ThreadErrorCallback m_savedCallback = nullptr;
};

}  // namespace Quor
