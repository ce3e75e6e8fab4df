// Transforms, lights and mesh drawing on GX: the view matrix and its normal matrix, the projection and
// viewport fitted from a camera, texture-coordinate generation, the skinning matrices of stitched
// objects, the four hardware lights and the ambient colour, and the drawing of a mesh element through
// its stored GX draw command. The display device's operations pass what they read of the frame (the
// draw mask, the object draw flags, the camera, the light being sent, the bound buffers) as arguments.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/gx/GXInterface.h"

// Draw-mask bits read here.
constexpr uint32_t GXI_Cul_DM_NormalMatrix = 0x20;
constexpr uint32_t GXI_Cul_DM_NoNormalMatrix = 0x40;
constexpr uint32_t GXI_Cul_DM_NoCull = 0x800;
constexpr uint32_t GXI_Cul_DM_Mirrored = 0x2000;
constexpr uint32_t GXI_Cul_DM_Fog = 0x4000;
constexpr uint32_t GXI_Cul_DM_FlipYZ = 0x8000;
constexpr uint32_t GXI_Cul_DM_ZTest = 0x1000000;
// Object draw flag: the view matrix goes to GX as it is (no world scale, no axis flip).
constexpr uint32_t GXI_Cul_ODF_NoConversion = 0x100000;

// The engine matrix as GX's 3x4 (columns = the engine's rows I, J, K, T), nothing scaled.
void GXI_EngineToGX(const MATH_tdst_Matrix_* m, Mtx out);

// Loads the view matrix (world units x 20, y and z flipped unless told otherwise), or pushes it on the
// view stack while the push flag is set; the normal matrix follows the draw mask.
void GXI_SetViewMatrix(const MATH_tdst_Matrix_* m, uint32_t drawMask, uint32_t objectDrawFlags);

// What the projection reads of the camera and the display, and what it writes back.
struct GXI_tdst_Projection {
  // Camera.
  uint32_t ul_Perspective;  // 0: orthographic
  float f_FieldOfVision;    // full angle, radians
  float f_Near, f_Far;
  float f_YoverX;  // aspect factor
  float f_ViewportLeft, f_ViewportTop;  // fractions of the fitted size
  float f_ViewportWidth, f_ViewportHeight;
  float f_ViewportRatio;
  float f_IsoSize, f_IsoFactor;
  // Screen format and display size.
  uint32_t ul_FitFlags;  // 1 limit when too large, 2 raise when too small, 4 height drives
  float f_PixelYoverX;
  float f_ScreenYoverX;  // custom ratio
  uint32_t ul_RatioMode;  // 1..7 pick a fixed ratio
  int32_t l_DisplayWidth, l_DisplayHeight;
  // Written: the viewport's pixel offsets and size (and the viewport reset to the full view when its
  // width ratio was 0), the projection matrix.
  int32_t l_RealLeft, l_RealTop;
  int32_t l_PixelWidth, l_PixelHeight;
  Mtx44 st_Matrix;
};
extern const float GXI_gaf_ScreenRatio[8];
void GXI_SetProjectionMatrix(GXInterface* device, GXI_tdst_Projection* camera);

// Source 0 texture coordinates, 1 position, 2 normal; `m` (or null for identity) is the projective
// texture matrix.
void GXI_SetTexGen(GXInterface* device, uint32_t source, const MATH_tdst_Matrix_* m);

// The skinning matrices of `count` bones (at most 512): view x bone, and their normal matrices.
void GXI_BeforeStitching(GXInterface* device, const MATH_tdst_Matrix_* bones, uint32_t count);

