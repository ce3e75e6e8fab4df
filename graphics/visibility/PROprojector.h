// Projectors (graphic-object type 13): a record that describes a perspective projection volume, two
// textures and a list of target objects. It is loaded from the archive, its volume's corners and bounding
// box are computed once at load, and it has nothing to draw.
#pragma once

#include <cstdint>

// Closes the projector module (nothing to do).
void PRO_CloseModule();
