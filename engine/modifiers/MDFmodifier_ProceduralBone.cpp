// Procedural bones, the hierarchy helpers of the bone kinds, and the two-segment limb solver.
#include "engine/modifiers/MDFmodifier_ProceduralBone.h"

#include <cmath>

#include "engine/anim/ANI.h"
#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"

namespace {

// Longest father chain followed; a longer one loops.
constexpr uint32_t kMaxChain = 4096;

// One null stands for a null object, a missing hierarchy flag, a missing base and a base without a
// link, so callers need a single test.
OBJ_tdst_HierarchyLink_* Link(const OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr) return nullptr;
  return o->pst_Base->pst_Hierarchy;
}

// The initial matrix when the object has one, else its global matrix.
const MATH_tdst_Matrix_* RestMatrix(OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) != 0 && MDF_ShellHooks().pfnp_GetInitialAbsoluteMatrix != nullptr)
    if (const MATH_tdst_Matrix_* m = MDF_ShellHooks().pfnp_GetInitialAbsoluteMatrix(o)) return m;
  return o->pst_GlobalMatrix;
}

// Axis code 0..5: the row (0 I, 1 J, 2 K) and its sign.
uint32_t AxisRow(uint32_t code) { return code % 3; }
float AxisSign(uint32_t code) { return code % 6 >= 3 ? -1.0f : 1.0f; }

// Writes the rotation rows of m from an aim axis a, a second axis b and the third c = a x b (up to sign)
// so that the frame is right-handed when the two codes name different rows. False when they name the same.
bool SetAxes(MATH_tdst_Matrix_* m, uint32_t aimCode, uint32_t secondCode, const MATH_tdst_Vector_& a,
             const MATH_tdst_Vector_& b, const MATH_tdst_Vector_& c) {
  const uint32_t ra = AxisRow(aimCode), rb = AxisRow(secondCode);
  if (ra == rb) return false;
  const float sa = AxisSign(aimCode), sb = AxisSign(secondCode);
  // The caller passes c = -(a x b) for unit axes. When the two rows follow the cyclic order I, J,
  // K (diff -1 or 2) the third row must be a x b, so the sign flips; otherwise it must be b x a,
  // which c already is. Codes 0 and 1 give diff -1 and sc -1, so K = a x b. Each negated axis
  // reverses the product once more, hence sa * sb.
  float sc = sa * sb;
  const int32_t diff = static_cast<int32_t>(ra) - static_cast<int32_t>(rb);
  if (diff == 2 || diff == -1) sc = -sc;
  MATH_tdst_Vector_ rows[3];
  MATH_ScaleVector(&rows[ra], &a, sa);
  MATH_ScaleVector(&rows[rb], &b, sb);
  MATH_ScaleVector(&rows[3 - ra - rb], &c, sc);
  MATH_Set33Matrix(m, &rows[0], &rows[1], &rows[2]);
  m->lType |= MATH_Ci_Rotation;
  return true;
}

// Where the bone's K line through its origin enters the sphere, along K in the bone's frame; 10000 when
// it misses.
float LineToSphere(const MATH_tdst_Matrix_* bone, const MATH_tdst_Matrix_* sphereBone,
                   const MATH_tdst_Vector_& centre, float radius) {
  MATH_tdst_Vector_ world, q;
  MATH_TransformVertex(&world, sphereBone, &centre);
  MATH_VertexGlobalToLocal(&q, bone, &world);
  // Squared half chord: the radius squared less the squared distance of the centre from the K
  // line. A local centre of (3, 0, 10) with radius 5 gives 16, so the entry lies at 10 - 4 = 6;
  // with z = 2 it lies at -2, behind the bone's origin.
  const float rest = radius * radius - q.x * q.x - q.y * q.y;
  if (!(rest >= 0.0f)) return 10000.0f;
  return q.z - fOptSqrt(rest);
}

constexpr float kTiny = 1e-12f;

