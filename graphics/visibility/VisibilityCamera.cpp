/*
 * Wraps the camera record for the visibility nodes and derives culling data from it. One path
 * turns the side planes into world space for the global culling variables. The other builds the
 * view and projection pair that VisibilityManager stores each update and measures screen coverage
 * with.
 */
#include "graphics/visibility/VisibilityCamera.h"

#include <new>

#include "engine/base/MATHmatrix.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"
#include "graphics/visibility/OBJculling.h"

CAM_tdst_Camera_* VIS_CameraCreate() {
  auto* camera = new (std::nothrow) CAM_tdst_Camera_{};
  if (camera != nullptr) CAM_Engine_Init(camera);
  return camera;
}

void VIS_CameraDestroy(CAM_tdst_Camera_* camera) { delete camera; }

void VIS_CameraCopy(CAM_tdst_Camera_* to, const CAM_tdst_Camera_* from) {
  if (to != nullptr && from != nullptr && to != from) *to = *from;
}

MATH_tdst_Vector_* VIS_CameraPlanes(CAM_tdst_Camera_* camera) { return camera->st_NormPlans; }
const MATH_tdst_Matrix_* VIS_CameraViewMatrix(const CAM_tdst_Camera_* camera) {
  return &camera->st_InverseMatrix;
}

const CAM_tdst_Camera_* VIS_FrameCamera(GDInterface* device) {
  return device != nullptr ? &device->st_Camera : nullptr;
}

void OBJ_UpdateCullingVars(const CAM_tdst_Camera_* camera) {
  if (camera == nullptr) return;
  CullingVars& v = g_stCullingVars;
  // Record order: camera planes 1, 2, 4, 3.
  static const int kFrom[4] = {0, 1, 3, 2};
  const MATH_tdst_Matrix_& m = camera->st_Matrix;
  for (int i = 0; i < 4; ++i) {
    const MATH_tdst_Vector_& n = camera->st_NormPlans[kFrom[i]];
    // The stored normals are in camera space; weighting the camera's axes by their components
    // gives them in world space.
    v.ast_PlaneNormal[i] = {n.x * m.I.x + n.y * m.J.x + n.z * m.K.x, n.x * m.I.y + n.y * m.J.y + n.z * m.K.y,
                            n.x * m.I.z + n.y * m.J.z + n.z * m.K.z};
  }
  v.st_Position = m.T;
  v.st_Sight = m.K;
  // Perspective side planes pass through the eye, so their offset is 0. Orthographic ones stand
  // off by the half extent: size 10 times factor 2 gives -20.
  v.f_PlaneOffset = (camera->ul_Flags & CAM_Cul_Flags_Perspective) != 0 ? 0.0f : -(camera->f_IsoSize * camera->f_IsoFactor);
}

bool VIS_CameraCullingProjection(const CAM_tdst_Camera_* camera, MATH_tdst_Matrix_* view,
                                 MATH_tdst_Matrix_* projection, MATH_tdst_Vector_* sight) {
  if (camera == nullptr) return false;
  *view = camera->st_InverseMatrix;
  *sight = camera->st_Matrix.K;
  MATH_tdst_Matrix_& p = *projection;
  if ((camera->ul_Flags & CAM_Cul_Flags_Perspective) != 0) {
    const float f = 0.05f * camera->f_NearPlane;
    MATH_SetIdentityMatrix(&p);
    p.lType &= ~MATH_Ci_LinearMask;
    // A factor of 320 over a width of 640 gives a scale of 1. A zero size gives a zero scale
    // instead of a division by zero.
    p.I.x = camera->f_Width != 0.0f ? 2.0f * camera->f_FactorX / camera->f_Width : 0.0f;
    p.J.y = camera->f_Height != 0.0f ? -2.0f * camera->f_FactorY / camera->f_Height : 0.0f;
    p.K.z = (camera->f_FarPlane + f) / (camera->f_FarPlane - f);
    // Sz 1 with w 0 makes the divisor the view depth. The orthographic branch sets w to 1 instead,
    // and TransformToClipSpace tells the two apart by it.
    p.Sz = 1.0f;
    p.T.z = -f;
    p.w = 0.0f;
  } else {
    const float s = camera->f_IsoSize * camera->f_IsoFactor;
    p = {};
    p.I.x = s != 0.0f ? 1.0f / s : 0.0f;
    p.J.y = s != 0.0f ? -1.0f / s : 0.0f;
    p.K.z = camera->f_FarPlane != 0.0f ? 2.0f / camera->f_FarPlane : 0.0f;
    p.w = 1.0f;
  }
  return true;
}
