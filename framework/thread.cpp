// Framework threads over console OS threads.
#include "framework/thread.h"

#include <cstring>
#include <new>

#include "framework/system.h"
#include "framework/threadregistry.h"

namespace Quor {

// Runs one OS thread per object: ThreadBase keeps the settings and events, Thread does the OS
// work. InternalStart creates the OS thread and releases it through ResumeLocked;
// ThreadRunCallback then attaches the thread-local record, calls Run and detaches the record
// again. InternalStart, Pause and Resume change m_state and m_pauseCount under m_lock, while the
// finishing thread stores NotRunning without taking it.
const uint32_t* ThreadBase::ms_pDefaultStackSize = nullptr;

ThreadBase::ThreadBase() : m_stackSize(GetDefaultStackSize()) {}

ThreadBase::~ThreadBase() = default;

bool ThreadBase::BlockUntilStarted(uint32_t ms) { return m_started.WaitWithTimeout(ms); }

bool ThreadBase::BlockUntilStopped(uint32_t ms) {
  const uintptr_t id = GetID();
  if (!System::IsValidThread(id)) return true;
  const bool stopped = m_stopped.WaitWithTimeout(ms);
  // m_stopped is set from inside the callback, so the OS thread outlives the signal briefly. This
  // spin is not bounded by ms.
  if (stopped) {
    while (System::IsValidThread(id)) System::YieldCPU();
  }
  return stopped;
}

void ThreadBase::SetPriority(int32_t priority) {
  m_priority = priority;
  if (GetState() != NotRunning) InternalSetPriority();
}

void ThreadBase::SetStackSize(uint32_t bytes) {
  // The flag stays set until the next start, where it makes InternalStart replace the kept stack
  // instead of reusing it.
  if (bytes != m_stackSize) m_stackSizeChanged = true;
  m_stackSize = bytes;
}

void ThreadBase::SetAffinity(uint32_t mask) {
  // GetAffinityMask returns 1 unless overridden, so mask 2 is ignored while mask 3 is accepted.
  if ((mask & GetAffinityMask()) == 0) return;
  m_affinityMask = mask;
  if (GetState() != NotRunning) InternalSetAffinity();
}

void ThreadBase::SetName(const char* name) {
  std::strncpy(m_name, name != nullptr ? name : "", kNameLength - 1);
  // strncpy leaves no terminator when the name fills all 63 characters.
  m_name[kNameLength - 1] = 0;
  if (GetState() != NotRunning) InternalSetThreadName();
}

Thread::~Thread() {
  // Once Run has returned the OS may still be finishing with the thread record inside this object;
  // wait for it so that the record is not freed under it.
  if (m_created && GetState() == NotRunning) {
    while (System::IsValidThread(GetID())) System::YieldCPU();
  }
  ::operator delete[](m_stack, std::nothrow);
  m_stack = nullptr;
  m_localStorage.key = 0;
}

void Thread::Reset() {
  __atomic_store_n(&m_state, NotRunning, __ATOMIC_SEQ_CST);
  m_created = false;
  m_pauseCount = 0;
}

void Thread::InternalSetPriority() {
  if (m_created) OSSetThreadPriority(&m_osThread, m_priority);
}

bool Thread::InternalStart(bool reallocateStack) {
  AutoLock<BlockingLock> guard(m_lock);
  if (GetState() != NotRunning) return false;
  if (m_created) Reset();
  if (m_stack != nullptr && reallocateStack) {
    ::operator delete[](m_stack, std::nothrow);
    m_stack = nullptr;
  }
  m_stackSizeChanged = false;
  if (m_stack == nullptr) {
    m_stack = static_cast<unsigned char*>(::operator new[](m_stackSize, std::nothrow));
  }
  m_created = m_stack != nullptr &&
              OSCreateThread(&m_osThread, &Thread::ThreadRunCallback, this, m_stack + m_stackSize,
                             m_stackSize, m_priority, OS_THREAD_ATTR_DETACH);
  if (!m_created) {
    Reset();
    return false;
  }
  // Must precede the resume: the new thread's record is filed under this key.
  m_localStorage.key = reinterpret_cast<uintptr_t>(&m_osThread);
  m_affinityMask = 1;
  __atomic_store_n(&m_state, Paused, __ATOMIC_SEQ_CST);
  ++m_pauseCount;
  ResumeLocked(true);
  return true;
}

void Thread::Pause() {
  // A thread cannot pause itself; the call does nothing.
  if (System::GetTID() == GetID()) return;
  AutoLock<BlockingLock> guard(m_lock);
  const int32_t state = GetState();
  if (state != Running && state != Paused) return;
  __atomic_store_n(&m_state, Paused, __ATOMIC_SEQ_CST);
  OSSuspendThread(&m_osThread);
  ++m_pauseCount;
}

bool Thread::Resume(bool all) {
  AutoLock<BlockingLock> guard(m_lock);
  return ResumeLocked(all);
}

bool Thread::ResumeLocked(bool all) {
  if (GetState() != Paused) return false;
  do {
    --m_pauseCount;
    // Running is stored before the OS resume; stored afterwards, it could overwrite the NotRunning
    // of a thread that had already finished. After two pauses the count is 2: Resume(false) leaves
    // 1 and returns false, and a second call reaches 0 and returns true.
    if (m_pauseCount == 0) __atomic_store_n(&m_state, Running, __ATOMIC_SEQ_CST);
    OSResumeThread(&m_osThread);
  } while (all && m_pauseCount != 0);
  return m_pauseCount == 0;
}

void* Thread::ThreadRunCallback(void* arg) {
  Thread* thread = static_cast<Thread*>(arg);
  if (ThreadRegistry::pRef != nullptr) ThreadRegistry::pRef->AddThread(thread, &thread->m_localStorage);
  thread->m_started.SetDone();
  thread->Run();
  __atomic_store_n(&thread->m_state, NotRunning, __ATOMIC_SEQ_CST);
  if (ThreadRegistry::pRef != nullptr) {
    ThreadRegistry::pRef->RemoveThread(thread->GetID());
  } else if (Tls::pRef != nullptr) {
    // The registry stopped while this thread ran: still detach the record, which dies with this object.
    Tls::pRef->RemoveLocalStorage(thread->GetID());
  }
  thread->m_stopped.SetDone();
  return nullptr;
}

}  // namespace Quor
