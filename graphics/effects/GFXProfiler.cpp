/*
 * Draws a trail swept by a profile, a set of points joined by edges, of which one copy per row is
 * stamped into a ring of rows. The arrays are allocated once all three sizes are known, and the
 * sizes are fixed from then on. Each render moves the live rows, stamps the current one, renumbers
 * the vertices and stitches neighbouring live rows into quads. The order matters: a row's mark is
 * both its live flag and its first vertex number, so renumbering has to follow any change of marks
 * and precede the mesh.
 */
#include "graphics/effects/GFXProfiler.h"

#include <cstring>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"
#include "platform/crt/crt.h"

namespace {

// The top three bits of a colour hold its fade level, 7 down to 0, and one step lowers it by 1.
// Testing the bits before subtracting keeps the colour from wrapping.
constexpr uint32_t kFadeStep = 0x20000000u;
constexpr uint32_t kFadeBits = 0xE0000000u;
// Mesh indices are 16-bit.
constexpr uint32_t kMaxCount = 0xFFFF;

GFX_tdst_Param_ Own() { return {0, GFX_Param_Own}; }
const GFX_tdst_Param_ kOwn20[20] = {Own(), Own(), Own(), Own(), Own(), Own(), Own(), Own(), Own(), Own(),
                                    Own(), Own(), Own(), Own(), Own(), Own(), Own(), Own(), Own(), Own()};

// Callers multiply their counts in 64 bits and leave the range test to this function, which
// refuses a size before it is narrowed to 32 bits.
void* Zeroed(uint64_t bytes, const char* tag) {
  if (bytes == 0 || bytes > 0x7FFFFFFFu) return nullptr;
  void* r = _MEM_p_Alloc(static_cast<uint32_t>(bytes), tag);
  if (r != nullptr) std::memset(r, 0, static_cast<size_t>(bytes));
  return r;
}

float R01() { return static_cast<float>(crt::rand()) / 32767.0f; }

// Rotates from the profile's axes, with z along st_T. No origin is added, so it serves speeds as
// well as offsets.
MATH_tdst_Vector_ InFrame(const GFX_tdst_Profiler_* p, const MATH_tdst_Vector_& v) {
  return {p->st_X.x * v.x + p->st_Y.x * v.y + p->st_T.x * v.z,
          p->st_X.y * v.x + p->st_Y.y * v.y + p->st_T.y * v.z,
          p->st_X.z * v.x + p->st_Y.z * v.y + p->st_T.z * v.z};
}

GFX_tdst_ProfilerTrail_* Row(GFX_tdst_Profiler_* p, uint32_t row) {
  return p->dst_Trail + row * p->ul_NbPoints;
}

// Halfway between the row's first and last points; those in between have no influence.
MATH_tdst_Vector_ Middle(GFX_tdst_Profiler_* p, uint32_t row) {
  const GFX_tdst_ProfilerTrail_* r = Row(p, row);
  const MATH_tdst_Vector_& a = r[0].st_Pos;
  const MATH_tdst_Vector_& b = r[p->ul_NbPoints - 1].st_Pos;
  return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f};
}

// The selection is stored unchecked, so it is tested here at each use. Null also covers the time
// before the arrays exist.
GFX_tdst_ProfilerPoint_* SelectedPoint(GFX_tdst_Profiler_* p) {
  if (p->ul_Valid == 0 || p->l_SelPoint < 0 || static_cast<uint32_t>(p->l_SelPoint) >= p->ul_NbPoints)
    return nullptr;
  return &p->dst_Points[p->l_SelPoint];
}
GFX_tdst_ProfilerEdge_* SelectedEdge(GFX_tdst_Profiler_* p) {
  if (p->ul_Valid == 0 || p->l_SelEdge < 0 || static_cast<uint32_t>(p->l_SelEdge) >= p->ul_NbEdges)
    return nullptr;
  return &p->dst_Edges[p->l_SelEdge];
}

// A size of the arrays: taken while they do not exist, refused when it cannot index 16-bit meshes.
void SetCount(GFX_tdst_Profiler_* p, uint32_t* count, int32_t number, int32_t value) {
  // The arrays are never resized, so a later size would no longer match them and is ignored.
  if (p->ul_Valid != 0) return;
  if (value < 0 || static_cast<uint32_t>(value) > kMaxCount) {
    GFX_RefuseParameter(number, "profiler size out of range");
    return;
  }
  *count = static_cast<uint32_t>(value);
  GFX_Profiler_Validate(p);
}

}  // namespace