// unit(v), false when v has no direction.
bool Unit(MATH_tdst_Vector_* out, const MATH_tdst_Vector_& v) {
  // The length is taken before out is written, so out may be v itself, as in Orient.
  const float sq = MATH_f_SqrNormVector(&v);
  if (!(sq > kTiny)) return false;
  MATH_ScaleVector(out, &v, 1.0f / fNormalSqrt(sq));
  return true;
}

// K along the segment, I = unit(J x segment), J = K x I.
void Orient(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_& segment) {
  MATH_tdst_Vector_ k, i, j;
  // Nothing is written to m until both directions are known: a zero segment, or a J along the
  // segment, leaves the matrix as it was.
  if (!Unit(&k, segment)) return;
  MATH_CrossProduct(&i, &m->J, &segment);
  if (!Unit(&i, i)) return;
  MATH_CrossProduct(&j, &k, &i);
  m->I = i;
  m->J = j;
  m->K = k;
  m->lType |= MATH_Ci_Rotation;
}

}  // namespace

// ---- Hierarchy helpers ----

OBJ_tdst_GameObject_* GAO_MDFGetFather(const OBJ_tdst_GameObject_* object) {
  const OBJ_tdst_HierarchyLink_* l = Link(object);
  return l != nullptr ? l->pst_Father : nullptr;
}

// Builds local(object) x local(father) x ... x global(top ancestor). The global matrices in
// between are not read, so they may be stale; only the top one has to be current.
void GAO_MDFComputeGlobalWhenHie(OBJ_tdst_GameObject_* object) {
  if (GAO_MDFGetFather(object) == nullptr || object->pst_GlobalMatrix == nullptr) return;
  MATH_tdst_Matrix_ acc;
  MATH_SetIdentityMatrix(&acc);
  OBJ_tdst_GameObject_* o = object;
  for (uint32_t guard = 0; guard < kMaxChain && GAO_MDFGetFather(o) != nullptr; ++guard) {
    MATH_tdst_Matrix_ r;
    MATH_MulMatrixMatrix(&r, &acc, &Link(o)->st_LocalMatrix);
    acc = r;
    o = GAO_MDFGetFather(o);
  }
  if (o->pst_GlobalMatrix == nullptr) return;
  MATH_MulMatrixMatrix(object->pst_GlobalMatrix, &acc, o->pst_GlobalMatrix);
}

OBJ_tdst_GameObject_* GAO_MDFGroupGetByRank(OBJ_tdst_Group_* group, uint32_t rank) {
  if (group == nullptr || group->pst_AllObjects == nullptr || group->pst_AllObjects->base == nullptr) return nullptr;
  TAB_tdst_PFtable_* t = group->pst_AllObjects;
  if (rank >= static_cast<uint32_t>(t->next - t->base)) return nullptr;
  void* p = t->base[rank].p;
  return TAB_b_IsAHole(p) ? nullptr : static_cast<OBJ_tdst_GameObject_*>(p);
}

void GAO_MDFComputeLocalWhenHie(OBJ_tdst_GameObject_* object, int32_t mode) {
  OBJ_tdst_HierarchyLink_* l = Link(object);
  if (l == nullptr || l->pst_Father == nullptr || l->pst_Father->pst_GlobalMatrix == nullptr ||
      object->pst_GlobalMatrix == nullptr)
    return;
  MATH_tdst_Matrix_ r, t;
  // As global = local x father, local = global x inverse(father); the father's global matrix has
  // to be up to date before this call.
  MATH_InvertMatrix(&r, l->pst_Father->pst_GlobalMatrix);
  MATH_MulMatrixMatrix(&t, object->pst_GlobalMatrix, &r);
  MATH_tdst_Matrix_* local = &l->st_LocalMatrix;
  if (mode == GAO_MDF_LocalTranslation) {
    local->T = t.T;
  } else {
    // The whole matrix is copied below, T included, so the rotation mode needs the old translation
    // saved first and put back after.
    const MATH_tdst_Vector_ kept = local->T;
    MATH_Orthonormalize(&t);
    *local = t;
    if (mode == GAO_MDF_LocalFull) return;
    local->T = kept;
  }
  // T and the type word may now come from different matrices, so the translation bit is derived
  // again from T itself.
  if (local->T.x != 0.0f || local->T.y != 0.0f || local->T.z != 0.0f)
    local->lType |= MATH_Ci_Translation;
  else
    local->lType &= ~static_cast<uint32_t>(MATH_Ci_Translation);
}

