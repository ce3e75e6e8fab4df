// Materials: the multi-material (type 4), an array of sub-materials picked by an element's material
// index, and the multi-texture material (type 5), two colours, a flag word and a chain of texture
// levels, each one textured pass with its own blending, lighting mode, texture-coordinate generation and
// animation. Both are reference-counted graphic objects read from graphic-object files; the validity
// mask summarises what a material needs when drawn.
#pragma once

#include <cstdint>

#include "graphics/display/GRO.h"  // the graphic-object types, GRO_MaterialMulti and GRO_MaterialMultiTexture among them

struct WOR_tdst_World_;
class GDInterface;

// Any material: its graphic-object header tells which type.
struct MAT_tdst_Material_ {
  GRO_tdst_Struct_ st_Id;
};

struct MAT_tdst_Multi_ {
  GRO_tdst_Struct_ st_Id;
  int32_t l_NumberOfSubMaterials;
  MAT_tdst_Material_** dpst_SubMaterial;
  uint32_t ul_ValidMask;
};

struct MAT_tdst_MTLevel_ {
  int32_t l_TextureId;
  uint32_t ul_AdditionalFlags;
  uint32_t ul_Flags;
  uint32_t ul_UVAnimU;
  uint32_t ul_UVAnimV;
  uint32_t ul_ExtendedFlags;
  float f_OffsetU;
  float f_OffsetV;
  float f_Angle;
  uint8_t uc_Extra;
  float f_Extra;
  float f_CenterV;
  float f_CenterU;
  float f_StripTime;
  float f_StripFrame;
  uint32_t ul_StripFrameStamp;
  MAT_tdst_MTLevel_* pst_NextLevel;
  int32_t l_GridStep;
  float f_GridTime;
  uint32_t ul_Grid;
};

struct MAT_tdst_MultiTexture_ {
  GRO_tdst_Struct_ st_Id;
  uint32_t ul_Color;
  uint32_t ul_ConstantColor;
  uint32_t ul_ExtraKey;
  float f_ExtraValue;
  uint32_t ul_Flags;
  MAT_tdst_MTLevel_* pst_FirstLevel;
  uint32_t ul_ValidMask;
};

// Material flags.
constexpr uint32_t MAT_Cul_Flag_DepthBias = 0x40;
constexpr uint32_t MAT_Cul_Flag_AcceptOverride = 0x80;
constexpr uint32_t MAT_Cul_Flag_Duplicated = 0x100;

// Level flags.
constexpr uint32_t MAT_Cul_LF_TileU = 0x1;
constexpr uint32_t MAT_Cul_LF_TileV = 0x2;
constexpr uint32_t MAT_Cul_LF_Counted = 0x8;
constexpr uint32_t MAT_Cul_LF_AlphaTest = 0x10;
constexpr uint32_t MAT_Cul_LF_WriteAlpha = 0x20;
constexpr uint32_t MAT_Cul_LF_NoColorWrite = 0x40;
constexpr uint32_t MAT_Cul_LF_InvertAlpha = 0x80;
constexpr uint32_t MAT_Cul_LF_TwoPasses = 0x100;
constexpr uint32_t MAT_Cul_LF_NoZWrite = 0x200;
constexpr uint32_t MAT_Cul_LF_LocalAlpha = 0x400;
constexpr uint32_t MAT_Cul_LF_Disabled = 0x800;
constexpr uint32_t MAT_Cul_LF_DestAlpha = 0x1000;
constexpr uint32_t MAT_Cul_LF_Strip = 0x10000000;
constexpr uint32_t MAT_Cul_LF_Grid = 0x20000000;
constexpr uint32_t MAT_Cul_LF_SpeedU = 0x40000000;
constexpr uint32_t MAT_Cul_LF_SpeedV = 0x80000000;
inline uint32_t MAT_GetLighting(uint32_t flags) { return (flags >> 13) & 7; }
inline uint32_t MAT_GetBlending(uint32_t flags) { return (flags >> 16) & 0xF; }
inline uint32_t MAT_GetUVSource(uint32_t flags) { return (flags >> 20) & 0xF; }

// Additional and extended flags.
constexpr uint32_t MAT_Cul_AF_NormalMap = 0x10000;
constexpr uint32_t MAT_Cul_AF_CustomTexture = 0x02000000;
constexpr uint32_t MAT_Cul_EF_AlphaGlow = 0x800000;
constexpr uint32_t MAT_Cul_EF_RotationSpeed = 0x8000;

extern MAT_tdst_MultiTexture_ MAT_gst_DefaultSingleMaterial;
extern MAT_tdst_MTLevel_ MAT_gst_DefaultMatMTLevel;

// Fills the graphic-object rows of types 4 and 5 and readies the default material.
void MAT_Init();

// Through the material's type: add one reference; give one back (the last frees the material).
void MAT_AddRef(MAT_tdst_Material_* material);
void MAT_Release(MAT_tdst_Material_* material);

