// What the display modules read of game objects and the loader, in one place: the object's visual, its
// bounding volume in world space, and the archive manager's table of loaded addresses. Internal to the
// display library.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;
struct GRO_tdst_Visu_;

// The object's visual when it has the visual flag (animated objects: null until animation draws).
GRO_tdst_Visu_* GDI_pst_GetVisu(OBJ_tdst_GameObject_* object);
// The object's position (its global matrix's translation; the origin without a matrix).
MATH_tdst_Vector_ GDI_st_Position(const OBJ_tdst_GameObject_* object);
// Bounding volume kinds as OBJ_BV_GetType gives them: 0 box, 1 sphere, 2 cylinder.
int32_t GDI_l_BVKind(const OBJ_tdst_GameObject_* object);
// Whether the object has a non-empty bounding volume.
bool GDI_b_HasBV(const OBJ_tdst_GameObject_* object);
// The centre of the bounding volume in world space.
MATH_tdst_Vector_ GDI_st_BVCenter(const OBJ_tdst_GameObject_* object);
// The radius of the sphere around the volume (a box: half its diagonal); 0 without one.
float GDI_f_BVRadius(const OBJ_tdst_GameObject_* object);
// The box in world space (a sphere or cylinder: the box around it); false without a volume.
bool GDI_b_BVBox(const OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* min, MATH_tdst_Vector_* max);
// Forgets a freed graphic object in the archive manager's table of loaded addresses.
void GDI_ForgetLoadedAddress(const void* object);