float getBoneElevation(const MATH_tdst_Matrix_* m) { return -std::atan2(m->K.x, m->I.x); }
// Host: J.z is kept within [-1, 1] (rounding could take it past and give no angle).
float getBoneHeading(const MATH_tdst_Matrix_* m) { return std::asin(MATH_f_FloatLimit(m->J.z, -1.0f, 1.0f)); }

// ---- Procedural bones ----

MDF_ProceduralBone::MDF_ProceduralBone(OBJ_tdst_GameObject_* owner, MDF_ProceduralBone* source)
    : MDF_Modifier(owner) {
  // The source's bone pointers are copied too, but UpdatePointers below looks the bones up again
  // for this owner. The collar's rest angles stay those of the source, as they are not measured
  // here.
  if (source != nullptr) {
    ul_BoneFlags = source->ul_BoneFlags;
    ul_Kind = source->ul_Kind;
    st_Rotation = source->st_Rotation;
    st_Position = source->st_Position;
    st_Collar = source->st_Collar;
  }
  ul_Flags |= MDF_C_Modifier_ObjectPass;
  UpdatePointers();
}

namespace {
// The position record as files before version 2 hold it (for every kind): its indices, blend factor, axis
// codes and offsets, and one more vector.
void ReadPositionRecord(MDF_Reader& r, ProceduralBone_Position* p, uint32_t version) {
  p->auc_Bone[0] = r.U8();
  p->auc_Bone[1] = r.U8();
  p->f_Blend = r.F32();
  p->auc_Bone[2] = r.U8();
  p->auc_Bone[3] = r.U8();
  p->ul_AimAxis = r.U8();
  p->ul_SecondAxis = r.U8();
  r.Vec(&p->st_FirstOffset);
  r.Vec(&p->st_SecondOffset);
  if (version < 2) {
    MATH_tdst_Vector_ dropped;
    r.Vec(&dropped);
  }
}
}  // namespace

// Stores bone indices only. The pointers keep their earlier targets until UpdatePointers runs, so
// a Reinit has to follow before Apply works with the loaded bones.
uint32_t MDF_ProceduralBone::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32();
  ul_BoneFlags = r.U32();
  ul_Kind = r.U8();
  ProceduralBone_Position legacy;
  switch (ul_Kind) {
    case MDF_Cul_ProceduralBone_Rotation:
      if (version >= 2) {
        st_Rotation.uc_First = r.U8();
        st_Rotation.uc_Second = r.U8();
        st_Rotation.f_Blend = r.F32();
      } else {
        ReadPositionRecord(r, &legacy, version);
        st_Rotation.uc_First = legacy.auc_Bone[0];
        st_Rotation.uc_Second = legacy.auc_Bone[1];
        st_Rotation.f_Blend = legacy.f_Blend;
      }
      break;
    case MDF_Cul_ProceduralBone_Collar:
      if (version <= 1) {
        // The old record holds nothing for the collar: it is read past, and st_Collar keeps its
        // present values.
        ReadPositionRecord(r, &legacy, version);
        break;
      }
      if (version < 3) {
        MATH_tdst_Vector_ dropped;
        r.Vec(&dropped);
      }
      st_Collar.f_PushLimit = r.F32();
      st_Collar.uc_SphereBone = r.U8();
      st_Collar.uc_AngleBone = r.U8();
      for (int i = 0; i < 2; ++i) {
        r.Vec(&st_Collar.ast_Centre[i]);
        st_Collar.af_Radius[i] = r.F32();
      }
      r.Vec(&st_Collar.st_Elevation);
      r.Vec(&st_Collar.st_Heading);
      st_Collar.f_RestElevation = r.F32();
      st_Collar.f_RestHeading = r.F32();
      break;
    case MDF_Cul_ProceduralBone_Position:
      ReadPositionRecord(r, &st_Position, version);
      break;
    default:
      if (version < 2) ReadPositionRecord(r, &legacy, version);
      break;
  }
  ul_Flags |= MDF_C_Modifier_ObjectPass;
  return r.Result();
}

