// Object modifiers as the engine shell drives them: the module start, the general modifiers applied
// around a world step, the engine-call modifiers, the beam flush and the alpha-occluder manager. Least
// form: there are no modifiers yet.
#pragma once

struct TAB_tdst_PFtable_;
struct WOR_tdst_World_;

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
