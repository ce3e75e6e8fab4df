// The snake chain: its payload, its binding to the group and its per-frame relaxation.
#include "engine/modifiers/MDFmodifier_SNAKE.h"

#include <cmath>

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "engine/base/MATHvector.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFmodifier_ProceduralBone.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"

namespace {

// Files below version 4 store exactly 20 rank words whatever their count, so a chain of 6 still
// has 20 words to step over before the flags.
constexpr uint32_t kOldRankWords = 20;

// Without a time manager the frame time is 0, which makes `Apply` leave the chain where it is.
float FrameTime() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? t->GetDT() : 0.0f;
}

// Tests each component on its own, not the length; with eps 0 only an exact zero vector passes.
bool Null(const MATH_tdst_Vector_& v, float eps) {
  return std::fabs(v.x) <= eps && std::fabs(v.y) <= eps && std::fabs(v.z) <= eps;
}

// unit(v), or v itself when it has no length.
MATH_tdst_Vector_ Unit(const MATH_tdst_Vector_& v) {
  const float n = MATH_f_NormVector(&v);
  // The negated test also sends a NaN length down this path, so no division by it takes place.
  if (!(n > 0.0f)) return v;
  MATH_tdst_Vector_ u;
  MATH_ScaleVector(&u, &v, 1.0f / n);
  return u;
}

// Codes run from 0 to 5: code % 3 picks the row and `Sign` its direction. Code 4 gives row 1 (J)
// and sign -1, which is -y.
MATH_tdst_Vector_* Row(MATH_tdst_Matrix_* m, uint32_t code) {
  MATH_tdst_Vector_* rows[3] = {&m->I, &m->J, &m->K};
  return rows[code % 3];
}
float Sign(uint32_t code) { return code % 6 >= 3 ? -1.0f : 1.0f; }

// The object's axis of the code (`GetAxis`).
MATH_tdst_Vector_ Axis(OBJ_tdst_GameObject_* o, uint32_t code) {
  MATH_tdst_Vector_ v;
  MATH_ScaleVector(&v, Row(o->pst_GlobalMatrix, code), Sign(code));
  return v;
}

// The local matrix rebuilt from the global one, orthonormalised, with the local scale it had before.
void ComputeLocalKeepScale(OBJ_tdst_GameObject_* o) {
  // An object without a father, or whose father has no global matrix, keeps its local matrix
  // untouched.
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr ||
      o->pst_Base->pst_Hierarchy == nullptr)
    return;
  OBJ_tdst_HierarchyLink_* l = o->pst_Base->pst_Hierarchy;
  if (l->pst_Father == nullptr || l->pst_Father->pst_GlobalMatrix == nullptr) return;
  const MATH_tdst_Matrix_ kept = l->st_LocalMatrix;
  MATH_tdst_Matrix_ inv, local;
  MATH_InvertMatrix(&inv, l->pst_Father->pst_GlobalMatrix);
  // Global = local * father, so the local matrix is the global one times the father's inverse, in
  // that order.
  MATH_MulMatrixMatrix(&local, o->pst_GlobalMatrix, &inv);
  MATH_Orthonormalize(&local);
  // Orthonormalising strips the scale from the rows, so the scale fields and their type bit are
  // both taken from the copy saved above; one without the other would leave the matrix
  // inconsistent.
  local.Sx = kept.Sx;
  local.Sy = kept.Sy;
  local.Sz = kept.Sz;
  local.lType = (local.lType & ~static_cast<uint32_t>(MATH_Ci_Scale)) | (kept.lType & MATH_Ci_Scale);
  l->st_LocalMatrix = local;
}

const MATH_tdst_Matrix_* PlaneMatrix(const MDF_tdst_CollisionPlaneWithAABBox& p) {
  return p.pst_Object != nullptr ? p.pst_Object->pst_GlobalMatrix : nullptr;
}

}  // namespace

// ---- Collision plane ----

