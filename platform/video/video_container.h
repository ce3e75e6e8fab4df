// The project's own video container, little-endian throughout:
//   "TVID", version (u32, 1), width, height (u32, 1 .. 4096), frame count (u32, 1 .. 1,048,576),
//   frame rate numerator and denominator (u32, both non-zero), sample rate (u32, 0 = no sound),
//   channels (u32, 1 or 2 with sound, else 0);
//   then each frame: PCM byte count (u32, a whole number of sample frames), the Y plane
//   (width × height bytes), the Cb and Cr planes ((width+1)/2 × (height+1)/2 bytes each), the PCM bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace videohost {

// Where the container's bytes come from.
class Source {
 public:
  virtual ~Source() = default;
  virtual uint64_t Size() const = 0;
  // False when the range is not inside the source or the read fails.
  virtual bool ReadAt(uint64_t offset, void* dst, uint32_t size) = 0;
};

// A source over bytes in memory (not copied).
class MemorySource final : public Source {
 public:
  MemorySource(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* dst, uint32_t size) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

struct ContainerInfo {
  uint32_t width = 0, height = 0, frames = 0;
  uint32_t rateNumerator = 0, rateDenominator = 0;
  uint32_t sampleRate = 0, channels = 0;
  uint32_t chromaWidth = 0, chromaHeight = 0;
  uint32_t planeBytes = 0;  // Y + Cb + Cr of one frame
};

enum : uint32_t { kContainerHeaderSize = 36, kMaxVideoSide = 4096, kMaxVideoFrames = 1u << 20 };

// Reads and checks the header; false with a reason for a damaged one.
bool ReadContainerHeader(Source& source, ContainerInfo* info, const char** error);

// Walks the frame records and fills offsets[frames] (where each frame record starts) and audioBytes;
// false with a reason when a record runs past the end, a PCM count is not whole, or bytes are left over.
bool IndexContainer(Source& source, const ContainerInfo& info, uint64_t* offsets, uint32_t* audioBytes,
                    const char** error);

}  // namespace videohost
