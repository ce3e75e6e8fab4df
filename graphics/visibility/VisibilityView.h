// What the visibility passes read of the world and the display device: the world's first view (its camera
// matrix's translation is the viewing position) and the device's per-object draw flags.
#pragma once

#include "engine/base/MATHstruct.h"

class GDInterface;
struct WOR_tdst_World_;
struct WOR_tdst_View_;

// The world's first view; null without a world or a view.
WOR_tdst_View_* VIS_FirstView(WOR_tdst_World_* world);
// The translation of the first view's camera matrix; the origin without a view.
const MATH_tdst_Vector_& VIS_ViewPosition(WOR_tdst_World_* world);
// Sets or clears the device's "drawn by the visibility render" object-draw flag.
void VIS_SetObjectDrawFlag(GDInterface* device, bool on);
// Clears the device's display flags that one object's draw may leave set.
void VIS_ClearObjectDisplayFlags(GDInterface* device);
