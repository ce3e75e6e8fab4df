// Event reset rules over the semaphore count.
#include "platform/sync/event.h"

#include "platform/os/os_interrupt.h"
#include "platform/os/os_thread.h"
#include "platform/os/os_time.h"

namespace host {

namespace {
// The scheduler is switched with interrupts held off, so that no interrupt's wake-up falls in between.
void DisableScheduler() {
  const bool level = OSDisableInterrupts();
  OSDisableScheduler();
  OSRestoreInterrupts(level);
}

void EnableScheduler() {
  const bool level = OSDisableInterrupts();
  OSEnableScheduler();
  OSRestoreInterrupts(level);
}
}  // namespace

Event::Event(bool signalled, bool autoReset) : m_pSemaphore(&m_semaphore), m_autoReset(autoReset) {
  OSInitSemaphore(m_pSemaphore, signalled ? 1 : 0);
}

// A manual-reset event is either signalled or not: signalling a signalled one changes nothing a waiter
// can see (none waits on a count above zero), and keeping its count at one lets Reset take it at once.
void Event::SetDone() {
  if (!m_autoReset && OSGetSemaphoreCount(m_pSemaphore) > 0) return;
  OSSignalSemaphore(m_pSemaphore);
}

// Takes the semaphore without waiting until its count is 0; the scheduler is off, so that no other
// thread takes it in between.
void Event::Drain() {
  DisableScheduler();
  while (OSTryWaitSemaphore(m_pSemaphore) > 0) {
  }
  EnableScheduler();
}

// One try takes a count of one, or finds none; only a larger count is drained with the scheduler off.
void Event::Reset() {
  if (OSTryWaitSemaphore(m_pSemaphore) > 1) Drain();
}

void Event::ApplyResetRule(int32_t previous) {
  if (m_autoReset) {
    if (previous > 1) Drain();
  } else if (previous == 1) {
    OSSignalSemaphore(m_pSemaphore);
  }
}

void Event::WaitUntilDone() { ApplyResetRule(OSWaitSemaphore(m_pSemaphore)); }

bool Event::TryWait() {
  const int32_t previous = OSTryWaitSemaphore(m_pSemaphore);
  if (previous <= 0) return false;
  ApplyResetRule(previous);
  return true;
}

bool Event::WaitWithTimeout(uint32_t ms) {
  if (ms == kInfinite) {
    WaitUntilDone();
    return true;
  }
  if (TryWait()) return true;
  constexpr OSTime kOneMilliSec = OSMillisecondsToTicks(1);
  while (ms != 0) {
    const OSTick before = OSGetTick();
    OSSleepTicks(kOneMilliSec);
    const OSTick after = OSGetTick();
    const bool taken = TryWait();
    const uint32_t elapsed = static_cast<uint32_t>((after - before) / kOneMilliSec);
    ms = elapsed >= ms ? 0 : ms - elapsed;
    if (taken) return true;
  }
  return false;
}

}  // namespace host
