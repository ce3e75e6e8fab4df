/*
 * Draws a lightning bolt as a ribbon turned towards the camera, its path jagged by repeated
 * midpoint displacement between two ends. A new point count is only stored; the render call sees
 * that it differs from the pattern in use and has the pattern rebuilt before going on. It then
 * resamples the pattern, lays a pair of points either side of the path at each pattern point, and
 * joins neighbouring pairs with two triangles. The pattern holds 2^k - 1 points, a size the
 * allocation enforces and both the resampling and the shrinking rely on. Age drives growth from
 * the start and retraction towards the end, by sliding one pair of points and trimming the
 * triangle list.
 */
#include "graphics/effects/GFXLightning.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// The offset is stored in 16 bits, so a field listed here must lie within the first 64 KB of the
// record.
#define FIELD(field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(GFX_tdst_Lightning_, field)), kind }
const GFX_tdst_Param_ kFloats[6] = {
    FIELD(f_HalfWidth, GFX_Param_Float), FIELD(f_Amplitude, GFX_Param_Float),
    FIELD(f_Age, GFX_Param_Float),       FIELD(f_GrowTime, GFX_Param_Float),
    FIELD(f_RetractStart, GFX_Param_Float), FIELD(f_Lifetime, GFX_Param_Float),
};
// The point count has a different kind from the two integers after it: Seti takes it and checks
// its range instead of a plain store.
const GFX_tdst_Param_ kInts[3] = {FIELD(l_NbPoints, GFX_Param_Own), FIELD(ul_Flags, GFX_Param_Int32),
                                  FIELD(ul_Color, GFX_Param_Int32)};
#undef FIELD

// Without a time manager the step is 0, so a bolt is still drawn but does not age.
float DT() { return CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f; }

// The constant is a bit pattern, not a number to convert, so its bytes are copied into the float
// unchanged.
float Huge() {
  float f;
  std::memcpy(&f, &GFX_Cul_NewLifeBits, sizeof f);
  return f;
}

void Seti(void* data, int32_t number, void*, int32_t value) {
  auto* l = static_cast<GFX_tdst_Lightning_*>(data);
  if (number != 2100) return;
  if (value < 0 || value > GFX_Cl_LightningMaxPoints) {
    GFX_RefuseParameter(number, "lightning point count out of range");
    return;
  }
  // Only the request changes here. The next render compares it with l_NbPattern and reallocates,
  // so the pattern and its count never disagree in between. 0 is accepted and removes the points.
  l->l_NbPoints = value;
}

// Position of the highest set bit, counted from 1: 15 gives 4, 16 gives 5, and 0 gives 0.
uint32_t SignificantBits(uint32_t v) {
  uint32_t b = 0;
  while (v != 0) {
    ++b;
    v >>= 1;
  }
  return b;
}

// The fraction of inner point i, with the end (i = N) at 1 and the start (i = -1) at 0.
float Fraction(const GFX_tdst_Lightning_* l, int32_t i) {
  if (i < 0) return 0.0f;
  if (i >= l->l_NbPattern) return 1.0f;
  return l->dst_Pattern[i].f_Fraction;
}

// The first pair i (0 to N) whose fraction reaches f, and the share g of the way from i - 1 to i.
int32_t Find(const GFX_tdst_Lightning_* l, float f, float* g) {
  int32_t i = 0;
  while (i < l->l_NbPattern && Fraction(l, i) < f) ++i;
  // The share is measured within one gap, so the fractions must increase along the bolt. With
  // fractions 0.25, 0.5, 0.75 and f = 0.6, i is 2 and g is (0.6 - 0.5) / 0.25 = 0.4.
  const float lo = Fraction(l, i - 1), hi = Fraction(l, i);
  *g = GFX_f_Unit((f - lo) / (hi - lo));
  return i;
}

