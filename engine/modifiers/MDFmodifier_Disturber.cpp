/*
 * Turns the owner's movement between two runs of Apply into a disturbance strength and hands it to
 * particle generators and grass. Unapply does the one-time setup, and Apply does nothing until
 * that has succeeded. The number of points chosen there, with the random mode and the owner's
 * solid, decides which way Apply measures. Each way takes the movement as old point minus new
 * point, so dst_Points must survive from one run to the next.
 */
#include "engine/modifiers/MDFmodifier_Disturber.h"

#include <cmath>
#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/RandomManager.h"
#include "engine/base/TAB.h"
#include "engine/modifiers/MDFhierarchy.h"
#include "engine/modifiers/MDFmodifier_CharacterFXBeam.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/PAGDispersion.h"
#include "graphics/effects/PAGstruct.h"

using namespace MDF_hierarchy;

namespace {

constexpr uint32_t kParticleGenerator = 11;
constexpr uint32_t kDisturbersAct = 0x80;
constexpr uint8_t kSliceFlag = 0x4;

bool HasSkeleton(OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Anim) == 0 || o->pst_Base == nullptr) return false;
  auto* anim = static_cast<ANI_st_GameObjectAnim_*>(o->pst_Base->pst_Visu);
  return anim != nullptr && anim->pst_Skeleton != nullptr && anim->pst_Skeleton->pst_AllObjects != nullptr &&
         TAB_ul_PFtable_GetNbElems(anim->pst_Skeleton->pst_AllObjects) >= 1;
}

DYN_tdst_Dyna_* Dyna(OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Dyna) == 0 || o->pst_Base == nullptr) return nullptr;
  return o->pst_Base->pst_Dyna;
}

// The strength of a movement d, with the boost for a mostly vertical one.
float Strength(float scale, const MATH_tdst_Vector_& d, float boost, bool minimum) {
  float s = scale * MATH_f_NormVector(&d);
  const float z = std::fabs(d.z);
  // Vertical means z exceeds twice x and twice y, each taken alone. With scale 1 and a pure
  // vertical move of 0.1, boost 50 with the minimum gives 0.1 + 50 + 5 = 55.1, while boost 5
  // without it gives 0.1 + 0.5 = 0.6. The 0.0001 floor keeps tiny vertical jitter from earning the
  // flat 50.
  if (z > 2.0f * std::fabs(d.x) && z > 2.0f * std::fabs(d.y) && (!minimum || z > 0.0001f))
    s += (minimum ? 50.0f : 0.0f) + boost * scale * z;
  return s;
}

void RegisterOnParticles(MDF_Disturber* m, OBJ_tdst_GameObject_* owner, const MATH_tdst_Vector_& d) {
  _PAG_tdst_Disturber rec{};
  rec.st_Pos = owner->pst_GlobalMatrix->T;
  rec.f_DirX = d.x;
  rec.f_DirY = d.y;
  rec.f_Kind = static_cast<float>(m->l_OneShot);
  // Spent as soon as it is copied, before a world or generator is looked up, so it goes even when
  // the owner stands in no generator.
  m->l_OneShot = 0;
  rec.f_Strength = m->df_Strengths[0];
  // Ties each position in af_Particle to a field of the record. Load fills the array in file
  // order, so reordering this table changes the meaning of existing data.
  float* const params[MDF_Cl_DisturberParticleParams] = {
      &rec.f_Radius,       &rec.f_PushAhead, &rec.f_RotationAhead, &rec.f_SidePush,
      &rec.f_SideRotation, &rec.f_RingInner, &rec.f_RingOuter};
  for (int i = 0; i < MDF_Cl_DisturberParticleParams; ++i) *params[i] = m->af_Particle[i];
  // A slice takes its direction from the owner's K axis instead of its movement, and its kind of
  // -1 replaces the one-shot value set above.
  if ((owner->uc_LoadedB & kSliceFlag) != 0) {
    rec.f_DirX = owner->pst_GlobalMatrix->K.x;
    rec.f_DirY = owner->pst_GlobalMatrix->K.y;
    rec.f_Kind = -1.0f;
    rec.st_SliceNormal = owner->pst_GlobalMatrix->I;
  }
  // The current world's particle table: a world merged into the super world keeps no table of its own,
  // so the owner's world is only the fallback while the shell has not filled its hooks.
  const MDF_tdst_ObjectFXHooks_* hooks = MDF_pst_GetObjectFXHooks();
  WOR_tdst_World_* world =
      hooks != nullptr && hooks->pfnp_CurrentWorld != nullptr ? hooks->pfnp_CurrentWorld() : nullptr;
  if (world == nullptr) world = owner->pst_World;
  if (world == nullptr) return;
  const MATH_tdst_Vector_& at = owner->pst_GlobalMatrix->T;
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(&world->st_ParticleObjects, [&](OBJ_tdst_GameObject_* o) {
    if ((o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr || o->pst_BV == nullptr ||
        o->pst_GlobalMatrix == nullptr)
      return;
    auto* visu = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
    // The type test has to come before the cast below, since only a particle generator's object
    // can be read as a PAG_tdst_Struct_.
    if (visu == nullptr || visu->pst_Object == nullptr || visu->pst_Object->i_Type != kParticleGenerator)
      return;
    auto* definition = reinterpret_cast<PAG_tdst_Struct_*>(visu->pst_Object);
    auto* buffers = static_cast<PAG_tdst_Buffers_*>(visu->p_ParticleBuffers);
    if ((definition->ul_Options & kDisturbersAct) == 0 || buffers == nullptr ||
        buffers->pst_Generators == nullptr)
      return;
    const MATH_tdst_Vector_& p = o->pst_GlobalMatrix->T;
    const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
    // The box is shifted by the generator's position but not rotated, and its faces count as
    // inside. A generator at x = 10 with bounds -2 and 2 accepts an owner from x = 8 to x = 12.
    if (at.x < p.x + bv->st_GMin.x || at.x > p.x + bv->st_GMax.x || at.y < p.y + bv->st_GMin.y ||
        at.y > p.y + bv->st_GMax.y || at.z < p.z + bv->st_GMin.z || at.z > p.z + bv->st_GMax.z)
      return;
    for (int32_t i = 0; i < buffers->l_NbSlots; ++i)
      if (buffers->pst_Generators[i].l_Id != 0)
        PAG_RegisterDisturber(&buffers->pst_Generators[i], owner, &rec);
  });
}

}  // namespace

