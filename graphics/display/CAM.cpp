/*
 * Turns a camera's settings into pixel scales, side plane normals and a view matrix, and uses them
 * to convert points between the screen, camera space and world space. CAM_Engine_Init gives a
 * camera its defaults, and CAM_AssignCameraToDevice then writes the factors, centre and size that
 * the conversions divide by, so it has to run again after a change of field, viewport or iso size.
 * CAM_SetCameraMatrix stores a new placement, which reaches the view matrix when CAM_Inverse runs.
 */
#include "graphics/display/CAM.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/base/LOAread.h"
#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDIhelpers.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/SOFT.h"

// Height over width, so 4:3 is 0.75 and 16:9 is 0.5625. The fit below does not read entry 0: a
// perspective camera in mode 0 takes f_ScreenYoverX.
const float GDI_gaf_ScreenRatio[8] = {1.0f, 1.0f, 0.75f, 0.5625f, 0.875f, 0.81f, 0.7f, 0.66667f};

CAM_tdst_Camera_ CAM_gst_IsoNoClip;

namespace {

void IdentityNoLinear(MATH_tdst_Matrix_* m) {
  MATH_SetIdentityMatrix(m);
  m->lType &= ~MATH_Ci_LinearMask;
}

bool IsPerspective(const CAM_tdst_Camera_* c) { return (c->ul_Flags & CAM_Cul_Flags_Perspective) != 0; }

}  // namespace

void CAM_Init() {
  GRO_gast_Interface[GRO_Camera].pfnp_CreateFromBuffer = CAM_p_CreateFromBuffer;
  GRO_gast_Interface[GRO_Camera].pfn_Destroy = CAM_Free;
  GRO_gast_Interface[GRO_Camera].pfnl_HasSomethingToRender = CAM_l_HasSomethingToRender;
  CAM_tdst_Camera_& iso = CAM_gst_IsoNoClip;
  std::memset(&iso, 0, sizeof(iso));
  // IsPerspective tests bit 0 alone, so this camera counts as orthographic because that bit is
  // clear.
  iso.ul_Flags = CAM_Cul_Flags_Ortho;
  iso.f_NearPlane = 1.0f;
  iso.f_FarPlane = 0.0f;
  iso.f_YoverX = 1.0f;
  iso.f_IsoSize = 80.0f;
}

// Reads one 32-bit word and then three floats, in archive order. If the allocation fails it
// returns null with the cursor where it was.
void* CAM_p_CreateFromBuffer(GRO_tdst_Struct_*, char** cursor, const char* end, WOR_tdst_World_*, uint32_t) {
  auto* c = static_cast<CAM_tdst_CameraObject_*>(_MEM_p_Alloc(sizeof(CAM_tdst_CameraObject_), "CAM_Object"));
  if (c == nullptr) return nullptr;
  std::memset(c, 0, sizeof(*c));
  GRO_Struct_Init(&c->st_Id, GRO_Camera);
  c->ul_Word = _LOA_ReadULong(cursor, end);
  for (float& f : c->af_Values) f = _LOA_ReadFloat(cursor, end, LOA_eBinFlags_Normal);
  return c;
}

// Drops one reference and releases the object when none is left: with l_NbRef at 2, the first call
// keeps it and the second frees it. Null and objects of another type are ignored.
void CAM_Free(void* camera) {
  auto* c = static_cast<CAM_tdst_CameraObject_*>(camera);
  if (c == nullptr || c->st_Id.i_Type != GRO_Camera) return;
  if (--c->st_Id.l_NbRef > 0) return;
  GRO_Struct_Free(&c->st_Id);
  // Done before the memory is released, while the address still belongs to this object.
  GDI_ForgetLoadedAddress(c);
  _MEM_Free(c);
}

int32_t CAM_l_HasSomethingToRender(GRO_tdst_Visu_*, GEO_tdst_Object_** geometry) {
  if (geometry != nullptr) *geometry = nullptr;
  const GDInterface* d = GDInterface::pst_Instance;
  return d != nullptr && (d->ul_DisplayFlags & GDI_Cul_DF_ShowCameras) != 0 ? 1 : 0;
}

