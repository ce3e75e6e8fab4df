// physics_seeds DIR: writes the seed corpora of the world grid and wind record fuzz targets under
// DIR/<target>/, each made by the project's writers.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/gridwriter.h"
#include "tools/windwriter.h"

namespace {

using tools::DataForm;

bool Write(const std::string& dir, const std::string& target, const std::string& name, const std::string& bytes) {
  const std::string path = dir + "/" + target + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Form byte, record length, record, then the compressed cells (which also serve as the group file).
std::string GridSeed(DataForm form, const tools::GridDesc& d, const std::string& rest) {
  const std::string record = tools::WorldGridFile(d, form);
  std::string s;
  s.push_back(form == DataForm::kBinary ? 1 : 0);
  s.push_back(static_cast<char>(record.size() & 0xFF));
  s.push_back(static_cast<char>(record.size() >> 8));
  return s + record + rest;
}

bool GridSeeds(const std::string& dir) {
  std::vector<std::vector<uint8_t>> blocks;
  for (uint8_t b = 0; b < 6; ++b) {
    std::vector<uint8_t> cells(16);
    for (size_t c = 0; c < cells.size(); ++c) cells[c] = static_cast<uint8_t>(c < 8 ? b : (c * 7) & 0x7F);
    blocks.push_back(cells);
  }
  std::vector<uint8_t> flat(16 * 16, 3);
  std::vector<uint32_t> offsets;
  const std::string cells = tools::CompressedGridFile(
      {&blocks[0], &blocks[1], nullptr, &blocks[3], &blocks[4], &blocks[5]}, &offsets);
  tools::GridDesc d;
  d.blocksAcross = 3;
  d.blocksDown = 2;
  d.windowAcross = 2;
  d.windowDown = 2;
  d.offsetAcross = 1;
  d.blockSize = 4;
  d.blockTable = offsets;
  tools::GridDesc one;
  one.blockSize = 16;
  std::vector<uint32_t> oneOffset;
  const std::string oneCells = tools::CompressedGridFile({&flat}, &oneOffset);
  one.blockTable = oneOffset;
  const std::string group = tools::GridGroupFile({{0x10, ".gri"}, {0x11, ".lkg"}, {0, ".gri"}});
  bool ok = true;
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    const std::string tag = form == DataForm::kBinary ? "_stream" : "";
    ok = Write(dir, "world_grid", "window" + tag, GridSeed(form, d, cells)) && ok;
    ok = Write(dir, "world_grid", "long_run" + tag, GridSeed(form, one, oneCells)) && ok;
    ok = Write(dir, "world_grid", "group" + tag, GridSeed(form, one, group)) && ok;
  }
  return ok;
}

// Tag byte (0 a wind source, 1 a static current wind), then the record.
bool WindSeeds(const std::string& dir) {
  tools::WindSourceDesc d;
  d.minStrength = 0.5f;
  d.maxStrength = 3.0f;
  d.amplitudeJitter = 0.3f;
  d.waveShape = -0.4f;
  d.periodJitter = 0.6f;
  d.waveFrequency = 0.8f;
  d.noiseAmplitude = 0.4f;
  d.attenuationStart = 4.0f;
  d.reach = 12.0f;
  d.noOcclusion = 1;
  d.moving = 1;
  bool ok = true;
  // Each seed is its kind byte, then the record (appended, so the optimiser sees no overlapping copy).
  auto seed = [](char kind, const std::string& record) {
    std::string bytes(1, kind);
    bytes.append(record);
    return bytes;
  };
  for (uint32_t v = 0; v <= 6; ++v)
    ok = Write(dir, "wind_record", "source_v" + std::to_string(v), seed('\0', tools::WindSourceRecord(v, d))) && ok;
  ok = Write(dir, "wind_record", "static", seed('\1', tools::StaticWindRecord(0x1234))) && ok;
  ok = Write(dir, "wind_record", "static_none", seed('\1', tools::StaticWindRecord(0xFFFFFFFFu))) && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: physics_seeds DIR\n");
    return 2;
  }
  return GridSeeds(argv[1]) && WindSeeds(argv[1]) ? 0 : 1;
}
