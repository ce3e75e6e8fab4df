// Test tools for synthesis: a mono source that plays a script of samples and codes, a pull helper, and
// a memory service that can be told to refuse from the n-th allocation on.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/engine/graph/CTool.h"
#include "sound/engine/rulodefaultquorallocator.h"
#include "tests/sound/engine/source_tool.h"

namespace synth_test {

constexpr _SND_tdstToolFormat kMono{1, 1, 1, 32000};

// Plays its samples in order, then silence (code 3); a code other than 0 forced for the next pulls.
class Script : public sound_test::SourceTool {
 public:
  explicit Script(std::vector<int16_t> samples, _SND_tdstToolFormat f = kMono) : samples_(std::move(samples)) {
    m_stOutputFormat = f;
  }
  int32_t GetDataSample(_SND_tdstToolBufferSample* b, uint32_t* produced, void*) override {
    ++pulls;
    *produced = b->ulNbSamples;
    if (forced != SND_TOOL_OK) return forced;
    if (pos_ >= samples_.size()) return SND_TOOL_SILENCE;
    int16_t* out = static_cast<int16_t*>(b->pData);
    for (uint32_t i = 0; i < b->ulNbSamples; ++i) out[i] = pos_ < samples_.size() ? samples_[pos_++] : 0;
    return SND_TOOL_OK;
  }
  int32_t forced = SND_TOOL_OK;
  int pulls = 0;

 private:
  std::vector<int16_t> samples_;
  size_t pos_ = 0;
};

struct Pulled {
  std::vector<int16_t> samples;
  std::vector<int32_t> codes;
};

// Pulls `blocks` pulls of `frames`; a silent pull adds zeros.
inline Pulled Pull(CTool* tool, uint32_t frames, uint32_t blocks) {
  Pulled p;
  std::vector<int16_t> block(frames * 2);
  for (uint32_t k = 0; k < blocks; ++k) {
    std::fill(block.begin(), block.end(), int16_t{0x5555});
    _SND_tdstToolBufferSample request{frames, block.data()};
    uint32_t produced = 0;
    const int32_t code = tool->GetDataSample(&request, &produced, nullptr);
    p.codes.push_back(code);
    for (uint32_t i = 0; i < frames; ++i) p.samples.push_back(code == SND_TOOL_OK ? block[i] : 0);
  }
  return p;
}

inline std::vector<int16_t> Impulse(int16_t v, size_t n) {
  std::vector<int16_t> s(n, 0);
  s[0] = v;
  return s;
}

// The sound memory service over malloc, refusing every allocation once `left` reaches 0 (-1: never).
struct FailingMemory {
  static inline int64_t left = -1;
  static void* Alloc(size_t size, uint32_t) {
    if (left == 0) return nullptr;
    if (left > 0) --left;
    return std::malloc(size);
  }
  static void Free(void* p, uint32_t) { std::free(p); }
  static void* Realloc(void* p, size_t size, uint32_t) {
    if (left == 0) return nullptr;
    if (left > 0) --left;
    return std::realloc(p, size);
  }
};

// Installs the failing service for a scope.
class ScopedFailingMemory {
 public:
  ScopedFailingMemory() {
    static const RuloExt::Memory::Hooks hooks{FailingMemory::Alloc, FailingMemory::Free, FailingMemory::Realloc};
    FailingMemory::left = -1;
    old_ = RuloExt::Memory::SetHooks(&hooks);
  }
  ~ScopedFailingMemory() {
    FailingMemory::left = -1;
    RuloExt::Memory::SetHooks(&old_);
  }

 private:
  RuloExt::Memory::Hooks old_;
};

}  // namespace synth_test
