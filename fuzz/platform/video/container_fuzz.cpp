// Fuzz target of the video container reader: header, frame index and decoding of every frame from any
// bytes give frames or a refusal, never a crash or a read outside the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video/video_backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes are copied so a read past them is caught.
  std::vector<uint8_t> copy(data, data + size);
  videohost::MemorySource source(copy.data(), copy.size());
  const char* error = nullptr;
  videohost::Decoder* decoder = videohost::OpenContainer(&source, &error);
  if (!decoder) {
    if (!error || !*error) __builtin_trap();
    return 0;
  }
  const videohost::ContainerInfo& info = decoder->Info();
  std::vector<uint8_t> y(size_t(info.width) * info.height),
      c(size_t(info.chromaWidth) * info.chromaHeight * 2);
  for (uint32_t i = 0; i < info.frames && i < 64; ++i) {
    if (!decoder->DecodeFrame(i, {y.data(), info.width}, {c.data(), info.chromaWidth},
                              {c.data() + c.size() / 2, info.chromaWidth}))
      __builtin_trap();  // an indexed file decodes every frame
    uint32_t samples = 0;
    decoder->Audio(&samples);
  }
  videohost::CloseDecoder(decoder);
  return 0;
}
