/*
 * Simulates a chain of bones in world space and writes the outcome back into the bones' local
 * matrices. Apply gathers the chain, moves the translations of the global matrices in short
 * sub-steps, and corrects them against the ellipsoids and the rest lengths. It then turns each
 * local matrix towards the bone's new place. Velocities live between frames, one per chain slot,
 * and are reset when Apply was not called on the previous frame. Locals must be derived from the
 * moved globals before the turning, and the globals recomputed after it.
 */
#include "engine/modifiers/MDFmodifier_BoneMeca.h"

#include <cmath>
#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/modifiers/MDFhierarchy.h"
#include "engine/modifiers/MDFstruct.h"
#include "graphics/display/GDInterface.h"

using namespace MDF_hierarchy;

namespace {

// Longest sub-step: a frame of 0.012 runs as 0.005, 0.005 and 0.002. Gravity and damping act once
// per sub-step whatever its length, so changing this value changes how loaded settings behave.
constexpr float kSubStep = 0.005f;
constexpr uint32_t kMaxChain = MDF_Cul_BoneMeca_MaxChain;

// World position of a point given along a matrix's axes: T + x*I + y*J + z*K. With T = (1, 0, 0),
// unit axes and v = (0, 2, 0) it gives (1, 2, 0).
MATH_tdst_Vector_ OnAxes(const MATH_tdst_Matrix_& m, const MATH_tdst_Vector_& v) {
  MATH_tdst_Vector_ r = m.T;
  MATH_AddScaleVector(&r, &r, &m.I, v.x);
  MATH_AddScaleVector(&r, &r, &m.J, v.y);
  MATH_AddScaleVector(&r, &r, &m.K, v.z);
  return r;
}

// One bone of the chain as a sub-step sees it.
struct ChainBone {
  // Null marks a slot that every later loop skips; the slot itself stays, so that chain index i
  // keeps matching ast_Velocity[i].
  OBJ_tdst_GameObject_* bone = nullptr;
  OBJ_tdst_GameObject_* father = nullptr;
  // Stays -1 when the father is outside the chain; such a father is never pushed by the length
  // correction.
  int32_t fatherInChain = -1;  // index of the father among the chain's bones
  float rest = -1.0f;          // below 0: no length to keep
  // start is the position before this frame's simulation, from which the new velocity is taken;
  // length and collision are corrections that are gathered in a pass and then subtracted.
  MATH_tdst_Vector_ start{}, length{}, collision{};
};

}  // namespace

// A copy takes the settings but not the velocities or the expected frame, so it begins at rest.
MDF_BoneMeca::MDF_BoneMeca(OBJ_tdst_GameObject_* owner, MDF_BoneMeca* source) : MDF_Modifier(owner) {
  ul_Flags = MDF_C_Modifier_ObjectPass;
  if (source == nullptr) return;
  ul_NbEllipsoids = source->ul_NbEllipsoids;
  std::memcpy(ast_Ellipsoids, source->ast_Ellipsoids, sizeof ast_Ellipsoids);
  ul_NbChain = source->ul_NbChain;
  std::memcpy(aul_Chain, source->aul_Chain, sizeof aul_Chain);
  f_GravityStep = source->f_GravityStep;
  f_Damping = source->f_Damping;
  f_FatherShare = source->f_FatherShare;
}

// Reads the payload in stored order; the words read without being kept still have to be consumed,
// or all later fields would shift.
uint32_t MDF_BoneMeca::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32();
  r.U32();
  const uint32_t ellipsoids = r.U32();
  // 28 bytes per ellipsoid: a carrier word and two vectors of three floats.
  if (!r.Fits(ellipsoids, 28)) return MDF_Cul_LoadFailed;
  for (uint32_t i = 0; i < ellipsoids; ++i) {
    // Records beyond the room are read into the last slot, which keeps the cursor in step. With
    // ten stored, slot 7 ends up holding the tenth.
    MDF_tdst_BoneMecaEllipsoid_& e =
        ast_Ellipsoids[i < MDF_Cul_BoneMeca_MaxEllipsoids ? i : MDF_Cul_BoneMeca_MaxEllipsoids - 1];
    e.ul_Carrier = r.U32();
    r.Vec(&e.st_Radius);
    r.Vec(&e.st_Offset);
  }
  ul_NbEllipsoids = ellipsoids < MDF_Cul_BoneMeca_MaxEllipsoids ? ellipsoids : MDF_Cul_BoneMeca_MaxEllipsoids;
  const uint32_t chain = r.U32();
  if (!r.Fits(chain, 4)) return MDF_Cul_LoadFailed;
  // Surplus chain entries go the same way: all are consumed, and the last slot keeps the last one
  // read.
  for (uint32_t i = 0; i < chain; ++i) aul_Chain[i < kMaxChain ? i : kMaxChain - 1] = r.U32();
  ul_NbChain = chain < kMaxChain ? chain : kMaxChain;
  f_GravityStep = r.F32();
  f_Damping = r.F32();
  r.U32();
  f_FatherShare = r.F32();
  return r.Result();
}