bool MDF_tdst_CollisionPlaneWithAABBox::Inside(const MATH_tdst_Vector_& p) const {
  return st_Min.x <= p.x && p.x <= st_Max.x && st_Min.y <= p.y && p.y <= st_Max.y && st_Min.z <= p.z &&
         p.z <= st_Max.z;
}

// Works in the plane object's space, or directly in global space when there is no plane object.
// The start is converted as a point and the segment as a vector, so the object's translation
// affects only the start.
bool MDF_tdst_CollisionPlaneWithAABBox::AdjustPointForCollision(const MATH_tdst_Vector_& start,
                                                               MATH_tdst_Vector_* segment, float length) const {
  const MATH_tdst_Matrix_* m = PlaneMatrix(*this);
  MATH_tdst_Vector_ p = start, v = *segment;
  if (m != nullptr) {
    MATH_VertexGlobalToLocal(&p, m, &start);
    MATH_VectorGlobalToLocal(&v, m, segment);
  }
  MATH_tdst_Vector_ q;
  MATH_AddVector(&q, &p, &v);
  const MATH_tdst_Vector_ n = Unit(st_Normal);
  const float h = MATH_f_DotProduct(&n, &q) - f_Distance;
  // Ends on or above the plane, and ends outside the box, leave the segment unchanged.
  if (h >= 0.0f || !Inside(q)) return false;
  MATH_tdst_Vector_ w, nh;
  // h is negative here, so subtracting n * h lifts the end along the normal onto the plane. With
  // normal +z, distance 0, start at the origin and segment (3, 0, -4) of length 5: h = -4, w = (3,
  // 0, 0), and the rescaling makes it (5, 0, 0).
  MATH_ScaleVector(&nh, &n, h);
  MATH_SubVector(&w, &v, &nh);
  // Host: a segment straight along the normal has no end on the plane at its length; it is left as it is.
  if (Null(w, 1e-9f)) return false;
  w = Unit(w);
  MATH_ScaleEqualVector(&w, length);
  MATH_tdst_Vector_ end, u = w;
  MATH_AddVector(&end, &p, &w);
  if (!Inside(end)) {
    // v ends inside the box and w outside, so the search looks for a blend between them: t = 0 is
    // v, t = 1 is w. If every try lands inside, t runs 0.5, 0.75, 0.875, 0.9375. The fourth
    // direction tried is the one returned, rescaled to the wanted length.
    float t = 0.5f, step = 0.25f;
    for (int i = 0; i < 4; ++i) {
      MATH_tdst_Vector_ a, b;
      MATH_ScaleVector(&a, &v, 1.0f - t);
      MATH_ScaleVector(&b, &w, t);
      MATH_AddVector(&u, &a, &b);
      u = Unit(u);
      MATH_ScaleEqualVector(&u, length);
      MATH_AddVector(&end, &p, &u);
      t += Inside(end) ? step : -step;
      step *= 0.5f;
    }
  }
  if (m != nullptr)
    MATH_VectorLocalToGlobal(segment, m, &u);
  else
    *segment = u;
  return true;
}

// ---- The chain ----

MDF_Snake::MDF_Snake(OBJ_tdst_GameObject_* owner, MDF_Snake* source) : MDF_Modifier(owner) {
  // A copy takes over the source's binding as it stands, object pointers and rest lengths
  // included, and so drives the same objects until it is bound again. A fresh chain has a count of
  // 0, so the binding call leaves it without a head.
  if (source != nullptr) {
    for (uint32_t i = 0; i < MDF_Cul_Snake_MaxChain; ++i) {
      apst_Chain[i] = source->apst_Chain[i];
      af_RestLength[i] = source->af_RestLength[i];
      aul_Rank[i] = source->aul_Rank[i];
    }
    pst_Head = source->pst_Head;
    ul_Count = source->ul_Count;
    f_BendRate = source->f_BendRate;
    f_AxisFollowRate = source->f_AxisFollowRate;
    f_StretchRate = source->f_StretchRate;
    f_BendIncrement = source->f_BendIncrement;
    f_GravityRate = source->f_GravityRate;
    ul_SnakeFlags = source->ul_SnakeFlags;
    st_Plane = source->st_Plane;
    uc_SegmentAxis = source->uc_SegmentAxis;
    uc_SecondAxis = source->uc_SecondAxis;
  } else {
    UpdatePointers();
  }
  ul_Flags |= MDF_C_Modifier_ObjectPass;
}

