// Animation as the engine drives it: the module start, the animation part of a game object (skeleton,
// skeleton information, shape, layer animations, action kit), its loading, duplication, stop,
// reinitialisation and release, shape changes per bone and the small access functions; and the entry
// points of the per-world passes (the play itself is in ANIplay.h, the mixer in AMIXanimix.h).
#pragma once

#include <cstdint>

#include "engine/anim/AGIdriver.h"
#include "engine/base/LOAHandle.h"

struct WOR_tdst_World_;
struct GRO_tdst_Visu_;
struct OBJ_tdst_GameObject_;
struct OBJ_tdst_Group_;
struct LIGHT_tdst_LightMixInfo_;
struct ANI_tdst_Anim_;
struct ACT_st_Action_;
struct ACT_st_ActionKit_;
struct AG_AnimGraph;
class ANI_cl_Animask;
class AGI_Driver;

void ANI_InitModule();
// Plays the animations of every animated object of the world (ANIplay.h).
void ANI_MainCall(WOR_tdst_World_* world);
// The bone pass (ANIbones.h).
void ANI_BlendingAndBonesHierarchyCall(WOR_tdst_World_* world);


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
constexpr uint8_t ANI_C_Flag_BonesDone = 0x02;
constexpr uint8_t ANI_C_Flag_RefsResolved = 0x04;
constexpr uint8_t ANI_C_Flag_ChainedAction = 0x10;
constexpr uint8_t ANI_C_Flag_Mirror = 0x40;
// Layer flags: bit i = layer animation i in use; and the mask layers.
constexpr uint8_t ANI_C_Layer_Lead = 0x01;
constexpr uint8_t ANI_C_Layer_Blend = 0x02;
constexpr uint8_t ANI_C_Layer_MaskActive = 0x10;
constexpr uint32_t ANI_C_MaxLayers = 4;
constexpr uint32_t ANI_C_MaxBones = 64;
constexpr uint8_t ANI_C_VisuFlag_ResetAtReinit = 0x08;
constexpr uint8_t ANI_C_VisuFlag_Default = 0x10;
constexpr uint32_t ANI_C_NoKey = 0xFFFFFFFFu;

// How to leave an action: the action to go to (0xFFFF none), flags and the blend length.
struct ACT_tdst_Transition_ {
  uint16_t uw_Action;
  uint8_t uc_Flag;
  uint8_t uc_Blend;
};

// A shape: the script canal each bone answers to and the member of its shape group it wears (255 none).
// Shared and counted.
struct ANI_tdst_Shape_ {
  uint16_t uw_NbUsers;
  uint16_t uw_Count;  // entries the file gives, at most 64
  uint8_t auc_AICanal[ANI_C_MaxBones];
  uint8_t auc_Visu[ANI_C_MaxBones];
};

// Skeleton information: the mirror bone and the level-of-detail byte of each bone. Shared and counted.
struct ANI_tdst_SkeletonInfo_ {
  uint32_t ul_NbUsers;
  uint8_t auc_MirrorBone[ANI_C_MaxBones];
  uint8_t auc_BoneLOD[ANI_C_MaxBones];
  uint8_t uc_LODState;  // 255 when the file carries level-of-detail bytes; 0, then 250 once computed
  int32_t GetBoneLOD(uint32_t bone) const { return bone < ANI_C_MaxBones ? auc_BoneLOD[bone] & 0xF : 1; }
};

