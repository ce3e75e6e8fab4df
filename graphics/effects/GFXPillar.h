// The pillar (type 27): a column of geometry along a path of points it does not own, rebuilt every
// frame into the shared scratch object's vertex and index buffers and drawn with the owner's material.
// Two forms: a cylinder (a tube closed at the top, optionally tapered at its base and swaying) and the
// multi-faced form (flat blades crossing on the path's axis, widening along a height profile, with an
// optional growth animation). The centre of every ring is written back into an array supplied with the
// path. The pillar never ends by itself.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

class GEO_VertexBuffer;
class GEO_IndexBuffer;
struct GEO_tdst_ElementIndexedTriangles_;

struct GFX_tdst_PillarParams_ {
  int32_t l_Material;      // 27100
  float f_Radius;          // 27005
  float f_SegmentHeight;   // 27006
  float f_TaperLength;     // 27003
  float f_BaseTaper;       // 27004
  int32_t l_TaperBuildUp;  // 27101
  float f_WobbleRadius;    // 27000
  float f_WobblePhaseStep; // 27001
  float f_Spare;           // 27002
  int32_t l_Sides;         // 27102
  int32_t l_MultiFaced;    // 27103
  float f_BaseFactor;      // 27007
  float f_Knot1Factor;     // 27008
  float f_Knot2Factor;     // 27009
  float f_TopFactor;       // 27010
  float f_BaseMinSize;     // 27011
  float f_Knot1MinSize;    // 27012
  float f_Knot2MinSize;    // 27013
  float f_TopMinSize;      // 27014
  float f_Knot1Height;     // 27015
  float f_Knot2Height;     // 27016
  float f_FullHeight;      // 27017
  float f_GrowthDuration;  // 27018
  int32_t l_GrowthStarted; // 27104
};

constexpr uint8_t GFX_Cuc_Pillar_Drawn = 0x1;
constexpr uint8_t GFX_Cuc_Pillar_Wobble = 0x2;
constexpr uint8_t GFX_Cuc_Pillar_Shaping = 0x4;
constexpr uint8_t GFX_Cuc_Pillar_Growth = 0x8;
// The most sides or faces a pillar takes (more are refused): the mesh stays within 16-bit indices.
constexpr int32_t GFX_Cl_PillarMaxSides = 256;

class GFX_cl_Pillar {
 public:
  int32_t disabled;
  int32_t done;
  uint8_t flags;
  const int32_t* pl_PointCount;  // n, the number of segments
  uint32_t ul_NbSegments;
  uint32_t ul_NbTriangles;
  uint32_t ul_NbVertices;
  uint32_t ul_NbUVs;
  float f_GrowthStart;
  const MATH_tdst_Vector_* pst_Path;  // n + 1 points, base first; not owned
  MATH_tdst_Vector_* pst_Centres;     // n + 1 ring centres written here; not owned
  GFX_tdst_PillarParams_* pst_Params;

  int32_t PreRender();
  int32_t ComputeVerticesCylinder(GEO_VertexBuffer* vb);
  int32_t ComputeVerticesMultiFaced(GEO_VertexBuffer* vb);
  int32_t ComputeGEOCylinder(GEO_tdst_ElementIndexedTriangles_* element, GEO_VertexBuffer* vb);
  int32_t ComputeGEOMultiFaced(GEO_tdst_ElementIndexedTriangles_* element, GEO_VertexBuffer* vb);
  static void SetTriangleAndUV(GEO_IndexBuffer* ib, uint32_t triangle, uint32_t p1, uint32_t p2, uint32_t p3,
                               uint32_t t1, uint32_t t2, uint32_t t3, uint32_t c1, uint32_t c2, uint32_t c3);
  void InitVariableStruct();
};

struct GFX_tdst_PillarRecord_ {
  GFX_cl_Pillar* pst_Pillar;  // null when its allocation failed
};

// The engine time the pillar sways and grows by, in seconds (the time manager's, or 0 without one).
float GFX_f_PillarTime();

void* GFX_Pillar_Create(OBJ_tdst_GameObject_* owner);
void GFX_Pillar_Destroy(GFX_tdst_List_* node);
void GFX_Pillar_Seti(void* data, int32_t number, void* field, int32_t value);
void GFX_Pillar_Setf(void* data, int32_t number, void* field, float value);
int32_t GFX_i_Pillar_Render(GFX_tdst_List_* node);
// The supplier of the path: the segment count source, the n + 1 path points and the n + 1 centres, all
// kept by the supplier; enables the pillar and starts its growth clock.
void GFX_Pillar_Supply(GFX_tdst_List_* node, const int32_t* count, const MATH_tdst_Vector_* path,
                       MATH_tdst_Vector_* centres);

void GFX_Pillar_FillType(GFX_tdst_Type_* row);
