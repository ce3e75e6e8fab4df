/*
 * Draws four full-screen effects, each from a record that holds its colours, durations and own
 * clock. A render call turns the clock into a blend factor, an alpha or a shape, draws that, and
 * returns 0 once the effect is over. The two plain fades draw one rectangle through the device,
 * while the border and the diaphragm build triangles in the shared scratch geometry. That geometry
 * has to be requested, checked with Holds, filled and drawn before the next shape requests it. The
 * fill functions at the end put the create and render functions and the parameter tables into a
 * type row.
 */
#include "graphics/effects/GFXfade.h"

#include <cstddef>
#include <cstring>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/LIGHT.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"

namespace {

constexpr float kPi = 3.14159265f;

// The offset is cut to 16 bits, so a listed field has to start below byte 65536, and the kind has
// to match the field's real type.
#define FIELD(record, field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(record, field)), kind }

const GFX_tdst_Param_ kFadeFloats[6] = {
    FIELD(GFX_tdst_Fade_, af_Phase[0], GFX_Param_Float), FIELD(GFX_tdst_Fade_, af_Phase[1], GFX_Param_Float),
    FIELD(GFX_tdst_Fade_, af_Phase[2], GFX_Param_Float), FIELD(GFX_tdst_Fade_, af_Phase[3], GFX_Param_Float),
    FIELD(GFX_tdst_Fade_, af_Phase[4], GFX_Param_Float), FIELD(GFX_tdst_Fade_, f_Spare, GFX_Param_Float),
};
const GFX_tdst_Param_ kFadeInts[2] = {
    FIELD(GFX_tdst_Fade_, ul_Color1, GFX_Param_Int32),
    FIELD(GFX_tdst_Fade_, ul_Color2, GFX_Param_Int32),
};
const GFX_tdst_Param_ kBorderFloats[12] = {
    FIELD(GFX_tdst_BorderFade_, f_Left, GFX_Param_Float),
    FIELD(GFX_tdst_BorderFade_, f_Top, GFX_Param_Float),
    FIELD(GFX_tdst_BorderFade_, f_Right, GFX_Param_Float),
    FIELD(GFX_tdst_BorderFade_, f_Bottom, GFX_Param_Float),
    FIELD(GFX_tdst_BorderFade_, f_Delay, GFX_Param_Float),
    FIELD(GFX_tdst_BorderFade_, f_FadeIn, GFX_Param_Float),
    FIELD(GFX_tdst_BorderFade_, f_FadeOut, GFX_Param_Float),
    FIELD(GFX_tdst_BorderFade_, f_InsetX, GFX_Param_Float),
    FIELD(GFX_tdst_BorderFade_, f_InsetY, GFX_Param_Float),
    FIELD(GFX_tdst_BorderFade_, f_ArmX, GFX_Param_Float),
    FIELD(GFX_tdst_BorderFade_, f_ArmY, GFX_Param_Float),
    FIELD(GFX_tdst_BorderFade_, f_Thickness, GFX_Param_Float),
};
const GFX_tdst_Param_ kBorderInts[3] = {
    FIELD(GFX_tdst_BorderFade_, ul_Flags, GFX_Param_Int32),
    FIELD(GFX_tdst_BorderFade_, ul_Color, GFX_Param_Int32),
    FIELD(GFX_tdst_BorderFade_, ul_BracketColor, GFX_Param_Int32),
};
const GFX_tdst_Param_ kDiaphragmFloats[4] = {
    FIELD(GFX_tdst_Diaphragm_, af_Phase[0], GFX_Param_Float),
    FIELD(GFX_tdst_Diaphragm_, af_Phase[1], GFX_Param_Float),
    FIELD(GFX_tdst_Diaphragm_, af_Phase[2], GFX_Param_Float),
    FIELD(GFX_tdst_Diaphragm_, af_Phase[3], GFX_Param_Float),
};
const GFX_tdst_Param_ kDiaphragmInts[1] = {FIELD(GFX_tdst_Diaphragm_, ul_Color, GFX_Param_Int32)};
const GFX_tdst_Param_ kTransitionFloats[3] = {
    FIELD(GFX_tdst_TransitionFade_, f_FadeIn, GFX_Param_Float),
    FIELD(GFX_tdst_TransitionFade_, f_Hold, GFX_Param_Float),
    FIELD(GFX_tdst_TransitionFade_, f_FadeOut, GFX_Param_Float),
};
const GFX_tdst_Param_ kTransitionInts[1] = {FIELD(GFX_tdst_TransitionFade_, ul_Color, GFX_Param_Int32)};
#undef FIELD

void* Zeroed(size_t bytes, const char* tag) {
  void* r = _MEM_p_Alloc(static_cast<uint32_t>(bytes), tag);
  if (r != nullptr) std::memset(r, 0, bytes);
  return r;
}

// Without a time manager the step is 0, so an effect using it repeats the same frame and does not
// end.
float FrameDT() {
  return CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f;
}

// Walks the phase durations: the phase t falls in (t made relative to it), or n past the last.
uint32_t Phase(const float* durations, uint32_t n, float* t) {
  // The comparison is strict: a time equal to a duration still belongs to that phase, and a
  // zero-length phase is passed once t is above 0. With durations 1, 2, 3 and t = 2.5, one step
  // leaves t = 1.5 and gives 1. After a step t is above 0 but at most the current duration, so
  // callers can divide by it.
  uint32_t k = 0;
  while (k<n&& * t> durations[k]) *t -= durations[k++];
  return k;
}

// A quad (a, b, c, d) as the triangles (a, b, c) and (c, d, a) with coordinates (0, 1, 2) and (2, 3, 0).
void Quad(GEO_tdst_IndexedTriangle_* t, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  GFX_SetTriangle(&t[0], a, b, c, 0, 1, 2);
  GFX_SetTriangle(&t[1], c, d, a, 2, 3, 0);
}

void CornerUVs() {
  GEO_tdst_UV_* uv = GFX_pst_UVs();
  uv[0] = {0.0f, 0.0f};
  uv[1] = {1.0f, 0.0f};
  uv[2] = {1.0f, 1.0f};
  uv[3] = {0.0f, 1.0f};
}

// Whether the scratch geometry holds what was asked (a failed growth leaves smaller counts).
bool Holds(uint32_t points, uint32_t uvs, uint32_t triangles) {
  const GEO_tdst_Object_* g = GFX_gpst_Geo;
  return g != nullptr && GFX_pul_RLI != nullptr && GFX_ul_MaxRLI >= points &&
         static_cast<uint32_t>(g->l_NbPoints) == points && static_cast<uint32_t>(g->l_NbUVs) == uvs &&
         g->l_NbElements > 0 && g->dst_Element[0].l_NbTriangles == triangles;
}

// Converts, colours and draws the first n points of a screen-space shape.
void DrawScreenShape(GDInterface* d, uint32_t n, uint32_t colour) {
  uint32_t* c = GFX_pul_Colors();
  for (uint32_t i = 0; i < n; ++i) c[i] = colour;
  GFX_ScreenToWorld(d, n);
  GFX_SetMaterialIndex(0, 0);
  GFX_DrawScratch(0x120, 0x800);
}

// Draws an L at each corner of the given rectangle, pulled in by the insets. It requests the
// scratch geometry anew, so the border frame must already be drawn.
void Brackets(GDInterface* d, const GFX_tdst_BorderFade_* f, float l, float t, float r, float b) {
  GFX_NeedGeom(24, 4, 16, 1);
  if (!Holds(24, 4, 16)) return;
  CornerUVs();
  const float L = l + f->f_InsetX, R = r - f->f_InsetX, T = t + f->f_InsetY, B = b - f->f_InsetY;
  const float ax = f->f_ArmX, ay = f->f_ArmY, w = f->f_Thickness;
  // Each corner: its point, the signs towards the inside in x and y.
  const float corners[4][4] = {{L, T, 1, 1}, {R, T, -1, 1}, {R, B, -1, -1}, {L, B, 1, -1}};
  MATH_tdst_Vector_* p = GFX_pst_Points();
  GEO_tdst_IndexedTriangle_* tri = GFX_pst_Triangles();
  for (uint32_t k = 0; k < 4; ++k) {
    const float x = corners[k][0], y = corners[k][1], sx = corners[k][2], sy = corners[k][3];
    MATH_tdst_Vector_* q = p + 6 * k;
    // The signs mirror one six-point L into all four corners. A top right corner at (100, 20) with
    // arms 30 and 15 and thickness 4 gives (100, 20), (70, 20), (70, 24), (96, 24), (96, 35),
    // (100, 35).
    q[0] = {x, y, 0.1f};
    q[1] = {x + sx * ax, y, 0.1f};
    q[2] = {x + sx * ax, y + sy * w, 0.1f};
    q[3] = {x + sx * w, y + sy * w, 0.1f};
    q[4] = {x + sx * w, y + sy * ay, 0.1f};
    q[5] = {x, y + sy * ay, 0.1f};
    const uint32_t o = 6 * k;
    // The first two triangles fill the horizontal arm and the last two the vertical one; they meet
    // along the line from corner to elbow without overlapping.
    GFX_SetTriangle(&tri[4 * k + 0], o + 0, o + 1, o + 3, 0, 0, 0);
    GFX_SetTriangle(&tri[4 * k + 1], o + 1, o + 2, o + 3, 0, 0, 0);
    GFX_SetTriangle(&tri[4 * k + 2], o + 0, o + 3, o + 5, 0, 0, 0);
    GFX_SetTriangle(&tri[4 * k + 3], o + 3, o + 4, o + 5, 0, 0, 0);
  }
  DrawScreenShape(d, 24, f->ul_BracketColor);
}

}  // namespace

