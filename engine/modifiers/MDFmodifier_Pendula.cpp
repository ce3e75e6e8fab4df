/*
 * Swings an object about up to three axes by turning its global matrix away from a stored rest
 * pose. The first Apply stores the pose and starts a CRope2D per enabled axis; later ones advance
 * the ropes and rebuild the matrix from the pose and their angles. Reinit puts the pose back, and
 * the next Apply stores a new one.
 */
#include "engine/modifiers/MDFmodifier_Pendula.h"

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"

namespace {
constexpr uint32_t kKilled = 0x4000000u;

float FrameTime() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? t->GetDT() : 0.0f;
}
}  // namespace

MDF_Pendula::MDF_Pendula(OBJ_tdst_GameObject_* owner, MDF_Pendula* source) : MDF_Modifier(owner) {
  MATH_SetIdentityMatrix(&st_Rest);
  for (CRope2D& r : ast_Rope) r.Init();
  // Only the settings are taken over, not the rest pose or the started state, so a copy stores its
  // own object's pose.
  if (source != nullptr) {
    ul_AxisFlags = source->ul_AxisFlags;
    for (int i = 0; i < 3; ++i) {
      ast_Rope[i].f_Amplitude = source->ast_Rope[i].f_Amplitude;
      ast_Axis[i] = source->ast_Axis[i];
    }
  }
  ul_Flags |= MDF_C_Modifier_ObjectPass;
}

uint32_t MDF_Pendula::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32();
  if (version != 0) {
    ul_AxisFlags = r.U32();
    for (uint32_t i = 0; i < 3; ++i) {
      if ((ul_AxisFlags & (1u << i)) == 0) continue;
      ast_Rope[i].f_Amplitude = r.F32();
      // These two values are not kept but must be read, or the frequency after them would come
      // from the wrong place.
      r.F32();
      r.F32();
      ast_Axis[i].f_RatioTime = 0.0f;
      ast_Axis[i].f_RatioInit = 0.0f;
      ast_Axis[i].f_Frequency = r.F32();
    }
  }
  ul_Flags |= MDF_C_Modifier_ObjectPass;
  return r.Result();
}

void MDF_Pendula::Apply(GEO_tdst_Object_*) {
  OBJ_tdst_GameObject_* o = pst_GO;
  if (o == nullptr || o->pst_GlobalMatrix == nullptr || (o->ul_StatusAndControlFlags & kKilled) != 0) return;
  if (ul_Started == 0) {
    ul_Started = 1;
    MATH_CopyMatrix(&st_Rest, o->pst_GlobalMatrix);
    for (int i = 0; i < 3; ++i) {
      // Written as a negated test so that NaN is refused along with 0 and negatives, before the
      // division below. A frequency of 2 gives 0.5.
      if ((ul_AxisFlags & (1u << i)) == 0 || !(ast_Axis[i].f_Frequency > 0.0f)) continue;
      ast_Rope[i].ReInit();
      ast_Rope[i].Start(1.0f, ast_Axis[i].f_RatioTime, ast_Axis[i].f_RatioInit,
                        1.0f / ast_Axis[i].f_Frequency);
    }
    return;
  }
  const float dt = (ul_AxisFlags & MDF_Cul_Pendula_GameTime) != 0 ? -1.0f : FrameTime();
  MATH_tdst_Matrix_ r, axis, turned;
  MATH_SetIdentityMatrix(&r);
  bool first = true;
  for (int i = 0; i < 3; ++i) {
    // The same test as at the start, so an axis whose rope was not started is passed over.
    if ((ul_AxisFlags & (1u << i)) == 0 || !(ast_Axis[i].f_Frequency > 0.0f)) continue;
    ast_Rope[i].Apply(dt);
    const float angle = ast_Rope[i].f_Value;
    if (i == 0)
      MATH_MakeRotationMatrix_XAxis(&axis, angle, true);
    else if (i == 1)
      MATH_MakeRotationMatrix_YAxis(&axis, angle, true);
    else
      MATH_MakeRotationMatrix_ZAxis(&axis, angle, true);
    if (first) {
      MATH_CopyMatrix(&r, &axis);
      first = false;
    } else {
      // Later axes are multiplied onto the earlier result, so the order X, Y, Z matters.
      MATH_MulMatrixMatrix(&turned, &axis, &r);
      MATH_CopyMatrix(&r, &turned);
    }
  }
  MATH_tdst_Matrix_ rest = st_Rest;
  // Built from the rest pose and not from the current matrix, so the swing does not accumulate;
  // changes made to the global matrix since the start are overwritten.
  MATH_MulMatrixMatrix(o->pst_GlobalMatrix, &r, &rest);
  if (MDF_ShellHooks().pfn_ComputeLocalWhenHie != nullptr) MDF_ShellHooks().pfn_ComputeLocalWhenHie(o);
}

void MDF_Pendula::Reinit() {
  // Before the first Apply there is no stored pose, and restoring would overwrite the object's
  // matrix with the identity.
  if (ul_Started == 0) return;
  ul_Started = 0;
  if (pst_GO != nullptr && pst_GO->pst_GlobalMatrix != nullptr) {
    MATH_CopyMatrix(pst_GO->pst_GlobalMatrix, &st_Rest);
    if (MDF_ShellHooks().pfn_ComputeLocalWhenHie != nullptr) MDF_ShellHooks().pfn_ComputeLocalWhenHie(pst_GO);
  }
}