MDF_Disturber::MDF_Disturber(OBJ_tdst_GameObject_* owner, MDF_Disturber* source) : MDF_Modifier(owner) {
  // Only settings are copied. The point buffers, prepared mark, timer and one-shot value keep
  // their defaults, so the copy allocates its own buffers in Unapply; sharing the pointers would
  // free them twice.
  if (source == nullptr) return;
  f_Scale = source->f_Scale;
  l_RandomMode = source->l_RandomMode;
  f_RandomAmplitude = source->f_RandomAmplitude;
  f_RandomPeriod = source->f_RandomPeriod;
  l_GrassWord = source->l_GrassWord;
  st_GrassVector = source->st_GrassVector;
  std::memcpy(af_Grass, source->af_Grass, sizeof af_Grass);
  l_ParticleMode = source->l_ParticleMode;
  std::memcpy(af_Particle, source->af_Particle, sizeof af_Particle);
  st_Grass = source->st_Grass;
  st_Grass.ul_Contact = st_Grass.ul_PreviousContact = 0;
  l_GrassFlag = source->l_GrassFlag;
}

// Host: the console left the grass records alone when the loader thread freed a disturber; here threads
// run one at a time, so the records go on every thread and none outlives its modifier.
MDF_Disturber::~MDF_Disturber() {
  if (st_Grass.ul_Switch != 0) GRA_RemoveDisturber(this);
  _MEM_Free(dst_Points);
  _MEM_Free(df_Strengths);
}

uint32_t MDF_Disturber::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32();
  f_Scale = r.F32();
  // The blocks add up with the version: version 1 holds only the scale, and version 9 holds all
  // but the last block. Each field must be read in file order, because the reader has no other way
  // to find the next one.
  if (version >= 2) {
    l_RandomMode = r.S32();
    f_RandomAmplitude = r.F32();
    f_RandomPeriod = r.F32();
    l_GrassFlag = 0;
    st_Grass.ul_Switch = 0;
  }
  if (version == 2) r.Skip(10 * 4);
  if (version >= 3) {
    l_GrassWord = r.S32();
    r.Vec(&st_GrassVector);
    // One-based positions in af_Grass, in file order: the first float read lands in af_Grass[1],
    // the second in af_Grass[0], the sixth in af_Grass[8].
    static const int kOrder[MDF_Cl_DisturberGrassFloats] = {2, 1, 3, 4, 5, 9, 7, 6, 8};
    for (int field : kOrder) af_Grass[field - 1] = r.F32();
  }
  if (version >= 8) {
    l_ParticleMode = r.S32();
    // The seven floats are in the file only when the mode is not zero; reading them regardless
    // would shift every later field.
    if (l_ParticleMode != 0)
      for (float& f : af_Particle) f = r.F32();
  }
  if (version >= 9) l_GrassFlag = r.U32() != 0 ? 1 : 0;
  if (version >= 11) {
    st_Grass.ul_Switch = r.U32();
    st_Grass.f_Radius = r.F32();
    st_Grass.f_ValueA = r.F32();
    st_Grass.ul_Word = r.U32();
    st_Grass.f_ValueB = r.F32();
    st_Grass.f_HeightOffset = r.F32();
  }
  return r.Result();
}

