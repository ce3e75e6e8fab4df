// Helpers the dynamics, response and sticking files share among themselves.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/physics/DYN.h"

struct OBJ_tdst_GameObject_;

namespace dyn_detail {

// The global matrix whose translation row the dyna's position points to; null without a position.
inline MATH_tdst_Matrix_* Matrix(const DYN_tdst_Dyna_* dyna) {
  if (dyna == nullptr || dyna->pst_X == nullptr) return nullptr;
  return reinterpret_cast<MATH_tdst_Matrix_*>(reinterpret_cast<char*>(dyna->pst_X) -
                                              offsetof(MATH_tdst_Matrix_, T));
}

// A mass that integration can use: a finite inverse mass above 0. Another one would turn the position
// into NaN or infinity, so the step is skipped.
inline bool UsableMass(const DYN_tdst_Dyna_* dyna) {
  return std::isfinite(dyna->f_InvMass) && dyna->f_InvMass > 0.0f;
}

// The time manager's frame step (0 without a time manager), and its setting.
float FrameDT();
void SetFrameDT(float dt);
float TimeScale();

// The installed shell hooks (a table of null slots when none is installed).
const DYN_tdst_ShellHooks_& Hooks();

// The object's dyna, null without base part or dyna.
DYN_tdst_Dyna_* Dyna(OBJ_tdst_GameObject_* object);
// The father of an object in a hierarchy, else null.
OBJ_tdst_GameObject_* Father(OBJ_tdst_GameObject_* object);
void ComputeGlobalWhenHie(OBJ_tdst_GameObject_* object);
void ComputeLocalWhenHie(OBJ_tdst_GameObject_* object);

// Whether some report of the object's world names it with a ground contact that a query of the ground
// kind accepts (not rejected, dropped, material-marked or without correction).
bool HasGroundReport(OBJ_tdst_GameObject_* object);

}  // namespace dyn_detail

struct WOR_tdst_World_;
namespace dyn_detail {

// The world's report table and the number of reports in it (never more than the table holds); null
// without a table.
COL_tdst_Report_* Reports(WOR_tdst_World_* world, uint32_t* count);
// The number of reports the world's table has room for.
uint32_t ReportRoom();

}  // namespace dyn_detail
