// Host services of the video interface for the other stand-ins (the HOME menu draws over the frame on
// screen). Not for engine code.
#pragma once

#include <cstdint>

// The size in pixels of the frame buffer on screen (its stride is its width), or of the next one while none is.
void VIHostCurrentFrameSize(uint32_t* width, uint32_t* height);
