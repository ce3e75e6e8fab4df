// Lights: the light graphic object (type 2) and its archive record, the light list of a frame, the
// choice of the lights that light an object (with the cached, fading light mixes of animated objects),
// the ambient colour of an object, the sending of lights to the device, the lighting colour helpers and
// light occlusion (the tint of what lies below an object in a sector).
#pragma once

#include <cstdint>

#include "engine/base/LOAHandle.h"
#include "engine/base/MATHstruct.h"
#include "graphics/display/GRO.h"

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;
struct CAM_tdst_Camera_;

// Flag bits of a light (the header's flags word).
constexpr uint32_t LIGHT_Cul_LF_KindMask = 0xF;
constexpr uint32_t LIGHT_Cul_LF_Point = 0;
constexpr uint32_t LIGHT_Cul_LF_Direct = 1;
constexpr uint32_t LIGHT_Cul_LF_Spot = 2;
constexpr uint32_t LIGHT_Cul_LF_Fog = 3;
constexpr uint32_t LIGHT_Cul_LF_AddMaterial = 4;
constexpr uint32_t LIGHT_Cul_LF_Ambient = 5;
constexpr uint32_t LIGHT_Cul_LF_Listed = 0x200;
constexpr uint32_t LIGHT_Cul_LF_PaintedPoint = 0x2000;  // point light attenuated per object in software
constexpr uint32_t LIGHT_Cul_LF_FogNotBlended = 0x4000;
constexpr uint32_t LIGHT_Cul_LF_KeepWithoutDirect = 0x8000;
constexpr uint32_t LIGHT_Cul_LF_MainLight = 0x10000;
constexpr uint32_t LIGHT_Cul_LF_On = 0x200000;
constexpr uint32_t LIGHT_Cul_LF_NoDirectionals = 0x400000;
constexpr uint32_t LIGHT_Cul_LF_Excluded = 0x800000;
constexpr uint32_t LIGHT_Cul_DefaultFlags = 0x200100;

constexpr uint32_t LIGHT_Cul_MaxBlockEntries = 8;

// A fog light's doors (kind 3): the objects it is seen through, with a point and an offset each.
struct LIGHT_tdst_HandleBlock_ {
  uint32_t ul_Count;
  LOA_Handle ah_Objects[LIGHT_Cul_MaxBlockEntries];
  MATH_tdst_Vector_ ast_Points[LIGHT_Cul_MaxBlockEntries];
  float af_Offsets[LIGHT_Cul_MaxBlockEntries];
};

// A fog light's zones (kind 3): a matrix and a box each.
struct LIGHT_tdst_MatrixBlock_ {
  MATH_tdst_Matrix_ ast_Matrices[LIGHT_Cul_MaxBlockEntries];
  MATH_tdst_Vector_ ast_Min[LIGHT_Cul_MaxBlockEntries];
  MATH_tdst_Vector_ ast_Max[LIGHT_Cul_MaxBlockEntries];
  uint32_t ul_Count;
};

// Host: the flags are the header's flags word and its range word mirrors the far distance, which the
// world code reads; the kind-3 blocks have pointers of their own rather than sharing the float words.
struct LIGHT_tdst_Light_ {
  GRO_tdst_Struct_ st_Id;
  uint32_t ul_Color;
  uint32_t ul_SecondColor;
  float f_Near;
  float f_Far;
  float f_Param1;  // fog (kind 3): its density
  float f_Cone;
  float f_Param3;
  float f_OcclusionFactor;
  LIGHT_tdst_HandleBlock_* pst_Handles;
  LIGHT_tdst_MatrixBlock_* pst_Matrices;
  uint8_t uc_FogIndex;
  uint8_t uc_FogFlags;  // 0x80 the camera is inside the fog
};

inline uint32_t LIGHT_ul_Flags(const LIGHT_tdst_Light_* l) { return l->st_Id.ul_Flags; }
inline uint32_t LIGHT_ul_Kind(const LIGHT_tdst_Light_* l) { return l->st_Id.ul_Flags & LIGHT_Cul_LF_KindMask; }
// The object's light when it carries one (identity flag 0x10, a type-2 record), else null.
LIGHT_tdst_Light_* LIGHT_pst_GetLight(const OBJ_tdst_GameObject_* object);

struct LIGHT_tdst_List_ {
  uint32_t ul_Max;
  uint32_t ul_Current;
  OBJ_tdst_GameObject_** dpst_Light;
};

