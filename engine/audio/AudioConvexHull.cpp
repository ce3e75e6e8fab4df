/*
 * Builds the outline in three steps: it picks a reference vertex, gives each other vertex a slot
 * by its angle around that reference, then walks the slots and pops every vertex that doesn't make
 * a left turn. The point test reuses the same side test on the finished outline. Only x and y are
 * read, and no state is kept between calls. The caller owns the array that the build hands out and
 * releases it through the matching free call.
 */
#include "engine/audio/AudioConvexHull.h"

#include <cstddef>
#include <vector>

float CAudioConvexHullBuilder::VertexAtLeft(const SAudio_Vertex3D& o, const SAudio_Vertex3D& a,
                                            const SAudio_Vertex3D& b) {
  // Cross product of o to a and o to b: for (0,0), (1,0), (0,1) it is 1, and swapping a and b
  // gives -1. Zero means the three are collinear.
  return (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
}

float CAudioConvexHullBuilder::FindLineLength(const SAudio_Vertex3D& a, const SAudio_Vertex3D& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  // The square of the distance, 25 for a 3 by 4 offset. No root is needed, as the callers here
  // only compare two lengths.
  return dx * dx + dy * dy;
}

int32_t CAudioConvexHullBuilder::FindReferenceVertexForSorting(int32_t n, const SAudio_Vertex3D* vertices) {
  int32_t best = 0;
  for (int32_t i = 1; i < n; ++i) {
    const SAudio_Vertex3D& v = vertices[i];
    const SAudio_Vertex3D& b = vertices[best];
    // With the lowest, rightmost vertex as reference, the others lie at angles above 0 and up to
    // 180 degrees, so the side test alone can order them.
    if (v.y < b.y || (v.y == b.y && v.x > b.x)) best = i;
  }
  return best;
}

int32_t CAudioConvexHullBuilder::FindVertexPositionInSortedArray(const SAudio_Vertex3D& ref,
                                                                 const SAudio_Vertex3D& v, int32_t n,
                                                                 const SAudio_Vertex3D* vertices) {
  // The slot is the number of vertices at a smaller angle around ref. Around (2,0), with (2,2),
  // (0,2), (1,1) and (0,0), the vertex (0,2) gets slot 1 and (0,0) gets slot 3. The vertex (1,1)
  // is dropped, since (0,2) lies on the same ray at squared length 8 against 2.
  int32_t before = 0;
  const float length = FindLineLength(ref, v);
  for (int32_t i = 0; i < n; ++i) {
    const float side = VertexAtLeft(ref, vertices[i], v);
    if (side > 0.0f) {
      ++before;
    } else if (side == 0.0f && &vertices[i] != &v) {
      // On the line through ref and v: v is dropped when another vertex lies farther along it.
      const bool sameDirection =
          (vertices[i].x - ref.x) * (v.x - ref.x) + (vertices[i].y - ref.y) * (v.y - ref.y) >= 0;
      if (sameDirection && FindLineLength(ref, vertices[i]) > length) return -1;
    }
  }
  return before;
}

int32_t CAudioConvexHullBuilder::BuildConvexHull(int32_t* count, SAudio_Vertex2D** hull,
                                                 const SAudio_Vertex3D* vertices, int32_t vertexCount) {
  if (count == nullptr || hull == nullptr || vertices == nullptr || vertexCount <= 0) return 0;
  const int32_t refIndex = FindReferenceVertexForSorting(vertexCount, vertices);
  const SAudio_Vertex3D& ref = vertices[refIndex];
  std::vector<const SAudio_Vertex3D*> sorted(static_cast<size_t>(vertexCount), nullptr);
  for (int32_t i = 0; i < vertexCount; ++i) {
    if (i == refIndex) continue;
    const SAudio_Vertex3D& v = vertices[i];
    if (v.x == ref.x && v.y == ref.y) continue;
    const int32_t position = FindVertexPositionInSortedArray(ref, v, vertexCount, vertices);
    // Vertices at equal positions get the same slot, so one of them survives. Dropped vertices
    // leave null slots, which the next loop squeezes out.
    if (position >= 0 && position < vertexCount) sorted[static_cast<size_t>(position)] = &v;
  }
  std::vector<const SAudio_Vertex3D*> order;
  for (const SAudio_Vertex3D* v : sorted)
    if (v != nullptr) order.push_back(v);

  std::vector<const SAudio_Vertex3D*> stack = {&ref};
  for (const SAudio_Vertex3D* p : order) {
    // Zero counts as no left turn, so a vertex in the middle of a straight edge is popped too.
    while (stack.size() >= 2 && VertexAtLeft(*stack[stack.size() - 2], *stack.back(), *p) <= 0.0f)
      stack.pop_back();
    stack.push_back(p);
  }

  // *hull must be null or an array from an earlier build, because it is deleted here. The early
  // return above leaves it untouched.
  FreeHull(hull);
  *count = static_cast<int32_t>(stack.size());
  *hull = new SAudio_Vertex2D[stack.size()];
  for (size_t i = 0; i < stack.size(); ++i) (*hull)[i] = {stack[i]->x, stack[i]->y};
  return 1;
}

void CAudioConvexHullBuilder::FreeHull(SAudio_Vertex2D** hull) {
  if (hull == nullptr) return;
  delete[] * hull;
  *hull = nullptr;
}

int32_t CAudioConvexHullBuilder::IsVertexInsideHull(const SAudio_Vertex3D* point,
                                                    const SAudio_Vertex3D* centre, int32_t count,
                                                    const SAudio_Vertex2D* hull) {
  if (point == nullptr || centre == nullptr || hull == nullptr || count <= 0) return 0;
  for (int32_t i = 0; i < count; ++i) {
    const SAudio_Vertex2D& a = hull[i];
    // The modulo closes the outline with an edge from the last vertex to the first. With one or
    // two vertices no point can be left of every edge, so the answer is 0.
    const SAudio_Vertex2D& b = hull[(i + 1) % count];
    const SAudio_Vertex3D from{centre->x + a.x, centre->y + a.y, 0.0f};
    const SAudio_Vertex3D to{centre->x + b.x, centre->y + b.y, 0.0f};
    // Written as a negated comparison so that a NaN coordinate also gives 0.
    if (!(VertexAtLeft(from, to, *point) > 0.0f)) return 0;
  }
  return 1;
}
