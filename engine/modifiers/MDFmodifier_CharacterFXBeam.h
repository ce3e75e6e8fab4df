// The object effects of a character-effect modifier: effect objects (most often carrying a beam generator
// or a light) that the modifier duplicates into the world each time a group starts one. The duplicate is
// placed on the character through a channel, fades in, holds and fades out on its own clock, may flicker
// with noise, may follow its attachment, and drives its beam generator or light by the fade. Every live
// duplicate is linked to its owner in one table shared by all character-effect modifiers, so that it can
// be detached from the world when it ends.
#pragma once

#include <cstdint>

#include "engine/base/LOAHandle.h"
#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

// Object-effect flags.
constexpr uint32_t CFX_Cul_ObjectFXIgnored = 0x2;  // left alone by groups; cleared at load and reinit
constexpr uint32_t CFX_Cul_ObjectFXCleared = 0x4;  // cleared at load and reinit
// Behaviour flags.
constexpr uint32_t CFX_Cul_BeamFollow = 0x1;        // follow the attachment every frame
constexpr uint32_t CFX_Cul_BeamDrive = 0x2;         // drive the beam generator or light by the ratio
constexpr uint32_t CFX_Cul_BeamPositionOnly = 0x4;  // the attachment's position, not its orientation
constexpr uint32_t CFX_Cul_BeamNoise = 0x8;         // noise on the ratio
constexpr uint32_t CFX_Cul_BeamMirror = 0x10;       // negate X for a mirrored animated drawer
// Instance states.
constexpr uint32_t CFX_Cul_BeamFadingIn = 0x80000000u;
constexpr uint32_t CFX_Cul_BeamSustained = 0x40000000u;
constexpr uint32_t CFX_Cul_BeamFadingOut = 0x20000000u;
constexpr uint32_t CFX_Cul_BeamFinished = 0x10000000u;
constexpr uint32_t CFX_Cul_BeamPhases = CFX_Cul_BeamFadingIn | CFX_Cul_BeamSustained | CFX_Cul_BeamFadingOut;

// Room for instances when the payload gives none.
constexpr int32_t CFX_Cl_DefaultMaxInstances = 10;
// Links for the whole program.
constexpr uint32_t CFX_Cul_MaxLinks = 512;
// The secondary flag of a linked duplicate.
constexpr uint16_t CFX_Cuw_LinkedDuplicate = 0x100;

// One object effect (item 5 of the character-effect payload).
struct tdstCharacterFX_BeamManager_ {
  int32_t l_Id;
  OBJ_tdst_GameObject_* pst_Template;  // resolved from the handle every frame and on reinitialisation
  uint32_t ul_Flags;                   // CFX_Cul_ObjectFXFrozen, ...
  LOA_Handle h_Template;
  int32_t l_Channel;
  MATH_tdst_Vector_ st_Offset;
  MATH_tdst_Vector_ st_Rotation;  // degrees about X, Y and Z
  MATH_tdst_Vector_ st_Scale;
  uint32_t ul_Behaviour;
  float f_FadeIn;
  float f_Sustain;
  float f_FadeOut;
  float f_NoiseAmplitude;
  float f_NoiseFrequency;
};

// One live duplicate.
struct tdstCharacterFX_BeamInstance_ {
  tdstCharacterFX_BeamManager_* pst_ObjectFX;
  OBJ_tdst_GameObject_* pst_Duplicate;  // null once unlinked
  uint32_t ul_State;
  float f_Lifetime;
  float f_Elapsed;
  float f_Speed;
  float f_Ratio;
};

// An owner and one of its live duplicates.
struct CFXLink {
  OBJ_tdst_GameObject_* pst_Owner;
  OBJ_tdst_GameObject_* pst_Duplicate;
};
extern CFXLink s_astCFXLinks[CFX_Cul_MaxLinks];
extern uint32_t s_ulCFXLinksCount;

