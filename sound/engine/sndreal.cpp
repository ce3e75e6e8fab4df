// The exact 16.16 product (see sndreal.h).
#include "sound/engine/sndreal.h"

// Multiplies unsigned magnitudes and restores the sign last, so the dropped fraction rounds toward
// zero: 0x18000 times -0x8000 gives 0xC000, returned as -0xC000.
int32_t SND_fn_rMulRealRealSnd(int32_t a, int32_t b) {
  const uint32_t ua = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  const uint32_t ub = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  const uint32_t ah = ua >> 16, al = ua & 0xFFFFu, bh = ub >> 16, bl = ub & 0xFFFFu;
  const uint32_t r = ((ah * bh) << 16) + ah * bl + al * bh + ((al * bl) >> 16);
  return static_cast<int32_t>((a < 0) != (b < 0) ? 0u - r : r);
}
