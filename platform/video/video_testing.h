// What only tests touch: a manual clock for frame timing.
#pragma once

#include <cstdint>

namespace video_testing {

// Frame timing reads this clock (microseconds) instead of the host's; null puts the host clock back.
void SetClock(uint64_t (*nowMicroseconds)());

}  // namespace video_testing
