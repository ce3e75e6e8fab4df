// Writers of the world grid files: the grid group, the world grid record (script form with its editor
// fields, or the binary form of the pre-built load streams) and the compressed cell file with its
// run-length coder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/worldwriter.h"

namespace tools {

// Entries of key and four-character type (".gri", ".lkg", ...).
std::string GridGroupFile(const std::vector<std::pair<uint32_t, std::string>>& entries);

struct GridDesc {
  uint32_t compressedKey = 0;
  float level = 0;
  float placement[4] = {0, 0, 0, 0};
  int16_t blocksAcross = 1, blocksDown = 1, windowAcross = 1, windowDown = 1, offsetAcross = 0, offsetDown = 0;
  uint8_t blockSize = 4;
  std::vector<uint32_t> blockTable;  // blocksAcross x blocksDown offsets, 0xFFFFFFFF for an empty block
};
std::string WorldGridFile(const GridDesc& d, DataForm form);

// One block of cells (row-major, blockSize x blockSize) as runs, after its length word. Single cells
// below 0x40 take the one-byte form, runs up to 63 the two-byte form, up to 255 the 0x80 form, and longer
// runs the 0x40 form.
std::string GridEncodeBlock(const std::vector<uint8_t>& cells);
// The coded blocks one after another; `offsets` receives each block's offset (null blocks are empty and
// get 0xFFFFFFFF).
std::string CompressedGridFile(const std::vector<const std::vector<uint8_t>*>& blocks,
                               std::vector<uint32_t>* offsets);

}  // namespace tools