void* GFX_Profiler_Create(OBJ_tdst_GameObject_*) {
  return Zeroed(sizeof(GFX_tdst_Profiler_), "GFX_Profiler");
}

// Runs after each accepted size and does nothing until all three are non-zero, so they may arrive
// in any order. The pointers are stored only once all four allocations have succeeded; ul_Valid
// therefore means that every array exists.
void GFX_Profiler_Validate(GFX_tdst_Profiler_* p) {
  if (p->ul_Valid != 0 || p->ul_NbPoints == 0 || p->ul_NbEdges == 0 || p->ul_NbRows == 0) return;
  auto* edges = static_cast<GFX_tdst_ProfilerEdge_*>(
      Zeroed(uint64_t{p->ul_NbEdges} * sizeof(GFX_tdst_ProfilerEdge_), "GFX_ProfEdges"));
  auto* points = static_cast<GFX_tdst_ProfilerPoint_*>(
      Zeroed(uint64_t{p->ul_NbPoints} * sizeof(GFX_tdst_ProfilerPoint_), "GFX_ProfPoints"));
  auto* marks = static_cast<uint32_t*>(Zeroed(uint64_t{p->ul_NbRows} * 4u, "GFX_ProfMarks"));
  auto* trail = static_cast<GFX_tdst_ProfilerTrail_*>(
      Zeroed(uint64_t{p->ul_NbRows} * p->ul_NbPoints * sizeof(GFX_tdst_ProfilerTrail_), "GFX_ProfTrail"));
  if (edges == nullptr || points == nullptr || marks == nullptr || trail == nullptr) {
    // Host: out of memory leaves the effect without arrays (it draws nothing).
    _MEM_Free(edges);
    _MEM_Free(points);
    _MEM_Free(marks);
    _MEM_Free(trail);
    return;
  }
  p->dst_Edges = edges;
  p->dst_Points = points;
  p->dul_Marks = marks;
  p->dst_Trail = trail;
  p->ul_Valid = 1;
  // This replaces any earlier value, so number 12111 takes lasting effect only after the last of
  // the three sizes.
  p->ul_TexRows = 4;
}

void GFX_Profiler_Seti(void* data, int32_t number, void*, int32_t value) {
  auto* p = static_cast<GFX_tdst_Profiler_*>(data);
  switch (number) {
    case 12100:
      SetCount(p, &p->ul_NbPoints, number, value);
      return;
    case 12101:
      SetCount(p, &p->ul_NbEdges, number, value);
      return;
    case 12102:
      SetCount(p, &p->ul_NbRows, number, value);
      return;
    case 12103:
      if (p->ul_Valid == 0) return;
      // A non-zero value switches stamping on. Zero kills the current row and steps past it,
      // leaving a gap so that the next stretch of trail is not joined to this one.
      p->dul_Marks[p->ul_CurRow] = static_cast<uint32_t>(value);
      if (value == 0) p->ul_CurRow = (p->ul_CurRow + 1) % p->ul_NbRows;
      return;
    case 12104:
      p->l_SelPoint = value;
      return;
    case 12105:
      p->l_SelEdge = value;
      return;
    case 12106:
    case 12107:
    case 12108: {
      GFX_tdst_ProfilerEdge_* e = SelectedEdge(p);
      if (e == nullptr) return;
      const auto v = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
      // The two point indices index the profile: refused outside it.
      if (number != 12108 && (value < 0 || static_cast<uint32_t>(value) >= p->ul_NbPoints)) {
        GFX_RefuseParameter(number, "profiler edge point outside the profile");
        return;
      }
      (number == 12106 ? e->uw_A : number == 12107 ? e->uw_B : e->uw_C) = v;
      return;
    }
    case 12109:
    case 12110:
      if (GFX_tdst_ProfilerPoint_* pt = SelectedPoint(p))
        (number == 12109 ? pt->ul_Color : pt->ul_Value) = static_cast<uint32_t>(value);
      return;
    case 12111:
      // The texture's row count divides the u range.
      if (value <= 0 || static_cast<uint32_t>(value) > kMaxCount) {
        GFX_RefuseParameter(number, "profiler texture rows must be 1 or more");
        return;
      }
      p->ul_TexRows = static_cast<uint32_t>(value);
      return;
    default:
      if (number >= 12115 && number <= 12119) std::memcpy(&p->f_Gravity, &value, 4);
      return;
  }
}

