// Procedural bones: bones placed from other bones of the same skeleton after it is animated. This file
// holds the two-segment limb solver that the procedural bones and the interpolation keys of detached
// bones share.
#pragma once

#include "engine/base/MATHstruct.h"

// Places a two-segment limb: the hip stays where it is, the knee is put so that the upper segment (hip to
// knee) and the lower one (knee to foot) keep their lengths and the limb bends in the plane that holds the
// hip's K axis, on the side K points to. The hip and knee matrices are changed in place (the knee's
// translation and both rotations, K along each segment, J kept as close to its previous direction as the
// segment allows); the foot is the target and is not changed.
// Fixed: a foot out of reach (or closer than the segments can fold) gave the square root of a negative
// number, which the table root turned into a bogus bend; the limb is then stretched straight towards the
// foot (or folded back on itself). A foot on the hip, or a hip K axis along the limb, leaves no direction
// to solve in: the matrices are left as they are.
void GAO_ModifierLegLink_Compute(MATH_tdst_Matrix_* hip, MATH_tdst_Matrix_* knee, MATH_tdst_Matrix_* foot,
                                 float upperLength, float lowerLength);
