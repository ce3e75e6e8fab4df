/*
 * Builds the world grid files as byte strings in memory, with every multi-byte value low byte
 * first whatever the host's own order. The wider helpers all come down to U8, and the file writers
 * append through them strictly in sequence, so the order of the calls is the file layout.
 * GridEncodeBlock codes one block; CompressedGridFile joins such blocks and hands back offsets in
 * the form WorldGridFile writes from blockTable.
 */
#include "tools/gridwriter.h"

#include <cstring>

namespace tools {
namespace {

void U8(std::string& s, uint32_t v) { s.push_back(static_cast<char>(v & 0xFF)); }
void U16(std::string& s, uint32_t v) {
  U8(s, v);
  U8(s, v >> 8);
}
void U32(std::string& s, uint32_t v) {
  U16(s, v & 0xFFFF);
  U16(s, v >> 16);
}
void F32(std::string& s, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  U32(s, v);
}

}  // namespace

std::string GridGroupFile(const std::vector<std::pair<uint32_t, std::string>>& entries) {
  std::string s;
  for (const auto& [key, type] : entries) {
    U32(s, key);
    std::string t = type;
    // Pads a short type with zeros and cuts a long one, so an entry stays 8 bytes.
    t.resize(4, '\0');
    s += t;
  }
  return s;
}

std::string WorldGridFile(const GridDesc& d, DataForm form) {
  const bool script = form == DataForm::kScript;
  std::string s;
  if (script) {
    U32(s, 0);
    U32(s, 0);
  }
  U32(s, d.compressedKey);
  if (script) {
    U32(s, 0);
    U32(s, 0);
  }
  F32(s, d.level);
  for (float p : d.placement) F32(s, p);
  for (int16_t v : {d.blocksAcross, d.blocksDown, d.windowAcross, d.windowDown, d.offsetAcross, d.offsetDown})
    U16(s, static_cast<uint16_t>(v));
  U8(s, d.blockSize);
  if (script) {
    U32(s, 0);
    U8(s, 0);
    U8(s, 0);
    U8(s, 0);
  }
  for (uint32_t o : d.blockTable) U32(s, o);
  return s;
}

std::string GridEncodeBlock(const std::vector<uint8_t>& cells) {
  std::string runs;
  for (size_t i = 0; i < cells.size();) {
    const uint8_t v = cells[i];
    size_t n = 1;
    while (i + n < cells.size() && cells[i + n] == v && n < 0xFFFF) ++n;
    // A lone value of 0x40 or more would look like a run marker, so 0x85 becomes C1 85.
    if (n == 1 && v < 0x40) {
      U8(runs, v);
    } else if (n <= 63) {
      U8(runs, 0xC0 | static_cast<uint32_t>(n));
      U8(runs, v);
    } else if (n <= 255) {
      U8(runs, 0x80);
      U8(runs, static_cast<uint32_t>(n));
      U8(runs, v);
    } else {
      U8(runs, 0x40);
      U16(runs, static_cast<uint32_t>(n));
      U8(runs, v);
    }
    i += n;
  }
  std::string s;
  // The length word counts itself: sixteen cells of 5 code to D0 05, giving a length of 6.
  U32(s, static_cast<uint32_t>(runs.size() + 4));
  return s + runs;
}

std::string CompressedGridFile(const std::vector<const std::vector<uint8_t>*>& blocks,
                               std::vector<uint32_t>* offsets) {
  std::string s;
  offsets->clear();
  for (const std::vector<uint8_t>* b : blocks) {
    if (b == nullptr) {
      offsets->push_back(0xFFFFFFFFu);
      continue;
    }
    offsets->push_back(static_cast<uint32_t>(s.size()));
    s += GridEncodeBlock(*b);
  }
  return s;
}

}  // namespace tools
