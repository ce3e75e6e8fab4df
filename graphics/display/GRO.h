// Graphic objects and the object visual: the records that a game object's visual and light hold, their
// use counts and the visual's allocation. Least form: a graphic object is its type, use count and the
// few words the world code reads (a geometry's vertex positions, a light's kind and range, a particle
// generator's flag word); a visual is the record the object file fills.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;

// Graphic-object types.
constexpr uint32_t GRO_Geometric = 1;
constexpr uint32_t GRO_Light = 2;
constexpr uint32_t GRO_Camera = 6;
constexpr uint32_t GRO_GeoStaticLOD = 8;
constexpr uint32_t GRO_ParticleGenerator = 11;

struct GRO_tdst_Struct_ {
  uint32_t i_Type;
  int32_t l_NbRef;
  uint32_t ul_Flags;  // light: low four bits the kind, 0x10000 main light; particles: 0x80 listed
  float f_Range;      // light range
  uint32_t ul_NbPoints;
  MATH_tdst_Vector_* dst_Point;         // geometry vertex positions
  struct GRO_tdst_Struct_* pst_Level0;  // static level of detail: its first level
};

// The per-instance vertex-colour buffer of a visual. Least form: the colours as they were loaded.
struct GEO_tdst_VertexColors_ {
  uint32_t ul_Count;
  uint32_t* dul_Colors;
};

struct GRO_tdst_Visu_ {
  GRO_tdst_Struct_* pst_Object;
  GRO_tdst_Struct_* pst_Material;
  uint32_t ul_DrawMask;
  GEO_tdst_VertexColors_ st_VertexColors;
  uint32_t ul_NbVertices;  // vertex count the visual was made for (0: the geometry's own)
  uint8_t uc_Lighting;
  uint8_t uc_DrawMode;
  int8_t c_Display;
  uint16_t uw_NbBlocks;
  uint16_t* puw_Blocks;
  OBJ_tdst_GameObject_* pst_AmbientLight;
  OBJ_tdst_GameObject_* pst_SecondLight;
  void* p_ParticleBuffers;
  uint8_t uc_Flags;  // 0x10 set at creation and reinit; 0x4 and 0x8: the light objects were set by a load
  uint32_t ul_BeforeTexture;
  int16_t w_TextureIndex;
};

constexpr uint32_t GRO_Cul_NewVisuDrawMask = 0x052A51FF;

// A new zeroed visual; the caller sets what creation asks for.
GRO_tdst_Visu_* _GRO_AllocVisu(const char* tag);
// Frees what the visual owns (its vertex colours and block array).
void GRO_FreeVisuContent(GRO_tdst_Visu_* visual, int32_t all);
// Frees the visual and nulls the reference.
void GRO_FreeVisu(GRO_tdst_Visu_** visual);
// A new graphic object of the type with one use.
GRO_tdst_Struct_* GRO_pst_Struct_Create(uint32_t type);
// Each graphic object's type adds and releases uses; the last release frees a graphic object this module
// made (loaded ones belong to their loader).
void GRO_Struct_AddRef(GRO_tdst_Struct_* object);
void GRO_Struct_Release(GRO_tdst_Struct_* object);
