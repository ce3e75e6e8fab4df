// Dynamics, collision and wind as the engine shell drives them: the dynamics part of an object, its
// integration, the rotation of solids, the collision response and sticking.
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

struct OBJ_tdst_GameObject_;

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
constexpr uint32_t COL_Cul_ReportChoosesSector = 0x40;
struct COL_tdst_Report_ {
  OBJ_tdst_GameObject_* pst_A;  // the actor: the object the report moves
  OBJ_tdst_GameObject_* pst_B;  // the object it is pushed out of; may be null
  MATH_tdst_Vector_ st_Point;   // world space
  MATH_tdst_Vector_ st_Correction;
  MATH_tdst_Vector_ st_Normal;  // world space, towards the actor
  COL_tdst_GameMatRecord_* pst_GameMat;
  uint32_t ul_Flags;
  uint32_t ul_Triangle;  // 0xFFFFFFFF for shapes
  uint32_t ul_Element;   // 0xFFFFFFFF for shapes
  float f_Time;          // 0 at the actor's position; the fraction of a sticking sweep at the contact
  COL_tdst_ZDx_* pst_AZone;
};

// Report flags that dynamics, the response and sticking read.
constexpr uint32_t COL_C_Report_Face = 0x1;
constexpr uint32_t COL_C_Report_Edges = 0xE;
constexpr uint32_t COL_C_Report_Swept = 0x10;
constexpr uint32_t COL_C_Report_Ground = 0x40;
constexpr uint32_t COL_C_Report_Wall = 0x80;
constexpr uint32_t COL_C_Report_Dropped = 0x1000;
constexpr uint32_t COL_C_Report_MaterialMatch = 0x2000;
constexpr uint32_t COL_C_Report_NoCorrection = 0x40000;
constexpr uint32_t COL_C_Report_Ceiling = 0x100000;
constexpr uint32_t COL_C_Report_Sticking = 0x400000;
constexpr uint32_t COL_C_Report_Rejected = 0x80000000u;
// The world's report table holds at most this many reports.
constexpr uint32_t COL_Cul_MaxReports = 1000;

