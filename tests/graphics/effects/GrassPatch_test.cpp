// Grass patches: box growth and the coarse sphere test, the tree builder's shape, and the sprite queries
// that the blade builder reads (height over the cell's two triangles, density, colours, normal, slot).
#include "graphics/effects/GrassPatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>

namespace {

GRA_GrassPatch PatchAt(float x0, float y0, float z0, float x1, float y1, float z1, bool valid = true) {
  GRA_GrassPatch p;
  p.st_Box.st_Min = {x0, y0, z0};
  p.st_Box.st_Max = {x1, y1, z1};
  p.st_Box.SetValid(valid ? 1 : 0);
  return p;
}

// Walks the tree from the root: every inner node has two children inside the array, every patch is in
// exactly one leaf, and each node's box holds its children's.
void ExpectWellFormed(const GRA_GrassTree& t) {
  // A multiset keeps duplicates, so a patch named by two leaves counts 2 and one that no leaf
  // names counts 0.
  std::multiset<uint32_t> leaves;
  std::function<void(uint32_t)> walk = [&](uint32_t i) {
    // A failed ASSERT leaves just this call of the lambda; the walk goes on in the callers.
    ASSERT_LT(i, t.nodes.size());
    const GRA_GrassNode& n = t.nodes[i];
    if (n.uw_Second == GRA_Cuw_Leaf) {
      leaves.insert(n.uw_First);
      return;
    }
    for (uint16_t c : {n.uw_First, n.uw_Second}) {
      ASSERT_LT(c, t.nodes.size());
      EXPECT_LE(n.st_Box.st_Min.x, t.nodes[c].st_Box.st_Min.x);
      EXPECT_GE(n.st_Box.st_Max.z, t.nodes[c].st_Box.st_Max.z);
      walk(c);
    }
  };
  walk(0);
  ASSERT_EQ(leaves.size(), t.patches.size());
  for (uint32_t i = 0; i < t.patches.size(); ++i) EXPECT_EQ(leaves.count(i), 1u) << "patch " << i;
  // A binary tree with n leaves has 2n - 1 nodes, 9 for 5 patches. As the walk sees just what the
  // root reaches, this also catches nodes left over in the array.
  EXPECT_EQ(t.nodes.size(), 2 * t.patches.size() - 1);
}

TEST(GrassBox, AddGrowsOnlyWithValidBoxes) {
  GRA_Box a;
  a.Reset();
  GRA_Box b{{1, 2, 3}, {4, 5, 6}, 0};
  a.Add(b);
  EXPECT_EQ(a.l_Valid, 0);
  // The first valid box replaces the empty one's bounds; afterwards each side moves on its own, so
  // the union below keeps y = 2 and z = 6 from this box.
  b.SetValid(1);
  a.Add(b);
  EXPECT_EQ(a.l_Valid, 1);
  EXPECT_EQ(a.st_Min.x, 1.0f);
  a.Add(GRA_Box{{-1, 3, 0}, {2, 9, 1}, 1});
  EXPECT_EQ(a.st_Min.x, -1.0f);
  EXPECT_EQ(a.st_Min.y, 2.0f);
  EXPECT_EQ(a.st_Min.z, 0.0f);
  EXPECT_EQ(a.st_Max.y, 9.0f);
  EXPECT_EQ(a.st_Max.z, 6.0f);
}

TEST(GrassBox, SphereTestIsAgainstTheBoxSphereAndStrict) {
  // The half extents are 3, 0 and 4. The test uses the sphere around the box, so a sphere of
  // radius 5.5 at distance 10 counts as a hit although it does not reach the box itself.
  const GRA_Box box{{0, 0, 0}, {6, 0, 8}, 1};  // centre (3, 0, 4), half diagonal 5
  struct Case {
    MATH_tdst_Vector_ centre;
    float radius;
    int32_t expected;
  };
  const Case cases[] = {
      {{3, 0, 4}, 0.0f, 1},
      {{3, 10, 4}, 5.0f, 0},  // distance 10 = 5 + 5: not strictly less
      {{3, 10, 4}, 5.5f, 1},
      {{20, 0, 4}, 1.0f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(box.IntersectsBoxSphereWithSphere(c.centre, c.radius), c.expected);
}

TEST(GrassTree, BuildsNoNodeWithoutValidPatches) {
  GRA_GrassTree t;
  t.Build();
  EXPECT_TRUE(t.nodes.empty());
  t.patches.push_back(PatchAt(0, 0, 0, 1, 1, 1, false));
  t.patches.push_back(PatchAt(1, 0, 0, 2, 1, 1, false));
  // A node left from before: Build has to clear it even when no valid patch remains.
  t.nodes.emplace_back();
  t.Build();
  EXPECT_TRUE(t.patches.empty());
  EXPECT_TRUE(t.nodes.empty());
}

TEST(GrassTree, OnePatchIsOneLeafAndInvalidOnesAreDropped) {
  GRA_GrassTree t;
  t.patches.push_back(PatchAt(0, 0, 0, 1, 1, 1, false));
  t.patches.push_back(PatchAt(5, 5, 0, 6, 6, 1));
  t.Build();
  // Dropping the invalid patch moves the other from index 1 to 0, and the leaf names the new
  // index. Patch indices taken before Build do not hold after it.
  ASSERT_EQ(t.patches.size(), 1u);
  EXPECT_EQ(t.patches[0].st_Box.st_Min.x, 5.0f);
  ASSERT_EQ(t.nodes.size(), 1u);
  EXPECT_EQ(t.nodes[0].uw_First, 0);
  EXPECT_EQ(t.nodes[0].uw_Second, GRA_Cuw_Leaf);
}

TEST(GrassTree, FivePatchesInARowSplitTwoAndThree) {
  GRA_GrassTree t;
  // Given out of order: the builder sorts by centre along x.
  for (float x : {3.0f, 0.0f, 4.0f, 1.0f, 2.0f}) t.patches.push_back(PatchAt(x, 0, 0, x + 1, 1, 0.5f));
  t.Build();
  ExpectWellFormed(t);
  const GRA_GrassNode& root = t.nodes[0];
  EXPECT_EQ(root.st_Box.st_Min.x, 0.0f);
  EXPECT_EQ(root.st_Box.st_Max.x, 5.0f);
  // Pre-order: the first child follows the root; its subtree holds the two patches of lowest x.
  EXPECT_EQ(root.uw_First, 1);
  // Five patches split at 5 / 2 = 2, so the lower side covers x from 0 to 2 and the upper side the
  // other three patches.
  EXPECT_EQ(t.nodes[root.uw_First].st_Box.st_Max.x, 2.0f);
  EXPECT_EQ(t.nodes[root.uw_Second].st_Box.st_Min.x, 2.0f);
  EXPECT_EQ(root.uw_Second, 4);  // 1 + the 3 nodes over two patches
}

TEST(GrassTree, SplitsAlongZWhenZIsLongest) {
  GRA_GrassTree t;
  // The extents over both patches are 1.5 in x, 1 in y and 11 in z, so z is the axis to split.
  t.patches.push_back(PatchAt(0, 0, 10, 1, 1, 11));
  t.patches.push_back(PatchAt(0.5f, 0, 0, 1.5f, 1, 1));
  t.Build();
  ExpectWellFormed(t);
  // The sort axis is a global that keeps the last value used; two patches need one split, so it is
  // the root's.
  EXPECT_EQ(sg_GRASort_SortAxis, 2);
  // The lower patch (index 1) goes first.
  EXPECT_EQ(t.nodes[t.nodes[0].uw_First].uw_First, 1);
}

TEST(GrassTree, ManyPatchesFormOneWellFormedTree) {
  GRA_GrassTree t;
  // Six to a row, so i = 36 stands alone in the seventh row and the splits cannot come out even.
  for (int i = 0; i < 37; ++i)
    t.patches.push_back(
        PatchAt(static_cast<float>(i % 6), static_cast<float>(i / 6), 0, i % 6 + 1.0f, i / 6 + 1.0f, 1));
  t.Build();
  ExpectWellFormed(t);
}

// ---- Samples and sprites ----

GRA_GrassPatch Heights(uint32_t h00, uint32_t h10, uint32_t h01, uint32_t h11) {
  GRA_GrassPatch p;
  auto set = [&](int x, int y, uint32_t h) {
    // The height is the top byte; the colour and size bits below it keep their defaults.
    p.ast_Samples[x][y].ul_Sample = (p.ast_Samples[x][y].ul_Sample & 0xFFFFFFu) | (h << 24);
  };
  set(0, 0, h00);
  set(1, 0, h10);
  set(0, 1, h01);
  set(1, 1, h11);
  return p;
}

TEST(GrassSprite, HeightFollowsTheCellsTwoTriangles) {
  struct Case {
    GRA_GrassPatch patch;
    float fu, fv;
    uint32_t expected;
  };
  // With corners 0, 100, 100, 100 the triangle at the low corner gives 0 + 0.25 x 100 + 0.25 x 100
  // = 50, and the other one is flat at 100. Bilinear blending would give 43.75 and 93.75, so these
  // two cases tell the methods apart.
  const Case cases[] = {
      {Heights(100, 100, 100, 100), 0.3f, 0.6f, 100}, {Heights(0, 100, 100, 100), 0.25f, 0.25f, 50},
      {Heights(0, 100, 100, 100), 0.75f, 0.75f, 100}, {Heights(0, 0, 0, 0), 0.5f, 0.5f, 0},
      {Heights(255, 255, 255, 255), 1.0f, 1.0f, 255},
  };
  for (const Case& c : cases) {
    // A sprite takes patch coordinates from 0 to 1 over 16 cells, so a place within cell 0 is
    // divided by 16.
    const GRA_GrassSprite s(&c.patch, c.fu / 16.0f, c.fv / 16.0f);
    EXPECT_EQ(s.GetHeight(), c.expected) << c.fu << "," << c.fv;
  }
}

TEST(GrassSprite, FlatHeightOverridesTheSamples) {
  GRA_GrassPatch p = Heights(0, 10, 20, 30);
  // A value other than 0 in the cell's first byte is the height of the whole cell; 0 leaves it to
  // the corner samples.
  p.auc_Cells[0][0][0] = 200;
  for (float f : {0.0f, 0.3f, 0.99f}) EXPECT_EQ(GRA_GrassSprite(&p, f / 16.0f, f / 16.0f).GetHeight(), 200u);
}

TEST(GrassSprite, PointsAtTheFarEdgeFallInTheLastCell) {
  GRA_GrassPatch p;
  // 1.0 x 16 would be cell 16, which does not exist. Cell 15 with a fraction of 1 reaches the same
  // samples, those at index 16.
  const GRA_GrassSprite s(&p, 1.0f, 0.5f);
  EXPECT_EQ(s.l_CellX, 15);
  EXPECT_EQ(s.f_FracU, 1.0f);
  EXPECT_EQ(s.l_CellY, 8);
  EXPECT_EQ(s.f_FracV, 0.0f);
  // Coordinates outside the patch are clamped to its first or last cell.
  const GRA_GrassSprite below(&p, -0.5f, 2.0f);
  EXPECT_EQ(below.l_CellX, 0);
  EXPECT_EQ(below.l_CellY, 15);
}

TEST(GrassSprite, DensityIsTheNibbleTimesSeventeen) {
  GRA_GrassPatch p;
  for (uint8_t d : {0, 1, 15}) {
    // The low nibble is the slot mask and must not leak into the density; 15 x 17 = 255 fills the
    // byte.
    p.auc_Cells[3][4][1] = static_cast<uint8_t>(d << 4 | 0x5);
    EXPECT_EQ(GRA_GrassSprite(&p, 3.5f / 16, 4.5f / 16).GetDensity(), 17u * d);
  }
}

TEST(GrassSprite, ColoursAreBilinearAndNormalIsUnit) {
  GRA_GrassPatch p;
  // Red 0 on the x = 0 side, 63 on the x = 1 side; the other channels stay at 32.
  for (int y = 0; y < 17; ++y) {
    p.ast_Samples[0][y].ul_Sample &= ~63u;
    p.ast_Samples[1][y].ul_Sample |= 63u;
  }
  // One corner points along x and the other, by default, up. Halfway between them is (0.5, 0,
  // 0.5), which has to be normalised to 0.7071 in x and z.
  p.ast_Samples[1][0].ul_Normal = 127u;  // (1, 0, 0)
  uint8_t r, g, b, s;
  GRA_GrassSprite(&p, 0.5f / 16, 0.0f).GetColors(&r, &g, &b, &s);
  EXPECT_EQ(r, 127);  // 0.5 x 255, truncated
  EXPECT_EQ(g, static_cast<uint8_t>(32.0f / 63.0f * 255.0f));
  EXPECT_EQ(s, g);
  float x, y, z;
  GRA_GrassSprite(&p, 0.5f / 16, 0.0f).GetNormal(&x, &y, &z);
  EXPECT_NEAR(x, 0.70710677f, 1e-5f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_NEAR(z, 0.70710677f, 1e-5f);
}

TEST(GrassSample, SetNormalTruncatesAndKeepsTheTopByte) {
  GRA_GrassSample s{0, 0xAB000000u};
  s.SetNormal({0.5f, -0.5f, 0.999f});
  // 63.5 is cut to 63 and 126.87 to 126; the negative component is cut towards zero to -63 and
  // stored as a two's complement byte.
  EXPECT_EQ(s.ul_Normal, 0xAB000000u | 63u | (uint32_t{static_cast<uint8_t>(-63)} << 8) | (126u << 16));
  // A damaged record's components saturate (a NaN packs as 0).
  s.SetNormal({2.0e24f, -3.0f, std::numeric_limits<float>::quiet_NaN()});
  // 127 and -128 (0x80) are the limits, and the third byte stays 0 for the NaN.
  EXPECT_EQ(s.ul_Normal, 0xAB000000u | 127u | (0x80u << 8));
}

TEST(GrassSprite, VarietyPicksAmongTheAllowedSlots) {
  GRA_GrassPatch p;
  const float probs[4] = {0.25f, 0.25f, 0.0f, 0.5f};
  struct Case {
    uint8_t allowed;
    float r;
    uint32_t expected;
  };
  // The weights are scaled to the allowed slots, then subtracted from r in turn until it is no
  // longer above 0. With all slots and r = 0.9 that leaves 0.65, 0.4, 0.4 and -0.1, so slot 3; 255
  // means no slot.
  const Case cases[] = {
      {0x0, 0.5f, 255},  // nothing allowed
      {0x4, 0.5f, 255},  // only a slot of weight 0
      {0xF, 0.0f, 0},    // r = 0: the first allowed slot, whatever its weight
      {0xC, 0.0f, 2},   {0xF, 0.3f, 1}, {0xF, 0.9f, 3}, {0x9, 0.4f, 3},  // 0.4 - 0.25/0.75 > 0
      {0x9, 1.0f, 3},
  };
  for (const Case& c : cases) {
    p.auc_Cells[0][0][1] = static_cast<uint8_t>(0xF0 | c.allowed);
    EXPECT_EQ(GRA_GrassSprite(&p, 0, 0).GetVariety(c.r, probs), c.expected) << int{c.allowed} << " " << c.r;
  }
}

TEST(GrassSprite, VarietyEndsOnWeightsThatCannotBringItDown) {
  GRA_GrassPatch p;
  p.auc_Cells[0][0][1] = 0xF3;
  const float inf = std::numeric_limits<float>::infinity();
  // Infinity divided by an infinite sum is NaN, and no comparison with NaN holds, so r never comes
  // down to 0; the search has to stop after the last slot and give 255.
  const float bad[4] = {inf, inf, 0, 0};
  EXPECT_EQ(GRA_GrassSprite(&p, 0, 0).GetVariety(0.5f, bad), 255u);
}

}  // namespace
