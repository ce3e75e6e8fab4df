// Helpers the collision files share among themselves.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct COL_tdst_Instance_;
struct COL_tdst_Base_;
struct COL_tdst_ColMap_;
struct DYN_tdst_Dyna_;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

namespace col_detail {

// A zero-filled block of the engine's memory; null for a size of 0 or beyond 32 bits, or when refused.
void* Zeroed(uint64_t size);

// A zero-filled instance with its own start matrix, the identity, attached to nothing; null when refused.
COL_tdst_Instance_* NewInstance();

// The object's collision base, instance and map; null where a part is missing.
COL_tdst_Base_* Base(const OBJ_tdst_GameObject_* object);
COL_tdst_Instance_* Instance(const OBJ_tdst_GameObject_* object);
COL_tdst_ColMap_* Map(const OBJ_tdst_GameObject_* object);
// The dyna of an object with identity flag 0x4, else null.
DYN_tdst_Dyna_* Dyna(const OBJ_tdst_GameObject_* object);
// Identity flag 0x4 and dynamics on.
bool DynActive(const OBJ_tdst_GameObject_* object);
// The speed: momentum times inverse mass.
MATH_tdst_Vector_ Speed(const DYN_tdst_Dyna_* dyna);
// Moves the object's global position and lets its animation references follow (mode 3).
void Translate(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& move);
void AnimFollow(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& move);
// The object of the current world's first view, or null.
OBJ_tdst_GameObject_* FirstViewObject();
bool InHierarchy(const OBJ_tdst_GameObject_* object);
// The bit of the extended part's second flag word: the object pushes dynamic objects instead.
bool PushesDynamics(const OBJ_tdst_GameObject_* object);

}  // namespace col_detail
