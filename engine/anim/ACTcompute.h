// Action kits and actions: an animated character's numbered repertoire. An action is a short sequence
// of items, each naming the event-track lists of the lead mixer's slots, a frequency, a repetition count,
// an optional shape and the transitions that lead out of it. This header holds the records, their files,
// the action change with its transitions, the advance through an action's items when the lead's tracks
// end, mirroring, and the release and restoring of kits.
#pragma once

#include <cstdint>

#include "engine/anim/ANI.h"

struct BAS_tdst_barray_;
struct EVE_tdst_ListTracks_;

constexpr uint32_t ACT_C_MaxSlots = 8;
constexpr uint8_t ACT_C_NoLoop = 255;
constexpr uint16_t ACT_C_NoAction = 0xFFFF;

// Transition flags.
constexpr uint8_t ACT_C_Trans_KeepPhase = 0x01;
constexpr uint8_t ACT_C_Trans_ReversePhase = 0x02;
constexpr uint8_t ACT_C_Trans_Default = 0x10;
constexpr uint8_t ACT_C_Trans_DiffFreeze = 0x20;
constexpr uint8_t ACT_C_Trans_Override = 0x40;  // pending: a default may override; default: even on itself
constexpr uint8_t ACT_C_Trans_Freeze = 0x80;
// Blend frames: low 6 bits the length (value + 1 sixtieths), then ease in and ease out.
constexpr uint8_t ACT_C_Blend_Length = 0x3F;
// Item flags.
constexpr uint16_t ACT_C_Item_Mirrored = 0x8000;
// Action argument bits of ACT_SetAction.
constexpr uint32_t ACT_C_Set_Forced = 0x80000000u;
constexpr uint32_t ACT_C_Set_UseGiven = 0x40000000u;
constexpr uint32_t ACT_C_Set_Chained = 0x20000000u;

struct ACT_st_ActionItem_ {
  EVE_tdst_ListTracks_* apst_Tracks[ACT_C_MaxSlots];  // one per mixer slot, null for unused slots
  float f_Frequency;
  // Sorted by destination action index; each value points at an ACT_tdst_Transition_ of the same block.
  BAS_tdst_barray_* pst_Transitions;
  ANI_tdst_Shape_* pst_Shape;  // applied when the item starts; null keeps the current shape
  uint8_t uc_Repetition;       // at least 1
  uint8_t uc_Reserved;
  uint8_t uc_PlayFlags;  // low 4 bits the lead's root-motion mode; bits 4-6 three dynamics flags
  uint8_t uc_Reserved2;
  uint16_t uw_Flags;
  uint8_t auc_Reserved[2];
};

struct ACT_st_Action_ {
  uint8_t uc_NumberOfItems;
  uint8_t uc_ItemForLoop;  // 255: the action ends after its last item
  uint16_t uw_NbUsers;
  ACT_st_ActionItem_* ast_Items;  // in the record's own block
};

struct ACT_st_ActionKit_ {
  uint16_t uw_NumberOfActions;
  uint16_t uw_NbUsers;
  // The actions the kit had before some were replaced at run time (one per action), else null.
  ACT_st_Action_** dpst_SavedInitActions;
  ACT_st_Action_** dpst_Actions;  // in the record's own block; null entries allowed
};

// When 0, transitions are never looked up or kept.
extern int32_t g_bUseTransition;

// ---- Files --------------------------------------------------------------------------------------------
// Load callbacks: the record (with 0 users) or 0 for a missing file; an empty file gives an empty record,
// a damaged one is reported and refused with everything built for it freed. References to the actions,
// track lists and shapes they name are recorded once the whole file has been read.
uintptr_t ACT_ul_ActionKitCallback(uint32_t key);
uintptr_t ACT_ul_ActionCallback(uint32_t key);
// The records of a file's bytes, their references not yet recorded: each pointer field still holds the
// key it names (0 or all ones for none). Null for a damaged file. binary: the speed-mode form.
ACT_st_ActionKit_* ACT_pst_ParseActionKit(const char* buffer, uint32_t size, bool binary);
ACT_st_Action_* ACT_pst_ParseAction(const char* buffer, uint32_t size, bool binary);

// ---- Users and release --------------------------------------------------------------------------------
// One more user of the kit (an object attached to a world); the kit's first user makes every action, and
// through them every item's track lists and shape, gain one, and readies those lists.
void ACT_ActionKitAddUser(ACT_st_ActionKit_* kit);
// Drop one user; at zero the record goes with what it holds. The pointer is nulled in every case.
void ACT_FreeActionKit(ACT_st_ActionKit_** kit, int32_t sliced);
void ACT_FreeAction(ACT_st_Action_** action, int32_t sliced);
// Puts back the actions a kit had before any was replaced at run time.
void ACT_ActionRestoreInit(OBJ_tdst_GameObject_* object, ACT_st_ActionKit_* kit, int32_t sliced);
// Makes the initial kit current again (not for an object with an animation graph).
void ACT_UseInitialActionKit(OBJ_tdst_GameObject_* object);
// The same on a part being freed.
void ACT_UseInitialActionKitOfPart(ANI_st_GameObjectAnim_* part);

// ---- Actions ------------------------------------------------------------------------------------------
const ACT_tdst_Transition_* ACT_pst_FindTransition(const ACT_st_ActionKit_* kit, uint32_t fromAction,
                                                   uint32_t fromItem, uint32_t toAction);
void ACT_UpdateActionMirror(ANI_st_GameObjectAnim_* part, const ACT_st_ActionItem_* item);
void ANI_SetAnimMirrored(ANI_tdst_Anim_* anim, int32_t on);
// Advances the current action when the lead's tracks end: the item repeats, the next item (or, played
// backward, the one before) starts, a current transition leads on to its destination, or the action
// follows its loop item or ends.
void ANI_ChangeAction(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part);
