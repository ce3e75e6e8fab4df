// Reads a mutated inaudible-sector file with both entry sizes and looks every key up again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/audio/AudioData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (uint32_t entrySize : {4u, 8u}) {
    SInaudibleSector* sector = CInaudibleSectors::Read(data, static_cast<uint32_t>(size), entrySize);
    if (sector == nullptr) continue;
    for (uint32_t i = 0; i < sector->count; ++i) {
      if (i > 0 && !(sector->keys[i - 1] < sector->keys[i])) std::abort();
      if (!CInaudibleSectors::Contains(sector, sector->keys[i])) std::abort();
    }
    CInaudibleSectors::Destroy(&sector);
  }
  return 0;
}