// Multi-material. The record readers take the load cursor and the end of its buffer; every count is
// checked against the bytes left (a damaged record gives null).
MAT_tdst_Multi_* MAT_pst_CreateMultiFromBuffer(GRO_tdst_Struct_* header, char** cursor, const char* end,
                                               WOR_tdst_World_* world, uint32_t version);
MAT_tdst_Multi_* MAT_pst_CreateMulti(const char* name);
void* MAT_p_CreateMultiDefault();
void MAT_AllocMultiMaterial(MAT_tdst_Material_* material, int32_t count);
void MAT_MultiAddRef(MAT_tdst_Multi_* multi);
void MAT_FreeMultiMaterial(MAT_tdst_Material_* material);
uint32_t MAT_GetValidatedMask_MSM(MAT_tdst_Material_* material, int32_t index);
// The entry an element's index selects: an index above the last entry selects the last; null for a
// multi-material without entries. Host: a negative index selects the first entry.
MAT_tdst_Material_* MAT_pst_GetSubMaterial(const MAT_tdst_Multi_* multi, int32_t index);

// Multi-texture material.
// The size of the graphic-object file being read (its loader records it); version 1 reads one more
// float when it is 64.
extern uint32_t MAT_gul_GroFileSize;
MAT_tdst_MultiTexture_* MAT_pst_CreateMultiTextureFromBuffer(GRO_tdst_Struct_* header, char** cursor,
                                                             const char* end, WOR_tdst_World_* world, uint32_t version);
MAT_tdst_MultiTexture_* MAT_pst_CreateMultiTexture(const char* name);
void* MAT_p_CreateMultitextureDefault();
void MAT_FreeMultiTexture(MAT_tdst_Material_* material);
void* MAT_p_MultiTextureDuplicate(MAT_tdst_Material_* material, const char* name, uint32_t flags);
MAT_tdst_MultiTexture_* MAT_p_MultiTextureDuplicateEngine(MAT_tdst_MultiTexture_* material);
void MAT_Validate_Multitexture(MAT_tdst_MultiTexture_* material);
uint32_t MAT_GetValidatedMask_MTT(MAT_tdst_Material_* material, int32_t index);

// Queries on any material. The geometric-object forms take the masks of its elements' material
// indices (an array of `count`).
uint32_t MAT_GetValidityMASK(MAT_tdst_Material_* material, int32_t index, const int32_t* elementIndices,
                             int32_t count);
int32_t MAT_IsMaterialTransparent(MAT_tdst_Material_* material, int32_t index, const int32_t* elementIndices,
                                  int32_t count);
void MAT_GetColorPtr(MAT_tdst_Material_* material, uint32_t** out, int32_t index);
MAT_tdst_MTLevel_* MAT_GetMtxLvlPtr(MAT_tdst_Material_* material, MAT_tdst_MTLevel_** out, int32_t subIndex,
                                    int32_t levelIndex);
int32_t MAT_HasNormalMap(MAT_tdst_Material_* material);
int32_t MAT_HasAlphaGlowMap(MAT_tdst_Material_* material);
int32_t MAT_IsMaterialDuplicated(MAT_tdst_Material_* material);
MAT_tdst_Material_* MAT_DuplicateMaterial(MAT_tdst_Material_* material);
// Marks, in a table of one byte per texture-list index, the textures the material's levels use.
void MAT_TestUsedForMat(MAT_tdst_Material_* material, uint8_t* used);

// ---- The textures a world uses -------------------------------------------------------------------------

struct OBJ_tdst_GameObject_;
struct OBJ_tdst_Group_;

// What the animation and the modifiers mark of an object (skeleton groups and bones, modifier chains,
// shadow modifiers); those modules fill the table at their init. A null entry marks nothing.
struct MAT_tdst_UsedTextureHooks_ {
  void (*pfn_MarkSkeleton)(OBJ_tdst_GameObject_* object, uint8_t* used);
  void (*pfn_MarkModifiers)(OBJ_tdst_GameObject_* object, uint8_t* used);
  void (*pfn_MarkShadows)(uint8_t* used);
};
void MAT_SetUsedTextureHooks(const MAT_tdst_UsedTextureHooks_* hooks);
// Marks the textures of a group's objects (visuals with a material, modifier chains) in the table of a
// collection under way, once per group and collection (the animation's skeleton marking calls it).
void GetAllUsedTextureFromBones(uint8_t* used, OBJ_tdst_Group_* group);
const MAT_tdst_UsedTextureHooks_* MAT_pst_GetUsedTextureHooks();

// A new table of `length` bytes, one per texture-list index, marking every texture the world's objects
// use; the caller frees it (_MEM_Free). Null when it cannot be allocated.
uint8_t* MAT_pc_GetAllUsedTextureIndex(GDInterface* display, uint32_t length, WOR_tdst_World_* world);