OBJ_tdst_GameObject_* MDF_BoneMeca::GetGO_From_Skeleton(OBJ_tdst_GameObject_* owner, uint32_t index) {
  if (owner == nullptr || (owner->ul_IdentityFlags & OBJ_IdFlag_Anim) == 0 || owner->pst_Base == nullptr)
    return nullptr;
  auto* anim = static_cast<ANI_st_GameObjectAnim_*>(owner->pst_Base->pst_Visu);
  if (anim == nullptr || anim->pst_Skeleton == nullptr || anim->pst_Skeleton->pst_AllObjects == nullptr)
    return nullptr;
  TAB_tdst_PFtable_* t = anim->pst_Skeleton->pst_AllObjects;
  // The skeleton's table may contain holes, so an index inside the range can still give null;
  // callers have to test the result.
  if (t->base == nullptr || index >= static_cast<uint64_t>(t->next - t->base)) return nullptr;
  void* p = t->base[index].p;
  return TAB_b_IsAHole(p) ? nullptr : static_cast<OBJ_tdst_GameObject_*>(p);
}

bool MDF_BoneMeca::GetBonePos(OBJ_tdst_GameObject_* owner, MATH_tdst_Matrix_* out, uint32_t index) {
  if (owner == nullptr || (owner->ul_IdentityFlags & OBJ_IdFlag_Gizmos) == 0 || owner->pst_Base == nullptr ||
      owner->pst_Base->pst_AddMatrix == nullptr || owner->pst_GlobalMatrix == nullptr)
    return false;
  const OBJ_tdst_GizmoSet_* set = owner->pst_Base->pst_AddMatrix;
  // An index outside the gizmo set is not an error: the ellipsoid is then carried by the owner's
  // own matrix.
  if (set->l_NbGizmos <= 0 || index >= static_cast<uint32_t>(set->l_NbGizmos) || set->p_Gizmos == nullptr) {
    *out = *owner->pst_GlobalMatrix;
    return true;
  }
  // The gizmo array has two layouts, chosen by this flag: pointers to objects whose global matrix
  // is used as it is, or matrices relative to the owner, which are brought to world space below.
  if ((owner->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) != 0) {
    const OBJ_tdst_GameObject_* o = static_cast<const OBJ_tdst_GizmoPtr_*>(set->p_Gizmos)[index].pst_GO;
    if (o == nullptr || o->pst_GlobalMatrix == nullptr) return false;
    *out = *o->pst_GlobalMatrix;
    return true;
  }
  MATH_tdst_Matrix_ gizmo = static_cast<const MATH_tdst_Matrix_*>(set->p_Gizmos)[index];
  MATH_MulMatrixMatrix(out, &gizmo, owner->pst_GlobalMatrix);
  return true;
}