void GFX_Profiler_Setf(void* data, int32_t number, void*, float value) {
  auto* p = static_cast<GFX_tdst_Profiler_*>(data);
  if (number == 12000 || (number >= 12016 && number <= 12019)) {
    p->f_Gravity = value;
  } else if (number == 12001 || number == 12002) {
    if (GFX_tdst_ProfilerEdge_* e = SelectedEdge(p)) (number == 12001 ? e->f_VA : e->f_VB) = value;
  } else if (number == 12003) {
    if (GFX_tdst_ProfilerPoint_* pt = SelectedPoint(p)) pt->f_Ground = value;
  } else if (number == 12004) {
    p->f_MinSpacing = value;
  }
}

// Speed is updated before position, and the ground height and acceleration are read from the
// profile, so changing them also affects rows already laid.
void GFX_i_Profiler_UpdateMecanic(GFX_tdst_Profiler_* p, float t) {
  for (uint32_t r = 0; r < p->ul_NbRows; ++r) {
    if (p->dul_Marks[r] == 0) continue;
    GFX_tdst_ProfilerTrail_* row = Row(p, r);
    for (uint32_t i = 0; i < p->ul_NbPoints; ++i) {
      GFX_tdst_ProfilerTrail_& q = row[i];
      const GFX_tdst_ProfilerPoint_& pt = p->dst_Points[i];
      q.st_Speed.z += p->f_Gravity * t;
      q.st_Speed.x += pt.st_Accel.x * t;
      q.st_Speed.y += pt.st_Accel.y * t;
      q.st_Speed.z += pt.st_Accel.z * t;
      q.st_Pos.x += q.st_Speed.x * t;
      q.st_Pos.y += q.st_Speed.y * t;
      q.st_Pos.z += q.st_Speed.z * t;
      // Only the position is held at the ground; the speed keeps its value.
      if (q.st_Pos.z < pt.f_Ground) q.st_Pos.z = pt.f_Ground;
      // Damping is a fixed share per call, not per second, so the number of steps a frame is cut
      // into changes its effect.
      q.st_Speed.x *= 1.0f - p->af_Damping[0];
      q.st_Speed.y *= 1.0f - p->af_Damping[1];
      q.st_Speed.z *= 1.0f - p->af_Damping[2];
    }
  }
}

