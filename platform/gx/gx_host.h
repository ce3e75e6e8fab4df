// Between the host's video interface and GX: what the retrace waits for before it shows a frame
// buffer. Not for engine code.
#pragma once

// Waits until the display copies queued into this frame buffer are written.
void GXHostFinishCopiesInto(const void* frameBuffer);