constexpr uint32_t LIGHT_Cul_MixSlots = 3;
constexpr uint8_t LIGHT_Cuc_FadeIn = 0;
constexpr uint8_t LIGHT_Cuc_FadeOut = 1;
constexpr uint8_t LIGHT_Cuc_Full = 2;
constexpr uint16_t LIGHT_Cuw_MixDone = 0x1;
constexpr uint16_t LIGHT_Cuw_MixDynamic = 0x2;
constexpr uint16_t LIGHT_Cuw_MixStatic = 0x4;

struct LIGHT_tdst_LightMixInfo_ {
  OBJ_tdst_GameObject_* apst_Lights[LIGHT_Cul_MixSlots];
  LOA_Handle ah_Lights[LIGHT_Cul_MixSlots];
  uint8_t auc_States[LIGHT_Cul_MixSlots];
  float af_Multipliers[LIGHT_Cul_MixSlots];
  uint16_t uw_Count;
  uint16_t uw_Flags;
  MATH_tdst_Vector_ st_Reference;
};

// A static light set: handles on the lights chosen where the object stood.
struct LIGHT_tdst_LightSet_ {
  LOA_Handle ah_Lights[LIGHT_Cul_MixSlots];
  uint32_t ul_Count;
  MATH_tdst_Vector_ st_Position;
};

// ---- The light type --------------------------------------------------------------------------------
// Fills graphic-object row 2; builds the two attenuation tables the first time.
void LIGHT_Init();
LIGHT_tdst_Light_* LIGHT_pst_Create();
void* LIGHT_p_CreateFromBuffer(GRO_tdst_Struct_* header, char** cursor, const char* end, WOR_tdst_World_* world,
                               uint32_t version);
void* LIGHT_p_Duplicate(GRO_tdst_Struct_* object, char* name, uint32_t flags);
void LIGHT_Free(void* light);
int32_t LIGHT_l_HasSomethingToRender(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry);
// Gives dst a new light with src's settings (the kind-3 blocks are copied, not shared).
void LIGHT_Duplicate(OBJ_tdst_GameObject_* dst, const OBJ_tdst_GameObject_* src, int32_t flags);
// A copy of a light record with no users, or null.
LIGHT_tdst_Light_* LIGHT_pst_Copy(const LIGHT_tdst_Light_* source);
OBJ_tdst_GameObject_* LIGHT_ValidateIsLightType(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* light,
                                                uint32_t kind);
int32_t LIGHT_GetInfoFromAmbientGAO(OBJ_tdst_GameObject_* object, uint32_t& colour, float& factor,
                                    bool& noDirectionals, uint32_t flags);

extern uint32_t LIGHT_gaul_LinearTable[256];
extern uint32_t LIGHT_gaul_ExponantTable[256];
extern uint32_t* LIGHT_gpul_CurrentTable;
extern uint8_t LIGHT_gb_DontUseDirectionals;
extern uint8_t LIGHT_gb_UseAmbientSwitchBlend;
extern float LIGHT_gf_AmbientSwitchBlendFactor;
extern MATH_tdst_Matrix_ LIGHT_gst_NIM;
extern MATH_tdst_Matrix_ LIGHT_gst_LP;
// The light being sent and its colour as computed for the object; the device's SetLight reads them with
// LIGHT_gst_LP (the light's matrix in the object's space).
extern LIGHT_tdst_Light_* LIGHT_gpst_Cur;
extern uint32_t LIGHT_gul_Color;
extern float DefaultLight_SideAngle;
extern float DefaultLight_Inclinaison;
extern uint32_t DefaultLight_Color;

// ---- Lists -----------------------------------------------------------------------------------------
// Allocates n entries; 0 when the allocation fails (the list then holds none).
int32_t LIGHT_List_Init(LIGHT_tdst_List_* list, uint32_t n);
void LIGHT_List_Close(LIGHT_tdst_List_* list);
void LIGHT_List_Reset(LIGHT_tdst_List_* list);
// Appends unless the list is full (a full list ignores the light).
void LIGHT_List_AddLight(LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object);