void CAM_Engine_Init(CAM_tdst_Camera_* camera) {
  if (camera == nullptr) return;
  std::memset(camera, 0, sizeof(*camera));
  camera->ul_Flags = CAM_Cul_Flags_Perspective;
  camera->f_NearPlane = 1.0f;
  camera->f_FarPlane = 500000.0f;
  camera->f_FieldOfVision = std::numbers::pi_v<float> / 2.0f;
  camera->f_YoverX = 1.0f;
  // The default field of 90 degrees gives 1 / tan(45 degrees) = 1. These are bare focal scales;
  // they become pixels per unit in CAM_AssignCameraToDevice.
  const float t = 1.0f / std::tan(camera->f_FieldOfVision / 2.0f);
  camera->f_FactorX = t;
  camera->f_FactorY = t;
  // The viewport uses the whole fitted screen until a view says otherwise.
  camera->f_ViewportWidth = 1.0f;
  camera->f_ViewportHeight = 1.0f;
  camera->f_ViewportRatio = 1.0f;
  camera->f_IsoSize = 10.0f;
  camera->f_IsoFactor = 1.0f;
  MATH_tdst_Matrix_& m = camera->st_Matrix;
  IdentityNoLinear(&m);
  // The camera stands at (0, -20, 2) and sights along world +Y, its K axis.
  MATH_InitVector(&m.I, 1.0f, 0.0f, 0.0f);
  MATH_InitVector(&m.J, 0.0f, 0.0f, -1.0f);
  MATH_InitVector(&m.K, 0.0f, 1.0f, 0.0f);
  MATH_InitVector(&m.T, 0.0f, -20.0f, 2.0f);
  m.lType |= MATH_Ci_Rotation | MATH_Ci_Translation;
  // Left at identity rather than the inverse of the matrix above, so CAM_Inverse must run before
  // the view matrix is used.
  IdentityNoLinear(&camera->st_InverseMatrix);
  IdentityNoLinear(&camera->st_ProjectionMatrix);
  CAM_Engine_ComputePlans(camera);
}

// Depends on the field of vision and the perspective bit, and has to be called again when either
// changes. A perspective point is inside a side plane when its dot product with the normal is not
// negative. An orthographic camera gets plain axis directions.
void CAM_Engine_ComputePlans(CAM_tdst_Camera_* camera) {
  if (camera == nullptr) return;
  MATH_tdst_Vector_* p = camera->st_NormPlans;
  if (!IsPerspective(camera)) {
    MATH_InitVector(&p[0], 0.0f, 1.0f, 0.0f);
    MATH_InitVector(&p[1], 0.0f, -1.0f, 0.0f);
    MATH_InitVector(&p[2], -1.0f, 0.0f, 0.0f);
    MATH_InitVector(&p[3], 1.0f, 0.0f, 0.0f);
    return;
  }
  const float h = camera->f_FieldOfVision / 2.0f;
  // A full turn is 1024 table steps: half of a 90 degree field is step 128. The angle is thereby
  // rounded to about a third of a degree.
  const int32_t index = MATH_l_RoundFloat(h * 1024.0f / (2.0f * std::numbers::pi_v<float>));
  const float s = MATH_gf_TableSin[static_cast<uint32_t>(index) & 1023u];
  // The cosine is the sine a quarter turn (256 steps) further on; the mask wraps the index inside
  // the table.
  const float c = MATH_gf_TableSin[(static_cast<uint32_t>(index) + 256u) & 1023u];
  MATH_InitVector(&p[0], 0.0f, c, s);
  MATH_InitVector(&p[1], 0.0f, -c, s);
  MATH_InitVector(&p[2], -c, 0.0f, s);
  MATH_InitVector(&p[3], c, 0.0f, s);
}