void MDF_ProceduralBone::UpdatePointers() {
  OBJ_tdst_GameObject_* owner = pst_GO;
  OBJ_tdst_GameObject_* character = owner != nullptr ? ANI_pst_GetReference(owner) : nullptr;
  pst_AnimPart = character != nullptr ? ANI_pst_GetPart(character) : nullptr;
  // Level 0 is what remains when the bone's level cannot be found; Apply skips only levels above
  // the part's current one.
  uc_BoneLOD = 0;
  ANI_st_GameObjectAnim_* part = pst_AnimPart;
  if (part != nullptr && part->pst_Skeleton != nullptr && part->pst_Skeleton->pst_AllObjects != nullptr &&
      part->pst_SkeletonInfo != nullptr) {
    const uint32_t i = TAB_ul_PFtable_GetElemIndexWithPointer(part->pst_Skeleton->pst_AllObjects, owner);
    if (i < ANI_C_MaxBones) uc_BoneLOD = part->pst_SkeletonInfo->auc_BoneLOD[i] & 0xF;
  }
  bool failed = false;
  // Stands the owner in for a missing bone so that Apply does not find a null there, and remembers
  // the failure for the flag set at the end.
  auto bone = [&](uint8_t index) {
    OBJ_tdst_GameObject_* b = character != nullptr ? ANI_pst_GetBone(character, index) : nullptr;
    if (b != nullptr) return b;
    failed = true;
    return owner;
  };
  switch (ul_Kind) {
    case MDF_Cul_ProceduralBone_Rotation:
      st_Rotation.pst_First = bone(st_Rotation.uc_First);
      st_Rotation.pst_Second = bone(st_Rotation.uc_Second);
      break;
    case MDF_Cul_ProceduralBone_Position:
      // Slots 2 and 3 serve the orientation alone. Without the flag they become null instead of
      // being looked up, so unused indices cannot make the modifier inactive.
      for (uint32_t k = 0; k < 4; ++k)
        st_Position.apst_Bone[k] =
            k < 2 || (ul_BoneFlags & MDF_Cul_ProceduralBone_Orient) != 0 ? bone(st_Position.auc_Bone[k]) : nullptr;
      break;
    case MDF_Cul_ProceduralBone_Collar:
      st_Collar.pst_SphereBone = bone(st_Collar.uc_SphereBone);
      st_Collar.pst_AngleBone = bone(st_Collar.uc_AngleBone);
      break;
    default:
      break;
  }
  if (failed)
    SetFlagsOn(MDF_C_Modifier_Inactive);
  else
    SetFlagsOff(MDF_C_Modifier_Inactive);
}

void MDF_ProceduralBone::Refresh() {
  // Comes first, since the rest angles must be measured on the bone just bound and not on an
  // earlier one.
  UpdatePointers();
  if (ul_Kind != MDF_Cul_ProceduralBone_Collar || st_Collar.pst_AngleBone == nullptr) return;
  if (const MATH_tdst_Matrix_* m = RestMatrix(st_Collar.pst_AngleBone)) {
    st_Collar.f_RestElevation = getBoneElevation(m);
    st_Collar.f_RestHeading = getBoneHeading(m);
  }
}

