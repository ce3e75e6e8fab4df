// What the visibility system needs of the engine modules above it (the shell, the object modifiers, the
// script runtime, animation and collision): one table of hooks that the shell fills at its init. Until
// then, and for a null entry, each service answers as an object without that part would: no
// sectorisation element, no modifiers to apply, no skeleton, no main actor, nothing drawn.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct GRO_tdst_Struct_;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_View_;

// The fields of an object's sectorisation modifier (modifier type 36) that the visibility system reads.
struct VIS_tdst_SectoElement_ {
  uint32_t ul_Kind;   // 0 sector, 1 door, 2 occluder, 3 quadtree
  uint32_t ul_Flags;  // bit 0: registered with the visibility manager
  uint32_t ul_FirstSectorKey;
  uint32_t ul_SecondSectorKey;
  uint32_t ul_DepthFirst;  // walk depth through the first sector (4 by default)
  uint32_t ul_DepthSecond;
  void* p_LightPartition;  // destroyed by the sector's RemoveAll
};

constexpr uint32_t VIS_Cul_SectoSector = 0;
constexpr uint32_t VIS_Cul_SectoDoor = 1;
constexpr uint32_t VIS_Cul_SectoOccluder = 2;
constexpr uint32_t VIS_Cul_SectoQuadtree = 3;

struct VIS_tdst_Hooks_ {
  // The object's first sectorisation modifier, null when it has none.
  VIS_tdst_SectoElement_* (*pfn_GetSectoElement)(OBJ_tdst_GameObject_* object);
  // Destroys a sector's light partition.
  void (*pfn_DestroyLightPartition)(void* partition);
  // The level-of-detail byte of the object for the view at a squared distance.
  uint8_t (*pfn_CalcLODVis)(OBJ_tdst_GameObject_* object, WOR_tdst_View_* view, float squaredDistance);
  // Applies the object's active modifiers whose flags match the mask; undoes the render-stage ones.
  void (*pfn_ApplyModifiers)(OBJ_tdst_GameObject_* object, uint32_t mask);
  void (*pfn_UnApplyModifiers)(OBJ_tdst_GameObject_* object);
  // The index-th bone object of an animated object's skeleton group, null past the last (or without one).
  OBJ_tdst_GameObject_* (*pfn_GetBone)(OBJ_tdst_GameObject_* object, uint32_t index);
  // The byte of the object's animation record or visual that the box cull writes its clip flags into;
  // null when the object has neither.
  uint8_t* (*pfn_GetClipFlags)(OBJ_tdst_GameObject_* object);
  // Whether the object's visual carries the reflection bit.
  bool (*pfn_VisualReflects)(OBJ_tdst_GameObject_* object);
  // Draws a visual object's graphic object (null: GRO_Render on the current device); draws an animated
  // object's skeleton.
  void (*pfn_RenderVisual)(OBJ_tdst_GameObject_* object);
  void (*pfn_RenderAnim)(OBJ_tdst_GameObject_* object);
  // Runs script callback 0 or 1 of the object.
  void (*pfn_ExecCallback)(OBJ_tdst_GameObject_* object, int32_t callback);
  // True when the first collision object of the object's collision map keeps it out of sectorisation.
  bool (*pfn_ColMapExcluded)(OBJ_tdst_GameObject_* object);
  // The first main actor of the script runtime, null when none.
  OBJ_tdst_GameObject_* (*pfn_GetMainActor)();
  // The speed of an object's dynamics part (direction times norm); false when it has none.
  bool (*pfn_GetSpeed)(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* speed);
  // The background loader's current world-list key; -1 when there is no loader or no list.
  uint32_t (*pfn_GetLoaderWorldListKey)();
  // Whether the object can receive a texture projection.
  bool (*pfn_CanReceiveTextureProjection)(OBJ_tdst_GameObject_* object);
  // Whether the two objects' bounding volumes overlap.
  bool (*pfn_BVOverlap)(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b);
  // The texture-list index of the texture with that file key, added when missing; -1 when none.
  int16_t (*pfn_AddTexture)(uint32_t key);
  // The loader callback that loads or finds a game object by key (deferred references to objects).
  uintptr_t (*pfn_GameObjectCallback)(uint32_t key);
  // Reads a receiver's index-buffer record at the cursor (bounded by end); null when it is damaged.
  // Frees one.
  void* (*pfn_LoadIndexBuffer)(char** cursor, const char* end);
  void (*pfn_FreeIndexBuffer)(void* indexBuffer);
  // Whether a receiver's index buffer holds data (a data pointer and elements).
  bool (*pfn_IndexBufferHasData)(void* indexBuffer);
  // Adapts a receiver's index buffer to the vertex format of its geometry's vertex buffer.
  void (*pfn_SyncIndexBufferFormat)(void* indexBuffer, OBJ_tdst_GameObject_* receiver);
  // Switches a material to projected texture coordinates for a projection draw (its first level's UV
  // source 0xC, its flag 0x40 cleared) and returns the level's flags word; puts the word back.
  uint32_t (*pfn_BeginProjectionMaterial)(GRO_tdst_Struct_* material);
  void (*pfn_EndProjectionMaterial)(GRO_tdst_Struct_* material, uint32_t savedLevelFlags);
  // Marks in `used` every texture index the material uses.
  void (*pfn_MarkMaterialTextures)(GRO_tdst_Struct_* material, char* used);
};

// Null clears the table. The table is read at each call, so it must outlive its use.
void VIS_SetHooks(const VIS_tdst_Hooks_* hooks);
const VIS_tdst_Hooks_* VIS_GetHooks();
// The table in force, or an empty one: every entry may be tested for null.
const VIS_tdst_Hooks_& VIS_Hooks();