void MDF_BoneMeca::Apply(GEO_tdst_Object_*) {
  OBJ_tdst_GameObject_* owner = pst_GO;
  if (!EngineRunning() || owner == nullptr) return;
  float dt = FrameTime();
  const GDInterface* display = GDInterface::GetCurrent();
  const uint32_t frame = display != nullptr ? display->ul_FrameCounter : 0;
  // A gap in the frame counter makes the old velocities meaningless. After a run on frame 100,
  // frame 101 continues, while 103 clears the velocities and sets dt to 0, which skips the
  // simulation but still refreshes the matrices. Without a display the frame stays 0, so each call
  // takes this branch.
  if (frame != ul_ExpectedFrame) {
    for (MATH_tdst_Vector_& v : ast_Velocity) v = {0.0f, 0.0f, 0.0f};
    dt = 0.0f;
  }
  ul_ExpectedFrame = frame + 1;

  ChainBone chain[kMaxChain];
  for (uint32_t i = 0; i < ul_NbChain; ++i) {
    ChainBone& l = chain[i];
    // Fixed: a chain entry that names no bone was used as one; it is left out.
    l.bone = GetGO_From_Skeleton(owner, aul_Chain[i]);
    if (l.bone == nullptr || l.bone->pst_GlobalMatrix == nullptr) {
      l.bone = nullptr;
      continue;
    }
    ComputeGlobal(l.bone);
    l.father = Father(l.bone);
    if (l.father != nullptr && l.father->pst_GlobalMatrix != nullptr) {
      ComputeGlobal(l.father);
      // The rest length is the length of the bone's initial translation from its father; without
      // an initial matrix it stays negative and no length is held.
      if (const MATH_tdst_Matrix_* initial = Initial(l.bone)) l.rest = MATH_f_NormVector(&initial->T);
    } else {
      l.father = nullptr;
    }
    l.start = l.bone->pst_GlobalMatrix->T;
  }
  // Host: the console marked the chain's members in the lowest bits of their X coordinates; they are found
  // by comparing the objects, which leaves the coordinates as they are.
  for (uint32_t i = 0; i < ul_NbChain; ++i)
    for (uint32_t j = 0; j < ul_NbChain && chain[i].father != nullptr; ++j)
      if (chain[j].bone != nullptr && chain[j].bone == chain[i].father)
        chain[i].fatherInChain = static_cast<int32_t>(j);

  for (float left = dt; left > 0.0f;) {
    const float h = left < kSubStep ? left : kSubStep;
    left -= h;
    for (uint32_t i = 0; i < ul_NbChain; ++i) {
      if (chain[i].bone == nullptr) continue;
      MATH_tdst_Vector_& v = ast_Velocity[i];
      // The gravity step goes straight into the velocity, not multiplied by h, and is damped
      // together with it; h scales the movement alone.
      v.z += f_GravityStep;
      MATH_ScaleEqualVector(&v, f_Damping);
      MATH_AddScaleVector(&chain[i].bone->pst_GlobalMatrix->T, &chain[i].bone->pst_GlobalMatrix->T, &v, h);
    }
    for (int pass = 0; pass < 2; ++pass) {
      // Corrections are gathered from the positions as they stand at the start of the pass and
      // applied together afterwards, so one ellipsoid's push does not alter what the next one
      // sees.
      for (uint32_t i = 0; i < ul_NbChain; ++i) chain[i].length = chain[i].collision = {0.0f, 0.0f, 0.0f};
      for (uint32_t e = 0; e < ul_NbEllipsoids; ++e) {
        const MDF_tdst_BoneMecaEllipsoid_& el = ast_Ellipsoids[e];
        MATH_tdst_Matrix_ carrier;
        if (!GetBonePos(owner, &carrier, el.ul_Carrier)) continue;
        if (el.st_Radius.x == 0.0f || el.st_Radius.y == 0.0f || el.st_Radius.z == 0.0f) continue;
        const MATH_tdst_Vector_ centre = OnAxes(carrier, el.st_Offset);
        for (uint32_t i = 0; i < ul_NbChain; ++i) {
          if (chain[i].bone == nullptr) continue;
          const MATH_tdst_Vector_& p = chain[i].bone->pst_GlobalMatrix->T;
          MATH_tdst_Vector_ d;
          MATH_SubVector(&d, &p, &centre);
          // The bone in the ellipsoid's own axes, divided by the radii: the ellipsoid becomes a
          // unit sphere, and a length below 1 means inside. A zero radius was rejected above
          // because of these divisions.
          const MATH_tdst_Vector_ u = {MATH_f_DotProduct(&d, &carrier.I) / el.st_Radius.x,
                                       MATH_f_DotProduct(&d, &carrier.J) / el.st_Radius.y,
                                       MATH_f_DotProduct(&d, &carrier.K) / el.st_Radius.z};
          const float m2 = MATH_f_SqrNormVector(&u);
          // Points on or outside the surface need no push, and the exact centre gives no direction
          // to push along.
          if (!(m2 < 0.99999f) || m2 == 0.0f) continue;
          MATH_tdst_Vector_ n = {u.x / el.st_Radius.x, u.y / el.st_Radius.y, u.z / el.st_Radius.z};
          MATH_NormalizeEqualVector(&n);
          const float m = std::sqrt(m2);
          const float c = MATH_f_DotProduct(&u, &n) / m;
          // Distance t along n at which u + t*n reaches the unit sphere. With radii (2, 1, 1) and
          // the bone 1 along X from the centre, u = (0.5, 0, 0), m = 0.5, c = 1 and t = 0.5, so
          // the surface point is 2 along X.
          const float t = std::sqrt(std::fmax(0.0f, 1.0f - m2 * (1.0f - c * c))) - m * c;
          MATH_tdst_Vector_ s;
          MATH_AddScaleVector(&s, &u, &n, t);
          s = {s.x * el.st_Radius.x, s.y * el.st_Radius.y, s.z * el.st_Radius.z};
          MATH_tdst_Matrix_ around = carrier;
          around.T = centre;
          const MATH_tdst_Vector_ surface = OnAxes(around, s);
          MATH_tdst_Vector_ push;
          // The push points from the surface inwards to the bone; subtracting it later moves the
          // bone out. Pushes of several ellipsoids add up.
          MATH_SubVector(&push, &p, &surface);
          MATH_AddEqualVector(&chain[i].collision, &push);
        }
      }
      for (uint32_t i = 0; i < ul_NbChain; ++i) {
        ChainBone& l = chain[i];
        if (l.bone == nullptr || l.father == nullptr || l.rest < 0.0f) continue;
        MATH_tdst_Vector_ d;
        MATH_SubVector(&d, &l.bone->pst_GlobalMatrix->T, &l.father->pst_GlobalMatrix->T);
        const float dist = MATH_f_NormVector(&d);
        if (!(dist > 0.0f)) continue;
        // Half of the length error per pass: at distance 1.2 with a rest length of 1.0 the bone
        // moves 0.1 towards its father. Too short a distance gives a negative factor and moves it
        // away.
        MATH_ScaleVector(&l.length, &d, (dist - l.rest) * 0.5f / dist);
      }
      for (uint32_t i = 0; i < ul_NbChain; ++i) {
        ChainBone& l = chain[i];
        if (l.bone == nullptr) continue;
        MATH_tdst_Vector_& p = l.bone->pst_GlobalMatrix->T;
        MATH_SubEqualVector(&p, &l.length);
        MATH_SubEqualVector(&p, &l.collision);
        if (l.fatherInChain >= 0) {
          MATH_tdst_Vector_& f = chain[l.fatherInChain].bone->pst_GlobalMatrix->T;
          // A father in the chain moves the opposite way by its share of the same correction.
          MATH_AddScaleVector(&f, &f, &l.length, f_FatherShare);
        }
      }
    }
  }
  // Velocity is taken from the distance really covered, so that collisions and length corrections
  // carry into the next frame. A dt of 0 would divide by zero and keeps the cleared velocities.
  if (dt != 0.0f)
    for (uint32_t i = 0; i < ul_NbChain; ++i) {
      if (chain[i].bone == nullptr) continue;
      MATH_SubVector(&ast_Velocity[i], &chain[i].bone->pst_GlobalMatrix->T, &chain[i].start);
      MATH_ScaleEqualVector(&ast_Velocity[i], 1.0f / dt);
    }
  for (int pass = 0; pass < 3; ++pass)
    for (uint32_t i = 0; i < ul_NbChain; ++i)
      if (chain[i].bone != nullptr) ComputeLocal(chain[i].bone);
  for (uint32_t i = 0; i < ul_NbChain; ++i) {
    ChainBone& l = chain[i];
    OBJ_tdst_HierarchyLink_* hl = Link(l.bone);
    const MATH_tdst_Matrix_* initial = Initial(l.bone);
    if (l.bone == nullptr || l.father == nullptr || hl == nullptr || initial == nullptr) continue;
    MATH_tdst_Vector_ a = initial->T, b = hl->st_LocalMatrix.T, h;
    if (MATH_b_NulVector(&a) || MATH_b_NulVector(&b)) continue;
    MATH_NormalizeEqualVector(&a);
    MATH_NormalizeEqualVector(&b);
    MATH_AddVector(&h, &a, &b);
    // Opposite directions sum to zero and leave no defined turning axis, so the local matrix is
    // kept.
    if (MATH_b_NulVector(&h)) continue;
    MATH_NormalizeEqualVector(&h);
    MATH_tdst_Vector_ axis;
    MATH_CrossProduct(&axis, &a, &h);
    // Using the halfway vector gives the half-angle sine and cosine a quaternion needs. From X to
    // Y, h is (0.707, 0.707, 0) and q is (0, 0, 0.707, 0.707), a quarter turn about Z.
    const MATH_tdst_Quaternion_ q = {axis.x, axis.y, axis.z, MATH_f_DotProduct(&a, &h)};
    MATH_tdst_Matrix_ turn;
    MATH_SetIdentityMatrix(&turn);
    MATH_ConvertQuaternionToMatrix(&turn, &q);
    const MATH_tdst_Vector_ t = hl->st_LocalMatrix.T;
    MATH_tdst_Matrix_ local = hl->st_LocalMatrix;
    // The turn is applied to the initial rotation, not to the current one, so turns do not build
    // up from frame to frame.
    MATH_Mul33MatrixMatrix(&local, initial, &turn, true);
    local.T = t;
    local.lType |= MATH_Ci_Rotation;
    hl->st_LocalMatrix = local;
  }
  for (int pass = 0; pass < 3; ++pass)
    for (uint32_t i = 0; i < ul_NbChain; ++i)
      if (chain[i].bone != nullptr) ComputeGlobal(chain[i].bone);
  for (int pass = 0; pass < 3; ++pass)
    for (uint32_t i = 0; i < ul_NbChain; ++i)
      if (chain[i].bone != nullptr) ComputeLocal(chain[i].bone);
}
