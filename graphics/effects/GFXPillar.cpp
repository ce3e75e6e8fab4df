/*
 * Builds a column mesh each frame in shared scratch geometry, draws it, then lets go of the
 * buffers. Creation leaves a pillar disabled with default parameters; supplying a path enables it,
 * and each render then goes through PreRender. That method sizes the mesh, fills colours and
 * texture coordinates, and runs one vertex builder followed by its matching index builder. The two
 * builders of a pair share a ring numbering, so a change to one needs the same change in the
 * other. Vertex positions are relative to the first path point, while the ring centres written
 * back stay in the path's own space.
 */
#include "graphics/effects/GFXPillar.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOindexbuffer.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOvertexbuffer.h"

namespace {

constexpr float kTwoPi = 6.28318f;
// Host: a mesh past 16-bit vertex and index counts is not built.
constexpr uint32_t kMaxVertices = 65535;

// The tables hold byte offsets into the parameter block, so one setter serves a whole run of
// numbers. They follow the numbers, not the struct: 27005 takes entry 5, which is f_Radius.
// Swapping two entries would silently send values to the wrong field.
#define F(field) static_cast<uint16_t>(offsetof(GFX_tdst_PillarParams_, field))
// Floats 27000 to 27018 and integers 27100 to 27104, in number order.
const uint16_t gaa_Pillar_Paramf_Offset[19] = {
    F(f_WobbleRadius), F(f_WobblePhaseStep), F(f_Spare),       F(f_TaperLength),   F(f_BaseTaper),
    F(f_Radius),       F(f_SegmentHeight),   F(f_BaseFactor),  F(f_Knot1Factor),   F(f_Knot2Factor),
    F(f_TopFactor),    F(f_BaseMinSize),     F(f_Knot1MinSize), F(f_Knot2MinSize), F(f_TopMinSize),
    F(f_Knot1Height),  F(f_Knot2Height),     F(f_FullHeight),  F(f_GrowthDuration)};
const uint16_t gaa_Pillar_Parami_Offset[5] = {F(l_Material), F(l_TaperBuildUp), F(l_Sides), F(l_MultiFaced),
                                              F(l_GrowthStarted)};
#undef F

GFX_tdst_Param_ Own() { return {0, GFX_Param_Own}; }
const GFX_tdst_Param_ kOwnInts[5] = {Own(), Own(), Own(), Own(), Own()};

// Null both for a null record and for a record whose pillar could not be allocated, so callers
// need a single test.
GFX_cl_Pillar* PillarOf(void* data) {
  return data != nullptr ? static_cast<GFX_tdst_PillarRecord_*>(data)->pst_Pillar : nullptr;
}

MATH_tdst_Vector_ Add(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
MATH_tdst_Vector_ Sub(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
MATH_tdst_Vector_ Scale(const MATH_tdst_Vector_& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// The ring directions (cos a, sin a, 0) with a = k x 2 pi / count, times r.
MATH_tdst_Vector_* Directions(uint32_t count, float r) {
  // A count of 0 still allocates one vector, so null means only that the allocation failed. The
  // caller releases the array with _MEM_Free.
  auto* u = static_cast<MATH_tdst_Vector_*>(
      GFX_p_AllocZero(uint64_t(count == 0 ? 1 : count) * sizeof(MATH_tdst_Vector_), "GFX_Pillar"));
  if (u == nullptr) return nullptr;
  for (uint32_t k = 0; k < count; ++k) {
    const float a = static_cast<float>(k) * kTwoPi / static_cast<float>(count);
    u[k] = {r * std::cos(a), r * std::sin(a), 0.0f};
  }
  return u;
}

// A point on a horizontal circle. Neighbouring rings ask for it at phases a fixed step apart with
// the time added, so each ring circles slightly out of step with the next and the column sways.
MATH_tdst_Vector_ Wobble(float amplitude, float phase) {
  return {amplitude * std::cos(phase), amplitude * std::sin(phase), 0.0f};
}

}  // namespace

float GFX_f_PillarTime() {
  const CTimeManager* t = CTimeManager::GetInstance();
  // The product is taken in double and narrowed last, because a float cannot hold a large 64-bit
  // count exactly.
  return t != nullptr ? static_cast<float>(static_cast<double>(t->GetTime_s64()) * 1e-6) : 0.0f;
}

void GFX_cl_Pillar::InitVariableStruct() {
  auto* p = static_cast<GFX_tdst_PillarParams_*>(_MEM_p_Alloc(sizeof(GFX_tdst_PillarParams_), "GFX_Pillar"));
  pst_Params = p;
  // A failed allocation leaves pst_Params null, which PreRender and both setters test before using
  // it.
  if (p == nullptr) return;
  *p = GFX_tdst_PillarParams_{0,    0.25f, 0.5f, 0.7f, 0.6f, 5,    0.1f, 0.65f, 0.0f, 6,    1,    0.5f,
                              1.0f, 1.3f,  5.0f, 1.0f, 1.0f, 1.0f, 0.2f, 0.1f,  0.8f, 10.0f, 1.0f, 0};
}

// Triangle number t owns index slots 3t to 3t + 2, so triangle 4 fills 12 to 14. Position, texture
// coordinate and colour have separate indices, which lets one position carry different coordinates
// on either side of a seam.
void GFX_cl_Pillar::SetTriangleAndUV(GEO_IndexBuffer* ib, uint32_t triangle, uint32_t p1, uint32_t p2, uint32_t p3,
                                     uint32_t t1, uint32_t t2, uint32_t t3, uint32_t c1, uint32_t c2, uint32_t c3) {
  const uint32_t v = 3 * triangle;
  const uint32_t p[3] = {p1, p2, p3}, t[3] = {t1, t2, t3}, c[3] = {c1, c2, c3};
  for (uint32_t k = 0; k < 3; ++k) {
    ib->SetPositionIndex(v + k, p[k] & 0xFFFFu);
    ib->SetTexCoord0Index(v + k, t[k] & 0xFFFFu);
    ib->SetColorIndex(v + k, c[k] & 0xFFFFu);
  }
}

// Vertex 0 is the tip and ring r starts at 1 + r x s, the layout ComputeGEOCylinder relies on.
// Each ring is derived from the one below by adding the path step, so the base's shape carries
// upwards.
int32_t GFX_cl_Pillar::ComputeVerticesCylinder(GEO_VertexBuffer* vb) {
  const GFX_tdst_PillarParams_& q = *pst_Params;
  const uint32_t n = ul_NbSegments, s = static_cast<uint32_t>(q.l_Sides);
  const MATH_tdst_Vector_* P = pst_Path;
  const bool shaping = (flags & GFX_Cuc_Pillar_Shaping) != 0, wobble = (flags & GFX_Cuc_Pillar_Wobble) != 0;
  // A short column tapers less: tau runs from 1 at no segments down to f_BaseTaper at
  // l_TaperBuildUp segments. With the defaults and 2 segments it is 1 - 0.4 x 2 / 5 = 0.84.
  float tau = q.f_BaseTaper;
  if (shaping && n < static_cast<uint32_t>(q.l_TaperBuildUp))
    tau = 1.0f - (1.0f - q.f_BaseTaper) * static_cast<float>(n) / static_cast<float>(q.l_TaperBuildUp);
  const float t = GFX_f_PillarTime();
  auto W = [&](uint32_t r) {
    return wobble ? Wobble(q.f_WobbleRadius, t + q.f_WobblePhaseStep * static_cast<float>(r + 1))
                  : MATH_tdst_Vector_{0.0f, 0.0f, 0.0f};
  };
  MATH_tdst_Vector_* u = Directions(s, 1.0f);
  if (u == nullptr) return 0;
  const MATH_tdst_Vector_ w0 = W(0);
  for (uint32_t k = 0; k < s; ++k) vb->SetPosition(1 + k, Add(Scale(u[k], q.f_Radius * (shaping ? tau : 1.0f)), w0));
  pst_Centres[0] = Add(P[0], w0);
  // The narrowed base regains the full radius over the first mf steps. With the defaults and 10
  // segments, mf is 7 and each step adds 0.25 x 0.4 / 7, about 0.014, taking the radius from 0.15
  // to 0.25. When mf is 0 no step passes the test in the loop, so the quotient goes unused.
  const float mf = std::trunc(static_cast<float>(n) * q.f_TaperLength);
  const float widen = q.f_Radius * (1.0f - tau) / mf;
  MATH_tdst_Vector_ wPrev = w0;
  for (uint32_t i = 0; i < n; ++i) {
    // Only the change in wobble is added, since the ring below already contains its own offset.
    // Adding wNext whole would pile the offsets up along the column.
    const MATH_tdst_Vector_ D = Sub(P[i + 1], P[i]), wNext = W(i + 1), delta = Sub(wNext, wPrev);
    for (uint32_t k = 0; k < s; ++k) {
      MATH_tdst_Vector_ v = Add(vb->GetPosition(1 + i * s + k), D);
      if (shaping && static_cast<float>(i) < mf) v = Add(v, Scale(u[k], widen));
      vb->SetPosition(1 + (i + 1) * s + k, Add(v, delta));
    }
    pst_Centres[i + 1] = Add(P[i + 1], wNext);
    wPrev = wNext;
  }
  // The tip takes the path's end without any wobble, so the top ring circles around it.
  vb->SetPosition(0, Sub(P[n], P[0]));
  _MEM_Free(u);
  return 1;
}

// Side triangles come first, 2 x s per segment, then the s triangles of the cap. All corners use
// colour 0, the white entry. A return of 0 makes PreRender drop both buffers.
int32_t GFX_cl_Pillar::ComputeGEOCylinder(GEO_tdst_ElementIndexedTriangles_* element, GEO_VertexBuffer* vb) {
  element->l_MaterialId = static_cast<int16_t>(pst_Params->l_Material);
  GEO_IndexBuffer* ib = &element->st_IndexBuffer;
  if (!ib->Create(GEO_IndexBuffer::Usage_FrameMemory, 3 * ul_NbTriangles, *vb, 0, 0)) return 0;
  ib->Lock();
  const uint32_t n = ul_NbSegments, s = static_cast<uint32_t>(pst_Params->l_Sides);
  auto R = [s](uint32_t ring, uint32_t k) { return 1 + ring * s + k; };
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t k = 0; k < s; ++k) {
      // Side 0 joins back to side s - 1. Its positions wrap, but its coordinates use the extra
      // column s, where u is 1; column 0 would squeeze the whole texture backwards into one side.
      // With 6 sides the first triangle has positions 1, 7, 12 and coordinates 6, 13, 12.
      if (k == 0)
        SetTriangleAndUV(ib, 2 * s * i, R(i, 0), R(i + 1, 0), R(i + 1, s - 1), s, 2 * s + 1, 2 * s, 0, 0, 0);
      else
        SetTriangleAndUV(ib, 2 * s * i + k, R(i, k), R(i + 1, k), R(i + 1, k - 1), k, k + s + 1, k + s, 0, 0, 0);
      if (k == s - 1)
        SetTriangleAndUV(ib, 2 * s * i + s + k, R(i + 1, k), R(i, k), R(i, 0), k + s + 1, k, s, 0, 0, 0);
      else
        SetTriangleAndUV(ib, 2 * s * i + s + k, R(i + 1, k), R(i, k), R(i, k + 1), k + s + 1, k, k + 1, 0, 0, 0);
    }
  }
  // The cap fans from the top ring to vertex 0. Its coordinate 2 x s + 2 is the single one stored
  // after the two rows of s + 1.
  for (uint32_t k = 0; k < s; ++k) {
    if (k == 0)
      SetTriangleAndUV(ib, 2 * s * n, R(n, 0), 0, R(n, s - 1), s, 2 * s + 2, s - 1, 0, 0, 0);
    else
      SetTriangleAndUV(ib, 2 * s * n + k, R(n, k), 0, R(n, k - 1), k, 2 * s + 2, k - 1, 0, 0, 0);
  }
  ib->Unlock();
  return 1;
}

// A ring is F rim points followed by its centre, a stride of F + 1 that ComputeGEOMultiFaced must
// match. While growth is enabled but not started, the column is built straight along the path,
// with neither wobble nor height profile.
int32_t GFX_cl_Pillar::ComputeVerticesMultiFaced(GEO_VertexBuffer* vb) {
  if (pst_Centres == nullptr || pst_Path == nullptr) return 0;
  const GFX_tdst_PillarParams_& q = *pst_Params;
  const uint32_t n = ul_NbSegments, F = static_cast<uint32_t>(q.l_Sides);
  const MATH_tdst_Vector_* P = pst_Path;
  const float t = GFX_f_PillarTime();
  const bool growthOn = (flags & GFX_Cuc_Pillar_Growth) != 0;
  const bool waiting = growthOn && q.l_GrowthStarted == 0;
  const bool growing = growthOn && q.l_GrowthStarted != 0 && done == 0;
  const float p = (t - f_GrowthStart) / q.f_GrowthDuration;
  float A = q.f_WobbleRadius;
  if (growing) {
    if (p > 1.0f)
      done = 1;
    else
      A = q.f_WobbleRadius * p;
  } else if (waiting) {
    // Moving the start on every waiting frame makes p begin near 0 once l_GrowthStarted is set,
    // however long the wait was.
    f_GrowthStart = t;
  }
  const bool wobble = (flags & GFX_Cuc_Pillar_Wobble) != 0 && !waiting;
  const bool profile = (flags & GFX_Cuc_Pillar_Shaping) != 0 && !waiting;
  const float last = n >= 1 ? P[n].z - P[n - 1].z : 0.0f;
  auto W = [&](uint32_t r) {
    if (!wobble) return MATH_tdst_Vector_{0.0f, 0.0f, 0.0f};
    // The top ring's phase follows the height of the last, possibly partial, segment. With 3
    // segments of 0.5 and a last one of 0.25, the rings use 1, 2, 3 and 3.5 steps, so the phase
    // does not jump as that segment lengthens.
    const float steps = r < n ? static_cast<float>(r + 1) : static_cast<float>(n) + last / q.f_SegmentHeight;
    return Wobble(A, t + q.f_WobblePhaseStep * steps);
  };
  // H counts full segments plus the last one's real height, and S is the share of the full height
  // reached, at most 1. Each factor is scaled by S but not below its own minimum: at H = 1.25 the
  // defaults give S = 0.125, and K3 = 5 x 0.2 = 1, rising to 5 at full height.
  const float H = (static_cast<float>(n) - 1.0f) * q.f_SegmentHeight + last;
  const float S = std::fmin(H / q.f_FullHeight, 1.0f);
  const float K0 = q.f_BaseFactor * std::fmax(S, q.f_BaseMinSize);
  const float K1 = q.f_Knot1Factor * std::fmax(S, q.f_Knot1MinSize);
  const float K2 = q.f_Knot2Factor * std::fmax(S, q.f_Knot2MinSize);
  const float K3 = q.f_TopFactor * std::fmax(S, q.f_TopMinSize);
  const float h1 = q.f_Knot1Height, h2 = q.f_Knot2Height;
  // Linear interpolation of the width through four knots, at heights 0, h1, h2 and 1. With the
  // defaults and H = 1.25, ring 1 lies at h = 0.4 and gets (1 x 0.4 + 1.3 x 0.3) / 0.7, about
  // 1.13.
  auto f = [&](uint32_t r) {
    const float h = r < n ? static_cast<float>(r) * q.f_SegmentHeight / H : 1.0f;
    float v;
    if (h < h1)
      v = (K0 * (h1 - h) + K1 * h) / h1;
    else if (h < h2)
      v = (K1 * (h2 - h) + K2 * (h - h1)) / (h2 - h1);
    else
      v = (K2 * (1.0f - h) + K3 * (h - h2)) / (1.0f - h2);
    // During growth the profile fades in from a uniform width of 1: a factor of 1.13 at p = 0.5
    // gives about 1.06.
    return growing ? 1.0f + (v - 1.0f) * p : v;
  };
  MATH_tdst_Vector_* u = Directions(F, q.f_Radius);
  if (u == nullptr) return 0;
  const uint32_t stride = F + 1;
  const MATH_tdst_Vector_ w0 = W(0);
  const float f0 = profile ? f(0) : 1.0f;
  for (uint32_t j = 0; j < F; ++j) vb->SetPosition(j, Add(Scale(u[j], f0), w0));
  vb->SetPosition(F, w0);
  pst_Centres[0] = Add(P[0], w0);
  MATH_tdst_Vector_ wPrev = w0;
  for (uint32_t i = 0; i < n; ++i) {
    const MATH_tdst_Vector_ D = Sub(P[i + 1], P[i]), wNext = W(i + 1), delta = Sub(wNext, wPrev);
    // The centre carries the previous wobble along. With a profile the rim is laid out afresh
    // around it, because the width differs from ring to ring; without one the rim below is simply
    // shifted.
    const MATH_tdst_Vector_ c = Add(vb->GetPosition(i * stride + F), D);
    const float fi = profile ? f(i + 1) : 1.0f;
    for (uint32_t j = 0; j < F; ++j) {
      const MATH_tdst_Vector_ v =
          profile ? Add(c, Scale(u[j], fi)) : Add(vb->GetPosition(i * stride + j), D);
      vb->SetPosition((i + 1) * stride + j, Add(v, delta));
    }
    vb->SetPosition((i + 1) * stride + F, Add(c, delta));
    pst_Centres[i + 1] = Add(Add(pst_Centres[i], D), delta);
    wPrev = wNext;
  }
  _MEM_Free(u);
  return 1;
}

// Rim points j and j + F / 2 lie opposite each other, so each such pair forms a blade through the
// axis, with two triangles on either side of the centre line per segment.
int32_t GFX_cl_Pillar::ComputeGEOMultiFaced(GEO_tdst_ElementIndexedTriangles_* element, GEO_VertexBuffer* vb) {
  if (pst_Centres == nullptr || pst_Path == nullptr) return 0;
  element->l_MaterialId = static_cast<int16_t>(pst_Params->l_Material);
  GEO_IndexBuffer* ib = &element->st_IndexBuffer;
  if (!ib->Create(GEO_IndexBuffer::Usage_FrameMemory, 3 * ul_NbTriangles, *vb, 0, 0)) return 0;
  ib->Lock();
  const uint32_t n = ul_NbSegments, F = static_cast<uint32_t>(pst_Params->l_Sides), h = F / 2, stride = F + 1;
  auto R = [stride](uint32_t ring, uint32_t j) { return ring * stride + j; };
  auto C = [stride, F](uint32_t ring) { return ring * stride + F; };
  uint32_t tri = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // Colours of the centre line: white low down, the tip shade at ring n - 1 and black at ring n,
    // while the rims are black. As the tip shade depends on how far the last segment has risen,
    // the light moves up without a step when a segment is added.
    const uint32_t lo = i + 1 == n ? 2 : 0, hi = i + 1 == n ? 1 : (i + 2 == n ? 2 : 0), b = 6 * i;
    for (uint32_t j = 0; j < h; ++j) {
      SetTriangleAndUV(ib, tri++, C(i), C(i + 1), R(i + 1, j), b + 1, b + 4, b + 3, lo, hi, 1);
      SetTriangleAndUV(ib, tri++, R(i + 1, j + h), C(i + 1), C(i), b + 5, b + 4, b + 1, 1, hi, lo);
      SetTriangleAndUV(ib, tri++, R(i + 1, j), R(i, j), C(i), b + 3, b, b + 1, 1, 1, lo);
      SetTriangleAndUV(ib, tri++, C(i), R(i, j + h), R(i + 1, j + h), b + 1, b + 2, b + 5, lo, 1, 1);
    }
  }
  ib->Unlock();
  return 1;
}

