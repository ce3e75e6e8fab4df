// Animation as the engine call drives it: the module start, the per-world animation, the animation-graph
// drivers, blending and bone hierarchy, and the event tracks. Least form: nothing is animated yet.
#pragma once

#include <cstdint>

#include "engine/base/LOAHandle.h"

struct WOR_tdst_World_;

void ANI_InitModule();
void ANI_MainCall(WOR_tdst_World_* world);
void ANI_BlendingAndBonesHierarchyCall(WOR_tdst_World_* world);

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

class AMIX_cl_Animix;
struct LIGHT_tdst_LightMixInfo_;

// The light set an animated object lends to the parts it draws, when the geometry draw takes it as its
// light owner: the lights chosen for the object (a light mix) with their ambient colour, the display
// frame they were last chosen in, and the fog the parts are drawn in (the object, or a handle on it).
constexpr uint8_t ANI_Cuc_LightSet_Shared = 0x1;  // the parts share this object's light set
struct ANI_tdst_LightSet_ {
  uint8_t uc_Flags;
  uint8_t uc_MixFlags;  // the light mix's state byte (0x40: moved away from its static set)
  uint32_t ul_Frame;    // display frame counter of the last refresh (0xFFFFFFFF: never)
  LIGHT_tdst_LightMixInfo_* pst_Mix;
  uint32_t ul_Ambient;
  OBJ_tdst_GameObject_* pst_FogObject;
  LOA_Handle h_FogObject;
};

// Part flags.
constexpr uint8_t ANI_C_Flag_Restart = 0x01;
constexpr uint32_t ANI_C_MaxBones = 64;

// Skeleton information: the mirror bone and the level-of-detail byte of each bone. Shared and counted.
struct ANI_tdst_SkeletonInfo_ {
  uint32_t ul_NbUsers;
  uint8_t auc_MirrorBone[ANI_C_MaxBones];
  uint8_t auc_BoneLOD[ANI_C_MaxBones];
  uint8_t uc_LODState;  // 255 when the file carries level-of-detail bytes; 0, then 250 once computed
  int32_t GetBoneLOD(uint32_t bone) const { return bone < ANI_C_MaxBones ? auc_BoneLOD[bone] & 0xF : 1; }
};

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
  uint8_t uc_Pause;                            // nonzero: the animation does not advance
  AMIX_cl_Animix* pst_Mixer;                   // the first layer animation's mixer, null without layers
  ANI_tdst_LightSet_ st_LightSet;              // owned: a copy of the part starts with an empty set
  ANI_tdst_SkeletonInfo_* pst_SkeletonInfo;    // shared
  uint8_t uc_Restart;                          // 1 when the last set action restarted from its beginning
  uint8_t uc_CurrentLOD;  // bones level of detail of the last track pass in the mixer (255 no limit)
};

// The animation mixer of a layer animation: blend slots with their flags (bit 0x1: in use) and
// coefficients in [0, 1].
class AMIX_cl_Animix {
 public:
  static constexpr uint32_t Cul_MaxSlots = 8;
  // The first slot's in-use bit, 0 without slots.
  int32_t HasAnimix() const { return ul_NbSlots > 0 && (aul_SlotFlags[0] & 0x1u) != 0 ? 1 : 0; }
  // A slot beyond the mixer's does nothing.
  void SetCoeff(uint32_t slot, float coefficient, OBJ_tdst_GameObject_* object);
  uint32_t ul_NbSlots = 0;
  uint32_t aul_SlotFlags[Cul_MaxSlots] = {};
  float af_Coeffs[Cul_MaxSlots] = {};
};

// Actions of an object's action kit and its layer animations. Least form: no action kit or layer
// animation is loaded yet, so the queries answer 0 and the changes have nothing to act on.
int32_t ACT_HasKit(OBJ_tdst_GameObject_* object);
int32_t ACT_GetAction(OBJ_tdst_GameObject_* object);
int32_t ACT_GetActionCount(OBJ_tdst_GameObject_* object);
void ACT_SetActionFrameZero(OBJ_tdst_GameObject_* object, int32_t action, int32_t force);
void ACT_StopAction(OBJ_tdst_GameObject_* object);
void ACT_SetActionFrequency(OBJ_tdst_GameObject_* object, int32_t action, float frequency);
void ACT_SetActionFrame(OBJ_tdst_GameObject_* object, int32_t action, float frame);
float ANI_GetFrequency(OBJ_tdst_GameObject_* object, int32_t layer);
void ANI_SetFrequency(OBJ_tdst_GameObject_* object, int32_t layer, float frequency);
void ANI_SetCurrentFrame(OBJ_tdst_GameObject_* object, int32_t layer, float frame, int32_t mode);
// Gives the bone of a script channel another shape (channel 255: nothing).
void ANI_ChangeBoneShape(OBJ_tdst_GameObject_* object, uint32_t channel, uint32_t shape, int32_t mode);

// A new zeroed animation part whose parts share its light set, null when it cannot be allocated.
ANI_st_GameObjectAnim_* ANI_pst_CreateGameObjectAnim();
// Frees an animation part with its stored-visual array (the visuals themselves belong to the caller)
// and its light set. Least form: the part alone; the object code clears its slot.
void ANI_Free(ANI_st_GameObjectAnim_* anim, int32_t keep);
uintptr_t ACT_ul_ActionKitCallback(uint32_t key);
uintptr_t AG_ul_AnimGraphLoadingCallback(uint32_t key);

// Puts an object's animation back to its start. Least form: nothing is animated yet.
void ANI_Reinit(OBJ_tdst_GameObject_* object);
// Recomputes the object's reference (flash) matrices after its event tracks moved it. Least form: the
// layer animations that keep them are not played yet.
void ANI_UpdateFlash(OBJ_tdst_GameObject_* object, int32_t mode);
// Sets an action of the object's action kit. Least form: no action kit is loaded yet.
void ACT_SetAction(OBJ_tdst_GameObject_* object, uint32_t action, int32_t transition, void* unused);

// The animation's reference object (the top of its skeleton's father chain), null without one. Least
// form: skeletons are not animated yet, so there is none.
OBJ_tdst_GameObject_* ANI_pst_GetReference(OBJ_tdst_GameObject_* object);
// The bone object on a script channel, or null; channel 255 names the reference itself. Least form: no
// channel is mapped yet.
OBJ_tdst_GameObject_* ANI_pst_GetObjectByAICanal(OBJ_tdst_GameObject_* reference, uint32_t channel);
