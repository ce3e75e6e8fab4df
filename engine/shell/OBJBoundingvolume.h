// Bounding volumes of game objects: an axis-aligned box, a sphere or a cylinder (the kind written into
// the third word of the global max), with an optional oriented box; their conversions and the choice of
// the computation from what the object is.
#pragma once

#include <cstdint>

#include "engine/objects/OBJstruct.h"

// Names the kinds of bounding volume and declares the functions that build, grow, convert and copy
// them, with small accessors defined in place. A volume keeps a current and an initial pair of
// extremes, and a sphere reuses the global max to hold its kind and radius. An Init function
// starts a volume from one point and the matching AddPoint function then takes further points, so
// Init comes first.
constexpr int32_t OBJ_BV_AABBox = 0;
constexpr int32_t OBJ_BV_Sphere = 1;
constexpr int32_t OBJ_BV_Cylinder = 2;
constexpr int32_t OBJ_BV_Current = 3;

// These four pointers lead into the volume itself: a write through them changes it, and they last
// only as long as it does.
inline MATH_tdst_Vector_* OBJ_pst_BV_GetGMin(OBJ_tdst_BoundingVolume_* bv) { return &bv->st_GMin; }
inline MATH_tdst_Vector_* OBJ_pst_BV_GetGMax(OBJ_tdst_BoundingVolume_* bv) { return &bv->st_GMax; }
inline MATH_tdst_Vector_* OBJ_pst_BV_GetGMinInit(OBJ_tdst_BoundingVolume_* bv) { return &bv->st_GMinInit; }
inline MATH_tdst_Vector_* OBJ_pst_BV_GetGMaxInit(OBJ_tdst_BoundingVolume_* bv) { return &bv->st_GMaxInit; }
// Check the kind before calling: a box whose max is (2, 3, 4) gives 2 here, which is its x bound
// and no radius.
inline float OBJ_f_BV_GetRadius(const OBJ_tdst_BoundingVolume_* bv) { return bv->st_GMax.x; }

int32_t OBJ_BV_GetType(const OBJ_tdst_BoundingVolume_* bv);
bool OBJ_BV_IsSphere(const OBJ_tdst_BoundingVolume_* bv);
bool OBJ_BV_IsCylinder(const OBJ_tdst_BoundingVolume_* bv);
bool OBJ_BV_IsAABBox(const OBJ_tdst_BoundingVolume_* bv);
void OBJ_BV_SetType(OBJ_tdst_BoundingVolume_* bv, int32_t kind);
bool OBJ_HasNoBV(const OBJ_tdst_GameObject_* object);

float OBJ_f_BV_GetExtentLength(const OBJ_tdst_BoundingVolume_* bv);
void OBJ_BV_ComputeCenter(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
void OBJ_BV_InitSphereBV(OBJ_tdst_BoundingVolume_* bv, const MATH_tdst_Vector_* point,
                         const MATH_tdst_Vector_* scale, float radius);
void OBJ_BV_AddPointToSphereBV(OBJ_tdst_BoundingVolume_* bv, const MATH_tdst_Vector_* point,
                               const MATH_tdst_Vector_* scale);
void OBJ_BV_InitAABBox(OBJ_tdst_BoundingVolume_* bv, const MATH_tdst_Matrix_* matrix,
                       const MATH_tdst_Vector_* point, int32_t unused);
void OBJ_BV_AddPointToAABBox(OBJ_tdst_BoundingVolume_* bv, const MATH_tdst_Matrix_* matrix,
                             const MATH_tdst_Vector_* point, bool noScale);
void OBJ_BV_InitOBBox(OBJ_tdst_BoundingVolume_* bv, const MATH_tdst_Vector_* point,
                      const MATH_tdst_Vector_* scale);
void OBJ_BV_AddPointToOBBox(OBJ_tdst_BoundingVolume_* bv, const MATH_tdst_Vector_* point,
                            const MATH_tdst_Vector_* scale);
void OBJ_MergeBVs(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* other);
// The source comes first, unlike in COL_DuplicateInstance; both arguments have the same type, so a
// swapped call still compiles.
void OBJ_DuplicateBV(OBJ_tdst_GameObject_* source, OBJ_tdst_GameObject_* target);
void OBJ_BV_ChangeType(OBJ_tdst_BoundingVolume_* bv, int32_t kind);
void OBJ_ComputeAABBoxFromOBBox(OBJ_tdst_GameObject_* object);
void OBJ_ComputeSphereFromOBBox(OBJ_tdst_GameObject_* object);
// Takes a yes or no, not a kind: OBJ_BV_Cylinder (2) passed here would turn into true and ask for
// a sphere.
void OBJ_ComputeCameraBV(OBJ_tdst_GameObject_* object, bool sphere);
void OBJ_ComputeWaypointBV(OBJ_tdst_GameObject_* object, bool sphere);
void OBJ_ComputeLightBV(OBJ_tdst_GameObject_* object, int32_t kind);
void OBJ_ComputeAnimBV(OBJ_tdst_GameObject_* object, int32_t kind);
void OBJ_ComputeGeometricObjectBV(OBJ_tdst_GameObject_* object, int32_t kind);
void OBJ_ComputeStaticLODObjectBV(OBJ_tdst_GameObject_* object, int32_t kind);
void OBJ_ComputeColMapBV(OBJ_tdst_GameObject_* object, int32_t kind);
// onlyIfEmpty 1 computes only an empty volume; kind 3 keeps the present kind.
void OBJ_ComputeBV(OBJ_tdst_GameObject_* object, int32_t onlyIfEmpty, int32_t kind);