void GFX_i_Profiler_Update_With_XYT(GFX_tdst_Profiler_* p) {
  if (p->ul_Valid == 0 || p->dul_Marks[p->ul_CurRow] == 0) return;
  const uint32_t N = p->ul_NbRows, P = p->ul_NbPoints;
  const uint32_t next = (p->ul_CurRow + 1) % N;
  // The next row inherits the live mark before the move, so stamping carries on by itself. If the
  // row is held, the last line of this function clears that mark again.
  p->dul_Marks[next] = p->dul_Marks[p->ul_CurRow];
  if (p->ul_Hold == 0) p->ul_CurRow = next;
  const uint32_t cur = p->ul_CurRow;

  GFX_tdst_ProfilerTrail_* row = Row(p, cur);
  for (uint32_t i = 0; i < P; ++i) {
    const GFX_tdst_ProfilerPoint_& pt = p->dst_Points[i];
    MATH_tdst_Vector_ off = pt.st_Pos;
    off.x += pt.st_PosJitter.x * R01();
    off.y += pt.st_PosJitter.y * R01();
    off.z += pt.st_PosJitter.z * R01();
    MATH_tdst_Vector_ w = pt.st_Speed;
    w.x += pt.st_SpeedJitter.x * R01();
    w.y += pt.st_SpeedJitter.y * R01();
    w.z += pt.st_SpeedJitter.z * R01();
    const MATH_tdst_Vector_ o = InFrame(p, off);
    row[i].st_Pos = {p->st_Origin.x + o.x, p->st_Origin.y + o.y, p->st_Origin.z + o.z};
    row[i].st_Speed = InFrame(p, w);
    row[i].st_Normal = {0.0f, 0.0f, 1.0f};
    // Clears the five bits below the fade level, leaving whole fade steps: a top byte of 0xFF
    // becomes 0xE0, which reaches 0 after seven steps.
    row[i].ul_Color = pt.ul_Color & ~0x1F000000u;
    row[i].f_Ground = pt.f_Ground;
  }

  p->ul_Hold = 0;
  // Row 0 has no lower neighbour to index, so the spacing test and the fade are both skipped
  // there.
  if (cur != 0 && p->dul_Marks[cur - 1] != 0) {
    const MATH_tdst_Vector_ a = Middle(p, cur), b = Middle(p, cur - 1);
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    if (fNormalSqrt(dx * dx + dy * dy + dz * dz) < p->f_MinSpacing) {
      // Too close to the previous row: the next update stamps this same row again instead of using
      // up a new one.
      p->ul_Hold = 1;
    } else {
      // The rows just ahead of the current one are the oldest and next to be reused. A
      // full-strength row starts fading nine places ahead and, losing one level per advance, is at
      // 0 three places ahead.
      for (uint32_t k = 1; k <= 9; ++k) {
        GFX_tdst_ProfilerTrail_* older = Row(p, (cur + k) % N);
        for (uint32_t i = 0; i < P; ++i)
          if ((older[i].ul_Color & kFadeBits) != 0) older[i].ul_Color -= kFadeStep;
      }
    }
  }
  // Keeps one dead row between the newest and the oldest, otherwise the mesh would join the
  // trail's two ends.
  p->dul_Marks[(cur + 1) % N] = 0;
}

void GFX_i_Profiler_ComputeMeshState(GFX_tdst_Profiler_* p) {
  uint32_t counter = 0, pairs = 0;
  uint32_t prev = p->ul_NbRows - 1;
  for (uint32_t r = 0; r < p->ul_NbRows; prev = r++) {
    if (p->dul_Marks[r] == 0) continue;
    // Doubling and adding 1 keeps the mark non-zero even for first vertex 0, and halving it gives
    // the vertex back. With 4 points per row, the first two live rows get 1 and 9, which stand for
    // vertices 0 and 4.
    p->dul_Marks[r] = 2 * counter + 1;
    counter += p->ul_NbPoints;
    // The row before row 0 is the last one, so a pair across the ring's end counts too. The
    // triangle loop in the renderer must use the same test, or its total would not match.
    if (p->dul_Marks[prev] != 0) ++pairs;
  }
  p->ul_NbMeshPoints = counter;
  p->ul_NbMeshTriangles = pairs * p->ul_NbEdges * 2;
  p->ul_NbMeshUVs = (p->ul_TexRows + 1) * p->ul_NbEdges * 2;
}