// Fits width and height to the ratio r, then derives the factors from the halved size. For 640 x
// 480 in mode 3 with other ratios at 1, the width drives and gives 640 x 360; at 90 degrees both
// factors are then 320.
void CAM_AssignCameraToDevice(const GDI_tdst_ScreenFormat_* format, CAM_tdst_Camera_* camera, int32_t width,
                              int32_t height) {
  if (format == nullptr || camera == nullptr) return;
  const bool perspective = IsPerspective(camera);
  float e = 1.0f;
  if (perspective) {
    const uint32_t mode = format->l_ScreenRatioConst;
    // The range test also keeps the index inside the table. An orthographic camera keeps e = 1.
    e = mode >= 1 && mode <= 7 ? GDI_gaf_ScreenRatio[mode] : format->f_ScreenYoverX;
  }
  const float r = camera->f_YoverX * format->f_PixelYoverX * e;
  const uint32_t flags = format->ul_Flags;
  const float W = static_cast<float>(width);
  const float H = static_cast<float>(height);
  // A ratio of zero makes the division infinite or NaN, which has no defined int value, so such a
  // size becomes 0.
  auto trunc = [](float v) { return static_cast<int32_t>(std::isfinite(v) ? v : 0.0f); };
  int32_t w, h;
  if ((flags & GDI_Cul_SFF_HeightDrives) != 0) {
    w = trunc(H / r);
    h = height;
    // With 640 x 480 and r = 0.5625 the height asks for a width of 853. The reduce flag sees 853 >
    // 640 and refits from the width, giving 640 x 360.
    if (((flags & GDI_Cul_SFF_ReduceIfTooBig) != 0 && w > width) ||
        ((flags & GDI_Cul_SFF_EnlargeIfTooSmall) != 0 && w < width)) {
      w = width;
      h = trunc(W * r);
    }
  } else {
    w = width;
    h = trunc(W * r);
    if (((flags & GDI_Cul_SFF_ReduceIfTooBig) != 0 && h > height) ||
        ((flags & GDI_Cul_SFF_EnlargeIfTooSmall) != 0 && h < height)) {
      h = height;
      w = trunc(H / r);
    }
  }
  // Halving as an integer and doubling again keeps the size even: 853 gives a half of 426 and a
  // width of 852.
  const int32_t hw = trunc(static_cast<float>(w) * camera->f_ViewportWidth) / 2;
  const int32_t hh = trunc(static_cast<float>(h) * camera->f_ViewportHeight) / 2;
  camera->f_Width = static_cast<float>(2 * hw);
  camera->f_Height = static_cast<float>(2 * hh);
  const float fhw = static_cast<float>(hw);
  const float fhh = static_cast<float>(hh);
  const bool heightDrives = (flags & GDI_Cul_SFF_HeightDrives) != 0;
  if (perspective) {
    const float t = 1.0f / std::tan(camera->f_FieldOfVision / 2.0f);
    if (heightDrives) {
      // The vertical view stays that of 16:9 whatever the mode. With half sizes 320 x 240, ratio
      // 0.75 and 90 degrees, both factors are 240 / 0.5625 = 426.67.
      camera->f_FactorY = fhh * t / 0.5625f;
      camera->f_FactorX = fhw * e * t / 0.5625f;
    } else {
      camera->f_FactorY = fhh * t / e;
      camera->f_FactorX = fhw * t;
    }
  } else {
    // s is the half extent, in units, along the driving axis: a size of 10 over a half height of
    // 240 pixels gives 24 pixels per unit.
    const float s = camera->f_IsoSize * camera->f_IsoFactor;
    if (heightDrives) {
      camera->f_FactorY = fhh / s;
      camera->f_FactorX = fhw * e / s;
    } else {
      camera->f_FactorX = fhw / s;
      camera->f_FactorY = fhh / (e * s);
    }
  }
  // Centre of the whole display, not of the fitted viewport.
  camera->f_CenterX = static_cast<float>(width / 2);
  camera->f_CenterY = static_cast<float>(height / 2);
}

// Takes the transpose for the inverse, which holds only while the camera axes are orthonormal, so
// st_Matrix must carry no scale.
void CAM_Inverse(CAM_tdst_Camera_* camera) {
  if (camera == nullptr) return;
  const MATH_tdst_Matrix_& c = camera->st_Matrix;
  MATH_tdst_Matrix_& v = camera->st_InverseMatrix;
  MATH_Transp33MatrixWithoutBuffer(&v, &c);
  v.Sx = v.Sy = v.Sz = 0.0f;
  v.w = 1.0f;
  // The position negated, rotated by the transpose.
  const MATH_tdst_Vector_ t = c.T;
  // Uses the axes transposed above, so it must follow them. The default camera at (0, -20, 2)
  // gives (0, 2, 20): the world origin lies 20 ahead.
  v.T.x = -(t.x * v.I.x + t.y * v.J.x + t.z * v.K.x);
  v.T.y = -(t.x * v.I.y + t.y * v.J.y + t.z * v.K.y);
  v.T.z = -(t.x * v.I.z + t.y * v.J.z + t.z * v.K.z);
  v.lType = MATH_Ci_Rotation | MATH_Ci_Translation;
}