// What the object effects need of the engine shell, which fills the table at its init. Until then no
// instance starts (nothing can be duplicated) and the other entries do nothing.
struct MDF_tdst_ObjectFXHooks_ {
  WOR_tdst_World_* (*pfnp_CurrentWorld)();
  // A run-time copy of the source in the world at the position (attached, all duplicate flags).
  OBJ_tdst_GameObject_* (*pfnp_Duplicate)(WOR_tdst_World_* world, OBJ_tdst_GameObject_* source,
                                          const MATH_tdst_Vector_* position);
  void (*pfn_SetInitialAbsoluteMatrix)(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* m);
  void (*pfn_RestoreInitialPos)(OBJ_tdst_GameObject_* object);
  void (*pfn_ReinitOneObject)(OBJ_tdst_GameObject_* object, int32_t mode);
  // Moves a run-time object to the world of another object.
  void (*pfn_SetWorldOfObject)(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* other);
  void (*pfn_SetAbsoluteMatrix)(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* m);
  // Detaches the object from its own world when that is not the super world, then from the super world.
  void (*pfn_DetachFromWorlds)(OBJ_tdst_GameObject_* object);
};
void MDF_SetObjectFXHooks(const MDF_tdst_ObjectFXHooks_* hooks);
const MDF_tdst_ObjectFXHooks_* MDF_pst_GetObjectFXHooks();

// Starts an instance of the object effect for the modifier's owner, placed through its channel (target
// object for channel -3); nothing when the modifier is full, the effect has no template, the channel
// gives no attachment or the duplication fails. The instance runs without a link when the table is full.
void MDF_CharacterFX_CreateBeamInstance(MDF_CharacterFX* modifier, tdstCharacterFX_BeamManager_* objectFX,
                                        OBJ_tdst_GameObject_* target, float lifetime, float speed);
// One frame of an instance: its clock, ratio, noise, finish, following and drive.
void MDF_CharacterFX_UpdateBeamInstance(MDF_CharacterFX* modifier, tdstCharacterFX_BeamInstance_* instance);
// Unlinks the instance's duplicate and removes the instance (the last one moves into its slot).
void MDF_CharacterFX_DestroyBeamInstance(OBJ_tdst_GameObject_* owner, MDF_CharacterFX* modifier,
                                         int32_t index);
// The modifier's update of its object effects: templates resolved, each instance stepped and a finished
// one destroyed at once.
void MDF_CharacterFX_UpdateAllBeams(MDF_CharacterFX* modifier);
// Destroys every instance of one object effect (a group stop).
void MDF_CharacterFX_DestroyBeamInstancesOf(MDF_CharacterFX* modifier,
                                            tdstCharacterFX_BeamManager_* objectFX);
// Reinitialisation: templates resolved, flags 0x2 and 0x4 cleared, the links removed, every instance
// slot zeroed.
void MDF_CharacterFX_ReinitBeams(MDF_CharacterFX* modifier);
void UnregisterBeamInstance(OBJ_tdst_GameObject_* owner, tdstCharacterFX_BeamInstance_* instance);
void UnregisterAllBeamInstances(OBJ_tdst_GameObject_* owner, MDF_CharacterFX* modifier);
// The placement of an object effect on its attachment.
void GAO_ModifierCharacterFX_BeamGetMatrix(MATH_tdst_Matrix_* out, OBJ_tdst_GameObject_* attachment,
                                           const tdstCharacterFX_BeamManager_* objectFX);
void GAO_ModifierCharacterFX_UpdateBeamGenerator(MDF_CharacterFX* modifier,
                                                 tdstCharacterFX_BeamInstance_* instance);
void NoiseRatio(tdstCharacterFX_BeamInstance_* instance);
// Sets (freeze non-zero) or clears the inactive flag of modifiers of the type: every one by rank with
// index -1 (type -1 swaps type and index), else the index-th; an animated object's channel-255 object
// stands in where the object has none.
void OBJ_FreezeModifierEx(OBJ_tdst_GameObject_* object, int32_t type, int32_t index, int32_t freeze);