void MDF_ProceduralBone::Apply(GEO_tdst_Object_*) {
  OBJ_tdst_GameObject_* owner = pst_GO;
  if (owner == nullptr || owner->pst_GlobalMatrix == nullptr) return;
  // A bone of level 3 is skipped while the current level is 2 and handled once it is 3.
  if (pst_AnimPart != nullptr && uc_BoneLOD > pst_AnimPart->uc_CurrentLOD) return;
  MATH_tdst_Matrix_* m = owner->pst_GlobalMatrix;
  int32_t mode = GAO_MDF_LocalTranslation;
  switch (ul_Kind) {
    case MDF_Cul_ProceduralBone_Rotation: {
      const ProceduralBone_Rotation& k = st_Rotation;
      if (k.pst_First == nullptr || k.pst_Second == nullptr) return;
      MATH_MatrixBlend(m, k.pst_First->pst_GlobalMatrix, k.pst_Second->pst_GlobalMatrix, k.f_Blend, true);
      mode = GAO_MDF_LocalRotation;
      break;
    }
    case MDF_Cul_ProceduralBone_Position: {
      const ProceduralBone_Position& k = st_Position;
      if (k.apst_Bone[0] == nullptr || k.apst_Bone[1] == nullptr) return;
      const float t = MATH_f_FloatLimit(k.f_Blend, 0.0f, 1.0f);
      MATH_tdst_Vector_ a, b;
      MATH_TransformVertex(&a, k.apst_Bone[0]->pst_GlobalMatrix, &k.st_FirstOffset);
      MATH_TransformVertex(&b, k.apst_Bone[1]->pst_GlobalMatrix, &k.st_SecondOffset);
      MATH_ScaleEqualVector(&a, 1.0f - t);
      MATH_ScaleEqualVector(&b, t);
      MATH_AddVector(&m->T, &a, &b);
      m->lType |= MATH_Ci_Translation;
      // The directions below start from the new m->T, so the position has to be written before
      // this.
      if ((ul_BoneFlags & MDF_Cul_ProceduralBone_Orient) != 0 && k.apst_Bone[2] != nullptr &&
          k.apst_Bone[3] != nullptr) {
        mode = GAO_MDF_LocalFull;
        MATH_tdst_Vector_ d1, d2, c, e;
        MATH_SubVector(&d1, &k.apst_Bone[3]->pst_GlobalMatrix->T, &m->T);
        MATH_SubVector(&d2, &k.apst_Bone[2]->pst_GlobalMatrix->T, &m->T);
        MATH_CrossProduct(&c, &d1, &d2);
        // The cross product vanishes when the bone and its two targets lie on one line; no plane
        // is defined then, and the present rotation is kept.
        if (std::fabs(c.x) > 1e-7f || std::fabs(c.y) > 1e-7f || std::fabs(c.z) > 1e-7f) {
          MATH_NormalizeEqualVector(&d2);
          MATH_NormalizeEqualVector(&c);
          // d2 x (d1 x d2) is the part of d1 across d2, so the aim axis points straight at bone 2
          // and the second axis leans towards bone 3. With d2 = (1, 0, 0) and d1 = (1, 1, 0), c is
          // (0, 0, -1) and e is (0, 1, 0).
          MATH_CrossProduct(&e, &d2, &c);
          SetAxes(m, k.ul_AimAxis, k.ul_SecondAxis, d2, e, c);
        }
      }
      break;
    }
    case MDF_Cul_ProceduralBone_Collar: {
      const ProceduralBone_Collar& k = st_Collar;
      if (k.pst_SphereBone == nullptr || k.pst_AngleBone == nullptr) return;
      const MATH_tdst_Matrix_ before = *m;
      MATH_tdst_Vector_ p = RestMatrix(owner)->T;
      if (OBJ_tdst_GameObject_* father = GAO_MDFGetFather(owner); father != nullptr && father->pst_GlobalMatrix != nullptr) {
        const MATH_tdst_Vector_ rest = p;
        MATH_TransformVertex(&p, father->pst_GlobalMatrix, &rest);
      }
      if ((ul_BoneFlags & MDF_Cul_ProceduralBone_AngleOffset) != 0) {
        const OBJ_tdst_HierarchyLink_* l = Link(k.pst_AngleBone);
        const MATH_tdst_Matrix_* local = l != nullptr ? &l->st_LocalMatrix : k.pst_AngleBone->pst_GlobalMatrix;
        const float de = getBoneElevation(local) - k.f_RestElevation;
        const float dh = getBoneHeading(local) - k.f_RestHeading;
        MATH_tdst_Vector_ offset, h, turned;
        // Each angle change scales a vector of its own: 0.2 radians of elevation with st_Elevation
        // = (0, 0, 5) gives (0, 0, 1). The sum is in the bone's frame, so it is turned to world
        // space before it is added.
        MATH_ScaleVector(&offset, &k.st_Elevation, de);
        MATH_ScaleVector(&h, &k.st_Heading, dh);
        MATH_AddEqualVector(&offset, &h);
        MATH_TransformVector(&turned, &before, &offset);
        MATH_AddEqualVector(&p, &turned);
      }
      float d = 10000.0f;
      for (int i = 0; i < 2; ++i) {
        const float hit = LineToSphere(&before, k.pst_SphereBone->pst_GlobalMatrix, k.ast_Centre[i], k.af_Radius[i]);
        if (hit < d) d = hit;
      }
      // Only an entry behind the origin pushes, and by no more than f_PushLimit. Hits of 6 and -2
      // with a limit of 1.5 give d = -2, then -1.5, a move of 1.5 against K; a miss becomes 0.
      d = MATH_f_FloatLimit(d, -k.f_PushLimit, 0.0f);
      MATH_tdst_Vector_ push;
      MATH_ScaleVector(&push, &before.K, d);
      MATH_AddVector(&m->T, &p, &push);
      m->lType |= MATH_Ci_Translation;
      break;
    }
    default:
      return;
  }
  // Only the global matrix was changed above; without this step a later
  // GAO_MDFComputeGlobalWhenHie would put the bone back where its old local matrix says.
  GAO_MDFComputeLocalWhenHie(owner, mode);
}

