#include "graphics/display/CAM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "graphics/display/GRO.h"

namespace {

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    CAM_Engine_Init(&cam_);
  }
  CAM_tdst_Camera_ cam_{};
};

GDI_tdst_ScreenFormat_ Format(uint32_t flags, uint32_t mode, float custom = 1.0f) {
  return GDI_tdst_ScreenFormat_{flags, 1.0f, custom, mode};
}

TEST_F(CameraTest, FittingToTheDisplay) {
  struct Case {
    uint32_t flags, mode;
    float custom;
    bool ortho;
    float width, height;
  };
  const Case cases[] = {
      // Height drives: w = trunc(448 / 0.75) = 597, the viewport even.
      {4, 2, 1.0f, false, 596, 448},
      // Width drives: h = 640 x 0.75 = 480, limited to the display by bit 0.
      {0, 2, 1.0f, false, 640, 480},
      {1, 2, 1.0f, false, 596, 448},
      // Outside 1..7 the custom ratio is used; an orthographic camera always takes 1.0.
      {0, 0, 0.5f, false, 640, 320},
      {0, 8, 0.5f, false, 640, 320},
      {0, 3, 0.5f, true, 640, 640},
  };
  for (const Case& c : cases) {
    CAM_Engine_Init(&cam_);
    if (c.ortho) cam_.ul_Flags = CAM_Cul_Flags_Ortho;
    const GDI_tdst_ScreenFormat_ f = Format(c.flags, c.mode, c.custom);
    CAM_AssignCameraToDevice(&f, &cam_, 640, 448);
    EXPECT_EQ(cam_.f_Width, c.width) << c.flags << " " << c.mode;
    EXPECT_EQ(cam_.f_Height, c.height) << c.flags << " " << c.mode;
    EXPECT_EQ(cam_.f_CenterX, 320.0f);
    EXPECT_EQ(cam_.f_CenterY, 224.0f);
  }
  // The 16:9 focal rule of a height-driven fit: focal y = hh t / 0.5625 with t = 1 at 90 degrees.
  const GDI_tdst_ScreenFormat_ f = Format(4, 2);
  CAM_Engine_Init(&cam_);
  CAM_AssignCameraToDevice(&f, &cam_, 640, 448);
  EXPECT_NEAR(cam_.f_FactorY, 224.0f / 0.5625f, 1e-2);
  EXPECT_NEAR(cam_.f_FactorX, 298.0f * 0.75f / 0.5625f, 1e-2);
}

TEST_F(CameraTest, FrustumPlanesHoldTheAxisAndWrapTheTable) {
  CAM_Engine_ComputePlans(&cam_);
  const MATH_tdst_Vector_ ahead = {0.0f, 0.0f, 5.0f};
  for (const MATH_tdst_Vector_& p : cam_.st_NormPlans) EXPECT_GT(MATH_f_DotProduct(&p, &ahead), 0.0f);
  EXPECT_NEAR(cam_.st_NormPlans[0].y, std::cos(std::numbers::pi / 4), 1e-3);
  // A half-angle past a whole turn lands on the same table entries.
  CAM_tdst_Camera_ wide = cam_;
  wide.f_FieldOfVision = cam_.f_FieldOfVision + 4.0f * std::numbers::pi_v<float>;
  CAM_Engine_ComputePlans(&wide);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(wide.st_NormPlans[i].x, cam_.st_NormPlans[i].x);
    EXPECT_FLOAT_EQ(wide.st_NormPlans[i].z, cam_.st_NormPlans[i].z);
  }
  cam_.ul_Flags = CAM_Cul_Flags_Ortho;
  CAM_Engine_ComputePlans(&cam_);
  EXPECT_EQ(cam_.st_NormPlans[2].x, -1.0f);
}

TEST_F(CameraTest, ViewMatrixUndoesTheCameraAndProjectionMarksPointsBehind) {
  MATH_tdst_Matrix_ view;
  MATH_SetIdentityMatrix(&view);
  MATH_InitVector(&view.T, 3.0f, -7.0f, 1.5f);
  view.lType |= MATH_Ci_Translation;
  CAM_SetCameraMatrix(&cam_, &view);
  // The view point's J becomes the sight (camera z), negated.
  EXPECT_EQ(cam_.st_Matrix.K.y, -1.0f);
  EXPECT_EQ(cam_.st_Matrix.I.x, -1.0f);
  CAM_Inverse(&cam_);
  const MATH_tdst_Vector_ world = {1.0f, 2.0f, 3.0f};
  MATH_tdst_Vector_ c, back;
  MATH_TransformVertex(&c, &cam_.st_InverseMatrix, &world);
  MATH_TransformVertex(&back, &cam_.st_Matrix, &c);
  EXPECT_NEAR(back.x, world.x, 1e-5);
  EXPECT_NEAR(back.y, world.y, 1e-5);
  EXPECT_NEAR(back.z, world.z, 1e-5);

  const GDI_tdst_ScreenFormat_ f = Format(4, 2);
  CAM_AssignCameraToDevice(&f, &cam_, 640, 448);
  cam_.pst_ObjectToCameraMatrix = &cam_.st_InverseMatrix;
  // Straight ahead projects to the middle; behind the camera (or at it) gives the marker in all three.
  const MATH_tdst_Vector_ ahead = {3.0f, -17.0f, 1.5f};
  MATH_tdst_Vector_ s;
  CAM_3Dto2D(&cam_, &s, &ahead);
  EXPECT_NEAR(s.x, 0.5f, 1e-6);
  EXPECT_NEAR(s.y, 0.5f, 1e-6);
  for (const MATH_tdst_Vector_ p : {MATH_tdst_Vector_{3.0f, 5.0f, 1.5f}, MATH_tdst_Vector_{3.0f, -7.0f, 1.5f}}) {
    CAM_3Dto2D(&cam_, &s, &p);
    EXPECT_EQ(s.x, 2147483648.0f);
    EXPECT_EQ(s.y, 2147483648.0f);
    EXPECT_EQ(s.z, 2147483648.0f);
  }
  // Screen to camera and back: the middle of the screen at depth 4 lies on the axis.
  const MATH_tdst_Vector_ px = {320.0f, 224.0f, 4.0f};
  CAM_2Dto3DCamera(&cam_, &c, &px);
  EXPECT_EQ(c.x, 0.0f);
  EXPECT_EQ(c.z, 4.0f);
  CAM_2Dto3D(&cam_, &c, &px);
  EXPECT_NEAR(c.y, -11.0f, 1e-5);
}

TEST_F(CameraTest, CameraRecordsLoadAndRelease) {
  std::vector<char> rec(8 + 16);
  const uint32_t words[] = {GRO_Camera, 1, 0x1234};
  std::memcpy(rec.data(), words, sizeof(words));
  const float values[] = {1.5f, 2.5f, 3.5f};
  std::memcpy(rec.data() + 12, values, sizeof(values));
  char* cursor = rec.data();
  auto* cam = static_cast<CAM_tdst_CameraObject_*>(GRO_p_CreateFromBuffer(&cursor, rec.data() + rec.size(), nullptr));
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cursor, rec.data() + rec.size());
  EXPECT_EQ(cam->st_Id.i_Type, GRO_Camera);
  EXPECT_EQ(cam->ul_Word, 0x1234u);
  EXPECT_EQ(cam->af_Values[2], 3.5f);
  GRO_Release(&cam->st_Id);
  // A record cut short is refused.
  cursor = rec.data();
  EXPECT_EQ(GRO_p_CreateFromBuffer(&cursor, rec.data() + 20, nullptr), nullptr);
  LOA_ClearReadError();
}

}  // namespace
