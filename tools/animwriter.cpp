#include "tools/animwriter.h"

#include "tools/eventtrackwriter.h"

namespace tools {

std::string EncodeShape(const std::vector<ShapeEntry>& entries, int32_t count) {
  std::string out;
  PutU8(out, static_cast<uint8_t>(count < 0 ? entries.size() : static_cast<size_t>(count)));
  for (const ShapeEntry& e : entries) {
    PutU8(out, e.bone);
    PutU8(out, e.canal);
    PutU8(out, e.visual);
  }
  return out;
}

std::string EncodeSkeletonInfo(const SkeletonInfoDesc& info) {
  std::string out;
  PutU16(out, info.version);
  PutU8(out, static_cast<uint8_t>(info.count < 0 ? info.mirror.size() : static_cast<size_t>(info.count)));
  for (uint8_t m : info.mirror) PutU8(out, m);
  if (info.version >= 2)
    for (size_t i = 0; i < info.mirror.size(); ++i) PutU8(out, i < info.lod.size() ? info.lod[i] : 1);
  return out;
}

}  // namespace tools
