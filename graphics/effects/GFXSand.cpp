/*
 * Runs a fixed pool of grains in which a slot is either free or live. Each render call first emits
 * into free slots, then counts and draws the live grains, and last moves them, so a new grain is
 * first drawn at its birth position. Emission is driven by a clock kept in the generator, while
 * motion runs only when the engine does. The setters must size the pool before anything can be
 * emitted.
 */
#include "graphics/effects/GFXSand.h"

#include <cstring>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"
#include "platform/crt/crt.h"

namespace {

constexpr float kStep = 0.02f;
// Host: more grains than 16-bit indices and triangle counts reach are simulated but not drawn.
constexpr uint32_t kMaxDrawn = 16383;

// The offset stays 0 because this type's setters choose the field by parameter number and ignore
// the field pointer they are given.
GFX_tdst_Param_ Own() { return {0, GFX_Param_Own}; }
const GFX_tdst_Param_ kOwnFloats[6] = {Own(), Own(), Own(), Own(), Own(), Own()};
const GFX_tdst_Param_ kOwnInts[3] = {Own(), Own(), Own()};

float DT() { return CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f; }

// Replaces the whole pool, so live grains are lost even when the count is unchanged. It also
// resets the ground to -1e11, far below any normal scene, so a ground height has to be set after
// the count, not before it.
void Allocate(GFX_tdst_SandGenerator_* s, int32_t n) {
  _MEM_Free(s->dst_Grains);
  s->dst_Grains = nullptr;
  s->l_NbGrains = 0;
  if (n > 0) {
    auto* p = static_cast<GFX_tdst_SandGrain_*>(
        GFX_p_AllocZero(uint64_t(n) * sizeof(GFX_tdst_SandGrain_), "GFX_SandGenerator"));
    // Host: an array that cannot be allocated leaves the generator without slots.
    if (p != nullptr) {
      // The block arrives zeroed and a zero uw_Free means live, so each slot has to be marked free
      // before the pool is used.
      for (int32_t i = 0; i < n; ++i) p[i].uw_Free = 1;
      s->dst_Grains = p;
      s->l_NbGrains = n;
    }
  }
  s->f_Ground = -1e11f;
}

}  // namespace

void* GFX_SandGenerator_Create(OBJ_tdst_GameObject_*) {
  return GFX_p_AllocZero(sizeof(GFX_tdst_SandGenerator_), "GFX_SandGenerator");
}

// Releases the grains but not the generator itself, and zeroes the count so that loops over the
// pool do nothing afterwards.
void GFX_SandGenerator_Destroy(GFX_tdst_List_* node) {
  auto* s = static_cast<GFX_tdst_SandGenerator_*>(node->data);
  _MEM_Free(s->dst_Grains);
  s->dst_Grains = nullptr;
  s->l_NbGrains = 0;
}

void GFX_SandGenerator_Seti(void* data, int32_t number, void*, int32_t value) {
  auto* s = static_cast<GFX_tdst_SandGenerator_*>(data);
  switch (number) {
    case 22100:
      // A negative count is refused before Allocate runs, so the current pool and ground survive.
      // Zero is accepted and empties the pool.
      if (value < 0) {
        GFX_RefuseParameter(number, "sand grain count below 0");
        return;
      }
      Allocate(s, value);
      break;
    case 22101:
      s->l_Material = value;
      break;
    case 22102:
      s->l_Spare = value;
      break;
    default:
      break;
  }
}

void GFX_SandGenerator_Setf(void* data, int32_t number, void*, float value) {
  auto* s = static_cast<GFX_tdst_SandGenerator_*>(data);
  switch (number) {
    case 22000:
      s->f_SizeMin = value;
      break;
    case 22001:
      s->f_SizeMax = value;
      break;
    case 22002:
      s->f_Gravity = value;
      break;
    case 22003:
      s->f_Period = value;
      break;
    case 22004:
      s->f_Ground = value;
      break;
    case 22005:
      s->f_Lifetime = value;
      break;
    default:
      break;
  }
}

// Emits one grain per elapsed period, several in one call if the clock has run past more than one.
// With a period of 0.25, a next emission of 0 and a clock of 0.5, grains go out for 0, 0.25 and
// 0.5, and 0.75 stops the loop. If the free slots run out first, f_NextEmission stays behind the
// clock and the overdue grains follow as slots become free.
void GFX_SandGenerator_Generate(GFX_tdst_SandGenerator_* s, const GFX_tdst_List_* node) {
  s->f_Clock += DT();
  if (s->f_NextEmission > s->f_Clock) return;
  const MATH_tdst_Vector_* base = nullptr;
  // Only the owner's translation is used; its rotation turns neither the centre nor the speeds.
  // The position is fixed at birth, so a grain does not follow the owner later.
  if (node != nullptr && (node->flags & GFX_Cuw_Flag_RelativeToOwner) != 0 && node->owner != nullptr &&
      node->owner->pst_GlobalMatrix != nullptr)
    base = &node->owner->pst_GlobalMatrix->T;
  for (int32_t i = 0; i < s->l_NbGrains; ++i) {
    GFX_tdst_SandGrain_& g = s->dst_Grains[i];
    if (g.uw_Free == 0) continue;
    g.st_Pos = s->st_Center;
    if (base != nullptr) MATH_AddEqualVector(&g.st_Pos, base);
    g.st_Speed.x = GFX_f_Rand(s->st_DirMin.x, s->st_DirMax.x);
    g.st_Speed.y = GFX_f_Rand(s->st_DirMin.y, s->st_DirMax.y);
    g.st_Speed.z = GFX_f_Rand(s->st_DirMin.z, s->st_DirMax.z);
    g.uw_Rotation = 0;
    g.f_Size = GFX_f_Rand(s->f_SizeMin, s->f_SizeMax);
    g.f_Age = 0.0f;
    g.uw_Free = 0;
    g.f_FallSpeed = 0.0f;
    s->f_NextEmission += s->f_Period;
    if (s->f_NextEmission > s->f_Clock) return;
  }
}