// Moves both points of pair `moved` to the blend by g from pair a to pair b.
void MovePair(MATH_tdst_Vector_* pts, int32_t moved, int32_t a, int32_t b, float g) {
  for (int32_t k = 0; k < 2; ++k) {
    // Both sources are copied before the write because callers pass a moved pair that is also a or
    // b.
    const MATH_tdst_Vector_ p = pts[2 * a + k], q = pts[2 * b + k];
    pts[2 * moved + k] = {p.x * (1.0f - g) + q.x * g, p.y * (1.0f - g) + q.y * g, p.z * (1.0f - g) + q.z * g};
  }
}

}  // namespace

void* GFX_Lightning_Create(OBJ_tdst_GameObject_*) {
  auto* l = static_cast<GFX_tdst_Lightning_*>(GFX_p_AllocZero(sizeof(GFX_tdst_Lightning_), "GFX_Lightning"));
  if (l == nullptr) return nullptr;
  l->st_Start = {-10.0f, -10.0f, 3.0f};
  l->st_End = {10.0f, 10.0f, 3.0f};
  l->st_Orientation = {0.0f, 0.0f, 1.0f};
  l->f_HalfWidth = 0.1f;
  l->f_Amplitude = 2.0f;
  l->f_RetractStart = Huge();
  l->f_Lifetime = Huge();
  // 15 is already 2^4 - 1, so the first render allocates exactly this many; the cleared
  // l_NbPattern is what triggers that allocation.
  l->l_NbPoints = 15;
  l->ul_Color = 0xFFFFFFFFu;
  return l;
}

// Rebuilds the pattern for the requested count, rounded to the nearest 2^b - 1 so that halving the
// bolt again and again lands on whole indices. The old points are read before they are freed,
// since shrinking copies from them.
void GFX_AllocPattern(GFX_tdst_Lightning_* l) {
  if (l->l_NbPoints <= 0) {
    _MEM_Free(l->dst_Pattern);
    l->dst_Pattern = nullptr;
    l->l_NbPattern = 0;
    return;
  }
  const auto count = static_cast<uint32_t>(l->l_NbPoints);
  const uint32_t b = SignificantBits(count);
  const uint32_t lo = (1u << (b - 1)) - 1u, hi = (1u << b) - 1u;
  // A tie goes up: 5 lies 2 from both 3 and 7 and becomes 7, while 20 lies 5 from 15 and 11 from
  // 31 and becomes 15. A count of 1 stays 1, so n is never 0 here.
  const uint32_t n = hi - count <= count - lo ? hi : lo;
  // The rounded value replaces the request; otherwise the render would find the two counts
  // different and reallocate on each call. If the allocation below fails they do differ, so the
  // next render tries again.
  l->l_NbPoints = static_cast<int32_t>(n);
  const uint32_t old = static_cast<uint32_t>(l->l_NbPattern);
  auto* p = static_cast<GFX_tdst_LightningPoint_*>(
      GFX_p_AllocZero(uint64_t(n) * sizeof(GFX_tdst_LightningPoint_), "GFX_Lightning"));
  if (p == nullptr) {
    // Host: a pattern that cannot be allocated leaves the bolt without points (nothing drawn).
    _MEM_Free(l->dst_Pattern);
    l->dst_Pattern = nullptr;
    l->l_NbPattern = 0;
    return;
  }
  if (old == 0) {
    for (uint32_t j = 0; j < n; ++j) p[j].f_Fraction = static_cast<float>(j + 1) / static_cast<float>(n + 1);
  } else if (n < old) {
    // Keeps the points that sit at the same fractions in the coarser pattern. From 15 to 7 the
    // step is 2, which picks indices 1, 3, 5 up to 13.
    const uint32_t step = (old + 1) / (n + 1);
    for (uint32_t j = 0; j < n; ++j) p[j] = l->dst_Pattern[(j + 1) * step - 1];
  }
  // Growing or keeping the size: the points stay cleared; the next resampling rebuilds them.
  _MEM_Free(l->dst_Pattern);
  l->dst_Pattern = p;
  l->l_NbPattern = static_cast<int32_t>(n);
}

