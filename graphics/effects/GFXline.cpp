/*
 * Draws two effects: a flat ribbon turned towards the camera, and a second picture of a game
 * object at another place. The ribbon is rebuilt in the shared scratch geometry on each render,
 * from the record's two end points and the current camera. The object effect keeps no copy of its
 * owner: it changes the owner's own state, draws it and puts the state back. Both render functions
 * return 1 on every path, so neither effect ends by itself.
 */
#include "graphics/effects/GFXline.h"

#include <cstddef>

#include "engine/base/MATH.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"

namespace {

const GFX_tdst_Param_ kLineFloats[2] = {
    {static_cast<uint16_t>(offsetof(GFX_tdst_Line_, f_HalfWidth)), GFX_Param_Float},
    {static_cast<uint16_t>(offsetof(GFX_tdst_Line_, f_Unused)), GFX_Param_Float},
};
const GFX_tdst_Param_ kLineInts[1] = {
    {static_cast<uint16_t>(offsetof(GFX_tdst_Line_, ul_Color)), GFX_Param_Int32}};
const GFX_tdst_Param_ kGaoFloats[1] = {
    {static_cast<uint16_t>(offsetof(GFX_tdst_Gao_, f_Unused)), GFX_Param_Float}};

// The two constants share a value but test different words: the first the identity flags, the
// second the status flags.
constexpr uint32_t kAnimated = 0x2;
constexpr uint32_t kVisible = 0x2;

}  // namespace

void* GFX_Line_Create(OBJ_tdst_GameObject_*) {
  auto* l = static_cast<GFX_tdst_Line_*>(GFX_p_AllocZero(sizeof(GFX_tdst_Line_), "GFX_Line"));
  if (l == nullptr) return nullptr;
  l->st_Start = {-10.0f, 0.0f, 0.0f};
  l->st_End = {10.0f, 10.0f, 0.0f};
  l->st_Fallback = {0.0f, 0.0f, 1.0f};
  l->f_HalfWidth = 0.1f;
  l->ul_Color = 0xFFFFFFFFu;
  return l;
}

int32_t GFX_Line_Render(GFX_tdst_List_* node) {
  auto* l = static_cast<GFX_tdst_Line_*>(node->data);
  GDInterface* dev = GDInterface::GetCurrent();
  if (dev == nullptr) return 1;
  const MATH_tdst_Vector_& C = dev->st_Camera.st_Matrix.T;
  MATH_tdst_Vector_ d, toCam, q;
  MATH_SubVector(&d, &l->st_End, &l->st_Start);
  MATH_SubVector(&toCam, &C, &l->st_Start);
  const float dd = MATH_f_DotProduct(&d, &d);
  // Finds the point of the segment nearest the camera, as a fraction along it. For a line from (0,
  // 0, 0) to (10, 0, 0) and a camera at (4, 0, 5), t = 40/100 = 0.4 and q = (4, 0, 0); the cross
  // product is (0, 50, 0), so the ribbon widens along y. A line of length 0 takes t = 0 and avoids
  // the division.
  const float t = dd != 0.0f ? MATH_f_DotProduct(&toCam, &d) / dd : 0.0f;
  if (t < 0.0f) {
    q = l->st_Start;
  } else if (t > 1.0f) {
    q = l->st_End;
  } else {
    MATH_ScaleVector(&q, &d, t);
    MATH_AddEqualVector(&q, &l->st_Start);
  }
  MATH_tdst_Vector_ qc, s;
  MATH_SubVector(&qc, &q, &C);
  MATH_CrossProduct(&s, &d, &qc);
  if (MATH_f_SqrNormVector(&s) != 0.0f) {
    MATH_NormalizeEqualVector(&s);
    MATH_ScaleEqualVector(&s, l->f_HalfWidth);
  } else {
    // Reached when both ends coincide or the camera lies on the line, where no side direction
    // exists. The fallback is not normalised, so it must have length 1 for f_HalfWidth to hold.
    MATH_ScaleVector(&s, &l->st_Fallback, l->f_HalfWidth);
  }
  // Host: the ribbon goes through the scratch geometry's arrays rather than rebuilt vertex and index
  // buffers; the points, coordinates, colour and triangles are the same.
  GFX_NeedGeom(4, 4, 2, 1);
  if (!GFX_b_ScratchHolds(4, 4, 2)) return 1;
  MATH_tdst_Vector_* p = GFX_pst_Points();
  MATH_AddVector(&p[0], &l->st_Start, &s);
  MATH_SubVector(&p[1], &l->st_Start, &s);
  MATH_SubVector(&p[2], &l->st_End, &s);
  MATH_AddVector(&p[3], &l->st_End, &s);
  GEO_tdst_UV_* uv = GFX_pst_UVs();
  // The first coordinate runs from start to end, the second across the width.
  uv[0] = {0.0f, 0.0f};
  uv[1] = {0.0f, 1.0f};
  uv[2] = {1.0f, 1.0f};
  uv[3] = {1.0f, 0.0f};
  for (uint32_t i = 0; i < 4; ++i) GFX_pul_Colors()[i] = l->ul_Color;
  GFX_SetTriangle(&GFX_pst_Triangles()[0], 0, 1, 2, 0, 1, 2);
  GFX_SetTriangle(&GFX_pst_Triangles()[1], 2, 3, 0, 2, 3, 0);
  GFX_SetMaterialIndex(0, 0);
  GFX_DrawScratch(0x120, 0x800);
  return 1;
}

