/*
 * Keeps a packed array of puffs, adds one on request and ages, moves and draws them from the
 * render call. A script's emission copies the position and speed held in the smoke at that moment,
 * so both must be in place before the request. Rendering turns elapsed time into whole 60 Hz
 * ticks, updates the puffs, then builds one camera-facing quad per puff. Size and colour are not
 * stored but worked out from the age at each draw.
 */
#include "graphics/effects/GFXSmoke.h"

#include <cstddef>
#include <cstring>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/COLOR.h"
#include "graphics/display/GDInterface.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"

namespace {

// Host: more puffs than 16-bit indices and triangle counts reach move but are not drawn.
constexpr uint32_t kMaxDrawn = 16383;

#define FIELD(field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(GFX_tdst_Smoke_, field)), kind }
const GFX_tdst_Param_ kFloats[4] = {FIELD(f_Lifetime, GFX_Param_Float), FIELD(f_SpeedKeep, GFX_Param_Float),
                                    FIELD(f_StartSize, GFX_Param_Float), FIELD(f_EndSize, GFX_Param_Float)};
// The two Own entries match the numbers GFX_Smoke_Seti handles, 6100 and 6103; the colours have no
// case there.
const GFX_tdst_Param_ kInts[4] = {FIELD(ul_Capacity, GFX_Param_Own), FIELD(ul_StartColor, GFX_Param_Int32),
                                  FIELD(ul_EndColor, GFX_Param_Int32), FIELD(ul_Live, GFX_Param_Own)};
#undef FIELD

float DT() { return CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f; }

void FreePuffs(GFX_tdst_Smoke_* s) {
  _MEM_Free(s->dst_Puffs);
  s->dst_Puffs = nullptr;
  s->ul_Capacity = 0;
  s->ul_Live = 0;
}

// Resizes the pool and keeps as many live puffs as fit, from the front: 10 live puffs cut to a
// capacity of 4 leave slots 0 to 3. The new block is obtained before the old one is released, so a
// failure changes nothing. Zero or less drops all puffs, and an unchanged size returns early.
void SetCapacity(GFX_tdst_Smoke_* s, int32_t value) {
  if (value <= 0) {
    if (s->ul_Capacity != 0) FreePuffs(s);
    return;
  }
  const auto n = static_cast<uint32_t>(value);
  if (n == s->ul_Capacity) return;
  auto* p = static_cast<GFX_tdst_SmokePuff_*>(
      GFX_p_AllocZero(uint64_t(n) * sizeof(GFX_tdst_SmokePuff_), "GFX_Smoke"));
  if (p == nullptr) {
    // Host: a capacity that cannot be allocated is refused; the puffs stay.
    GFX_RefuseParameter(6100, "smoke capacity cannot be allocated");
    return;
  }
  const uint32_t keep = s->ul_Live < n ? s->ul_Live : n;
  // On the first allocation dst_Puffs is still null; the test on keep avoids copying from it.
  if (keep != 0) std::memcpy(p, s->dst_Puffs, keep * sizeof(GFX_tdst_SmokePuff_));
  _MEM_Free(s->dst_Puffs);
  s->dst_Puffs = p;
  s->ul_Capacity = n;
  s->ul_Live = keep;
}

}  // namespace

// Sets usable defaults but no capacity, so emission requests do nothing until 6100 has made the
// array.
void* GFX_Smoke_Create(OBJ_tdst_GameObject_*) {
  auto* s = static_cast<GFX_tdst_Smoke_*>(GFX_p_AllocZero(sizeof(GFX_tdst_Smoke_), "GFX_Smoke"));
  if (s == nullptr) return nullptr;
  s->f_Lifetime = 2.0f;
  s->f_SpeedKeep = 0.9f;
  s->f_StartSize = 0.5f;
  s->f_EndSize = 2.0f;
  s->ul_StartColor = 0xFFFFFFFFu;
  s->ul_EndColor = 0;
  return s;
}

void GFX_Smoke_Destroy(GFX_tdst_List_* node) {
  auto* s = static_cast<GFX_tdst_Smoke_*>(node->data);
  if (s->ul_Capacity != 0) FreePuffs(s);
}

void GFX_Smoke_Seti(void* data, int32_t number, void*, int32_t value) {
  auto* s = static_cast<GFX_tdst_Smoke_*>(data);
  if (number == 6100) {
    SetCapacity(s, value);
  } else if (number == 6103 && s->ul_Live < s->ul_Capacity) {
    GFX_tdst_SmokePuff_& p = s->dst_Puffs[s->ul_Live++];
    p.st_Pos = s->st_EmitPos;
    p.st_Speed = s->st_EmitSpeed;
    p.f_Age = 0.0f;
  }
}

// Ages each puff once by dt, which must equal ticks / 60, then moves it tick by tick because the
// damping compounds. At speed 60 with a keep of 0.5, two ticks move it by 1 and then 0.5.
void GFX_Smoke_Update(GFX_tdst_Smoke_* s, float dt, uint32_t ticks) {
  uint32_t i = 0;
  while (i < s->ul_Live) {
    GFX_tdst_SmokePuff_& p = s->dst_Puffs[i];
    p.f_Age += dt;
    if (p.f_Age >= s->f_Lifetime) {
      // The last live puff fills the gap and i stays put, because that puff has not been updated
      // yet. With three live and slot 0 dying, slot 2 moves to slot 0 and is handled next. Array
      // order is therefore not age order.
      p = s->dst_Puffs[--s->ul_Live];
      continue;
    }
    for (uint32_t k = 0; k < ticks; ++k) {
      p.st_Pos.x += p.st_Speed.x / 60.0f;
      p.st_Pos.y += p.st_Speed.y / 60.0f;
      p.st_Pos.z += p.st_Speed.z / 60.0f;
      MATH_ScaleEqualVector(&p.st_Speed, s->f_SpeedKeep);
    }
    ++i;
  }
}

