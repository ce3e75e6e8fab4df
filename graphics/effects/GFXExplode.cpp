/*
 * Runs one particle explosion per node: each render call emits, counts and draws the particles,
 * then simulates them. Emission fills free slots of a fixed array, the simulation frees them again
 * at the end of their colour phases, and the draw skips slots that are free and have a zero
 * colour. The call returns 0 once no particle is alive and none is left to emit. Parameters arrive
 * by number through the two setters; setting the particle count replaces the array and resets the
 * ground. The age factors are one table shared by the explosions, so creating one changes the
 * ageing of those already running.
 */
#include "graphics/effects/GFXExplode.h"

#include <cstring>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/LIGHT.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"
#include "platform/crt/crt.h"

float fTimeRandomFactors[256];

namespace {

constexpr float kStep = 0.02f;
constexpr float kDiagonal = 0.70710677f;

GFX_tdst_Param_ Own() { return {0, GFX_Param_Own}; }
const GFX_tdst_Param_ kOwn20[20] = {Own(), Own(), Own(), Own(), Own(), Own(), Own(), Own(), Own(), Own(),
                                    Own(), Own(), Own(), Own(), Own(), Own(), Own(), Own(), Own(), Own()};

float DT() { return CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f; }

// An inverse duration; a zero duration gives 0 so that the phase's blend factor stays finite.
float Inverse(float d) { return d != 0.0f ? 1.0f / d : 0.0f; }

void Allocate(GFX_tdst_Explode_* e, int32_t n) {
  _MEM_Free(e->dst_Particles);
  e->dst_Particles = nullptr;
  e->l_NbParticles = 0;
  if (n > 0) {
    // The product is taken in 64 bits, since a 32-bit one could wrap and give an array shorter
    // than n.
    const uint64_t bytes = uint64_t(n) * sizeof(GFX_tdst_ExplodeParticle_);
    auto* p = bytes <= 0x7FFFFFFFu ? static_cast<GFX_tdst_ExplodeParticle_*>(
                                         _MEM_p_Alloc(static_cast<uint32_t>(bytes), "GFX_Explode"))
                                   : nullptr;
    if (p != nullptr) {
      std::memset(p, 0, static_cast<size_t>(bytes));
      // A zeroed slot would read as live, so each is marked free.
      for (int32_t i = 0; i < n; ++i) p[i].uw_Free = 1;
      e->dst_Particles = p;
      e->l_NbParticles = n;
    }
    // Host: an array that cannot be allocated leaves the effect without slots.
  }
  // Puts the ground out of reach. A ground height set before the particle count is lost here, so
  // 13100 has to come before 13011.
  e->f_Ground = -1e11f;
}

const MATH_tdst_Vector_* OwnerPosition(const GFX_tdst_List_* node) {
  if (node == nullptr || (node->flags & GFX_Cuw_Flag_RelativeToOwner) == 0 || node->owner == nullptr ||
      node->owner->pst_GlobalMatrix == nullptr)
    return nullptr;
  return &node->owner->pst_GlobalMatrix->T;
}

}  // namespace

void* GFX_Explode_Create(OBJ_tdst_GameObject_*) {
  auto* e = static_cast<GFX_tdst_Explode_*>(_MEM_p_Alloc(sizeof(GFX_tdst_Explode_), "GFX_Explode"));
  if (e == nullptr) return nullptr;
  std::memset(e, 0, sizeof *e);
  for (float& f : fTimeRandomFactors) f = static_cast<float>(crt::rand()) / 32767.0f;
  return e;
}

void GFX_Explode_Seti(void* data, int32_t number, void*, int32_t value) {
  auto* e = static_cast<GFX_tdst_Explode_*>(data);
  switch (number) {
    case 13100:
      if (value < 0) {
        GFX_RefuseParameter(number, "explosion particle count below 0");
        return;
      }
      Allocate(e, value);
      break;
    case 13101:
      e->l_Material = value;
      break;
    case 13102:
      e->l_Spare = value;
      break;
    case 13103:
      e->ul_Color1 = static_cast<uint32_t>(value);
      break;
    case 13104:
      e->ul_Color2 = static_cast<uint32_t>(value);
      break;
    case 13105:
      e->ul_Color3 = static_cast<uint32_t>(value);
      break;
    case 13106:
      e->l_LeftToEmit = value;
      break;
    default:
      break;
  }
}

