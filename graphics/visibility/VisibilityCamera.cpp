#include "graphics/visibility/VisibilityCamera.h"

#include "graphics/visibility/OBJculling.h"

// The engine camera record is not built yet: no private camera can be made, so portals and shadow volumes
// count as not visible, and a camera loads no culling volume.
CAM_tdst_Camera_* VIS_CameraCreate() { return nullptr; }
void VIS_CameraDestroy(CAM_tdst_Camera_*) {}
void VIS_CameraCopy(CAM_tdst_Camera_*, const CAM_tdst_Camera_*) {}
MATH_tdst_Vector_* VIS_CameraPlanes(CAM_tdst_Camera_*) { return nullptr; }
const MATH_tdst_Matrix_* VIS_CameraViewMatrix(const CAM_tdst_Camera_*) { return nullptr; }
const CAM_tdst_Camera_* VIS_FrameCamera(GDInterface*) { return nullptr; }
void OBJ_UpdateCullingVars(const CAM_tdst_Camera_*) {}
bool VIS_CameraCullingProjection(const CAM_tdst_Camera_*, MATH_tdst_Matrix_*, MATH_tdst_Matrix_*,
                                 MATH_tdst_Vector_*) {
  return false;
}
