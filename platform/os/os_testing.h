// Test controls of the time base and the scheduler. Not for engine code.
#pragma once

#include <cstdint>

#include "platform/os/os_ticks.h"

// Replaces the real clock by a manual one that reads `start` until advanced. Sleeps and alarms then
// end only as the clock is advanced, with no real waiting. With advanceWhenIdle, the clock also jumps
// to the end of the next sleep whenever every console thread is blocked (virtual time; alarms due on
// the way fire in order), so code that sleeps on the test's own thread goes on at once.
void OSHostUseManualClock(OSTime start, bool advanceWhenIdle = false);
// Back to the real clock, which carries on from the host's time (the manual time is forgotten).
void OSHostUseRealClock();
// Moves the manual clock forward by ticks. Each alarm and sleep falling due fires in time order, as an
// interrupt, with the clock reading its time; a thread of higher priority than the caller that becomes
// ready runs before the call returns. Called by a console thread with interrupts disabled, the clock
// jumps at once and what fell due fires, at the new time, when interrupts are enabled. Does nothing on
// the real clock.
void OSHostAdvanceClock(OSTime ticks);
// Whether an interrupt is waiting for the run token (raised by a host thread and held off).
bool OSHostInterruptPending();
// The number of live console threads (created or adopted, not ended), for checking that a test left
// none behind.
int32_t OSHostCountLiveThreads();
