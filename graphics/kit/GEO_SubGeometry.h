// Sub-geometry (graphic-object type 12): borrows the vertex buffer and materials of a main geometric
// object and draws its own element list with them.
#pragma once

#include <cstdint>

#include "graphics/display/GRO.h"

struct GEO_tdst_Object_;
struct GEO_tdst_ElementIndexedTriangles_;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

struct GEO_tdst_SubGeometry_ {
  GRO_tdst_Struct_ st_Id;
  GEO_tdst_Object_* pst_MainGeo;
  uint32_t ul_Kept;
  GEO_tdst_ElementIndexedTriangles_* dst_Element;
  uint32_t ul_NbElements;
};

void GEO_SubGeometryInit();
// Reads the record body; the main geometry's key becomes a file reference. Host: null for a record whose
// counts do not fit its bytes (no reference is recorded).
void* GEO_p_SubGeometry_CreateFromBuffer(GRO_tdst_Struct_* header, char** cursor, const char* end,
                                         WOR_tdst_World_* world, uint32_t version);
void GEO_SubGeometry_Free(void* object);
int32_t GEO_l_SubGeometry_HasSomethingToRender(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry);
void GEO_SubGeometry_Render(OBJ_tdst_GameObject_* object);
// Host: the textures of the sub-materials its own elements draw with, as a geometric object marks those of
// its elements; without it a sub-geometry drew with textures nothing had asked to load.
void GEO_SubGeometry_GetTexturesUsed(GRO_tdst_Struct_* object, char* used, GRO_tdst_Struct_* material);
// Builds each element's index buffer from its triangle list over the main geometry's streams; an
// element whose indices fall outside them keeps an empty buffer and draws nothing. Done at the first draw.
void GEO_SubGeometry_BuildIndexBuffers(GEO_tdst_SubGeometry_* sub);
