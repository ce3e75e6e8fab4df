/*
 * Emits square waves behind a moving owner, ages them and draws them as one batch of quads. Each
 * render first lets GFX_Ripple_Generate add the waves that are due, then moves or removes waves,
 * and only then builds the scratch geometry. The waves sit in one heap array, whose live part is
 * the first ul_Count entries. A new ripple has capacity 0 and emits nothing until parameter 20100
 * gives it an array; GFX_Ripple_Destroy releases that array.
 */
#include "graphics/effects/GFXripple.h"

#include <cstddef>
#include <cstring>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/COLOR.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"

namespace {

#define FIELD(field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(GFX_tdst_Ripple_, field)), kind }
const GFX_tdst_Param_ kFloats[4] = {FIELD(f_Life, GFX_Param_Float), FIELD(f_Growth, GFX_Param_Float),
                                    FIELD(f_Period, GFX_Param_Float), FIELD(f_Speed, GFX_Param_Float)};
// The capacity has its own kind because a plain write would leave it out of step with the size of
// dst_Waves; GFX_Ripple_Seti changes both together.
const GFX_tdst_Param_ kInts[3] = {FIELD(ul_Capacity, GFX_Param_Own), FIELD(ul_BirthColor, GFX_Param_Int32),
                                  FIELD(ul_EndColor, GFX_Param_Int32)};
#undef FIELD

void FreeWaves(GFX_tdst_Ripple_* r) {
  _MEM_Free(r->dst_Waves);
  r->dst_Waves = nullptr;
  r->ul_Capacity = 0;
  r->ul_Count = 0;
}

}  // namespace

void* GFX_Ripple_Create(OBJ_tdst_GameObject_* owner) {
  if (owner == nullptr) return nullptr;
  auto* r = static_cast<GFX_tdst_Ripple_*>(_MEM_p_Alloc(sizeof(GFX_tdst_Ripple_), "GFX_Ripple"));
  if (r == nullptr) return nullptr;
  std::memset(r, 0, sizeof *r);
  r->f_Life = 5.0f;
  r->f_Growth = 1.0f;
  r->f_Period = 0.2f;
  r->f_Speed = 1.0f;
  r->ul_BirthColor = 0xFFFFFFFFu;
  return r;
}

void GFX_Ripple_Seti(void* data, int32_t number, void*, int32_t value) {
  auto* r = static_cast<GFX_tdst_Ripple_*>(data);
  if (number != 20100) return;
  if (value == -1) {
    r->ul_Flags |= GFX_Cul_Ripple_Stopped;
  } else if (value > 0) {
    const auto n = static_cast<uint32_t>(value);
    if (n == r->ul_Capacity) return;
    // Computed in 64 bits so that a large count cannot wrap round and pass the limit as a small
    // size.
    const uint64_t bytes = uint64_t{n} * sizeof(GFX_tdst_RippleWave_);
    if (bytes > 0x7FFFFFFFu) {
      GFX_RefuseParameter(number, "ripple capacity too large");
      return;
    }
    auto* waves = static_cast<GFX_tdst_RippleWave_*>(_MEM_p_Alloc(static_cast<uint32_t>(bytes), "GFX_Waves"));
    if (waves == nullptr) return;  // host: out of memory keeps the old array
    // Shrinking from 10 live waves to 6 keeps the first six entries, which need not be the oldest,
    // since removal reorders the array. On the first allocation nothing is kept and the null old
    // array is not copied from.
    const uint32_t kept = r->ul_Count < n ? r->ul_Count : n;
    if (kept != 0) std::memcpy(waves, r->dst_Waves, kept * sizeof(GFX_tdst_RippleWave_));
    _MEM_Free(r->dst_Waves);
    r->dst_Waves = waves;
    r->ul_Capacity = n;
    r->ul_Count = kept;
  } else {
    FreeWaves(r);
  }
}

void GFX_Ripple_Generate(GFX_tdst_Ripple_* r, OBJ_tdst_GameObject_* owner, float t) {
  if (r->f_Period < 0.0f || (r->ul_Flags & GFX_Cul_Ripple_Stopped) != 0) return;
  r->f_Clock += t;
  // A long frame can emit several waves, all at the owner's current place: a clock of 0.5 with
  // period 0.2 gives two and leaves about 0.1. When the array is full the clock keeps its surplus,
  // so emission resumes as slots come free.
  while (r->f_Clock > r->f_Period) {
    if (r->ul_Count >= r->ul_Capacity) break;
    const MATH_tdst_Matrix_* m = owner != nullptr ? owner->pst_GlobalMatrix : nullptr;
    if (m == nullptr) break;
    GFX_tdst_RippleWave_& w = r->dst_Waves[r->ul_Count++];
    w.st_Pos = m->T;
    w.st_Dir = {-m->J.x, -m->J.y, -m->J.z};
    w.st_Axis = m->K;
    w.f_Remain = r->f_Life;
    // Subtracting a period of 0 would never end the loop, so the single wave switches emission off
    // through a negative period.
    if (r->f_Period == 0.0f) {
      r->f_Period = -1.0f;
      break;
    }
    r->f_Clock -= r->f_Period;
  }
}

