// The sound engine's private copy of the framework (SndQuor): counted start and stop, console output,
// assertion and error hooks, locks, events, threads with their thread-local storage, the millisecond
// clock and the bounded formatter. Everything here stands on the console OS layer alone.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "platform/os/os_thread.h"
#include "platform/sync/blocking_lock.h"
#include "platform/sync/event.h"

namespace SndQuor {

// ---- Start-up -------------------------------------------------------------------------------------

// Counted start: only the first call builds the services (error, thread-local storage, thread
// registry, console assert hook). Calls must balance ShutDownEngine.
void StartEngine();
// Counted stop: the call that brings the count to 0 tears the services down in reverse order.
void ShutDownEngine();
// Whether the services are built (the count is at least 1 and a start built them).
bool IsEngineRunning();
int32_t GetStartEngineCount();

namespace QuorLogManager {
// The bit of value 8 (the thread-error mask) enables the thread error messages.
extern uint32_t m_QuorLogFilter;
}  // namespace QuorLogManager

namespace RunTimeConfig {
struct Config {
  int32_t nativeOutputMode;         // 2: console text goes to the OS report; otherwise none
  uint32_t defaultThreadStackSize;  // stack bytes of every new Thread
};
extern Config g_CurrentConfig;
extern void (*g_CbLockFunction)(bool lock);
}  // namespace RunTimeConfig

// ---- Locks and events ----------------------------------------------------------------------------

// The host's one lock, recursive for its owner.
using BlockingLock = host::BlockingLock;

// A lock policy that does nothing.
struct NulLock {
  void Lock() {}
  void Unlock() {}
};

template <typename L>
class AutoLock {
 public:
  explicit AutoLock(L& lock) : m_lock(lock) { m_lock.Lock(); }
  ~AutoLock() { m_lock.Unlock(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  L& m_lock;
};

// The host's one event: an auto-reset event lets one wait through and consumes every pending signal; a
// manual-reset event stays signalled until Reset.
using Event = host::Event;

// ---- System services and time ----------------------------------------------------------------------

namespace System {
// The calling thread's handle: the address of its OS thread record.
uintptr_t GetTID();
// Sleeps ms milliseconds; 0 sleeps one millisecond.
void Sleep(uint32_t ms);
void YieldCPU();
// Whether the OS thread is alive (a record that is empty or ended is not valid).
bool IsValidThread(uintptr_t thread);
}  // namespace System

namespace Time {
// Milliseconds of the OS time base, low 32 bits (wraps after 2^32 ms).
uint32_t GetMilliSec();
}  // namespace Time

// ---- Formatting ----------------------------------------------------------------------------------

namespace StrFormat {
// Writes at most size characters including the terminator (always terminated when size is not 0) and
// returns the length the whole output would have. No exponent form; unknown conversions print
// themselves.
uint32_t vsnprintf(char* buffer, uint32_t size, const char* format, va_list args);
uint32_t snprintf(char* buffer, uint32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
}  // namespace StrFormat

namespace Str {
namespace Private {
// Decimal text of value with at most `decimals` decimals (trailing zeros removed, one kept); "nan",
// "inf" and "toobig" for what it cannot print. Writes nothing beyond size characters.
void FtoA(double value, char* out, int32_t size, int32_t decimals);
}  // namespace Private
}  // namespace Str

// A terminated text of at most N - 1 characters.
template <int N, typename C>
class StaticString {
 public:
  StaticString() { m_text[0] = 0; }
  // Copies at most N - 1 characters; false only when the text was longer.
  bool Set(const C* text) {
    if (text == nullptr) {
      m_text[0] = 0;
      return true;
    }
    int i = 0;
    for (; i < N - 1 && text[i] != 0; ++i) m_text[i] = text[i];
    m_text[i] = 0;
    return text[i] == 0;
  }
  StaticString& operator=(const C* text) {
    Set(text);
    return *this;
  }
  const C* Get() const { return m_text; }

 private:
  C m_text[N];
};

// ---- Console, assertions, errors -------------------------------------------------------------------

namespace ConsoleOut {
constexpr uint32_t kMaskThreadError = 8;
constexpr uint32_t kMaskAssert = 16;
// Formats into a 1,024-byte buffer and outputs it.
void Print(uint32_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintLine(uint32_t mask, const char* text);
void Output(uint32_t mask, const char* text);
// Prints when the low 24 bits of the mask select output.
void DefaultConsoleOutput(uint32_t mask, const char* text);
void InitializationCompleted();
void HijackAssertCb();
int ConsoleAssertCb(const char* condition, const char* message, const char* file, int line, int extra);
}  // namespace ConsoleOut

// Writes text to the OS console when the configuration's native output mode is 2.
void NativeDebugOutput(const char* text);

namespace Assert {
using Function = int (*)(const char* condition, const char* message, const char* file, int line, int extra);
// Installs function and returns the previous one (the default when none was installed); with
// onlyIfDefault, a non-default function already installed stays and is returned.
Function ReplaceAssertFunction(Function function, bool onlyIfDefault);
bool IsAssertEnabled();
int DefAssertFunction(const char* condition, const char* message, const char* file, int line, int extra);
}  // namespace Assert

namespace Error {
using ThreadErrorCallback = void (*)(bool get, uint32_t& code);
extern ThreadErrorCallback ms_threadErrorCallback;
void DefaultErrorCallback(bool get, uint32_t& code);
}  // namespace Error

// ---- Thread-local storage and threads --------------------------------------------------------------

// One thread's storage record. Slot 0 holds the thread's Thread object, slot 1 its error code.
struct LocalStorage {
  static constexpr int kSlots = 8;
  LocalStorage* left = nullptr;  // also the free-list link
  LocalStorage* right = nullptr;
  uintptr_t threadId = 0;
  uintptr_t slots[kSlots] = {};
};

class Thread;

namespace Tls {
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
constexpr int kPoolRecords = 16;
// A free slot index 0 to 7, or kNoSlot; the slot is cleared in every live record.
uint32_t Allocate();
void Free(uint32_t slot);
// The calling thread's record, created on first use; null when the 16 pool records are all held by
// live threads. Requires the framework copy to run.
LocalStorage* GetLocalStorage();
// Makes a caller-owned record the calling thread's record (keeping the slots of an older one).
void AssignLocalStorage(LocalStorage* record);
void RemoveLocalStorage(uintptr_t threadId);
}  // namespace Tls

namespace ThreadRegistry {
void AddThread(Thread* thread, LocalStorage* record);
void RemoveThread(uintptr_t threadId);
void ErrorAcces(bool get, uint32_t& code);
uint32_t ThreadSlot();
uint32_t ErrorSlot();
}  // namespace ThreadRegistry

// The thread base: derived classes supply Run. A thread is started by storing its name, priority and
// stack size and calling InternalStart.
class ThreadBase {
 public:
  ThreadBase() = default;
  virtual ~ThreadBase() = default;
  ThreadBase(const ThreadBase&) = delete;
  ThreadBase& operator=(const ThreadBase&) = delete;
  virtual void Pause() = 0;
  virtual bool Resume(bool all) = 0;
  virtual uint32_t GetAffinityMask() { return 1; }
  virtual bool BlockUntilStarted(uint32_t ms) = 0;
  virtual bool BlockUntilStopped(uint32_t ms) = 0;
  virtual void Run() = 0;
  virtual bool InternalStart(bool reallocateStack) = 0;
  virtual uint32_t InternalGetAffinity() const { return 0; }
  virtual void InternalSetPriority() {}
  virtual void InternalSetPriorityBoost() {}
  virtual bool InternalSetAffinity() { return true; }
  virtual void InternalSetThreadName() {}
  virtual void Reset() = 0;
};

class Thread : public LocalStorage, public ThreadBase {
 public:
  Thread();
  ~Thread() override;

  void Pause() override;
  bool Resume(bool all) override;
  bool BlockUntilStarted(uint32_t ms) override;
  bool BlockUntilStopped(uint32_t ms) override;
  bool InternalStart(bool reallocateStack) override;
  void InternalSetPriority() override;
  void Reset() override;

  int32_t GetState() const { return m_state.load(); }
  uintptr_t GetThreadId() const { return threadId; }
  const char* GetName() const { return m_name.Get(); }

  static void* ThreadRunCallback(void* thread);

 protected:
  std::atomic<int32_t> m_state{0};  // 0 not started or finished, 1 running, 2 paused or starting
  BlockingLock m_lock;
  StaticString<64, char> m_name;
  Event m_startedEvent{false, false};
  Event m_stoppedEvent{false, false};
  int32_t m_priority = 16;
  uint32_t m_stackSize;
  OSThread m_osThread;
  bool m_osThreadCreated = false;
  void* m_pStack = nullptr;
  int32_t m_pauseCount = 0;
};

}  // namespace SndQuor