// The animation part of a game object (created zeroed by ANI_pst_CreateGameObjectAnim).
struct ANI_st_GameObjectAnim_ {
  uint8_t uc_Flags;     // part flags
  uint8_t uc_AnimUsed;  // layer flags
  uint8_t uc_Reserved;
  uint8_t uc_PendingFrequency;         // an action change with a frequency waits; 255 keeps the action's own
  OBJ_tdst_Group_* pst_SkeletonModel;  // shared model group of bone objects
  ANI_tdst_SkeletonInfo_* pst_SkeletonInfo;
  OBJ_tdst_Group_* pst_Skeleton;  // this object's own bones, instanced from the model, in bone order
  // The initial model, skeleton and info while another skeleton has been put in place.
  OBJ_tdst_Group_* pst_SavedSkeletonModel;
  OBJ_tdst_Group_* pst_SavedSkeleton;
  ANI_tdst_SkeletonInfo_* pst_SavedSkeletonInfo;
  ANI_tdst_Shape_* pst_DefaultShape;
  ANI_tdst_Shape_* pst_CurrentShape;
  // 0 lead, 1 blend, 2 and 3 further layers; a null or all-ones pointer: none.
  ANI_tdst_Anim_* apst_Anim[ANI_C_MaxLayers];
  ANI_cl_Animask* pst_Mask;  // the animation mask (ANIanimask.h), while identity flag 0x800 is set
  ACT_st_Action_* pst_CurrentAction;
  ACT_st_ActionKit_* pst_ActionKit;
  ACT_st_ActionKit_* pst_InitialActionKit;
  ACT_tdst_Transition_ st_CurrentTransition;
  uint16_t uw_CurrentActionIndex;     // 0xFFFF none
  uint8_t uc_CurrentActionItemIndex;  // 255 none
  uint8_t uc_CounterForRepetition;
  uint16_t uw_NextActionIndex;  // set when the current transition ends, 0xFFFF none
  uint16_t uw_StartFrame;
  uint8_t uc_Pause;          // nonzero: the lead plays with zero time
  uint8_t uc_RenderRefresh;  // bit 7: the next render refreshes the two handles and the frame number
  uint32_t ul_LastRenderFrame;
  uint32_t ul_BlendPassFlags;
  uint8_t uc_VisuFlags;
  uint32_t ul_VisuWord1;
  LOA_Handle h_Object1;
  uint32_t ul_VisuWord2;
  LOA_Handle h_Object2;
  // Per-bone visuals kept in the object file, consumed when the part loads.
  uint32_t ul_NbVisu;
  GRO_tdst_Visu_** dpst_Visu;
  uint8_t uc_Restart;     // 1 when the last set action restarted from its beginning
  uint8_t uc_CurrentLOD;  // bones level of detail of the last track pass in the mixer (255 no limit)
  uint8_t uc_ClipFlags;   // written by the box cull: 1 crosses the near plane, 2 a side plane
  AG_AnimGraph* pst_AnimGraph;
  AG_AnimGraph* pst_InitialAnimGraph;
  AGI_Driver* pst_Driver;
  ANI_tdst_LightSet_ st_LightSet;  // owned: a copy of the part starts with an empty set
  // Host: the keys the object file gives stay in words of their own until the references are resolved
  // (the console kept them in the pointer fields).
  uint32_t ul_DefaultAnimKey;
  uint32_t ul_ShapeKey;
  uint32_t ul_SkeletonKey;
  uint32_t ul_SkeletonInfoKey;
};

// A layer pointer that names a layer (neither null nor all ones).
inline bool ANI_b_IsLayer(const ANI_tdst_Anim_* anim) {
  return anim != nullptr && reinterpret_cast<uintptr_t>(anim) != ~uintptr_t{0};
}
// The animation part of an object with identity flag 0x2, else null.
ANI_st_GameObjectAnim_* ANI_pst_GetPart(const OBJ_tdst_GameObject_* object);
// The mirrored flag (0x20) of the object's lead layer animation, and of one animation.
int32_t ANI_b_IsLeadAnimMirrored(OBJ_tdst_GameObject_* object);
int32_t ANI_b_IsAnimMirrored(const ANI_tdst_Anim_* anim);
// Refreshes the object's flash references (the player's, ANIplay.cpp): `which` bit 0 the lead's reference
// (the flash matrix), bit 1 the blend layer's while a blend runs.
void ANI_UpdateFlash(OBJ_tdst_GameObject_* object, int32_t which);

