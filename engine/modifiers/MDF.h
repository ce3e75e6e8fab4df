// Object modifiers as the engine shell drives them: the module start, the general modifiers applied
// around a world step, the engine-call modifiers, the beam flush and the alpha-occluder manager. Least
// form: there are no modifiers yet.
#pragma once

#include <cstdint>

struct TAB_tdst_PFtable_;
struct WOR_tdst_World_;

// A modifier of an object's chain, by the fields the world code reads. Least form.
struct MDF_Modifier {
  uint32_t ul_Type;
  uint32_t ul_Flags;
  MDF_Modifier* pst_Next;

  uint32_t GetType() const { return ul_Type; }
  // A new flag word; the inactive bit's change is where a modifier's deactivation and activation run
  // (no modifier kind reacts to it yet).
  void ChangeFlags(uint32_t flags) { ul_Flags = flags; }
  void SetFlagsOn(uint32_t mask) { ChangeFlags(ul_Flags | mask); }
  void SetFlagsOff(uint32_t mask) { ChangeFlags(ul_Flags & ~mask); }
};

// Pauses and resumes an object's modifiers (a world pause). Least form: no modifier kind runs on its own
// yet, so there is nothing to hold.
struct OBJ_tdst_GameObject_;
void MDF_Pause(OBJ_tdst_GameObject_* object, int32_t mode);
void MDF_UnPause(OBJ_tdst_GameObject_* object, int32_t mode);

// Stops the sound that a sound modifier plays. Least form: sound modifiers play nothing yet.
void AUDIO_ModifierSound_Stop(MDF_Modifier* modifier);

constexpr uint32_t MDF_C_Modifier_ApplyGen = 0x04000000;
constexpr uint32_t MDF_C_Modifier_ApplyInEngineCall = 0x08000000;

void MDF_Modifier_Init();
void MDF_MainApplyGen(TAB_tdst_PFtable_* table);
void MDF_MainUnApplyGen(TAB_tdst_PFtable_* table);
void MDF_ApplyAllGaoInEngineCall(WOR_tdst_World_* world);
// Flushes the beam modifiers.
void GAO_ModifierBeamGen_DrawAllBeams();

// The per-frame steps of the world render. Least form: no modifier record is read from object files yet,
// so there is no ambiance zone, no queued trail and no applied lazy modifier.
// The ambiance zones and pockets of the world drive the screen post-effects; before the world is drawn.
void Ambiance_Modifier_Manager(WOR_tdst_World_* world);
// Draws the queued trails; the number drawn. Every call is one trail frame.
int32_t GAO_ModifierXMEN_DRAW_ALL();
extern uint32_t g_ulFrameCounter;

// The lazy modifier (type 3): a bone that follows its computed place with a delay. Applied ones stay
// applied until UnapplyAll puts back the matrices they changed, after the world is drawn.
constexpr uint32_t MDF_Cul_Type_Lazy = 3;
struct MDF_Lazy : MDF_Modifier {
  MDF_Lazy* p_NextToUnapply;
  static MDF_Lazy* p_FirsToUnapply;
  static void UnapplyAll();
};

// The alpha occluder (type 53): makes its object see-through while it stands between the camera and the
// main actor. The world render's camera ray sets the occluding word of the registered ones.
constexpr uint32_t MDF_Cul_Type_AlphaOccluder = 53;
constexpr uint32_t MDF_Cul_AlphaOccluder_Registered = 0x1;
struct MDF_AlphaOccluder : MDF_Modifier {
  uint32_t ul_OccluderFlags;
  void* pst_OwnMaterial;
  void* pst_SeeThroughMaterial;
  int32_t l_Occluding;
  float f_Alpha;
};

// The beam modifier (type 23): its beam index and 13 float parameters. Least form: the fields.
constexpr uint32_t MDF_Cul_Type_BeamGen = 23;
constexpr int32_t MDF_Cl_BeamGenNbParams = 13;
struct MDF_BeamGen : MDF_Modifier {
  uint32_t ul_BeamIndex;
  float af_Params[MDF_Cl_BeamGenNbParams];
};

// The global switch of the alpha-occluder modifiers (on at start).
void GAO_ModifierAlphaOccluder_SetGlobalEnable(int32_t on);
int32_t GAO_ModifierAlphaOccluder_GetGlobalEnable();

