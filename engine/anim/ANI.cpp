// The animation entry points that other subsystems call whose bodies are not built here: the bone pass
// and the animation-graph bank; and the input drivers, of which this system creates none, so that their
// per-frame step does nothing.
#include "engine/anim/ANI.h"

#include <cstring>

#include "framework/MEMdyn.h"

void ANI_BlendingAndBonesHierarchyCall(WOR_tdst_World_*) {}
void AGI_PadLogicDriverMgr::Evaluate() {}
void AGI_DriverMgr::Evaluate() {}

uintptr_t AG_ul_AnimGraphLoadingCallback(uint32_t) { return 0; }
