// Writers of the material records the engine reads: graphic-object files of the multi-material (type 4,
// its sub-material keys) and of the multi-texture material (type 5) in every version from 1 to 11, in
// script form (every field) or binary form (the fields absent from pre-built binary data left out).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/worldwriter.h"

namespace tools {

struct MatLevel {
  uint32_t additional = 0;  // written as 16 bits before version 7
  uint32_t flags = 0;
  uint32_t uvU = 0;
  uint32_t uvV = 0;
  uint32_t grid = 0;  // version 10 on
  uint8_t extra = 0;  // version 9 on, with the three floats
  float fExtra = 0.0f, centerV = 0.0f, centerU = 0.0f;
  uint32_t extended = 0;  // version 3 on
  uint32_t textureKey = 0xFFFFFFFFu;
};

struct MultiTextureDesc {
  uint32_t version = 11;
  uint32_t color = 0;  // version 11 on
  uint32_t constantColor = 0xFFFFFFFFu;
  uint32_t extraKey = 0xFFFFFFFFu;  // version 8 on, with the value
  float extraValue = 0.0f;
  uint32_t flags = 0;
  uint32_t mask = 0;
  // Version 1: the float that only a 64-byte file carries.
  bool version1Float = false;
  std::vector<MatLevel> levels;
};

// The type-5 record after the graphic-object header.
std::string MultiTextureRecord(const MultiTextureDesc& d, DataForm form = DataForm::kScript);
// The type-4 record: the count, then the keys (0xFFFFFFFF for an empty entry).
std::string MultiMaterialRecord(const std::vector<uint32_t>& keys);
// A graphic-object file: {type, version} and the record.
std::string GraphicObjectFile(uint32_t type, uint32_t version, std::string_view record);

}  // namespace tools
