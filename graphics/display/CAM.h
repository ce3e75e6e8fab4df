// Engine cameras: the projection parameters, the fit of a camera to the display's screen format, the four
// side planes of the view frustum in camera space, the camera, view and projection matrices, and the
// conversions between screen pixels, camera space and world space. Also the camera graphic object
// (type 6) that camera game objects carry in the archive.
//
// Camera space: x right, y up, z along the sight; a point in front of the camera on its axis has z > 0.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/display/GRO.h"

struct WOR_tdst_World_;

// How a camera is fitted to the display.
struct GDI_tdst_ScreenFormat_ {
  // Bit 0: limit the fitted size when too large; bit 1: raise it when too small; bit 2: the display
  // height drives the fit (and the 16:9 focal rule).
  uint32_t ul_Flags;
  float f_PixelYoverX;   // multiplies the ratio
  float f_ScreenYoverX;  // ratio used when the mode is outside 1..7
  uint32_t l_ScreenRatioConst;  // index into GDI_gaf_ScreenRatio
};

constexpr uint32_t GDI_Cul_SFF_ReduceIfTooBig = 0x1;
constexpr uint32_t GDI_Cul_SFF_EnlargeIfTooSmall = 0x2;
constexpr uint32_t GDI_Cul_SFF_HeightDrives = 0x4;

// Height / width by screen mode; entry 0 serves orthographic cameras.
extern const float GDI_gaf_ScreenRatio[8];

constexpr uint32_t CAM_Cul_Flags_Perspective = 0x1;
constexpr uint32_t CAM_Cul_Flags_Ortho = 0x2;

// A projected point behind the camera gets this value in x and y.
constexpr float CAM_Cf_BehindMarker = 2147483648.0f;

struct CAM_tdst_Camera_ {
  uint32_t ul_Flags;  // bit 0: perspective (clear: orthographic)
  float f_NearPlane;
  float f_FarPlane;
  float f_FieldOfVision;  // full angle, radians
  float f_YoverX;         // aspect factor, multiplies the screen ratio
  float f_FactorX;        // pixels per unit of x/z (perspective) or per unit (orthographic)
  float f_FactorY;
  float f_CenterX;  // screen centre in pixels
  float f_CenterY;
  float f_Width;  // viewport size in pixels, always even
  float f_Height;
  float f_ViewportLeft;  // viewport position as fractions of the screen
  float f_ViewportTop;
  float f_ViewportWidth;  // fraction of the fitted size the viewport uses
  float f_ViewportHeight;
  float f_ViewportRatio;  // width ratio / height ratio
  int32_t l_ViewportRealLeft;  // pixel offsets, written by the device's projection
  int32_t l_ViewportRealTop;
  float f_IsoSize;
  float f_IsoFactor;
  MATH_tdst_Vector_ st_NormPlans[4];  // side planes, inward normals in camera space
  MATH_tdst_Matrix_ st_Matrix;        // camera in world space
  MATH_tdst_Matrix_ st_InverseMatrix;  // view matrix
  MATH_tdst_Matrix_ st_ProjectionMatrix;
  MATH_tdst_Matrix_* pst_ObjectToCameraMatrix;  // the matrix-stack top while an object draws
};

// The camera graphic object of the archive.
struct CAM_tdst_CameraObject_ {
  GRO_tdst_Struct_ st_Id;
  uint32_t ul_Word;
  float af_Values[3];
};

// Shared orthographic camera without clipping.
extern CAM_tdst_Camera_ CAM_gst_IsoNoClip;

// Fills the camera type's row of the graphic-object table and the shared orthographic camera.
void CAM_Init();
// Builds a camera object from its record after the graphic-object header.
void* CAM_p_CreateFromBuffer(GRO_tdst_Struct_* header, char** cursor, const char* end, WOR_tdst_World_* world,
                             uint32_t version);
void CAM_Free(void* camera);
int32_t CAM_l_HasSomethingToRender(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry);

// The defaults, the focal scales and the planes.
void CAM_Engine_Init(CAM_tdst_Camera_* camera);
void CAM_Engine_ComputePlans(CAM_tdst_Camera_* camera);
// Fits the camera to a display of width x height pixels.
void CAM_AssignCameraToDevice(const GDI_tdst_ScreenFormat_* format, CAM_tdst_Camera_* camera, int32_t width,
                              int32_t height);
// The view matrix from the camera matrix.
void CAM_Inverse(CAM_tdst_Camera_* camera);
// The camera matrix from a view point in the engine's object convention.
void CAM_SetCameraMatrix(CAM_tdst_Camera_* camera, const MATH_tdst_Matrix_* matrix);
void CAM_ResizeViewport(CAM_tdst_Camera_* camera, float widthRatio, float heightRatio);

// Screen point (x, y in pixels, z depth) to world space, to camera space, and to camera space after the
// pixel offsets.
void CAM_2Dto3D(const CAM_tdst_Camera_* camera, MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in);
void CAM_2Dto3DCamera(const CAM_tdst_Camera_* camera, MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in);
void CAM_2Dto3DCamera2(const CAM_tdst_Camera_* camera, MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in);
// A point through the camera's current object matrix to 0..1 screen fractions (y up) and depth; a point
// behind the camera gives CAM_Cf_BehindMarker in all three.
void CAM_3Dto2D(CAM_tdst_Camera_* camera, MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in);