void GFX_Explode_Setf(void* data, int32_t number, void*, float value) {
  auto* e = static_cast<GFX_tdst_Explode_*>(data);
  switch (number) {
    case 13000:
      e->f_GrowthMin = value;
      break;
    case 13001:
      e->f_GrowthMax = value;
      break;
    case 13002:
      // Stored as the part kept: 0.02 becomes 0.98, which the simulation multiplies into the
      // growth in each step.
      e->f_GrowthKeep = 1.0f - value;
      break;
    case 13003:
      e->f_Phase1 = value;
      e->f_Phase1Inv = Inverse(value);
      break;
    case 13004:
      e->f_Phase2 = value;
      e->f_Phase2Inv = Inverse(value);
      break;
    case 13005:
      e->f_SizeMin = value;
      break;
    case 13006:
      e->f_SizeMax = value;
      break;
    case 13007:
      e->f_Gravity = value;
      break;
    case 13008:
      e->f_Period = value;
      break;
    case 13009:
      e->f_SpeedMin = value;
      break;
    case 13010:
      e->f_SpeedMax = value;
      break;
    case 13011:
      e->f_Ground = value;
      break;
    case 13012:
      e->f_AgeSpread = value;
      break;
    default:
      break;
  }
}

void GFX_Explode_Generate(GFX_tdst_Explode_* e, const GFX_tdst_List_* node) {
  e->f_Clock += DT();
  // The due time advances by one period per particle, so a slow frame catches up: with a period of
  // 0.01 and 0.033 s on the clock, the due times 0, 0.01, 0.02 and 0.03 give four particles. With
  // no free slot the due time stands still and the backlog waits.
  if (e->f_NextEmission > e->f_Clock || e->l_LeftToEmit == 0) return;
  const MATH_tdst_Vector_* base = OwnerPosition(node);
  for (int32_t i = 0; i < e->l_NbParticles; ++i) {
    GFX_tdst_ExplodeParticle_& p = e->dst_Particles[i];
    if (p.uw_Free == 0) continue;
    p.st_Pos = e->st_Center;
    // The owner's position is added once, at birth, so a flying particle does not follow the
    // owner.
    if (base != nullptr) MATH_AddEqualVector(&p.st_Pos, base);
    p.ul_Color = e->ul_Color1;
    p.f_Growth = GFX_f_Rand(e->f_GrowthMin, e->f_GrowthMax);
    MATH_tdst_Vector_ v;
    v.x = GFX_f_Rand(e->st_DirMin.x, e->st_DirMax.x);
    v.y = GFX_f_Rand(e->st_DirMin.y, e->st_DirMax.y);
    v.z = GFX_f_Rand(e->st_DirMin.z, e->st_DirMax.z);
    MATH_AddEqualVector(&v, &e->st_CenterSpeed);
    // A zero direction has no length to divide by; it stays zero and the particle starts at rest.
    if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) MATH_NormalizeEqualVector(&v);
    MATH_ScaleEqualVector(&v, GFX_f_Rand(e->f_SpeedMin, e->f_SpeedMax));
    p.st_Speed = v;
    p.uw_Rotation = static_cast<uint16_t>(255.0f * static_cast<float>(crt::rand()) / 32767.0f);
    p.f_Size = GFX_f_Rand(e->f_SizeMin, e->f_SizeMax);
    p.f_Age = 0.0f;
    p.f_FallSpeed = 0.0f;
    p.uw_Free = 0;
    e->f_NextEmission += e->f_Period;
    // A negative count emits on and wraps as the console's did, from the lowest value to the highest.
    e->l_LeftToEmit = static_cast<int32_t>(static_cast<uint32_t>(e->l_LeftToEmit) - 1u);
    if (e->f_NextEmission > e->f_Clock || e->l_LeftToEmit == 0) return;
  }
}

