// The IMA ADPCM decoder over any stream: header, raw frames, codes, final sample.
#include "fuzz/sound/engine/graph/decoder_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  decoder_fuzz::Run(3, data, size);
  return 0;
}
