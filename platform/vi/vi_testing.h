// Test controls of the video interface: retraces by hand, the television format and the frames shown.
// Not for engine code.
#pragma once

#include <cstdint>
#include <vector>

// Before VIInit: no retrace thread; each VIWaitForRetrace and each VIHostRetrace makes one retrace
// at once on the caller's thread.
// After VIInit: the retrace thread raises no retraces while retraces are made by hand.
void VIHostUseManualRetrace(bool manual);
// Runs one retrace: callbacks, the frame-buffer switch, and the frame shown.
void VIHostRetrace();
void VIHostSetTvFormat(uint32_t format);
// Whether a component cable is plugged in, as VIGetDTVStatus answers (default 0: none).
void VIHostSetDTVStatus(uint32_t status);
// The frames shown so far (a black screen counts; a frame shown again unchanged does not).
uint32_t VIHostFramesShown();
// The last frame shown, as RGB bytes, with its size.
std::vector<uint8_t> VIHostLastFrameRgb(uint32_t* width, uint32_t* height);
// The retrace period in microseconds that the configured mode gives.
uint32_t VIHostRetracePeriodMicroseconds();
