// Writers of the mesh files the geometry loaders read: vertex and index buffer streams, skin blocks, and
// the graphic-object records of geometric objects (current form, versions 15 and 16, and the older form
// below 15), static levels of detail and sub-geometries, each in script form (every field) or binary form
// (the fields absent from pre-built binary data left out). Values are written as given, so a test can
// write a damaged record on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/worldwriter.h"

namespace tools {

struct UV {
  float u = 0, v = 0;
};

// A vertex buffer stream. Values are encoded in the stream's compression mode (0 floats, 1 and 2 the
// fixed-point forms), rounded as the engine rounds.
struct VertexBufferDesc {
  uint32_t version = 2;
  uint32_t usage = 0;
  uint32_t compression = 0;
  std::vector<Vec> positions;
  std::vector<Vec> normals;
  std::vector<uint32_t> colours;
  std::vector<UV> uv0;
  std::vector<UV> uv1;
  // Where set, the counts written in place of the vectors' sizes (a damaged stream).
  int64_t positionCountOverride = -1;
};

// An index buffer stream: one record per vertex, the indices of the components in the mask.
struct IndexBufferDesc {
  uint32_t version = 3;
  uint32_t usage = 0;
  uint32_t wide = 0;
  uint32_t mask = 1 | 4;  // position and colour
  uint32_t strip = 0;
  // Per vertex: position, normal, colour, texture 0, texture 1 indices (only those in the mask are written).
  std::vector<std::array<uint16_t, 5>> vertices;
  std::vector<uint8_t> matrices;  // matrix numbers, with mask bit 32 from version 3
  int64_t countOverride = -1;
};
// A triangle list over the vertices numbered as given: each vertex takes the same number for every
// component in the mask.
IndexBufferDesc TriangleList(const std::vector<uint16_t>& vertices, uint32_t mask, uint32_t wide = 0);

struct SkinList {
  uint16_t bone = 0;
  Mat bind;
  std::vector<uint32_t> words;
};
struct SkinDesc {
  int16_t first = 0;
  std::vector<SkinList> lists;  // in file order (the loader stores the first one last)
};

struct BlendDesc {
  std::array<uint32_t, 3> lists{};
  std::array<float, 3> weights{};
};
struct BucketDesc {
  std::array<uint16_t, 10> blends = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  IndexBufferDesc indices;
};

// The older form's triangle: vertex numbers, texture 0 and texture 1 indices.
struct OldTriangle {
  std::array<uint16_t, 3> v{};
  std::array<uint16_t, 3> uv0{};
  std::array<uint16_t, 3> uv1{};
};

struct ElementDesc {
  int32_t material = 0;
  IndexBufferDesc indices;             // current form
  std::vector<BucketDesc> buckets;     // version 16, skinned
  std::vector<OldTriangle> triangles;  // older form
};

struct GeometryDesc {
  uint32_t version = 16;
  uint32_t flags = 0;
  uint32_t loadFlags = 0;  // 0x40: the trailing block follows
  bool skinned = false;
  uint32_t skinMarker = 0xC0DE2002;
  SkinDesc skin;
  std::vector<BlendDesc> blends;
  // The current form writes this stream; the older form writes its values as floats.
  VertexBufferDesc vertices;
  std::vector<ElementDesc> elements;
  // Older form: the colour count (may differ from the colours given), the colour and normal flags and
  // the four-float records.
  int64_t oldColourCount = -1;
  uint32_t colourFlag = 1;
  uint32_t normalFlag = 1;
  uint32_t fourFloatCount = 0;
  // The trailing block's element count (-1: the elements' count) and material indices.
  int64_t trailingCount = -1;
};

// Records with their 8-byte graphic-object header {type, version}.
std::string GeometryRecord(const GeometryDesc& g, DataForm form);
std::string VertexBufferStream(const VertexBufferDesc& v);
std::string IndexBufferStream(const IndexBufferDesc& i);
std::string SkinBlock(const SkinDesc& s);

struct StaticLODDesc {
  uint32_t version = 0;
  uint8_t levelCount = 0;
  std::array<uint8_t, 6> thresholds{};
  std::vector<uint32_t> keys;  // one per level
};
std::string StaticLODRecord(const StaticLODDesc& l, DataForm form);

struct SubTriangle {
  std::array<uint16_t, 3> points{};
  std::array<uint16_t, 3> uvs{};
};
struct SubElementDesc {
  uint32_t material = 0;
  std::vector<SubTriangle> triangles;
};
struct SubGeometryDesc {
  uint32_t version = 1;
  uint32_t kept = 0;
  uint32_t main = kNoKey;
  std::vector<SubElementDesc> elements;
};
std::string SubGeometryRecord(const SubGeometryDesc& s, DataForm form);

}  // namespace tools
