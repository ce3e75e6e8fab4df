/*
 * Checks the matrix stack, the vertex projection and the packed-colour helpers against values
 * worked out by hand. The stack tests push small matrices and read the product through the stack's
 * current pointer. The projection test fills in a camera and compares screen points, and the
 * colour test compares whole 32-bit results, alpha in the top byte.
 */
#include "graphics/display/SOFT.h"

#include <gtest/gtest.h>

#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "graphics/display/CAM.h"
#include "graphics/display/COLOR.h"

namespace {

MATH_tdst_Matrix_ Translation(float x, float y, float z) {
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  MATH_InitVector(&m.T, x, y, z);
  // MATH_InitVector is handed just the vector, so the type bit for a translation has to be set
  // here.
  m.lType |= MATH_Ci_Translation;
  return m;
}

TEST(MatrixStack, FourteenPushesThenRefusalAndPopsKeepTheStackSound) {
  SOFT_tdst_MatrixStack_ s;
  ASSERT_EQ(SOFT_l_MatrixStack_Init(&s), 16);
  EXPECT_EQ(SOFT_l_MatrixStack_Init(nullptr), 0);
  EXPECT_EQ(SOFT_l_MatrixStack_Pop(&s), 0);
  MATH_tdst_Matrix_ step = Translation(1.0f, 0.0f, 0.0f);
  for (int i = 1; i <= 14; ++i) EXPECT_EQ(SOFT_l_MatrixStack_Push(&s, &step), i);
  MATH_tdst_Matrix_* top = s.pst_CurrentMatrix;
  EXPECT_FLOAT_EQ(top->T.x, 14.0f);
  // Push returns the new depth, or 0 when refused, and a refusal must leave the current matrix in
  // place.
  EXPECT_EQ(SOFT_l_MatrixStack_Push(&s, &step), 0);
  EXPECT_EQ(s.pst_CurrentMatrix, top);
  SOFT_MatrixStack_PopAll(&s);
  EXPECT_EQ(s.pst_CurrentMatrix, &s.dst_Matrix[0]);
  SOFT_MatrixStack_UnPopAll(&s);
  EXPECT_EQ(s.pst_CurrentMatrix, top);
  // Pop reports the depth before the removal, hence 14 again.
  EXPECT_EQ(SOFT_l_MatrixStack_Pop(&s), 14);
  // A destroyed stack ignores a reset.
  SOFT_MatrixStack_Destroy(&s);
  MATH_tdst_Matrix_ base = Translation(5, 5, 5);
  SOFT_MatrixStack_Reset(&s, &base);
  EXPECT_NE(s.dst_Matrix[0].T.x, 5.0f);
}

TEST(MatrixStack, APushAppliesTheNewMatrixFirst) {
  SOFT_tdst_MatrixStack_ s;
  SOFT_l_MatrixStack_Init(&s);
  MATH_tdst_Matrix_ rot;
  MATH_SetIdentityMatrix(&rot);
  // A quarter turn about z: x goes to y.
  MATH_InitVector(&rot.I, 0.0f, 1.0f, 0.0f);
  MATH_InitVector(&rot.J, -1.0f, 0.0f, 0.0f);
  rot.lType |= MATH_Ci_Rotation;
  SOFT_MatrixStack_Reset(&s, &rot);
  MATH_tdst_Matrix_ t = Translation(1.0f, 0.0f, 0.0f);
  // The step moves the origin to (1, 0, 0), then the base turns it to (0, 1, 0). The opposite
  // order would leave it at (1, 0, 0).
  SOFT_l_MatrixStack_Push(&s, &t);
  const MATH_tdst_Vector_ o = {0, 0, 0};
  MATH_tdst_Vector_ p;
  MATH_TransformVertex(&p, s.pst_CurrentMatrix, &o);
  EXPECT_NEAR(p.x, 0.0f, 1e-6);
  EXPECT_NEAR(p.y, 1.0f, 1e-6);
  EXPECT_EQ(s.pst_CurrentMatrix->w, 1.0f);
}

TEST(Projection, PerspectiveOrthographicAndTheBehindMarker) {
  MATH_InitModule();
  CAM_tdst_Camera_ c;
  CAM_Engine_Init(&c);
  c.f_CenterX = 320;
  c.f_CenterY = 224;
  c.f_FactorX = c.f_FactorY = 100.0f;
  MATH_tdst_Matrix_ id;
  MATH_SetIdentityMatrix(&id);
  c.pst_ObjectToCameraMatrix = &id;
  const MATH_tdst_Vector_ in[3] = {{1.0f, 1.0f, 2.0f}, {0.0f, 0.0f, 0.0f}, {2.0f, -1.0f, 4.0f}};
  MATH_tdst_Vector_ out[3];
  SOFT_TransformAndProject(out, in, 3, &c);
  // x is 320 + 100 * 1 / 2 and y is 224 - 100 * 1 / 2, since screen y runs downwards; z comes back
  // as 1 / 2.
  EXPECT_FLOAT_EQ(out[0].x, 370.0f);
  EXPECT_FLOAT_EQ(out[0].y, 174.0f);
  EXPECT_FLOAT_EQ(out[0].z, 0.5f);
  EXPECT_EQ(out[1].x, CAM_Cf_BehindMarker);
  EXPECT_EQ(out[1].y, CAM_Cf_BehindMarker);
  EXPECT_FLOAT_EQ(out[2].y, 249.0f);
  c.ul_Flags = CAM_Cul_Flags_Ortho;
  SOFT_Project(out, in, 1, &c);
  // Without the divide by depth, the same point lands at 320 + 100 and 224 - 100.
  EXPECT_FLOAT_EQ(out[0].x, 420.0f);
  EXPECT_FLOAT_EQ(out[0].y, 124.0f);
}

TEST(Colours, HelpersWorkPerByteWithoutCarries) {
  struct Mul {
    uint32_t c;
    float t;
    uint32_t want;
  };
  // 0xFF at 0.75 gives 0xBE, the truncated half and quarter added (127 + 63 = 190), not the 191 of
  // a direct product.
  for (const Mul& m : {Mul{0xFFFFFFFF, 0.5f, 0x7F7F7F7F}, Mul{0xFFFFFFFF, 0.99f, 0xFFFFFFFF}, Mul{0xFFFFFFFF, 0.01f, 0},
                       Mul{0x80808080, 0.25f, 0x20202020}, Mul{0xFF00FF01, 0.75f, 0xBE00BE00}})
    EXPECT_EQ(COLOR_ul_Mul(m.c, m.t), m.want) << std::hex << m.c << " " << m.t;
  EXPECT_EQ(COLOR_ul_Blend(0x000000FF, 0xFF00FF00, 0.5f), 0x7F007F7Fu);
  EXPECT_EQ(COLOR_ul_BlendAlpha(0x00123456, 0xFF000000, 0.5f), 0x7F123456u);
  EXPECT_EQ(COLOR_ul_ComputeComplementAlpha(0xFF123456, 0x00000000), 0xFF123456u);
  EXPECT_EQ(COLOR_ul_ComputeComplementAlpha(0x80123456, 0xFF000000), 0x00123456u);
  unsigned char r, g, b;
  // No saturation left (s = 1): grey at the given lightness.
  COLOR_HLS_to_RGB(0.3, 100.0, 1.0, &r, &g, &b);
  EXPECT_EQ(r, 100);
  EXPECT_EQ(b, 100);
  // Full saturation at hue 0: red high, green and blue low.
  COLOR_HLS_to_RGB(0.0, 0.5, 0.0, &r, &g, &b);
  // The channels keep the lightness's own scale, so 0.5 peaks at 1, not 255.
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g, 0);
}

}  // namespace