// ---- Colour helpers --------------------------------------------------------------------------------
uint32_t LIGHT_ul_Interpol2Colors(uint32_t a, uint32_t b, float t);
uint32_t LIGHT_ul_MulColor(uint32_t c, float t);
void LIGHT_AddColor(uint32_t* c, uint32_t d);
void LIGHT_MulColorByColor(const uint32_t* colours, const uint8_t* sources, uint32_t stride, uint32_t n,
                           uint32_t* out);

// ---- Selection -------------------------------------------------------------------------------------
constexpr uint32_t LIGHT_Cul_MaxPotential = 32;
// The candidate lights of the list for an object, with their influences; returns the count (at most 32).
uint32_t LIGHT_SelectPotentialLights(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object,
                                     OBJ_tdst_GameObject_** lights, float* influences, uint8_t channelMask,
                                     const MATH_tdst_Vector_* position, float radius);
// Up to three of the n lights, greatest influence first (above -1.0, ties to the earlier entry, never a
// kind-5 light); the chosen entries are emptied in `lights`. Returns the count.
uint32_t LIGHT_SelectMostInfluencialLights(OBJ_tdst_GameObject_** lights, float* influences, uint32_t n,
                                           OBJ_tdst_GameObject_** outLights, float* outInfluences);
// The most influential lights of the list for the object, in a shared array the output list points at.
void LIGHT_GetLightListForGameObject(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object,
                                     LIGHT_tdst_List_* out, const MATH_tdst_Vector_* position, bool useRadius);
// A static set for the object where it stands; the caller frees it with LIGHT_FreeLightSet.
LIGHT_tdst_LightSet_* LIGHT_ComputeLightSetForObject(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object);
void LIGHT_FreeLightSet(LIGHT_tdst_LightSet_* set);
// The light mix of an animated object's visual: made when missing, static while the object stays within
// 10 units of where its set was chosen, else re-chosen with fades each call.
void LIGHT_SelectLightsForAnimObject(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object,
                                     GRO_tdst_Visu_* visual);
// The same on a mix held elsewhere (an animation part's shared light set) with its state byte.
void LIGHT_SelectLightsForMix(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object,
                              LIGHT_tdst_LightMixInfo_** mix, uint8_t* mixFlags, uint8_t channelMask);
void LIGHT_ComputeLightMix(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object,
                           LIGHT_tdst_LightMixInfo_* mix, uint8_t channelMask);
// Releases the mix's handles and frees it (called when an animated object's visual goes).
void LIGHT_FreeLightMix(GRO_tdst_Visu_* visual);
// Releases a mix's handles, frees it and nulls the pointer (nothing for null).
void LIGHT_FreeMix(LIGHT_tdst_LightMixInfo_** mix);

// ---- Lighting ----------------------------------------------------------------------------------------
// The ambient object of an object (its sector's, its father's sector's, the world's), through the
// visibility system; null entries give none.
struct LIGHT_tdst_AmbientHooks_ {
  OBJ_tdst_GameObject_* (*pfnp_SectorAmbient)(OBJ_tdst_GameObject_* object);
  OBJ_tdst_GameObject_* (*pfnp_WorldAmbient)(WOR_tdst_World_* world);
};
void LIGHT_SetAmbientHooks(const LIGHT_tdst_AmbientHooks_* hooks);
const LIGHT_tdst_AmbientHooks_* LIGHT_pst_GetAmbientHooks();

struct LIGHT_tdst_LightingInfo_ {
  MATH_tdst_Vector_ st_Position;
  uint32_t ul_CurrentAmbient;
  uint32_t ul_PreviousAmbient;
  uint8_t uc_Flags;  // 0x2 ambient switch; 0x20 no directionals; 0x40; 0x80 saved DontUseDirectionals
};
extern LIGHT_tdst_LightingInfo_ LIGHT_gst_DefaultLightingInfo;
// The ambient colour of the object with alpha 0xFF. A reference that is a game object but no light is
// the object's ambient owner, named in *ambientOwner: the object is drawn in its owner's light group
// and fog, and an animated owner becomes the light owner (*lightOwner) that lends its light set.
uint32_t LIGHT_GetAmbientForGAO(OBJ_tdst_GameObject_* object, LIGHT_tdst_LightingInfo_* info,
                                OBJ_tdst_GameObject_* reference, uint32_t flags,
                                OBJ_tdst_GameObject_** ambientOwner = nullptr,
                                OBJ_tdst_GameObject_** lightOwner = nullptr);
