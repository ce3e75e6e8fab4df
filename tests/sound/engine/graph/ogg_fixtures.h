// Ogg Vorbis streams made in the test with the sound writers' encoder, and the reference decode through
// libvorbisfile that the engine's decoder is compared with.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/sound/soundwriter.h"

namespace ogg_test {

// `frames` frames of a tone per channel (each channel its own pitch), encoded at quality 0.1.
inline std::vector<uint8_t> EncodeTone(uint32_t channels, uint32_t rate, uint32_t frames, float amplitude = 0.5f) {
  std::vector<std::vector<float>> pcm(channels, std::vector<float>(frames));
  for (uint32_t c = 0; c < channels; ++c)
    for (uint32_t k = 0; k < frames; ++k)
      pcm[c][k] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * k * (220.0 * (c + 1)) / rate));
  return soundtool::OggVorbisStream(pcm, rate, 0.1f, 1234);
}

struct MemoryFile {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};

inline size_t ReadMem(void* ptr, size_t size, size_t count, void* source) {
  MemoryFile* f = static_cast<MemoryFile*>(source);
  const size_t n = std::min(size * count, f->bytes->size() - f->pos);
  std::memcpy(ptr, f->bytes->data() + f->pos, n);
  f->pos += n;
  return size == 0 ? 0 : n / size;
}

// The reference: libvorbisfile's float decode, converted by the given rule.
template <typename Convert>
std::vector<int16_t> ReferenceDecode(const std::vector<uint8_t>& bytes, Convert convert) {
  std::vector<int16_t> out;
  MemoryFile f{&bytes, 0};
  OggVorbis_File vf;
  ov_callbacks cb{&ReadMem, nullptr, nullptr, nullptr};
  if (ov_open_callbacks(&f, &vf, nullptr, 0, cb) != 0) return out;
  const int channels = ov_info(&vf, -1)->channels;
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n <= 0) break;
    for (long k = 0; k < n; ++k)
      for (int c = 0; c < channels; ++c) out.push_back(convert(pcm[c][k]));
  }
  ov_clear(&vf);
  return out;
}

}  // namespace ogg_test
