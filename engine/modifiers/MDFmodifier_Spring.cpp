/*
 * Lets an object trail behind its place under its father, as if tied to it by a damped spring. The
 * rest place is taken from the local matrix and, moved by the father, becomes the anchor of each
 * step. Apply combines spring force, gravity and wind, integrates from the two last positions,
 * limits the result in the father's space and writes it to both the global and the local matrix.
 * The stored positions link one step to the next, so they are seeded on the first run and again
 * after Reinit.
 */
#include "engine/modifiers/MDFmodifier_Spring.h"

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/modifiers/MDFhierarchy.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/physics/WIND.h"

using namespace MDF_hierarchy;

MDF_Spring::MDF_Spring(OBJ_tdst_GameObject_* owner, MDF_Spring* source) : MDF_Modifier(owner) {
  if (source != nullptr) {
    // Only the gravity option is copied; the Initialised bit is left out, so the copy seeds its
    // own positions.
    ul_SpringFlags = source->ul_SpringFlags & MDF_Cul_Spring_LocalGravity;
    f_Stiffness = source->f_Stiffness;
    f_Damping = source->f_Damping;
    f_WindFactor = source->f_WindFactor;
    st_Min = source->st_Min;
    st_Max = source->st_Max;
    st_Gravity = source->st_Gravity;
  }
  GAO_ModifierSpring_UpdatePointers(this);
}

void GAO_ModifierSpring_UpdatePointers(MDF_Spring* spring) {
  // Kept apart because Apply overwrites the translation of the local matrix on each step.
  if (OBJ_tdst_HierarchyLink_* l = Link(spring->pst_GO)) spring->st_Rest = l->st_LocalMatrix.T;
}

uint32_t MDF_Spring::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32(LOA_eBinFlags_NotInBin);
  const uint32_t version = r.U32();
  // The flags came with version 3 but stand before the older fields, so the order of reads must
  // stay. Fields absent from older data keep their values.
  if (version >= 3) ul_SpringFlags = r.U32();
  if (version >= 1) {
    f_Stiffness = r.F32();
    f_Damping = r.F32();
    r.Vec(&st_Min);
    r.Vec(&st_Max);
    r.Vec(&st_Gravity);
  }
  if (version >= 2) f_WindFactor = r.F32();
  return r.Result();
}

void MDF_Spring::Reinit() {
  GAO_ModifierSpring_UpdatePointers(this);
  ul_SpringFlags &= MDF_Cul_Spring_LocalGravity;
}

void MDF_Spring::Apply(GEO_tdst_Object_*) {
  OBJ_tdst_GameObject_* o = pst_GO;
  if ((ul_Flags & MDF_C_Modifier_Paused) != 0 || o == nullptr || o->pst_GlobalMatrix == nullptr) return;
  OBJ_tdst_HierarchyLink_* link = Link(o);
  OBJ_tdst_GameObject_* father = link != nullptr ? link->pst_Father : nullptr;
  if (father == nullptr || father->pst_GlobalMatrix == nullptr) return;
  MATH_tdst_Matrix_* m = o->pst_GlobalMatrix;
  if ((ul_SpringFlags & MDF_Cul_Spring_Initialised) == 0) {
    st_PrevAnchor = st_PrevPos = st_CurPos = m->T;
    ul_SpringFlags |= MDF_Cul_Spring_Initialised;
  }
  const float dt = FrameTime();
  MATH_tdst_Vector_ anchor;
  MATH_TransformVertex(&anchor, father->pst_GlobalMatrix, &st_Rest);
  // Leaves before the division by dt and before any state is stored, so a frame without time
  // changes nothing.
  if (dt == 0.0f) return;

  MATH_tdst_Vector_ moved, anchorMoved, a, e;
  MATH_SubVector(&moved, &st_CurPos, &st_PrevPos);
  MATH_SubVector(&anchorMoved, &anchor, &st_PrevAnchor);
  MATH_SubVector(&a, &moved, &anchorMoved);
  MATH_ScaleEqualVector(&a, 1.0f / dt);
  MATH_SubVector(&e, &st_CurPos, &anchor);
  const float length = MATH_f_NormVector(&e);
  MATH_tdst_Vector_ n = e, force{0.0f, 0.0f, 0.0f};
  if (length > 0.0f) {
    MATH_ScaleVector(&n, &e, 1.0f / length);
    // The spring has no rest length, so it pulls all the way to the anchor. Stiffness 50, length
    // 0.1, damping 2 and a relative speed of 0.5 give -(5 + 1) = -6 along n.
    MATH_ScaleVector(&force, &n, -(f_Stiffness * length + f_Damping * MATH_f_DotProduct(&a, &n)));
  }
  MATH_tdst_Vector_ total = st_Gravity;
  if ((ul_SpringFlags & MDF_Cul_Spring_LocalGravity) != 0) MATH_TransformVector(&total, m, &st_Gravity);
  MATH_AddEqualVector(&total, &force);

  OBJ_tdst_GameObject_* windy = FirstFatherNotBone(father);
  if (CWindManager* winds = CWindManager::GetInstance(); winds != nullptr && windy != nullptr) {
    auto* current =
        windy->pst_Extended != nullptr ? static_cast<CCurrentWind*>(windy->pst_Extended->pst_Wind) : nullptr;
    MATH_tdst_Vector_ wind;
    if (winds->GetWind(windy, current, &wind) != 0) MATH_AddScaleVector(&total, &total, &wind, f_WindFactor);
  }

  MATH_tdst_Vector_ next = st_CurPos;
  // Only the part of the last movement along the spring is carried on; sideways movement is
  // dropped.
  MATH_AddScaleVector(&next, &next, &n, MATH_f_DotProduct(&moved, &n));
  MATH_AddScaleVector(&next, &next, &total, dt * dt);
  MATH_tdst_Vector_ local;
  MATH_VertexGlobalToLocal(&local, father->pst_GlobalMatrix, &next);
  // The limits are coordinates in the father's space, not distances from the rest place.
  local.x = MATH_f_FloatLimit(local.x, st_Min.x, st_Max.x);
  local.y = MATH_f_FloatLimit(local.y, st_Min.y, st_Max.y);
  local.z = MATH_f_FloatLimit(local.z, st_Min.z, st_Max.z);
  MATH_TransformVertex(&m->T, father->pst_GlobalMatrix, &local);
  m->lType |= MATH_Ci_Translation;
  link->st_LocalMatrix.T = local;
  link->st_LocalMatrix.lType |= MATH_Ci_Translation;

  st_PrevPos = st_CurPos;
  st_PrevAnchor = anchor;
  // Stores the limited position, so movement cut off by the limits does not return as speed.
  st_CurPos = m->T;
}
