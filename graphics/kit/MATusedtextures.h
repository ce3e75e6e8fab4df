// Which textures a world's materials use: one byte per texture of the texture list, 1 where a level of a
// material on one of the world's visible objects names the texture.
#pragma once

#include <cstdint>

struct WOR_tdst_World_;

// Fills `used` (count bytes, or a new zeroed array of count bytes when null, which the caller frees
// with _MEM_Free) and returns it; null when the array cannot be had.
char* MAT_pc_GetAllUsedTextureIndex(char* used, int32_t count, WOR_tdst_World_* world);