void MDF_Disturber::Unapply(GEO_tdst_Object_*) {
  OBJ_tdst_GameObject_* o = pst_GO;
  if (l_Prepared != 0 || o == nullptr) return;
  const bool dyna = (o->ul_IdentityFlags & OBJ_IdFlag_Dyna) != 0;
  // Three points serve a dynamic object with a skeleton, or a non-dynamic one without random mode;
  // the rest get one. Apply tests the count before the random mode, so a dynamic object with a
  // skeleton never takes random strengths.
  const bool three = (dyna && (o->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0 && HasSkeleton(o)) ||
                     (!dyna && l_RandomMode == 0);
  const int32_t n = three ? 3 : 1;
  dst_Points = static_cast<MATH_tdst_Vector_*>(_MEM_p_Alloc(n * sizeof(MATH_tdst_Vector_), nullptr));
  df_Strengths = static_cast<float*>(_MEM_p_Alloc(n * sizeof(float), nullptr));
  // If either allocation fails both are dropped and l_Prepared stays 0, so Apply remains idle and
  // the next Unapply tries again.
  if (dst_Points == nullptr || df_Strengths == nullptr) {
    _MEM_Free(dst_Points);
    _MEM_Free(df_Strengths);
    dst_Points = nullptr;
    df_Strengths = nullptr;
    return;
  }
  std::memset(dst_Points, 0, n * sizeof(MATH_tdst_Vector_));
  std::memset(df_Strengths, 0, n * sizeof(float));
  l_NbPoints = n;
  l_Prepared = 1;
}

void MDF_Disturber::Apply(GEO_tdst_Object_*) {
  OBJ_tdst_GameObject_* o = pst_GO;
  if (l_Prepared == 0 || o == nullptr || o->pst_GlobalMatrix == nullptr) return;
  const MATH_tdst_Matrix_* m = o->pst_GlobalMatrix;
  const MATH_tdst_Vector_ O = m->T;
  MATH_tdst_Vector_ d;
  DYN_tdst_Dyna_* dyna = Dyna(o);
  if (l_NbPoints == 3) {
    // Must be taken before the points are overwritten below. All three points then share one
    // strength and form a small triangle at the owner's height.
    MATH_SubVector(&d, &dst_Points[0], &O);
    const float s = Strength(f_Scale, d, 50.0f, true);
    dst_Points[0] = O;
    dst_Points[1] = {O.x - 0.05f, O.y - 0.05f, O.z};
    dst_Points[2] = {O.x + 0.05f, O.y - 0.05f, O.z};
    for (int i = 0; i < 3; ++i) df_Strengths[i] = s;
  } else if (l_RandomMode != 0) {
    f_RandomTimer += FrameTime();
    // Returning here also skips the particle and grass calls, so a random disturber acts once per
    // period. With a period of 0.5, a timer going from 0.48 to 0.51 fires and carries 0.01 over.
    // The stored point moves only on firing, so d spans the whole interval.
    if (!(f_RandomTimer > f_RandomPeriod)) return;
    f_RandomTimer -= f_RandomPeriod;
    MATH_SubVector(&d, &dst_Points[0], &O);
    df_Strengths[0] =
        RandomManager::Instance()->RandFloat(RandomManager::Local, -f_RandomAmplitude, f_RandomAmplitude);
    dst_Points[0] = O;
  } else if (dyna != nullptr && dyna->pst_Solid != nullptr) {
    const DYN_tdst_Solid_* solid = dyna->pst_Solid;
    MATH_tdst_Vector_ local = solid->st_CenterOfMass;
    const float zx = std::fabs(m->I.z), zy = std::fabs(m->J.z), zz = std::fabs(m->K.z);
    // Picks the local axis closest to world vertical; on a tie the earlier axis wins.
    const int axis = zx >= zy && zx >= zz ? 0 : (zy >= zz ? 1 : 2);
    const float inertia[3] = {solid->st_I.I.x, solid->st_I.J.y, solid->st_I.K.z};
    // Adding the moments about the other two axes and taking away this one leaves the mass spread
    // along the axis itself. For a uniform box 2 long on it, spread is 1 and half is 0.5. A spread
    // of zero or less is kept away from the square root.
    const float spread =
        1.5f * dyna->f_InvMass * (inertia[(axis + 1) % 3] + inertia[(axis + 2) % 3] - inertia[axis]);
    const float half = spread > 0.0f ? 0.5f * std::sqrt(spread) : 0.0f;
    // The sign shifts the point towards the end with the lower world z, whichever way the axis
    // points. The indexing from local.x relies on x, y and z lying next to each other.
    const float z = axis == 0 ? m->I.z : (axis == 1 ? m->J.z : m->K.z);
    (&local.x)[axis] += z > 0.0f ? -half : half;
    MATH_tdst_Vector_ point;
    MATH_TransformVertex(&point, m, &local);
    // Measured at the shifted point rather than the origin, so a solid that tips over in place
    // still counts as moving.
    MATH_SubVector(&d, &dst_Points[0], &point);
    df_Strengths[0] = Strength(f_Scale, d, 5.0f, false);
    dst_Points[0] = point;
  } else {
    // One point, no random mode and no solid to measure: the origin's own movement is used.
    MATH_SubVector(&d, &dst_Points[0], &O);
    df_Strengths[0] = Strength(f_Scale, d, 5.0f, false);
    dst_Points[0] = O;
  }
  if (l_ParticleMode != 0) RegisterOnParticles(this, o, d);
  if (st_Grass.ul_Switch != 0) GRA_DisturbGrass(o, this, &st_Grass);
}
