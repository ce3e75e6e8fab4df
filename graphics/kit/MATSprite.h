// The sprite generator: a texture of the sprite-generator kind turns the textured surface of a material
// level into a field of small sprites, one per point of a 32 x 32 grid per unit of texture space. Its
// description is the texture file's data; descriptions live as long as the program.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

class GDInterface;
struct MAT_tdst_MTLevel_;

struct MAT_tdst_SpriteGen_ {
  uint32_t ul_Id0;
  uint32_t ul_Id1;
  uint32_t ul_TextureKey;
  uint16_t uw_Flags;
  int16_t w_TextureId;
  float f_Size;
  float f_NormalOffset;
  uint32_t ul_Reserved0;
  float f_Jitter;
  float f_SizeJitter;
  float f_DistanceFactor;
  float f_MaxStretch;
  uint32_t ul_BumpKey;
  void* pst_BumpMap;  // always none
  float f_Reserved1;
  float f_NormalJitter;
  uint32_t ul_Reserved2;
};

constexpr uint32_t MAT_Cul_SpriteGenSize = 64;

// Generator flags.
constexpr uint16_t MAT_Cuw_SPR_FadeWithDistance = 0x1;
constexpr uint16_t MAT_Cuw_SPR_SizeFollowsFade = 0x2;
constexpr uint16_t MAT_Cuw_SPR_SizeFollowsAlpha = 0x8;
constexpr uint16_t MAT_Cuw_SPR_Premultiply = 0x10;
constexpr uint16_t MAT_Cuw_SPR_AbsoluteSize = 0x40;
constexpr uint16_t MAT_Cuw_SPR_SurfaceSprites = 0x100;

struct MAT_tdst_SpriteGenNode_ {
  uint32_t ul_Key;
  MAT_tdst_SpriteGen_* pst_SpriteGen;
  MAT_tdst_SpriteGenNode_* pst_Next;
};
extern MAT_tdst_SpriteGenNode_* MAT_SPRT_AllSprt;

// The description of a texture file of that key: the one already loaded (its texture given one more
// reference), else a new one from `size` bytes (0: the defaults). Host: a payload shorter than the
// description is refused (null) instead of read past its end.
MAT_tdst_SpriteGen_* MAT_pst_SpriteGen_Load(uint32_t key, const char* data, uint32_t size);
void* MAT_pst_BumpMap_Add(uint32_t key);
void MAT_SpriteGen_Close();

// ---- Drawing ------------------------------------------------------------------------------------------

// The surface of one element as the sprite draw reads it: object-space points and normals, the texture
// coordinates chosen for the level, vertex colours (or the constant colour), and the triangles: three
// point indices each, then, unless the coordinate indices are the point indices, three coordinate
// indices. Every index is checked against its array.
struct MAT_tdst_SpriteSurface_ {
  const MATH_tdst_Vector_* dst_Point;
  const MATH_tdst_Vector_* dst_Normal;
  uint32_t ul_NbPoints;
  const float* df_UV;  // pairs
  uint32_t ul_NbUV;
  const uint32_t* dul_Color;  // ARGB per point, or null
  uint32_t ul_ConstantColor;
  const uint16_t* duw_Triangles;
  uint32_t ul_NbTriangles;
  uint8_t b_UVIndicesArePoints;
  MATH_tdst_Matrix_ st_ObjectToCamera;
  float f_FieldOfView;  // the camera's, in radians
};

// One sprite of a batch: four corners, then the colour.
struct MAT_tdst_Sprite_ {
  MATH_tdst_Vector_ ast_Corner[4];
  uint32_t ul_Color;
};

// How the sprites reach the display: the texture binding, then a batch (open, one sprite, close).
struct MAT_tdst_SpriteOps_ {
  void (*pfn_SetTextureBlending)(GDInterface*, int32_t texture, uint32_t flags, uint32_t extended, uint32_t custom);
  void (*pfn_BeginBatch)(GDInterface*);
  void (*pfn_AddSprite)(GDInterface*, const MAT_tdst_Sprite_* sprite);
  void (*pfn_EndBatch)(GDInterface*);
};
void MAT_SetSpriteOps(const MAT_tdst_SpriteOps_* ops);

extern float MAT_SPR_RandomTableU[256];
extern float MAT_SPR_RandomTableV[256];
extern float MAT_SPR_RandomTableS[256];

// Draws the sprites of one element for one level whose texture is a sprite generator; the count made.
// Nothing without normals or without a generator.
int32_t MAT_RasterizeUV(GDInterface* display, const MAT_tdst_SpriteSurface_* surface, const MAT_tdst_MTLevel_* level,
                        const MAT_tdst_SpriteGen_* generator);
// The random index of a grid cell.
uint32_t MAT_ul_SpriteRandomIndex(int32_t u, int32_t v);
