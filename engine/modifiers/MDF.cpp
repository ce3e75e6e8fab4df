#include "engine/modifiers/MDF.h"

void Ambiance_Modifier_Manager(WOR_tdst_World_*) {}


GAO_ModifierAlphaOccluderManager* GAO_ModifierAlphaOccluderManager::sm_pInstance = nullptr;

void GAO_ModifierAlphaOccluderManager::Create() {
  if (sm_pInstance == nullptr) sm_pInstance = new GAO_ModifierAlphaOccluderManager;
}

void GAO_ModifierAlphaOccluderManager::Destroy() {
  delete sm_pInstance;
  sm_pInstance = nullptr;
}

namespace {
int32_t g_alphaOccludersEnabled = 1;
}  // namespace
void GAO_ModifierAlphaOccluder_SetGlobalEnable(int32_t on) { g_alphaOccludersEnabled = on; }
int32_t GAO_ModifierAlphaOccluder_GetGlobalEnable() { return g_alphaOccludersEnabled; }

CFX_tdst_GroupManager_* GAO_ModifierCharacterFX_FindSuitableGroup(MDF_CharacterFX* modifier, int32_t group,
                                                                  int32_t selector1, int32_t selector2) {
  if (modifier == nullptr || modifier->dst_Groups == nullptr) return nullptr;
  CFX_tdst_GroupManager_* any = nullptr;
  for (uint32_t i = 0; i < modifier->ul_NbGroups; ++i) {
    CFX_tdst_GroupManager_* g = &modifier->dst_Groups[i];
    if (g->l_GroupId != group) continue;
    if (g->al_Selectors[0] == selector1 && g->al_Selectors[1] == selector2) return g;
    if (any == nullptr && g->al_Selectors[0] == 0 && g->al_Selectors[1] == 0) any = g;
  }
  return any;
}

void GAO_ModifierCharacterFX_StopGroup(OBJ_tdst_GameObject_*, MDF_CharacterFX* modifier,
                                       CFX_tdst_GroupManager_* manager, int32_t kill) {
  if (modifier == nullptr || manager == nullptr) return;
  manager->ul_Flags &= ~CFX_Cul_GroupTrigger;
  manager->ul_Flags |= kill != 0 ? CFX_Cul_GroupKilled : CFX_Cul_GroupStopping;
}

void GAO_ModifierCharacterFX_StopGroupAll(OBJ_tdst_GameObject_* object, MDF_CharacterFX* modifier,
                                          int32_t kill) {
  if (modifier == nullptr || modifier->dst_Groups == nullptr) return;
  for (uint32_t i = 0; i < modifier->ul_NbGroups; ++i)
    GAO_ModifierCharacterFX_StopGroup(object, modifier, &modifier->dst_Groups[i], kill);
}

namespace {
CFX_tdst_Entry_* FindEntry(CFX_tdst_Entry_* entries, uint32_t count, int32_t id) {
  for (uint32_t i = 0; entries != nullptr && i < count; ++i)
    if (entries[i].l_Id == id) return &entries[i];
  return nullptr;
}
}  // namespace

CFX_tdst_Entry_* GAO_ModifierCharacterFX_FindParticle(MDF_CharacterFX* modifier, int32_t id) {
  return modifier != nullptr ? FindEntry(modifier->dst_Particles, modifier->ul_NbParticles, id) : nullptr;
}
CFX_tdst_Entry_* GAO_ModifierCharacterFX_FindAlpha(MDF_CharacterFX* modifier, int32_t id) {
  return modifier != nullptr ? FindEntry(modifier->dst_Alphas, modifier->ul_NbAlphas, id) : nullptr;
}
