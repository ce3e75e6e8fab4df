// Completions of the disc stand-in enter the console side as interrupts.
#include "platform/dvd/dvd_internal.h"

namespace dvd_internal {

void RunAsInterrupt(void (*fn)(void*), void* arg) { fn(arg); }

}  // namespace dvd_internal
