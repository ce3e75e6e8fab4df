// The thread registry: framework threads' records and the per-thread error slot.
#include "framework/threadregistry.h"

#include "framework/thread.h"

namespace Quor {

// Gives each framework thread's record a pointer to its Thread and redirects error codes into a
// per-thread slot. Constructor needs Tls::pRef set, since it takes both slots there; Thread's
// callback then calls AddThread and RemoveThread around Run.
ThreadRegistry* ThreadRegistry::pRef = nullptr;

void ThreadRegistry::Constructor() {
  m_threadSlot = Tls::pRef->Allocate();
  m_errorSlot = Tls::pRef->Allocate();
  m_savedCallback = Error::ms_threadErrorCallback;
  Error::ms_threadErrorCallback = &ThreadRegistry::ErrorAcces;
}

void ThreadRegistry::Destructor() {
  // The callback is restored before the slots are freed, so that later errors do not go to a slot
  // already given back.
  Error::ms_threadErrorCallback = m_savedCallback != nullptr ? m_savedCallback : &Error::DefaultErrorCallback;
  if (Tls::pRef != nullptr) {
    Tls::pRef->Free(m_errorSlot);
    Tls::pRef->Free(m_threadSlot);
  }
  m_errorSlot = Tls::kNoSlot;
  m_threadSlot = Tls::kNoSlot;
  // No thread started later may reach a registry that is gone.
  if (pRef == this) pRef = nullptr;
}

void ThreadRegistry::AddThread(Thread* thread, LocalStorage* record) {
  AutoLock<BlockingLock> guard(m_lock);
  // Attaches to the calling thread, so AddThread has to run on the new thread itself.
  Tls::pRef->AssignLocalStorage(record);
  LocalStorage* own = Tls::pRef->GetLocalStorage();
  if (own != nullptr && m_threadSlot < Tls::kSlotCount)
    own->values[m_threadSlot] = reinterpret_cast<uintptr_t>(thread);
}

void ThreadRegistry::RemoveThread(uintptr_t threadId) {
  AutoLock<BlockingLock> guard(m_lock);
  Tls::pRef->RemoveLocalStorage(threadId);
}

void ThreadRegistry::ErrorAcces(bool get, uint32_t& code) {
  const ThreadRegistry* registry = pRef;
  LocalStorage* record = Tls::pRef != nullptr ? Tls::pRef->GetLocalStorage() : nullptr;
  // kNoSlot is far above the twelve slots, so this test also catches a failed allocation.
  if (registry == nullptr || record == nullptr || registry->m_errorSlot >= Tls::kSlotCount) {
    Error::DefaultErrorCallback(get, code);
    return;
  }
  if (get) {
    code = static_cast<uint32_t>(record->values[registry->m_errorSlot]);
  } else {
    record->values[registry->m_errorSlot] = code;
  }
}

}  // namespace Quor