void* GFX_Fade_Create(OBJ_tdst_GameObject_*) {
  auto* f = static_cast<GFX_tdst_Fade_*>(Zeroed(sizeof(GFX_tdst_Fade_), "GFX_Fade"));
  if (f != nullptr) f->f_Spare = 0.055f;
  return f;
}
void* GFX_BorderFade_Create(OBJ_tdst_GameObject_*) {
  return Zeroed(sizeof(GFX_tdst_BorderFade_), "GFX_BorderFade");
}
void* GFX_Diaphragm_Create(OBJ_tdst_GameObject_*) {
  return Zeroed(sizeof(GFX_tdst_Diaphragm_), "GFX_Diaphragm");
}
void* GFX_TransitionFade_Create(OBJ_tdst_GameObject_*) {
  return Zeroed(sizeof(GFX_tdst_TransitionFade_), "GFX_TransFade");
}

int32_t GFX_i_Fade_Render(GFX_tdst_List_* node) {
  auto* f = static_cast<GFX_tdst_Fade_*>(node->data);
  // Phase changes this copy, not the record's clock, which advances only after the factor is
  // known, so the first frame shows time 0.
  float t = f->f_Time;
  const uint32_t phase = Phase(f->af_Phase, 5, &t);
  float factor = 0.0f;
  // With phases 1, 2, 3, 4, 1 and a clock of 7, Phase takes off 1, 2 and 3 and returns 3 with t =
  // 1, so the factor is 1 - 1/4 = 0.75.
  switch (phase) {
    case 0:  // delay
    case 4:  // tail
      factor = 0.0f;
      break;
    case 1:
      factor = t / f->af_Phase[1];  // t > 0 here only when the rise is not zero
      break;
    case 2:
      factor = 1.0f;
      break;
    case 3:
      factor = 1.0f - t / f->af_Phase[3];
      break;
    default:
      return 0;
  }
  const uint32_t colour = LIGHT_ul_Interpol2Colors(f->ul_Color1, f->ul_Color2, GFX_f_Unit(factor));
  f->f_Time += FrameDT();
  if (GDInterface* d = GDInterface::GetCurrent()) d->DrawRectangle(0.0f, 0.0f, 1.0f, 1.0f, colour, 0);
  return 1;
}

