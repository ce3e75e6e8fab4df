// Play parameters and resource blocks (see sndparam.h).
#include "sound/engine/play/sndparam.h"

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/Containers.h"
#include "sound/engine/play/Theme.h"
#include "sound/engine/play/sndresource.h"

namespace SndRes {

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
  const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(param->rVol) + static_cast<uint32_t>(offset));
  param->rVol = sum < -0x600000 ? SND_C_PARAM_VOLUME_FLOOR : sum;
}

float SND_GetResourceLength(const _tdstBlockResourceMem* res) {
  if (res == nullptr) return -1.0f;
  switch (SndRes::Type(res)) {
    case SND_C_RES_SAMPLE: {
      const uint32_t rate = SndRes::Rate(res);
      return rate == 0 ? -1.0f : static_cast<float>(SndRes::FrameCount(res)) / static_cast<float>(rate);
    }
    case SND_C_RES_SILENCE: return SndRes::SilenceLength(res);
    case SND_C_RES_MULTITRACK: {
      const _tdstMultiTrackElement first = SndRes::Multitrack::Element(res, 0);
      return first.ulFrequency == 0 ? -1.0f : static_cast<float>(first.ulNbSamples) / static_cast<float>(first.ulFrequency);
    }
    case SND_C_RES_SEQUENCE: return SeqRes::Length(res);
    case SND_C_RES_THEME: return ThemeRes::Length(res);
    // A multilayer of one layer lasts as long as its child (one level: a nested one is not looked into).
    case SND_C_RES_MULTILAYER: {
      if (SND_GetMultiLayerCount(res) != 1) return -1.0f;
      const _tdstBlockResourceMem* child = SND_GetMultiLayerChild(res, 0).GetNativePtr();
      return child != nullptr && SndRes::Type(child) != SND_C_RES_MULTILAYER ? SND_GetResourceLength(child) : -1.0f;
    }
    default: return -1.0f;
  }
}

float SND_fn_fGetLengthSnd(_tduRefRes ref) {
  Rulo::DataLockGuard guard;
  return SND_GetResourceLength(ref.GetNativePtr());
}

uint32_t SND_fn_tdeGetResourceMaxNbChannel(const _tdstBlockResourceMem& res) {
  const uint32_t type = SndRes::Type(&res);
  // A synthesis resource keeps its channel count at file word 88.
  const uint32_t channels = type == SND_C_RES_SAMPLE       ? SndRes::Channels(&res)
                            : type == SND_C_RES_MULTITRACK ? SndRes::Multitrack::MaxChannels(&res)
                            : type == SND_C_RES_SYNTHESIS  ? SndRes::Word(&res, 88)
                                                           : 0;
  return channels == 1 ? 1 : channels == 2 ? 2 : 3;
}