// Places points level by level, each midway between two neighbours from coarser levels plus a
// random turn and radius, so coarse levels must be done first. With N = 7 the order is index 3,
// then 1 and 5, then 0, 2, 4 and 6. Neighbours beyond the array are the fixed ends, with radius 0.
void GFX_Lightning_SampleFractal(GFX_tdst_Lightning_* l) {
  const int32_t N = l->l_NbPattern;
  if (N <= 0 || l->dst_Pattern == nullptr) return;
  const uint32_t k = SignificantBits(static_cast<uint32_t>(N));
  const GFX_tdst_LightningPoint_ start{0.0f, 0.0f, 0.0f}, end{0.0f, 0.0f, 1.0f};
  for (uint32_t j = 0; j < k; ++j) {
    const int32_t s = 1 << (k - 1 - j), n = 1 << j;
    // Coarse points move slowly and fine ones flicker: with N = 15 the middle point keeps 7/8 of
    // its old place, while the last level has s = 1 and keeps nothing.
    const float keep = 1.0f - 1.0f / static_cast<float>(s), take = 1.0f / static_cast<float>(s);
    // Turn and radius ranges halve at each level, so the finer points add smaller deviations.
    const float spread = kTwoPi / static_cast<float>(n), reach = l->f_Amplitude / static_cast<float>(n);
    for (int32_t m = 0; m < n; ++m) {
      const int32_t mid = (2 * m + 1) * s - 1;
      const GFX_tdst_LightningPoint_ prev = mid - s < 0 ? start : l->dst_Pattern[mid - s];
      const GFX_tdst_LightningPoint_ next = mid + s >= N ? end : l->dst_Pattern[mid + s];
      GFX_tdst_LightningPoint_& p = l->dst_Pattern[mid];
      p.f_Fraction = (prev.f_Fraction + next.f_Fraction) / 2.0f;
      const float angle = (prev.f_Angle + next.f_Angle) / 2.0f + GFX_f_Rand(-spread, spread);
      const float radius = (prev.f_Radius + next.f_Radius) / 2.0f + GFX_f_Rand(0.0f, reach);
      p.f_Angle = keep * p.f_Angle + take * angle;
      p.f_Radius = keep * p.f_Radius + take * radius;
    }
  }
}

