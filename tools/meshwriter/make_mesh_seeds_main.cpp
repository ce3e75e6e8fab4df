// make_mesh_seeds DIR: writes the seed corpus of the geometry loader's fuzz target: records of meshes of
// each form and version, a skinned mesh with buckets, compressed vertex buffers, a level of detail and
// sub-geometries. Each file is one byte (1: binary data, 0: script form) and then the record.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/meshwriter/meshwriter.h"

namespace {

// The square is half a unit on a side and split along the diagonal 0-2. Its triangles are given
// twice, as an index buffer and as older triangles, so one description serves whichever form
// GeometryRecord picks for the version.
tools::GeometryDesc Quad(uint32_t version, uint32_t compression) {
  tools::GeometryDesc g;
  g.version = version;
  g.flags = 0x2020;
  g.vertices.compression = compression;
  g.vertices.positions = {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}};
  g.vertices.normals = {{0, 0, 0.5f}, {0, 0, 0.5f}, {0, 0, 0.5f}, {0, 0, 0.5f}};
  g.vertices.colours = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
  g.vertices.uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  tools::ElementDesc e;
  e.material = 1;
  e.indices = tools::TriangleList({0, 1, 2, 0, 2, 3}, 1 | 2 | 4 | 8);
  e.triangles = {{{0, 1, 2}, {0, 1, 2}, {}}, {{0, 2, 3}, {0, 2, 3}, {}}};
  g.elements = {e};
  return g;
}

// The first byte must agree with the DataForm the record was made with; nothing here checks that.
// A directory that does not exist leaves the stream failed, so the result is false.
bool Write(const std::string& dir, const std::string& name, bool binary, const std::string& record) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.put(binary ? 1 : 0);
  out << record;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_mesh_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  // Versions 3, 6 and 14 take the older form, 15 and 16 the current one. Because &= does not
  // short-circuit, the remaining seeds are still written after one fails.
  for (uint32_t v : {3u, 6u, 14u, 15u, 16u}) {
    ok &= Write(dir, "mesh_v" + std::to_string(v), false, tools::GeometryRecord(Quad(v, 0), tools::DataForm::kScript));
    ok &= Write(dir, "mesh_v" + std::to_string(v) + "_bin", true, tools::GeometryRecord(Quad(v, 0), tools::DataForm::kBinary));
  }
  // Compression needs version 15 or later here, since the older form writes floats whatever the
  // mode.
  for (uint32_t mode : {1u, 2u})
    ok &= Write(dir, "mesh_mode" + std::to_string(mode), false, tools::GeometryRecord(Quad(16, mode), tools::DataForm::kScript));
  tools::GeometryDesc skinned = Quad(16, 0);
  skinned.skinned = true;
  skinned.loadFlags = 0x40;
  tools::SkinList a, b;
  a.bone = 0;
  a.words = {0, 1};
  b.bone = 1;
  b.bind = tools::Mat::Translation(0, 1, 0);
  skinned.skin.lists = {a, b};
  // The weights of each blend sum to 1: the first rests wholly on list 0, the second is split
  // evenly between lists 0 and 1.
  skinned.blends = {{{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {0.5f, 0.5f, 0}}};
  tools::BucketDesc bucket;
  bucket.blends[0] = 0;
  bucket.blends[1] = 1;
  bucket.indices = tools::TriangleList({0, 1, 2, 0, 2, 3}, 1 | 2 | 4 | 8 | 32);
  // One entry per index, not per vertex: vertices 0 and 1 use matrix 0, vertices 2 and 3 use
  // matrix 1, the same in both triangles.
  bucket.indices.matrices = {0, 0, 1, 0, 1, 1};
  skinned.elements[0].buckets = {bucket};
  ok &= Write(dir, "mesh_skinned", false, tools::GeometryRecord(skinned, tools::DataForm::kScript));
  ok &= Write(dir, "mesh_skinned_bin", true, tools::GeometryRecord(skinned, tools::DataForm::kBinary));
  tools::StaticLODDesc lod;
  lod.levelCount = 3;
  lod.thresholds = {200, 100, 50, 0, 0, 0};
  lod.keys = {1, 2, 3};
  ok &= Write(dir, "lod", false, tools::StaticLODRecord(lod, tools::DataForm::kScript));
  tools::SubGeometryDesc sub;
  sub.main = 5;
  tools::SubElementDesc se;
  se.triangles = {{{0, 1, 2}, {0, 1, 2}}};
  sub.elements = {se, se};
  ok &= Write(dir, "subgeometry_v1", false, tools::SubGeometryRecord(sub, tools::DataForm::kScript));
  // Version 0 drops the material word from each element.
  sub.version = 0;
  ok &= Write(dir, "subgeometry_v0_bin", true, tools::SubGeometryRecord(sub, tools::DataForm::kBinary));
  return ok ? 0 : 1;
}
