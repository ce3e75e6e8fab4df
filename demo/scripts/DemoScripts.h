// The demo's script functions.
#pragma once

#include <cstdint>

namespace demo {

// Track 0 of the universe's instance: counts frames and reports the first and every 60th.
int32_t Universe_Track0();

// The song, one frame of it a call: the universe's track runs it.
void DanceFrame();
void ResetDance();

// The on-screen lines: the song's invitation, its start, and the score with the best one at its end.
void ShowReadyLine();
void ShowDanceLine();
void ShowScore(int32_t score, int32_t best);
void ResetScreen();

void ResetScripts();
void ReportUnresolved();

}  // namespace demo
