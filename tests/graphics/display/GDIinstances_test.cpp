// Leaning the copies of an instanced draw: the variant's lean and the pushers tilt a copy's z axis,
// keep its length, and never lay it flat.
#include "graphics/display/GDIinstances.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A blade 2 tall at (5, 5, 0), turned a quarter about z and 0.5 wide: its z axis is (0, 0, 2).
void Blade(float rows[3][4]) {
  const float m[3][4] = {{0, -0.5f, 0, 5}, {0.5f, 0, 0, 5}, {0, 0, 2, 0}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) rows[r][c] = m[r][c];
}

TEST(GDIInstances, VariantLeanAndPushersTiltTheAxisAndKeepItsLength) {
  struct Case {
    const char* what;
    float variantLean[2];  // of variant 3, the blade's
    float pusher[4];       // x, y, z, radius; radius 0 for none
    float topX, topY;      // the axis's horizontal part after the lean
  } cases[] = {
      {"no lean", {0, 0}, {0, 0, 0, 0}, 0, 0},
      {"the variant's lean", {0.3f, -0.4f}, {0, 0, 0, 0}, 0.6f, -0.8f},
      // Half-way out of a pusher of radius 2 straight below along -x: pushed along +x by 0.8 / 2.
      {"a pusher", {0, 0}, {4, 5, 0, 2}, 0.8f, 0},
      {"a pusher out of reach", {0, 0}, {1, 5, 0, 2}, 0, 0},
      {"a pusher at the foot", {0.1f, 0}, {5, 5, 0, 2}, 0.2f, 0},
      // 1.5 of lean is held to 0.9 of the length.
      {"the greatest lean", {1.5f, 0}, {0, 0, 0, 0}, 1.8f, 0},
  };
  for (const Case& c : cases) {
    GDI_tdst_InstanceLean lean{};
    lean.ul_VariantCount = 9;
    lean.af_Variant[3][0] = c.variantLean[0];
    lean.af_Variant[3][1] = c.variantLean[1];
    if (c.pusher[3] > 0) {
      lean.ast_Pushers[0] = {{c.pusher[0], c.pusher[1], c.pusher[2]}, c.pusher[3]};
      lean.ul_PusherCount = 1;
    }
    float rows[3][4];
    Blade(rows);
    GDI_LeanInstance(&lean, rows, 3);
    EXPECT_NEAR(rows[0][2], c.topX, 1e-5f) << c.what;
    EXPECT_NEAR(rows[1][2], c.topY, 1e-5f) << c.what;
    EXPECT_NEAR(std::sqrt(rows[0][2] * rows[0][2] + rows[1][2] * rows[1][2] + rows[2][2] * rows[2][2]), 2.0f,
                1e-5f)
        << c.what;
    EXPECT_GT(rows[2][2], 0.0f) << c.what;
    // The blade's other axes and its foot stay.
    EXPECT_EQ(rows[0][1], -0.5f) << c.what;
    EXPECT_EQ(rows[1][0], 0.5f) << c.what;
    EXPECT_EQ(rows[0][3], 5.0f) << c.what;
  }
}

TEST(GDIInstances, VariantsOutsideTheTableAndNoLeanLeaveTheCopy) {
  GDI_tdst_InstanceLean lean{};
  lean.ul_VariantCount = 2;
  lean.af_Variant[1][0] = 0.5f;
  float rows[3][4], before[3][4];
  Blade(rows);
  Blade(before);
  GDI_LeanInstance(&lean, rows, 7);
  GDI_LeanInstance(nullptr, rows, 1);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rows[r][c], before[r][c]);
}

}  // namespace