int32_t GFX_i_BorderFade_Render(GFX_tdst_List_* node) {
  auto* f = static_cast<GFX_tdst_BorderFade_*>(node->data);
  GDInterface* d = GDInterface::GetCurrent();
  const GFX_tdst_Viewport_ v = GFX_st_Viewport(d);
  // The layout is converted once: the sides are overwritten with viewport coordinates and both
  // flags cleared, because a second pass would scale the results again.
  if ((f->ul_Flags & (GFX_Cul_BorderFade_Centred | GFX_Cul_BorderFade_Fractions)) != 0) {
    if ((f->ul_Flags & GFX_Cul_BorderFade_Fractions) != 0) {
      f->f_Left = v.x0 + f->f_Left * (v.x1 - v.x0);
      f->f_Right = v.x0 + f->f_Right * (v.x1 - v.x0);
      f->f_Top = v.y0 + f->f_Top * (v.y1 - v.y0);
      f->f_Bottom = v.y0 + f->f_Bottom * (v.y1 - v.y0);
    }
    // Here f_Left and f_Top are a width and a height, and the old right and bottom are ignored.
    // Fractions are resolved first: with both flags, a left of 0.5 in a viewport from 0 to 640
    // becomes a width of 320, then left 160 and right 480.
    if ((f->ul_Flags & GFX_Cul_BorderFade_Centred) != 0) {
      const float width = f->f_Left, height = f->f_Top;
      f->f_Left = (v.x0 + v.x1 - width) / 2.0f;
      f->f_Right = (v.x0 + v.x1 + width) / 2.0f;
      f->f_Top = (v.y0 + v.y1 - height) / 2.0f;
      f->f_Bottom = (v.y0 + v.y1 + height) / 2.0f;
    }
    f->ul_Flags &= ~(GFX_Cul_BorderFade_Centred | GFX_Cul_BorderFade_Fractions);
  }

  // How far the frame has closed: 0 puts its sides on the viewport edges, 1 on the inner
  // rectangle. The fade-out flag wins over the delayed-in flag.
  float e = 1.0f;
  if ((f->ul_Flags & GFX_Cul_BorderFade_FadeOut) != 0) {
    f->f_Time += FrameDT();
    // Leaving at equality also keeps a zero f_FadeOut away from the division below.
    if (f->f_Time >= f->f_FadeOut) return 0;
    e = 1.0f - f->f_Time / f->f_FadeOut;
  } else if ((f->ul_Flags & GFX_Cul_BorderFade_DelayedIn) != 0) {
    f->f_Time += FrameDT();
    if (f->f_Time < f->f_Delay) return 1;
    if (f->f_Time < f->f_Delay + f->f_FadeIn) {
      e = (f->f_Time - f->f_Delay) / f->f_FadeIn;
    } else {
      // Once the frame is closed the clock goes back to 0 and is held there, so a later fade-out
      // counts from its start.
      f->ul_Flags &= ~GFX_Cul_BorderFade_DelayedIn;
      f->f_Time = 0.0f;
    }
  } else {
    f->f_Time = 0.0f;
  }

  float l = f->f_Left, r = f->f_Right, t = f->f_Top, b = f->f_Bottom;
  if (e != 1.0f) {
    // Each side travels from its own viewport edge: with e = 0.25 and edges 0 and 640, a left of
    // 100 is drawn at 25 and a right of 540 at 615.
    l = v.x0 + e * (l - v.x0);
    r = v.x1 + e * (r - v.x1);
    t = v.y0 + e * (t - v.y0);
    b = v.y1 + e * (b - v.y1);
  }

  GFX_NeedGeom(12, 4, 8, 1);
  if (!Holds(12, 4, 8)) return 1;
  CornerUVs();
  MATH_tdst_Vector_* p = GFX_pst_Points();
  // Points 0 to 3 are the viewport corners, 4 to 7 the inner rectangle, and 8 to 11 the inner left
  // and right sides carried to the top and bottom edges.
  const float xs[12] = {v.x0, v.x1, v.x1, v.x0, l, r, r, l, l, r, r, l};
  const float ys[12] = {v.y0, v.y0, v.y1, v.y1, t, t, b, b, v.y0, v.y0, v.y1, v.y1};
  for (uint32_t i = 0; i < 12; ++i) p[i] = {xs[i], ys[i], 0.1f};
  GEO_tdst_IndexedTriangle_* tri = GFX_pst_Triangles();
  // The left and right strips take the full height and the other two fill only between l and r, so
  // a translucent colour is not laid down twice.
  Quad(tri + 0, 0, 8, 11, 3);
  Quad(tri + 2, 8, 9, 5, 4);
  Quad(tri + 4, 9, 1, 2, 10);
  Quad(tri + 6, 7, 6, 10, 11);
  DrawScreenShape(d, 12, f->ul_Color);

  if ((f->ul_Flags & GFX_Cul_BorderFade_Brackets) != 0) Brackets(d, f, l, t, r, b);
  return 1;
}