// ---- What dynamics needs of the engine shell and the animation, which stand above it ----------------
// The shell fills the table at its init; until then, and for a null slot, a call does nothing (no
// hierarchy is recomputed, no sight changes, no animation follows a move).
struct DYN_tdst_ShellHooks_ {
  void (*pfn_ComputeGlobalWhenHie)(OBJ_tdst_GameObject_* object);
  void (*pfn_ComputeLocalWhenHie)(OBJ_tdst_GameObject_* object);
  // The sight is the negated Y axis of the object's global matrix.
  void (*pfn_SightGet)(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
  void (*pfn_SightSet)(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight);
  void (*pfn_BankingGeneralSet)(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight,
                                const MATH_tdst_Vector_* banking);
  // The flash matrix of an object with identity 0x4000000, else null.
  MATH_tdst_Matrix_* (*pfnp_GetFlashMatrix)(OBJ_tdst_GameObject_* object);
  // For an animation part that follows dynamics moves: adds the displacement to the stored root
  // positions of its animations.
  void (*pfn_AnimFollowDynamics)(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* move);
  // After a collision move: mode 0x1 the flash matrix, 0x2 the reference positions of the lead and blend
  // animations, each translated by the vector.
  void (*pfn_UpdateFlashAfterMagicBoxTranslation)(OBJ_tdst_GameObject_* object,
                                                   const MATH_tdst_Vector_* move, int32_t mode);
  int32_t* pb_FirstFrame;  // the engine's first-frame flag
};
// Null clears the table; it is read at each call, so it must outlive its use.
void DYN_SetShellHooks(const DYN_tdst_ShellHooks_* hooks);
const DYN_tdst_ShellHooks_* DYN_pst_GetShellHooks();

// ---- Integration -------------------------------------------------------------------------------------
// Integrates one object that has a base part with a dyna (forces, friction, limits, the move along a
// constraint, orientation along the speed, the solid's rotation).
void DYN_OneCall(OBJ_tdst_GameObject_* object);
// Clamps the speed: with equal limits its length, else its parts across and along gravity separately.
void DYN_ApplySpeedLimit(DYN_tdst_Dyna_* dyna);
// Moves the position by the mean of the start speed (when given) and the speed over dt, along the
// constraint or up to the target, and hands the move on to the animation.
void DYN_ApplySpeed(OBJ_tdst_GameObject_* object, DYN_tdst_Dyna_* dyna, float dt, uint32_t flags,
                    const MATH_tdst_Vector_* startSpeed);
// Exact-exponential friction per local axis of the object.
void DYN_CalculateSpeedWhenFrictionVector(DYN_tdst_Dyna_* dyna, float dt);
void DYN_ApplyConstraint(DYN_tdst_Dyna_* dyna, float dt);
void DYN_ConstraintToSegment(DYN_tdst_Dyna_* dyna, const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b);
void DYN_ConstraintToParabol(DYN_tdst_Dyna_* dyna, const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b,
                             const MATH_tdst_Vector_* c, float parameter);
// Replaces the part of the speed across gravity by the vector, keeping the part along gravity.
void DYN_SetHorizontalSpeedComponent(DYN_tdst_Dyna_* dyna, const MATH_tdst_Vector_* horizontal);
float DYN_f_GetNormSpeed(const DYN_tdst_Dyna_* dyna);

// ---- Solids: rotation and inertia --------------------------------------------------------------------
// Angular vector += torque x dt; the torque is consumed.
void DYN_CalcRotationSpeed(DYN_tdst_Dyna_* dyna, float dt);
void DYN_ApplyAngularFriction(DYN_tdst_Dyna_* dyna, float dt);
void DYN_ApplyRotationSpeedLimit(DYN_tdst_Dyna_* dyna);
// Turns the object's global matrix about its centre of mass, or straightens it.
void DYN_ApplyAngularVelocity(OBJ_tdst_GameObject_* object, DYN_tdst_Dyna_* dyna, float dt);
// Identity plus the skew matrix of w x dt, type word 4.
void DYN_MakeWMatrix(MATH_tdst_Matrix_* matrix, const MATH_tdst_Vector_* w, float dt);
// 1 when an axis of the matrix was within the frame's allowed turn of the vertical and was snapped to it.
int32_t DYN_RotateTo(OBJ_tdst_GameObject_* object, MATH_tdst_Matrix_* matrix, DYN_tdst_Solid_* solid,
                     float factor);
// The inverse inertia tensor for the orientation of the matrix, type word 4.
void DYN_GetInvInertiaTensor(MATH_tdst_Matrix_* out, const DYN_tdst_Solid_* solid,
                             const MATH_tdst_Matrix_* matrix);
// The centre of mass, the inertia tensor and its inverse from the active spheres of the object's
// collision instance. An instance without an active sphere keeps the previous tensor.
void DYN_SetInertiaTensor(OBJ_tdst_GameObject_* object);

// ---- Collision response ------------------------------------------------------------------------------
void REC_OrderReports(WOR_tdst_World_* world);
void REC_Apply(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* other, const MATH_tdst_Vector_* normal,
               int32_t wall);
void REC_ApplyDyn(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b, const MATH_tdst_Vector_* normal,
                  const MATH_tdst_Vector_* point, int32_t wall);
void REC_ApplyDynObj(MATH_tdst_Vector_* speedA, MATH_tdst_Vector_* speedB, DYN_tdst_Dyna_* a,
                     DYN_tdst_Dyna_* b, const MATH_tdst_Matrix_* matrixA, const MATH_tdst_Matrix_* matrixB,
                     const MATH_tdst_Vector_* normal, const MATH_tdst_Vector_* point, int32_t flatten);
void REC_CalcImpulse(const DYN_tdst_Dyna_* dyna, MATH_tdst_Vector_* speed, const MATH_tdst_Vector_* normal);
void REC_CalcNormalForImpulse(const DYN_tdst_Dyna_* dyna, MATH_tdst_Vector_* out,
                              const MATH_tdst_Vector_* normal, const MATH_tdst_Vector_* down,
                              int32_t useGroundThreshold);
