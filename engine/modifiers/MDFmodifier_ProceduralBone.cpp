#include "engine/modifiers/MDFmodifier_ProceduralBone.h"

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHvector.h"

namespace {

constexpr float kTiny = 1e-12f;

// unit(v), false when v has no direction.
bool Unit(MATH_tdst_Vector_* out, const MATH_tdst_Vector_& v) {
  const float sq = MATH_f_SqrNormVector(&v);
  if (!(sq > kTiny)) return false;
  MATH_ScaleVector(out, &v, 1.0f / fNormalSqrt(sq));
  return true;
}

// K along the segment, I = unit(J x segment), J = K x I.
void Orient(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_& segment) {
  MATH_tdst_Vector_ k, i, j;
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
  float x = (d2 + upper2 - lowerLength * lowerLength) / (2.0f * d);
  float h2 = upper2 - x * x;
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
  Orient(hip, e);
  knee->T = kneePos;
  knee->lType |= MATH_Ci_Translation;
  MATH_SubVector(&f, &c, &kneePos);
  Orient(knee, f);
}
