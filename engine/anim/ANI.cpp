// The animation entry points that other subsystems call whose Parts are not built yet: the bone pass
// and the action kit.
#include "engine/anim/ANI.h"

#include <cstring>

#include "framework/MEMdyn.h"

void ANI_BlendingAndBonesHierarchyCall(WOR_tdst_World_*) {}

uintptr_t ACT_ul_ActionKitCallback(uint32_t) { return 0; }

void ACT_SetAction(OBJ_tdst_GameObject_*, uint32_t, int32_t, void*) {}

int32_t ACT_HasKit(OBJ_tdst_GameObject_*) { return 0; }
int32_t ACT_GetAction(OBJ_tdst_GameObject_*) { return 0; }
int32_t ACT_GetActionCount(OBJ_tdst_GameObject_*) { return 0; }
void ACT_SetActionFrameZero(OBJ_tdst_GameObject_*, int32_t, int32_t) {}
void ACT_StopAction(OBJ_tdst_GameObject_*) {}
void ACT_SetActionFrequency(OBJ_tdst_GameObject_*, int32_t, float) {}
void ACT_SetActionFrame(OBJ_tdst_GameObject_*, int32_t, float) {}
