// A decoder back end behind the video handle.
#pragma once

#include <cstdint>

#include "platform/video/video_container.h"

namespace videohost {

struct PlaneTarget {
  uint8_t* buffer;
  uint32_t pitch;
};

class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual const ContainerInfo& Info() const = 0;
  // Decodes frame `index` (0-based) into the planes (a null buffer is not written) and keeps its PCM.
  virtual bool DecodeFrame(uint32_t index, PlaneTarget y, PlaneTarget cr, PlaneTarget cb) = 0;
  // The PCM kept by the last DecodeFrame (sample frames).
  virtual const int16_t* Audio(uint32_t* samples) const = 0;
};

// The container back end over a source that outlives it; null with a reason for a damaged file.
Decoder* OpenContainer(Source* source, const char** error);
void CloseDecoder(Decoder* decoder);

}  // namespace videohost
