// Play parameters and resource blocks (see sndparam.h).
#include "sound/engine/play/sndparam.h"

#include "sound/engine/data/RuloObjectFactory.h"

namespace SndRes {

// The whole word must fit in the 128-byte head: offset 124 is the last one read, 125 gives 0. A
// null resource also reads 0, so its Type is SND_C_RES_NONE.
uint32_t Word(const _tdstBlockResourceMem* res, uint32_t offset) {
  return res == nullptr || offset + 4 > Rulo::kResourceDiskHeadSize ? 0 : Rulo::ReadBE32(res, offset);
}

uint32_t NativeWord(const _tdstBlockResourceMem* res, uint32_t offset) {
  return res == nullptr ? 0 : Rulo::ReadRef(res, offset);
}

const uint8_t* Data(const _tdstBlockResourceMem* res) {
  return res == nullptr ? nullptr : reinterpret_cast<const uint8_t*>(res) + Rulo::kResourceMemHeadSize;
}

uint32_t DataSize(const _tdstBlockResourceMem* res) {
  return NativeWord(res, Rulo::ResourceLayout::kDataSize);
}

}  // namespace SndRes

void UpdateDynVolume(_SoundParam* param, int32_t offset) {
  // Added as unsigned because signed overflow is undefined; the floor is tested on the resulting
  // sum.
  const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(param->rVol) + static_cast<uint32_t>(offset));
  param->rVol = sum < -0x600000 ? SND_C_PARAM_VOLUME_FLOOR : sum;
}
