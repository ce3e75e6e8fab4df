// The PCM decoder over any byte stream, odd lengths included.
#include "fuzz/sound/engine/graph/decoder_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  decoder_fuzz::Run(1, data, size);
  return 0;
}
