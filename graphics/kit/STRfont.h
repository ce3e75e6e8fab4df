// Fonts: textures whose trailer carries the font flag, with their font descriptor files. Least form:
// the font table keeps no entry yet.
#pragma once

#include <cstdint>

struct TEX_tdst_File_Desc_;

// Adds the font texture of that key (its description just read) to the font table; the descriptor
// loader's result, 0 without a descriptor file.
int32_t STR_AddFont(uint32_t key, TEX_tdst_File_Desc_* desc);
