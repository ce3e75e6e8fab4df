// Texture-coordinate animation of material levels: the 2x2 matrix and offset packed in a level's two
// animation words, animated by speed, by a frame strip, by a frame grid or by rotation, and the setters
// scripts and effects use to change the words. A level advances at most once per display frame.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

class GDInterface;
struct MAT_tdst_Material_;
struct MAT_tdst_MTLevel_;
struct MAT_tdst_MultiTexture_;

struct MAT_tdst_Decompressed_UVMatrix_ {
  float f_M00, f_M01, f_M10, f_M11;
  float f_TranslateU, f_TranslateV;
};

// The animated-material state the animated-material modifier fills while its object is drawn.
struct MAT_tdst_AnimatedMaterial_ {
  uint32_t ul_Flags;  // 0x1 offsets, 0x2 alpha overrides
  uint16_t auw_Alpha[10];  // 0xFFFF: none
  float af_Offset[10][2];
};

// Display render flags the material draw reads.
constexpr uint32_t MAT_Cul_RF_Texturing = 0x1;
constexpr uint32_t MAT_Cul_RF_0x40 = 0x40;
constexpr uint32_t MAT_Cul_RF_CurrentColorAsConstant = 0x100;
constexpr uint32_t MAT_Cul_RF_MirroredEnvMap = 0x8000;
constexpr uint32_t MAT_Cul_RF_NoMaterial = 0x02000000;

// The display's per-draw state that material drawing reads and writes. The display fills it for each
// draw (the object being drawn, its visual, the render flags, the matrices and the lights).
struct MAT_tdst_DrawState_ {
  uint32_t ul_FrameCounter;
  // The object being drawn exists, is not killed and the engine runs: its materials may animate.
  uint8_t b_ObjectMayAdvance;
  int32_t l_CurrentLevel;
  MAT_tdst_AnimatedMaterial_ st_AnimatedMaterial;

  uint32_t ul_RenderFlags;
  uint32_t ul_PerDrawFlags;  // 0x2: texture-coordinate indices are the point indices
  MAT_tdst_Material_* pst_CurrentMaterial;
  MAT_tdst_Material_* pst_OverrideMaterial;
  MAT_tdst_Material_* pst_ShadowMaterial;
  uint8_t b_ShadowRendering;
  uint8_t b_GlowPass;  // the draw-list manager draws its glow list
  // The object being drawn: it has a base part; its visual (null for none).
  uint8_t b_ObjectHasBase;
  uint8_t b_HasVisual;
  uint32_t ul_VisualFlags;     // 0x20 lit, 0x40 baked colours
  int32_t l_VisualTexture;     // the visual's lightmap, -1 none
  uint8_t* puc_VisualGlow;     // the visual's glow byte (bit 0x8: glowing)
  void* p_VisualVertexBuffer;  // the visual's per-instance colours
  uint8_t b_LightmapCoordinates;  // the object's vertex buffer holds second texture coordinates
  uint32_t ul_CurrentColor;
  uint32_t ul_AmbientColor;
  // The software-transform work area.
  uint32_t ul_ConstantColor;
  const void* p_ColorStream;
  const void* p_UVStream;
  const void* p_OwnColorBuffer;
  const void* p_CurrentColorArray;
  uint32_t ul_ColorXor;
  uint8_t b_VertexColors;
  uint8_t b_ConstantColor;
  uint8_t b_SecondUVSet;
  uint8_t uc_LocalAlpha;  // the constant alpha the renderer uses while level flag 0x400 is set
  // Texture-coordinate generation.
  MATH_tdst_Matrix_ st_ObjectToCamera;
  MATH_tdst_Matrix_ st_ObjectGlobal;
  MATH_tdst_Vector_ st_BoundingFirst;  // the first vector of the drawn object's bounding volume
  MATH_tdst_Matrix_ st_TextureProjection;
  // The first light of the light list: none, or its kind (flags & 0xF), position and J axis.
  uint8_t b_HasLight;
  uint32_t ul_LightKind;
  MATH_tdst_Vector_ st_LightPosition;
  MATH_tdst_Vector_ st_LightJ;
};
extern MAT_tdst_DrawState_ MAT_gst_DrawState;
// Back to the state before any draw (no object, no visual, no animated material).
void MAT_ResetDrawState();

extern const float MAT_SinTable[16];
constexpr float MAT_C_f_8Bits = 49152.0f;

