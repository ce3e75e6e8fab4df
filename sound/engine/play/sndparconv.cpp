// Parameter conversion, least form (see sndparconv.h).
#include "sound/engine/play/sndparconv.h"

#include <cmath>

namespace {

// 16.16 dB of a pan step: entry 0 is -100 dB, entry i is 20 log10(i / 64) to two decimals.
struct PanTable {
  int32_t dB[64];
  PanTable() {
    dB[0] = -100 * 65536;
    for (int i = 1; i < 64; ++i) {
      const double value = std::round(20.0 * std::log10(i / 64.0) * 100.0) / 100.0;
      dB[i] = static_cast<int32_t>(value * 65536.0);
    }
  }
};

const PanTable& Pans() {
  static const PanTable table;
  return table;
}

int32_t Floor96(int64_t v) { return v < -0x600000 ? static_cast<int32_t>(0xFFA00000u) : static_cast<int32_t>(v); }

}  // namespace

void SND_fn_vVolPanToVolLR(int32_t volume, uint8_t pan, int32_t* left, int32_t* right) {
  if (left == nullptr || right == nullptr) return;
  const PanTable& t = Pans();
  *right = pan < 64 ? Floor96(int64_t{volume} + t.dB[pan]) : Floor96(volume);
  const int mirrored = 128 - pan;
  *left = mirrored >= 0 && mirrored <= 63 ? Floor96(int64_t{volume} + t.dB[mirrored]) : Floor96(volume);
}

void SND_fn_vSndParToPrivSndPar(_SoundParam* param, _PrivateSoundParam* out, _tdePositionFormat format) {
  out->ePositionFormat = format;
  out->rPitch = param->rPitch;
  out->rVol = param->rVol;
  out->uPosition.lAngle = 0;
  if (format == SND_ePositionAngle) {
    out->uPosition.lAngle = 0;
  } else {
    out->uPosition.ucPan = param->ucPan;
  }
  out->stOccObst = param->stOccObst;
}

void SND_fn_vBestConvertionForSndParToPrivSndPar(_SoundParam* param, _PrivateSoundParam* out, _tdePositionFormat format,
                                                 const _tdstBlockResourceMem* res, int32_t) {
  if (res != nullptr && SndRes::Type(res) == SND_C_RES_SAMPLE && SND_fn_tdeGetResourceMaxNbChannel(*res) != 1)
    format = SND_ePositionPan;
  if (format == SND_ePositionAngle && (param->ulFlags & SND_C_PARAM_NO_POSITION) != 0) format = SND_ePositionPan;
  SND_fn_vSndParToPrivSndPar(param, out, format);
}
