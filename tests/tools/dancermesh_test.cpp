// The demo dancer's figure as the tools make it: a humanoid (a round head on a neck, a torso, arms ending in
// hands, two legs ending in feet), smooth where the old figure of boxes had a handful of flat faces, its arms
// skinned to their bones and blended into the body at the shoulders; and its texture in each player's
// colours.
#include "tools/meshwriter/dancermesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "tools/dancerrig.h"

namespace {

struct Extent {
  float lo = 1e9f, hi = -1e9f;
  int points = 0;
  float Width() const { return points == 0 ? 0.0f : hi - lo; }
};

// The figure's points between heights z0 and z1 (and, where given, with |x| within [x0, x1]): their
// extent along `axis` (0 x, 1 y, 2 z).
Extent Across(const tools::GeometryDesc& g, float z0, float z1, int axis, float x0 = 0.0f, float x1 = 1e9f) {
  Extent e;
  for (const tools::Vec& p : g.vertices.positions) {
    if (p.z < z0 || p.z > z1 || std::fabs(p.x) < x0 || std::fabs(p.x) > x1) continue;
    const float v = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    e.lo = std::min(e.lo, v), e.hi = std::max(e.hi, v);
    ++e.points;
  }
  return e;
}

TEST(DancerFigure, IsAHumanoidWithAHeadHandsAndFeet) {
  const tools::GeometryDesc g = tools::DancerFigure();
  const float sx = tools::kDancerShoulderX, sz = tools::kDancerShoulderZ;
  // The head: round, so narrower at its crown and its chin than across its middle, and narrower than the
  // shoulders; the neck below it narrower still.
  const float head = Across(g, 3.15f, 3.25f, 0).Width();
  EXPECT_GT(head, 0.35f);
  EXPECT_LT(Across(g, 3.45f, 3.5f, 0).Width(), head * 0.8f);
  EXPECT_LT(head, Across(g, 2.3f, 2.5f, 0, 0.0f, sx).Width() * 0.7f);
  EXPECT_LT(Across(g, 2.85f, 2.9f, 0).Width(), head * 0.6f);
  EXPECT_LE(Across(g, 0, 1e9f, 2).hi, tools::kDancerFigureHeight);
  // Two legs with a gap between them at the knees, and feet that reach forward beyond the ankles.
  EXPECT_EQ(Across(g, 0.6f, 0.9f, 0, 0.0f, 0.05f).points, 0);
  EXPECT_GT(Across(g, 0.6f, 0.9f, 0, 0.05f).points, 0);
  EXPECT_GT(Across(g, 0.0f, 0.15f, 1).hi, Across(g, 0.3f, 0.6f, 1).hi + 0.15f);
  // The arms held out to the hands, each hand taller than the wrist before it.
  const Extent hand = Across(g, 0, 1e9f, 2, sx + 1.05f, sx + 1.3f),
               wrist = Across(g, 0, 1e9f, 2, sx + 0.9f, sx + 0.98f);
  EXPECT_GT(hand.points, 0);
  EXPECT_GT(hand.Width(), wrist.Width() * 1.3f);
  EXPECT_NEAR((hand.lo + hand.hi) / 2, sz, 0.05f);
  EXPECT_LE(Across(g, 0, 1e9f, 0).hi, tools::kDancerFigureHalfWidth);
  // Smooth: the old figure's boxes had six face normals each; this one's point every way.
  std::set<std::tuple<int, int, int>> directions;
  for (const tools::Vec& n : g.vertices.normals)
    directions.insert({static_cast<int>(std::lround(n.x * 20)), static_cast<int>(std::lround(n.y * 20)),
                       static_cast<int>(std::lround(n.z * 20))});
  EXPECT_GT(directions.size(), 400u);
  ASSERT_EQ(g.vertices.normals.size(), g.vertices.positions.size());
}

TEST(DancerFigure, ItsArmsFollowTheirBonesAndBendIntoTheBodyAtTheShoulders) {
  const tools::GeometryDesc g = tools::DancerFigure();
  ASSERT_TRUE(g.skinned);
  ASSERT_EQ(g.skin.lists.size(), 3u);
  ASSERT_EQ(g.elements.size(), 1u);
  ASSERT_EQ(g.elements[0].buckets.size(), 1u);
  const tools::IndexBufferDesc& bucket = g.elements[0].buckets[0].indices;
  ASSERT_EQ(bucket.matrices.size(), bucket.vertices.size());
  ASSERT_LE(g.blends.size(), 10u);
  // Each vertex's share of the arm on its side, from its blend.
  size_t blended = 0, far = 0;
  for (size_t k = 0; k < bucket.vertices.size(); ++k) {
    const tools::Vec& p = g.vertices.positions[bucket.vertices[k][0]];
    ASSERT_LT(bucket.matrices[k], g.blends.size());
    const tools::BlendDesc& b = g.blends[bucket.matrices[k]];
    const uint32_t arm = p.x < 0 ? 1 : 2;
    const float share = b.lists[0] == arm ? b.weights[0] : 0.0f;
    if (b.lists[0] != 0) {
      EXPECT_EQ(b.lists[0], arm) << "a point follows the arm on its own side";
    }
    if (p.z < 2.2f || std::fabs(p.x) < 0.3f) {
      EXPECT_EQ(share, 0.0f) << "the body's points follow the body";
    }
    if (std::fabs(p.x) > tools::kDancerShoulderX + 0.3f) {
      EXPECT_EQ(share, 1.0f) << "past the shoulder the arm alone";
      ++far;
    }
    if (share > 0.0f && share < 1.0f) {
      EXPECT_NEAR(b.weights[0] + b.weights[1], 1.0f, 1e-6f);
      ++blended;
    }
  }
  EXPECT_GT(far, 200u);
  EXPECT_GT(blended, 20u);
}

TEST(DancerFigure, EachPlayerHasColoursOfItsOwn) {
  std::set<uint32_t> shirts;
  for (int32_t p = 0; p < 4; ++p) {
    shirts.insert(tools::DancerPlayerColours(p).shirt);
    const std::string pixels = tools::DancerTexturePixels(p);
    ASSERT_EQ(pixels.size(), 4u * tools::kDancerTextureWidth * tools::kDancerTextureHeight);
  }
  EXPECT_EQ(shirts.size(), 4u);
  EXPECT_NE(tools::DancerTexturePixels(0), tools::DancerTexturePixels(1));
}

}  // namespace
