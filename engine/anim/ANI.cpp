#include "engine/anim/ANI.h"

void ANI_InitModule() {}
void ANI_MainCall(WOR_tdst_World_*) {}
void ANI_BlendingAndBonesHierarchyCall(WOR_tdst_World_*) {}
void AGI_PadLogicDriverMgr::Evaluate() {}
void AGI_DriverMgr::Evaluate() {}

#include <cstring>

#include "framework/MEMdyn.h"
#include "graphics/display/LIGHT.h"

ANI_st_GameObjectAnim_* ANI_pst_CreateGameObjectAnim() {
  auto* a = static_cast<ANI_st_GameObjectAnim_*>(_MEM_p_Alloc(sizeof(ANI_st_GameObjectAnim_), nullptr));
  if (a != nullptr) {
    std::memset(a, 0, sizeof(*a));
    a->st_LightSet.uc_Flags = ANI_Cuc_LightSet_Shared;
    a->st_LightSet.ul_Frame = 0xFFFFFFFFu;
  }
  return a;
}

void ANI_Free(ANI_st_GameObjectAnim_* anim, int32_t) {
  if (anim == nullptr) return;
  LIGHT_FreeMix(&anim->st_LightSet.pst_Mix);
  // Only a held handle takes the handles' critical section.
  if (anim->st_LightSet.h_FogObject != nullptr) LOA_g_HandleManager.ReleaseHandle(anim->st_LightSet.h_FogObject);
  _MEM_Free(anim->dpst_Visu);
  _MEM_Free(anim->pst_Mask);
  _MEM_Free(anim);
}

uintptr_t ACT_ul_ActionKitCallback(uint32_t) { return 0; }
uintptr_t AG_ul_AnimGraphLoadingCallback(uint32_t) { return 0; }

void ANI_Reinit(OBJ_tdst_GameObject_*) {}
void ACT_SetAction(OBJ_tdst_GameObject_*, uint32_t, int32_t, void*) {}
void ANI_UpdateFlash(OBJ_tdst_GameObject_*, int32_t) {}

OBJ_tdst_GameObject_* ANI_pst_GetReference(OBJ_tdst_GameObject_*) { return nullptr; }
OBJ_tdst_GameObject_* ANI_pst_GetObjectByAICanal(OBJ_tdst_GameObject_* reference, uint32_t channel) {
  return channel == 255 ? reference : nullptr;
}

void AMIX_cl_Animix::SetCoeff(uint32_t slot, float coefficient, OBJ_tdst_GameObject_*) {
  if (slot < ul_NbSlots && slot < Cul_MaxSlots) af_Coeffs[slot] = coefficient;
}

int32_t ACT_HasKit(OBJ_tdst_GameObject_*) { return 0; }
int32_t ACT_GetAction(OBJ_tdst_GameObject_*) { return 0; }
int32_t ACT_GetActionCount(OBJ_tdst_GameObject_*) { return 0; }
void ACT_SetActionFrameZero(OBJ_tdst_GameObject_*, int32_t, int32_t) {}
void ACT_StopAction(OBJ_tdst_GameObject_*) {}
void ACT_SetActionFrequency(OBJ_tdst_GameObject_*, int32_t, float) {}
void ACT_SetActionFrame(OBJ_tdst_GameObject_*, int32_t, float) {}
float ANI_GetFrequency(OBJ_tdst_GameObject_*, int32_t) { return 0.0f; }
void ANI_SetFrequency(OBJ_tdst_GameObject_*, int32_t, float) {}
void ANI_SetCurrentFrame(OBJ_tdst_GameObject_*, int32_t, float, int32_t) {}
void ANI_ChangeBoneShape(OBJ_tdst_GameObject_*, uint32_t, uint32_t, int32_t) {}
