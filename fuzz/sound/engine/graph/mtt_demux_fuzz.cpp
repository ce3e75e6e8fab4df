// The multitrack demultiplexer over any stream: header, extra header area, chunks, with tracks pulled
// in turn in block sizes and a starvation pattern taken from the input's first bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/sound/engine/graph/decoder_fuzz_support.h"
#include "platform/os/os.h"
#include "sound/engine/data/CMemoryManager.h"
#include "sound/engine/graph/TMultiTrack.h"
#include "sound/engine/internalquor.h"

namespace {

class Source : public decoder_fuzz::InputSource {
 public:
  Source(const uint8_t* data, size_t size, uint8_t starve) : InputSource(data, size), starve_(starve) {}
  int32_t GetDataByte(_SND_tdstToolBufferByte* b, uint32_t* produced, void*, int32_t) override {
    *produced = 0;
    if ((starve_ >> (calls_++ % 8)) & 1) return SND_TOOL_NOT_READY;
    return Deliver(b, produced, std::min<size_t>(b->ulSize, Left()));
  }

 private:
  uint8_t starve_;
  uint32_t calls_ = 0;
};

}  // namespace

// Input: byte 0 the track count (low nibble + 1), byte 1 the block size, byte 2 the starvation pattern.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    OSInit();
    SndQuor::StartEngine();
    return CDataMemoryManager::InitializeDataBlockMemoryPool();
  }();
  if (!started || size < 3) return 0;
  const uint32_t tracks = (data[0] & 15) + 1;
  const uint32_t block = data[1] + 1u;
  Source source(data + 3, size - 3, data[2]);
  TMultiTrack* tool = nullptr;
  if (TMultiTrack::Create_TMultiTrack(&tool, tracks) != 0) return 0;
  tool->AddChild(&source);
  int keys[16];
  for (uint32_t i = 0; i < tracks; ++i) tool->Associate(&keys[i], i);
  std::vector<uint8_t> out(block);
  for (int i = 0; i < 20000; ++i) {
    _SND_tdstToolBufferByte request = {block, out.data()};
    uint32_t got = 0;
    const int32_t code = tool->GetDataByte(&request, &got, &keys[static_cast<uint32_t>(i) % tracks], 0);
    if (got > block) __builtin_trap();
    if (code == SND_TOOL_DONE || code == SND_TOOL_FAILED) break;
  }
  TMultiTrack::Destroy_TMultiTrack(&tool);
  return 0;
}
