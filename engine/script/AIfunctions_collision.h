// The library's collision, bounding-volume and dynamics functions: reading and resizing an object's
// bounding volume, rays against the current world's active objects, a pivot-in-volume test, collision
// activation and start matrix, and switching dynamics and its flags.
#pragma once

#include <cstdint>

struct MATH_tdst_Vector_;
struct OBJ_tdst_GameObject_;

// The bounding-volume functions read the volume without a check: the object must have one.
void AI_EvalFunc_BVMinGet_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
void AI_EvalFunc_BVMaxGet_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
void AI_EvalFunc_BVMinSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* v);
void AI_EvalFunc_BVMaxSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* v);
// 0 without a volume, 1 box, 2 sphere, 3 cylinder.
int32_t AI_EvalFunc_BVTypeGet_C(OBJ_tdst_GameObject_* object);
OBJ_tdst_GameObject_* AI_EvalFunc_COLRayBVDist_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* origin,
                                                 const MATH_tdst_Vector_* direction, float distance, uint32_t filter1,
                                                 uint32_t filter2, uint32_t filter3);
OBJ_tdst_GameObject_* AI_EvalFunc_COLRayBVVector_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* origin,
                                                   const MATH_tdst_Vector_* vector, uint32_t filter1,
                                                   uint32_t filter2, uint32_t filter3);
int32_t AI_EvalFunc_COLBVPivotCollide_C(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b);
void AI_EvalFunc_COLSetActivationSet_C(OBJ_tdst_GameObject_* object, uint32_t set, uint32_t clear);
void AI_EvalFunc_COLStartMatrixSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* translation);
int32_t AI_EvalFunc_DYNOn_C(OBJ_tdst_GameObject_* object);
int32_t AI_EvalFunc_DYNOff_C(OBJ_tdst_GameObject_* object);
// 0xFFFFFFFF for a null object, 0 without dynamics, else the new flag word.
uint32_t AI_EvalFunc_DYNFlagsSet_C(OBJ_tdst_GameObject_* object, uint32_t set, uint32_t clear);
