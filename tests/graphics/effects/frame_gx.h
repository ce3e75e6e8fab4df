// The GX device with display frame memory of its own, for the frame tests of the effects: the tests
// have no second memory bank for the device to take it from, and the particle renderers and the pillar
// build their buffers there. The blocks are freed with the device.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/MEMdyn.h"
#include "graphics/gx/GXInterface.h"

namespace fx_test {

class FrameGX : public GXInterface {
 public:
  std::vector<void*> blocks;
  void* GetFrameMemory(uint32_t size, uint32_t alignment) override {
    auto* raw = static_cast<uint8_t*>(_MEM_p_Alloc(size + alignment, "test"));
    if (raw == nullptr) return nullptr;
    blocks.push_back(raw);
    const auto at = reinterpret_cast<uintptr_t>(raw);
    return raw + (alignment - at % alignment) % alignment;
  }
  ~FrameGX() override {
    for (void* b : blocks) _MEM_Free(b);
  }
};

}  // namespace fx_test
