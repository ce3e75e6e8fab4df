#include "engine/physics/DYN.h"

#include "engine/physics/INTSnP.h"

// Least form of the collision step: its broad-phase update, so that the detection lists follow the
// frame's moves.
void COL_MainCall(WOR_tdst_World_*) {
  if (SnP::Manager::sm_pInstance != nullptr) SnP::Manager::sm_pInstance->Update(0);
}
void COL_UpdateOldMatrix(WOR_tdst_World_*) {}

#include <cstring>

#include "engine/base/MATHstruct.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"

namespace {

uint32_t KindWord(const OBJ_tdst_BoundingVolume_* bv) {
  uint32_t w;
  std::memcpy(&w, &bv->st_GMax.z, sizeof w);
  return w;
}
bool IsRound(const OBJ_tdst_BoundingVolume_* bv) {
  const uint32_t w = KindWord(bv);
  return w == 0xFFFFFFFFu || w == 0xFFFFFFFEu;
}
MATH_tdst_Vector_ Pivot(const OBJ_tdst_GameObject_* o) {
  return o->pst_GlobalMatrix != nullptr ? o->pst_GlobalMatrix->T : MATH_tdst_Vector_{0.0f, 0.0f, 0.0f};
}

}  // namespace

int32_t COL_BV_PivotCollide(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b, int32_t) {
  if (a == nullptr || b == nullptr || a->pst_BV == nullptr) return 0;
  if ((a->ul_StatusAndControlFlags & OBJ_StFlag_Active) == 0 ||
      (b->ul_StatusAndControlFlags & OBJ_StFlag_Active) == 0)
    return 0;
  const OBJ_tdst_BoundingVolume_* bv = a->pst_BV;
  const MATH_tdst_Vector_ t = Pivot(a), q = Pivot(b);
  if (IsRound(bv)) {
    const float x = q.x - (t.x + bv->st_GMin.x), y = q.y - (t.y + bv->st_GMin.y),
                z = q.z - (t.z + bv->st_GMin.z);
    return x * x + y * y + z * z <= bv->st_GMax.x * bv->st_GMax.x ? 1 : 0;
  }
  return q.x >= t.x + bv->st_GMin.x && q.x <= t.x + bv->st_GMax.x && q.y >= t.y + bv->st_GMin.y &&
                 q.y <= t.y + bv->st_GMax.y && q.z >= t.z + bv->st_GMin.z && q.z <= t.z + bv->st_GMax.z
             ? 1
             : 0;
}

