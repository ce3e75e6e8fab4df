// particle_seeds DIR: writes the seed corpus of the particle record fuzz target: each seed is the header
// version as one byte, then a record body made by the particle writer, at the versions whose gates differ.
#include <cstdio>
#include <string>

#include "tools/particlewriter.h"

namespace {

bool Write(const std::string& dir, const std::string& name, const tools::ParticleRecordDesc& d) {
  std::string bytes(1, static_cast<char>(d.headerVersion));
  bytes.append(tools::WriteParticleRecord(d));
  FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: particle_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  tools::ParticleRecordDesc plain;
  ok &= Write(dir, "current_quads", plain);

  tools::ParticleRecordDesc timebase;
  timebase.options = 0x08000000u | 0x200000u | 0x800u;
  timebase.renderMode = 2;
  timebase.timebase[0].keys = {{0, 1}, {1, 2}};
  timebase.timebase[6].keys = {{0, 0}, {0.5f, 1}, {1, 0}};
  timebase.timebase[7].keys = {{0, 3}};
  ok &= Write(dir, "current_strips_timebase", timebase);

  tools::ParticleRecordDesc objects;
  objects.headerVersion = 40;
  objects.renderMode = 1;
  objects.object3DKey = 0x1234;
  ok &= Write(dir, "v40_objects", objects);

  tools::ParticleRecordDesc legacy;
  legacy.headerVersion = 35;
  legacy.flags = 0x10000000;
  legacy.legacyObjectKey = 0x99;
  ok &= Write(dir, "v35_legacy_object", legacy);

  tools::ParticleRecordDesc old;
  old.headerVersion = 15;
  old.ownVersion = 15;
  old.animStepMin = 3;
  ok &= Write(dir, "v15_own_version", old);

  tools::ParticleRecordDesc own;
  own.headerVersion = 20;
  own.ownVersion = 46;
  own.renderMode = 2;
  ok &= Write(dir, "v20_own_v46_strips", own);
  return ok ? 0 : 1;
}
