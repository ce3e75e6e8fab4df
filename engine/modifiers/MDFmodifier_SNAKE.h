// The snake chain (type 14): up to 25 objects of the modifier's current group (typically bones) trail
// behind the first, the head. Each frame every following segment bends toward the straight continuation
// of the one before, droops toward gravity, stretches back toward its rest length, keeps its second axis
// aligned with the segment before and, optionally, stays above a collision plane limited to a box.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

constexpr uint32_t MDF_Cul_Type_Snake = 14;
constexpr uint32_t MDF_Cul_Snake_MaxChain = 25;
constexpr uint32_t MDF_Cul_Snake_OldAxes = 0x1;  // old files: the segment runs along y, else along z
constexpr uint32_t MDF_Cul_Snake_Collide = 0x2;

// A plane in the plane object's space (unit(normal) · p = distance) and a box there; a point is below the
// plane when unit(normal) · p - distance < 0 and inside the box with its bounds.
struct MDF_tdst_CollisionPlaneWithAABBox {
  uint8_t uc_Rank = 0;
  MATH_tdst_Vector_ st_Normal{};
  float f_Distance = 0.0f;
  OBJ_tdst_GameObject_* pst_Object = nullptr;
  MATH_tdst_Vector_ st_Min{-1000.0f, -1000.0f, -1000.0f};
  MATH_tdst_Vector_ st_Max{1000.0f, 1000.0f, 1000.0f};

  bool Inside(const MATH_tdst_Vector_& p) const;
  // A segment from start whose end dips below the plane inside the box is turned back onto the plane
  // (its length kept, and kept inside the box by four bisection steps); true when it was changed.
  bool AdjustPointForCollision(const MATH_tdst_Vector_& start, MATH_tdst_Vector_* segment, float length) const;
};

struct MDF_Snake : MDF_Modifier {
  MDF_Snake(OBJ_tdst_GameObject_* owner, MDF_Snake* source);

  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override { UpdatePointers(); }

  // Binds the chain to the current group's members at the chain ranks, puts them back at their initial
  // places and takes their distances as rest lengths; a missing member leaves the chain without head.
  void UpdatePointers();

  OBJ_tdst_GameObject_* apst_Chain[MDF_Cul_Snake_MaxChain] = {};
  OBJ_tdst_GameObject_* pst_Head = nullptr;
  float af_RestLength[MDF_Cul_Snake_MaxChain] = {};
  uint32_t ul_Count = 0;
  uint32_t aul_Rank[MDF_Cul_Snake_MaxChain] = {};
  float f_BendRate = 0.0f;
  float f_AxisFollowRate = 0.0f;
  float f_StretchRate = 0.0f;
  float f_BendIncrement = 0.0f;
  float f_GravityRate = 0.0f;
  uint32_t ul_SnakeFlags = MDF_Cul_Snake_OldAxes;
  MDF_tdst_CollisionPlaneWithAABBox st_Plane;
  uint8_t uc_SegmentAxis = 1;  // codes 0, 1, 2: +x, +y, +z rows; 3, 4, 5 the same negated
  uint8_t uc_SecondAxis = 2;
};

// The bone pass, before the bones of an object whose first modifier is a snake chain: the local matrices
// of the chain's links after the head are rebuilt from their global matrices.
void MDF_Snake_ComputeChainLocals(OBJ_tdst_GameObject_* object);
