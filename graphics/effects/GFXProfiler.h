// The profiler effect (type 12): a cross-section of points joined by edges, extruded into a ribbon. While
// it emits it lays down a row of points every frame in a ring of rows, moves every point under gravity
// and its own acceleration above a ground height, fades the oldest rows and draws quads between
// consecutive rows along the edges. Its own setters configure it and make its arrays once the three
// sizes are known.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

struct GFX_tdst_ProfilerPoint_ {
  MATH_tdst_Vector_ st_Pos;
  MATH_tdst_Vector_ st_Speed;
  MATH_tdst_Vector_ st_PosJitter;
  MATH_tdst_Vector_ st_SpeedJitter;
  MATH_tdst_Vector_ st_Accel;
  float f_Ground;
  uint32_t ul_Color;
  uint32_t ul_Value;
};

struct GFX_tdst_ProfilerEdge_ {
  uint16_t uw_A, uw_B, uw_C;
  float f_VA, f_VB;
};

struct GFX_tdst_ProfilerTrail_ {
  MATH_tdst_Vector_ st_Pos;
  MATH_tdst_Vector_ st_Speed;
  MATH_tdst_Vector_ st_Normal;
  uint32_t ul_Color;  // the top three bits of the alpha count the fade down
  float f_Ground;
};

struct GFX_tdst_Profiler_ {
  float f_Gravity;
  float af_Damping[3];
  uint32_t ul_Valid;
  float f_MinSpacing;
  uint32_t ul_TexRows;   // R
  uint32_t ul_NbPoints;  // P
  GFX_tdst_ProfilerPoint_* dst_Points;
  uint32_t ul_NbEdges;  // E
  GFX_tdst_ProfilerEdge_* dst_Edges;
  uint32_t ul_NbRows;  // N
  uint32_t ul_CurRow;
  uint32_t* dul_Marks;
  GFX_tdst_ProfilerTrail_* dst_Trail;  // N x P, row by row
  uint32_t ul_NbMeshTriangles, ul_NbMeshPoints, ul_NbMeshUVs;
  MATH_tdst_Vector_ st_X, st_Y, st_T, st_Origin;  // the emission frame
  int32_t l_SelPoint, l_SelEdge;
  uint32_t ul_Hold;
};

void* GFX_Profiler_Create(OBJ_tdst_GameObject_* owner);
void GFX_Profiler_Seti(void* data, int32_t number, void* field, int32_t value);
void GFX_Profiler_Setf(void* data, int32_t number, void* field, float value);
// Makes the arrays once P, E and N are all set.
void GFX_Profiler_Validate(GFX_tdst_Profiler_* p);
int32_t GFX_i_Profiler_Render(GFX_tdst_List_* node);
void GFX_i_Profiler_UpdateMecanic(GFX_tdst_Profiler_* p, float t);
void GFX_i_Profiler_Update_With_XYT(GFX_tdst_Profiler_* p);
void GFX_i_Profiler_ComputeMeshState(GFX_tdst_Profiler_* p);
void GFX_Profiler_Destroy(GFX_tdst_List_* node);

void GFX_Profiler_FillType(GFX_tdst_Type_* row);
