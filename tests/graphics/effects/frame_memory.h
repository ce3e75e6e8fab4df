// A display with frame memory of its own, for the effects' tests: they have no second memory bank for
// the display to take it from. The blocks are freed with the display.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/MEMdyn.h"

namespace fx_test {

// A display of the given kind with frame memory of its own.
template <class Display>
class WithFrameMemory : public Display {
 public:
  std::vector<void*> blocks;
  void* GetFrameMemory(uint32_t size, uint32_t alignment) override {
    auto* raw = static_cast<uint8_t*>(_MEM_p_Alloc(size + alignment, "test"));
    if (raw == nullptr) return nullptr;
    blocks.push_back(raw);
    const auto at = reinterpret_cast<uintptr_t>(raw);
    return raw + (alignment - at % alignment) % alignment;
  }
  ~WithFrameMemory() override {
    for (void* b : blocks) _MEM_Free(b);
  }
};

}  // namespace fx_test
