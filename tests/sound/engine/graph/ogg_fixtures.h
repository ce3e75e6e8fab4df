// Ogg Vorbis streams made in the test with libvorbisenc, and the reference decode through
// libvorbisfile that the engine's decoder is compared with.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ogg_test {

// `frames` frames of a tone per channel (each channel its own pitch), encoded at quality 0.1.
inline std::vector<uint8_t> EncodeTone(uint32_t channels, uint32_t rate, uint32_t frames, float amplitude = 0.5f) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, static_cast<long>(channels), static_cast<long>(rate), 0.1f) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1234);
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  auto put = [&out](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  while (ogg_stream_flush(&os, &og) != 0) put(og);
  uint32_t done = 0;
  bool eos = false;
  while (!eos) {
    const uint32_t n = std::min<uint32_t>(1024, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t k = 0; k < n; ++k)
          buf[c][k] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * (done + k) * (220.0 * (c + 1)) / rate));
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          put(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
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
