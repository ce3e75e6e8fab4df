// Materials and simple primitives on GX: a material's blending flags become texture binding, wrap modes,
// alpha test, depth and colour writes, the blend equation, the colour channel, the TEV stages and fog;
// screen rectangles (immediate, or batched by material), 3D lines, screen line strips, the TEV set-ups
// of Flash shapes, and the probe that finds the floor under an object for the planar reflection.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/gx/GXInterface.h"

// Blending-flags word.
constexpr uint32_t GXI_Cul_WrapS = 0x1;
constexpr uint32_t GXI_Cul_WrapT = 0x2;
constexpr uint32_t GXI_Cul_Batched = 0x4;
constexpr uint32_t GXI_Cul_AlphaTest = 0x10;
constexpr uint32_t GXI_Cul_AlphaWrite = 0x20;
constexpr uint32_t GXI_Cul_NoColorWrite = 0x40;
constexpr uint32_t GXI_Cul_InvertAlpha = 0x80;
constexpr uint32_t GXI_Cul_NoZWrite = 0x200;
constexpr uint32_t GXI_Cul_ConstantAlpha = 0x400;
constexpr uint32_t GXI_Cul_DestAlpha = 0x1000;
inline uint32_t GXI_BlendMode(uint32_t flags) { return (flags >> 16) & 0xF; }
// Extra word: the alpha reference in the top byte; 0x200 = depth function equal.
constexpr uint32_t GXI_Cul_ZEqual = 0x200;
// No texture (a texture index or a custom texture's address).
constexpr uintptr_t GXI_Cul_NoTexture = 0xFFFFFFFFu;

// A table texture's index or, with `custom`, a GXITexture's address.
void GXI_SetTextureBlending(GXInterface* device, uintptr_t texture, uint32_t flags, uint32_t extra, bool custom);
// -1 none; 0 the default texture for an entry without data; otherwise the index, its TLUT loaded.
int32_t GXI_RS_UseTexture(int32_t index);
// Channel 0 lit by the device's lights when lighting is on, else unlit from `source` (GX_SRC_REG/VTX).
void GXI_prepare_to_draw_material(GXInterface* device, uint32_t source);
// While the display's trail switch is on, a textured draw takes its colour and alpha from the texture
// alone: the trails' ribbons carry neither colours nor normals, so vertex colours and lighting have
// nothing to give them.
void GXI_set_color_generation_parameters(bool vertexColour, bool textured);
void GXI_set_fog(bool on);

// Screen fractions 0..1, y down; kinds: 1 alpha, 2 (one, source alpha), 4 additive, 5 additive inverted,
// 9 (one, inverse source alpha), other opaque.
void GXI_DrawRectangle(GXInterface* device, float x, float y, float w, float h, uint32_t colour, uint32_t kind);
// Options of an extended rectangle.
constexpr uint32_t GXI_Cul_RectCustomTexture = 0x40000000u;
constexpr uint32_t GXI_Cul_RectDepthTest = 0x80000000u;
// An extended rectangle (the display's record, field by field): corners (x, y; z not read), depth,
// coordinates s0, t0, s1, t1, four colours, blending flags, texture and options. Batched by material.
void GXI_DrawRectangleEx(GXInterface* device, const MATH_tdst_Vector_ corners[4], float depth, const float st[4],
                         const uint32_t colours[4], uint32_t flags, uintptr_t texture, uint32_t options);

// Screen rectangles of one material waiting to be drawn as one quad list.
class GXI_RectangleBatcher {
 public:
  static GXI_RectangleBatcher& Get();
  // Draws what is pending (with `device`'s material state) and empties the batch.
  void Flush(GXInterface* device);
  void clear() { l_Count = 0; }
  // Each vertex: colour, u, v, x, y, z.
  struct Vertex {
    uint32_t ul_Colour;
    float u, v, x, y, z;
  };
  Vertex* p_Vertices = nullptr;
  int32_t l_Count = 0;
  int32_t l_Capacity = 0;
  uint32_t ul_Flags = 0xFFFFFFFFu;
  uintptr_t ul_Texture = GXI_Cul_NoTexture;
  uint8_t uc_Custom = 0;
  uint8_t uc_DepthTest = 0;
};

// Lines: one in world space through the current view matrix; a screen strip of points first ..
// min(first + number, count) - 1 (the width is not used).
void GXI_DrawLine(const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b, uint32_t colour);
void GXI_DrawLineStrips(GXInterface* device, const MATH_tdst_Vector_* points, uint32_t count, uint32_t colour,
                        uint32_t first, uint32_t number, float width);
// Does nothing: meshes draw through their stored draw commands.
int32_t GXI_l_DrawElementIndexedTriangles();

// A downward ray of the world's collision: true and the hit height when it hits.
typedef bool (*GXI_tdpfn_RayCast)(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                                  float length, float* hitZ);
// From the position of the object drawn: four rays find the floor; a level floor at a plausible height
// becomes the reflection plane. Nothing while the probe is off or without a ray cast.
void GXI_SetupReflectionPlane(const MATH_tdst_Vector_* position, GXI_tdpfn_RayCast rayCast);

// Four (multiplier, addend) pairs for red, green, blue and alpha.
typedef float GXI_tdst_ColorTransform[4][2];
// Stage s: input x multipliers + addends; returns s + 1. Inputs are GX_CC_*/GX_CA_* arguments.
uint32_t GXI_FlashTEV_ColorTransform(uint32_t stage, uint32_t colourIn, uint32_t alphaIn,
                                     const GXI_tdst_ColorTransform transform);
void GXI_Flash_Setup_TevStages(bool masked, bool hasUV, int32_t kind, int32_t subKind,
                               const GXI_tdst_ColorTransform transform);

// The gradient texture of the Flash gradients (256 x 256 IA8; made at start-up).
extern GXTexObj g_GradientTexture;
