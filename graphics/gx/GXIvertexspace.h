// The per-frame vertex space: 32-byte aligned pieces for vertex arrays built during a frame, recycled
// at the next frame start (the flip has waited for the GPU by then); and the release of display-list
// buffers.
#pragma once

#include <cstdint>

constexpr uint32_t GXI_Cul_VertexSpaceSize = 0x4E000;

// A piece of `size` bytes; the space is made on first use (from the second bank when asked). A piece
// that does not fit wraps to the start of the space. Null when the space cannot be made or the piece is
// larger than the whole space.
void* GXI_GetVertexSpace(uint32_t size, const char* tag, bool secondBank);
// At each frame start: the next space (there is one), from offset 0.
void GXI_SwitchVertexSpace();
// The next free offset of the space in use.
uint32_t GXI_VertexSpaceOffset();
// At each frame start: frees the display-list buffers whose release was deferred.
void GXI_DL_Cleanup();
// Frees a display-list buffer and clears its pointer; nothing for a null pointer or buffer.
void GXI_DL_FreeData(void** buffer);
