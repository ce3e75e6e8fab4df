// Fuzz target of the movie header reader: any bytes give a header or a refusal, never a crash, and an
// accepted header has a usable frame rate.
#include <cstddef>
#include <cstdint>

#include "platform/flash/gfx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GFxMovieHeader header;
  if (GFx_ReadMovieHeader(data, size, &header) && !(header.FrameRate > 0)) __builtin_trap();
  return 0;
}