// ---- The part's life ----------------------------------------------------------------------------------
// A new zeroed part (no transition, no action, no item; visual data flags 0x10), null without memory.
ANI_st_GameObjectAnim_* ANI_pst_CreateGameObjectAnim();
// Once per part: loads what the object file named (lead list, shape, skeleton model, information).
void ANI_ResolveRefs(OBJ_tdst_GameObject_* object);
ANI_st_GameObjectAnim_* ANI_pst_Load(uint32_t leadKey, uint32_t shapeKey, uint32_t modelKey, uint32_t infoKey,
                                     OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
// The destination's part (already a byte copy of the source's, see the object duplication) made its
// own: own lead, own skeleton, shared shapes and information.
void ANI_pst_DuplicateGameObjectAnim(WOR_tdst_World_* world, OBJ_tdst_GameObject_* destination,
                                     OBJ_tdst_GameObject_* source);
void ANI_Stop(OBJ_tdst_GameObject_* object);
// Puts an object's animation back to its start (the engine's object reinitialisation).
void ANI_Reinit(OBJ_tdst_GameObject_* object);
// Frees an animation part with what it owns; sliced lets the loader's time check run between steps.
// The stored-visual array is the object code's (it frees the visuals first).
void ANI_Free(ANI_st_GameObjectAnim_* anim, int32_t sliced);
// A zeroed layer animation with one slot, or eight with identity flag 0x10000000.
ANI_tdst_Anim_* ANI_AllocAnim(OBJ_tdst_GameObject_* object);
// Frees a layer with its slots and their track lists.
void ANI_DestroyAnimation(ANI_tdst_Anim_* anim);
void ANI_FreeShape(ANI_tdst_Shape_** shape);
void ANI_FreeSkeletonInfo(ANI_tdst_SkeletonInfo_** info);
void ANI_DestroySkeleton(OBJ_tdst_Group_** group, int32_t sliced);
void ANI_InitSkeleton(OBJ_tdst_Group_* group, OBJ_tdst_GameObject_* owner);
void ANI_AttachSkeletonModelToWorld(OBJ_tdst_Group_* model, WOR_tdst_World_* world);
void ANI_SkeletonInfo_ComputeBoneLODs(ANI_tdst_SkeletonInfo_* info, ANI_st_GameObjectAnim_* part);
void ANI_UpdateBonesFromStoredVisu(ANI_st_GameObjectAnim_* part);

// ---- Shape and skeleton-information files -------------------------------------------------------------
uintptr_t ANI_ul_ShapeCallback(uint32_t key);
uintptr_t ANI_ul_SkeletonInfoCallback(uint32_t key);
// The records of a file's bytes (with 0 users), null for a file too short to hold its counts.
ANI_tdst_Shape_* ANI_pst_ParseShape(char* buffer, const char* end);
ANI_tdst_SkeletonInfo_* ANI_pst_ParseSkeletonInfo(char* buffer, const char* end);

// ---- Shapes and canals --------------------------------------------------------------------------------
void ANI_ApplyShape(OBJ_tdst_GameObject_* object);
// A null shape means the initial shape.
void ANI_ChangeShape(OBJ_tdst_GameObject_* object, ANI_tdst_Shape_* shape);
// Gives the bone of a canal another visual (255: nothing; 254 visible; 253 invisible).
void ANI_ChangeBoneShape(OBJ_tdst_GameObject_* object, uint32_t canal, uint32_t visualIndex,
                         int32_t byScriptCanal);
// The bone whose script canal is the canal; 255 asks for the first bone wearing a visible visual.
OBJ_tdst_GameObject_* ANI_pst_GetObjectByAICanal(OBJ_tdst_GameObject_* object, uint32_t canal);
// The bone index of a script canal, 255 when none, 0 without part, skeleton or shape.
uint8_t ANI_uc_GetEngineCanalByAICanal(OBJ_tdst_GameObject_* object, uint32_t canal);
// The index-th bone object of the object's skeleton, null past the last, for a hole or without skeleton.
OBJ_tdst_GameObject_* ANI_pst_GetBone(OBJ_tdst_GameObject_* object, uint32_t index);
// The first non-bone up the father chain; the object itself when it is no bone or the chain breaks.
OBJ_tdst_GameObject_* ANI_pst_GetReference(OBJ_tdst_GameObject_* object);

// ---- Layer frequency and frame ------------------------------------------------------------------------
float ANI_GetFrequency(OBJ_tdst_GameObject_* object, int32_t layer);
void ANI_SetFrequency(OBJ_tdst_GameObject_* object, int32_t layer, float frequency);
void ANI_SetCurrentFrame(OBJ_tdst_GameObject_* object, int32_t layer, float frame, int32_t updateFlags);

// Actions of an object's action kit (ACTcompute.h has the records and the rest of the action code).
// Without an animation part the queries answer 0 (the current action 0xFFFF) and the sets do nothing.
int32_t ACT_HasKit(OBJ_tdst_GameObject_* object);
int32_t ACT_GetAction(OBJ_tdst_GameObject_* object);
int32_t ACT_GetActionCount(OBJ_tdst_GameObject_* object);
// Sets the action, then the start frame 0.
void ACT_SetActionFrameZero(OBJ_tdst_GameObject_* object, int32_t action, int32_t force);
void ACT_StopAction(OBJ_tdst_GameObject_* object);
// Sets the action forced; while event tracks run the frequency waits as the part's pending byte.
void ACT_SetActionFrequency(OBJ_tdst_GameObject_* object, int32_t action, float frequency);
// Sets the action forced, starting at the frame (in sixtieths) while scripts run.
void ACT_SetActionFrame(OBJ_tdst_GameObject_* object, int32_t action, float frame);

uintptr_t ACT_ul_ActionKitCallback(uint32_t key);
uintptr_t AG_ul_AnimGraphLoadingCallback(uint32_t key);

// Switches the object to an action of its kit. The action's high bits: 0x80000000 force a restart (as
// force does) and mark the call forced; 0x40000000 use the given transition even when its action is the
// destination; 0x20000000 set the chained-action part flag instead of clearing it. With a transition out
// of the current action, its action plays first and the destination follows when it ends.
void ACT_SetAction(OBJ_tdst_GameObject_* object, uint32_t action, int32_t force,
                   const ACT_tdst_Transition_* transition);
