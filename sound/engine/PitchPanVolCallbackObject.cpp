#include "sound/engine/PitchPanVolCallbackObject.h"

#include "sound/engine/sndreal.h"

namespace Rulo {

namespace Private {

void SND_fn_vSndRealTwinToSndReal(int32_t packed, int32_t& scale, int32_t& offset) {
  const auto bits = static_cast<uint32_t>(packed);
  scale = static_cast<int32_t>(static_cast<int16_t>(bits >> 16)) * 256;
  offset = static_cast<int32_t>(static_cast<int16_t>(bits & 0xFFFFu)) * 256;
}

}  // namespace Private

namespace {
// Sums wrap around like the console's 32-bit words.
int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// 65536 times the value, truncated toward zero and kept within 32 bits.
int32_t ToFixed(float value) {
  const double fixed = static_cast<double>(value) * 65536.0;
  if (fixed >= 2147483647.0) return 2147483647;
  if (fixed <= -2147483648.0) return -2147483647 - 1;
  if (fixed != fixed) return 0;
  return static_cast<int32_t>(fixed);
}
}  // namespace

void PitchPanVolCallbackObject::PostInvokeExtraCoef() {
  const uint32_t type = m_Event.eventType;
  int32_t scale = m_Event.words[0];
  int32_t offset = m_Event.words[1];
  // Word 0 pitch, 1 volume, 2 pan for type 9.
  auto driven = [&](uint32_t single, int word) {
    if (type == single) return true;
    if (type != 9 || m_Event.words[word] == 0) return false;
    Private::SND_fn_vSndRealTwinToSndReal(m_Event.words[word], scale, offset);
    return true;
  };
  if (driven(5, 0)) m_rPitch = Add(::SND_fn_rMulRealRealSnd(ToFixed(m_fPitch), scale), offset);
  if (driven(6, 1)) m_rVol = Add(::SND_fn_rMulRealRealSnd(ToFixed(m_fVol), scale), offset);
  if (driven(7, 2)) {
    const int32_t pan = Add(::SND_fn_rMulRealRealSnd(ToFixed(m_fPan), scale), offset) >> 16;
    m_ucPan = static_cast<uint8_t>(pan < 0 ? 0 : pan > 128 ? 128 : pan);
  }
}

}  // namespace Rulo
