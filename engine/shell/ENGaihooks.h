// The script runtime's view of game objects and worlds: the hook table through which the runtime reads
// an object's flags and script parts and a world's script tables (engine/script/AIgao.h).
#pragma once

#include "engine/script/AIgao.h"

extern const AI_tdst_ObjectHooks_ ENG_gst_AIObjectHooks;
