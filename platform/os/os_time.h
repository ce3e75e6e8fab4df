// The console's time base: a 64-bit tick counter at a quarter of the bus clock (60,750,000 ticks a
// second), counting from 1 January 2000, 00:00:00. On the host it is monotonic host time mapped onto
// that epoch, or a manual clock that tests install (os_testing.h).
#pragma once

#include "platform/os/os_ticks.h"

// The whole time base. Never goes backwards.
OSTime OSGetTime();
// Its low word; wraps about every 70 seconds, so compare ticks with OSDiffTick.
OSTick OSGetTick();
