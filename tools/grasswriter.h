// Writer of grass field records (graphic type 14): every field in its order, each present or absent by
// the version gates the reader applies, the tree section with its nodes and patches, and the editor
// samples that records outside the pre-built load streams carry. Values are written as given, so a test
// can write a damaged record on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

struct GrassSlotDesc {
  uint32_t key = 0;  // 0: empty slot
  uint32_t flags = 0x4;
  float width = 1.0f, height = 1.0f, variation = 1.0f, probability = 1.0f, reserved = 1.0f;
};

struct GrassNodeDesc {
  uint16_t first = 0, second = 0xFFFF;  // a leaf by default
  float min[3] = {}, max[3] = {};
};

struct GrassPatchDesc {
  float min[3] = {0, 0, 0}, max[3] = {16, 16, 1};
  // Sample words (first index along x) and normals; version 5 packs the normals as signed bytes.
  uint32_t samples[17][17] = {};
  float normals[17][17][3] = {};
  uint8_t cells[16][16][2] = {};
};

struct GrassFieldDesc {
  uint32_t version = 5;
  bool prebuilt = false;  // the pre-built load stream form: no editor samples
  uint32_t flags = 0;
  uint32_t treeSize[3] = {8, 16, 16};
  float reservedA = 20.0f;
  // Version 4 and later.
  float swaySpeed = 1.0f, reservedB = 1.5f, windRate = 10.0f;
  float reservedCtoG[5] = {0, 20, 50, 20, 10};
  uint32_t reservedColor = 0x00FFFFFF;
  float reservedHtoJ[3] = {0.5f, 1.3f, 1.3f};
  GrassSlotDesc slots[4];
  uint32_t seed = 1;
  // Version 3 and later.
  float jitter = 0.8f, widthVariation = 0.5f, heightVariation = 0.5f;
  std::vector<std::pair<float, uint32_t>> levels = {{20, 120}, {40, 60}, {60, 30}, {80, 15},
                                                    {100, 7},  {120, 3}, {140, 1}};
  int64_t levelCountOverride = -1;  // where set, written in place of the level count
  float anchor[3] = {};
  std::vector<GrassNodeDesc> nodes;
  int64_t nodeCountOverride = -1;
  std::vector<GrassPatchDesc> patches;
  int64_t patchCountOverride = -1;
};

// A patch over the box with every sample at the given word and normal (0, 0, 1) and every cell at the
// given two bytes.
GrassPatchDesc UniformGrassPatch(const float min[3], const float max[3], uint32_t sample, uint8_t flat,
                                 uint8_t densityAndSlots);
// Nodes over the patches in pre-order, each inner node splitting its patches in two halves by index.
std::vector<GrassNodeDesc> GrassNodesOver(const std::vector<GrassPatchDesc>& patches);

// The record's body (what follows the 8-byte graphic-object header).
std::string WriteGrassRecord(const GrassFieldDesc& d);
// The whole graphic object: type 14, the version, then the body.
std::string WriteGrassGraphicObject(const GrassFieldDesc& d);

}  // namespace tools
