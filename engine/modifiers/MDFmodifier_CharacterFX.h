// The character-effect modifier (type 47): a character's effect rig. It holds particle emitters placed on
// the character, fades of its material levels, object effects (duplicated effect objects), sound events
// and screen after-effect entries, and gathers references to them in numbered groups that the scripts
// trigger, stop and kill. A group starts its elements one after the other, each after its own delay, with
// all times scaled by one speed so that the group can be stretched to a requested duration. Triggers only
// set flags; the modifier acts on them in its per-object pass, once per drawing of the owner.
#pragma once

#include <cstdint>

#include "engine/base/LOAHandle.h"
#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_CharacterFXBeam.h"

class CAudioObject;

// ---- Elements ----------------------------------------------------------------------------------------
constexpr uint32_t CFX_Cul_Disabled = 0x1;        // every element kind but the object effects
constexpr uint32_t CFX_Cul_StartRequested = 0x2;  // every element kind
constexpr uint32_t CFX_Cul_Timed = 0x4;           // particles and sounds: a timed run; after-effects: running

// An emitter: a generator added to the particle object's buffers, placed through a channel.
struct tdstCharacterFX_ParticleManager_ {
  uint32_t ul_Flags;
  int32_t l_Id;
  OBJ_tdst_GameObject_* pst_Object;  // resolved from the handle every frame
  LOA_Handle h_Object;
  int32_t l_Channel;
  MATH_tdst_Vector_ st_Offset;
  MATH_tdst_Vector_ st_Rotation;  // degrees about X, Y, Z
  int32_t l_GeneratorId;          // -1 none
  float f_Duration;               // a run is timed when at least 0.016
  float f_Elapsed;
  float f_Speed;
};

constexpr uint32_t CFX_Cul_AlphaClearHiddenAtStart = 0x4;
constexpr uint32_t CFX_Cul_AlphaSetHiddenAtEnd = 0x8;
constexpr uint32_t CFX_Cul_AlphaFading = 0x10;
constexpr uint32_t CFX_Cul_AlphaSaved = 0x20;
constexpr uint32_t CFX_Cul_AlphaDriveByte = 0x40;   // the level's alpha byte
constexpr uint32_t CFX_Cul_AlphaDriveField = 0x80;  // the level's 5-bit alpha field

// A fade of one material level of the owner's visual.
struct tdstCharacterFX_AlphaManager_ {
  uint32_t ul_Flags;
  int32_t l_Id;
  uint32_t ul_SubMaterial;
  uint32_t ul_Level;
  int32_t l_Start;  // 0 to 255
  int32_t l_End;
  float f_Duration;
  float f_Elapsed;
  int32_t l_SavedAlpha;
  int32_t l_SavedField;
  uint32_t ul_SavedHidden;  // 0 or the level's 0x800
  float f_Speed;
};

// An object effect and its instances: MDFmodifier_CharacterFXBeam.h.
constexpr uint32_t CFX_Cul_ObjectFXFrozen = 0x1;

// A sound event played on the owner.
struct tdstCharacterFX_SoundManager_ {
  uint32_t ul_Flags;
  int32_t l_Id;
  int32_t l_AudioType;
  uint32_t ul_EventId;
  int32_t l_StopSetting;  // 0: a group stop leaves it playing; the timed stop waits this many seconds
  uint32_t ul_StopEventId;
  CAudioObject* pst_Playing;
  float f_Duration;
  float f_Elapsed;
  float f_Speed;
};

// A screen after-effect entry: timed like the others; its parameters are kept as the file gives them.
constexpr uint32_t CFX_Cl_AfterEffectMaxParams = 16;
struct tdstCharacterFX_AfterEffectManager_ {
  uint32_t ul_Flags;
  int32_t l_Id;
  int32_t l_Word;
  int32_t l_Type;  // 1 to 4
  MATH_tdst_Vector_ st_Vector;
  float f_Duration;
  float f_Elapsed;
  float f_Speed;
  uint32_t ul_NbParams;
  uint32_t aul_Params[CFX_Cl_AfterEffectMaxParams];
};

