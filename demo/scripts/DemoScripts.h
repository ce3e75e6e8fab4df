// The demo's script functions.
#pragma once

#include <cstdint>

namespace demo {

// Track 0 of the universe's instance: counts frames and reports the first and every 60th.
int32_t Universe_Track0();

void ResetScripts();
void ReportUnresolved();

}  // namespace demo
