// Ogg Vorbis streams, encoded with libvorbisenc.
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>

#include "tools/sound/soundwriter.h"

namespace soundtool {

// Encodes float channels into one Ogg stream held in memory: the three Vorbis headers first, then
// the audio in blocks of up to 1024 frames until the page marked as the end comes out. The first
// channel sets the length. An empty channel list or settings the encoder refuses give empty bytes.
// OggVorbisTone feeds a generated mono sine through the same path.
Bytes OggVorbisStream(const std::vector<std::vector<float>>& channels, uint32_t rate, float quality,
                      uint32_t serial) {
  Bytes out;
  if (channels.empty()) return out;
  const uint32_t frames = static_cast<uint32_t>(channels[0].size());
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, static_cast<long>(channels.size()), static_cast<long>(rate), quality) != 0) {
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
  ogg_stream_init(&os, static_cast<int>(serial));
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  const auto put = [&out](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  while (ogg_stream_flush(&os, &og) != 0) put(og);
  // The headers were flushed above, so the first audio packet begins a fresh page, as Ogg Vorbis
  // requires.
  uint32_t done = 0;
  bool eos = false;
  while (!eos) {
    const uint32_t n = std::min<uint32_t>(1024, frames - done);
    if (n == 0) {
      // Zero frames tell the encoder that the input has ended; without this the end page would
      // never come and the loop would not stop.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      // Channels shorter than the first are padded with silence, longer ones are cut.
      for (size_t c = 0; c < channels.size(); ++c)
        for (uint32_t k = 0; k < n; ++k) buffer[c][k] = done + k < channels[c].size() ? channels[c][done + k] : 0.0f;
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
          if (ogg_page_eos(&og) != 0) eos = true;
        }
      }
    }
  }
  // The block is cleared before the dsp state it belongs to, and the info last, because the dsp
  // state points to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

Bytes OggVorbisTone(double hz, uint32_t frames, uint32_t rate, float amplitude, uint32_t serial) {
  std::vector<float> tone(frames);
  for (uint32_t i = 0; i < frames; ++i) {
    // Faded in and out over 400 frames so that the tone does not click.
    const double edge = std::min(1.0, std::min(i, frames - 1 - i) / 400.0);
    tone[i] = static_cast<float>(amplitude * edge * std::sin(2.0 * 3.14159265358979 * hz * i / rate));
  }
  return OggVorbisStream({tone}, rate, 0.3f, serial);
}

}  // namespace soundtool
