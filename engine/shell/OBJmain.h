// Game objects: creation with the parts that the identity flags select, the change of identity flags, the
// per-frame process marks; duplication, deletion and reinitialisation; the deferred freeing of visuals.
#pragma once

#include <cstdint>

#include "engine/objects/OBJstruct.h"
#include "engine/shell/OBJorient.h"  // the matrix slots and process marks

struct GRO_tdst_Visu_;

// A new object with its matrix block, bounding volume and the parts the word selects. The caller passes
// a consistent word. Host: null only when the record itself cannot be allocated.
OBJ_tdst_GameObject_* OBJ_GameObject_Create(uint32_t identity);
// The same with the record's own block carved from `pool` (null: a block of its own).
OBJ_tdst_GameObject_* OBJ_GameObject_CreateIn(uint32_t identity, OBJ_tdst_BlockPool_* pool);
// The same for an object its file is about to fill: the global matrix, and the initial one when the word
// has it, are left unset, and the hierarchy link's local matrix is zero, not the identity (an object with
// dynamics is made whole, its dynamics reading the global matrix). The reader writes all of them, or
// clears the unset matrices (OBJ_ul_FilledMatrixCount) before it deletes the object.
// `colours`: room in the record's block for that many vertex colours of its visual, which the visual's
// colour array then names, with that count, until the loader fills it.
OBJ_tdst_GameObject_* OBJ_GameObject_CreateToLoad(uint32_t identity, OBJ_tdst_BlockPool_* pool,
                                                  uint32_t colours = 0);
// The matrices OBJ_GameObject_CreateToLoad leaves unset, from the start of the matrix block.
uint32_t OBJ_ul_FilledMatrixCount(uint32_t identity);
// Frees the record's own block, into its pool's chunk when it came from one.
void OBJ_FreeOwnBlock(OBJ_tdst_GameObject_* object);
// The pool carves no more from its current chunk, which goes with its last record.
void OBJ_BlockPool_Release(OBJ_tdst_BlockPool_* pool);
// Chunks of all pools allocated and not yet freed.
uint32_t OBJ_ul_PoolChunkCount();
void OBJ_GameObject_CreateExtended(OBJ_tdst_GameObject_* object);
// Frees a part of the object (bounding volume, base or extended part, hierarchy link) unless it was made
// in the object's own block, where it goes with the object.
void OBJ_FreePart(const OBJ_tdst_GameObject_* object, void* part);
bool OBJ_b_InOwnBlock(const OBJ_tdst_GameObject_* object, const void* part);
// Frees a visual record of the object with what it owns; a record in the object's own block keeps its
// bytes, which go with the block.
void OBJ_FreeVisualRecord(const OBJ_tdst_GameObject_* object, GRO_tdst_Visu_* visual);
void OBJ_GameObject_CreateExtendedIfNot(OBJ_tdst_GameObject_* object);
// Switches the object's parts from `old` (0xFFFFFFFF: its current word) to `new`; requests the flags
// cannot satisfy are refused by clearing the flag.
OBJ_tdst_GameObject_* OBJ_ChangeIdentityFlags(OBJ_tdst_GameObject_* object, uint32_t newFlags, uint32_t old);

// Gives the object a detection list, making its extended part and collision base when missing.
bool OBJ_AllocDetectionList(OBJ_tdst_GameObject_* object);
// Frees the object's animation part and clears its slot.
void OBJ_FreeAnim(OBJ_tdst_GameObject_* object, int32_t keep);
// Frees the visuals an animated object's file stored with its animation part.
void OBJ_FreeStoredVisuals(OBJ_tdst_GameObject_* object);

// Duplication flag: copy the light instead of sharing it.
constexpr uint32_t OBJ_Duplicate_CopyLight = 0x1;

OBJ_tdst_GameObject_* OBJ_GameObject_Duplicate(WOR_tdst_World_* world, OBJ_tdst_GameObject_* source,
                                               int32_t attach, int32_t copyInitialStates,
                                               const MATH_tdst_Vector_* position, int32_t unused,
                                               const char* unusedText, uint32_t flags);
// Frees the object and all its parts; `keep` is passed on to the animation and script modules.
void OBJ_GameObject_Delete(OBJ_tdst_GameObject_* object, int32_t keep);
// The entry for callers that remove an object for good.
void OBJ_GameObject_Remove(OBJ_tdst_GameObject_* object, int32_t keep);
void OBJ_Reinit(OBJ_tdst_GameObject_* object);
// Around a run of reinitialisations in which nothing else moves the objects (a world's objects just
// after its load): each object is reinitialised once, not again for each of its children. `objects`
// sizes the pass; passes do not nest.
void OBJ_BeginReinitPass(uint32_t objects);
void OBJ_EndReinitPass();
void OBJ_ResolveAIRef(OBJ_tdst_GameObject_* object);
void OBJ_GameObject_DestroyAIPersonalityInfo(OBJ_tdst_GameObject_* object);
void OBJ_DestroyAISystemContext(OBJ_tdst_GameObject_* object);

// Deferred visual free: visuals of deleted objects live four displayed frames more.
constexpr uint32_t OBJ_Cul_DelayedFreeSize = 1024;
struct OBJ_tdst_DelayedVisuFree_ {
  GRO_tdst_Visu_* pst_Visu;
  uint32_t ul_Frame;
  // The deleted object's own block when the visual sits in it: freed with the visual.
  void* p_Block;
};
extern OBJ_tdst_DelayedVisuFree_ OBJ_g_DelayedFreeVisuList[OBJ_Cul_DelayedFreeSize];
extern uint32_t OBJ_g_StartDelayIndex;
extern uint32_t OBJ_g_CurrentDelayIndex;
extern bool OBJ_gb_DelayedVisualFreeActive;
extern bool OBJ_g_ForceVisuFreeDelay;
extern uint32_t sgul_ExtendedDuplicationOrder;
extern OBJ_tdst_GameObject_* OBJ_g_pCurrentInitObject;

// For an object being deleted: hands its visual to the ring; true when the ring also took the object's
// own block, which holds the visual, so that the deletion must not free it.
bool OBJ_GameObject_AddToDelayedVisualFree(OBJ_tdst_GameObject_* object);
void OBJ_GameObject_SetDelayedVisualFreeState(bool active);
// Frees the object visuals whose release was deferred and is now due (all of them with `all`).
void OBJ_GameObject_DoDelayedVisualFree(bool all);
void OBJ_GameObject_FreeVisual(GRO_tdst_Visu_* visual);
// The same for an object's visual: its record stays when it lies in the object's own block.
void OBJ_GameObject_FreeVisualOf(const OBJ_tdst_GameObject_* object, GRO_tdst_Visu_* visual);
