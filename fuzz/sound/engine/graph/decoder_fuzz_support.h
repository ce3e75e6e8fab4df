// What the decoder fuzz targets share: the engine started once, a byte source over the input, and a
// pull loop whose block sizes come from the input's first bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/os/os.h"
#include "sound/engine/graph/CTool.h"
#include "sound/engine/graph/TDecoder.h"
#include "sound/engine/internalquor.h"
#include "tests/sound/engine/sound_engine_once.h"

namespace decoder_fuzz {

inline void Start() { sound_test::StartEngineOnce(); }

// A source tool over the input's bytes (stereo 8-bit at 32 kHz) with no children; a delivery copies the
// next bytes and tells the end of the input.
class InputSource : public CTool {
 public:
  InputSource(const uint8_t* data, size_t size) : data_(data), size_(size) {
    m_stOutputFormat = {2, 1, 1, 32000};
  }
  int32_t AddChild(CTool*) override { return -1; }
  bool ChangeChild(CTool*, int32_t) override { return false; }
  bool RemoveChild(int32_t) override { return false; }
  bool IsInputFormatValid(const _SND_tdstToolFormat&) const override { return false; }

 protected:
  // The next n bytes (no more than are left) into the buffer.
  int32_t Deliver(_SND_tdstToolBufferByte* b, uint32_t* produced, size_t n) {
    std::memcpy(b->pData, data_ + pos_, n);
    pos_ += n;
    *produced = static_cast<uint32_t>(n);
    return pos_ == size_ ? SND_TOOL_END : SND_TOOL_OK;
  }
  size_t Left() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class ByteSource : public InputSource {
 public:
  ByteSource(const uint8_t* data, size_t size, uint32_t chunk) : InputSource(data, size), chunk_(chunk) {}
  int32_t GetDataByte(_SND_tdstToolBufferByte* b, uint32_t* produced, void*, int32_t) override {
    // Short deliveries and starvation as a stream may give them.
    return Deliver(b, produced,
                   std::min<size_t>({b->ulSize, Left(), chunk_ == 0 ? size_t{b->ulSize} : chunk_}));
  }

 private:
  uint32_t chunk_;
};

// Input: byte 0 channels (bit 0) and chunk, byte 1 the block size; the rest is the stream.
inline void Run(uint32_t codec, const uint8_t* data, size_t size) {
  Start();
  if (size < 2) return;
  const uint32_t channels = (data[0] & 1) + 1;
  const uint32_t chunk = data[0] >> 1;
  const uint32_t block = data[1] + 1;
  ByteSource src(data + 2, size - 2, chunk);
  TDecoder* dec = nullptr;
  if (Create_TDecoder(&dec, {1, 1, channels, 32000}, codec) != 0) return;
  dec->AddChild(&src);
  std::vector<int16_t> out(block * channels);
  for (int i = 0; i < 100000; ++i) {
    _SND_tdstToolBufferSample b{block, out.data()};
    uint32_t got = 0;
    const int32_t code = dec->GetDataSample(&b, &got, nullptr);
    if (got > block) __builtin_trap();
    if (code == SND_TOOL_END || code == SND_TOOL_DONE || code == SND_TOOL_FAILED) break;
  }
  Destroy_TDecoder(&dec);
}

}  // namespace decoder_fuzz