void* GFX_Gao_Create(OBJ_tdst_GameObject_* owner) {
  if (owner == nullptr || (owner->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || owner->pst_Base == nullptr ||
      owner->pst_Base->pst_Visu == nullptr)
    return nullptr;
  auto* g = static_cast<GFX_tdst_Gao_*>(GFX_p_AllocZero(sizeof(GFX_tdst_Gao_), "GFX_Gao"));
  if (g == nullptr) return nullptr;
  // The record holds a bare pointer that each render follows, so the owner has to outlive the
  // effect.
  g->pst_Object = owner;
  g->st_Place = {1.0f, 1.0f, 1.0f};
  return g;
}

int32_t GFX_Gao_Render(GFX_tdst_List_* node) {
  auto* g = static_cast<GFX_tdst_Gao_*>(node->data);
  OBJ_tdst_GameObject_* o = g->pst_Object;
  GDInterface* d = GDInterface::GetCurrent();
  if (o == nullptr || o->pst_GlobalMatrix == nullptr || d == nullptr) return 1;
  // Everything changed below is saved first, position by value because T refers to the live
  // matrix. Any new return before the restoring lines would leave the owner moved and marked
  // visible.
  const uint32_t flags = o->ul_StatusAndControlFlags;
  const uint8_t inView = o->uc_InView;
  const MATH_tdst_Vector_ position = o->pst_GlobalMatrix->T;
  o->ul_StatusAndControlFlags |= kVisible;
  if (o->uc_InView == 0) o->uc_InView = 1;
  // Host: the object is placed by its global translation, which is what its draw reads.
  MATH_tdst_Vector_& T = o->pst_GlobalMatrix->T;
  // The place is an offset from the owner, a viewport position or a world position, and the
  // relative flag wins over the screen flag. On screen, x = 0.25 in a viewport from 0 with width
  // 640 becomes 160, while z is passed on unscaled. Rotation stays the owner's.
  if ((node->flags & GFX_Cuw_Flag_RelativeToOwner) != 0) {
    MATH_AddEqualVector(&T, &g->st_Place);
  } else if ((node->flags & GFX_Cuw_Flag_ScreenPlacement) != 0) {
    const GFX_tdst_Viewport_ v = GFX_st_Viewport(d);
    const MATH_tdst_Vector_ screen = {v.x0 + g->st_Place.x * v.w, v.y0 + g->st_Place.y * v.h, g->st_Place.z};
    CAM_2Dto3D(&d->st_Camera, &T, &screen);
  } else {
    T = g->st_Place;
  }
  // An animated object needs the animation system's draw, which is not built: it is not drawn.
  if ((o->ul_IdentityFlags & kAnimated) == 0) GRO_Render(o);
  o->pst_GlobalMatrix->T = position;
  o->uc_InView = inView;
  o->ul_StatusAndControlFlags = flags;
  return 1;
}

void GFX_Line_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Line_Create;
  row->pfni_Render = &GFX_Line_Render;
  row->pst_Floats = kLineFloats;
  row->pst_Ints = kLineInts;
}

void GFX_Gao_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Gao_Create;
  row->pfni_Render = &GFX_Gao_Render;
  row->pst_Floats = kGaoFloats;
}
