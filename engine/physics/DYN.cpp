/*
 * Tests rays and pivots against the bounding volumes of game objects, and runs the broad-phase
 * update of the collision step. COL_RayBV walks a table, filters its objects and keeps the nearest
 * one that RayHit meets, while COL_BV_PivotCollide asks whether one object's pivot lies in
 * another's volume. Both place a volume by its object's position alone, and both rely on IsRound
 * to know how its fields are to be read.
 */
#include "engine/physics/DYN.h"

#include "engine/physics/INTSnP.h"

// Least form of the collision step: its broad-phase update, so that the detection lists follow the
// frame's moves.
void COL_MainCall(WOR_tdst_World_*) {
  if (SnP::Manager::sm_pInstance != nullptr) SnP::Manager::sm_pInstance->Update(0);
}
void COL_UpdateOldMatrix(WOR_tdst_World_*) {}
void WIND_InitWindManager() {}
void WIND_CloseWindManager() {}

#include <cstring>

#include "engine/base/MATHstruct.h"
#include "framework/MEMdyn.h"

uint32_t CCurrentStaticWind::Load(char*, const char*) { return 0; }

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"

namespace {

constexpr uint32_t kSphereMark = 0xFFFFFFFFu;
constexpr uint32_t kCylinderMark = 0xFFFFFFFEu;
constexpr uint32_t kCtlColliding = 0x40000u;
constexpr uint32_t kCtlSkipRay = 0x1000000u;

// The word that holds a box's upper z holds a mark for round volumes. As floats both marks are NaN
// and would equal nothing, so the bits are copied out and compared as integers.
uint32_t KindWord(const OBJ_tdst_BoundingVolume_* bv) {
  uint32_t w;
  std::memcpy(&w, &bv->st_GMax.z, sizeof w);
  return w;
}
// For round volumes st_GMin is the centre's offset and st_GMax.x the radius. Both tests treat the
// cylinder mark as a sphere.
bool IsRound(const OBJ_tdst_BoundingVolume_* bv) {
  const uint32_t w = KindWord(bv);
  return w == kSphereMark || w == kCylinderMark;
}
MATH_tdst_Vector_ Pivot(const OBJ_tdst_GameObject_* o) {
  return o->pst_GlobalMatrix != nullptr ? o->pst_GlobalMatrix->T : MATH_tdst_Vector_{0.0f, 0.0f, 0.0f};
}

// Distance along the ray to its first meeting with the volume (0 when it starts inside), or -1.
float RayHit(const OBJ_tdst_GameObject_* o, const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& d) {
  const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
  const MATH_tdst_Vector_ t = Pivot(o);
  if (IsRound(bv)) {
    const float r = bv->st_GMax.x;
    const float cx = p.x - (t.x + bv->st_GMin.x), cy = p.y - (t.y + bv->st_GMin.y),
                cz = p.z - (t.z + bv->st_GMin.z);
    // The direction must have unit length, or the result is no distance. From 5 units before the
    // centre of a sphere of radius 2, b is -5, c is 21 and disc is 4, so the hit is at 3.
    const float b = cx * d.x + cy * d.y + cz * d.z;
    const float c = cx * cx + cy * cy + cz * cz - r * r;
    if (c <= 0.0f) return 0.0f;
    const float disc = b * b - c;
    if (b > 0.0f || disc < 0.0f) return -1.0f;
    return -b - std::sqrt(disc);
  }
  const float o3[3] = {p.x, p.y, p.z}, d3[3] = {d.x, d.y, d.z};
  const float lo[3] = {t.x + bv->st_GMin.x, t.y + bv->st_GMin.y, t.z + bv->st_GMin.z};
  const float hi[3] = {t.x + bv->st_GMax.x, t.y + bv->st_GMax.y, t.z + bv->st_GMax.z};
  // Each axis narrows the stretch of ray inside the box. Starting enter at 0 gives 0 for an origin
  // inside and rejects a box behind it.
  float enter = 0.0f, leave = INFINITY;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to these faces never crosses them, and dividing could give 0/0, so only the
    // origin's place counts.
    if (d3[i] == 0.0f) {
      if (o3[i] < lo[i] || o3[i] > hi[i]) return -1.0f;
      continue;
    }
    float a = (lo[i] - o3[i]) / d3[i], b = (hi[i] - o3[i]) / d3[i];
    if (a > b) std::swap(a, b);
    enter = std::max(enter, a);
    leave = std::min(leave, b);
    if (enter > leave) return -1.0f;
  }
  return enter;
}

}  // namespace

OBJ_tdst_GameObject_* COL_RayBV(TAB_tdst_PFtable_* table, const MATH_tdst_Vector_* origin,
                                const MATH_tdst_Vector_* direction, float distance, uint32_t filter1,
                                uint32_t filter2, uint32_t filter3, int32_t skipFlag,
                                COL_tdpfnb_RayFilter filter) {
  if (table == nullptr || table->base == nullptr || origin == nullptr || direction == nullptr) return nullptr;
  OBJ_tdst_GameObject_* best = nullptr;
  float nearest = distance;
  for (TAB_tdst_PFelem_* e = table->base; e < table->next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
    // RayHit reads pst_BV unchecked, so objects without a volume must be dropped here.
    if ((o->ul_StatusAndControlFlags & kCtlColliding) == 0 || o->pst_BV == nullptr) continue;
    if (skipFlag == 1 && (o->ul_StatusAndControlFlags & kCtlSkipRay) != 0) continue;
    if (filter != nullptr && !filter(o, filter1, filter2, static_cast<int32_t>(filter3))) continue;
    const float hit = RayHit(o, *origin, *direction);
    // The limit itself still counts as a hit, and of two objects at equal distance the later in
    // the table wins.
    if (hit >= 0.0f && hit <= nearest) {
      nearest = hit;
      best = o;
    }
  }
  return best;
}

// Only the volume of a is used and b counts as a point, so swapping the two can change the answer.
// Bounds are inclusive.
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

OBJ_tdst_GameObject_* COL_ColMap_RayCast(WOR_tdst_World_*, OBJ_tdst_GameObject_*, const MATH_tdst_Vector_*,
                                         const MATH_tdst_Vector_*, float, uint32_t, uint32_t, uint32_t,
                                         int32_t* free, int32_t, int32_t, int32_t, int32_t, int32_t,
                                         OBJ_tdst_GameObject_*, float, float, OBJ_tdst_GameObject_*, int32_t,
                                         OBJ_tdst_GameObject_**, uint32_t, uint32_t* count,
                                         TAB_tdst_PFtable_*) {
  if (free != nullptr) *free = 1;
  if (count != nullptr) *count = 0;
  return nullptr;
}
