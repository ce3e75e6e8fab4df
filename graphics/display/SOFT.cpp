/*
 * Keeps a fixed-size stack of matrices in which each push stores its matrix combined with the
 * current top, and turns points into screen positions through a camera. Stack calls work only
 * between Init, which sets the capacity, and Destroy, which zeroes it so that pushes and resets
 * are refused. The projection half doesn't read the stack: its matrix comes from the camera.
 */
#include "graphics/display/SOFT.h"

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "graphics/display/CAM.h"

namespace {

void IdentityBase(MATH_tdst_Matrix_* m) {
  MATH_SetIdentityMatrix(m);
  m->lType &= ~MATH_Ci_LinearMask;
}

}  // namespace

int32_t SOFT_l_MatrixStack_Init(SOFT_tdst_MatrixStack_* stack) {
  if (stack == nullptr) return 0;
  stack->uw_Capacity = SOFT_Cul_MatrixStackSize;
  IdentityBase(&stack->dst_Matrix[0]);
  stack->uw_Depth = 0;
  stack->uw_SavedDepth = 0;
  stack->pst_CurrentMatrix = &stack->dst_Matrix[0];
  return SOFT_Cul_MatrixStackSize;
}

void SOFT_MatrixStack_Destroy(SOFT_tdst_MatrixStack_* stack) {
  if (stack != nullptr) stack->uw_Capacity = 0;
}

void SOFT_MatrixStack_Reset(SOFT_tdst_MatrixStack_* stack, const MATH_tdst_Matrix_* base) {
  if (stack == nullptr || stack->uw_Capacity == 0) return;
  if (base == nullptr) IdentityBase(&stack->dst_Matrix[0]);
  else if (base != &stack->dst_Matrix[0]) stack->dst_Matrix[0] = *base;
  stack->uw_Depth = 0;
  stack->pst_CurrentMatrix = &stack->dst_Matrix[0];
}

int32_t SOFT_l_MatrixStack_Push(SOFT_tdst_MatrixStack_* stack, MATH_tdst_Matrix_* m) {
  // The highest entry a push fills is capacity - 2: with a capacity of 4, pushes succeed at depths
  // 0 and 1 and are refused at depth 2.
  if (stack == nullptr || m == nullptr || stack->uw_Depth + 2 >= stack->uw_Capacity) return 0;
  MATH_tdst_Matrix_* next = &stack->dst_Matrix[stack->uw_Depth + 1];
  // Both operands are copied first, so m may itself point into the stack, even at the entry about
  // to be written.
  MATH_tdst_Matrix_ top = *stack->pst_CurrentMatrix;
  MATH_tdst_Matrix_ a = *m;
  MATH_MulMatrixMatrix(next, &a, &top);
  next->w = 1.0f;
  ++stack->uw_Depth;
  stack->pst_CurrentMatrix = next;
  return stack->uw_Depth;
}

int32_t SOFT_l_MatrixStack_Pop(SOFT_tdst_MatrixStack_* stack) {
  if (stack == nullptr || stack->uw_Depth == 0) return 0;
  // Returns the depth before the pop, so leaving depth 1 gives 1 and 0 means that nothing was
  // popped.
  const int32_t before = stack->uw_Depth;
  --stack->uw_Depth;
  stack->pst_CurrentMatrix = &stack->dst_Matrix[stack->uw_Depth];
  return before;
}

void SOFT_MatrixStack_PopAll(SOFT_tdst_MatrixStack_* stack) {
  if (stack == nullptr) return;
  // The entries stay in place for UnPopAll. A push in between overwrites them from entry 1 up, and
  // a second PopAll replaces the saved depth.
  stack->uw_SavedDepth = stack->uw_Depth;
  stack->uw_Depth = 0;
  stack->pst_CurrentMatrix = &stack->dst_Matrix[0];
}

void SOFT_MatrixStack_UnPopAll(SOFT_tdst_MatrixStack_* stack) {
  if (stack == nullptr || stack->uw_SavedDepth >= SOFT_Cul_MatrixStackSize) return;
  stack->uw_Depth = stack->uw_SavedDepth;
  stack->pst_CurrentMatrix = &stack->dst_Matrix[stack->uw_Depth];
}

namespace {

// The camera's projection values, read once: stores to the output could otherwise make the compiler read
// the camera again for every point.
struct Projector {
  float cx, cy, fx, fy;
  bool perspective;
  explicit Projector(const CAM_tdst_Camera_* c)
      : cx(c->f_CenterX), cy(c->f_CenterY), fx(c->f_FactorX), fy(c->f_FactorY),
        perspective((c->ul_Flags & CAM_Cul_Flags_Perspective) != 0) {}
  MATH_tdst_Vector_ operator()(const MATH_tdst_Vector_& p) const {
    const float w = fOptInv(p.z);
    // With cx 320, fx 400, x 1 and z 2, w is 0.5 and the screen x is 520. Y is subtracted because
    // it runs the opposite way on screen.
    if (perspective) return {cx + fx * (p.x * w), cy - fy * (p.y * w), w};
    return {cx + p.x * fx, cy - p.y * fy, w};
  }
};

}  // namespace

void SOFT_TransformAndProject(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in, int32_t count,
                              const CAM_tdst_Camera_* camera) {
  if (out == nullptr || in == nullptr || camera == nullptr) return;
  const MATH_tdst_Matrix_ m =
      camera->pst_ObjectToCameraMatrix != nullptr ? *camera->pst_ObjectToCameraMatrix : camera->st_InverseMatrix;
  const Projector project(camera);
  for (int32_t i = 0; i < count; ++i) {
    MATH_tdst_Vector_ p;
    MATH_TransformVertex(&p, &m, &in[i]);
    // Tested before projecting, as the divide would mirror points behind the camera. Their third
    // component keeps the raw z, at most 0, where projected points carry the inverse of z.
    if (project.perspective && p.z <= 0.0f) {
      out[i] = {CAM_Cf_BehindMarker, CAM_Cf_BehindMarker, p.z};
      continue;
    }
    out[i] = project(p);
  }
}

// Expects points already in camera space and writes no behind marker.
void SOFT_Project(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in, int32_t count,
                  const CAM_tdst_Camera_* camera) {
  if (out == nullptr || in == nullptr || camera == nullptr) return;
  const Projector project(camera);
  for (int32_t i = 0; i < count; ++i) out[i] = project(in[i]);
}