// ---- Limb solver ----

void GAO_ModifierLegLink_Compute(MATH_tdst_Matrix_* hip, MATH_tdst_Matrix_* knee, MATH_tdst_Matrix_* foot,
                                 float upperLength, float lowerLength) {
  const MATH_tdst_Vector_ a = hip->T;
  const MATH_tdst_Vector_ c = foot->T;
  MATH_tdst_Vector_ ac;
  MATH_SubVector(&ac, &c, &a);
  const float d2 = MATH_f_SqrNormVector(&ac);
  if (!(d2 > kTiny)) return;
  const float d = fNormalSqrt(d2);
  const float upper2 = upperLength * upperLength;
  // Law of cosines: x is how far along the line from hip to foot the knee lies, and h its distance
  // from that line. Segments of 5 and 5 with d = 8 give x = 4, h2 = 9 and h = 3.
  float x = (d2 + upper2 - lowerLength * lowerLength) / (2.0f * d);
  float h2 = upper2 - x * x;
  // No triangle exists. Segments of 5 and 5 with d = 12 give x = 6 and h2 = -11, so the knee goes
  // 5 straight towards the foot; lengths 2 and 5 with d = 1 give x = -10, so it goes 2 away from
  // the foot.
  if (!(h2 > 0.0f)) {
    x = x < 0.0f ? -upperLength : upperLength;
    h2 = 0.0f;
  }
  const float h = h2 > 0.0f ? fOptSqrt(h2) : 0.0f;

  MATH_tdst_Vector_ u;
  MATH_ScaleVector(&u, &ac, x / d);
  MATH_tdst_Vector_ w = {0.0f, 0.0f, 0.0f};
  if (h > 0.0f) {
    MATH_tdst_Vector_ ku, side;
    // u x (K x u) is the part of K across the limb, scaled by the squared length of u, so the side
    // does not depend on which way u runs.
    MATH_CrossProduct(&ku, &hip->K, &u);
    MATH_CrossProduct(&side, &u, &ku);
    if (!Unit(&w, side)) return;
    MATH_ScaleEqualVector(&w, h);
  }
  MATH_tdst_Vector_ kneePos;
  MATH_AddVector(&kneePos, &a, &u);
  MATH_AddEqualVector(&kneePos, &w);

  MATH_tdst_Vector_ e, f;
  MATH_SubVector(&e, &kneePos, &a);
  // This turns the hip's K, so it has to come after the bend direction has been taken from K.
  Orient(hip, e);
  knee->T = kneePos;
  knee->lType |= MATH_Ci_Translation;
  MATH_SubVector(&f, &c, &kneePos);
  Orient(knee, f);
}
