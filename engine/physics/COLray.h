// Ray casts: rays against objects' bounding volumes and against their collision maps (triangle meshes,
// through their OK3 boxes when they have them, and shapes). COL_RayBV and COL_ColMap_RayCast are declared
// in DYN.h, where their callers find them.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/physics/INTmain.h"

struct OBJ_tdst_GameObject_;

// What ray casts need of the later layers, filled by the shell at start-up: the object flag filter and
// the main actor. A null entry passes every object and names no main actor.
struct COL_tdst_RayHooks_ {
  bool (*pfnb_TestFlag)(OBJ_tdst_GameObject_* object, uint32_t with, uint32_t without, int32_t kind);
  OBJ_tdst_GameObject_* (*pfnp_MainActor)();
};
void COL_SetRayHooks(const COL_tdst_RayHooks_* hooks);
// The table in force (a copy of the one set; all null until then).
const COL_tdst_RayHooks_* COL_pst_GetRayHooks();

// The ray from `origin` along the unit `direction` against the object's sphere volume (its centre moved
// by the object's matrix); `distance` gets the hit's distance (-1 when the origin is inside).
int32_t COL_RaySphereBV(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                        OBJ_tdst_GameObject_* object, float* distance, float maxDistance);
// Against the object's box volume placed at its position (not rotated), or a given box.
int32_t COL_RayAABBox(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                      OBJ_tdst_GameObject_* object, float* distance, float maxDistance);
int32_t COL_RayAABBox(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                      const INT_tdst_Box_* box, float* distance, float maxDistance);
// Against the object's cylinder volume; an origin horizontally within its radius hits at once.
int32_t COL_RayCylinderBV(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                          OBJ_tdst_GameObject_* object, float maxDistance);
// True when the segment from origin to end cannot meet the box (or the triangle's bounding box).
bool COL_Reject_RayAABBox(const MATH_tdst_Vector_* direction, const MATH_tdst_Vector_* origin,
                          const MATH_tdst_Vector_* end, const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max);
bool COL_Reject_RayTriangle(const MATH_tdst_Vector_* direction, const MATH_tdst_Vector_* origin,
                            const MATH_tdst_Vector_* end, const MATH_tdst_Vector_* p0, const MATH_tdst_Vector_* p1,
                            const MATH_tdst_Vector_* p2);
// False when the first collision object of the object's map ignores camera rays (flag 0x02).
bool OBJ_b_TestCameraRaySensitivity(const OBJ_tdst_GameObject_* object);
