#include "graphics/visibility/VisibilityView.h"

#include "engine/objects/WORstruct.h"
#include "graphics/display/GDInterface.h"

namespace {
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

void VIS_SetObjectDrawFlag(GDInterface*, bool) {}
void VIS_ClearObjectDisplayFlags(GDInterface*) {}