int32_t GFX_i_Ripple_Render(GFX_tdst_List_* node) {
  auto* r = static_cast<GFX_tdst_Ripple_*>(node->data);
  const float dt = CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f;
  GFX_Ripple_Generate(r, node->owner, dt);
  for (uint32_t i = 0; i < r->ul_Count;) {
    GFX_tdst_RippleWave_& w = r->dst_Waves[i];
    w.f_Remain -= dt;
    if (w.f_Remain < 0.0f) {
      // The last wave fills the gap and i stays put, so the moved wave is aged in this pass too.
      // With three waves and the first expired, wave 2 moves to slot 0 and is handled next.
      w = r->dst_Waves[--r->ul_Count];
      continue;
    }
    const float s = r->f_Speed * dt;
    w.st_Pos.x += w.st_Dir.x * s;
    w.st_Pos.y += w.st_Dir.y * s;
    w.st_Pos.z += w.st_Dir.z * s;
    ++i;
  }
  const uint32_t n = r->ul_Count;
  // An empty ripple ends only when stopped; otherwise it waits for more waves. Out of view, waves
  // still age and move but are not drawn.
  if (n == 0) return (r->ul_Flags & GFX_Cul_Ripple_Stopped) != 0 ? 0 : 1;
  if (node->owner == nullptr || node->owner->uc_InView == 0) return 1;

  GFX_NeedGeom(4 * n, 4, 2 * n, 1);
  GEO_tdst_Object_* g = GFX_gpst_Geo;
  if (g == nullptr || GFX_pul_RLI == nullptr || static_cast<uint32_t>(g->l_NbPoints) != 4 * n ||
      g->dst_Element[0].l_NbTriangles != 2 * n)
    return 1;
  g->dst_UV[0] = {0.0f, 0.0f};
  g->dst_UV[1] = {1.0f, 0.0f};
  g->dst_UV[2] = {1.0f, 1.0f};
  g->dst_UV[3] = {0.0f, 1.0f};
  const float L = r->f_Life;
  const float inv = L == 0.0f ? 0.0f : fOptInv(L);
  MATH_tdst_Vector_* p = g->dst_Point;
  uint32_t* colours = GFX_pul_Colors();
  GEO_tdst_IndexedTriangle_* tri = g->dst_Element[0].dst_Triangle;
  for (uint32_t k = 0; k < n; ++k) {
    const GFX_tdst_RippleWave_& w = r->dst_Waves[k];
    MATH_tdst_Vector_ a, b;
    // The side grows with age: with life 5, growth 1 and 4 seconds left it is 1 for a unit axis,
    // and the colour factor is 0.8. As b is at right angles to both the travel and a, the square
    // faces along its path, and the half steps centre it on st_Pos. Age is taken from the current
    // f_Life, so changing that resizes live waves at once.
    MATH_ScaleVector(&a, &w.st_Axis, r->f_Growth * (L - w.f_Remain));
    MATH_CrossProduct(&b, &w.st_Dir, &a);
    MATH_tdst_Vector_* q = p + 4 * k;
    q[0] = {w.st_Pos.x - a.x / 2 + b.x / 2, w.st_Pos.y - a.y / 2 + b.y / 2, w.st_Pos.z - a.z / 2 + b.z / 2};
    MATH_AddVector(&q[1], &q[0], &a);
    MATH_SubVector(&q[2], &q[1], &b);
    MATH_SubVector(&q[3], &q[2], &a);
    GFX_SetTriangle(&tri[2 * k], 4 * k, 4 * k + 1, 4 * k + 2, 0, 1, 2);
    GFX_SetTriangle(&tri[2 * k + 1], 4 * k + 2, 4 * k + 3, 4 * k, 2, 3, 0);
    const uint32_t c = COLOR_ul_Blend(r->ul_EndColor, r->ul_BirthColor, GFX_f_Unit(w.f_Remain * inv));
    for (uint32_t j = 0; j < 4; ++j) colours[4 * k + j] = c;
  }
  GFX_SetMaterialIndex(0, 0);
  GFX_DrawScratch(0x120, 0x800);
  return 1;
}

void GFX_Ripple_Destroy(GFX_tdst_List_* node) { FreeWaves(static_cast<GFX_tdst_Ripple_*>(node->data)); }

void GFX_Ripple_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Ripple_Create;
  row->pfni_Render = &GFX_i_Ripple_Render;
  row->pfn_Destroy = &GFX_Ripple_Destroy;
  row->pfn_Seti = &GFX_Ripple_Seti;
  row->pst_Floats = kFloats;
  row->pst_Ints = kInts;
}
