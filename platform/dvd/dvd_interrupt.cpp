// Completions of the disc stand-in enter the console side as interrupts.
#include "platform/dvd/dvd_internal.h"
#include "platform/os/os_interrupt_host.h"

namespace dvd_internal {

void RunAsInterrupt(void (*fn)(void*), void* arg) { OSHostRaiseInterrupt(fn, arg); }

bool OnConsoleThread() { return OSHostOnConsoleThread(); }

void SwitchPoint() { OSHostSwitchPoint(); }

void SetIdleWork(bool (*work)()) { OSHostSetIdleWork(work); }

void SetBlockedElsewhere(void (*notice)()) { OSHostSetBlockedElsewhere(notice); }

bool VirtualTime() { return OSHostVirtualTime(); }

}  // namespace dvd_internal
