// A sample resource's file head (the first 128 bytes) and data part (the rest) through the renderer's
// conversion; an accepted DSP-ADPCM sample has its channel headers read as a sample voice reads them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/os/os.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/output/RWii.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RWii* renderer = [] {
    OSInit();
    SndQuor::StartEngine();
    return new RWii();
  }();
  uint8_t head[128] = {};
  std::memcpy(head, data, size < 128 ? size : 128);
  std::vector<uint8_t> part(size > 128 ? data + 128 : data, data + size);
  _tdstSampleResourceMem mem;
  if (!renderer->LoadSampleResource(reinterpret_cast<const _tdstBlockResourceDisk*>(head), &mem, nullptr,
                                    reinterpret_cast<char*>(part.data()), static_cast<uint32_t>(part.size()))) {
    return 0;
  }
  uint32_t sum = 0;
  for (uint32_t c = 0; c < mem.ulNbChannels && mem.bSoftwareCodec == 0; ++c) {
    for (uint32_t i = 0; i < 64; ++i) sum += mem.pDspHeader[c][i];
  }
  volatile uint32_t sink = sum;
  (void)sink;
  return 0;
}
