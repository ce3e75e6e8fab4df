// One pair of the collision step: the actor's active sphere zones, each placed in the other object's space,
// against every active collision object of the other object's map.
#include <cmath>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/COLMain.h"
#include "engine/physics/COL_private.h"

namespace {

using namespace col_detail;

// Runs one actor and other-object pair of the collision step. COL_Actor_GameObject inverts the
// other's matrix when the first active zone turns up, has COL_A_BCS_ComputeZDxInfo place the zone
// in the other's space, and calls COL_ZDM_ZDR for the collision objects switched on. Results pass
// through the context, so the inverse must be ready before the zone is placed, and the zone before
// the tests.
float LargestScale(const MATH_tdst_Matrix_* m) {
  return MATH_b_TestScaleType(m) ? fMax3(m->Sx, m->Sy, m->Sz) : 1.0f;
}

// The inverse of the other object's matrix; with scale, the rotation is transposed and the scale words
// become their reciprocals (a zero scale keeps its word: no division by zero).
void BuildInverse(COL_tdst_GlobalVars_* c) {
  const MATH_tdst_Matrix_* m = c->pst_BMatrix;
  if (!MATH_b_TestScaleType(m)) {
    MATH_InvertMatrix(&c->st_BInvMatrix, m);
    return;
  }
  MATH_tdst_Matrix_& inv = c->st_BInvMatrix;
  MATH_Transp33MatrixWithoutBuffer(&inv, m);
  inv.lType = m->lType;
  inv.Sx = m->Sx != 0.0f ? 1.0f / m->Sx : m->Sx;
  inv.Sy = m->Sy != 0.0f ? 1.0f / m->Sy : m->Sy;
  inv.Sz = m->Sz != 0.0f ? 1.0f / m->Sz : m->Sz;
  // The translation is turned back and negated but not divided by the scale, which fits the
  // NoScale transforms that use this inverse. Without rotation, (5, 0, 2) becomes (-5, 0, -2).
  const MATH_tdst_Vector_ t = m->T;
  inv.T = {-(t.x * inv.I.x + t.y * inv.J.x + t.z * inv.K.x), -(t.x * inv.I.y + t.y * inv.J.y + t.z * inv.K.y),
           -(t.x * inv.I.z + t.y * inv.J.z + t.z * inv.K.z)};
  inv.w = 1.0f;
}

}  // namespace

uint8_t COL_uc_GetCobType(OBJ_tdst_GameObject_* object, uint32_t index) {
  const COL_tdst_ColMap_* map = Map(object);
  if (map == nullptr || map->dpst_Cob == nullptr || index >= map->uc_NbCob || map->dpst_Cob[index] == nullptr)
    return COL_C_Zone_None;
  return map->dpst_Cob[index]->uc_Type;
}

void COL_A_BCS_ComputeZDxInfo(COL_tdst_GlobalVars_* c) {
  const COL_tdst_ZDx_* zone = c->pst_AZone;
  if (zone == nullptr || zone->uc_Type != COL_C_Zone_Sphere || zone->p_Shape == nullptr) return;
  const auto* s = static_cast<const INT_tdst_Sphere_*>(zone->p_Shape);
  const float scale = LargestScale(c->pst_AMatrix);
  MATH_tdst_Vector_ w, w0;
  MATH_TransformVertex(&w, c->pst_AMatrix, &s->st_Center);
  c->f_ZoneRadius = s->f_Radius * scale;
  MATH_TransformVertexNoScale(&c->st_ZoneCenter, &c->st_BInvMatrix, &w);
  // Without a start matrix both ends use the current one, so the move comes out null.
  const MATH_tdst_Matrix_* start = c->pst_AStartMatrix != nullptr ? c->pst_AStartMatrix : c->pst_AMatrix;
  MATH_TransformVertex(&w0, start, &s->st_Center);
  MATH_TransformVertexNoScale(&c->st_ZoneStartCenter, &c->st_BInvMatrix, &w0);
  MATH_SubVector(&c->st_Move, &c->st_ZoneCenter, &c->st_ZoneStartCenter);
  // A null move has no direction; it is given a zero one instead of being divided by its zero
  // length.
  if (MATH_f_SqrNormVector(&c->st_Move) == 0.0f)
    c->st_MoveDir = {0.0f, 0.0f, 0.0f};
  else
    MATH_NormalizeVector(&c->st_MoveDir, &c->st_Move);
  MATH_AddScaleVector(&c->st_SweptCenter, &c->st_ZoneStartCenter, &c->st_Move, 0.5f);
  MATH_tdst_Vector_ half;
  MATH_SubVector(&half, &c->st_SweptCenter, &c->st_ZoneStartCenter);
  c->f_SweptRadius = (MATH_f_NormVector(&half) + s->f_Radius) * scale;
}

// Gives 1 on all paths, including those where nothing could be tested.
int32_t COL_Actor_GameObject(COL_tdst_GlobalVars_* c) {
  COL_tdst_ColMap_* map = Map(c->pst_B);
  if (map == nullptr || map->dpst_Cob == nullptr) return 1;
  COL_tdst_Instance_* instance = Instance(c->pst_A);
  c->pst_AInstance = instance;
  if (instance == nullptr || instance->apst_Zones == nullptr) return 1;
  bool inverted = false;
  for (uint32_t i = 0; i < instance->uc_NbZones; ++i) {
    COL_tdst_ZDx_* zone = instance->apst_Zones[i];
    if (zone == nullptr || (zone->uc_Flags & 0x01) == 0) continue;
    if (COL_b_Instance_IsActive(instance, static_cast<uint8_t>(i)) == 0) continue;
    if (!inverted) {
      BuildInverse(c);
      inverted = true;
    }
    c->pst_AZone = zone;
    COL_A_BCS_ComputeZDxInfo(c);
    // Must leave here: for such a zone COL_A_BCS_ComputeZDxInfo returns early, and the context
    // still holds the sphere values of an earlier one.
    if (zone->uc_Type != COL_C_Zone_Sphere) {
      LOG_Msg(16, static_cast<eMSGSeverity>(2), "COL_Actor_GameObject, unsupported primitive type\n");
      continue;
    }
    if (zone->p_Shape == nullptr) continue;
    // The limit keeps the shift below within the objects the activation bits stand for.
    const uint32_t count = map->uc_NbCob < COL_Cul_MaxCobPerMap ? map->uc_NbCob : COL_Cul_MaxCobPerMap;
    for (uint32_t j = 0; j < count; ++j) {
      if ((map->uc_Activation & (1u << j)) == 0 || map->dpst_Cob[j] == nullptr) continue;
      c->pst_BCob = map->dpst_Cob[j];
      COL_ZDM_ZDR(c);
    }
  }
  return 1;
}