// Advances the live grains by one step. Age is tested before it grows, so a grain is freed on the
// step after it passes the lifetime.
void GFX_SandGenerator_Mecanic(GFX_tdst_SandGenerator_* s, float dt) {
  for (int32_t i = 0; i < s->l_NbGrains; ++i) {
    GFX_tdst_SandGrain_& g = s->dst_Grains[i];
    if (g.uw_Free != 0) continue;
    if (g.f_Age > s->f_Lifetime) {
      g.uw_Free = 1;
      continue;
    }
    MATH_tdst_Vector_ m = g.st_Speed;
    // The fall speed is kept apart from st_Speed and gravity is added after this step's speed is
    // taken, so it acts from the next step on. Gravity adds to z, so a negative value pulls down.
    m.z += g.f_FallSpeed;
    g.f_FallSpeed += s->f_Gravity * dt;
    g.st_Pos.x += m.x * dt;
    g.st_Pos.y += m.y * dt;
    g.st_Pos.z += m.z * dt;
    if (s->f_Ground >= g.st_Pos.z) {
      g.st_Pos.z = s->f_Ground;
      // The bounce reverses the fall and keeps a tenth of it: -10 becomes 1. The emitted speed is
      // halved on all three axes at each contact.
      g.f_FallSpeed = -g.f_FallSpeed * 0.1f;
      MATH_ScaleEqualVector(&g.st_Speed, 0.5f);
    }
    g.f_Age += dt;
  }
}

int32_t GFX_i_SandGenerator_Render(GFX_tdst_List_* node) {
  auto* s = static_cast<GFX_tdst_SandGenerator_*>(node->data);
  GFX_SandGenerator_Generate(s, node);
  int32_t live = 0;
  for (int32_t i = 0; i < s->l_NbGrains; ++i) live += s->dst_Grains[i].uw_Free == 0;
  s->l_Live = live;
  if (live == 0) return 1;

  const auto n = static_cast<uint32_t>(live);
  // A grain takes four corners and two triangles and all share four UVs, so the limit of 16383
  // grains means 65532 corners and 32766 triangles.
  if (n <= kMaxDrawn) GFX_NeedGeom(4 * n, 4, 2 * n, 1);
  GEO_tdst_Object_* geo = GFX_gpst_Geo;
  GDInterface* d = GDInterface::GetCurrent();
  if (d != nullptr && n <= kMaxDrawn && GFX_b_ScratchHolds(4 * n, 4, 2 * n)) {
    GFX_SetSpriteUVs();
    geo->dst_Element[0].l_MaterialId = static_cast<int16_t>(s->l_Material);
    const MATH_tdst_Vector_ a = d->st_Camera.st_Matrix.I, b = d->st_Camera.st_Matrix.J;
    uint32_t drawn = 0;
    for (int32_t i = 0; i < s->l_NbGrains; ++i) {
      const GFX_tdst_SandGrain_& g = s->dst_Grains[i];
      if (g.uw_Free != 0) continue;
      // The counter advances for live grains only, which packs the sprites without gaps although
      // the pool has free slots in between.
      GFX_SetSprite(drawn++, g.st_Pos, a, b, g.f_Size, GFX_Cul_SandColor);
    }
    if (node->owner == nullptr || node->owner->uc_InView != 0) GFX_DrawScratch(0x20 | 0x100, 0x800);
  }

  if (GFX_b_EngineRunning()) {
    float t = DT();
    // A long frame is cut into steps of at most 0.02 s: 0.05 s runs as 0.02, 0.02 and about 0.01.
    while (t > kStep) {
      GFX_SandGenerator_Mecanic(s, kStep);
      t -= kStep;
    }
    GFX_SandGenerator_Mecanic(s, t);
  }
  return 1;
}

void GFX_SandGenerator_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_SandGenerator_Create;
  row->pfni_Render = &GFX_i_SandGenerator_Render;
  row->pfn_Destroy = &GFX_SandGenerator_Destroy;
  row->pfn_Seti = &GFX_SandGenerator_Seti;
  row->pfn_Setf = &GFX_SandGenerator_Setf;
  row->pst_Floats = kOwnFloats;
  row->pst_Ints = kOwnInts;
}