// Only the settings and ranks are read here; the object pointers and rest lengths come from
// `UpdatePointers`, which has to run afterwards for new ranks to take effect.
uint32_t MDF_Snake::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32(LOA_eBinFlags_NotInBin);
  const int32_t a = r.S32();
  uint32_t version = 1, count = 0, words = kOldRankWords;
  // A negative first word is the negated version and the count follows; otherwise the word is
  // itself the count of a version 1 file. So -5 means version 5, while 12 means version 1 with 12
  // links.
  if (a < 0) {
    // Negating in unsigned arithmetic stays defined even for the lowest 32-bit value.
    version = 0u - static_cast<uint32_t>(a);
    count = r.U32();
    if (version >= 4) words = count;
  } else {
    count = static_cast<uint32_t>(a);
  }
  // Fixed: a count above the chain's 25 entries overran it; the count is clamped and the rank words
  // beyond the 25th are read and dropped.
  ul_Count = count < MDF_Cul_Snake_MaxChain ? count : MDF_Cul_Snake_MaxChain;
  f_BendRate = r.F32();
  f_StretchRate = r.F32();
  f_BendIncrement = r.F32();
  f_GravityRate = 0.0f;
  // From version 4 on, the number of words comes from the file, so it is checked against the
  // remaining data before the loop relies on it.
  if (!r.Fits(words, 4)) return MDF_Cul_LoadFailed;
  for (uint32_t i = 0; i < MDF_Cul_Snake_MaxChain; ++i) aul_Rank[i] = 0;
  for (uint32_t i = 0; i < words; ++i) {
    const uint32_t rank = r.U32();
    if (i < MDF_Cul_Snake_MaxChain) aul_Rank[i] = rank;
  }
  ul_SnakeFlags = r.U32();
  // Version 1 carries no plane, so its collide bit is dropped; gravity keeps the 0 set above.
  if (version < 2) {
    ul_SnakeFlags &= ~MDF_Cul_Snake_Collide;
  } else {
    f_GravityRate = r.F32();
    st_Plane.uc_Rank = r.U8();
    r.Vec(&st_Plane.st_Normal);
    st_Plane.f_Distance = r.F32();
    if (version >= 3) {
      r.Vec(&st_Plane.st_Min);
      r.Vec(&st_Plane.st_Max);
    } else {
      st_Plane.st_Min = {-1000.0f, -1000.0f, -1000.0f};
      st_Plane.st_Max = {1000.0f, 1000.0f, 1000.0f};
    }
  }
  // Before version 5 one rate served both bending and axis following, and a flag chose the axes:
  // set, the segment is +y and the second axis +z; clear, the segment is +z and the second axis
  // code 4, -y. The flag is removed once it has been turned into codes.
  if (version >= 5) {
    f_AxisFollowRate = r.F32();
    uc_SegmentAxis = r.U8();
    uc_SecondAxis = r.U8();
  } else {
    f_AxisFollowRate = f_BendRate;
    const bool old = (ul_SnakeFlags & MDF_Cul_Snake_OldAxes) != 0;
    uc_SegmentAxis = old ? 1 : 2;
    uc_SecondAxis = old ? 2 : 4;
    ul_SnakeFlags &= ~MDF_Cul_Snake_OldAxes;
  }
  ul_Flags |= MDF_C_Modifier_ObjectPass;
  return r.Result();
}

