// Tests give the frame stages a clock of their own (nanoseconds) and start them afresh; null puts the
// host's steady clock back.
#pragma once

#include <cstdint>

void BAS_FrameStages_SetClockForTesting(int64_t (*clock)());
void BAS_FrameStages_ResetForTesting();
