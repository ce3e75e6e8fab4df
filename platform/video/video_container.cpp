// The container reader: header checks and the frame index, every read bounded by the source.
#include "platform/video/video_container.h"

#include <cstring>

#include "platform/host/bytes.h"

namespace videohost {

bool MemorySource::ReadAt(uint64_t offset, void* dst, uint32_t size) {
  // Testing offset first keeps size_ - offset from wrapping, and subtracting avoids an overflow in
  // offset + size. With size_ 10 and offset 8, a size of 2 passes and 3 fails.
  if (offset > size_ || size > size_ - offset) return false;
  if (size) std::memcpy(dst, data_ + offset, size);
  return true;
}

bool ReadContainerHeader(Source& source, ContainerInfo* info, const char** error) {
  uint8_t bytes[kContainerHeaderSize];
  *info = ContainerInfo();
  if (!source.ReadAt(0, bytes, sizeof bytes)) {
    *error = "file too short for a video header";
    return false;
  }
  host::ByteReader r(bytes, sizeof bytes);
  if (r.U8() != 'T' || r.U8() != 'V' || r.U8() != 'I' || r.U8() != 'D') {
    *error = "not a video file";
    return false;
  }
  if (r.U32() != 1) {
    *error = "unknown video file version";
    return false;
  }
  // Fields collect in a local, so a rejected header leaves *info at its defaults rather than half
  // filled.
  ContainerInfo c;
  c.width = r.U32();
  c.height = r.U32();
  c.frames = r.U32();
  c.rateNumerator = r.U32();
  c.rateDenominator = r.U32();
  c.sampleRate = r.U32();
  c.channels = r.U32();
  if (c.width == 0 || c.height == 0 || c.width > kMaxVideoSide || c.height > kMaxVideoSide) {
    *error = "bad video size";
    return false;
  }
  if (c.frames == 0 || c.frames > kMaxVideoFrames) {
    *error = "bad frame count";
    return false;
  }
  if (c.rateNumerator == 0 || c.rateDenominator == 0) {
    *error = "bad frame rate";
    return false;
  }
  // Rate and channels must be both zero or both non-zero: 48000 with 0 channels is refused.
  if ((c.sampleRate == 0) != (c.channels == 0) || c.channels > 2 || c.sampleRate > 192000) {
    *error = "bad sound format";
    return false;
  }
  // Rounding up covers odd sizes: 5 x 3 gives 3 x 2 chroma planes, so planeBytes is 15 + 2 * 6 =
  // 27. At the 4096 side limit it reaches 25,165,824, which still fits 32 bits.
  c.chromaWidth = (c.width + 1) / 2;
  c.chromaHeight = (c.height + 1) / 2;
  c.planeBytes = c.width * c.height + 2 * c.chromaWidth * c.chromaHeight;
  *info = c;
  return true;
}

bool IndexContainer(Source& source, const ContainerInfo& info, uint64_t* offsets, uint32_t* audioBytes,
                    const char** error) {
  const uint64_t size = source.Size();
  const uint32_t sampleFrame = info.channels * 2;
  uint64_t at = kContainerHeaderSize;
  for (uint32_t i = 0; i < info.frames; ++i) {
    uint8_t word[4];
    if (!source.ReadAt(at, word, 4)) {
      *error = "video frame cut short";
      return false;
    }
    const uint32_t pcm = host::ByteReader(word, 4).U32();  // the frame's sound data size
    // Testing sampleFrame for zero keeps a file without sound from dividing by zero; its frames
    // must carry no PCM.
    if ((sampleFrame == 0 && pcm != 0) || (sampleFrame != 0 && pcm % sampleFrame != 0)) {
      *error = "bad sound data size";
      return false;
    }
    // The sum is 64-bit, so a PCM count near 4 GiB cannot wrap it. Planes and PCM are not read
    // here, only checked to fit.
    const uint64_t end = at + 4 + info.planeBytes + uint64_t(pcm);
    if (end > size) {
      *error = "video frame cut short";
      return false;
    }
    // Points at the count word; the planes start 4 bytes later.
    offsets[i] = at;
    audioBytes[i] = pcm;
    at = end;
  }
  if (at != size) {
    *error = "bytes after the last video frame";
    return false;
  }
  return true;
}

}  // namespace videohost