// ---- Groups ------------------------------------------------------------------------------------------
constexpr uint32_t CFX_Cul_GroupActive = 0x1;
constexpr uint32_t CFX_Cul_GroupDisabled = 0x2;
constexpr uint32_t CFX_Cul_GroupTrigger = 0x4;
constexpr uint32_t CFX_Cul_GroupPlaying = 0x8;
constexpr uint32_t CFX_Cul_EntryTrigger = CFX_Cul_StartRequested;

struct tdstCharacterFX_ParticleRef_ {
  int32_t l_Id;
  float f_Delay;
  int32_t l_Started;
  float f_Duration;
  int32_t l_KillOnStop;
  tdstCharacterFX_ParticleManager_* pst_Element;
};
struct tdstCharacterFX_AlphaRef_ {
  int32_t l_Id;
  float f_Delay;
  int32_t l_Started;
  tdstCharacterFX_AlphaManager_* pst_Element;
};
struct tdstCharacterFX_BeamRef_ {
  int32_t l_Id;
  float f_Delay;
  int32_t l_Started;
  float f_Lifetime;
  tdstCharacterFX_BeamManager_* pst_Element;
};
struct tdstCharacterFX_SoundRef_ {
  int32_t l_Id;
  float f_Delay;
  int32_t l_Started;
  float f_Duration;
  tdstCharacterFX_SoundManager_* pst_Element;
};
struct tdstCharacterFX_AfterEffectRef_ {
  int32_t l_Id;
  float f_Delay;
  int32_t l_Started;
  float f_Duration;
  tdstCharacterFX_AfterEffectManager_* pst_Element;
};

struct tdstCharacterFX_GroupManager_ {
  uint32_t ul_Flags;
  int32_t l_Id;  // several groups may share one
  int16_t w_NbParticleRefs;
  int16_t w_NbAlphaRefs;
  int16_t w_NbBeamRefs;
  int16_t w_NbSoundRefs;
  int16_t w_NbAfterEffectRefs;
  int16_t w_NbSelectors;
  tdstCharacterFX_ParticleRef_* dst_ParticleRefs;
  tdstCharacterFX_AlphaRef_* dst_AlphaRefs;
  tdstCharacterFX_BeamRef_* dst_BeamRefs;
  tdstCharacterFX_SoundRef_* dst_SoundRefs;
  tdstCharacterFX_AfterEffectRef_* dst_AfterEffectRefs;
  float f_Time;
  float f_NaturalDuration;
  float f_RequestedDuration;  // -1 when the trigger gives none
  float f_Speed;
  int32_t* dl_Selectors;
  int32_t l_OwnerValue;  // 0, or the only callers that may pick the group
  OBJ_tdst_GameObject_* pst_Target;
};

// ---- The modifier ------------------------------------------------------------------------------------

struct MDF_CharacterFX : MDF_Modifier {
  // A copy of source's elements and groups when source is given.
  explicit MDF_CharacterFX(OBJ_tdst_GameObject_* owner = nullptr, MDF_CharacterFX* source = nullptr);
  ~MDF_CharacterFX() override;
  MDF_CharacterFX(const MDF_CharacterFX&) = delete;
  MDF_CharacterFX& operator=(const MDF_CharacterFX&) = delete;
  void Apply(GEO_tdst_Object_*) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  bool ContainsGroupID(int32_t id) const { return l_LowestGroup <= id && id <= l_HighestGroup; }

  int32_t l_NbParticles = 0;
  int32_t l_NbAlphas = 0;
  uint32_t ul_NbObjectFX = 0;
  int32_t l_NbSounds = 0;
  int32_t l_NbAfterEffects = 0;
  int32_t l_NbGroups = 0;
  int32_t l_MaxInstances = 0;
  int32_t l_NbInstances = 0;
  tdstCharacterFX_ParticleManager_* dst_Particles = nullptr;
  tdstCharacterFX_AlphaManager_* dst_Alphas = nullptr;
  tdstCharacterFX_BeamManager_* dst_ObjectFX = nullptr;
  tdstCharacterFX_BeamInstance_* dst_Instances = nullptr;
  tdstCharacterFX_SoundManager_* dst_Sounds = nullptr;
  tdstCharacterFX_AfterEffectManager_* dst_AfterEffects = nullptr;
  tdstCharacterFX_GroupManager_* dst_Groups = nullptr;
  int32_t l_LowestGroup = 0;
  int32_t l_HighestGroup = 0;
};

