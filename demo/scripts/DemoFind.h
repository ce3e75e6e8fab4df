// How the demo's scripts find their objects: the first object of a world's table, holes passed over, that
// a test of the object and of its identity flags accepts.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions_object.h"

// match(object, identity flags) -> bool; null for no world or no object accepted.
template <typename Match>
OBJ_tdst_GameObject_* DEMO_pst_FindObject(WOR_tdst_World_* world, Match match) {
  if (world == nullptr) return nullptr;
  TAB_tdst_PFtable_& all = world->st_AllObjects;
  for (TAB_tdst_PFelem_* e = all.base; e != nullptr && e < all.next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* object = static_cast<OBJ_tdst_GameObject_*>(e->p);
    if (match(object, AI_EvalFunc_OBJ_FlagsIdentityGet_C(object))) return object;
  }
  return nullptr;
}

// The visible object that stands at a point (to a hundredth of a unit): how the scripts find the decor
// objects the disc places at known spots.
inline OBJ_tdst_GameObject_* DEMO_pst_FindVisibleAt(WOR_tdst_World_* world, float x, float y, float z) {
  return DEMO_pst_FindObject(world, [x, y, z](OBJ_tdst_GameObject_* o, uint32_t id) {
    if ((id & OBJ_IdFlag_Visual) == 0 || o->pst_GlobalMatrix == nullptr) return false;
    const MATH_tdst_Vector_& at = o->pst_GlobalMatrix->T;
    return std::fabs(at.x - x) < 0.01f && std::fabs(at.y - y) < 0.01f && std::fabs(at.z - z) < 0.01f;
  });
}