int32_t GFX_i_Diaphragm_Render(GFX_tdst_List_* node) {
  auto* f = static_cast<GFX_tdst_Diaphragm_*>(node->data);
  f->f_Time += FrameDT();
  float t = f->f_Time;
  const uint32_t phase = Phase(f->af_Phase, 4, &t);
  float factor = 0.0f;
  switch (phase) {
    case 0:
      factor = 0.0f;
      break;
    case 1:
      factor = t / f->af_Phase[1];
      break;
    case 2:
      factor = 1.0f;
      break;
    case 3:
      factor = 1.0f - t / f->af_Phase[3];
      break;
    default:
      return 0;
  }
  GDInterface* d = GDInterface::GetCurrent();
  GFX_NeedGeom(32, 4, 16, 1);
  if (!Holds(32, 4, 16)) return 1;
  CornerUVs();
  const GFX_tdst_Viewport_ v = GFX_st_Viewport(d);
  const float cx = (v.x0 + v.x1) / 2.0f, cy = (v.y0 + v.y1) / 2.0f;
  const float dx = v.x1 - v.x0, dy = v.y1 - v.y0;
  // Half the diagonal, so the circle of hinges passes through the viewport corners; 640 by 480
  // gives 400.
  const float r = fOptSqrt(dx * dx + dy * dy) / 2.0f;
  const float m = (kPi / 2.0f) * GFX_f_Unit(factor);
  MATH_tdst_Vector_* p = GFX_pst_Points();
  GEO_tdst_IndexedTriangle_* tri = GFX_pst_Triangles();
  for (uint32_t k = 0; k < 8; ++k) {
    const float a = (kPi / 4.0f) * static_cast<float>(k);
    // Each blade is a square of side r hinged at (px, py). At m = 0, u points straight away from
    // the centre and the square lies outside the circle; at a quarter turn, v points inwards and
    // q[3] lands on the centre. A closed blade spans a quarter turn and the hinges are an eighth
    // apart, so neighbours overlap and leave no gap.
    const float ux = r * fOptCos(a - m), uy = r * fOptSin(a - m);
    const float vx = r * fOptSin(a - m), vy = -r * fOptCos(a - m);
    const float px = cx + r * fOptCos(a), py = cy + r * fOptSin(a);
    MATH_tdst_Vector_* q = p + 4 * k;
    q[0] = {px, py, 0.055f};
    q[1] = {px + ux, py + uy, 0.055f};
    q[2] = {px + ux + vx, py + uy + vy, 0.055f};
    q[3] = {px + vx, py + vy, 0.055f};
    Quad(tri + 2 * k, 4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 3);
  }
  DrawScreenShape(d, 32, f->ul_Color);
  return 1;
}

