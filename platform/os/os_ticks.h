// The console's time base: a 64-bit tick counter at a quarter of the bus clock (60,750,000 ticks a
// second), counting from 1 January 2000, 00:00:00. Its types, clock rates and conversions, without the calls
// that read it (os_time.h), so that the host-side headers can name a time without the clock.
#pragma once

#include <cstdint>

typedef int64_t OSTime;   // ticks since 1 January 2000
typedef uint32_t OSTick;  // the low word of the time base

constexpr uint32_t OS_BUS_CLOCK = 243000000u;
constexpr uint32_t OS_CORE_CLOCK = 729000000u;
constexpr uint32_t OS_TIMER_CLOCK = OS_BUS_CLOCK / 4;

// Signed distance from tick0 to tick1, correct across one wrap of the low word.
constexpr int32_t OSDiffTick(OSTick tick1, OSTick tick0) { return static_cast<int32_t>(tick1 - tick0); }

// ---- Conversions, as the console's: integer arithmetic, truncating ----------------------------------

constexpr OSTime OSSecondsToTicks(OSTime s) { return s * OS_TIMER_CLOCK; }
constexpr OSTime OSMillisecondsToTicks(OSTime ms) { return ms * (OS_TIMER_CLOCK / 1000); }
constexpr OSTime OSMicrosecondsToTicks(OSTime us) { return us * (OS_TIMER_CLOCK / 125000) / 8; }
constexpr OSTime OSNanosecondsToTicks(OSTime ns) { return ns * (OS_TIMER_CLOCK / 125000) / 8000; }

constexpr OSTime OSTicksToSeconds(OSTime t) { return t / OS_TIMER_CLOCK; }
constexpr OSTime OSTicksToMilliseconds(OSTime t) { return t / (OS_TIMER_CLOCK / 1000); }
constexpr OSTime OSTicksToMicroseconds(OSTime t) { return t * 8 / (OS_TIMER_CLOCK / 125000); }
constexpr OSTime OSTicksToNanoseconds(OSTime t) { return t * 8000 / (OS_TIMER_CLOCK / 125000); }
