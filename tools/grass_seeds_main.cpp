// grass_seeds DIR: writes the seed corpus of the grass record fuzz target: each seed is the record
// version as one byte, a byte whose bit 0 marks the pre-built stream form, then a body made by the grass
// writer, at the versions whose gates differ.
#include <cstdio>
#include <string>

#include "tools/grasswriter.h"

namespace {

bool Write(const std::string& dir, const std::string& name, const tools::GrassFieldDesc& d) {
  std::string bytes(1, static_cast<char>(d.version));
  bytes.push_back(d.prebuilt ? 1 : 0);
  bytes.append(tools::WriteGrassRecord(d));
  FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

tools::GrassFieldDesc WithPatches(uint32_t version, bool prebuilt, int count) {
  tools::GrassFieldDesc d;
  d.version = version;
  d.prebuilt = prebuilt;
  d.levels = {{20, 24}, {40, 6}, {60, 1}};
  const uint32_t sample = 40u | (20u << 6) | (10u << 12) | (50u << 18) | (100u << 24);
  for (int i = 0; i < count; ++i) {
    const float min[3] = {8.0f * i, 0, 0}, max[3] = {8.0f * (i + 1), 8, 1};
    d.patches.push_back(tools::UniformGrassPatch(min, max, sample, i == 1 ? 30 : 0, 0xB5));
  }
  d.nodes = tools::GrassNodesOver(d.patches);
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: grass_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  ok &= Write(dir, "v5_prebuilt_two_patches", WithPatches(5, true, 2));
  ok &= Write(dir, "v4_prebuilt_one_patch", WithPatches(4, true, 1));
  ok &= Write(dir, "v5_editor_one_patch", WithPatches(5, false, 1));
  tools::GrassFieldDesc old = WithPatches(1, true, 0);
  ok &= Write(dir, "v1_no_patch", old);
  tools::GrassFieldDesc v3 = WithPatches(3, true, 3);
  v3.slots[2].key = 0xFFFFFFFFu;
  ok &= Write(dir, "v3_prebuilt_three_patches", v3);
  return ok ? 0 : 1;
}
