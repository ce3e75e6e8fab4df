/*
 * Draws one camera-facing quad between a world point and the place that point would have now had
 * it moved along with the camera. The render keeps the point's camera-space position in
 * st_Previous from call to call, so the first call only records it and a line needs a second. The
 * effect ends when its life falls below zero or the stored position has a negative z.
 */
#include "graphics/effects/GFXspeed.h"

#include <cstddef>
#include <cstring>

#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "graphics/display/GDInterface.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"

namespace {

#define FIELD(field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(GFX_tdst_Speed_, field)), kind }
const GFX_tdst_Param_ kFloats[5] = {FIELD(st_Pos.x, GFX_Param_Float), FIELD(st_Pos.y, GFX_Param_Float),
                                    FIELD(st_Pos.z, GFX_Param_Float), FIELD(f_Life, GFX_Param_Float),
                                    FIELD(f_Width, GFX_Param_Float)};
const GFX_tdst_Param_ kInts[1] = {FIELD(ul_Color, GFX_Param_Int32)};
#undef FIELD

// As a float this pattern is a NaN, which never compares equal, even to itself, so HasPrevious
// compares the bits.
constexpr uint32_t kNoPrevious = 0xFFFFFFFFu;

bool HasPrevious(const GFX_tdst_Speed_* s) {
  uint32_t w;
  std::memcpy(&w, &s->st_Previous.x, 4);
  return w != kNoPrevious;
}

}  // namespace

void* GFX_Speed_Create(OBJ_tdst_GameObject_*) {
  auto* s = static_cast<GFX_tdst_Speed_*>(GFX_p_AllocZero(sizeof(GFX_tdst_Speed_), "GFX_Speed"));
  if (s == nullptr) return nullptr;
  s->f_Life = 1.0f;
  s->f_Width = 1.0f;
  s->ul_Color = 0xFFFFFFFFu;
  std::memcpy(&s->st_Previous.x, &kNoPrevious, 4);
  return s;
}

int32_t GFX_i_Speed_Render(GFX_tdst_List_* node) {
  auto* s = static_cast<GFX_tdst_Speed_*>(node->data);
  s->f_Life -= CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f;
  if (s->f_Life < 0.0f) return 0;
  GDInterface* d = GDInterface::GetCurrent();
  if (d == nullptr) return 1;
  const CAM_tdst_Camera_& cam = d->st_Camera;
  if (!HasPrevious(s)) {
    MATH_TransformVertex(&s->st_Previous, &cam.st_InverseMatrix, &s->st_Pos);
    return 1;
  }
  if (s->st_Previous.z < 0.0f) return 0;
  MATH_tdst_Vector_ P, dir;
  // The old camera-space position goes through the current camera matrix, so this must come before
  // st_Previous is overwritten below. With an unrotated camera moving from x = 0 to 1 and the
  // point at x = 5, P.x is 6 and the line runs from 5 to 6.
  MATH_TransformVertex(&P, &cam.st_Matrix, &s->st_Previous);
  const MATH_tdst_Vector_ C = s->st_Pos;
  MATH_SubVector(&dir, &C, &P);
  MATH_TransformVertex(&s->st_Previous, &cam.st_InverseMatrix, &s->st_Pos);
  MATH_tdst_Vector_ pc, side;
  MATH_SubVector(&pc, &P, &cam.st_Matrix.T);
  MATH_CrossProduct(&side, &dir, &pc);
  // When neither camera nor point has moved, side is zero and stays so, which flattens the quad.
  if (side.x != 0.0f || side.y != 0.0f || side.z != 0.0f) MATH_NormalizeEqualVector(&side);
  MATH_ScaleEqualVector(&side, 0.5f * s->f_Width);
  GFX_NeedGeom(4, 4, 2, 1);
  if (!GFX_b_ScratchHolds(4, 4, 2)) return 1;
  MATH_tdst_Vector_* p = GFX_pst_Points();
  MATH_AddVector(&p[0], &C, &side);
  MATH_AddVector(&p[1], &P, &side);
  MATH_SubVector(&p[2], &P, &side);
  MATH_SubVector(&p[3], &C, &side);
  GEO_tdst_UV_* uv = GFX_pst_UVs();
  uv[0] = {0.0f, 0.0f};
  uv[1] = {1.0f, 0.0f};
  uv[2] = {1.0f, 1.0f};
  uv[3] = {0.0f, 1.0f};
  for (uint32_t i = 0; i < 4; ++i) GFX_pul_Colors()[i] = s->ul_Color;
  GFX_SetTriangle(&GFX_pst_Triangles()[0], 0, 1, 2, 0, 1, 2);
  GFX_SetTriangle(&GFX_pst_Triangles()[1], 2, 3, 0, 2, 3, 0);
  GFX_SetMaterialIndex(0, 0);
  GFX_DrawScratch(0x20 | 0x100, 0x800);
  return 1;
}

void GFX_Speed_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Speed_Create;
  row->pfni_Render = &GFX_i_Speed_Render;
  row->pst_Floats = kFloats;
  row->pst_Ints = kInts;
}
