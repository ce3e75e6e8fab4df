// The workshop's bench (GalleryModsBench.cpp), which the workshop's scripts hand the view to
// kModsBenchFrame frames after it came in: OpenModsBench finds its objects, ModsBenchFrame places the view
// and plays the bench's frame (counted from the step), CloseModsBench puts the snake back.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/objects/WORstruct.h"

namespace demo {

void OpenModsBench(WOR_tdst_World_* world);
void ModsBenchFrame(int32_t frame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView);
void CloseModsBench();

}  // namespace demo