// Returns 1 only when both buffers are filled and ready to draw. The counts are settled before
// anything is created, because the builders read them from the members.
int32_t GFX_cl_Pillar::PreRender() {
  if (disabled != 0 || pl_PointCount == nullptr || pst_Path == nullptr || pst_Centres == nullptr ||
      pst_Params == nullptr)
    return 0;
  // Host: a negative segment count builds nothing.
  if (*pl_PointCount < 0) return 0;
  const auto n = static_cast<uint32_t>(*pl_PointCount);
  ul_NbSegments = n;
  GFX_tdst_PillarParams_& q = *pst_Params;
  const bool multi = q.l_MultiFaced != 0;
  uint64_t triangles, vertices, uvs;
  if (multi) {
    // Blades need opposite pairs, so an odd count loses one side: 7 becomes 6. The reduced value
    // is written back to the parameters and stays if the form is later switched to the cylinder.
    q.l_Sides -= q.l_Sides % 2;
    const uint64_t F = static_cast<uint32_t>(q.l_Sides);
    triangles = 2 * uint64_t(n) * F;
    uvs = 6 * uint64_t(n);
    vertices = (uint64_t(n) + 1) * (F + 1);
  } else {
    // The counts are worked out in 64 bits so that a huge segment count cannot wrap past the limit
    // test. A cylinder with 2 segments and 4 sides has 20 triangles, 13 vertices and 11
    // coordinates.
    const uint64_t s = static_cast<uint32_t>(q.l_Sides);
    triangles = s * (2 * uint64_t(n) + 1);
    vertices = (uint64_t(n) + 1) * s + 1;
    uvs = 2 * s + 3;
  }
  // Nothing to draw without triangles (a multi-faced pillar without segments or faces).
  if (triangles == 0 || vertices > kMaxVertices || 3 * triangles > kMaxVertices || uvs > kMaxVertices) return 0;
  ul_NbTriangles = static_cast<uint32_t>(triangles);
  ul_NbVertices = static_cast<uint32_t>(vertices);
  ul_NbUVs = static_cast<uint32_t>(uvs);

  GEO_tdst_Object_* geo = GFX_gpst_Geo;
  OBJ_tdst_GameObject_* go = GFX_gpst_GO;
  if (geo == nullptr || go == nullptr || geo->l_NbElements < 1) return 0;
  if (go->pst_Base != nullptr && go->pst_Base->pst_Visu != nullptr) {
    // The owner's material; an owner without a visual draws with none.
    GRO_tdst_Struct_* material = nullptr;
    const GFX_tdst_List_* node = GFX_gpst_Current;
    if (node != nullptr && node->owner != nullptr && node->owner->pst_Base != nullptr &&
        node->owner->pst_Base->pst_Visu != nullptr)
      material = static_cast<GRO_tdst_Visu_*>(node->owner->pst_Base->pst_Visu)->pst_Material;
    static_cast<GRO_tdst_Visu_*>(go->pst_Base->pst_Visu)->pst_Material = material;
  }
  // The scratch object draws as an active, visible object.
  go->ul_StatusAndControlFlags |= OBJ_StFlag_Active | OBJ_StFlag_Visible;

  GEO_VertexBuffer* vb = &geo->st_VertexBuffer;
  vb->Create(GEO_VertexBuffer::Usage_FrameMemory, ul_NbVertices, 0, 3, ul_NbUVs, 0);
  // The buffer's own counts show whether creation worked; a mismatch means the fills below would
  // not fit.
  if (vb->GetNumPosition() != ul_NbVertices || vb->GetNumColor() != 3 || vb->GetNumTexCoord0() != ul_NbUVs) {
    vb->Clear();
    return 0;
  }
  // White unless there are at least two segments; then a grey from the last segment's share of a
  // full one. A share of 0.5 gives 127, and the multiplication copies it to three channels:
  // 0xFF7F7F7F.
  uint32_t tip = 0xFFFFFFFFu;
  if (n >= 2) {
    const float g = GFX_f_Unit((pst_Path[n].z - pst_Path[n - 1].z) / q.f_SegmentHeight);
    tip = 0xFF000000u + static_cast<uint32_t>(255.0f * g) * 0x010101u;
  }
  vb->Lock();
  vb->SetColor(0, 0xFFFFFFFFu);
  vb->SetColor(1, 0xFF000000u);
  vb->SetColor(2, tip);
  vb->Unlock();
  vb->Lock();
  if (multi) {
    // Six coordinates per segment: left edge, middle and right edge, first at the lower ring and
    // then at the upper. The v value grows by 1 per segment, so the texture repeats along the
    // column.
    for (uint32_t i = 0; i < n; ++i) {
      const float a = static_cast<float>(i), b = static_cast<float>(i + 1);
      const GEO_tdst_UV_ uv[6] = {{0.0f, a}, {0.5f, a}, {1.0f, a}, {0.0f, b}, {0.5f, b}, {1.0f, b}};
      for (uint32_t k = 0; k < 6; ++k) vb->SetTexCoord0(6 * i + k, uv[k]);
    }
  } else {
    const uint32_t s = static_cast<uint32_t>(q.l_Sides);
    // One column more than there are sides, so that the seam has its own u of 1.
    for (uint32_t k = 0; k <= s; ++k) {
      const float u = s != 0 ? static_cast<float>(k) / static_cast<float>(s) : 0.0f;
      vb->SetTexCoord0(k, {u, 0.0f});
      vb->SetTexCoord0(k + s + 1, {u, 1.0f});
    }
    vb->SetTexCoord0(2 * s + 2, {0.5f, std::fmin(1.0f, q.f_Radius / q.f_SegmentHeight)});
  }
  vb->Unlock();
  // The vertices start around the origin, so this translation is what places the column at its
  // path.
  if (go->pst_GlobalMatrix != nullptr) go->pst_GlobalMatrix->T = pst_Path[0];

  GEO_tdst_ElementIndexedTriangles_* element = &geo->dst_Element[0];
  int32_t built;
  if (multi)
    built = ComputeVerticesMultiFaced(vb) != 0 ? ComputeGEOMultiFaced(element, vb) : 0;
  else
    built = ComputeVerticesCylinder(vb) != 0 ? ComputeGEOCylinder(element, vb) : 0;
  // The renderer clears the buffers only after a draw, so a failed build has to clear them here.
  if (built == 0) {
    vb->Clear();
    element->st_IndexBuffer.Clear();
  }
  return built;
}

