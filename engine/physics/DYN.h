// Dynamics, collision and wind as the engine shell drives them. Least form: nothing moves or collides yet.
#pragma once

#include <cstdint>

#include "engine/physics/COL.h"

struct WOR_tdst_World_;

void DYN_InitModule();
void DYN_CloseModule();
void DYN_MainCall(WOR_tdst_World_* world);
void COL_MainCall(WOR_tdst_World_* world);
void COL_ComputeSticking(WOR_tdst_World_* world);
void COL_UpdateOldMatrix(WOR_tdst_World_* world);
// Collision-report response.
void REC_MainCall(WOR_tdst_World_* world, int32_t mode);
void WIND_InitWindManager();
void WIND_CloseWindManager();

// The dynamics part of a game object. Least form: its flags and the values it is initialised with.
struct MATH_tdst_Vector_;

struct DYN_tdst_Dyna_ {
  uint32_t ul_DynFlags;  // 0x80000000: dynamics active
  float f_Mass;
  float f_MaxSpeed;
  float f_MaxForce;
  float af_Speed[3];
  float af_Position[3];
};

void DYN_Dyna_Init(DYN_tdst_Dyna_* dyna, uint32_t flags, float mass, float maxSpeed, float maxForce,
                   const MATH_tdst_Vector_* speed, const MATH_tdst_Vector_* position);
// A new dynamics part, null when it cannot be allocated.
DYN_tdst_Dyna_* DYN_pst_Dyna_Create();
void DYN_Dyna_Close(DYN_tdst_Dyna_* dyna);

// Wind currents of an object. Least form: a static current's record holds no data yet.
class CCurrentStaticWind {
 public:
  // Reads the current's record at the cursor; returns the bytes read.
  uint32_t Load(char* cursor, const char* end);
  void Reinit() {}
};
class CCurrentDynamicWind {
 public:
  void Reinit() {}
};

// The dynamics services the scripts use. Least form: the flag word is stored (no part is made or freed
// for the bits yet) and the inertia tensor needs no computing while nothing moves.
void DYN_ChangeDynFlags(DYN_tdst_Dyna_* dyna, uint32_t newFlags, uint32_t oldFlags);
struct OBJ_tdst_GameObject_;
void DYN_SetInertiaTensor(OBJ_tdst_GameObject_* object);

// The filter an object must pass to be hit by a ray (the object flag test of the shell); null passes all.
using COL_tdpfnb_RayFilter = bool (*)(OBJ_tdst_GameObject_* object, uint32_t any, uint32_t none, int32_t kind);
struct TAB_tdst_PFtable_;
// The object of the table whose bounding volume the ray from `origin` along the unit `direction` meets
// first within `distance`, or null. Only objects with control flag 0x40000 count; with `skipFlag` 1
// those with control flag 0x1000000 are skipped; the rest must pass the filter with the three values.
// Bounding volumes are placed at their object's pivot: a box from pivot + min to pivot + max, a sphere
// (and a cylinder, taken as its sphere) of the radius about pivot + centre.
OBJ_tdst_GameObject_* COL_RayBV(TAB_tdst_PFtable_* table, const MATH_tdst_Vector_* origin,
                                const MATH_tdst_Vector_* direction, float distance, uint32_t filter1,
                                uint32_t filter2, uint32_t filter3, int32_t skipFlag, COL_tdpfnb_RayFilter filter);
// 0 unless both objects are active; else whether B's pivot lies inside A's bounding volume.
int32_t COL_BV_PivotCollide(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b, int32_t mode);

// Casts a ray from `origin` along the unit `direction` against the collision maps of the candidates (the
// table when given, else the world's objects with a collision map); the object of the nearest hit (in
// list mode, with `list` and `count`, the hit objects are listed up to `maxCount` and the last one is
// returned), or null. `free`, when given, becomes 0 when something blocks the line. Least form: no
// collision map is read from the archive yet, so nothing is hit: `*free` = 1, `*count` = 0, null.
OBJ_tdst_GameObject_* COL_ColMap_RayCast(WOR_tdst_World_* world, OBJ_tdst_GameObject_* caster,
                                         const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                                         float maxDistance, uint32_t with, uint32_t without, uint32_t kind,
                                         int32_t* free, int32_t crossedMode, int32_t useCasterMask,
                                         int32_t skipFlag1000, int32_t skipFlag200000, int32_t skipMainActor,
                                         OBJ_tdst_GameObject_* ignored, float minWidth, float minHeight,
                                         OBJ_tdst_GameObject_* listOwner, int32_t bothSides,
                                         OBJ_tdst_GameObject_** list, uint32_t maxCount, uint32_t* count,
                                         TAB_tdst_PFtable_* table);

// One collision report of a world, kept in its report buffer (the world's collision block counts them).
// Least form: the two objects and the flag word; the collision step that fills them is not built yet.
constexpr uint32_t COL_Cul_ReportChoosesSector = 0x40;
struct COL_tdst_Report_ {
  OBJ_tdst_GameObject_* pst_A;
  OBJ_tdst_GameObject_* pst_B;
  uint32_t ul_Flags;
};