// Decodes (and with `advance`, animates) the level's transform.
void MAT_VUDecompress(MAT_tdst_MTLevel_* level, MAT_tdst_Decompressed_UVMatrix_* matrix, int32_t advance);
void MAT_VUDecompressSpeed(MAT_tdst_MTLevel_* level, MAT_tdst_Decompressed_UVMatrix_* matrix,
                           MAT_tdst_MTLevel_* stateLevel, int32_t advance);
void MAT_VUComputeAnimTex(MAT_tdst_MTLevel_* level, MAT_tdst_Decompressed_UVMatrix_* matrix,
                          MAT_tdst_MTLevel_* stateLevel, int32_t advance);
void MAT_ComputeRotationMatrix(MAT_tdst_MTLevel_* level, MAT_tdst_Decompressed_UVMatrix_* matrix,
                               MAT_tdst_MTLevel_* stateLevel);
// Whether a level is drawn through a transform at all.
bool MAT_b_LevelNeedsTransform(const MAT_tdst_MTLevel_* level);

// The packed words.
void MAT_SetScale(uint32_t* word, float f);
void MAT_SetSpeed(uint32_t* word, float f);
void MAT_SetPos(uint32_t* word, float f);
void MAT_SetRotation(uint32_t* wordU, uint32_t* wordV, float turns);
float MAT_GetScale(uint32_t word);
// The position (or speed) of a word: 0 for the words 0 and 0x08001000.
float MAT_GetPos(uint32_t word);
// The 4-bit rotation code of a level's two words.
uint32_t MAT_GetRotationCode(uint32_t wordU, uint32_t wordV);

// ---- Drawing ------------------------------------------------------------------------------------------

// What an element's draw needs of its geometric object.
struct MAT_tdst_DrawGeometry_ {
  uint8_t b_BufferHasPositions;  // the display draws from the bound buffers
  const void* p_Points;
  const void* p_UV0;
  const void* p_UV1;
  uint32_t ul_NbPoints;
  const void* p_Element;
  int32_t l_MaterialIndex;
  // The element as the sprite generator reads it (null: sprite levels draw nothing).
  const struct MAT_tdst_SpriteSurface_* pst_SpriteSurface;
};

// The display device's operations the draw calls; the display fills the table when it starts. A null
// entry does nothing (a query answers 0).
struct MAT_tdst_DeviceOps_ {
  void (*pfn_SetTextureBlending)(GDInterface*, int32_t texture, uint32_t flags, uint32_t extended, uint32_t custom);
  void (*pfn_SetTexGen)(GDInterface*, uint32_t source, const MATH_tdst_Matrix_* matrix);
  void (*pfn_DrawTriangles)(GDInterface*);
  void (*pfn_DrawIndexedTriangles)(GDInterface*, const void* element, const void* points, const void* uv,
                                   uint32_t points_count);
  void (*pfn_SetZScaleOffset)(float scale, float offset);
  void (*pfn_ModulateLightsAndAmbientWithColor)(GDInterface*, uint32_t colour);
  void (*pfn_RestoreLightColor)(GDInterface*);
  void (*pfn_EnableLighting)(GDInterface*, int32_t on);
  int32_t (*pfn_IsLightingEnable)(GDInterface*);
  void (*pfn_ResetLights)(GDInterface*);
  void (*pfn_SetAmbientColor)(GDInterface*, uint32_t colour);
  void (*pfn_PushVertexBuffer)(GDInterface*, void* buffer);
  void (*pfn_PopVertexBuffer)(GDInterface*);
  void (*pfn_ChangeLightColorForCartoon)(GDInterface*);
  // Sprite-generator levels.
  void (*pfn_RasterizeUV)(GDInterface*, const MAT_tdst_DrawGeometry_* geo, MAT_tdst_MTLevel_* level);
};
void MAT_SetDeviceOps(const MAT_tdst_DeviceOps_* ops);
const MAT_tdst_DeviceOps_* MAT_GetDeviceOps();

void MAT_DrawIndexedTriangle(GDInterface* display, const MAT_tdst_DrawGeometry_* geo, MAT_tdst_Material_* material);
void MAT_DrawIndexedTriangle_MT(GDInterface* display, const MAT_tdst_DrawGeometry_* geo,
                                MAT_tdst_MultiTexture_* material);
void MAT_ComputeUV(GDInterface* display, const MAT_tdst_DrawGeometry_* geo, MAT_tdst_MTLevel_* level);
// Builds the generation matrix of a mode (with the level's transform, or none) and hands it on.
void MAT_ComputeTexGen(GDInterface* display, uint32_t mode, const MAT_tdst_Decompressed_UVMatrix_* transform);
void MAT_DrawLightmap(GDInterface* display);