int32_t GFX_i_TransitionFade_Render(GFX_tdst_List_* node) {
  auto* f = static_cast<GFX_tdst_TransitionFade_*>(node->data);
  const float t = f->f_Time;
  uint32_t alpha;
  int32_t result = 1;
  // The divisor is above 0 here because t is below it. With f_FadeIn = 0.5 and t = 0.25 the alpha
  // is 127.5, cut to 127.
  if (t < f->f_FadeIn) {
    alpha = static_cast<uint32_t>(255.0f * t / f->f_FadeIn);
  } else if (t <= f->f_FadeIn + f->f_Hold) {
    alpha = 255;
  } else if (t < f->f_FadeIn + f->f_Hold + f->f_FadeOut) {
    alpha = static_cast<uint32_t>(255.0f * (1.0f - (t - f->f_FadeIn - f->f_Hold) / f->f_FadeOut));
  } else if (f->f_FadeOut == 0.0f) {
    // Without a fade-out, the last call still draws the full colour while returning 0. With a
    // fade-out but no fade-in it draws at alpha 0, and with both it draws nothing.
    alpha = 255;
    result = 0;
  } else if (f->f_FadeIn == 0.0f) {
    alpha = 0;
    result = 0;
  } else {
    return 0;
  }
  f->ul_Color = (f->ul_Color & 0x00FFFFFFu) | (alpha << 24);
  if (GDInterface* d = GDInterface::GetCurrent()) d->DrawRectangle(0.0f, 0.0f, 1.0f, 1.0f, f->ul_Color, 1);
  // This clock runs on GetRealDT, where the other three effects use GetDT.
  if (CTimeManager* tm = CTimeManager::GetInstance()) f->f_Time += tm->GetRealDT();
  return result;
}

void GFX_Fade_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Fade_Create;
  row->pfni_Render = &GFX_i_Fade_Render;
  row->pst_Floats = kFadeFloats;
  row->pst_Ints = kFadeInts;
}
void GFX_BorderFade_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_BorderFade_Create;
  row->pfni_Render = &GFX_i_BorderFade_Render;
  row->pst_Floats = kBorderFloats;
  row->pst_Ints = kBorderInts;
}
void GFX_Diaphragm_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Diaphragm_Create;
  row->pfni_Render = &GFX_i_Diaphragm_Render;
  row->pst_Floats = kDiaphragmFloats;
  row->pst_Ints = kDiaphragmInts;
}
void GFX_TransitionFade_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_TransitionFade_Create;
  row->pfni_Render = &GFX_i_TransitionFade_Render;
  row->pst_Floats = kTransitionFloats;
  row->pst_Ints = kTransitionInts;
}
