// The demo's script functions.
#pragma once

#include <cstdint>

namespace demo {

// Track 0 of the universe's instance: counts frames and reports the first and every 60th.
int32_t Universe_Track0();

// The song, one frame of it a call: the universe's track runs it.
void DanceFrame();
void ResetDance();

void ResetScripts();
void ReportUnresolved();

}  // namespace demo