void GFX_Explode_Mecanic(GFX_tdst_Explode_* e, float dt) {
  for (int32_t i = 0; i < e->l_NbParticles; ++i) {
    GFX_tdst_ExplodeParticle_& p = e->dst_Particles[i];
    if (p.uw_Free != 0) continue;
    // With phases of 1 and 2 seconds, an age of 2 gives (2 - 1) x 0.5 = 0.5 in the second branch,
    // halfway from colour 2 to colour 3.
    if (p.f_Age <= e->f_Phase1) {
      p.ul_Color = LIGHT_ul_Interpol2Colors(e->ul_Color1, e->ul_Color2, GFX_f_Unit(p.f_Age * e->f_Phase1Inv));
    } else if (p.f_Age <= e->f_Phase1 + e->f_Phase2) {
      p.ul_Color = LIGHT_ul_Interpol2Colors(e->ul_Color2, e->ul_Color3,
                                            GFX_f_Unit((p.f_Age - e->f_Phase1) * e->f_Phase2Inv));
    } else {
      // Both marks are needed: the render call still counts a free slot while its colour is not 0.
      p.uw_Free = 1;
      p.ul_Color = 0;
    }
    MATH_tdst_Vector_ m;
    // Wind and fall speed are added to this step's motion alone and not to st_Speed, so the
    // damping below does not act on them.
    MATH_AddVector(&m, &p.st_Speed, &e->st_Wind);
    m.z += p.f_FallSpeed;
    p.st_Pos.x += m.x * dt;
    p.st_Pos.y += m.y * dt;
    p.st_Pos.z += m.z * dt;
    if (e->f_Ground >= p.st_Pos.z) {
      p.st_Pos.z = e->f_Ground;
      p.f_FallSpeed = -p.f_FallSpeed * 0.1f;
      MATH_ScaleEqualVector(&p.st_Speed, 0.5f);
    }
    p.f_Size += p.f_Growth * dt;
    // Damping is applied per call and not scaled by dt, so its strength depends on how many steps
    // a frame is cut into.
    p.st_Speed.x *= e->st_Damping.x;
    p.st_Speed.y *= e->st_Damping.y;
    p.st_Speed.z *= e->st_Damping.z;
    p.f_FallSpeed += e->f_Gravity * dt;
    p.f_Growth *= e->f_GrowthKeep;
    // Slots 256 apart share a factor. With a spread of 0.5 and a factor of 0.4 a particle ages 1.2
    // times as fast.
    p.f_Age += dt * (1.0f + e->f_AgeSpread * fTimeRandomFactors[static_cast<uint32_t>(i) & 255u]);
  }
  e->st_Center.x += e->st_CenterSpeed.x * dt;
  e->st_Center.y += e->st_CenterSpeed.y * dt;
  e->st_Center.z += e->st_CenterSpeed.z * dt;
  e->st_CenterSpeed.x *= e->st_CenterDamping.x;
  e->st_CenterSpeed.y *= e->st_CenterDamping.y;
  e->st_CenterSpeed.z *= e->st_CenterDamping.z;
}

