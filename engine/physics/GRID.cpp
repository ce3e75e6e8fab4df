#include "engine/physics/GRID.h"

#include <cmath>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHstruct.h"

int32_t GRID_gi_Current = 0;
int32_t GRID_gi_Dest = 0;

uint32_t GRID_ul_GridCount(const void*) { return 0; }
void GRID_AddAll(void*) {}
// The grid group is not read yet, so nothing was allocated for it: the world only forgets it.
void GRI_DestroyAllGrids(void** grids) {
  if (grids != nullptr) *grids = nullptr;
}
void GRI_Reinit(void*) {}

void COL_Reinit(OBJ_tdst_GameObject_*) {}
void COL_Report_RemoveGAOFromReport(OBJ_tdst_GameObject_*, WOR_tdst_World_*) {}

int32_t INT_LocalPointAABBox(const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max,
                             const MATH_tdst_Vector_* p) {
  return p->x >= min->x && p->x <= max->x && p->y >= min->y && p->y <= max->y && p->z >= min->z &&
                 p->z <= max->z
             ? 1
             : 0;
}

int32_t INT_PointAABBox(const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max, const MATH_tdst_Vector_* point,
                        const MATH_tdst_Matrix_* matrix) {
  if (matrix == nullptr) return INT_LocalPointAABBox(min, max, point);
  MATH_tdst_Matrix_ inverse;
  MATH_InvertMatrix(&inverse, matrix);
  MATH_tdst_Vector_ local;
  MATH_TransformVertex(&local, &inverse, point);
  return INT_LocalPointAABBox(min, max, &local);
}

int32_t INT_SegmentInfinitePlane(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* vector,
                                 const MATH_tdst_Vector_* planePoint, const MATH_tdst_Vector_* normal,
                                 MATH_tdst_Vector_* out) {
  const float along = vector->x * normal->x + vector->y * normal->y + vector->z * normal->z;
  if (along == 0.0f || !std::isfinite(along)) return 0;
  const float d = (planePoint->x - origin->x) * normal->x + (planePoint->y - origin->y) * normal->y +
                  (planePoint->z - origin->z) * normal->z;
  const float t = d / along;
  if (!(t >= 0.0f && t <= 1.0f)) return 0;
  if (out != nullptr) *out = {origin->x + t * vector->x, origin->y + t * vector->y, origin->z + t * vector->z};
  return 1;
}
