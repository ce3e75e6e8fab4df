// Writers of an animated object's shape and skeleton-information files, little-endian as archive data
// is: a shape is a count and (bone, script canal, visual index) entries; skeleton information a version,
// a bone count, the mirror bones and, from version 2, the per-bone level-of-detail bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct ShapeEntry {
  uint8_t bone = 0;
  uint8_t canal = 255;
  uint8_t visual = 255;
};
// `count` < 0 writes the number of entries.
std::string EncodeShape(const std::vector<ShapeEntry>& entries, int32_t count = -1);

struct SkeletonInfoDesc {
  uint16_t version = 2;
  std::vector<uint8_t> mirror;
  std::vector<uint8_t> lod;  // written from version 2 on, as many as the mirror bones
  int32_t count = -1;        // < 0: the number of mirror bones
};
std::string EncodeSkeletonInfo(const SkeletonInfoDesc& info);

}  // namespace tools
