// Collision services that other subsystems ask of the collision layer, in their least form until the
// collision step is built.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;

// Whether the two objects' bounding volumes overlap, by kind pair: spheres against spheres and boxes
// exactly, every other pair by the boxes around the volumes. An object without a volume or a matrix
// overlaps nothing.
int32_t COL_b_SingleBVOverlap(const OBJ_tdst_GameObject_* a, const OBJ_tdst_GameObject_* b);
