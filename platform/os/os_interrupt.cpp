// The interrupt level: per-thread interrupt masking and the service threads' interrupts.
#include "platform/os/os_interrupt.h"

#include "platform/os/os_internal.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_scheduler.h"
#include "platform/os/os_testing.h"

using namespace os_sched;

namespace {

// A host thread that is not a console thread holds nothing off; its mask is only remembered.
thread_local bool t_foreignDisabled = false;

bool SetEnabled(bool enable) {
  switch (CallerKind()) {
    case Caller::kInterrupt:
      return false;  // interrupts stay disabled inside an interrupt
    case Caller::kForeign: {
      bool was = !t_foreignDisabled;
      t_foreignDisabled = !enable;
      return was;
    }
    case Caller::kThread:
      break;
  }
  OSThread* self = ConsoleThread();
  Lock();
  if (!enable) SwitchPoint(self);  // what is pending runs before the mask goes up
  bool was = !self->host.irqDisabled;
  self->host.irqDisabled = !enable;
  if (enable) SwitchPoint(self);
  Unlock();
  return was;
}

void RunPlain(void* fn) { reinterpret_cast<void (*)()>(fn)(); }

}  // namespace

bool OSDisableInterrupts() { return SetEnabled(false); }
bool OSEnableInterrupts() { return SetEnabled(true); }
bool OSRestoreInterrupts(bool level) { return SetEnabled(level); }

void OSHostRaiseInterrupt(OSHostInterruptHandler handler, void* arg) {
  if (handler) RunAsInterrupt(handler, arg);
}

void OSHostRunInterrupt(void (*fn)()) {
  if (fn) RunAsInterrupt(&RunPlain, reinterpret_cast<void*>(fn));
}

void OSHostSetIdleWork(OSHostIdleWork work) { SetIdleWork(work); }

void OSHostSetBlockedElsewhere(OSHostBlockedElsewhere notice) { SetBlockedElsewhere(notice); }

bool OSHostOnConsoleThread() { return OnConsoleHostThread(); }

bool OSHostInInterrupt() { return CallerKind() == Caller::kInterrupt; }

void OSHostSwitchPoint() {
  if (CallerKind() != Caller::kThread) return;
  if (!Sched().NeedsAttention()) {
    if (VirtualClock()) RunIdleWorkWhilePolling();
    return;
  }
  Lock();
  SwitchPoint(ConsoleThread());
  Unlock();
}

bool OSHostInterruptPending() {
  Lock();
  bool pending = Sched().irqHead != nullptr;
  Unlock();
  return pending;
}
