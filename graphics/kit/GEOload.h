// Loading of graphic objects and of the platform part of an object visual. A file reference to a graphic
// object reads its file, its 8-byte header {type, version}, and hands the rest to its type's
// CreateFromBuffer.
//
// Least form of the graphic-object type table: the geometry types (1, 8, 12) register their operations
// here at their init, and a file of any other type, or of a type not registered yet, gives no object.
#pragma once

#include <cstdint>

struct GRO_tdst_Struct_;
struct GRO_tdst_Visu_;
struct GEO_tdst_Object_;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

struct GEO_tdst_TypeOps_ {
  void* (*pfnp_CreateFromBuffer)(GRO_tdst_Struct_* header, char** cursor, const char* end, WOR_tdst_World_* world,
                                 uint32_t version);
  void (*pfn_Release)(void* object);
  void (*pfn_AddRef)(void* object);
  void (*pfn_GetTexturesUsed)(GRO_tdst_Struct_* object, char* used, GRO_tdst_Struct_* material);
  int32_t (*pfnl_HasSomethingToRender)(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry);
  void (*pfn_Render)(OBJ_tdst_GameObject_* object);
};
constexpr uint32_t GEO_C_NbTypes = 16;

// The row of a type (null for 16 or more). Rows start with AddRef adding one and Release dropping one.
GEO_tdst_TypeOps_* GEO_pst_TypeOps(uint32_t type);
// The row of an object's type, null for null.
GEO_tdst_TypeOps_* GEO_pst_TypeOpsOf(const GRO_tdst_Struct_* object);
void GEO_AddRef(GRO_tdst_Struct_* object);
void GEO_Release(GRO_tdst_Struct_* object);

// Reads the 8-byte record header: its type (16 or more reads as 0) and version; false when short.
bool GEO_b_ReadHeader(char** cursor, const char* end, uint32_t* type, uint32_t* version);
// A graphic object from a whole record; null when its type is not registered or the record is refused.
// The key names the record in reports.
void* GEO_p_CreateFromRecord(char* data, uint32_t length, uint32_t key, WOR_tdst_World_* world);

uintptr_t GEO_ul_Load_ObjectCallback(uint32_t key);
// Reads the platform part of a visual record at the cursor and advances it: nothing on this platform.
void GEO_LoadGCGaoVisu(GRO_tdst_Visu_* visual, char** cursor, const char* end, uint32_t value);
