// Reads a mutated package list; every key it accepts must come from inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "engine/audio/AudioData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::set<uint32_t> keys;
  const bool ok = AUDIO_ReadAudioInfo(data, static_cast<uint32_t>(size), keys);
  if (!ok && !keys.empty()) std::abort();
  if (ok && keys.size() * 4 + 4 > size) std::abort();
  return 0;
}