void MDF_Snake::UpdatePointers() {
  // The head doubles as the sign of a complete binding: it is cleared first and set only once
  // every link is found, and `Apply` does nothing without it.
  pst_Head = nullptr;
  if (ul_Count < 2) return;
  OBJ_tdst_Group_* group = MDF_Modifier_GetCurGroup(this);
  if (group == nullptr) return;
  for (uint32_t i = 0; i < ul_Count; ++i) {
    OBJ_tdst_GameObject_* o = GAO_MDFGroupGetByRank(group, aul_Rank[i]);
    if (o == nullptr || o->pst_GlobalMatrix == nullptr) return;
    apst_Chain[i] = o;
    if (MDF_ShellHooks().pfn_RestoreInitialPos != nullptr) MDF_ShellHooks().pfn_RestoreInitialPos(o);
  }
  if ((ul_SnakeFlags & MDF_Cul_Snake_Collide) != 0) st_Plane.pst_Object = GAO_MDFGroupGetByRank(group, st_Plane.uc_Rank);
  pst_Head = apst_Chain[0];
  // Rest lengths are measured in a second loop because all links must be back in place first.
  // Entry i is the distance from link i - 1 to link i; entry 0 is not used.
  for (uint32_t i = 1; i < ul_Count; ++i) {
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, &apst_Chain[i]->pst_GlobalMatrix->T, &apst_Chain[i - 1]->pst_GlobalMatrix->T);
    af_RestLength[i] = MATH_f_NormVector(&d);
  }
}

