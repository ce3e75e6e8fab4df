// Dynamics, collision and wind as the engine shell drives them. Least form: nothing moves or collides yet.
#pragma once

#include <cstdint>

#include "engine/physics/COL.h"
#include "engine/physics/WIND.h"
#include "engine/base/MATHstruct.h"

struct WOR_tdst_World_;

void DYN_InitModule();
void DYN_CloseModule();
void DYN_MainCall(WOR_tdst_World_* world);
void COL_MainCall(WOR_tdst_World_* world);
void COL_ComputeSticking(WOR_tdst_World_* world);
void COL_UpdateOldMatrix(WOR_tdst_World_* world);
// Collision-report response.
void REC_MainCall(WOR_tdst_World_* world, int32_t mode);

// The dynamics part of a game object (present with identity flag 0x4) and its four optional parts, each
// present exactly while its flag bit is set: every flag change goes through DYN_ChangeDynFlags.

// Flag word of the dyna.
constexpr uint32_t DYN_C_NoForces = 0x1;  // derived: none of 0x2, 0x4, 0x8
constexpr uint32_t DYN_C_ApplyRec = 0x2;  // without a forces part, the force sum applies every frame
constexpr uint32_t DYN_C_ForcesPart = 0x4;
constexpr uint32_t DYN_C_ForceBearing = 0x8;
constexpr uint32_t DYN_C_DefaultBit = 0x40;
constexpr uint32_t DYN_C_OrientAlongSpeed = 0x200;
constexpr uint32_t DYN_C_OrientLowInertia = 0x400;
constexpr uint32_t DYN_C_OrientMediumInertia = 0x800;
constexpr uint32_t DYN_C_LocalFriction = 0x1000;
constexpr uint32_t DYN_C_Bank = 0x2000;
constexpr uint32_t DYN_C_StopAtTarget = 0x4000;
constexpr uint32_t DYN_C_SolidPart = 0x10000;
constexpr uint32_t DYN_C_ColPart = 0x20000;
constexpr uint32_t DYN_C_IgnoreGravity = 0x40000;
constexpr uint32_t DYN_C_IgnoreForce1 = 0x80000;
constexpr uint32_t DYN_C_IgnoreForce2 = 0x100000;
constexpr uint32_t DYN_C_ConstraintPart = 0x200000;
constexpr uint32_t DYN_C_HadGround = 0x400000;
constexpr uint32_t DYN_C_HadWallOrForced = 0x800000;
constexpr uint32_t DYN_C_TwoBodies = 0x2000000;
constexpr uint32_t DYN_C_RealTime = 0x4000000;
constexpr uint32_t DYN_C_EndSpeed = 0x8000000;
constexpr uint32_t DYN_C_ImposedMove = 0x10000000;
constexpr uint32_t DYN_C_Frozen = 0x20000000;
constexpr uint32_t DYN_C_Sticking = 0x40000000;
constexpr uint32_t DYN_C_On = 0x80000000u;
// Dynamics on, bit 0x40 and the derived bit 0x1: the flags of a new or reinitialised object.
constexpr uint32_t DYN_C_DefaultFlags = 0x80000041u;
// Both speed limits of a new or reinitialised object: the bit pattern 0x7F7FFFF8, just below the largest
// float.
constexpr float DYN_Cf_NoLimit = 3.402822e38f;

struct DYN_tdst_Forces_ {
  MATH_tdst_Vector_ st_Gravity;  // an acceleration, multiplied by the mass when forces are summed
  MATH_tdst_Vector_ st_K1;       // constant force (the imposed momentum under DYN_C_ImposedMove)
  MATH_tdst_Vector_ st_K2;
  float
      af_Friction[3];  // [0] the scalar coefficient; all three along local X, Y, Z under DYN_C_LocalFriction
  float f_Spare;
};

struct DYN_tdst_Solid_ {
  uint32_t ul_Flags;       // 0x1 straighten to the vertical; 0x2 then flip to Z up and stop on ground contact
  MATH_tdst_Vector_ st_w;  // angular vector
  MATH_tdst_Vector_ st_T;  // torque, consumed once per frame
  float f_wLimit;
  MATH_tdst_Matrix_ st_I;     // inertia tensor in the local frame, type word 4
  MATH_tdst_Matrix_ st_InvI;  // its inverse, type word 4
  MATH_tdst_Vector_ st_CenterOfMass;
};

struct DYN_tdst_Col_ {
  float f_Rebound;
  float f_Slide;
  float f_GroundThreshold;
  float f_SecondThreshold;
  uint32_t ul_Spare;
};

struct DYN_tdst_Constraint_ {
  MATH_tdst_Vector_ st_A;
  MATH_tdst_Vector_ st_B;
  MATH_tdst_Vector_ st_C;
  float f_ParabolParam;
  MATH_tdst_Vector_ st_Tangent;  // unit direction of the path at the object; null after reinitialisation
  int8_t c_Type;                 // 0 none, 1 segment A-B, 2 parabola A, B, C
};

