/*
 * Makes a bone's K axis trail behind its animation. On each frame Apply keeps the global matrix it
 * finds, has it recomputed from the hierarchy, aims K from the new origin at the tip of the old
 * axis, and draws the result towards a rest direction in the father's space before writing it to
 * the local matrix. Father and rest direction are taken at binding, and without a father Apply
 * does nothing.
 */
#include "engine/modifiers/MDFmodifier_ROTR.h"

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/modifiers/MDFhierarchy.h"
#include "engine/modifiers/MDFstruct.h"

using namespace MDF_hierarchy;

MDF_RotR::MDF_RotR(OBJ_tdst_GameObject_* owner, MDF_RotR* source) : MDF_Modifier(owner) {
  ul_Flags = MDF_C_Modifier_ObjectPass;
  if (source != nullptr) {
    ul_Word = source->ul_Word;
    for (int i = 0; i < 3; ++i) af_Rate[i] = source->af_Rate[i];
    f_Fourth = source->f_Fourth;
    st_RestK = source->st_RestK;
    return;  // a copy has no father until its next Reinit
  }
  GAO_ModifierROTR_UpdatePointers(this);
}

void GAO_ModifierROTR_UpdatePointers(MDF_RotR* m) {
  m->pst_Father = nullptr;
  OBJ_tdst_HierarchyLink_* l = Link(m->pst_GO);
  if (l == nullptr || l->pst_Father == nullptr) return;
  m->pst_Father = l->pst_Father;
  // Apply writes this same K, so a later bind takes whatever direction it holds by then as rest.
  m->st_RestK = l->st_LocalMatrix.K;
}

uint32_t MDF_RotR::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32(LOA_eBinFlags_NotInBin);
  ul_Word = r.U32();
  for (float& f : af_Rate) f = r.F32();
  f_Fourth = r.F32();
  pst_Father = nullptr;
  return r.Result();
}

void MDF_RotR::Reinit() { GAO_ModifierROTR_UpdatePointers(this); }

void MDF_RotR::Apply(GEO_tdst_Object_*) {
  OBJ_tdst_GameObject_* o = pst_GO;
  OBJ_tdst_HierarchyLink_* l = Link(o);
  if (pst_Father == nullptr || l == nullptr || o->pst_GlobalMatrix == nullptr ||
      pst_Father->pst_GlobalMatrix == nullptr)
    return;
  const MATH_tdst_Matrix_ before = *o->pst_GlobalMatrix;
  ComputeGlobal(o);
  const MATH_tdst_Matrix_& now = *o->pst_GlobalMatrix;
  MATH_tdst_Vector_ d;
  MATH_SubVector(&d, &before.T, &now.T);
  MATH_AddEqualVector(&d, &before.K);
  MATH_SetNormVector(&d, &d, 1.0f);
  MATH_tdst_Vector_ k;
  MATH_VectorGlobalToLocal(&k, pst_Father->pst_GlobalMatrix, &d);
  const float dt = FrameTime();
  // A rate of 2 with a frame time of 0.02 gives a blend factor of 0.04.
  k.x = MATH_f_FloatBlend(k.x, st_RestK.x, af_Rate[0] * dt);
  k.y = MATH_f_FloatBlend(k.y, st_RestK.y, af_Rate[1] * dt);
  k.z = MATH_f_FloatBlend(k.z, st_RestK.z, af_Rate[2] * dt);
  MATH_NormalizeEqualAnyVector(&k);
  MATH_tdst_Matrix_& local = l->st_LocalMatrix;
  local.K = k;
  MATH_CrossProduct(&local.J, &local.K, &local.I);
  MATH_NormalizeEqualAnyVector(&local.J);
  MATH_CrossProduct(&local.I, &local.J, &local.K);
  MATH_NormalizeEqualAnyVector(&local.I);
  local.lType |= MATH_Ci_Rotation;
}
