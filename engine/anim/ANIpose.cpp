// Poses and the differential pose pool.
#include "engine/anim/ANIpose.h"

#include <algorithm>
#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"

// Turns the local matrices of a skeleton's bones into records of quaternion and translation,
// combines such records, and writes them back. Record i belongs to skeleton slot i throughout, so
// two poses combine sensibly only when their slots match. A pose gets its valid count from
// GetFromBones, or from a full copy in MixInPose, and the combining loops trust it. Poses for
// differential blends come from a static pool tracked by one bit mask.
MATH_tdst_Matrix_* ANI_pst_BoneLocalMatrix(const OBJ_tdst_Group_* skeleton, uint32_t i) {
  void* p = skeleton->pst_AllObjects->base[i].p;
  if (TAB_b_IsAHole(p)) return nullptr;
  auto* bone = static_cast<OBJ_tdst_GameObject_*>(p);
  if ((bone->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || bone->pst_Base == nullptr ||
      bone->pst_Base->pst_Hierarchy == nullptr)
    return nullptr;
  return &bone->pst_Base->pst_Hierarchy->st_LocalMatrix;
}

namespace {

constexpr uint32_t kPoolSize = 4;
ANI_cl_Pose sgast_DifferentialBlendPosePool[kPoolSize];
// Bit i is set while pool entry i is lent out, so kPoolSize must not exceed the 32 bits.
uint32_t sgul_allocatedDifferentialBlendPoses = 0;

constexpr ANI_tdst_QuatTransform_ kIdentity{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};

// Counts slots up to next, holes included. An index below this result may be passed to
// ANI_pst_BoneLocalMatrix, which does no range check itself.
uint32_t Entries(const OBJ_tdst_Group_* skeleton) {
  if (skeleton == nullptr || skeleton->pst_AllObjects == nullptr || skeleton->pst_AllObjects->base == nullptr)
    return 0;
  return static_cast<uint32_t>(skeleton->pst_AllObjects->next - skeleton->pst_AllObjects->base);
}

uint32_t Gizmos(const OBJ_tdst_GameObject_* o) {
  const OBJ_tdst_GizmoSet_* g = o != nullptr && o->pst_Base != nullptr ? o->pst_Base->pst_AddMatrix : nullptr;
  return g != nullptr && g->l_NbGizmos > 0 ? static_cast<uint32_t>(g->l_NbGizmos) : 0;
}

// v turned by the rotation q.
void Rotate(MATH_tdst_Vector_* out, const MATH_tdst_Quaternion_* q, const MATH_tdst_Vector_* v) {
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  MATH_ConvertQuaternionToMatrix(&m, q);
  MATH_TransformVector(out, &m, v);
}

}  // namespace

bool ANI_b_IsVectorNotZero(const MATH_tdst_Vector_* v) {
  // Compares bits, not values, so -0.0 counts as non-zero; in the transforms here that merely
  // costs a needless rotation.
  uint32_t bits[3];
  std::memcpy(bits, v, sizeof(bits));
  return (bits[0] | bits[1] | bits[2]) != 0;
}

bool ANI_b_GizmoInMask(uint32_t bone, const uint32_t* mask) {
  // The range test comes first because mask has just two words; bone 37, for example, reads bit 5
  // of word 1.
  return bone <= 63 && (mask[bone / 32] & (1u << (bone % 32))) != 0;
}

void ANI_BlendQuatTransform(ANI_tdst_QuatTransform_* out, const ANI_tdst_QuatTransform_* a,
                            const ANI_tdst_QuatTransform_* b, float x) {
  // The blend writes out's rotation while reading a's, so a copy keeps the two apart when out is
  // a.
  const ANI_tdst_QuatTransform_ from = *a;
  MATH_tdst_Quaternion_ to = b->st_Rotation;
  MATH_QuaternionBlend(&out->st_Rotation, &from.st_Rotation, &to, x, true);
  const float t = std::clamp(x, 0.0f, 1.0f);
  MATH_tdst_Vector_ p, q;
  // With x = 0.25, a component going from 4 towards 8 becomes 3 + 2 = 5.
  MATH_ScaleVector(&p, &from.st_Translation, 1.0f - t);
  MATH_ScaleVector(&q, &b->st_Translation, t);
  MATH_AddVector(&out->st_Translation, &p, &q);
}

void ANI_MultiplyQuatTransform(ANI_tdst_QuatTransform_* out, const ANI_tdst_QuatTransform_* a,
                               const ANI_tdst_QuatTransform_* b) {
  const MATH_tdst_Quaternion_& p = a->st_Rotation;
  const MATH_tdst_Quaternion_& q = b->st_Rotation;
  ANI_tdst_QuatTransform_ r;
  r.st_Rotation.w = p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z;
  r.st_Rotation.x = p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y;
  r.st_Rotation.y = p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x;
  r.st_Rotation.z = p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w;
  if (ANI_b_IsVectorNotZero(&a->st_Translation)) {
    MATH_tdst_Vector_ turned;
    Rotate(&turned, &q, &a->st_Translation);
    MATH_AddVector(&r.st_Translation, &turned, &b->st_Translation);
  } else {
    r.st_Translation = b->st_Translation;
  }
  *out = r;
}

void ANI_cl_Pose::GetFromBones(OBJ_tdst_GameObject_* object, OBJ_tdst_Group_* skeleton) {
  const uint32_t n = std::min({Entries(skeleton), Gizmos(object), MaxBones});
  for (uint32_t i = 0; i < n; ++i) {
    const MATH_tdst_Matrix_* m = ANI_pst_BoneLocalMatrix(skeleton, i);
    if (m == nullptr) {
      // A hole still gets a record, so later records keep the index of their slot.
      ast_Transforms[i] = kIdentity;
      continue;
    }
    MATH_ConvertMatrixToQuaternion(&ast_Transforms[i].st_Rotation, m);
    ast_Transforms[i].st_Translation = m->T;
  }
  ul_NbBones = n;
}

void ANI_cl_Pose::StoreToBones(OBJ_tdst_GameObject_*, OBJ_tdst_Group_* skeleton) const {
  const uint32_t n = std::min({Entries(skeleton), ul_NbBones, MaxBones});
  for (uint32_t i = 0; i < n; ++i) {
    MATH_tdst_Matrix_* m = ANI_pst_BoneLocalMatrix(skeleton, i);
    if (m == nullptr) continue;
    MATH_ConvertQuaternionToMatrix(m, &ast_Transforms[i].st_Rotation);
    m->T = ast_Transforms[i].st_Translation;
  }
}

void ANI_cl_Pose::MixInPose(const ANI_cl_Pose& other, float x) {
  if (x <= 0.0f) return;
  if (x >= 1.0f) {
    *this = other;
    return;
  }
  // Only this pose's count bounds the loop, so other needs at least as many filled records.
  const uint32_t n = std::min(ul_NbBones, MaxBones);
  for (uint32_t i = 0; i < n; ++i) ANI_BlendQuatTransform(&ast_Transforms[i], &ast_Transforms[i], &other.ast_Transforms[i], x);
}

void ANI_cl_Pose::MakeRelativeToPose(const ANI_cl_Pose& other) {
  const uint32_t n = std::min(ul_NbBones, MaxBones);
  for (uint32_t i = 0; i < n; ++i) {
    const ANI_tdst_QuatTransform_& o = other.ast_Transforms[i];
    ANI_tdst_QuatTransform_ inverse;
    // The conjugate equals the inverse only for a unit quaternion. The translation is then negated
    // and turned by it, so a record made relative to itself becomes the identity.
    inverse.st_Rotation = {-o.st_Rotation.x, -o.st_Rotation.y, -o.st_Rotation.z, o.st_Rotation.w};
    if (ANI_b_IsVectorNotZero(&o.st_Translation)) {
      MATH_tdst_Vector_ negated;
      MATH_NegVector(&negated, &o.st_Translation);
      Rotate(&inverse.st_Translation, &inverse.st_Rotation, &negated);
    } else {
      inverse.st_Translation = o.st_Translation;
    }
    ANI_MultiplyQuatTransform(&ast_Transforms[i], &ast_Transforms[i], &inverse);
  }
}

// Counterpart of MakeRelativeToPose: if D is A made relative to B, applying D to B with x = 1
// gives A back, while x = 0 leaves B as it was. The translation is scaled by x without clamping.
void ANI_cl_Pose::PreapplyScaledPose(const ANI_cl_Pose& other, float x) {
  const uint32_t n = std::min(ul_NbBones, MaxBones);
  for (uint32_t i = 0; i < n; ++i) {
    ANI_tdst_QuatTransform_ scaled;
    MATH_tdst_Quaternion_ to = other.ast_Transforms[i].st_Rotation;
    MATH_QuaternionBlend(&scaled.st_Rotation, &kIdentity.st_Rotation, &to, x, true);
    MATH_ScaleVector(&scaled.st_Translation, &other.ast_Transforms[i].st_Translation, x);
    ANI_MultiplyQuatTransform(&ast_Transforms[i], &scaled, &ast_Transforms[i]);
  }
}

ANI_cl_Pose* ANI_po_AllocDifferentialBlendPose() {
  for (uint32_t i = 0; i < kPoolSize; ++i) {
    if ((sgul_allocatedDifferentialBlendPoses & (1u << i)) != 0) continue;
    sgul_allocatedDifferentialBlendPoses |= 1u << i;
    // The records are not cleared, so a borrower must fill the pose before reading it.
    return &sgast_DifferentialBlendPosePool[i];
  }
  return nullptr;
}

void ANI_FreeDifferentialBlendPose(ANI_cl_Pose* pose) {
  // Only an address match clears a bit, so null changes nothing. The entry can be lent again at
  // once, so the borrower must drop its pointer.
  for (uint32_t i = 0; i < kPoolSize; ++i)
    if (pose == &sgast_DifferentialBlendPosePool[i]) sgul_allocatedDifferentialBlendPoses &= ~(1u << i);
}
