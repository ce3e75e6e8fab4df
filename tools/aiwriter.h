// Writers of script data in the archive's two forms: the raw files (with the editor's parts and, for
// variables and instances, the in-file header) and the binary form of the pre-built load streams.
// Tests and the demo disc make their script data with them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

struct AINode {
  int32_t param;
  int16_t type;
  int8_t flags;
  int8_t category;
};

struct AIFunctionFile {
  int32_t header = 0;
  std::vector<AINode> nodes;  // the end node (category 31) is the caller's
  std::string strings;
};

struct AIVar {
  std::string name;
  uint32_t offset;
  uint32_t dims;  // dimension words in bits 30-31, element count below
  int16_t type;   // identifier
  int16_t flags;
};

struct AIVarsFile {
  std::vector<AIVar> vars;
  std::vector<uint32_t> init;  // initial values, word by word
  uint32_t tracks[5] = {};
  bool hasCallbacks = true;
  std::vector<uint32_t> callbacks;                      // function keys by callback number
  std::vector<std::pair<int32_t, int32_t>> rewindRuns;  // written when not empty
};

struct AIModelEntry {
  uint32_t key;
  std::string type;  // ".ova", ".ofc", ".ttt"
};

std::string AIFunction(const AIFunctionFile& f, bool binary);
std::string AIVars(const AIVarsFile& v, bool binary);
// `header`: 0 for none, else the header word written first (bit 31 set); a nonzero low part is followed
// by `headerValue`.
std::string AIModel(const std::vector<AIModelEntry>& entries, uint32_t header = 0, uint32_t headerValue = 0);
std::string AIInstance(uint32_t modelKey, uint32_t varsKey, bool binary);
std::string AIModelList(const std::vector<uint32_t>& keys);

// A personality file: its header, its values, its moments (each a value and pairs of values) and an
// opaque block.
struct AIPersonalityMoment {
  int32_t value = 0;
  std::vector<std::pair<int32_t, int32_t>> pairs;
};
struct AIPersonalityFile {
  uint16_t version = 0;
  uint16_t value2 = 10;
  int32_t value = 0;
  uint32_t id = 0;
  std::vector<int32_t> values;
  std::vector<AIPersonalityMoment> moments;
  std::string block;
};
std::string AIPersonality(const AIPersonalityFile& p);

}  // namespace tools
