// The object effects of the character-effect modifier, in their least form: no duplicate is made yet, so
// an instance never starts; ending one packs the instance array; freezing sets the object effect's bit.
#include "engine/modifiers/MDFmodifier_CharacterFX.h"

void MDF_CharacterFX_CreateBeamInstance(MDF_CharacterFX*, tdstCharacterFX_BeamManager_*,
                                        OBJ_tdst_GameObject_*, float, float) {}

void MDF_CharacterFX_UpdateBeamInstance(MDF_CharacterFX*, tdstCharacterFX_BeamInstance_*) {}

void MDF_CharacterFX_DestroyBeamInstance(OBJ_tdst_GameObject_*, MDF_CharacterFX* m, int32_t index) {
  if (m == nullptr || m->dst_Instances == nullptr || index < 0 || index >= m->l_NbInstances) return;
  const int32_t last = m->l_NbInstances - 1;
  m->dst_Instances[index] = m->dst_Instances[last];
  m->dst_Instances[last] = {};
  m->l_NbInstances = last;
}

void UnregisterAllBeamInstances(OBJ_tdst_GameObject_*, MDF_CharacterFX* m) {
  for (int32_t i = 0; m != nullptr && m->dst_Instances != nullptr && i < m->l_MaxInstances; ++i)
    m->dst_Instances[i].pst_Duplicate = nullptr;
}

namespace {
tdstCharacterFX_BeamManager_* ObjectFX(MDF_CharacterFX* m, int32_t index) {
  if (m == nullptr || m->dst_Beams == nullptr || index < 0 || index >= m->l_NbBeams) return nullptr;
  return &m->dst_Beams[index];
}
}  // namespace

void GAO_ModifierCharacterFX_FreezeObjectFX(MDF_CharacterFX* m, int32_t index) {
  if (tdstCharacterFX_BeamManager_* b = ObjectFX(m, index)) b->ul_Flags |= CFX_Cul_ObjectFXFrozen;
}

void GAO_ModifierCharacterFX_UnFreezeObjectFX(MDF_CharacterFX* m, int32_t index) {
  if (tdstCharacterFX_BeamManager_* b = ObjectFX(m, index)) b->ul_Flags &= ~CFX_Cul_ObjectFXFrozen;
}
