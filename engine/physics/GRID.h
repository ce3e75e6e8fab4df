// The world grids and the intersection tests that the shell calls. Least form: a world's grid group is
// recorded by the world file but not read, so there are never grids to add, destroy or reinitialise.
#pragma once

#include <cstdint>

struct MATH_tdst_Vector_;
struct MATH_tdst_Matrix_;

// Current and destination grid indices, cleared by a world reinitialisation.
extern int32_t GRID_gi_Current;
extern int32_t GRID_gi_Dest;

// The number of grids of a world's grid group.
uint32_t GRID_ul_GridCount(const void* grids);
void GRID_AddAll(void* grids);
void GRI_DestroyAllGrids(void** grids);
void GRI_Reinit(void* grid);

// Collision reinitialisation of an object, and its removal from a world's collision reports.
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;
void COL_Reinit(OBJ_tdst_GameObject_* object);
void COL_Report_RemoveGAOFromReport(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);

// 1 when the point lies in the box [min, max] of the matrix's space (bounds included).
int32_t INT_PointAABBox(const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max, const MATH_tdst_Vector_* point,
                        const MATH_tdst_Matrix_* matrix);
int32_t INT_LocalPointAABBox(const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max,
                             const MATH_tdst_Vector_* point);
// 1 when the segment from origin along vector crosses the plane, with the crossing point in out.
int32_t INT_SegmentInfinitePlane(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* vector,
                                 const MATH_tdst_Vector_* planePoint, const MATH_tdst_Vector_* normal,
                                 MATH_tdst_Vector_* out);