// The character-effect modifier (type 47): numbered groups of effects that scripts and event keys
// trigger, stop or kill, with its particle and alpha entries and its object-effect flags; a reference
// modifier (type 63) uses another object's. Least form: the records the scripts set, which the modifier's
// update (not built yet) reads.
struct OBJ_tdst_GameObject_;
constexpr uint32_t MDF_Cul_Type_CharacterFX = 47;
constexpr uint32_t MDF_Cul_Type_CharacterFXRef = 63;
constexpr uint32_t CFX_Cul_GroupTrigger = 0x4;
constexpr uint32_t CFX_Cul_GroupStopping = 0x8;  // soft stop asked
constexpr uint32_t CFX_Cul_GroupKilled = 0x10;   // immediate stop asked
constexpr uint32_t CFX_Cul_EntryTrigger = 0x2;
constexpr uint32_t CFX_Cul_ObjectFXFrozen = 0x1;

struct CFX_tdst_GroupManager_ {
  uint32_t ul_Flags;
  int32_t l_GroupId;
  int32_t al_Selectors[2];  // both 0: the group answers any selectors
  float f_TriggerDuration;  // seconds, -1.0 unlimited
  OBJ_tdst_GameObject_* pst_Target;
};

struct CFX_tdst_Entry_ {
  uint32_t ul_Flags;
  int32_t l_Id;
  float f_Value;
};

struct MDF_CharacterFX : MDF_Modifier {
  int32_t l_FirstGroup;
  int32_t l_LastGroup;
  uint32_t ul_NbGroups;
  CFX_tdst_GroupManager_* dst_Groups;
  uint32_t ul_NbParticles;
  CFX_tdst_Entry_* dst_Particles;
  uint32_t ul_NbAlphas;
  CFX_tdst_Entry_* dst_Alphas;
  uint32_t ul_NbObjectFX;
  uint32_t* dul_ObjectFXFlags;
  bool ContainsGroupID(int32_t id) const { return l_FirstGroup <= id && id <= l_LastGroup; }
};

struct MDF_CharacterFXRef : MDF_Modifier {
  MDF_CharacterFX* pst_Referenced;
};

// The group manager of the id: one whose selectors equal the given ones, else the first of the id whose
// selectors are both 0; null when there is none.
CFX_tdst_GroupManager_* GAO_ModifierCharacterFX_FindSuitableGroup(MDF_CharacterFX* modifier, int32_t group,
                                                                  int32_t selector1, int32_t selector2);
// Stops a group: kill 0 soft, 1 immediate. Least form: the trigger request is dropped and the stop asked.
void GAO_ModifierCharacterFX_StopGroup(OBJ_tdst_GameObject_* object, MDF_CharacterFX* modifier,
                                       CFX_tdst_GroupManager_* manager, int32_t kill);
void GAO_ModifierCharacterFX_StopGroupAll(OBJ_tdst_GameObject_* object, MDF_CharacterFX* modifier, int32_t kill);
CFX_tdst_Entry_* GAO_ModifierCharacterFX_FindParticle(MDF_CharacterFX* modifier, int32_t id);
CFX_tdst_Entry_* GAO_ModifierCharacterFX_FindAlpha(MDF_CharacterFX* modifier, int32_t id);
// Set and clear the frozen bit of an object-effect entry (nothing out of range).
void GAO_ModifierCharacterFX_FreezeObjectFX(MDF_CharacterFX* modifier, int32_t entry);
void GAO_ModifierCharacterFX_UnFreezeObjectFX(MDF_CharacterFX* modifier, int32_t entry);

// Created by application init and destroyed by application close.
class GAO_ModifierAlphaOccluderManager {
 public:
  static GAO_ModifierAlphaOccluderManager* sm_pInstance;
  static void Create();
  static void Destroy();
};

#include <cstdint>

struct MDF_Modifier;
struct OBJ_tdst_GameObject_;
// Reads an object's modifier chain from its object file at the cursor; returns the bytes read. Least form:
// modifier records are not read yet, so a chain holds no bytes.
uint32_t MDF_ul_Modifier_Load(MDF_Modifier** chain, char* cursor, const char* end, int32_t mode,
                              OBJ_tdst_GameObject_* object);
