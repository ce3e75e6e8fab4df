// Loading of graphic objects and of the platform part of an object visual. Least form: graphic-object
// files are not read yet, so a reference to one gives no object, and a visual's platform part holds no
// data.
#pragma once

#include <cstdint>

struct GRO_tdst_Visu_;

uintptr_t GEO_ul_Load_ObjectCallback(uint32_t key);
// Reads the platform part of a visual record at the cursor and advances it.
void GEO_LoadGCGaoVisu(GRO_tdst_Visu_* visual, char** cursor, const char* end, uint32_t value);
