// Dynamics, collision and wind as the engine shell drives them. Least form: nothing moves or collides yet.
#pragma once

#include <cstdint>

struct WOR_tdst_World_;

void DYN_InitModule();
void DYN_CloseModule();
void DYN_MainCall(WOR_tdst_World_* world);
void COL_InitModule();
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

// The collision base of a game object: its detection list, collision instance and collision map.
// Least form: the three pointers; an instance or map comes only from its (not yet read) file.
struct MATH_tdst_Matrix_;
struct OBJ_tdst_GameObject_;
// A detection list: the objects whose boxes overlap the owner's, in the order the broad phase found them,
// without duplicates. The array has room for COL_Cul_DetectionListRoom entries and grows by one beyond.
struct COL_tdst_DetectionList_ {
  OBJ_tdst_GameObject_** dpst_Objects;
  uint32_t ul_NbObjects;
};
struct COL_tdst_Base_ {
  COL_tdst_DetectionList_* pst_DetectionList;
  void* pst_Instance;
  void* pst_ColMap;
  // The object's matrix of the previous step, kept by the collision step; null until it runs.
  MATH_tdst_Matrix_* pst_OldMatrix;
};
constexpr uint32_t COL_Cul_DetectionListRoom = 100;

// A new zeroed collision base, null when it cannot be allocated.
COL_tdst_Base_* COL_pst_AllocBase();
// Gives the base a detection list (count 0, a zeroed array from the second bank, else the default
// allocator) when it has none; false when the allocation failed. The object code makes the extended part
// and the base.
bool COL_AllocDetectionList(COL_tdst_Base_* base);
void COL_FreeDetectionList(COL_tdst_Base_* base);
void COL_AllocColMap(COL_tdst_Base_* base);
void COL_FreeColMap(COL_tdst_Base_* base);
void COL_FreeInstance(COL_tdst_Base_* base);
// Frees the detection list, instance, map and the base itself, and nulls the reference.
void COL_Free(COL_tdst_Base_** base);
uintptr_t COL_ul_CallBackLoadInstance(uint32_t key);
uintptr_t COL_ul_CallBackLoadColMap(uint32_t key);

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

// The collision instance a collision base leads to, by the fields the scripts use. Least form.
struct COL_tdst_Instance_ {
  uint16_t uw_Activation;
  MATH_tdst_Matrix_* pst_StartMatrix;
};

// The filter an object must pass to be hit by a ray (the object flag test of the shell); null passes all.
using COL_tdpfnb_RayFilter = bool (*)(OBJ_tdst_GameObject_* object, uint32_t any, uint32_t none,
                                      int32_t kind);
struct TAB_tdst_PFtable_;
// The object of the table whose bounding volume the ray from `origin` along the unit `direction` meets
// first within `distance`, or null. Only objects with control flag 0x40000 count; with `skipFlag` 1
// those with control flag 0x1000000 are skipped; the rest must pass the filter with the three values.
// Bounding volumes are placed at their object's pivot: a box from pivot + min to pivot + max, a sphere
// (and a cylinder, taken as its sphere) of the radius about pivot + centre.
OBJ_tdst_GameObject_* COL_RayBV(TAB_tdst_PFtable_* table, const MATH_tdst_Vector_* origin,
                                const MATH_tdst_Vector_* direction, float distance, uint32_t filter1,
                                uint32_t filter2, uint32_t filter3, int32_t skipFlag,
                                COL_tdpfnb_RayFilter filter);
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