int32_t GFX_i_Profiler_Render(GFX_tdst_List_* node) {
  auto* p = static_cast<GFX_tdst_Profiler_*>(node->data);
  if (p->ul_Valid == 0) return 1;
  float d = CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f;
  // Long frames are cut into steps of at most 0.02 seconds: 0.05 runs as 0.02, 0.02 and a
  // remainder of 0.01.
  while (d > 0.02f) {
    GFX_i_Profiler_UpdateMecanic(p, 0.02f);
    d -= 0.02f;
  }
  GFX_i_Profiler_UpdateMecanic(p, d);
  GFX_i_Profiler_Update_With_XYT(p);
  GFX_i_Profiler_ComputeMeshState(p);
  const uint32_t N = p->ul_NbRows, P = p->ul_NbPoints, E = p->ul_NbEdges, R = p->ul_TexRows;
  if (p->ul_NbMeshPoints == 0 || p->ul_NbMeshTriangles == 0) return 1;
  // Host: a mesh whose indices would not fit 16 bits is not drawn.
  if (p->ul_NbMeshPoints > kMaxCount + 1 || p->ul_NbMeshUVs > kMaxCount + 1 ||
      p->ul_NbMeshTriangles > kMaxCount)
    return 1;
  GFX_NeedGeom(p->ul_NbMeshPoints, p->ul_NbMeshUVs, p->ul_NbMeshTriangles, 1);
  GEO_tdst_Object_* g = GFX_gpst_Geo;
  // The scratch geometry must have exactly the requested sizes, since the loops below fill it
  // without further checks.
  if (g == nullptr || GFX_pul_RLI == nullptr || static_cast<uint32_t>(g->l_NbPoints) != p->ul_NbMeshPoints ||
      static_cast<uint32_t>(g->l_NbUVs) != p->ul_NbMeshUVs ||
      g->dst_Element[0].l_NbTriangles != p->ul_NbMeshTriangles)
    return 1;

  uint32_t n = 0;
  for (uint32_t r = 0; r < N; ++r) {
    if (p->dul_Marks[r] == 0) continue;
    const GFX_tdst_ProfilerTrail_* row = Row(p, r);
    for (uint32_t i = 0; i < P; ++i, ++n) {
      g->dst_Point[n] = row[i].st_Pos;
      g->dst_PointNormal[n] = row[i].st_Normal;
      GFX_pul_Colors()[n] = row[i].ul_Color;
    }
  }
  uint32_t uv = 0;
  for (uint32_t k = 0; k <= R; ++k) {
    // u falls from 1 to 0 over R rows. The extra row k = R gives the last quad of a repeat its own
    // far edge, where row 0 would run the texture backwards.
    const float u = 1.0f - static_cast<float>(k) / static_cast<float>(R);
    for (uint32_t e = 0; e < E; ++e) {
      g->dst_UV[uv++] = {u, p->dst_Edges[e].f_VA};
      g->dst_UV[uv++] = {u, p->dst_Edges[e].f_VB};
    }
  }
  GEO_tdst_IndexedTriangle_* tri = g->dst_Element[0].dst_Triangle;
  uint32_t t = 0, c = 0, prev = N - 1;
  for (uint32_t r = 0; r < N; prev = r++) {
    if (p->dul_Marks[r] != 0 && p->dul_Marks[prev] != 0) {
      // Dividing by 2 drops the flag bit and leaves each row's first vertex.
      const uint32_t b = p->dul_Marks[r] / 2, q = p->dul_Marks[prev] / 2;
      for (uint32_t e = 0; e < E; ++e, c += 2) {
        const uint32_t i = p->dst_Edges[e].uw_A, j = p->dst_Edges[e].uw_B;
        GFX_SetTriangle(&tri[t++], b + i, b + j, q + j, c + 2 * E, c + 2 * E + 1, c + 1);
        GFX_SetTriangle(&tri[t++], q + j, q + i, b + i, c + 1, c, c + 2 * E);
      }
    } else {
      // Gaps advance the cursor as well, so a row keeps its slice of the texture whichever other
      // rows are live.
      c += 2 * E;
    }
    // Starts the texture again after R rows. With 3 edges and 4 texture rows the cursor returns to
    // 0 on reaching 24.
    if (c == 2 * E * R) c = 0;
  }
  GFX_SetMaterialIndex(0, 0);
  // Being out of view skips only the draw; the trail has already moved and been stamped, so it is
  // up to date when seen again.
  if (node->owner == nullptr || node->owner->uc_InView != 0) GFX_DrawScratch(0x100, 0x800);
  return 1;
}

// Releases the four arrays but not the effect's own block. Clearing ul_Valid makes the functions
// that use the arrays stop early.
void GFX_Profiler_Destroy(GFX_tdst_List_* node) {
  auto* p = static_cast<GFX_tdst_Profiler_*>(node->data);
  if (p == nullptr) return;
  _MEM_Free(p->dst_Edges);
  _MEM_Free(p->dst_Trail);
  _MEM_Free(p->dul_Marks);
  _MEM_Free(p->dst_Points);
  p->dst_Edges = nullptr;
  p->dst_Trail = nullptr;
  p->dul_Marks = nullptr;
  p->dst_Points = nullptr;
  p->ul_Valid = 0;
}

void GFX_Profiler_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Profiler_Create;
  row->pfni_Render = &GFX_i_Profiler_Render;
  row->pfn_Destroy = &GFX_Profiler_Destroy;
  row->pfn_Seti = &GFX_Profiler_Seti;
  row->pfn_Setf = &GFX_Profiler_Setf;
  row->pst_Floats = kOwn20;
  row->pst_Ints = kOwn20;
}
