// Framework threads. Each object carries its own thread-local record, which the thread registry attaches
// while Run executes. A thread is created suspended and resumed at once; it may be paused and resumed
// (nested) by other threads and started again once Run has returned.
#pragma once

#include <cstdint>

#include "framework/blockinglock.h"
#include "framework/event.h"
#include "framework/tls.h"
#include "platform/os/os_thread.h"

namespace Quor {

class ThreadBase {
 public:
  enum State : int32_t { NotRunning = 0, Running = 1, Paused = 2 };
  static constexpr int32_t kDefaultPriority = 16;
  static constexpr uint32_t kDefaultStackSize = 0x3000;
  static constexpr uint32_t kNameLength = 64;

  // The default stack size of new threads: the word the start-up configuration points this at, else
  // kDefaultStackSize.
  static void SetDefaultStackSizeSource(const uint32_t* word) { ms_pDefaultStackSize = word; }
  static uint32_t GetDefaultStackSize() {
    return ms_pDefaultStackSize != nullptr ? *ms_pDefaultStackSize : kDefaultStackSize;
  }

  ThreadBase();
  ThreadBase(const ThreadBase&) = delete;
  ThreadBase& operator=(const ThreadBase&) = delete;
  virtual ~ThreadBase();

  virtual void Pause() {}
  virtual bool Resume(bool /*all*/) { return false; }
  virtual uint32_t GetAffinityMask() { return 1; }
  virtual bool BlockUntilStarted(uint32_t ms);
  virtual bool BlockUntilStopped(uint32_t ms);
  virtual void Run() = 0;
  virtual bool InternalStart(bool /*reallocateStack*/) { return false; }
  virtual uint32_t InternalGetAffinity() { return 0; }
  virtual void InternalSetPriority() {}
  virtual void InternalSetPriorityBoost() {}
  virtual bool InternalSetAffinity() { return true; }
  virtual void InternalSetThreadName() {}

  // Configuration; each applies at once when the thread runs.
  void SetPriority(int32_t priority);
  void SetStackSize(uint32_t bytes);
  void SetAffinity(uint32_t mask);
  // At most 63 characters are kept.
  void SetName(const char* name);
  // Creates the OS thread and lets it run; false when it already runs or cannot be created.
  bool Start() { return InternalStart(m_stackSizeChanged); }

  int32_t GetState() const { return __atomic_load_n(&m_state, __ATOMIC_SEQ_CST); }
  int32_t GetPriority() const { return m_priority; }
  uint32_t GetStackSize() const { return m_stackSize; }
  uint32_t GetAffinity() const { return m_affinityMask; }
  const char* GetName() const { return m_name; }
  uint32_t GetPauseCount() const { return m_pauseCount; }
  // The OS thread record's address once started, 0 before.
  uintptr_t GetID() const { return m_localStorage.key; }
  LocalStorage& GetLocalStorage() { return m_localStorage; }

 protected:
  LocalStorage m_localStorage;  // its key is the thread's id
  volatile int32_t m_state = NotRunning;
  BlockingLock m_lock;  // guards start, pause and resume
  char m_name[kNameLength] = {};
  Event m_started{false, false};
  Event m_stopped{false, false};
  int32_t m_priority = kDefaultPriority;
  uint32_t m_affinityMask = 0xFFFFFFFFu;
  uint32_t m_stackSize;
  bool m_stackSizeChanged = false;
  OSThread m_osThread;
  bool m_created = false;
  unsigned char* m_stack = nullptr;
  uint32_t m_pauseCount = 0;

 private:
  static const uint32_t* ms_pDefaultStackSize;
};

class Thread : public ThreadBase {
 public:
  Thread() = default;
  ~Thread() override;

  void Pause() override;
  bool Resume(bool all) override;
  bool InternalStart(bool reallocateStack) override;
  void InternalSetPriority() override;
  virtual void Reset();

 private:
  static void* ThreadRunCallback(void* thread);
  bool ResumeLocked(bool all);
};

}  // namespace Quor