// The record is returned even when the pillar inside it is null. A new pillar is disabled until a
// path is supplied, and only its drawn bit is set, so wobble, shaping and growth start off.
void* GFX_Pillar_Create(OBJ_tdst_GameObject_*) {
  auto* record = static_cast<GFX_tdst_PillarRecord_*>(_MEM_p_Alloc(sizeof(GFX_tdst_PillarRecord_), "GFX_Pillar"));
  if (record == nullptr) return nullptr;
  auto* p = new (std::nothrow) GFX_cl_Pillar();
  if (p != nullptr) {
    p->disabled = 1;
    p->done = 0;
    p->flags = GFX_Cuc_Pillar_Drawn;
    p->pl_PointCount = nullptr;
    p->ul_NbSegments = p->ul_NbTriangles = p->ul_NbVertices = p->ul_NbUVs = 0;
    p->f_GrowthStart = 0.0f;
    p->pst_Path = nullptr;
    p->pst_Centres = nullptr;
    p->pst_Params = nullptr;
    p->InitVariableStruct();
  }
  record->pst_Pillar = p;
  return record;
}

// Frees the parameters and the pillar but not the path or the centres, which belong to the
// supplier. Clearing the record's pointer makes a second call return early.
void GFX_Pillar_Destroy(GFX_tdst_List_* node) {
  GFX_cl_Pillar* p = PillarOf(node->data);
  if (p == nullptr) return;
  _MEM_Free(p->pst_Params);
  delete p;
  static_cast<GFX_tdst_PillarRecord_*>(node->data)->pst_Pillar = nullptr;
}

