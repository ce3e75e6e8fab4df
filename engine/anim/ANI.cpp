#include "engine/anim/ANI.h"

void ANI_InitModule() {}
void ANI_MainCall(WOR_tdst_World_*) {}
void ANI_BlendingAndBonesHierarchyCall(WOR_tdst_World_*) {}
void EVE_MainCall(WOR_tdst_World_*) {}
void AGI_PadLogicDriverMgr::Evaluate() {}
void AGI_DriverMgr::Evaluate() {}
