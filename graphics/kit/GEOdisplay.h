// What the geometry asks of the display device, in one place: frame memory for per-frame buffers and the
// notices that a buffer is gone. Each call goes to the current device (GDInterface::pst_Instance) and
// does nothing, or gives nothing, when there is none.
#pragma once

#include <cstdint>

class GEO_VertexBuffer;
class GEO_IndexBuffer;

// A block of the display's frame memory, valid for the current frame; null without a device.
void* GEO_p_DisplayFrameMemory(uint32_t alignment, uint32_t size);
void GEO_DisplayOnDestroy(GEO_VertexBuffer* buffer);
void GEO_DisplayOnDestroy(GEO_IndexBuffer* buffer);
struct OBJ_tdst_GameObject_;
// The display frame counter (blend matrices are computed once per value).
uint32_t GEO_ul_DisplayFrameCounter();
// The current object's render flags (0x8000: mirrored).
uint32_t GEO_ul_DisplayRenderFlags();
// Lets the renderer prepare its per-blend matrices from the object's blend matrices.
void GEO_DisplayBeforeStitching(OBJ_tdst_GameObject_* object);
// The display's render flags become the visual's flag word masked by the display's render-flag mask;
// returns them.
uint32_t GEO_ul_DisplaySetRenderFlags(uint32_t visualFlags);
// The current object's level-of-detail byte (255: as large as it gets on screen).
uint8_t GEO_uc_DisplayObjectLOD();
