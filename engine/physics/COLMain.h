// The collision step of a world: moving objects (actors) with a collision instance are tested, zone by zone,
// against the collision maps of the objects of their detection lists; every contact becomes a report in the
// world's table of COL_Cul_MaxReports; the reports of each pass are post-processed and move the actors; up
// to six recomputing passes run over the actors that still need it, and those still queued after the sixth
// are put back at their start positions. Everything runs on the main thread through one global context
// (COL_gst_GlobalVars), so the step is not re-entrant.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/DYN.h"

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;
struct TAB_tdst_PFtable_;

// Report flags of the contact kinds besides those in DYN.h.
constexpr uint32_t COL_C_Report_Edge01 = 0x2;
constexpr uint32_t COL_C_Report_Edge20 = 0x4;
constexpr uint32_t COL_C_Report_Edge12 = 0x8;
constexpr uint32_t COL_C_Report_Intersect = 0x20;
constexpr uint32_t COL_C_Report_Sphere = 0x100;
constexpr uint32_t COL_C_Report_Box = 0x200;
constexpr uint32_t COL_C_Report_Cylinder = 0x400;

// The modifier type that animates a game object: a deep ground on such an object is kept.
constexpr uint32_t COL_Cul_ModifierAnimatedGAO = 45;

// ---- The step ------------------------------------------------------------------------------------------

// True during the sixth recomputing pass.
extern int32_t COL_gb_LastLoop;
// The wall-angle constant of the report post-processing.
constexpr float C_f_WallsAngle = 0.34f;

// Instance flags written by the step.
constexpr uint16_t COL_C_Instance_PutBack = 0x0002;
constexpr uint16_t COL_C_Instance_GroundCorrected = 0x0004;
constexpr uint16_t COL_C_Instance_Reasons = 0x03F0;
constexpr uint16_t COL_C_Instance_Contact = 0x4000;
constexpr uint16_t COL_C_Instance_Resting = 0x8000;

// The collision step of one world (called by the world engine call after dynamics).
void COL_MainCall(WOR_tdst_World_* world);
// The first pass: chooses the actors and runs every pair once.
void COL_Compute(WOR_tdst_World_* world);
void COL_InitGlobalVars(OBJ_tdst_GameObject_* actor, OBJ_tdst_GameObject_* other);
// The swept box of every box-volume actor of the table: its own box extended backwards along its move.
void COL_UpdateBV(TAB_tdst_PFtable_* table);
// Copies each collision instance's object matrix into its start matrix (unless kept by flag 0x2000).
void COL_UpdateOldMatrix(WOR_tdst_World_* world);
int32_t COL_b_Instance_IsActive(const COL_tdst_Instance_* instance, uint8_t zone);
// Whether a world-space point lies strictly inside the object's bounding volume (its oriented box when it
// has one); a flat box or a volume of radius 0 contains nothing.
int32_t COL_BV_PointCollide(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* point);

// ---- Actor against game object -------------------------------------------------------------------------

// The actor's active sphere zones against the active collision objects of the other object's map.
int32_t COL_Actor_GameObject(COL_tdst_GlobalVars_* context);
// Places the zone pst_AZone in the other object's space (fills the zone fields of the context).
void COL_A_BCS_ComputeZDxInfo(COL_tdst_GlobalVars_* context);
// The kind of the collision object at the index of the object's map; COL_C_Zone_None when there is none.
uint8_t COL_uc_GetCobType(OBJ_tdst_GameObject_* object, uint32_t index);

// ---- Zone against shape --------------------------------------------------------------------------------

int32_t COL_ZDM_ZDR(COL_tdst_GlobalVars_* context);
int32_t COL_ZDM_Sphere(COL_tdst_GlobalVars_* context);
int32_t COL_ZDM_Box(COL_tdst_GlobalVars_* context);
int32_t COL_ZDM_Cylinder(COL_tdst_GlobalVars_* context);
void COL_TestAndCollideTriangleIfNeeded(COL_tdst_GlobalVars_* context, COL_tdst_IndexedTriangle_* triangle,
                                        const MATH_tdst_Vector_* normal, uint32_t element,
                                        uint32_t triangleIndex, const MATH_tdst_Vector_* min,
                                        const MATH_tdst_Vector_* max, int32_t swept);
int32_t COL_ZDM_Triangle(COL_tdst_GlobalVars_* context, COL_tdst_IndexedTriangle_* triangle, uint16_t p0,
                         uint16_t p1, uint16_t p2, const MATH_tdst_Vector_* normal, uint32_t triangleIndex,
                         uint32_t element, int32_t swept);

// ---- Reports -------------------------------------------------------------------------------------------

// A contact in the other object's space made into world-space vectors and a correction; 1 when a report
// is to be written (possibly a rejected one), 0 when the contact is ignored. faceNormal: null for shapes.
int32_t COL_ComputeReport(const MATH_tdst_Vector_* point, const MATH_tdst_Vector_* normal,
                          MATH_tdst_Vector_* outPoint, MATH_tdst_Vector_* outNormal,
                          MATH_tdst_Vector_* outCorrection, uint32_t* flags, COL_tdst_GlobalVars_* context,
                          const MATH_tdst_Vector_* faceNormal);
// Appends a report to the world's table; nothing at COL_Cul_MaxReports.
void COL_ReportCollision(const MATH_tdst_Vector_* point, const MATH_tdst_Vector_* normal,
                         const MATH_tdst_Vector_* correction, float time, uint32_t flags, uint32_t triangle,
                         uint32_t element, COL_tdst_GlobalVars_* context, COL_tdst_GameMatRecord_* material);
// Queues the actor for the next pass with the reason bits; nothing once COL_Cul_MaxRecompute are queued.
void COL_NeedRecomputation(COL_tdst_GlobalVars_* context, OBJ_tdst_GameObject_* object, uint32_t reason);
bool IsValidEdge(const COL_tdst_GlobalVars_* context, const MATH_tdst_Vector_* vector, uint32_t flags);
bool COL_GMat_Skip(const COL_tdst_GameMatRecord_* material, const COL_tdst_GlobalVars_* context);
// With 0x10000 in type: whether the object was put back this step; else whether a report of the world
// names the object and has the bits of type (rejected, dropped, material and small reports only when named).
bool COL_Report_CollideType(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world, uint32_t type);
bool COL_Report_bIsRejected(const OBJ_tdst_GameObject_* object, const COL_tdst_Report_* report,
                            uint32_t required, uint32_t forbidden);
// Removes the object's reports (the last report fills each hole). Called when the object is detached.
void COL_Report_RemoveGAOFromReport(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
COL_tdst_Instance_* COL_pst_GetInstance(OBJ_tdst_GameObject_* object, int32_t check);
// The world's report table, null without one.
COL_tdst_Report_* COL_pst_GetReports(WOR_tdst_World_* world);

// ---- Post-processing -----------------------------------------------------------------------------------

// Post-processes and applies the reports of the current pass; the push-out from walls after the last pass.
void COL_ComputeReports(COL_tdst_GlobalVars_* context);
void COL_PreComputeReports(COL_tdst_GlobalVars_* context);
// Whether the report's other object gives way: if so the inverted report is appended and true returned.
bool COL_b_SlowActorVsFastActor(COL_tdst_Report_* report, COL_tdst_GlobalVars_* context);