// Light types of the display.
constexpr uint32_t GXI_Cul_LightDirect = 1;
constexpr uint32_t GXI_Cul_LightOmniSoft = 2;
constexpr uint32_t GXI_Cul_LightOmni = 3;
constexpr uint32_t GXI_Cul_LightSpot = 4;
// Sends one light: `colour` the light's colour word, `lightMatrix` its matrix in object space, `nim`
// the inverse object matrix (its scale sizes the range), `far` its range. Returns the hardware index
// given to it, or -1 when four lights are already in use.
int32_t GXI_SetLight(GXInterface* device, uint32_t type, uint32_t colour, const MATH_tdst_Matrix_* lightMatrix,
                     const MATH_tdst_Matrix_* nim, float far);
void GXI_SetAmbientColor(GXInterface* device, uint32_t colour);
void GXI_ModulateLightsAndAmbientWithColor(GXInterface* device, uint32_t colour);
// Blacks out hardware light `index`; returns the per-byte product of `colour` and the light's colour,
// the constant colour the cartoon draw takes.
uint32_t GXI_ChangeLightColorForCartoon(GXInterface* device, int32_t index, uint32_t colour);
// a x b / 255 per byte.
uint32_t GXI_MulColorByColor(uint32_t a, uint32_t b);

// A vertex stream of a bound buffer: `bytes` bound every read.
struct GXI_tdst_Stream {
  const void* p_Data;
  uint32_t ul_Bytes;
  uint8_t uc_Stride;
};
// The bound vertex buffers of a draw.
struct GXI_tdst_MeshBuffers {
  GXI_tdst_Stream st_Position, st_Normal;
  GXI_tdst_Stream st_Colour;          // per-vertex colours (u32 words)
  GXI_tdst_Stream st_ConstantColour;  // the constant-colour stream of the colour buffer
  GXI_tdst_Stream st_UV0, st_UV1;
  bool b_HasColourBuffer, b_HasUV0Buffer, b_HasUV1Buffer;
  // The colour words that the compute area's colour mask is applied to (null: none).
  uint32_t* pul_Colours;
  uint32_t ul_ColourCount;
};
// One index buffer: its stored GX draw command, index width and components, and for stitched draws
// the skinning matrices of its sub-mesh (up to 10, ending at 0xFFFF).
struct GXI_tdst_Element {
  const uint8_t* p_DisplayList;
  uint32_t ul_Size;
  uint8_t uc_Index16;
  uint8_t uc_NormalSlot, uc_ColourSlot, uc_UV0Slot, uc_UV1Slot;  // 255: absent
  uint16_t auw_Matrices[10];
};
// The per-draw state of the display device.
struct GXI_tdst_DrawState {
  uint32_t ul_DrawMask;
  uint32_t ul_GraphicObjectFlags;
  uint32_t ul_ColourMask;      // compute area: XORed into the colours
  uint32_t ul_ConstantColour;  // compute area: the colour without a colour buffer
  uint32_t ul_UseVertexColors;
  uint32_t ul_UseConstantColor;  // cleared by the draw that takes it
};
// Draws `count` elements (stitched: skinned sub-meshes with their matrices); nothing without positions.
void GXI_DrawTriangles(GXInterface* device, GXI_tdst_DrawState* state, const GXI_tdst_MeshBuffers* buffers,
                       const GXI_tdst_Element* elements, uint32_t count, bool stitched);
// One element drawn once per copy (GDInterface::pv_DrawInstances), each copy's colour standing for the
// vertex colours; the copies' vertex work runs on the rasteriser's workers.
void GXI_DrawInstancedTriangles(GXInterface* device, GXI_tdst_DrawState* state,
                                const GXI_tdst_MeshBuffers* buffers, const GXI_tdst_Element* element,
                                const void* instances, uint32_t stride, uint32_t count,
                                const GDI_tdst_InstanceLean* lean);
// A Flash shape's element with a colour transform.
void GXI_FlashDrawTriangles(GXInterface* device, const GXI_tdst_DrawState* state,
                            const GXI_tdst_MeshBuffers* buffers, const GXI_tdst_Element* element, bool masked,
                            int32_t kind, int32_t subKind, const float transform[4][2]);
