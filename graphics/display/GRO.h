// Graphic objects: the common header of every drawable record (a mesh, a light, a camera, a text, a
// particle generator...), the table of the 16 graphic-object types that gives each its operations, the
// header's file form, the object visual with its life, and GRO_Render, the single entry through which
// one object is drawn.
//
// Host form of the header: it stores the type id (the row of GRO_gast_Interface) rather than a pointer
// to the row, and keeps the few words the world code reads of a geometry, a light and a particle
// generator until their modules give them records of their own.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;
struct GEO_tdst_Object_;
struct LIGHT_tdst_LightMixInfo_;
struct LIGHT_tdst_LightingInfo_;

// Graphic-object types.
constexpr uint32_t GRO_Unknown = 0;
constexpr uint32_t GRO_Geometric = 1;
constexpr uint32_t GRO_Light = 2;
constexpr uint32_t GRO_MaterialMulti = 4;
constexpr uint32_t GRO_MaterialMultiTexture = 5;
constexpr uint32_t GRO_Camera = 6;
constexpr uint32_t GRO_Waypoint = 7;
constexpr uint32_t GRO_GeoStaticLOD = 8;
constexpr uint32_t GRO_2DText = 10;
constexpr uint32_t GRO_ParticleGenerator = 11;
constexpr uint32_t GRO_GeoSubGeometry = 12;
constexpr uint32_t GRO_Projector = 13;
constexpr uint32_t GRO_GrassField = 14;
constexpr uint32_t GRO_TextureProjector = 15;
constexpr uint32_t GRO_Cul_NbTypes = 16;

struct GRO_tdst_Struct_ {
  uint32_t i_Type;  // row of GRO_gast_Interface
  int32_t l_NbRef;
  uint32_t ul_Flags;  // light: its flags (low four bits the kind, 0x10000 main light)
  float f_Range;      // light: its far distance, which the light's bounding sphere takes
  uint32_t ul_NbPoints;
  MATH_tdst_Vector_* dst_Point;         // geometry vertex positions
  struct GRO_tdst_Struct_* pst_Level0;  // static level of detail: its first level
};

// The per-instance vertex-colour buffer of a visual. Least form: the colours as they were loaded.
struct GEO_tdst_VertexColors_ {
  uint32_t ul_Count;
  uint32_t* dul_Colors;
  uint32_t ul_Flags;  // GEO_C_VertexColorsBorrowed
};
// The colour array lives in memory the visual's owner holds (a loaded object's own block): the visual
// never frees it.
constexpr uint32_t GEO_C_VertexColorsBorrowed = 0x1;

// The extra block of a visual: per-instance drawing state that only some visuals carry. Least form: its
// flag word. The visual points at it and neither owns nor copies it.
struct GRO_tdst_VisuExtra_ {
  uint32_t ul_Flags;
};

// A visual's light-mix flags: its light mix lights the object's skeleton; the object has moved away
// from its static light set.
constexpr uint8_t GRO_Cuc_LightMix_Skeleton = 0x80;
constexpr uint8_t GRO_Cuc_LightMix_Moved = 0x40;
// A visual's ambient flag: the direction of the ambient-switch blend of directional lights (from black).
constexpr uint8_t GRO_Cuc_Ambient_SwitchFromBlack = 0x10;

struct GRO_tdst_Visu_ {
  GRO_tdst_Struct_* pst_Object;
  GRO_tdst_Struct_* pst_Material;
  uint32_t ul_DrawMask;
  GRO_tdst_VisuExtra_* pst_Extra;  // null for most visuals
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
  uint8_t uc_LightChannelMask;  // bit n: lights of channel n do not light this visual
  uint8_t uc_CopiedByte;        // copied again explicitly by GRO_CopyVisu
  uint8_t uc_LightMixFlags;     // GRO_Cuc_LightMix_*
  uint8_t uc_AmbientFlags;      // GRO_Cuc_Ambient_*
  LIGHT_tdst_LightMixInfo_* pst_LightMix;
  uint32_t* pul_Occlusion;  // occlusion colour, made on first use, owned, never copied
  // What the geometry draw keeps on the visual between frames.
  uint8_t uc_Glow;  // 0x2 and 0x4 forbid deferral; 0x8 the glow mark a glowing material level sets
  OBJ_tdst_GameObject_* pst_FogObject;  // a fog light's object whose fog the visual is drawn in, or null
  uint32_t ul_ValidityMask;             // the material's validity mask as last computed; 0 not yet
  // Ambient-switch state of the object; null takes the shared default. Owned, never copied.
  LIGHT_tdst_LightingInfo_* pst_LightingInfo;
};
// The glow byte's bits.
constexpr uint8_t GRO_Cuc_Glow_NoDeferA = 0x2;
constexpr uint8_t GRO_Cuc_Glow_NoDeferB = 0x4;
constexpr uint8_t GRO_Cuc_Glow_Mark = 0x8;

constexpr uint32_t GRO_Cul_NewVisuDrawMask = 0x052A51FF;

