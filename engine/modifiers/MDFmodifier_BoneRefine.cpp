/*
 * Computes one bone's global matrix from those of its two nearest ancestors, then derives its
 * local matrix from it; Apply does nothing unless both ancestors and all three global matrices
 * exist.
 */
#include "engine/modifiers/MDFmodifier_BoneRefine.h"

#include <cmath>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "engine/modifiers/MDFhierarchy.h"
#include "engine/modifiers/MDFstruct.h"

using namespace MDF_hierarchy;

MDF_BoneRefine::MDF_BoneRefine(OBJ_tdst_GameObject_* owner, MDF_BoneRefine* source) : MDF_Modifier(owner) {
  ul_Flags = MDF_C_Modifier_ObjectPass;
  if (source == nullptr) return;
  ul_Mode = source->ul_Mode;
  f_Factor = source->f_Factor;
}

uint32_t MDF_BoneRefine::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32();
  r.U32();
  ul_Mode = r.U32();
  f_Factor = r.F32();
  return r.Result();
}

void MDF_BoneRefine::Apply(GEO_tdst_Object_*) {
  OBJ_tdst_GameObject_* o = pst_GO;
  OBJ_tdst_GameObject_* f = Father(o);
  OBJ_tdst_GameObject_* g = Father(f);
  if (g == nullptr || o->pst_GlobalMatrix == nullptr || f->pst_GlobalMatrix == nullptr ||
      g->pst_GlobalMatrix == nullptr)
    return;
  ComputeGlobal(g);
  ComputeGlobal(f);
  ComputeGlobal(o);
  MATH_tdst_Matrix_* m = o->pst_GlobalMatrix;
  MATH_SetIdentityMatrix(m);
  if (ul_Mode == MDF_Cul_BoneRefine_Blend) {
    MATH_MatrixBlend(m, g->pst_GlobalMatrix, f->pst_GlobalMatrix, f_Factor, true);
    m->T = f->pst_GlobalMatrix->T;
  } else {
    MATH_tdst_Quaternion_ qg, qf, q, t, r;
    MATH_ConvertMatrixToQuaternion(&qg, g->pst_GlobalMatrix);
    MATH_ConvertMatrixToQuaternion(&qf, f->pst_GlobalMatrix);
    const MATH_tdst_Quaternion_ conj = {-qg.x, -qg.y, -qg.z, qg.w};
    // The father's rotation relative to the grandfather.
    MATH_MulQuaternion(&q, &conj, &qf);
    // q and -q are the same rotation; taking the sign with w positive makes the scaled twist go
    // the short way round.
    float z = q.w < 0.0f ? -q.z : q.z;
    // Scales the sine of the half angle, not the angle. A father turned 60 degrees about Z gives z
    // = 0.5; a factor of 0.5 makes it 0.25, a twist of about 29 degrees.
    z *= f_Factor;
    // Host: a factor above 1 could take the twist past a half turn; the root is held at 0.
    t = {0.0f, 0.0f, z, std::sqrt(std::fmax(0.0f, 1.0f - z * z))};
    MATH_MulQuaternion(&r, &qg, &t);
    MATH_ConvertQuaternionToMatrix(m, &r);
    m->T = g->pst_GlobalMatrix->T;
  }
  m->lType |= MATH_Ci_Rotation | MATH_Ci_Translation;
  ComputeLocal(o);
}
