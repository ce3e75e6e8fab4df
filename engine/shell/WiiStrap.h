// The health-and-safety strap screen: a full-screen notice that fades in from black, stays for two periods
// unless a player presses a button after the first 1.5 s, and fades out to black. It runs its own little
// frame loop on the main thread, one frame per retrace.
#pragma once

#include <cstdint>

// Shows the strap screen and returns when it has faded out; at once when its picture cannot be loaded.
void DisplayWiiStrap();
// The screen's frames, fades and input, with or without a picture to draw.
void WiiStrap_Run();
// The time manager's current time in seconds without the time spent paused (updates the time manager).
float GetTime();
// True when one of the twelve tested buttons was just pressed on one of the pads 0 to 3.
bool AnyJoystick_ButtonDown();
// The black fade's alpha drawn over the last frame (0: none drawn, 255 black).
int32_t WiiStrap_GetFadeAlpha();
