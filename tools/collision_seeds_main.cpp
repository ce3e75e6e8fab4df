// collision_seeds DIR: writes the seed corpora of the collision file fuzz targets under DIR/<target>/:
// each seed is one byte (0 normal form, 1 pre-built stream form) and a file made by the collision writer
// (in its normal form without the in-file header, which the file read removes).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/bigwriter.h"
#include "tools/colwriter.h"

namespace {

using tools::DataForm;

bool Write(const std::string& dir, const std::string& target, const std::string& name, DataForm form,
           std::string file, bool headed) {
  if (headed && form == DataForm::kScript) file = file.substr(tools::InFileHeader(1).size());
  const std::string path = dir + "/" + target + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const char tag = form == DataForm::kBinary ? 1 : 0;
  const bool ok =
      std::fwrite(&tag, 1, 1, f) == 1 && std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && ok;
}

// A grid of nx by ny squares, two triangles each, over size by size.
tools::ColObjectDesc Grid(uint32_t nx, uint32_t ny, float size) {
  tools::ColObjectDesc d;
  d.type = 5;
  for (uint32_t j = 0; j <= ny; ++j)
    for (uint32_t i = 0; i <= nx; ++i)
      d.points.push_back({size * i / nx, size * j / ny, 0.1f * ((i + j) % 3)});
  tools::ColElement e;
  e.materialId = 7;
  for (uint32_t j = 0; j < ny; ++j)
    for (uint32_t i = 0; i < nx; ++i) {
      const uint16_t a = static_cast<uint16_t>(j * (nx + 1) + i), b = static_cast<uint16_t>(a + 1),
                     c = static_cast<uint16_t>(a + nx + 1), d2 = static_cast<uint16_t>(c + 1);
      e.triangles.push_back({{a, b, d2}, {-1, -1, -1}});
      e.triangles.push_back({{a, d2, c}, {-1, -1, -1}});
    }
  d.elements.push_back(e);
  return d;
}

tools::ColZoneDesc Zone(uint8_t type) {
  tools::ColZoneDesc z;
  z.shape.type = type;
  z.shape.a = {1, 1, 1};
  z.shape.b = {-1, -1, -1};
  z.name.push_back('z');
  return z;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: collision_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  const std::vector<tools::ColLine> lines = {{1, 3, true, 9, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.5f},
                                             {2, 4, false, 0, {0, 1, 0}, {1, 1, 0}, {0, 1, 0}, 1.0f},
                                             {5, 0, false, 0, {}, {}, {}, 0}};
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    const std::string f = form == DataForm::kBinary ? "_stream" : "";
    tools::ColObjectDesc sphere;
    sphere.gameMaterial = 3;
    sphere.events = lines;
    ok &= Write(dir, "collision_object", "sphere" + f, form, tools::ColObjectFile(sphere, form), true);
    tools::ColObjectDesc box;
    box.type = 1;
    box.shape.a = {1, 2, 3};
    ok &= Write(dir, "collision_object", "box" + f, form, tools::ColObjectFile(box, form), true);
    // 78 triangles: just over the 75 a box holds before it is split, so the partition is built and split
    // once; a damaged point makes every box hold them all, and the splitting's cost grows with their square.
    tools::ColObjectDesc mesh = Grid(3, 13, 10.0f);
    mesh.flags = 0x08;
    mesh.neighbourBlock = true;
    mesh.ok3 = {{{10, 10, 1}, {0, 0, 0}, {{0, {0, 1, 2, 3}}}}};
    ok &= Write(dir, "collision_object", "mesh_ok3" + f, form, tools::ColObjectFile(mesh, form), true);
    mesh.neighbourBlock = false;
    mesh.events = lines;
    ok &= Write(dir, "collision_object", "mesh_plain" + f, form, tools::ColObjectFile(mesh, form), true);

    tools::ColMapDesc map;
    map.cobs = {1, 2, tools::kNoKey};
    map.format = 1;
    map.events = lines;
    ok &= Write(dir, "collision_map", "own_events" + f, form, tools::ColMapFile(map, form), true);
    map.format = 0;
    map.flags = 6;
    ok &= Write(dir, "collision_map", "other_format" + f, form, tools::ColMapFile(map, form), true);
    map.single = true;
    ok &= Write(dir, "collision_map", "single" + f, form, tools::ColMapFile(map, form), true);

    tools::ColSetDesc set;
    set.zones = {Zone(1), Zone(2), Zone(3), Zone(9)};
    set.slots[0] = 1;
    set.slots[4] = 3;
    ok &= Write(dir, "collision_set", "four_zones" + f, form, tools::ColSetFile(set, form), false);

    tools::ColInstanceDesc inst;
    inst.set = 5;
    inst.nbZones = 3;
    inst.nbSetZones = 2;
    inst.nbOwnZones = 1;
    inst.indexes = {0, 0, 2};
    inst.ownZones = {Zone(2)};
    inst.ownMask = 0x2;
    ok &= Write(dir, "collision_instance", "own_zone" + f, form, tools::ColInstanceFile(inst, form), true);
    inst.keyOnly = true;
    ok &= Write(dir, "collision_instance", "key_only" + f, form, tools::ColInstanceFile(inst, form), true);
  }
  std::vector<tools::ColMaterial> mats;
  for (uint32_t i = 0; i < 12; ++i) mats.push_back({i * 3, i, 0.5f, 0.25f, 1, 2, 0});
  ok &= Write(dir, "game_material", "twelve", DataForm::kScript, tools::ColGameMaterialFile(mats), false);
  mats.resize(3);
  ok &= Write(dir, "game_material", "three", DataForm::kScript, tools::ColGameMaterialFile(mats), false);
  if (!ok) std::fprintf(stderr, "collision_seeds: could not write the corpus under %s\n", dir.c_str());
  return ok ? 0 : 1;
}