struct DYN_tdst_Dyna_ {
  uint32_t ul_DynFlags;
  MATH_tdst_Vector_* pst_X;  // the translation row of the object's global matrix
  MATH_tdst_Vector_ st_P;    // momentum: speed x mass
  MATH_tdst_Vector_ st_F;    // force sum
  float f_InvMass;
  DYN_tdst_Forces_* pst_Forces;
  float f_HorizontalLimit;
  DYN_tdst_Solid_* pst_Solid;
  DYN_tdst_Col_* pst_Col;
  float f_VerticalLimit;
  DYN_tdst_Constraint_* pst_Constraint;
  float f_ColValue;  // carried for the collision step; nothing gives it a meaning
  MATH_tdst_Vector_ st_Target;
  float f_StickingValue;
  MATH_tdst_Vector_ st_StickingVector;
};

// The exponential rates of orientation along the speed, set by DYN_InitModule.
extern float DYN_gf_AutoOrientLowInertiaValue;
extern float DYN_gf_AutoOrientMediumInertiaValue;
extern float DYN_gf_AutoOrientHiInertiaValue;

// A new zeroed dyna, null when it cannot be allocated.
DYN_tdst_Dyna_* DYN_pst_Dyna_Create();
// Inverse mass, momentum from the speed, the position pointer and both limits; then the flags through
// DYN_ChangeDynFlags (so the default flags free every optional part), and the two report bits cleared.
void DYN_Dyna_Init(DYN_tdst_Dyna_* dyna, uint32_t flags, float mass, float horizontalLimit,
                   float verticalLimit, const MATH_tdst_Vector_* speed, MATH_tdst_Vector_* position);
// Frees the optional parts that the flags own, then the dyna.
void DYN_Dyna_Close(DYN_tdst_Dyna_* dyna);
// Stores the new flags with bit 0x1 derived, creating each optional part whose bit is newly set and
// closing each whose bit is newly clear; `oldFlags` is the caller's view of the current flags. A part
// that cannot be allocated leaves its bit clear.
void DYN_ChangeDynFlags(DYN_tdst_Dyna_* dyna, uint32_t newFlags, uint32_t oldFlags);
// The speed: momentum x inverse mass.
void DYN_GetSpeedVector(const DYN_tdst_Dyna_* dyna, MATH_tdst_Vector_* out);

DYN_tdst_Forces_* DYN_pst_Forces_Create();
// Copies each vector given (null leaves it), sets the friction and zeroes the two further friction words
// and the spare.
void DYN_Forces_Init(DYN_tdst_Forces_* forces, const MATH_tdst_Vector_* gravity,
                     const MATH_tdst_Vector_* force1, const MATH_tdst_Vector_* force2, float friction);
void DYN_Forces_Close(DYN_tdst_Forces_* forces);

DYN_tdst_Solid_* DYN_pst_SolidCreate();
void DYN_SolidInit(DYN_tdst_Solid_* solid, const MATH_tdst_Vector_* angular, const MATH_tdst_Vector_* torque,
                   float limit);
void DYN_SolidClose(DYN_tdst_Solid_* solid);
// The angular vector and the torque, null for a null solid.
MATH_tdst_Vector_* DYN_pst_WGet(DYN_tdst_Solid_* solid);
MATH_tdst_Vector_* DYN_pst_TGet(DYN_tdst_Solid_* solid);

DYN_tdst_Col_* DYN_pst_ColCreate();
void DYN_ColInit(DYN_tdst_Col_* col, float rebound, float slide, float groundThreshold,
                 float secondThreshold);
void DYN_ColReinit(DYN_tdst_Col_* col);
void DYN_ColClose(DYN_tdst_Col_* col);

DYN_tdst_Constraint_* DYN_pst_ConstraintCreate();
void DYN_ConstraintReinit(DYN_tdst_Constraint_* constraint);
void DYN_ConstraintClose(DYN_tdst_Constraint_* constraint);

// Recomputes the inertia tensor of the object's solid. Least form: nothing rotates yet.
struct OBJ_tdst_GameObject_;
void DYN_SetInertiaTensor(OBJ_tdst_GameObject_* object);

// The filter an object must pass to be hit by a ray (the object flag test of the shell); null passes all.
using COL_tdpfnb_RayFilter = bool (*)(OBJ_tdst_GameObject_* object, uint32_t any, uint32_t none,
                                      int32_t kind);
struct TAB_tdst_PFtable_;
// The nearest object of the table whose bounding volume the ray from `origin` along the unit `direction`
// meets within `distance`, or null. Only objects with control flag 0x40000 count; with `skipFlag` non-zero
// those with control flag 0x1000000 are skipped; the rest must pass the filter with the three values. A
// volume that holds the origin is ignored; a later object must be strictly nearer.
OBJ_tdst_GameObject_* COL_RayBV(TAB_tdst_PFtable_* table, const MATH_tdst_Vector_* origin,
                                const MATH_tdst_Vector_* direction, float distance, uint32_t filter1,
                                uint32_t filter2, uint32_t filter3, int32_t skipFlag,
                                COL_tdpfnb_RayFilter filter);
// 0 unless both objects are active; else whether B's pivot lies inside A's bounding volume.
int32_t COL_BV_PivotCollide(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b, int32_t mode);

// Casts a ray from `origin` along the unit `direction` against the collision maps of the candidates (the
// table when given, else the detection list of `listOwner`, else the world's active objects); the object
// of the nearest hit (in list mode, with `list` and `count`, the hit objects are listed up to `maxCount`
// and the last one is returned), or null. `free`, when given, becomes 0 when a mesh blocks the line (the
// cast then returns null). The hit is written into the world's ray-cast record (COLray.h has the rest).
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
