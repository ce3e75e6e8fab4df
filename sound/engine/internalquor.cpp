// The framework copy's start and stop, console output, assertion and error hooks, locks, events,
// system services and clock.
#include "sound/engine/internalquor.h"

#include <cstdio>
#include <new>

#include "platform/os/os_interrupt.h"
#include "platform/os/os_report.h"
#include "platform/os/os_time.h"
#include "sound/engine/internalquor_private.h"

namespace SndQuor {

uint32_t QuorLogManager::m_QuorLogFilter = 0xFF00002Du;
RunTimeConfig::Config RunTimeConfig::g_CurrentConfig = {2, 0x3000};
void (*RunTimeConfig::g_CbLockFunction)(bool) = nullptr;

// ---- Scheduler switching ---------------------------------------------------------------------------

// The scheduler is switched with interrupts held off only around the switch itself.
void Private::DisableScheduler() {
  // The earlier interrupt level is restored rather than interrupts simply enabled, so a caller
  // that already held them off keeps them off.
  const bool level = OSDisableInterrupts();
  OSDisableScheduler();
  OSRestoreInterrupts(level);
}

void Private::EnableScheduler() {
  const bool level = OSDisableInterrupts();
  OSEnableScheduler();
  OSRestoreInterrupts(level);
}

// ---- Start-up --------------------------------------------------------------------------------------

namespace {
int32_t nbOfStartEngineCalls = 0;
Private::PrivateInitializer* pQuorEngine = nullptr;
// The engine object is built in this static buffer, so starting needs no heap block for it;
// shutdown must therefore call the destructor by hand.
alignas(Private::PrivateInitializer) unsigned char g_startBuffer[sizeof(Private::PrivateInitializer)];

void ConfigLockCallBack(bool) {}
}  // namespace

Private::PrivateInitializer::PrivateInitializer() {
  // Thread-local storage comes up before the thread registry, and the destructor takes them down
  // in reverse. The console is marked complete after both, since from then on its output uses a
  // lock.
  Private::TlsConstructor();
  Private::ThreadRegistryConstructor();
  ConsoleOut::HijackAssertCb();
  ConsoleOut::InitializationCompleted();
  RunTimeConfig::g_CbLockFunction = ConfigLockCallBack;
}

Private::PrivateInitializer::~PrivateInitializer() {
  RunTimeConfig::g_CbLockFunction = nullptr;
  Private::ThreadRegistryDestructor();
  Private::TlsDestructor();
}

void StartEngine() {
  // Only the call that takes the count from 0 to 1 builds the engine; later ones just add to the
  // count. Starts and shutdowns must be paired.
  if (++nbOfStartEngineCalls != 1) return;
  pQuorEngine = new (g_startBuffer) Private::PrivateInitializer();
}

void ShutDownEngine() {
  // After two starts, the first shutdown leaves the count at 1 and the engine running; the second
  // destroys it.
  if (--nbOfStartEngineCalls != 0) return;
  if (pQuorEngine != nullptr) pQuorEngine->~PrivateInitializer();
  pQuorEngine = nullptr;
}

bool IsEngineRunning() { return pQuorEngine != nullptr; }
int32_t GetStartEngineCount() { return nbOfStartEngineCalls; }

// ---- Console -------------------------------------------------------------------------------------

namespace {
constexpr int kMaxConsoleSinks = 16;
using ConsoleSink = void (*)(uint32_t mask, const char* text);

// m_initCompleted is set by InitializationCompleted; the next Output call copies it into
// m_lockActive, and from then on output is serialised.
struct SafeLock {
  BlockingLock lock;
  bool m_lockActive = false;
  bool m_initCompleted = false;
};

struct SinkVector {
  ConsoleSink sinks[kMaxConsoleSinks] = {};
  int count = 0;
};

bool IsInit = false;
SafeLock* m_consoleHookVectorLock = nullptr;
SinkVector* m_consoleHookVector = nullptr;

// The lock and the sink list are built on the first call, so printing works even before
// StartEngine. Their pointers stay null until then, which is why each entry point calls this
// first.
void TestInit() {
  static SafeLock s_lock;
  static SinkVector s_sinks;
  // Without this test each call would add the default sink again, repeating the text and finally
  // overrunning the array.
  if (IsInit) return;
  m_consoleHookVectorLock = &s_lock;
  m_consoleHookVector = &s_sinks;
  s_sinks.sinks[s_sinks.count++] = ConsoleOut::DefaultConsoleOutput;
  IsInit = true;
}
}  // namespace

void ConsoleOut::Print(uint32_t mask, const char* format, ...) {
  TestInit();
  // Bounds a formatted message to this buffer; PrintLine passes its text through unformatted and
  // without that limit.
  char buffer[1024];
  va_list args;
  va_start(args, format);
  StrFormat::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  Output(mask, buffer);
}

void ConsoleOut::PrintLine(uint32_t mask, const char* text) {
  TestInit();
  Output(mask, text);
}

void ConsoleOut::Output(uint32_t mask, const char* text) {
  SafeLock* safe = m_consoleHookVectorLock;
  // Remembers whether this call took the lock, so that the unlock matches it whatever happens to
  // the shared flags meanwhile.
  bool locked = false;
  if (safe != nullptr) {
    if (!safe->m_lockActive) safe->m_lockActive = safe->m_initCompleted;
    if (safe->m_lockActive) {
      safe->lock.Lock();
      locked = true;
    }
  }
  if (m_consoleHookVector != nullptr) {
    // Sinks run in order of registration and, once start-up is complete, with the lock held.
    for (int i = 0; i < m_consoleHookVector->count; ++i) m_consoleHookVector->sinks[i](mask, text);
  }
  if (locked) safe->lock.Unlock();
}

void ConsoleOut::DefaultConsoleOutput(uint32_t mask, const char* text) {
  // At least one of the low 24 mask bits must be set; a mask with bits only in the top byte, such
  // as 0xFF000000, prints nothing.
  if ((mask & 0x00FFFFFFu) != 0) NativeDebugOutput(text);
}

void ConsoleOut::InitializationCompleted() {
  TestInit();
  m_consoleHookVectorLock->m_initCompleted = true;
}

// Passing true replaces only the default handler, so one installed before the engine starts is
// kept.
void ConsoleOut::HijackAssertCb() { Assert::ReplaceAssertFunction(ConsoleAssertCb, true); }

// The console broke into the debug monitor here; the host has no monitor, so the message is all.
int ConsoleOut::ConsoleAssertCb(const char* condition, const char* message, const char* file, int line, int) {
  Print(kMaskAssert, "\n\n%s(%u) : ASSERT FAILURE: %s(%s)\n", file, static_cast<unsigned>(line), condition,
        message);
  return 0;
}

void NativeDebugOutput(const char* text) {
  if (RunTimeConfig::g_CurrentConfig.nativeOutputMode != 2 || text == nullptr) return;
  // Thread switching is held off so that another thread cannot break into the text. The "%s" below
  // prints percent signs in it literally.
  Private::DisableScheduler();
  OSReport("%s", text);
  Private::EnableScheduler();
}

// ---- Assertions and errors -------------------------------------------------------------------------

namespace {
Assert::Function m_assertFunction = nullptr;
const bool m_assertEnabled = true;
uint32_t m_defaultError = 0;
}  // namespace

Assert::Function Assert::ReplaceAssertFunction(Function function, bool onlyIfDefault) {
  // A null pointer counts as the default handler. When the change is refused, the return value is
  // the handler that stays, not one that was replaced.
  if (onlyIfDefault && m_assertFunction != nullptr && m_assertFunction != DefAssertFunction) {
    return m_assertFunction;
  }
  // Null is reported as DefAssertFunction, so the caller gets a function it can call or put back.
  const Function previous = m_assertFunction != nullptr ? m_assertFunction : DefAssertFunction;
  m_assertFunction = function;
  return previous;
}

bool Assert::IsAssertEnabled() { return m_assertEnabled; }

// The console stopped at a trap here for a debugger; the host has none, so the text is only built.
int Assert::DefAssertFunction(const char* condition, const char* message, const char* file, int line, int) {
  if (!IsAssertEnabled()) return 0;
  char buffer[256];
  std::snprintf(buffer, sizeof(buffer), "\n\nASSERT FAILURE: %s(%s) at %s:%u\n", condition, message, file,
                static_cast<unsigned>(line));
  buffer[sizeof(buffer) - 1] = 0;
  return 0;
}

Error::ThreadErrorCallback Error::ms_threadErrorCallback = Error::DefaultErrorCallback;

// One callback serves both directions: get writes the stored code into the reference, otherwise
// the reference is stored. This default keeps a single value for all threads.
void Error::DefaultErrorCallback(bool get, uint32_t& code) {
  if (get) {
    code = m_defaultError;
  } else {
    m_defaultError = code;
  }
}

// ---- System and time -------------------------------------------------------------------------------

uintptr_t System::GetTID() { return reinterpret_cast<uintptr_t>(OSGetCurrentThread()); }

void System::Sleep(uint32_t ms) {
  constexpr OSTime kTicksPerMs = (OS_BUS_CLOCK / 4) / 1000;
  // A request of 0 still sleeps one millisecond.
  OSSleepTicks(ms == 0 ? kTicksPerMs : static_cast<OSTime>(ms) * kTicksPerMs);
}

void System::YieldCPU() { Sleep(1); }

bool System::IsValidThread(uintptr_t thread) {
  // The id must be a value from GetTID, as it is turned back into a thread pointer.
  return !OSIsThreadTerminated(reinterpret_cast<OSThread*>(thread));
}

uint32_t Time::GetMilliSec() {
  constexpr OSTime kTicksPerMs = (OS_BUS_CLOCK / 4) / 1000;
  // Cut to 32 bits, the count wraps after about 49.7 days; unsigned subtraction still gives
  // correct intervals shorter than that.
  return static_cast<uint32_t>(OSGetTime() / kTicksPerMs);
}

}  // namespace SndQuor
