/*
 * Runs small vertex lists through the hull builder and compares the whole outlines, then probes
 * the point-in-hull test around a square. Both work in x and y: a vertex at height 5 and a point
 * at height 99 do not change the answers.
 */
#include "engine/audio/AudioConvexHull.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<float, float>>;

// Copies the outline into a vector so that the builder's array can be released before returning; a
// result of 0 gives an empty list.
Points Hull(const std::vector<SAudio_Vertex3D>& vertices) {
  int32_t count = 0;
  SAudio_Vertex2D* hull = nullptr;
  if (CAudioConvexHullBuilder::BuildConvexHull(&count, &hull, vertices.data(),
                                               static_cast<int32_t>(vertices.size())) == 0)
    return {};
  Points out;
  for (int32_t i = 0; i < count; ++i) out.emplace_back(hull[i].x, hull[i].y);
  CAudioConvexHullBuilder::FreeHull(&hull);
  return out;
}

TEST(AudioConvexHullTest, OutlinesStartAtTheLowerRightAndTurnLeft) {
  struct Case {
    const char* name;
    std::vector<SAudio_Vertex3D> vertices;
    Points hull;
  };
  // An outline begins at the lowest y and, among equals, the largest x: the square has (0, 0) and
  // (2, 0) at y 0 and begins at (2, 0).
  const Case cases[] = {
      {"square and centre",
       {{0, 0, 5}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 0}},
       {{2, 0}, {2, 2}, {0, 2}, {0, 0}}},
      {"collinear through the reference",
       {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {0, 3, 0}},
       {{0, 0}, {3, 3}, {0, 3}}},
      {"collinear on an edge", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {4, 2, 0}}, {{4, 0}, {4, 4}, {0, 0}}},
      {"one vertex", {{1, 1, 0}}, {{1, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Hull(c.vertices), c.hull) << c.name;
  int32_t count = 0;
  SAudio_Vertex2D* hull = nullptr;
  EXPECT_EQ(CAudioConvexHullBuilder::BuildConvexHull(&count, &hull, nullptr, 0), 0);
}

TEST(AudioConvexHullTest, PointsOnTheOutlineAreOutside) {
  // Corners are offsets from the centre: (10.9, 9.1) minus (10, 10) is (0.9, -0.9), inside, while
  // (11, 10) gives (1, 0), on the right edge.
  const SAudio_Vertex2D hull[] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  const SAudio_Vertex3D centre{10, 10, 0};
  const struct {
    SAudio_Vertex3D point;
    int32_t inside;
  } cases[] = {
      {{10, 10, 99}, 1}, {{10.9f, 9.1f, 0}, 1}, {{11, 10, 0}, 0},
      {{10, 9, 0}, 0},   {{12, 10, 0}, 0},      {{0, 0, 0}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CAudioConvexHullBuilder::IsVertexInsideHull(&c.point, &centre, 4, hull), c.inside)
        << c.point.x << "," << c.point.y;
}

}  // namespace