// Returns 0 once the age passes the lifetime and 1 otherwise, including when nothing is drawn.
// Ageing comes before the visibility tests, so a bolt out of view still runs out its time.
int32_t GFX_i_Lightning_Render(GFX_tdst_List_* node) {
  auto* l = static_cast<GFX_tdst_Lightning_*>(node->data);
  l->f_Age += DT();
  if (l->f_Age > l->f_Lifetime) return 0;
  if (l->l_NbPattern != l->l_NbPoints) GFX_AllocPattern(l);
  if (l->l_NbPattern == 0) return 1;
  if (node->owner != nullptr && node->owner->uc_InView == 0) return 1;
  GDInterface* d = GDInterface::GetCurrent();
  if (d == nullptr) return 1;
  const CAM_tdst_Camera_& cam = d->st_Camera;

  MATH_tdst_Vector_ a, b;
  MATH_TransformVertex(&a, &cam.st_InverseMatrix, &l->st_Start);
  MATH_TransformVertex(&b, &cam.st_InverseMatrix, &l->st_End);
  // Skipped only when both ends fail the same test; a bolt with one end in front of the camera
  // goes on.
  if (a.z < 0.01f && b.z < 0.01f) return 1;
  for (int32_t side = 2; side < 4; ++side) {
    const MATH_tdst_Vector_& n = cam.st_NormPlans[side];
    if (MATH_f_DotProduct(&a, &n) < 0.0f && MATH_f_DotProduct(&b, &n) < 0.0f) return 1;
  }
  // While the engine is not running the pattern is left alone, so the bolt holds its shape.
  if (GFX_b_EngineRunning()) GFX_Lightning_SampleFractal(l);

  const auto N = static_cast<uint32_t>(l->l_NbPattern);
  const bool along = (l->ul_Flags & GFX_Cul_Lightning_UVAlong) != 0;
  // The N inner points and the two ends give N + 2 pairs and N + 1 gaps: N = 15 needs 34 points
  // and 32 triangles. Without UVAlong the gaps share four texture corners.
  const uint32_t points = 2 * N + 4, uvs = along ? points : 4, triangles = 2 * (N + 1);
  GFX_NeedGeom(points, uvs, triangles, 1);
  if (!GFX_b_ScratchHolds(points, uvs, triangles)) return 1;
  GEO_tdst_Object_* geo = GFX_gpst_Geo;

  MATH_tdst_Vector_ dir, side;
  MATH_SubVector(&dir, &l->st_End, &l->st_Start);
  MATH_CrossProduct(&side, &l->st_Orientation, &dir);
  // The cross product is zero when the bolt has no length or runs along its orientation; it is
  // then left at zero rather than normalized.
  if (side.x != 0.0f || side.y != 0.0f || side.z != 0.0f) MATH_NormalizeEqualVector(&side);
  const MATH_tdst_Vector_& eye = cam.st_Matrix.T;
  // Finds the point of the segment nearest the eye by clamping t to the two ends. A bolt of zero
  // length gives t = 0, which avoids the division.
  MATH_tdst_Vector_ near = l->st_Start, rel;
  MATH_SubVector(&rel, &eye, &l->st_Start);
  const float dd = MATH_f_DotProduct(&dir, &dir);
  const float t = dd != 0.0f ? MATH_f_DotProduct(&rel, &dir) / dd : 0.0f;
  if (t > 1.0f) {
    near = l->st_End;
  } else if (t >= 0.0f) {
    near = {l->st_Start.x + dir.x * t, l->st_Start.y + dir.y * t, l->st_Start.z + dir.z * t};
  }
  MATH_tdst_Vector_ view, w;
  MATH_SubVector(&view, &near, &eye);
  // Perpendicular to both the bolt and the line of sight, so the ribbon shows its full width. If
  // the eye lies on the bolt's line there is no such direction, and the orientation is used
  // instead.
  MATH_CrossProduct(&w, &dir, &view);
  if (w.x == 0.0f && w.y == 0.0f && w.z == 0.0f) {
    MATH_ScaleVector(&w, &l->st_Orientation, l->f_HalfWidth);
  } else {
    MATH_NormalizeEqualVector(&w);
    MATH_ScaleEqualVector(&w, l->f_HalfWidth);
  }

  MATH_tdst_Vector_* pts = geo->dst_Point;
  uint32_t* colours = GFX_pul_Colors();
  auto setPair = [&](uint32_t p, const MATH_tdst_Vector_& c, uint32_t colour) {
    pts[2 * p] = {c.x + w.x, c.y + w.y, c.z + w.z};
    pts[2 * p + 1] = {c.x - w.x, c.y - w.y, c.z - w.z};
    colours[2 * p] = colours[2 * p + 1] = colour;
  };
  // Both end pairs get colour 0, and only the inner pairs carry the bolt's colour.
  setPair(0, l->st_Start, 0);
  const MATH_tdst_Vector_& up = l->st_Orientation;
  for (uint32_t i = 0; i < N; ++i) {
    const GFX_tdst_LightningPoint_& q = l->dst_Pattern[i];
    const float f = q.f_Fraction, rc = q.f_Radius * std::cos(q.f_Angle), rs = q.f_Radius * std::sin(q.f_Angle);
    const MATH_tdst_Vector_ c{l->st_Start.x + dir.x * f + side.x * rc + up.x * rs,
                              l->st_Start.y + dir.y * f + side.y * rc + up.y * rs,
                              l->st_Start.z + dir.z * f + side.z * rc + up.z * rs};
    setPair(i + 1, c, l->ul_Color);
  }
  setPair(N + 1, l->st_End, 0);

  int32_t count = static_cast<int32_t>(triangles);
  // Inner point i is pair i + 1, so the head pair slides back towards pair i and the gaps beyond
  // it are cut. With three even points and 0.6 of the growth done, i is 2 and 6 of the 8 triangles
  // remain. A grow time of 0 shows the whole bolt at once.
  if (l->f_Age < l->f_GrowTime) {
    float g;
    const int32_t i = Find(l, l->f_Age / l->f_GrowTime, &g);
    MovePair(pts, i + 1, i, i + 1, g);
    count = 2 * (i + 1);
  }
  int32_t tail = 0;
  if (l->f_Age > l->f_RetractStart) {
    float g;
    // The divisor is positive here: the age is past the retract start and, by the check at the
    // top, not past the lifetime.
    tail = Find(l, (l->f_Age - l->f_RetractStart) / (l->f_Lifetime - l->f_RetractStart), &g);
    MovePair(pts, tail, tail, tail + 1, g);
    count -= 2 * tail;
  }
  // Host: a head behind the tail draws nothing rather than a negative count.
  if (count < 0) count = 0;

  GEO_tdst_IndexedTriangle_* tri = geo->dst_Element[0].dst_Triangle;
  for (uint32_t p = static_cast<uint32_t>(tail); p <= N; ++p) {
    // Triangles are packed from slot 0 starting at the tail, so the count set below trims only the
    // head end.
    const uint32_t k = 2 * (p - static_cast<uint32_t>(tail));
    const uint32_t i0 = 2 * p, i1 = 2 * p + 1, i2 = 2 * p + 2, i3 = 2 * p + 3;
    if (along) {
      GFX_SetTriangle(&tri[k], i0, i1, i3, i0, i1, i3);
      GFX_SetTriangle(&tri[k + 1], i3, i2, i0, i3, i2, i0);
    } else {
      // Each gap shows the whole texture, with u running from one pair to the next.
      GFX_SetTriangle(&tri[k], i0, i1, i3, 2, 0, 1);
      GFX_SetTriangle(&tri[k + 1], i3, i2, i0, 1, 3, 2);
    }
  }
  if (along) {
    for (uint32_t p = 0; p <= N + 1; ++p) {
      const float u = p == 0 ? 0.0f : (p == N + 1 ? 1.0f : l->dst_Pattern[p - 1].f_Fraction);
      geo->dst_UV[2 * p] = {u, 0.0f};
      geo->dst_UV[2 * p + 1] = {u, 1.0f};
    }
  } else {
    geo->dst_UV[0] = {0.0f, 0.0f};
    geo->dst_UV[1] = {1.0f, 0.0f};
    geo->dst_UV[2] = {0.0f, 1.0f};
    geo->dst_UV[3] = {1.0f, 1.0f};
  }
  geo->dst_Element[0].l_NbTriangles = static_cast<uint16_t>(count);
  geo->dst_Element[0].l_MaterialId = 0;
  GFX_DrawScratch(0x20 | 0x100, 0x800);
  return 1;
}

void GFX_Lightning_Destroy(GFX_tdst_List_* node) {
  auto* l = static_cast<GFX_tdst_Lightning_*>(node->data);
  // Releases only the pattern, not the record itself. Clearing the pointer and count keeps a
  // second call from freeing it again.
  if (l->l_NbPattern != 0) _MEM_Free(l->dst_Pattern);
  l->dst_Pattern = nullptr;
  l->l_NbPattern = 0;
}

void GFX_Lightning_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Lightning_Create;
  row->pfni_Render = &GFX_i_Lightning_Render;
  row->pfn_Destroy = &GFX_Lightning_Destroy;
  row->pfn_Seti = &Seti;
  row->pst_Floats = kFloats;
  row->pst_Ints = kInts;
}
