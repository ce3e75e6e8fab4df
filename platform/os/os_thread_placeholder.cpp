// Stand-in until the scheduler lands: the calling thread is the only console thread and interrupts run
// at once on the caller's thread.
#include "platform/os/os_internal.h"

void __OSInitThreads() {}
void OSHostRunInterrupt(void (*fn)()) { fn(); }
