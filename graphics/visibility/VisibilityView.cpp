/*
 * Reads the world's first view and edits flag bits of the display device, tolerating a null world
 * or a null device.
 */
#include "graphics/visibility/VisibilityView.h"

#include "engine/objects/WORstruct.h"
#include "graphics/display/GDInterface.h"

namespace {
// Needs static storage because VIS_ViewPosition returns a reference, which must still be valid
// after the call when there is no view.
const MATH_tdst_Vector_ s_stOrigin = {0.0f, 0.0f, 0.0f};
}

WOR_tdst_View_* VIS_FirstView(WOR_tdst_World_* world) {
  if (world == nullptr || world->dst_View == nullptr || world->ul_NbViews == 0) return nullptr;
  return &world->dst_View[0];
}

const MATH_tdst_Vector_& VIS_ViewPosition(WOR_tdst_World_* world) {
  WOR_tdst_View_* view = VIS_FirstView(world);
  return view != nullptr ? view->st_ViewPoint.T : s_stOrigin;
}

void VIS_SetObjectDrawFlag(GDInterface* device, bool on) {
  if (device == nullptr) return;
  if (on)
    device->ul_ObjectDrawFlags |= 0x400000u;
  else
    device->ul_ObjectDrawFlags &= ~0x400000u;
}

void VIS_ClearObjectDisplayFlags(GDInterface* device) {
  if (device != nullptr) device->ul_DisplayFlags &= ~(GDI_Cul_DF_PerObjectA | GDI_Cul_DF_PerObjectB);
}
