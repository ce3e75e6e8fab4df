// How the demo's scripts find their objects: the first object of a world's table, holes passed over, that
// a test of the object and of its identity flags accepts.
#pragma once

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
