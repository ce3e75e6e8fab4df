#include "graphics/kit/STRfont.h"

int32_t STR_AddFont(uint32_t, TEX_tdst_File_Desc_*) { return 0; }
