// Reads a mutated package list; every key but the stand-in for those past the end comes from the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "engine/audio/AudioData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::set<uint32_t> keys;
  const bool ok = AUDIO_ReadAudioInfo(data, static_cast<uint32_t>(size), keys);
  const size_t fromFile = keys.size() - keys.count(0xFFFFFFFFu);
  if (fromFile != 0 && fromFile * 4 + 4 > size) std::abort();
  if (!ok && size >= 4 && keys.count(0xFFFFFFFFu) == 0) std::abort();
  return 0;
}
