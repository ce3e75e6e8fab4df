// The demo dancer's figure as the tools make it: a humanoid (a round head on a neck, a torso, arms ending in
// hands, two legs ending in feet), smooth where the old figure of boxes had a handful of flat faces, its arms
// skinned to their bones and blended into the body at the shoulders, whole at every turn the dance gives
// them, down to the rest; and its texture in each player's colours.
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

tools::Vec Times(const tools::Vec& p, const tools::Mat& m) {
  return {p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
          p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
          p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

// The figure skinned as the engine skins it, its left and right arm at the given turns: each corner of
// the bucket's triangles at the sum of its blend's bones (bind matrix, then bone matrix) by their weights.
// Also gives each corner's share of its arm.
std::vector<tools::Vec> Posed(const tools::GeometryDesc& g, float left, float right,
                              std::vector<float>* shares = nullptr) {
  tools::Mat bones[3] = {tools::Mat::Translation(0, 0, 0), tools::DancerArmMatrix(1, left),
                         tools::DancerArmMatrix(2, right)};
  tools::Mat binds[3];
  for (const tools::SkinList& l : g.skin.lists) binds[l.bone] = l.bind;
  const tools::BucketDesc& bucket = g.elements[0].buckets[0];
  std::vector<tools::Vec> out;
  for (size_t k = 0; k < bucket.indices.vertices.size(); ++k) {
    const tools::Vec& p = g.vertices.positions[bucket.indices.vertices[k][0]];
    const tools::BlendDesc& b = g.blends[bucket.blends[bucket.indices.matrices[k]]];
    tools::Vec sum;
    for (int j = 0; j < 3 && b.weights[j] > 0.0f; ++j) {
      const tools::Vec q = Times(Times(p, binds[b.lists[j]]), bones[b.lists[j]]);
      sum = {sum.x + b.weights[j] * q.x, sum.y + b.weights[j] * q.y, sum.z + b.weights[j] * q.z};
    }
    out.push_back(sum);
    if (shares != nullptr) shares->push_back(b.lists[0] != 0 ? b.weights[0] : 0.0f);
  }
  return out;
}

// The points between heights z0 and z1 (and, where given, with |x| within [x0, x1]): their extent along
// `axis` (0 x, 1 y, 2 z).
Extent Across(const std::vector<tools::Vec>& points, float z0, float z1, int axis, float x0 = 0.0f,
              float x1 = 1e9f) {
  Extent e;
  for (const tools::Vec& p : points) {
    if (p.z < z0 || p.z > z1 || std::fabs(p.x) < x0 || std::fabs(p.x) > x1) continue;
    const float v = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    e.lo = std::min(e.lo, v), e.hi = std::max(e.hi, v);
    ++e.points;
  }
  return e;
}

TEST(DancerFigure, IsAHumanoidWithAHeadHandsAndFeet) {
  const tools::GeometryDesc f = tools::DancerFigure();
  ASSERT_FALSE(f.elements.empty());
  ASSERT_FALSE(f.elements[0].buckets.empty());
  // Its arms held out level.
  const std::vector<tools::Vec> g = Posed(f, 0.0f, 0.0f);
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
  for (const tools::Vec& n : f.vertices.normals)
    directions.insert({static_cast<int>(std::lround(n.x * 20)), static_cast<int>(std::lround(n.y * 20)),
                       static_cast<int>(std::lround(n.z * 20))});
  EXPECT_GT(directions.size(), 400u);
  ASSERT_EQ(f.vertices.normals.size(), f.vertices.positions.size());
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
  // Each vertex's share of the arm on its side, from its blend, where it is with the arms held out.
  const std::vector<tools::Vec> level = Posed(g, 0.0f, 0.0f);
  size_t blended = 0, far = 0;
  for (size_t k = 0; k < bucket.vertices.size(); ++k) {
    const tools::Vec& p = level[k];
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

// The torso's half widths across (x) and through (y) at a height, from the waist up to the shoulders.
std::pair<float, float> Torso(float z) {
  static const float kZ[] = {1.5f, 1.8f, 2.15f, 2.45f}, kX[] = {0.38f, 0.34f, 0.42f, 0.5f},
                     kY[] = {0.23f, 0.21f, 0.25f, 0.27f};
  for (int i = 0; i + 1 < 4; ++i)
    if (z <= kZ[i + 1]) {
      const float t = std::clamp((z - kZ[i]) / (kZ[i + 1] - kZ[i]), 0.0f, 1.0f);
      return {kX[i] + t * (kX[i + 1] - kX[i]), kY[i] + t * (kY[i + 1] - kY[i])};
    }
  return {kX[3], kY[3]};
}

// A triangle's normal, its length twice the triangle's area.
tools::Vec Normal(const tools::Vec& a, const tools::Vec& b, const tools::Vec& c) {
  const tools::Vec u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
float Area(const tools::Vec& a, const tools::Vec& b, const tools::Vec& c) {
  const tools::Vec n = Normal(a, b, c);
  return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

// At rest the arms hang down beside the body, the hands by the hips and out of them; and at every turn the
// dance gives an arm (level, the moves' turns, the idle's sway about the rest) the shoulders stay whole:
// no triangle where the body blends into the arm turns its back or shrinks to a sliver. (A figure bound
// with its arms held level and turned down to the rest folds some of its shoulders' triangles over.)
TEST(DancerFigure, AtRestItsArmsHangBesideTheBodyAndItsShouldersStayWhole) {
  const tools::GeometryDesc g = tools::DancerFigure();
  std::vector<float> shares;
  const std::vector<tools::Vec> level = Posed(g, 0.0f, 0.0f, &shares);
  const std::vector<tools::Vec> rest = Posed(g, tools::kDancerRigRest, tools::kDancerRigRest);
  const float sx = tools::kDancerShoulderX;
  for (int side : {-1, 1}) {
    Extent hz, hx;
    for (size_t k = 0; k < level.size(); ++k) {
      const tools::Vec& p = rest[k];
      if (shares[k] == 1.0f && (p.x < 0) == (side < 0)) {
        // The arm alone is outside the torso and the hips.
        const auto [rx, ry] = Torso(p.z);
        EXPECT_GT((p.x / rx) * (p.x / rx) + (p.y / ry) * (p.y / ry), 1.0f)
            << "an arm's point at " << p.x << " " << p.y << " " << p.z << " is inside the body";
      }
      if (side * level[k].x > sx + 1.05f) {
        hz.lo = std::min(hz.lo, p.z), hz.hi = std::max(hz.hi, p.z), ++hz.points;
        hx.lo = std::min(hx.lo, std::fabs(p.x)), hx.hi = std::max(hx.hi, std::fabs(p.x)), ++hx.points;
      }
    }
    ASSERT_GT(hz.points, 0) << "side " << side;
    EXPECT_GT(hz.lo, 1.1f) << "side " << side << ": the hand hangs by the hips";
    EXPECT_LT(hz.hi, 1.9f) << "side " << side;
    EXPECT_GT(hx.lo, 0.45f) << "side " << side << ": the hand is out of the hips";
    EXPECT_LT(hx.hi, sx + 0.6f) << "side " << side << ": and close to them";
  }
  const std::vector<tools::Vec> bind = Posed(g, tools::kDancerRigModelled, tools::kDancerRigModelled);
  const float turns[] = {0.0f,
                         0.1f,
                         0.2f,
                         0.7f,
                         1.0f,
                         1.1f,
                         tools::kDancerRigRest - tools::kDancerRigSway,
                         tools::kDancerRigRest + tools::kDancerRigSway};
  for (float turn : turns) {
    const std::vector<tools::Vec> posed = Posed(g, turn, turn);
    float least = 1e9f;
    int flipped = 0;
    for (size_t k = 0; k + 2 < posed.size(); k += 3) {
      const float s0 = shares[k], s1 = shares[k + 1], s2 = shares[k + 2];
      const bool blended = (s0 > 0 && s0 < 1) || (s1 > 0 && s1 < 1) || (s2 > 0 && s2 < 1);
      const float before = Area(bind[k], bind[k + 1], bind[k + 2]);
      if (!blended || before < 1e-6f) continue;
      least = std::min(least, Area(posed[k], posed[k + 1], posed[k + 2]) / before);
      // The triangle turned as far as its corners' mean share of the arm: it keeps facing the same way.
      const int side = bind[k].x < 0 ? 1 : 2;
      const tools::Mat m =
          tools::DancerArmMatrix(side, (s0 + s1 + s2) / 3 * (turn - tools::kDancerRigModelled));
      const tools::Vec n = Normal(bind[k], bind[k + 1], bind[k + 2]),
                       p = Normal(posed[k], posed[k + 1], posed[k + 2]);
      const tools::Vec t{n.x * m.m[0] + n.y * m.m[4] + n.z * m.m[8],
                         n.x * m.m[1] + n.y * m.m[5] + n.z * m.m[9],
                         n.x * m.m[2] + n.y * m.m[6] + n.z * m.m[10]};
      flipped += t.x * p.x + t.y * p.y + t.z * p.z <= 0.0f ? 1 : 0;
    }
    EXPECT_EQ(flipped, 0) << "turn " << turn;
    EXPECT_GT(least, 0.25f) << "turn " << turn;
  }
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
