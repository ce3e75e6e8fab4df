/*
 * Pushes particles aside by the disturbers gathered on a generator slot. Records are copied into a
 * list the slot owns; the disperse step walks that list for one particle, picks a rule by the sign
 * of each record's kind and sums the pushes in one vector. The rules write the rotation
 * disturbance directly and may start the particle's death phase. The damper then shrinks both
 * disturbances with time. Records are appended until the list is full, so it has to be deleted
 * before a new set is gathered.
 */
#include "graphics/effects/PAGDispersion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/MATHvector.h"
#include "framework/MEMdyn.h"
#include "graphics/display/COLOR.h"

void PAG_RegisterDisturber(PAG_tdst_Generator_* g, OBJ_tdst_GameObject_*, _PAG_tdst_Disturber* d) {
  if (g == nullptr || d == nullptr) return;
  if (g->pst_Disturbers == nullptr) {
    auto* list = static_cast<_PAG_tdst_DisturberData*>(_MEM_p_Alloc(sizeof(_PAG_tdst_DisturberData), "PAG_Dist"));
    if (list == nullptr) return;
    // The count is read just below, so a new list has to start at 0.
    std::memset(static_cast<void*>(list), 0, sizeof *list);
    g->pst_Disturbers = list;
  }
  _PAG_tdst_DisturberData* list = g->pst_Disturbers;
  if (list->uw_Count >= PAG_Cl_MaxDisturbers) return;
  list->ast_Disturbers[list->uw_Count++] = *d;
}

void PAG_DeleteGeneratorDisturberData(PAG_tdst_Generator_* g) {
  if (g == nullptr || g->pst_Disturbers == nullptr) return;
  _MEM_Free(g->pst_Disturbers);
  // Null makes the next registration allocate a new, empty list, and a second delete do nothing.
  g->pst_Disturbers = nullptr;
}

namespace {

// The horizontal offset from the disturber to the particle.
MATH_tdst_Vector_ Offset(const PAG_tdst_P_* p, const _PAG_tdst_Disturber* d) {
  return {p->st_Pos.x - d->st_Pos.x, p->st_Pos.y - d->st_Pos.y, 0.0f};
}

// A particle whose phase ends within dt is left to end it. Several disturbers may reach this in
// one pass; after the first, the death flag makes the later calls return.
void MayDie(PAG_tdst_P_* p, PAG_tdst_P_ExtraInfo_* e, PAG_tdst_Struct_* s, float dt) {
  if (p->f_PhaseLeft > dt && (s->ul_Options & PAG_Option_DisturbedDies) != 0) PAG_ParticleDeathPhase(p, e, s);
}

}  // namespace

void PAG_ParticleApplyForces(PAG_tdst_P_* p, PAG_tdst_P_ExtraInfo_* e, PAG_tdst_Struct_* s,
                             _PAG_tdst_Disturber* d, float dt, MATH_tdst_Vector_* push) {
  MATH_tdst_Vector_ u = {d->f_DirX, d->f_DirY, 0.0f};
  MATH_NormalizeEqualAnyVector(&u);
  MATH_tdst_Vector_ r = Offset(p, d);
  const float q = r.x * r.x + r.y * r.y;
  // The squared distance is compared with the radius itself, as the modifier fills it.
  if (q > d->f_Radius) return;
  const float dist = std::sqrt(q);
  MATH_NormalizeEqualAnyVector(&r);
  const float c = MATH_f_DotProduct(&u, &r);
  // c is the cosine between the heading and the direction to the particle: above 0 the particle
  // lies in the half ahead. Behind, c must be under -0.8, a wake of about 37 degrees to either
  // side of straight back.
  if (c > 0.0f) {
    if (dist < 1.92f) {
      const float f =
          std::min((1.92f - dist) * d->f_Strength * d->f_PushAhead * s->f_DisturberPush, s->f_PushCapAhead);
      push->x += r.x;
      push->y += r.y;
      e->f_RotationDisturbance = f * d->f_RotationAhead;
      MayDie(p, e, s, dt);
    }
    return;
  }
  const float m = std::sqrt(dist);  // the fourth root of q
  if (m < d->f_RingInner || m > d->f_RingOuter || !(c < -0.8f)) return;
  // The sign tells the side of the track, and the push goes further to that side. With heading (0,
  // 1) and r = (0.1, -1), crossZ is -0.1 and the push points along (1, 0).
  const float crossZ = u.x * r.y - u.y * r.x;
  const float sx = crossZ < 0.0f ? u.y : -u.y;
  const float sy = crossZ < 0.0f ? -u.x : u.x;
  const float f = std::min(m * d->f_Strength * d->f_SidePush * s->f_DisturberPush, s->f_PushCapAside);
  push->x += sx * f;
  push->y += sy * f;
  e->f_RotationDisturbance = f * d->f_SideRotation;
  MayDie(p, e, s, dt);
}

