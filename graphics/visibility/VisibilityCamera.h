// The camera services the visibility nodes use, in one place: a private camera record (a door's portal
// frustum, an occluder's shadow volume) held by pointer, copied from the frame camera, and the two parts of
// it the nodes rewrite (the four side-plane normals in camera space) or read (the view matrix).
#pragma once

#include "engine/base/MATHstruct.h"

class GDInterface;
struct CAM_tdst_Camera_;

// A camera with the engine defaults; null when it cannot be allocated.
CAM_tdst_Camera_* VIS_CameraCreate();
void VIS_CameraDestroy(CAM_tdst_Camera_* camera);
void VIS_CameraCopy(CAM_tdst_Camera_* to, const CAM_tdst_Camera_* from);
// The four side-plane normals in camera space, in the camera's field order.
MATH_tdst_Vector_* VIS_CameraPlanes(CAM_tdst_Camera_* camera);
const MATH_tdst_Matrix_* VIS_CameraViewMatrix(const CAM_tdst_Camera_* camera);
// The device's frame camera; null without a device.
const CAM_tdst_Camera_* VIS_FrameCamera(GDInterface* device);
// The camera's view matrix, its culling projection (the row-vector matrix the screen-ratio measure
// uses) and its sight axis; false when there is no camera.
bool VIS_CameraCullingProjection(const CAM_tdst_Camera_* camera, MATH_tdst_Matrix_* view,
                                 MATH_tdst_Matrix_* projection, MATH_tdst_Vector_* sight);