void GFX_Pillar_Seti(void* data, int32_t number, void*, int32_t value) {
  GFX_cl_Pillar* p = PillarOf(data);
  if (p == nullptr || p->pst_Params == nullptr) return;
  if (number < 27100 || number > 27104) {
    GFX_IgnoreParameter(number);
    return;
  }
  // Zero is accepted and simply yields no triangles. Negative values must be kept out because the
  // side count is later cast to unsigned.
  if (number == 27102 && (value < 0 || value > GFX_Cl_PillarMaxSides)) {
    GFX_RefuseParameter(number, "pillar side count out of range");
    return;
  }
  auto* field = reinterpret_cast<uint8_t*>(p->pst_Params) + gaa_Pillar_Parami_Offset[number - 27100];
  *reinterpret_cast<int32_t*>(field) = value;
}

void GFX_Pillar_Setf(void* data, int32_t number, void*, float value) {
  GFX_cl_Pillar* p = PillarOf(data);
  if (p == nullptr || p->pst_Params == nullptr) return;
  if (number < 27000 || number > 27018) {
    GFX_IgnoreParameter(number);
    return;
  }
  auto* field = reinterpret_cast<uint8_t*>(p->pst_Params) + gaa_Pillar_Paramf_Offset[number - 27000];
  *reinterpret_cast<float*>(field) = value;
}