int32_t GFX_i_Explode_Render(GFX_tdst_List_* node) {
  auto* e = static_cast<GFX_tdst_Explode_*>(node->data);
  GFX_Explode_Generate(e, node);
  int32_t live = 0;
  // The count sizes the geometry, so this test has to stay the exact opposite of the skip in the
  // drawing loop.
  for (int32_t i = 0; i < e->l_NbParticles; ++i)
    if (e->dst_Particles[i].uw_Free == 0 || e->dst_Particles[i].ul_Color != 0) ++live;
  e->l_Live = live;
  // Returning 1 keeps the node waiting for its next emission. A negative remaining count does so
  // too, and the simulation does not run on this path.
  if (live == 0) return e->l_LeftToEmit != 0 ? 1 : 0;

  const auto n = static_cast<uint32_t>(live);
  // Host: more sprites than 16-bit indices and triangle counts reach are simulated but not drawn.
  constexpr uint32_t kMaxDrawn = 16383;
  // The largest batch, 16383 sprites, uses 65532 points, which 16-bit indices still reach.
  if (n <= kMaxDrawn) GFX_NeedGeom(4 * n, 4, 2 * n, 1);
  GEO_tdst_Object_* g = GFX_gpst_Geo;
  GDInterface* d = GDInterface::GetCurrent();
  if (d != nullptr && g != nullptr && GFX_pul_RLI != nullptr &&
      static_cast<uint32_t>(g->l_NbPoints) == 4 * n && n <= kMaxDrawn &&
      g->dst_Element[0].l_NbTriangles == 2 * n) {
    GFX_SetSpriteUVs();
    g->dst_Element[0].l_MaterialId = static_cast<int16_t>(e->l_Material);
    const MATH_tdst_Vector_ R = d->st_Camera.st_Matrix.I, U = d->st_Camera.st_Matrix.J;
    auto comb = [](const MATH_tdst_Vector_& a, float fa, const MATH_tdst_Vector_& b, float fb) {
      return MATH_tdst_Vector_{a.x * fa + b.x * fb, a.y * fa + b.y * fb, a.z * fa + b.z * fb};
    };
    // Eight directions in 45-degree steps in the camera's plane. The second side axis is two
    // entries on, or 90 degrees: a rotation of 200 gives k = 6 and the pair A[6] and A[0].
    const MATH_tdst_Vector_ A[8] = {
        comb(R, 1, U, 0),  comb(R, kDiagonal, U, kDiagonal),
        comb(R, 0, U, 1),  comb(R, -kDiagonal, U, kDiagonal),
        comb(R, -1, U, 0), comb(R, -kDiagonal, U, -kDiagonal),
        comb(R, 0, U, -1), comb(R, kDiagonal, U, -kDiagonal),
    };
    uint32_t drawn = 0;
    for (int32_t i = 0; i < e->l_NbParticles; ++i) {
      const GFX_tdst_ExplodeParticle_& p = e->dst_Particles[i];
      if (p.uw_Free != 0 && p.ul_Color == 0) continue;
      const uint32_t k = (p.uw_Rotation / 32u) & 7u;
      GFX_SetSprite(drawn++, p.st_Pos, A[k], A[(k + 2) & 7u], p.f_Size, p.ul_Color);
    }
    // An owner out of view hides the sprites; emission and motion go on.
    if (node->owner == nullptr || node->owner->uc_InView != 0) GFX_DrawScratch(0x20 | 0x100, 0x800);
  }

  if (GFX_b_EngineRunning()) {
    float t = DT();
    // A frame of 0.05 s runs as 0.02, 0.02 and 0.01. The last call covers what is left, even 0,
    // and so damps too.
    while (t > kStep) {
      GFX_Explode_Mecanic(e, kStep);
      t -= kStep;
    }
    GFX_Explode_Mecanic(e, t);
  }
  return 1;
}

void GFX_Explode_Destroy(GFX_tdst_List_* node) {
  auto* e = static_cast<GFX_tdst_Explode_*>(node->data);
  // Frees the particle array; the record itself is not released here.
  _MEM_Free(e->dst_Particles);
  e->dst_Particles = nullptr;
  e->l_NbParticles = 0;
}

void GFX_Explode_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Explode_Create;
  row->pfni_Render = &GFX_i_Explode_Render;
  row->pfn_Destroy = &GFX_Explode_Destroy;
  row->pfn_Seti = &GFX_Explode_Seti;
  row->pfn_Setf = &GFX_Explode_Setf;
  row->pst_Floats = kOwn20;
  row->pst_Ints = kOwn20;
}
