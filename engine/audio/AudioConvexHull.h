// The convex outline of a reverb zone in the horizontal x-y plane (z is vertical), built from the
// vertices of a geometry by a Graham scan, and the test of a point against it.
#pragma once

#include <cstdint>

struct SAudio_Vertex2D {
  float x;
  float y;
};

struct SAudio_Vertex3D {
  float x;
  float y;
  float z;
};

class CAudioConvexHullBuilder {
 public:
  // 0 for no vertices; otherwise replaces *hull (freeing the former array) with the outline in
  // counter-clockwise order, starting at the lowest vertex (the rightmost among equals), and returns 1.
  static int32_t BuildConvexHull(int32_t* count, SAudio_Vertex2D** hull, const SAudio_Vertex3D* vertices,
                                 int32_t vertexCount);
  static void FreeHull(SAudio_Vertex2D** hull);
  // Strictly inside: to the left of every edge from centre + hull[i] to centre + hull[i + 1].
  static int32_t IsVertexInsideHull(const SAudio_Vertex3D* point, const SAudio_Vertex3D* centre,
                                    int32_t count, const SAudio_Vertex2D* hull);
  // Positive when b lies to the left of the line from o to a.
  static float VertexAtLeft(const SAudio_Vertex3D& o, const SAudio_Vertex3D& a, const SAudio_Vertex3D& b);
  static float FindLineLength(const SAudio_Vertex3D& a, const SAudio_Vertex3D& b);
  static int32_t FindReferenceVertexForSorting(int32_t n, const SAudio_Vertex3D* vertices);
  static int32_t FindVertexPositionInSortedArray(const SAudio_Vertex3D& ref, const SAudio_Vertex3D& v,
                                                 int32_t n, const SAudio_Vertex3D* vertices);
};
