// Effects: small self-drawing objects that are not game objects (fades, bars, flares, lightning, text
// over objects...). Each world holds three singly linked lists of them: automatic (ids from 1024), sorted
// (caller's ids below 1024, kept in decreasing order) and transparent (ids from 2048). Effects that draw
// triangles share one scratch game object and geometry, refilled for every draw; this header also holds
// that shared pair. The types' own records and renders live in their own files and fill the type table.
#pragma once

#include <cstdint>

#include "graphics/effects/PAGstruct.h"

struct OBJ_tdst_GameObject_;
struct GEO_tdst_Object_;
struct GRO_tdst_Struct_;

// ---- One effect ----------------------------------------------------------------------------------
struct GFX_tdst_List_ {
  int8_t type;                  // 1 to 27
  uint16_t flags;               // GFX_Cuw_Flag_*
  uint16_t id;                  // unique within its list
  void* data;                   // the type's record; owned, freed with the node
  GRO_tdst_Struct_* material;   // lent to the scratch object while the effect draws
  OBJ_tdst_GameObject_* owner;  // not owned
  GFX_tdst_List_* next;
  float life;  // seconds left; starts just below the largest float
};

constexpr uint16_t GFX_Cuw_Flag_Drawn = 0x0001;
constexpr uint16_t GFX_Cuw_Flag_Transparent = 0x0002;
constexpr uint16_t GFX_Cuw_Flag_OwnDrawFlags = 0x0004;
constexpr uint16_t GFX_Cuw_Flag_FreeWhenDead = 0x0008;
constexpr uint16_t GFX_Cuw_Flag_Dead = 0x0080;
constexpr uint16_t GFX_Cuw_Flag_RelativeToOwner = 0x0100;
constexpr uint16_t GFX_Cuw_Flag_ScreenPlacement = 0x0200;

// The bits of a new effect's life: 3.4028220e+38.
constexpr uint32_t GFX_Cul_NewLifeBits = 0x7F7FFFF8;
// Ids: sorted below 1024, automatic from 1024, transparent from 2048.
constexpr uint16_t GFX_Cuw_FirstAutoId = 1024;
constexpr uint16_t GFX_Cuw_FirstTransparentId = 2048;
// The owner's control bit that marks it killed: mode 20 of GFX_Free drops its effects.
constexpr uint32_t GFX_Cul_OwnerKilled = 0x4000000;
constexpr int32_t GFX_Cl_FreeKeepLiving = 20;

// Effect types.
constexpr int8_t GFX_Line = 1;
constexpr int8_t GFX_Lightning = 2;
constexpr int8_t GFX_Desintegrate = 3;
constexpr int8_t GFX_Flare = 4;
constexpr int8_t GFX_ComplexFlare = 5;
constexpr int8_t GFX_Gao = 17;
constexpr int8_t GFX_Carte = 16;
constexpr int8_t GFX_Bar = 23;
constexpr int8_t GFX_Interface = 24;
constexpr int8_t GFX_TransitionFade = 25;
constexpr int8_t GFX_VelmoraEffects = 26;
constexpr int8_t GFX_Pillar = 27;
constexpr int8_t GFX_Cc_NbTypes = 27;

// ---- The type table ------------------------------------------------------------------------------
// One numbered parameter: which field of the type's record it sets and how wide it is, or that the
// type's own setter takes it.
enum GFX_ParamKind : uint8_t {
  GFX_Param_None = 0,  // no field: the number is ignored
  GFX_Param_Float,
  GFX_Param_Int32,
  GFX_Param_Int16,
  GFX_Param_Int8,
  GFX_Param_Own,  // the type's own setter
};
struct GFX_tdst_Param_ {
  uint16_t uw_Offset;  // byte offset of the field in the record
  GFX_ParamKind e_Kind;
};

// Add operations that accept a type.
constexpr uint8_t GFX_Cuc_AddAuto = 0x1;
constexpr uint8_t GFX_Cuc_AddTransparent = 0x2;
constexpr uint8_t GFX_Cuc_AddSorted = 0x4;

// A type's operations and parameters. A type not built yet has no create: adding it fails. Every render
// and destroy gets the node (most read only its record); a false render marks the effect dead when the
// result counts. The own setters get the record, the number, the entry's field (null when the entry names
// none) and the value.
struct GFX_tdst_Type_ {
  void* (*pfnp_Create)(OBJ_tdst_GameObject_* owner);
  int32_t (*pfni_Render)(GFX_tdst_List_* node);
  void (*pfn_Destroy)(GFX_tdst_List_* node);
  void (*pfn_Seti)(void* data, int32_t number, void* field, int32_t value);
  void (*pfn_Setf)(void* data, int32_t number, void* field, float value);
  uint16_t uw_Flags;  // the new effect's flags
  uint8_t uc_Adds;    // GFX_Cuc_Add*
  uint8_t uc_ResultUsed;
  int32_t l_FirstFloat;  // first float parameter number (type x 1000, the complex flare the flare's)
  uint8_t uc_NbFloats;
  uint8_t uc_NbInts;  // from l_FirstFloat + 100
  const GFX_tdst_Param_* pst_Floats;
  const GFX_tdst_Param_* pst_Ints;
};
// Row 0 and rows above 27 are no type. Null for them. The table lists every type's file (GFXtypes.cpp).
const GFX_tdst_Type_* GFX_pst_Type(int32_t type);
// A flare whose record asks to fade out is marked dying and kept: true. False for every other effect.
bool GFX_b_FadesOut(GFX_tdst_List_* node);