void MDF_Snake::Apply(GEO_tdst_Object_*) {
  if (pst_Head == nullptr) return;
  GAO_MDFComputeGlobalWhenHie(pst_Head);
  const float dt = FrameTime();
  if (dt == 0.0f) return;
  const bool collide = (ul_SnakeFlags & MDF_Cul_Snake_Collide) != 0 && !Null(st_Plane.st_Normal, 1e-9f);
  const MATH_tdst_Vector_ down{0.0f, 0.0f, -1.0f};
  float acc = 0.0f;
  // Goes from the head outward, and each link reads the position and axes its predecessor has just
  // received in this same frame, so the order matters.
  for (uint32_t i = 1; i < ul_Count; ++i) {
    OBJ_tdst_GameObject_* p = apst_Chain[i - 1];
    OBJ_tdst_GameObject_* c = apst_Chain[i];
    if (p == nullptr || c == nullptr) break;
    // Two neighbouring ranks naming the same object form no segment.
    if (p == c) continue;
    const MATH_tdst_Vector_ ap = Axis(p, uc_SecondAxis);
    MATH_tdst_Vector_ ac = Axis(c, uc_SecondAxis);
    const MATH_tdst_Vector_& pp = p->pst_GlobalMatrix->T;
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, &c->pst_GlobalMatrix->T, &pp);
    const float length = MATH_f_NormVector(&d);
    MATH_tdst_Vector_ f;
    // The target direction is the previous segment carried straight on; the first link has none
    // before it and follows the head's own segment axis.
    if (i >= 2 && apst_Chain[i - 2] != nullptr)
      MATH_SubVector(&f, &pp, &apst_Chain[i - 2]->pst_GlobalMatrix->T);
    else
      f = Axis(pst_Head, uc_SegmentAxis);
    f = Unit(f);
    MATH_ScaleEqualVector(&f, af_RestLength[i]);
    MATH_tdst_Vector_ turned;
    MATH_VectorBlendRotate(&d, &f, MATH_f_FloatLimit(dt * (f_BendRate + acc), 0.0f, 1.0f), &turned, nullptr);
    MATH_VectorBlendRotate(&turned, &down, MATH_f_FloatLimit(f_GravityRate * dt, 0.0f, 1.0f), &d, nullptr);
    // Stiffness changes link by link, never below 0. With a bend rate of 4 and an increment of
    // -1.5 the links use 4, 2.5, 1 and then 0, since -0.5 is clamped.
    acc += f_BendIncrement;
    if (f_BendRate + acc < 0.0f) acc = -f_BendRate;
    // s is the share of the current length that survives the frame, so 0 snaps straight to the
    // rest length. Rest 10, current 14, rate 5 and a frame of 0.02 give s = 0.1 and a length of
    // 10.4.
    const float s = MATH_f_FloatLimit(f_StretchRate * dt, 0.0f, 1.0f);
    float len = af_RestLength[i] * (1.0f - s) + length * s;
    if (std::fabs(len) < 1e-7f) len = len < 0.0f ? -1e-7f : 1e-7f;
    d = Unit(d);
    MATH_ScaleEqualVector(&d, len);
    // On contact the second axis leans toward the plane's normal, three parts normal to one part
    // its own direction.
    if (collide && st_Plane.AdjustPointForCollision(pp, &d, len)) {
      MATH_tdst_Vector_ n = st_Plane.st_Normal;
      if (const MATH_tdst_Matrix_* m = PlaneMatrix(st_Plane)) MATH_TransformVector(&n, m, &st_Plane.st_Normal);
      MATH_ScaleEqualVector(&ac, 0.25f);
      MATH_ScaleEqualVector(&n, 0.75f);
      MATH_AddEqualVector(&ac, &n);
    }
    const float t = MATH_f_FloatLimit(f_AxisFollowRate * dt, 0.0f, 1.0f);
    MATH_tdst_Vector_ x, y;
    MATH_ScaleVector(&x, &ac, 1.0f - t);
    MATH_ScaleVector(&y, &ap, t);
    MATH_AddVector(&ac, &x, &y);
    // A segment of no length leaves no direction: its object only moves.
    if (!Null(d, 0.0f)) {
      const MATH_tdst_Vector_ e1 = Unit(d);
      MATH_tdst_Vector_ e2 = Unit(ac), cross;
      MATH_CrossProduct(&cross, &d, &e2);
      if (Null(cross, 1e-9f)) {
        e2.x += 1e-4f;
        MATH_CrossProduct(&cross, &d, &e2);
      }
      cross = Unit(cross);
      // Crossing back makes the second axis perpendicular to the segment, which itself keeps its
      // exact direction.
      MATH_CrossProduct(&e2, &cross, &e1);
      const uint32_t rs = uc_SegmentAxis % 3, r2 = uc_SecondAxis % 3;
      // Both codes on the same row would leave the third row undefined, so the rotation is then
      // left alone.
      if (rs != r2) {
        const float ss = Sign(uc_SegmentAxis), s2 = Sign(uc_SecondAxis);
        float s3 = ss * s2;
        // The third row's sign keeps the matrix right-handed. For segment +z (row 2) and second
        // axis -y (row 1), s3 starts at -1 and diff = -1 flips it to 1, so x = cross, which equals
        // y × z.
        const int32_t diff = static_cast<int32_t>(r2) - static_cast<int32_t>(rs);
        if (diff == 2 || diff == -1) s3 = -s3;
        MATH_tdst_Vector_ rows[3];
        MATH_ScaleVector(&rows[rs], &e1, ss);
        MATH_ScaleVector(&rows[r2], &e2, s2);
        MATH_ScaleVector(&rows[3 - rs - r2], &cross, s3);
        MATH_Set33Matrix(c->pst_GlobalMatrix, &rows[0], &rows[1], &rows[2]);
        c->pst_GlobalMatrix->lType |= MATH_Ci_Rotation;
      }
    }
    // Written before the local matrix is rebuilt from it, and read by the next link as its start.
    MATH_AddVector(&c->pst_GlobalMatrix->T, &pp, &d);
    c->pst_GlobalMatrix->lType |= MATH_Ci_Translation;
    ComputeLocalKeepScale(c);
  }
}

void MDF_Snake_ComputeChainLocals(OBJ_tdst_GameObject_* object) {
  // Only the first modifier is looked at. The head is not tested, so an unbound chain can get here
  // with empty entries, hence the null check on each link.
  MDF_Modifier* first = MDF_pst_GetFirst(object);
  if (first == nullptr || first->ul_Type != MDF_Cul_Type_Snake) return;
  auto* snake = static_cast<MDF_Snake*>(first);
  for (uint32_t i = 1; i < snake->ul_Count; ++i)
    if (snake->apst_Chain[i] != nullptr && MDF_ShellHooks().pfn_ComputeLocalWhenHie != nullptr)
      MDF_ShellHooks().pfn_ComputeLocalWhenHie(snake->apst_Chain[i]);
}