int32_t GFX_i_Smoke_Render(GFX_tdst_List_* node) {
  auto* s = static_cast<GFX_tdst_Smoke_*>(node->data);
  s->f_TickRemainder += DT();
  // A negative or not-a-number remainder runs no tick and is dropped.
  if (!(s->f_TickRemainder >= 0.0f)) s->f_TickRemainder = 0.0f;
  // The remainder is already known to be non-negative here, and the cap is compared before the
  // cast, since converting a negative, not-a-number or oversized float to an integer is undefined.
  // A remainder of 0.025 s gives 1.5, so one tick runs and about 0.0083 s is carried over.
  const float whole = 60.0f * s->f_TickRemainder;
  uint32_t ticks = whole < static_cast<float>(GFX_Cul_SmokeMaxTicks) ? static_cast<uint32_t>(whole)
                                                                    : GFX_Cul_SmokeMaxTicks;
  s->f_TickRemainder -= static_cast<float>(ticks) / 60.0f;
  if (ticks == GFX_Cul_SmokeMaxTicks && s->f_TickRemainder >= 1.0f / 60.0f) s->f_TickRemainder = 0.0f;
  if (ticks != 0) GFX_Smoke_Update(s, static_cast<float>(ticks) / 60.0f, ticks);

  // The view test comes after the update, so puffs out of sight still age and die.
  if (node->owner != nullptr && node->owner->uc_InView == 0) return 1;
  const uint32_t n = s->ul_Live;
  if (n == 0 || n > kMaxDrawn) return 1;
  GFX_NeedGeom(4 * n, 4, 2 * n, 1);
  GDInterface* d = GDInterface::GetCurrent();
  if (d == nullptr || !GFX_b_ScratchHolds(4 * n, 4, 2 * n)) return 1;
  GEO_tdst_Object_* geo = GFX_gpst_Geo;
  geo->dst_UV[0] = {0.0f, 0.0f};
  geo->dst_UV[1] = {1.0f, 0.0f};
  geo->dst_UV[2] = {1.0f, 1.0f};
  geo->dst_UV[3] = {0.0f, 1.0f};
  geo->dst_Element[0].l_MaterialId = 0;
  const MATH_tdst_Vector_ R = d->st_Camera.st_Matrix.I, U = d->st_Camera.st_Matrix.J;
  GEO_tdst_IndexedTriangle_* tri = geo->dst_Element[0].dst_Triangle;
  uint32_t* colours = GFX_pul_Colors();
  for (uint32_t i = 0; i < n; ++i) {
    const GFX_tdst_SmokePuff_& p = s->dst_Puffs[i];
    // A lifetime of 0 would divide by zero, so it draws with the start values. With the default
    // sizes, a puff aged 1 s out of 2 has t = 0.5 and a size of 1.25.
    const float t = s->f_Lifetime != 0.0f ? GFX_f_Unit(p.f_Age / s->f_Lifetime) : 0.0f;
    const float size = s->f_StartSize + t * (s->f_EndSize - s->f_StartSize);
    const uint32_t colour = COLOR_ul_Blend(s->ul_StartColor, s->ul_EndColor, t);
    const float h = 0.5f * size;
    const MATH_tdst_Vector_ a{R.x * h, R.y * h, R.z * h}, b{U.x * h, U.y * h, U.z * h};
    const MATH_tdst_Vector_& P = p.st_Pos;
    const uint32_t k = 4 * i;
    // Corners run upper left, upper right, lower right, lower left, matching UVs 0 to 3, which all
    // puffs share. The two triangles below rely on this order.
    geo->dst_Point[k + 0] = {P.x - a.x + b.x, P.y - a.y + b.y, P.z - a.z + b.z};
    geo->dst_Point[k + 1] = {P.x + a.x + b.x, P.y + a.y + b.y, P.z + a.z + b.z};
    geo->dst_Point[k + 2] = {P.x + a.x - b.x, P.y + a.y - b.y, P.z + a.z - b.z};
    geo->dst_Point[k + 3] = {P.x - a.x - b.x, P.y - a.y - b.y, P.z - a.z - b.z};
    for (uint32_t j = 0; j < 4; ++j) colours[k + j] = colour;
    GFX_SetTriangle(&tri[2 * i], k, k + 1, k + 2, 0, 1, 2);
    GFX_SetTriangle(&tri[2 * i + 1], k + 2, k + 3, k, 2, 3, 0);
  }
  GFX_DrawScratch(0x20 | 0x100, 0x800);
  return 1;
}

// No float setter is installed; none of the four float entries is marked Own.
void GFX_Smoke_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Smoke_Create;
  row->pfni_Render = &GFX_i_Smoke_Render;
  row->pfn_Destroy = &GFX_Smoke_Destroy;
  row->pfn_Seti = &GFX_Smoke_Seti;
  row->pst_Floats = kFloats;
  row->pst_Ints = kInts;
}