// Returns 1 even when nothing was drawn; 0 is kept for a missing node or missing data.
int32_t GFX_i_Pillar_Render(GFX_tdst_List_* node) {
  if (node == nullptr || node->data == nullptr) return 0;
  GFX_cl_Pillar* p = PillarOf(node->data);
  if (p != nullptr && (p->flags & GFX_Cuc_Pillar_Drawn) != 0 && p->PreRender() == 1) {
    GRO_Render(GFX_gpst_GO);
    // The buffers live in this frame's memory: the scratch geometry lets go of them after the draw.
    GFX_gpst_Geo->st_VertexBuffer.Clear();
    GFX_gpst_Geo->dst_Element[0].st_IndexBuffer.Clear();
  }
  return 1;
}

// The pointers are kept and read again on every render, so the arrays must outlive the pillar's
// use of them and hold one entry more than the current count. Supplying again restarts the growth
// clock.
void GFX_Pillar_Supply(GFX_tdst_List_* node, const int32_t* count, const MATH_tdst_Vector_* path,
                       MATH_tdst_Vector_* centres) {
  if (node == nullptr || node->type != GFX_Pillar) return;
  GFX_cl_Pillar* p = PillarOf(node->data);
  if (p == nullptr) return;
  p->pl_PointCount = count;
  p->pst_Path = path;
  p->pst_Centres = centres;
  p->done = 0;
  p->f_GrowthStart = GFX_f_PillarTime();
  p->disabled = 0;
}

void GFX_Pillar_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Pillar_Create;
  row->pfni_Render = &GFX_i_Pillar_Render;
  row->pfn_Destroy = &GFX_Pillar_Destroy;
  row->pfn_Seti = &GFX_Pillar_Seti;
  row->pfn_Setf = &GFX_Pillar_Setf;
  row->pst_Ints = kOwnInts;
}