// ---- Module state --------------------------------------------------------------------------------
extern uint16_t GFX_sguw_Id;
extern uint16_t GFX_sguw_IdTrans;
// The effect just added, drawn, tested or found by id (a one-entry cache of the setters); null after any
// operation that frees effects.
extern GFX_tdst_List_* GFX_gpst_Current;
// The list the render pass draws, so that a render can delete its own effect.
extern GFX_tdst_List_** GFX_ppst_CurrentList;

// ---- The lists -----------------------------------------------------------------------------------
// Adds at the head under the next automatic id; the id, or -1 for a type the operation does not take or
// whose record could not be made.
int32_t GFX_i_Add(GFX_tdst_List_** list, int8_t type, OBJ_tdst_GameObject_* owner);
int32_t GFX_i_AddTransparent(GFX_tdst_List_** list, int8_t type, OBJ_tdst_GameObject_* owner);
// Adds under the caller's id (below 1024, not yet in the list), keeping decreasing id order; -1 otherwise.
int32_t GFX_i_AddSorted(GFX_tdst_List_** list, int8_t type, uint16_t id, OBJ_tdst_GameObject_* owner);
GFX_tdst_List_* GFX_pst_FindById(GFX_tdst_List_** list, uint16_t id);
// Kills an effect: 1 when a fading flare was kept to fade out, else 0 (the effect is freed).
int32_t GFX_i_SetDeath(GFX_tdst_List_** list, GFX_tdst_List_* node);
void GFX_Del(GFX_tdst_List_** list, uint16_t id);
// Frees one unlinked effect: the type's destroy, its record, the node.
void GFX_FreeOne(GFX_tdst_List_* node);
// Frees the effects of a list: all, or with mode 20 those whose owner is gone or killed.
void GFX_Free(GFX_tdst_List_** list, int32_t mode);
// The list's world was attached to the display: its maps apply their palettes again.
void GFX_Attached(GFX_tdst_List_* list);
// Draws the list: kind 0 with the world, 1 in screen space, 2 after the transparent objects.
void GFX_Render(GFX_tdst_List_** list, int32_t kind);
// The visibility tests of the list's flares.
void GFX_Test(GFX_tdst_List_* list);
int32_t GFX_FlagSet(GFX_tdst_List_* list, uint16_t id, int32_t bit, int32_t on);
void GFX_Seti(GFX_tdst_List_* list, uint16_t id, int32_t number, int32_t value);
void GFX_Setf(GFX_tdst_List_* list, uint16_t id, int32_t number, float value);

// A numbered parameter refused: reported to the log and counted.
extern uint32_t GFX_gul_RefusedParameters;
void GFX_RefuseParameter(int32_t number, const char* why);
// A number outside the effect type's parameters: ignored without a message, only counted.
void GFX_IgnoreParameter(int32_t number);

// ---- The shared scratch object and geometry ------------------------------------------------------
extern OBJ_tdst_GameObject_* GFX_gpst_GO;
extern GEO_tdst_Object_* GFX_gpst_Geo;
extern uint32_t GFX_ul_MaxPoints;
extern uint32_t GFX_ul_MaxUVs;
extern uint32_t GFX_ul_MaxElements;
constexpr uint32_t GFX_Cul_MaxElements = 64;
extern uint32_t GFX_aul_MaxTriangles[GFX_Cul_MaxElements];
// The shared colour array: a count word, then the colours; 12 bytes into a block of 4 x capacity + 20.
extern uint32_t* GFX_pul_RLI;
extern uint32_t GFX_ul_MaxRLI;

// Makes the pair hold P points and normals, U coordinates, E elements and T triangles in element 0, with
// the colour array (sized for P) attached when C is set; P = 0 does nothing. Capacities only grow.
void GFX_NeedGeomEx(uint32_t points, uint32_t uvs, uint32_t elements, uint32_t triangles, uint32_t colors);
void GFX_NeedGeom(uint32_t points, uint32_t uvs, uint32_t triangles, uint32_t colors);
// Element i (below the element count) holds T triangles.
void GFX_NeedGeomExElem(uint32_t element, uint32_t triangles);
// Releases the pair and the colour array.
void GFX_End();

// ---- What the effects need of the shell ----------------------------------------------------------
// The shell fills this table at its init (ENG_InitHooks). Until then no scratch object can be made, so
// nothing draws through it, no object is being initialised and no object key of a record resolves.
struct GFX_tdst_ShellHooks_ {
  OBJ_tdst_GameObject_* (*pfnp_CreateObject)(uint32_t identity);
  void (*pfn_RemoveObject)(OBJ_tdst_GameObject_* object, int32_t keep);
  OBJ_tdst_GameObject_* (*pfnp_CurrentInitObject)();
  // The loader's callback that turns a game-object key of a record into the loaded object.
  uintptr_t (*pfnul_GameObjectCallback)(uint32_t key);
  // A per-particle copy of an object in the current world; its detachment from its world and removal.
  OBJ_tdst_GameObject_* (*pfnp_DuplicateObject)(OBJ_tdst_GameObject_* object);
  void (*pfn_DetachAndRemove)(OBJ_tdst_GameObject_* object);
  // An engine reinitialisation is running.
  int32_t (*pfnb_ReinitInProgress)();
  // The engine is running (the explosion simulates only then).
  int32_t (*pfnb_EngineRunning)();
};
void GFX_SetShellHooks(const GFX_tdst_ShellHooks_* hooks);
const GFX_tdst_ShellHooks_* GFX_pst_GetShellHooks();