// The object's -J becomes the sight and its K the camera's y; the change flips handedness. The
// axes are written one by one, so the source must not be the camera's own st_Matrix.
void CAM_SetCameraMatrix(CAM_tdst_Camera_* camera, const MATH_tdst_Matrix_* matrix) {
  if (camera == nullptr || matrix == nullptr) return;
  MATH_tdst_Matrix_& c = camera->st_Matrix;
  MATH_NegVector(&c.I, &matrix->I);
  c.J = matrix->K;
  MATH_NegVector(&c.K, &matrix->J);
  c.T = matrix->T;
  c.Sx = c.Sy = c.Sz = 0.0f;
  c.w = 1.0f;
  c.lType = (matrix->lType & ~(MATH_Ci_Scale | MATH_Ci_Translation)) | MATH_Ci_Rotation | MATH_Ci_Translation;
  // Runs last because the type is worked out from the finished matrix.
  c.lType = (c.lType & ~MATH_Ci_TypeMask) | MATH_l_CalculateCorrectType(&c);
}

// Only stores the fractions; the pixel size follows at the next CAM_AssignCameraToDevice. A zero
// height gives ratio 0 instead of a division by zero.
void CAM_ResizeViewport(CAM_tdst_Camera_* camera, float widthRatio, float heightRatio) {
  if (camera == nullptr) return;
  camera->f_ViewportWidth = widthRatio;
  camera->f_ViewportHeight = heightRatio;
  camera->f_ViewportRatio = heightRatio != 0.0f ? widthRatio / heightRatio : 0.0f;
}

namespace {

// Undoes the projection. With centre and factor 320, pixel x 480 at depth 10 gives 160 * 10 / 320
// = 5. Orthographic x and y do not depend on depth. The factors must be nonzero.
MATH_tdst_Vector_ ScreenToCamera(const CAM_tdst_Camera_* c, const MATH_tdst_Vector_* in, float dx, float dy,
                                 bool yDown) {
  const float x = in->x + dx - c->f_CenterX;
  const float y = yDown ? in->y + dy - c->f_CenterY : c->f_CenterY - (in->y + dy);
  MATH_tdst_Vector_ out;
  if (IsPerspective(c)) {
    out.x = x * in->z / c->f_FactorX;
    out.y = y * in->z / c->f_FactorY;
  } else {
    out.x = x / c->f_FactorX;
    out.y = y / c->f_FactorY;
  }
  out.z = in->z;
  return out;
}

}  // namespace

void CAM_2Dto3D(const CAM_tdst_Camera_* camera, MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in) {
  if (camera == nullptr || out == nullptr || in == nullptr) return;
  // Here y keeps growing down the screen, unlike in the two camera-space versions below.
  const MATH_tdst_Vector_ p = ScreenToCamera(camera, in, 0.0f, 0.0f, true);
  MATH_TransformVertex(out, &camera->st_Matrix, &p);
}

void CAM_2Dto3DCamera(const CAM_tdst_Camera_* camera, MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in) {
  if (camera == nullptr || out == nullptr || in == nullptr) return;
  *out = ScreenToCamera(camera, in, 0.0f, 0.0f, false);
}

void CAM_2Dto3DCamera2(const CAM_tdst_Camera_* camera, MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in) {
  if (camera == nullptr || out == nullptr || in == nullptr) return;
  // The pixel offsets apply to perspective cameras only; an orthographic one gets the same result
  // as CAM_2Dto3DCamera.
  const bool p = IsPerspective(camera);
  *out = ScreenToCamera(camera, in, p ? static_cast<float>(camera->l_ViewportRealLeft) : 0.0f,
                        p ? static_cast<float>(camera->l_ViewportRealTop) : 0.0f, false);
}

void CAM_3Dto2D(CAM_tdst_Camera_* camera, MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in) {
  if (camera == nullptr || out == nullptr || in == nullptr) return;
  MATH_tdst_Vector_ p;
  SOFT_TransformAndProject(&p, in, 1, camera);
  if (p.x == CAM_Cf_BehindMarker || p.y == CAM_Cf_BehindMarker) {
    out->x = out->y = out->z = CAM_Cf_BehindMarker;
    return;
  }
  // The centre maps to 0.5: with centre 320 and width 640, pixel 480 gives 0.75. Points outside
  // the viewport fall outside 0..1, as nothing is clamped.
  out->x = 0.5f + (p.x - camera->f_CenterX) / camera->f_Width;
  out->y = 0.5f + (camera->f_CenterY - p.y) / camera->f_Height;
  out->z = p.z;
}
