// The matrix stack of nested drawing (one per display device; its top is the current object-to-view
// matrix) and the software projection of points to screen pixels with a camera's focal scales.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct CAM_tdst_Camera_;

constexpr uint16_t SOFT_Cul_MatrixStackSize = 16;

struct SOFT_tdst_MatrixStack_ {
  MATH_tdst_Matrix_ dst_Matrix[SOFT_Cul_MatrixStackSize];  // entry 0 is the base
  MATH_tdst_Matrix_* pst_CurrentMatrix;                     // the entry at the current depth
  uint16_t uw_Capacity;  // 16 once initialised, 0 once destroyed
  uint16_t uw_Depth;
  uint16_t uw_SavedDepth;  // kept by PopAll for UnPopAll
};

// Capacity 16, identity base, depth 0. Returns 16, or 0 for a null stack.
int32_t SOFT_l_MatrixStack_Init(SOFT_tdst_MatrixStack_* stack);
void SOFT_MatrixStack_Destroy(SOFT_tdst_MatrixStack_* stack);
// Base = a copy of the matrix (identity when null), depth 0. A destroyed stack is left as it is.
void SOFT_MatrixStack_Reset(SOFT_tdst_MatrixStack_* stack, const MATH_tdst_Matrix_* base);
// Pushes m x top (m applied first). Refused when depth + 2 reaches the capacity, so at most 14 pushes
// above the base. Returns the new depth, 0 when refused.
int32_t SOFT_l_MatrixStack_Push(SOFT_tdst_MatrixStack_* stack, MATH_tdst_Matrix_* m);
// Returns the depth before popping; 0 (and nothing done) at depth 0.
int32_t SOFT_l_MatrixStack_Pop(SOFT_tdst_MatrixStack_* stack);
// Goes down to the base keeping the depth; UnPopAll goes back up to it.
void SOFT_MatrixStack_PopAll(SOFT_tdst_MatrixStack_* stack);
void SOFT_MatrixStack_UnPopAll(SOFT_tdst_MatrixStack_* stack);

// Each point through the camera's current object matrix, then projected: x' = cx + fx x/z,
// y' = cy - fy y/z, z' = 1/z (perspective); x' = cx + x fx, y' = cy - y fy (orthographic). A perspective
// point at z <= 0 gets the behind-camera marker in x' and y' and keeps its z.
void SOFT_TransformAndProject(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in, int32_t count,
                              const CAM_tdst_Camera_* camera);
// The points are in camera space already; no behind-camera test.
void SOFT_Project(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in, int32_t count,
                  const CAM_tdst_Camera_* camera);