// ---- The type table ------------------------------------------------------------------------------
// Host: CreateFromBuffer also takes the end of the record, which every read is checked against.
struct GRO_tdst_Interface_ {
  uint32_t ul_Type;
  GRO_tdst_Struct_* (*pfnp_CreateDefault)();
  void* (*pfnp_CreateFromBuffer)(GRO_tdst_Struct_* header, char** cursor, const char* end,
                                 WOR_tdst_World_* world, uint32_t version);
  void* (*pfnp_Duplicate)(GRO_tdst_Struct_* object, char* name, uint32_t flags);
  void (*pfn_Destroy)(void* object);
  void (*pfn_GetTexturesUsed)(GRO_tdst_Struct_* object, char* used, GRO_tdst_Struct_* material);
  int32_t (*pfnl_HasSomethingToRender)(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry);
  void (*pfn_Render)(OBJ_tdst_GameObject_* object);
  void (*pfn_AddRef)(void* object);
  void (*pfn_Reinit)(GRO_tdst_Struct_* object);
  uint32_t (*pfnul_User_0)(GRO_tdst_Struct_* object, uint32_t value);
};

// Starts with every row at the unknown-type defaults (the light and camera rows filled as their modules
// fill them), so records can be made and read before the graphics start-up.
extern GRO_tdst_Interface_ GRO_gast_Interface[GRO_Cul_NbTypes];

// Writes the unknown-type defaults into all 16 rows; the modules then fill their rows.
void GRO_Struct_InitInterfaces();
// The row of a header; an id out of range gives row 0.
const GRO_tdst_Interface_* GRO_pst_Interface(const GRO_tdst_Struct_* object);

// The unknown-type operations.
GRO_tdst_Struct_* GRO_p_UnknowCreateDefault();
void* GRO_p_UnknowCreateFromBuffer(GRO_tdst_Struct_* header, char** cursor, const char* end,
                                   WOR_tdst_World_* world, uint32_t version);
void* GRO_p_UnknowDuplicate(GRO_tdst_Struct_* object, char* name, uint32_t flags);
void GRO_UnknownRelease(void* object);
int32_t GRO_l_UnknowHasSomethingToRender(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry);
void GRO_UnknowAddRef(void* object);
void GRO_UnknowReinit(GRO_tdst_Struct_* object);
uint32_t GRO_Unknow_User_0(GRO_tdst_Struct_* object, uint32_t value);

// Reference count 0, the type's row.
void GRO_Struct_Init(GRO_tdst_Struct_* object, uint32_t type);
// Hook for the types' Release; does nothing.
void GRO_Struct_Free(GRO_tdst_Struct_* object);
// Reads the 8-byte record header (type id, version) at `record`: the header takes count 0 and the type
// (an id of 16 or more becomes 0), the version goes to *version. Returns the bytes used: 8, or 0 when
// the record is shorter than its header.
uint32_t GRO_l_Struct_Load(GRO_tdst_Struct_* object, const char* record, const char* end, uint32_t* version);
// A whole record: its header, then the type's CreateFromBuffer; null when the record is damaged.
void* GRO_p_CreateFromBuffer(char** cursor, const char* end, WOR_tdst_World_* world);

// A new graphic object of the type with one use: the type's own default when its module has one (a
// light gets the light record), else a bare header of that type. Null for an id of 16 or more.
GRO_tdst_Struct_* GRO_pst_Struct_Create(uint32_t type);
// The uses the world code adds and releases. The last release frees nothing: a loaded object belongs to
// its loader, and GRO_Release below is the type's own release.
void GRO_Struct_AddRef(GRO_tdst_Struct_* object);
void GRO_Struct_Release(GRO_tdst_Struct_* object);
// The type's Release and AddRef (nothing for null).
void GRO_Release(GRO_tdst_Struct_* object);
void GRO_AddRef(GRO_tdst_Struct_* object);

// ---- Visuals -------------------------------------------------------------------------------------
// A new zeroed visual; the caller sets what creation asks for.
GRO_tdst_Visu_* _GRO_AllocVisu(const char* tag);
// Frees what the visual owns (its vertex colours and block array).
void GRO_FreeVisuContent(GRO_tdst_Visu_* visual, int32_t all);
// Frees the visual with its occlusion record and nulls the reference.
void GRO_FreeVisu(GRO_tdst_Visu_** visual);
// Makes the target a copy of the source: the target's own graphic object, material and texture reference
// are released first; the copy references the source's graphic object, its material (a duplicate of it
// through the material's type when asked) and its texture twice. The occlusion record, the light mix and
// the extra block are never copied (the target keeps its own extra block); the colours are copied only
// with copyBuffer.
void GRO_CopyVisu(const GRO_tdst_Visu_* source, GRO_tdst_Visu_* target, int32_t copyBuffer, int32_t duplicateMaterial);

// ---- Drawing -------------------------------------------------------------------------------------
// Draws one object on the current device: per-object draw state, the type's answer, the display script
// callback, the object's matrix pushed (camera-relative, look-at or its own), the type's Render, pop.
void GRO_Render(OBJ_tdst_GameObject_* object);
// Pushes the camera-facing matrix of a look-at object on the current device's stack.
class GDInterface;
void GRO_PushLookAtMatrix(GDInterface* display, OBJ_tdst_GameObject_* object);

// Identity flag of objects drawn facing the camera, and the draw-mask bit of camera-relative objects.
constexpr uint32_t GRO_Cul_IdFlag_LookAt = 0x800000;
constexpr uint32_t GRO_Cul_DM_CameraRelative = 0x40000000;
// The draw-mask bits on when either the device or the visual has them.
constexpr uint32_t GRO_Cul_DM_EitherSide = 0xFAD5AE00;

// Only positions changed this frame: the types' Render is skipped.
extern int32_t g_bOnlyPosChanged;

// The waypoint type's start-up and its empty release.
void WAY_Init();
void WAY_Free(void* object);