void PAG_ParticleApplyForcesExplosion(PAG_tdst_P_* p, PAG_tdst_P_ExtraInfo_* e, PAG_tdst_Struct_* s,
                                      _PAG_tdst_Disturber* d, float dt, MATH_tdst_Vector_* push) {
  const MATH_tdst_Vector_ r = Offset(p, d);
  const float q = r.x * r.x + r.y * r.y;
  const float R = d->f_Kind;
  // At the rim, q = 11R, the factor is 275 / 11 = 25; it reaches the cap of 750 once q falls to
  // about 0.37R. A NaN distance leaves here too.
  if (!(q <= 11.0f * R)) return;
  // A particle at the centre gets an infinite push that the cap brings to 750.
  const float f = q > 0.0f ? std::min(275.0f * R / q, 750.0f) : 750.0f;
  push->x += r.x * f;
  push->y += r.y * f;
  e->f_RotationDisturbance = f * d->f_RotationAhead;
  MayDie(p, e, s, dt);
}

void PAG_ParticleApplyForcesSlice(PAG_tdst_P_* p, PAG_tdst_P_ExtraInfo_* e, PAG_tdst_Struct_* s,
                                  _PAG_tdst_Disturber* d, float dt, MATH_tdst_Vector_* push) {
  const MATH_tdst_Vector_ r = Offset(p, d);
  const float q = r.x * r.x + r.y * r.y;
  if (!(q <= 3.0f)) return;
  const MATH_tdst_Vector_& n = d->st_SliceNormal;
  MATH_tdst_Vector_ v;
  MATH_SubVector(&v, &d->st_Pos, &p->st_Pos);
  // a1 is the signed distance to the blade's plane for a unit normal, so foot is the particle
  // projected on that plane. It must lie ahead of the blade and within 2 units of the particle.
  const float a1 = MATH_f_DotProduct(&v, &n);
  MATH_tdst_Vector_ foot;
  MATH_AddScaleVector(&foot, &p->st_Pos, &n, a1);
  MATH_tdst_Vector_ ahead;
  MATH_SubVector(&ahead, &foot, &d->st_Pos);
  const MATH_tdst_Vector_ dir = {d->f_DirX, d->f_DirY, d->f_Kind};
  const float a2 = MATH_f_DotProduct(&ahead, &dir);
  if (!(a2 > 0.0f) || std::fabs(a1) > 2.0f) return;
  MATH_tdst_Vector_ away;
  // a1 is negative on the side the normal points to, so -a1 gives the direction from the plane
  // towards the particle on either side.
  MATH_ScaleVector(&away, &n, -a1);
  MATH_NormalizeEqualAnyVector(&away);
  const float den = q * a1 * a1;
  // The cap of 400 is reached when den drops to 0.05, which limits the rotation below to 0.6.
  const float f = den > 0.0f ? std::min(20.0f / den, 400.0f) : 400.0f;
  push->x += away.x * f;
  push->y += away.y * f;
  e->f_RotationDisturbance = 0.0015f * f;
  MayDie(p, e, s, dt);
}

