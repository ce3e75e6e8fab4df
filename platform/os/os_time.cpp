// The time base: host monotonic time on the console's epoch, or a test's manual clock.
#include "platform/os/os_time.h"

#include <time.h>

#include <atomic>

#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_scheduler.h"
#include "platform/os/os_testing.h"

using namespace os_sched;

namespace {

// Seconds from 1 January 1970 to 1 January 2000.
constexpr int64_t kEpoch2000 = 946684800;

// Now and the accessors read these without the scheduler lock, hence the atomics. g_manual is the
// switch: the start time is stored before it is set, so a reader that finds it true also finds
// that time.
std::atomic<bool> g_manual{false};
std::atomic<bool> g_advanceWhenIdle{false};
std::atomic<OSTime> g_manualNow{0};
std::atomic<bool> g_virtual{false};

int64_t ClockNs(clockid_t id) {
  struct timespec ts;
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// One tick is 4000/243 ns, so 1,000,000,000 ns give 60,750,000 ticks. The product needs 128 bits:
// in 64 it would overflow after some 439 days of nanoseconds, and the time since 2000 is far
// longer.
OSTime NsToTicks(int64_t ns) { return static_cast<OSTime>(static_cast<__int128>(ns) * 243 / 4000); }

// Ticks to add to the monotonic clock's to read the console's epoch; fixed at first use, so the time
// base never jumps with the host's wall clock.
OSTime RealBase() {
  static const OSTime base =
      NsToTicks(ClockNs(CLOCK_REALTIME) - kEpoch2000 * 1000000000) - NsToTicks(ClockNs(CLOCK_MONOTONIC));
  return base;
}

}  // namespace

namespace os_sched {

OSTime Now() {
  if (g_manual.load(std::memory_order_acquire)) return g_manualNow.load(std::memory_order_acquire);
  return NsToTicks(ClockNs(CLOCK_MONOTONIC)) + RealBase();
}

bool ManualClock() { return g_manual.load(std::memory_order_acquire); }
bool AdvanceWhenIdle() { return g_advanceWhenIdle.load(std::memory_order_acquire); }
bool VirtualClock() { return g_virtual.load(std::memory_order_acquire); }

// The inverse of Now on the real clock, as an absolute CLOCK_MONOTONIC time. The division rounds
// up so that a wait does not end before its tick: one tick past the base gives 17 ns, which reads
// back as 1, where 16 ns would still read as 0.
struct timespec HostDeadline(OSTime ticks) {
  __int128 ns = static_cast<__int128>(ticks - RealBase()) * 4000;
  ns = (ns + 242) / 243;
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

}  // namespace os_sched

// NeedsAttention is asked before taking the lock, so a read with nothing to switch to stays cheap.
// The clock is read after the switch point, since other threads may have run in between.
OSTime OSGetTime() {
  if (CallerKind() == Caller::kThread && Sched().NeedsAttention()) {
    Lock();
    SwitchPoint(ConsoleThread());
    Unlock();
  }
  return Now();
}

OSTick OSGetTick() { return static_cast<OSTick>(OSGetTime()); }

void OSHostUseManualClock(OSTime start, bool advanceWhenIdle) {
  Lock();
  g_manualNow.store(start, std::memory_order_release);
  g_advanceWhenIdle.store(advanceWhenIdle, std::memory_order_release);
  g_manual.store(true, std::memory_order_release);
  TimeSleepsByTimer();
  pthread_cond_broadcast(&Sched().foreignCv);
  Unlock();
}

void OSHostUseVirtualTime(OSTime start) {
  g_virtual.store(true, std::memory_order_release);
  OSHostUseManualClock(start, true);
}

bool OSHostVirtualTime() { return g_virtual.load(std::memory_order_acquire); }

void OSHostUseRealClock() {
  g_virtual.store(false, std::memory_order_release);
  Lock();
  g_manual.store(false, std::memory_order_release);
  g_advanceWhenIdle.store(false, std::memory_order_release);
  KickTimer();
  pthread_cond_broadcast(&Sched().foreignCv);
  Unlock();
}

// Steps the clock from deadline to deadline, so that timers run at their own due time. From 100 to
// 400 with timers due at 200 and 300, it stops at 200 and 300, then reaches 400.
void os_sched::AdvanceManualClock(OSTime target) {
  OSThread* console = ConsoleThread();
  Lock();
  if (console && console->host.irqDisabled) {
    // Interrupts are held off: the clock jumps, and what fell due fires at once when they are enabled.
    if (ManualClock() && g_manualNow.load() < target) g_manualNow.store(target, std::memory_order_release);
    pthread_cond_broadcast(&Sched().foreignCv);
    Unlock();
    RunAsInterrupt(&ProcessTimers, nullptr);
    Lock();
    LeaveCall(Caller::kThread, console);
    return;
  }
  for (;;) {
    OSTime due;
    if (!ManualClock() || !EarliestDeadline(&due, false) || due > target) break;
    if (due > g_manualNow.load()) g_manualNow.store(due, std::memory_order_release);
    pthread_cond_broadcast(&Sched().foreignCv);
    // The lock is released while timers run, so the clock mode and the next deadline are asked for
    // afresh on the next turn.
    Unlock();
    RunAsInterrupt(&ProcessTimers, nullptr);
    Lock();
  }
  if (ManualClock() && g_manualNow.load() < target) g_manualNow.store(target, std::memory_order_release);
  pthread_cond_broadcast(&Sched().foreignCv);
  Caller caller = CallerKind();
  LeaveCall(caller, Self(caller));
}

void OSHostAdvanceClock(OSTime ticks) {
  if (ManualClock() && ticks >= 0) AdvanceManualClock(g_manualNow.load() + ticks);
}
