// The geometric object (graphic-object type 1): a mesh of one vertex buffer and elements, each element a
// material index with its triangles as an index buffer, or, for a skinned mesh, as stitch buckets that
// draw it in pieces of at most ten blend matrices. Meshes are shared by key and reference-counted. The
// same record also serves the effects as scratch geometry through its older per-point arrays.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOindexbuffer.h"
#include "graphics/kit/GEOvertexbuffer.h"

struct GEO_tdst_ObjectPonderation_;
struct WOR_tdst_World_;

// Graphic-object types this module reads.
constexpr uint32_t GEO_C_TypeGeometric = 1;
constexpr uint32_t GEO_C_TypeStaticLOD = 8;
constexpr uint32_t GEO_C_TypeSubGeometry = 12;

// Geometry flags.
constexpr uint32_t GEO_C_Flag_CompressedPoints = 0x4000000;  // the per-point arrays use 16-bit values
constexpr uint32_t GEO_C_Flag_AllSubMaterials = 0x10000000;  // every sub-material's textures are used
constexpr uint32_t GEO_C_Flag_NormalMapped = 0x2000000;

// The blend numbers of a bucket fill the processor's ten matrix slots; 0xFFFF ends the list.
constexpr uint32_t GEO_C_NbBucketMatrices = 10;
constexpr uint16_t GEO_C_NoBlend = 0xFFFF;

// One piece of a skinned element: its index buffer (with the matrix index component) and the blend
// matrices its vertices use. The renderer walks an element's buckets as an array of index buffers.
struct GEO_tdst_StitchBucket_ : public GEO_IndexBuffer {
  GEO_tdst_StitchBucket_();
  uint16_t auw_Blends[GEO_C_NbBucketMatrices];
};

// A triangle of the per-point form: point indices, texture-coordinate indices, then fields that the
// loaders here do not fill.
struct GEO_tdst_IndexedTriangle_ {
  uint16_t auw_Index[3];
  uint16_t auw_UV[3];
  uint32_t ul_MaxFlags;
  uint32_t ul_SmoothingGroup;
};

struct GEO_tdst_ElementIndexedTriangles_ {
  uint16_t l_NbTriangles;
  int16_t l_MaterialId;
  GEO_tdst_IndexedTriangle_* dst_Triangle;
  GEO_IndexBuffer st_IndexBuffer;
  uint8_t uc_NbStitchBuckets;
  GEO_tdst_StitchBucket_* dst_StitchBuckets;
};

struct GEO_tdst_Object_ {
  GRO_tdst_Struct_ st_Id;
  int32_t l_NbPoints;
  MATH_tdst_Vector_* dst_Point;
  MATH_tdst_Vector_* dst_PointNormal;
  int32_t l_NbSPoints;
  uint32_t* dst_SPoint;  // four 32-bit words per entry
  int32_t l_NbUVs1;
  GEO_tdst_UV_* dst_UV1;
  // The light colours: a count word, then the colours. Host: the count before allocation has its own
  // field (the console kept it in the pointer word).
  uint32_t ul_NbPointColors;
  uint32_t* dul_PointColors;
  int32_t l_NbUVs;
  GEO_tdst_UV_* dst_UV;
  GEO_VertexBuffer st_VertexBuffer;
  int32_t l_NbElements;
  GEO_tdst_ElementIndexedTriangles_* dst_Element;
  GEO_tdst_ObjectPonderation_* p_SKN_Objectponderation;
  uint32_t ul_Flags;
};

// A zeroed object of type 1 with reference count 0. With the flag the vertex buffer is made (normals as
// many as points); without it the per-point counts are stored and the arrays allocated.
GEO_tdst_Object_* GEO_pst_Create(int32_t points, int32_t uvs, int32_t elements, int32_t colors,
                                 int32_t sPoints, int32_t uvs1, int useVertexBuffer);
void GEO_AllocContent(GEO_tdst_Object_* object, bool withNormals);
void GEO_AllocElementContent(GEO_tdst_ElementIndexedTriangles_* element);
void GEO_FreeElementContent(GEO_tdst_ElementIndexedTriangles_* element);
void GEO_FreeContent(GEO_tdst_Object_* object);
// Drops one reference (type 1 only); the last frees the object and the archive forgets its key.
void GEO_Free(void* object);
// The last reference is gone: content, key and memory.
void GEO_FreeObject(GEO_tdst_Object_* object);
// Element arrays: count zeroed elements with empty index buffers (second bank or default allocator), and
// their destruction with their buckets.
GEO_tdst_ElementIndexedTriangles_* GEO_pst_NewElements(uint32_t count, bool secondBank);
void GEO_DeleteElements(GEO_tdst_ElementIndexedTriangles_* elements, uint32_t count);
// Stitch buckets of an element: count constructed buckets (0 frees them).
bool GEO_AllocStitchBuckets(GEO_tdst_ElementIndexedTriangles_* element, uint32_t count);

// Reads the record body of type 1 after its 8-byte header. Host: the end of the data is given; a damaged
// record (counts beyond its bytes, indices outside the streams they name, skin references outside the
// skin) is refused: null, nothing kept.
void* GEO_p_CreateFromBuffer(GRO_tdst_Struct_* header, char** cursor, const char* end, WOR_tdst_World_* world,
                             uint32_t version);
// Meshes are shared, never duplicated.
void* GEO_p_Duplicate(GRO_tdst_Struct_* object, char* name, uint32_t flags);
int32_t GEO_l_HasSomethingToRender(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry);
// Marks the textures the material draws the object with.
void GEO_GetTexturesUsed(GRO_tdst_Struct_* object, char* used, GRO_tdst_Struct_* material);
uint32_t GEO_ApplyOverrides(uint32_t flags);
// The object itself for types 1 and 12, the first level of a static level of detail, else null.
GEO_tdst_Object_* GRO_p_GetMainGeo(GRO_tdst_Struct_* object);
// The trailing block of a record: element count and material indices. False when damaged.
bool GEO_LoadGCGeoObject(GEO_tdst_Object_* object, char** cursor, const char* end);
bool GEO_LoadWiiGeoObject(GEO_tdst_Object_* object, char** cursor, const char* end, uint32_t key, int flag);

void GEO_Init();
// The first level of a static level of detail (defined with it).
GEO_tdst_Object_* GEO_pst_StaticLOD_FirstLevel(GRO_tdst_Struct_* lod);

// The type id of a graphic object.
inline uint32_t GEO_TypeOf(const GRO_tdst_Struct_* object) { return object->i_Type; }
