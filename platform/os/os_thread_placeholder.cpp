// Weak stand-ins until the scheduler is linked: the calling thread is the only console thread and
// interrupts run at once on the caller's thread. The scheduler's definitions replace these.
#include "platform/os/os_internal.h"

__attribute__((weak)) void __OSInitThreads() {}
__attribute__((weak)) void OSHostRunInterrupt(void (*fn)()) { fn(); }
