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
