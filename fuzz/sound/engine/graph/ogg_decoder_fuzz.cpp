// The Ogg Vorbis decoder over any byte stream: pages, packets and headers as libogg and libvorbis see
// them, with short deliveries and stream channel counts that disagree with the tool's.
#include "fuzz/sound/engine/graph/decoder_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  decoder_fuzz::Run(4, data, size);
  return 0;
}
