// The animation entry points that other subsystems call whose bodies are not built here: the bone
// pass.
#include "engine/anim/ANI.h"

#include <cstring>

#include "framework/MEMdyn.h"

void ANI_BlendingAndBonesHierarchyCall(WOR_tdst_World_*) {}

