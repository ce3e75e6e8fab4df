// Object culling: the one description of the volume being tested (four side planes through an apex, a
// near test along the sight axis that a front plane may replace for a while) and the tests that tell
// whether a box, a sphere or a game object lies wholly outside it. Every frustum, portal, occluder and
// projector test reads these globals; a caller that tests another volume backs them up, loads it and
// restores them. Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;
struct CAM_tdst_Camera_;

struct CullingVars {
  // World-space inward normals of the side planes: camera planes 1, 2, 4, 3 in that order.
  MATH_tdst_Vector_ ast_PlaneNormal[4];
  MATH_tdst_Vector_ st_Position;  // apex: every side plane passes through it
  MATH_tdst_Vector_ st_Sight;     // viewing direction
  float f_PlaneOffset;            // box-test threshold: 0 perspective, -(iso size x iso factor) ortho
};

extern CullingVars g_stCullingVars;
extern int32_t g_bTestFrontPlane;
extern MATH_tdst_Vector_ g_stGlobalFrontPlaneSight;
extern MATH_tdst_Vector_ g_stGlobalFrontPlanePos;

// Clip-flag bits of OBJ_CullingAABBox.
constexpr char OBJ_Cc_ClipNear = 1;
constexpr char OBJ_Cc_ClipSide = 2;

// Loads the camera's volume: its planes rotated by the camera matrix, its position and sight axis, and
// the plane offset of its kind.
void OBJ_UpdateCullingVars(const CAM_tdst_Camera_* camera);
void OBJ_BackupCullingVars(CullingVars& out);
void OBJ_RestoreCullingVars(const CullingVars& in);
void OBJ_EnableFrontPlaneTest(const MATH_tdst_Vector_* sight, const MATH_tdst_Vector_* position);
void OBJ_DisableFrontPlaneTest();
// Per axis, a's component where the normal's is 0 or more, else b's: (max, min) gives the far corner.
void OBJ_ApplyDecisionPlane(MATH_tdst_Vector_* out, const MATH_tdst_Vector_& normal,
                            const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b);
// 1 when the world box lies wholly outside the volume; else 0, with the clip flags (may be null).
int OBJ_CullingAABBox(const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max, char* flags);
// 0 when the box lies wholly inside the volume closed by the front plane (occluded), else 1.
int OBJ_OcclusionCullingAABBox(const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max);
// 1 when the sphere is outside one side plane (threshold 0, no near test).
int OBJ_CullingSphere(const MATH_tdst_Vector_* centre, float radius);
// 1 when the object's bounding volume lies outside the volume; never for an object without one. The
// camera is not read.
int OBJ_CullingObject(OBJ_tdst_GameObject_* object, const CAM_tdst_Camera_* camera);