// Sends the object's lights to the current device: those of `shared` (a light owner's set) when given,
// else its animated object's mix, else the list.
void LIGHT_SendObjectToLight(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object,
                             const LIGHT_tdst_LightMixInfo_* shared = nullptr);
void LIGHT_ComputeVertexColor(int32_t count, uint16_t* indices);
void LIGHT_GetDefaultLightVector(uint32_t flags, const MATH_tdst_Vector_* sight, MATH_tdst_Vector_* out,
                                 uint32_t& colour);
// Distance along the camera's sight to where the ray towards the object's box centre meets the box.
float LIGHT_GetDistanceToFogZone(const CAM_tdst_Camera_* camera, OBJ_tdst_GameObject_* object);

// ---- Occlusion ---------------------------------------------------------------------------------------
constexpr uint32_t LIGHT_Cul_DefaultOcclusion = 0xFF808080;

// A triangle soup of one object, in its own space, for occlusion rays; the display's stand-in for the
// geometry's vertex and index buffers.
struct LIGHT_tdst_OcclusionMesh_ {
  const MATH_tdst_Vector_* dst_Points;
  const float (*daf_UV2)[2];  // second texture coordinates, one pair per point
  const uint16_t* duw_Indices;  // three per triangle
  uint32_t ul_NbPoints;
  uint32_t ul_NbIndices;
  uint32_t ul_TextureIndex;  // for the device's GetTexel
};

// One object's triangles within a cell, per element.
struct LIGHT_tdst_PartitionList_ {
  uint16_t* duw_Triangles;
  uint32_t ul_Count;
};
struct LIGHT_tdst_PartitionEntry_ {
  OBJ_tdst_GameObject_* pst_Object;
  const LIGHT_tdst_OcclusionMesh_* pst_Mesh;  // one element per list
  LIGHT_tdst_PartitionList_* dst_Lists;
  uint32_t ul_NbLists;
};
struct LIGHT_tdst_PartitionCell_ {
  LIGHT_tdst_PartitionEntry_* dst_Entries;
  uint32_t ul_NbEntries;
};

struct LIGHT_Partition {
  MATH_tdst_Vector_ st_Min;
  MATH_tdst_Vector_ st_Max;
  uint32_t aul_Count[3];
  LIGHT_tdst_PartitionCell_* dst_Cells;

  // 1 and the texel colour when the ray hits a listed triangle, else 0.
  int32_t Request(const MATH_tdst_Vector_& start, const MATH_tdst_Vector_& direction, uint32_t& colour,
                  OBJ_tdst_GameObject_* object) const;
  // Frees every list, entry array and the cells.
  void Clear();
  ~LIGHT_Partition() { Clear(); }
};

// The partition below an object (its sector's element), through the visibility system.
using LIGHT_tdpfnp_FindPartition = const LIGHT_Partition* (*)(OBJ_tdst_GameObject_* object);
void LIGHT_SetPartitionFinder(LIGHT_tdpfnp_FindPartition finder);

uint32_t LIGHT_GetOcclusion(OBJ_tdst_GameObject_* object);
void LIGHT_UpdateOcclusion(OBJ_tdst_GameObject_* object);

// ---- Fogs of the frame -------------------------------------------------------------------------------
// Filled by the world render for each view from the world's fog lights (kind 3) that are on.
constexpr uint32_t LIGHT_Cul_MaxFogs = 48;
constexpr uint32_t LIGHT_Cul_NoCameraFog = 0xFFFFFFFFu;
constexpr uint8_t LIGHT_Cuc_FogFlag_On = 0x1;
constexpr uint8_t LIGHT_Cuc_FogFlag_NotBlended = 0x4;
constexpr uint8_t LIGHT_Cuc_CameraInsideFog = 0x80;

struct LIGHT_tdst_FogRecord_ {
  uint8_t uc_Zero;
  uint8_t uc_Flags;
  uint16_t uw_Pad;
  float f_Near;
  float f_Far;
  uint32_t ul_Color;
  float f_Density;
};
static_assert(sizeof(LIGHT_tdst_FogRecord_) == 20);

extern OBJ_tdst_GameObject_* LIGHT_gst_FogObjects[LIGHT_Cul_MaxFogs];
extern LIGHT_tdst_FogRecord_ LIGHT_gst_BlendedFogTable[LIGHT_Cul_MaxFogs];
extern uint32_t LIGHT_gul_NbFogs;
extern uint32_t LIGHT_gul_CameraFog;
