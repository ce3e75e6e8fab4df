// Animation as the engine call drives it: the module start, the per-world animation, the animation-graph
// drivers, blending and bone hierarchy, and the event tracks. Least form: nothing is animated yet.
#pragma once

#include <cstdint>

struct WOR_tdst_World_;

void ANI_InitModule();
void ANI_MainCall(WOR_tdst_World_* world);
void ANI_BlendingAndBonesHierarchyCall(WOR_tdst_World_* world);
void EVE_MainCall(WOR_tdst_World_* world);

class AGI_PadLogicDriverMgr {
 public:
  static void Evaluate();
};

class AGI_DriverMgr {
 public:
  static void Evaluate();
};

// The animation part of a game object. Least form: the keys and references its object file gives, kept
// for the animation module to load; the stored visuals; and the skeleton group copy the bounding volume
// walks.
struct GRO_tdst_Visu_;
struct OBJ_tdst_GameObject_;
struct OBJ_tdst_Group_;

struct ANI_st_GameObjectAnim_ {
  uint32_t ul_DefaultAnimKey;
  uint32_t ul_ShapeKey;
  uint32_t ul_SkeletonKey;
  uint32_t ul_SkeletonInfoKey;
  uint32_t ul_NbVisu;
  GRO_tdst_Visu_** dpst_Visu;
  uintptr_t pst_ActionKit;
  uintptr_t pst_AnimGraph;
  OBJ_tdst_Group_* pst_Skeleton;  // the copy made for the object
  uint8_t uc_Flags;
  uint8_t uc_Flags2;
  void* pst_Mask;
  OBJ_tdst_Group_* pst_SkeletonModel;         // the model the copy was made from
  OBJ_tdst_Group_* pst_SkeletonReplace;       // replaces the copy when set
  OBJ_tdst_Group_* pst_SkeletonModelReplace;  // replaces the model when set
};

// A new zeroed animation part, null when it cannot be allocated.
ANI_st_GameObjectAnim_* ANI_pst_CreateGameObjectAnim();
// Frees an animation part with its stored-visual array (the visuals themselves belong to the caller).
// Least form: the part alone; the object code clears its slot.
void ANI_Free(ANI_st_GameObjectAnim_* anim, int32_t keep);
uintptr_t ACT_ul_ActionKitCallback(uint32_t key);
uintptr_t AG_ul_AnimGraphLoadingCallback(uint32_t key);
// Event tracks of an object: the event block (track list and a second word) and its load callback.
uintptr_t EVE_ul_CallbackLoadListTracks(uint32_t key);
void* EVE_AllocateMainStruct();
void EVE_FreeMainStruct(void* events);

// Puts an object's animation back to its start. Least form: nothing is animated yet.
void ANI_Reinit(OBJ_tdst_GameObject_* object);
// Sets an action of the object's action kit. Least form: no action kit is loaded yet.
void ACT_SetAction(OBJ_tdst_GameObject_* object, uint32_t action, int32_t transition, void* unused);
// Puts an object's event data back to its start. Least form: no event track is read yet.
void EVE_ReinitData(void* events);

// The animation's reference object (the top of its skeleton's father chain), null without one. Least
// form: skeletons are not animated yet, so there is none.
OBJ_tdst_GameObject_* ANI_pst_GetReference(OBJ_tdst_GameObject_* object);
// The bone object on a script channel, or null; channel 255 names the reference itself. Least form: no
// channel is mapped yet.
OBJ_tdst_GameObject_* ANI_pst_GetObjectByAICanal(OBJ_tdst_GameObject_* reference, uint32_t channel);

// The step of the event tracks, and the fraction of the current event that this frame covers (its
// step over its duration, which is in 1/60 s): 1.0 while no event runs.
extern float EVE_gf_DT;
extern uint16_t* EVE_gpuw_CurrentEventDuration;
float EVE_f_GetCurrentRatio();
