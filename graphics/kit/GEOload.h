// Loading of graphic objects and of the platform part of an object visual. A file reference to a graphic
// object reads its file, its 8-byte header {type, version}, and hands the rest to its type's
// CreateFromBuffer.
//
// The geometry types fill their rows of the graphic-object table (GRO_gast_Interface) at their init.
#pragma once

#include <cstdint>

struct GRO_tdst_Struct_;
struct GRO_tdst_Visu_;
struct WOR_tdst_World_;

// Reads the 8-byte record header: its type (16 or more reads as 0) and version; false when short.
bool GEO_b_ReadHeader(char** cursor, const char* end, uint32_t* type, uint32_t* version);
// A graphic object from a whole record through its type's CreateFromBuffer; null when the record is
// refused, and, until every type's module fills its row, for a type whose row has no reader of its own.
// The key names the record in reports.
void* GEO_p_CreateFromRecord(char* data, uint32_t length, uint32_t key, WOR_tdst_World_* world);

uintptr_t GEO_ul_Load_ObjectCallback(uint32_t key);
// Reads the platform part of a visual record at the cursor and advances it: nothing on this platform.
void GEO_LoadGCGaoVisu(GRO_tdst_Visu_* visual, char** cursor, const char* end, uint32_t value);
