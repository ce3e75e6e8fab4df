// The animation entry points that other subsystems call whose Parts are not built yet: the bone pass,
// the world's event-track pass, the input drivers, the action kit and the object's event block.
#include "engine/anim/ANI.h"

#include <cstring>

#include "framework/MEMdyn.h"

void ANI_BlendingAndBonesHierarchyCall(WOR_tdst_World_*) {}
void EVE_MainCall(WOR_tdst_World_*) {}
void AGI_PadLogicDriverMgr::Evaluate() {}
void AGI_DriverMgr::Evaluate() {}

uintptr_t ACT_ul_ActionKitCallback(uint32_t) { return 0; }
uintptr_t AG_ul_AnimGraphLoadingCallback(uint32_t) { return 0; }

void* EVE_AllocateMainStruct() {
  void* p = _MEM_p_Alloc(2 * sizeof(uintptr_t), nullptr);
  if (p != nullptr) std::memset(p, 0, 2 * sizeof(uintptr_t));
  return p;
}

void EVE_FreeMainStruct(void* events) { _MEM_Free(events); }

void ACT_SetAction(OBJ_tdst_GameObject_*, uint32_t, int32_t, void*) {}
void EVE_ReinitData(void*) {}

float EVE_gf_DT = 0.0f;
uint16_t* EVE_gpuw_CurrentEventDuration = nullptr;
float EVE_f_GetCurrentRatio() {
  if (EVE_gpuw_CurrentEventDuration == nullptr || *EVE_gpuw_CurrentEventDuration == 0) return 1.0f;
  return EVE_gf_DT / (static_cast<float>(*EVE_gpuw_CurrentEventDuration) / 60.0f);
}

float* EVE_gpf_CurrentEventTime = nullptr;
float EVE_f_GetCurrentEventRatio() {
  if (EVE_gpuw_CurrentEventDuration == nullptr || *EVE_gpuw_CurrentEventDuration == 0) return 1.0f;
  const float time = EVE_gpf_CurrentEventTime != nullptr ? *EVE_gpf_CurrentEventTime : 0.0f;
  return time / (static_cast<float>(*EVE_gpuw_CurrentEventDuration) / 60.0f);
}

int32_t ACT_HasKit(OBJ_tdst_GameObject_*) { return 0; }
int32_t ACT_GetAction(OBJ_tdst_GameObject_*) { return 0; }
int32_t ACT_GetActionCount(OBJ_tdst_GameObject_*) { return 0; }
void ACT_SetActionFrameZero(OBJ_tdst_GameObject_*, int32_t, int32_t) {}
void ACT_StopAction(OBJ_tdst_GameObject_*) {}
void ACT_SetActionFrequency(OBJ_tdst_GameObject_*, int32_t, float) {}
void ACT_SetActionFrame(OBJ_tdst_GameObject_*, int32_t, float) {}
