#include "graphics/kit/GEOload.h"

uintptr_t GEO_ul_Load_ObjectCallback(uint32_t) { return 0; }

void GEO_LoadGCGaoVisu(GRO_tdst_Visu_*, char**, const char*, uint32_t) {}
