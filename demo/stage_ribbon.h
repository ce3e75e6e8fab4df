// The dancer's ribbon on the demo disc: a soft strip tied at the dancer's collar that hangs down just
// before its chest and swings as the dancer turns. Its points drive the ribbon's gizmos, which its
// skinned strip follows.
#pragma once

#include <cstdint>

#include "tools/worldwriter.h"

namespace demo {

// The ribbon's point count: its object is the main world's one with that many gizmos in a hierarchy.
constexpr int32_t kRibbonPoints = 8;

// Adds the ribbon, a child of the dancer object; the key for the stage world's object list.
uint32_t AddStageRibbon(tools::Level* level, uint32_t father, int32_t dancer);

}  // namespace demo