// Makes the kind for the table of kinds.
MDF_Modifier* MDF_CharacterFX_Create(OBJ_tdst_GameObject_* owner, MDF_Modifier* source);

// (Re)allocates the element and reference arrays to their counts, binds the references to their elements,
// computes each group's natural duration and the range of group ids. False when an allocation fails.
bool GAO_ModifierCharacterFX_Refresh(MDF_CharacterFX* modifier);
void MDF_CharacterFX_DestroyFX(MDF_CharacterFX* modifier);
void MDF_CharacterFX_DestroyGroups(MDF_CharacterFX* modifier);

// The first element of the kind with the id; null when there is none.
tdstCharacterFX_ParticleManager_* GAO_ModifierCharacterFX_FindParticle(MDF_CharacterFX* modifier, int32_t id);
tdstCharacterFX_AlphaManager_* GAO_ModifierCharacterFX_FindAlpha(MDF_CharacterFX* modifier, int32_t id);
tdstCharacterFX_BeamManager_* GAO_ModifierCharacterFX_FindBeam(MDF_CharacterFX* modifier, int32_t id);
tdstCharacterFX_SoundManager_* GAO_ModifierCharacterFX_FindSound(MDF_CharacterFX* modifier, int32_t id);
tdstCharacterFX_AfterEffectManager_* GAO_ModifierCharacterFX_FindAfterEffect(MDF_CharacterFX* modifier,
                                                                             int32_t id);

// The group a trigger or a stop acts on: among the groups of the id that the owner may pick (the first
// 64), the first holding the selector, else the first with no selector or a 0 selector; null otherwise.
constexpr int32_t CFX_Cl_MaxCandidates = 64;
tdstCharacterFX_GroupManager_* GAO_ModifierCharacterFX_FindSuitableGroup(MDF_CharacterFX* modifier,
                                                                         int32_t id, int32_t selector,
                                                                         int32_t owner);
// Stops a group at once: kill 0 lets particles whose buffers allow it die out, kill 1 deletes them.
void GAO_ModifierCharacterFX_StopGroup(OBJ_tdst_GameObject_* owner, MDF_CharacterFX* modifier,
                                       tdstCharacterFX_GroupManager_* group, int32_t kill);
void GAO_ModifierCharacterFX_StopGroupAll(OBJ_tdst_GameObject_* owner, MDF_CharacterFX* modifier,
                                          int32_t kill);

// The object an element attaches to: -3 the given object (else as -2), -1 the owner, -2 the owner's
// animation reference, any other channel the reference's object of that script channel (else the
// reference).
OBJ_tdst_GameObject_* GAO_ModifierCharacterFX_GetGAOFromChannel(MDF_CharacterFX* modifier, int32_t channel,
                                                                OBJ_tdst_GameObject_* object);

// Group start and update, and the element starts and updates, as the per-frame update runs them.
void GAO_ModifierCharacterFX_ApplyGroup(MDF_CharacterFX* modifier, tdstCharacterFX_GroupManager_* group);
void GAO_ModifierCharacterFX_UpdateGroup(MDF_CharacterFX* modifier, tdstCharacterFX_GroupManager_* group,
                                         float dt);
void GAO_ModifierCharacterFX_ApplyParticle(MDF_CharacterFX* modifier,
                                           tdstCharacterFX_ParticleManager_* particle,
                                           OBJ_tdst_GameObject_* object);
void GAO_ModifierCharacterFX_ApplyAlpha(MDF_CharacterFX* modifier, tdstCharacterFX_AlphaManager_* alpha);
void GAO_ModifierCharacterFX_UpdateAlpha(MDF_CharacterFX* modifier, tdstCharacterFX_AlphaManager_* alpha,
                                         float dt);
void GAO_ModifierCharacterFX_ApplySound(MDF_CharacterFX* modifier, tdstCharacterFX_SoundManager_* sound);
void GAO_ModifierCharacterFX_UpdateSound(MDF_CharacterFX* modifier, tdstCharacterFX_SoundManager_* sound,
                                         float dt);

// Sets and clears the frozen bit of the object effect at the index (nothing out of range); the object
// effects' module holds them.
void GAO_ModifierCharacterFX_FreezeObjectFX(MDF_CharacterFX* modifier, int32_t index);
void GAO_ModifierCharacterFX_UnFreezeObjectFX(MDF_CharacterFX* modifier, int32_t index);
