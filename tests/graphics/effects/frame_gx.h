// The GX device with display frame memory of its own, for the frame tests of the effects: the tests
// have no second memory bank for the device to take it from, and the particle renderers and the pillar
// build their buffers there. The blocks are freed with the device.
#pragma once

#include "graphics/gx/GXInterface.h"
#include "tests/graphics/effects/frame_memory.h"

namespace fx_test {

using FrameGX = WithFrameMemory<GXInterface>;

}  // namespace fx_test
