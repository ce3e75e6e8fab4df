// Grass fields (graphic type 14): a carpet of small meshes (blades or tufts) over the ground. The field
// holds its option values, four mesh slots naming the game objects drawn as blades, a box tree of square
// patches (GrassPatch.h), a seeded pattern of blade positions with levels of detail (GrassPattern.h) and
// a cache of per-patch instance streams (GrassCache.h). This header holds the field and its record, the
// operations of the type table, and the render: culling, level choice, blade instances and the draw.
#pragma once

#include <cstdint>

#include "graphics/display/GRO.h"
#include "graphics/effects/GrassCache.h"
#include "graphics/effects/GrassPatch.h"
#include "graphics/effects/GrassPattern.h"

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;
struct GEO_tdst_Object_;
struct CAM_tdst_Camera_;
struct MATH_tdst_Matrix_;

// Mesh-slot flags.
constexpr uint32_t GRA_Cul_Slot_FollowNormal = 0x1;  // the blade stands along the ground normal
constexpr uint32_t GRA_Cul_Slot_FixedWidth = 0x2;    // the slot's width alone
constexpr uint32_t GRA_Cul_Slot_SizeChannel = 0x4;   // scaled by the sample's size channel
// Field flag set on fields made in code and on records of version 3 or lower; nothing tests it.
constexpr uint32_t GRA_Cul_Field_Old = 0x1;

struct GRA_GrassMeshSlot {
  uint32_t ul_Flags;
  OBJ_tdst_GameObject_* pst_Object;  // the blade's object; null: empty slot
  float f_Width;
  float f_Height;
  float f_Probability;  // weight among the slots a cell allows
  float f_Variation;    // share of the pattern's random size factors applied, 0 to 1
  float f_Reserved;
  float f_MeshHeight;  // set by the mesh validation: the object's box height, or 0.1
};

constexpr uint32_t GRA_Cul_NbSlots = 4;

// Allocated from the default allocator; the field owns its tree, options, pattern and cache.
struct GRA_tdst_GrassField {
  GRO_tdst_Struct_ st_Id;  // type 14 and the reference count
  uint32_t ul_Flags;
  uint32_t aul_TreeSize[3];
  float f_ReservedA;
  float f_SwaySpeed;  // frequency factor of the blade sway
  float f_ReservedB;
  float f_WindRate;  // rate of the wind phase
  float af_ReservedCtoG[5];
  uint32_t ul_ReservedColor;
  float af_ReservedHtoJ[3];
  GRA_GrassMeshSlot ast_Slots[GRA_Cul_NbSlots];
  float af_NormalizedProb[GRA_Cul_NbSlots];
  uint32_t ul_ProbDirty;
  GRA_GrassTree* pst_Tree;
  GRA_PatternOptions* pst_Options;
  GRA_GrassPattern* pst_Pattern;
  GRA_PatchCache* pst_Cache;
  float af_VariantFrequency[GRA_Cul_Variants];
  float af_VariantSway[GRA_Cul_Variants];
  float f_WindPhase;
  // The wind field's wind at the field's object at its last render, along the field's x and y axes; 0
  // where no wind source blows on it (the blades then lean along the field's own way).
  float af_Wind[2];
};

// ---- The type's operations -----------------------------------------------------------------------
// Fills entry 14 of the graphic-object type table; the display's module start-up calls it.
void GRA_GrassField_Init();
// A new field with every default, its pattern generated and an empty cache.
GRA_tdst_GrassField* GRA_GrassField_Create();
// Reads the record at the cursor (version from the graphic-object header) and moves the cursor past it.
// Host: every count, index and tree link is checked against the record's end; a damaged record is
// refused with a report (null) and leaves nothing behind.
void* GRA_GrassField_CreateFromBuffer(GRO_tdst_Struct_* header, char** cursor, const char* end,
                                      WOR_tdst_World_* world, uint32_t version);
// A deep copy whose node tree is rebuilt from its patches; its cache starts empty.
GRA_tdst_GrassField* GRA_GrassField_Duplicate(GRA_tdst_GrassField* field, const char* name, uint32_t flags);
// Releases one reference; the last destroys the field. Null or another type is ignored.
void GRA_GrassField_Free(void* field);
void GRA_GrassField_Reinit(GRO_tdst_Struct_* field);
// A slot's object must have a visual showing a geometry, else the slot is emptied; a valid slot's mesh
// height is its box height (0.1 for a sphere or cylinder volume).
void GRA_GrassField_ValidateGrassMeshes(GRA_tdst_GrassField* field);
// Each slot with an object gets its share of the summed probability; only when dirty.
void GRA_GrassField_UpdateNormalizedProb(GRA_tdst_GrassField* field);
// 1, with no main geometry.
int32_t GRA_GrassField_HasSomethingToRender(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry);
// A field reports no texture; its slot objects report their own.
void GRA_GrassField_GetTextureUsed(GRO_tdst_Struct_* object, char* used, GRO_tdst_Struct_* other);

// ---- Rendering -----------------------------------------------------------------------------------
struct GRA_PatchToRender {
  uint32_t ul_Node;  // a leaf of the field's tree
  float f_Level;     // fractional level of detail; its integer part is the level drawn
  float f_Distance;  // camera to the leaf's centre
};

// A blade instance, 56 bytes: three rows of a 3 x 4 transform from the slot's mesh to the field's space
// (the blade's scaled x, y, z axes in the first three columns, its position in the fourth), the colour
// (0xFF in bits 24-31, red 16-23, green 8-15, blue 0-7), the element's variant and level.
constexpr uint32_t GRA_Cul_InstanceSize = 56;

// The render operation of type 14: sway, disturbers, draw state, then the engine render.
void GRA_GrassField_Render(OBJ_tdst_GameObject_* object);
// Draws the field of the object's visual through its visible patches.
void GRA_GrassField_EngineRender(OBJ_tdst_GameObject_* object);
// Appends every leaf under `node` whose box, moved by the matrix's translation, is in view; a forced
// level below 0 takes the level from the camera distance.
void GRA_GetGrassPatchesToRender(const GRA_GrassTree* tree, const GRA_PatternOptions* options, uint32_t node,
                                 const MATH_tdst_Matrix_* matrix, const CAM_tdst_Camera_* camera,
                                 std::vector<GRA_PatchToRender>* list, float forcedLevel);
// Blades per mesh slot that the patch draws at the level (cached in the patch).
void GRA_GetPatchElementCount(GRA_tdst_GrassField* field, GRA_GrassPatch* patch, float level,
                              uint32_t* counts);
// Builds the patch's four instance streams and level starts (the cache calls it).
void GRA_CreatePatchInstanceBuffers(GRA_tdst_GrassField* field, GRA_GrassPatch* patch,
                                    GRA_PatchStreams* streams);
// The field of an object's visual, or null.
GRA_tdst_GrassField* GRA_pst_GetGrassField(OBJ_tdst_GameObject_* object);
