// The placer every part of the gallery and its rooms builds its visible objects with.
#pragma once

#include "tools/worldwriter.h"

namespace demo {

// A visible object of the gallery's at a place (x, y, z), with its initial matrix there and its bounding
// box from lo to hi about it.
tools::ObjectDesc Placed(const char* name, float x, float y, float z, tools::Vec lo, tools::Vec hi);

}  // namespace demo