void PAG_ParticleDisperse(PAG_tdst_P_* p, _PAG_tdst_DisturberData* list, PAG_tdst_P_ExtraInfo_* e,
                          PAG_tdst_Struct_* s, float dt) {
  if (p == nullptr || list == nullptr || e == nullptr || s == nullptr) return;
  MATH_tdst_Vector_ push = {0.0f, 0.0f, 0.0f};
  bool applied = false;
  const int32_t count = std::min<int32_t>(list->uw_Count, PAG_Cl_MaxDisturbers);
  for (int32_t k = 0; k < count; ++k) {
    _PAG_tdst_Disturber* d = &list->ast_Disturbers[k];
    if (d->f_Kind < 0.0f) {
      if (!(d->f_Strength > 0.0f)) continue;
      PAG_ParticleApplyForcesSlice(p, e, s, d, dt, &push);
    } else if (d->f_Kind > 0.0f) {
      PAG_ParticleApplyForcesExplosion(p, e, s, d, dt, &push);
    } else {
      MATH_tdst_Vector_ r;
      MATH_SubVector(&r, &p->st_Pos, &d->st_Pos);
      // This test is a full 3D one, height included, while the rule it admits to measures on the
      // ground plane.
      const bool inside = MATH_f_SqrNormVector(&r) <= d->f_Radius * d->f_Radius;
      if (!inside || !(d->f_Strength > 0.0f)) continue;
      PAG_ParticleApplyForces(p, e, s, d, dt, &push);
    }
    applied = true;
  }
  if (applied) MATH_AddEqualVector(&e->st_Disturbance, &push);
}

void PAG_ParticleDeathPhase(PAG_tdst_P_* p, PAG_tdst_P_ExtraInfo_* e, PAG_tdst_Struct_* s) {
  if (p == nullptr || e == nullptr || s == nullptr || (p->ul_Flags & PAG_P_Death) != 0) return;
  const uint32_t life = s->aul_Colors[0], death = s->aul_Colors[1], birth = s->aul_Colors[2];
  if ((p->ul_Flags & PAG_P_Birth) != 0) {
    // Part of the birth phase already passed: 0.5 s left of 2 s gives 0.75.
    const float t = 1.0f - p->f_PhaseLeft * p->f_InvPhase;
    uint32_t c = COLOR_ul_Blend(birth, life, t);
    if ((s->ul_Flags & PAG_Flag_BirthFade) != 0) {
      const uint32_t m = COLOR_ul_Mul(c, t);
      c = (s->ul_Flags & PAG_Flag_FadeAllChannels) != 0 ? m : ((c & 0x00FFFFFFu) | (m & 0xFF000000u));
    }
    e->ul_Color = c;
  } else {
    e->ul_Color = COLOR_ul_Blend(death, life, p->f_PhaseLeft * p->f_InvPhase);
  }
  p->ul_Flags = (p->ul_Flags & ~PAG_P_Birth) | PAG_P_Death | PAG_P_DeathColorCaptured;
  p->f_PhaseLeft =
      s->f_DeathMin + (s->f_DeathMax - s->f_DeathMin) * static_cast<float>(std::rand()) / 32767.0f;
  p->f_InvPhase = p->f_PhaseLeft > 0.0f ? 1.0f / p->f_PhaseLeft : 0.0f;
}

void PAG_ParticleMotionDamper(PAG_tdst_P_* p, PAG_tdst_P_ExtraInfo_* e, PAG_tdst_Struct_* s, float dt) {
  if (p == nullptr || e == nullptr || s == nullptr) return;
  // exp(log(base) * dt) is base to the power dt, so the result does not depend on the frame rate:
  // a base of 0.25 halves the push in half a second.
  if (e->st_Disturbance.x != 0.0f || e->st_Disturbance.y != 0.0f)
    MATH_ScaleEqualVector(&e->st_Disturbance, std::exp(std::log(s->f_DisturbDamping) * dt));
  if (e->f_RotationDisturbance > 0.0001f)
    e->f_RotationDisturbance *= std::exp(std::log(s->f_DisturbRotationDamping) * dt);
}
