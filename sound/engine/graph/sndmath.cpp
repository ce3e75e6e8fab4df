// Fixed-point, decibel and fade-curve maths (see sndmath.h).
#include "sound/engine/graph/sndmath.h"

#include <cmath>
#include <cstring>


namespace {

// memcpy reinterprets the bits without breaking the aliasing rules, as a pointer cast would.
float BitsToFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

uint32_t FloatToBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// A 16.16 dB volume to an 8.24 gain: 2 to the power of a base-2 logarithm built from the float's bits.
int32_t Db2Vol824(int32_t dB) {
  if (dB <= SND_C_VOLUME_SILENCE) return 0;
  if (dB == 0) return 16777216;
  // The quick product drops low bits: for -6 dB it is -1536 * 42 = -64512, so b is about -0.984
  // and the final gain about 0.505.
  const double b = SND_fn_rMulRealRealQuickSnd(dB, 10885) / 65536.0;
  // d - d * d is 0 where b is whole, so the correction bends the line between powers of two and
  // leaves those powers exact.
  const double d = b - std::floor(b);
  // Adding the exponent bias 127 and scaling by 2^23 makes e, taken as an integer, the bit pattern
  // of a float near 2^b.
  const double e = (127.0 + b - 0.33971 * (d - d * d)) * 8388608.0;
  if (e <= 0.0) return 0;
  const float g = BitsToFloat(static_cast<uint32_t>(e));
  const double scaled = static_cast<double>(g) * 65536.0;
  // From a gain of 128 on, the shift by 8 would overflow 32 bits, so the result saturates.
  if (scaled >= 2147483647.0 / 256.0) return 0x7FFFFFFF;
  return static_cast<int32_t>(static_cast<int64_t>(scaled) << 8);
}

constexpr uint32_t kFadeTables = 11;

struct FadeTables {
  // Row n holds fade type n + 1; type 0 is computed directly and has no row.
  int32_t t[kFadeTables][128];
  FadeTables() {
    auto q = [](double dB) {
      const double v = std::llround(dB * 65536.0);
      return static_cast<int32_t>(v < SND_C_VOLUME_SILENCE ? SND_C_VOLUME_SILENCE : v);
    };
    // A zero gain has no logarithm; it becomes -1000 dB, which q then raises to the -96 dB floor.
    auto db = [](double g) { return g <= 0.0 ? -1000.0 : 20.0 * std::log10(g); };
    const double powK[6] = {1.5, 2.0, 3.0, 0.5, 0.665, 0.831};  // types 2..7
    const double sA[2] = {1.55, 1.876};
    const int32_t s127[2] = {-697, -271};
    for (uint32_t i = 0; i < 128; ++i) {
      const double x = i / 128.0;
      // Runs from -95.25 dB at entry 0 to exactly 0 dB at entry 127.
      t[0][i] = q(-96.0 + 0.75 * (i + 1));
      for (uint32_t k = 0; k < 6; ++k) {
        // The shift lets this curve end at exactly 0 dB. The unshifted ones stop at x = 127/128,
        // about -0.1 dB for exponent 1.5.
        const double xk = (k == 2) ? (i + 1) / 128.0 : x;  // the 18 dB curve is shifted by one entry
        t[1 + k][i] = xk <= 0.0 ? SND_C_VOLUME_SILENCE : q(powK[k] * 20.0 * std::log10(xk));
      }
      for (uint32_t k = 0; k < 2; ++k) {
        // At entry 127 the erf quotient is 1 and the gain is 2 * half, so the curve ends at
        // exactly s127 / 65536 dB.
        const double half = std::pow(10.0, s127[k] / 65536.0 / 20.0) / 2.0;
        const double tt = (i - 63.5) / 63.5;
        t[7 + k][i] = i == 0 ? SND_C_VOLUME_SILENCE : q(db(half * (1.0 + std::erf(sA[k] * tt) / std::erf(sA[k]))));
      }
      for (uint32_t k = 0; k < 2; ++k) {
        const double p = k == 0 ? 3.0 : 5.0;
        const double y = 2.0 * x - 1.0;
        // The power is taken of |y| and the sign put back, making the curve symmetric about its
        // middle: entry 64 has y = 0, gain 0.5, about -6.02 dB.
        const double s = y < 0 ? -1.0 : 1.0;
        t[9 + k][i] = i == 0 ? SND_C_VOLUME_SILENCE : q(db(0.5 + 0.5 * s * std::pow(std::fabs(y), p)));
      }
    }
  }
};

const FadeTables& Tables() {
  static const FadeTables tables;
  return tables;
}

struct TanRow {
  float angle;
  float tangent;
};

struct TanTable {
  TanRow row[91];
  TanTable() {
    for (uint32_t i = 0; i < 91; ++i) {
      row[i].angle = static_cast<float>(std::round(i / 360.0 * 10000.0) / 10000.0);
      // The tangent column must rise from row to row for the binary search; a fixed large value
      // tops it at 90 degrees.
      row[i].tangent = i == 90 ? 6.19e14f : static_cast<float>(std::tan(i * 3.14159265358979323846 / 180.0));
    }
  }
};

}  // namespace

int32_t SND_fn_rMulRealRealQuickSnd(int32_t a, int32_t b) {
  // The unsigned product wraps on overflow instead of being undefined. 1.5 * 2.0 is 384 * 512 =
  // 196608, which is 3.0.
  return static_cast<int32_t>(static_cast<uint32_t>(a >> 8) * static_cast<uint32_t>(b >> 8));
}


int32_t SND_fn_rDivRealRealSnd(int32_t a, int32_t b) {
  if (b == 0) return 0;
  const double q = static_cast<double>(static_cast<float>(a) / static_cast<float>(b)) * 65536.0;
  // Converting an out-of-range double to an integer is undefined, so both ends saturate first.
  if (q >= 2147483647.0) return 0x7FFFFFFF;
  if (q <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(q);
}


int32_t SND_fn_rDivRealRealQuickSnd(int32_t a, int32_t b) {
  // Widened first, since INT32_MIN has no 32-bit absolute value.
  const int64_t aa = a < 0 ? -int64_t{a} : a;
  const int64_t ab = b < 0 ? -int64_t{b} : b;
  if (aa < 32768) return b == 0 ? 0 : static_cast<int32_t>((int64_t{a} * 65536) / b);
  // 50.0 / 100.0 gives 3276800 * 256 / 25600 = 32768, which is 0.5. A divisor from 0 to 255 shifts
  // to 0 and returns 0.
  if (aa < 8388608) return (b >> 8) == 0 ? 0 : static_cast<int32_t>((int64_t{a} * 256) / (b >> 8));
  // For a large dividend precision falls: the low 8 bits of the quotient are 0 here, and with a
  // small divisor, below, the whole fraction is.
  if (ab > 32768) return static_cast<int32_t>(static_cast<uint32_t>(a / (b >> 8)) << 8);
  return b == 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(a / b) << 16);
}

// Negation goes through unsigned, so INT32_MIN comes back unchanged rather than overflowing.
int32_t SND_fn_rAbsRealSnd(int32_t a) { return a < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a; }

void SND_fn_vSndRealTwinToSndReal(int32_t a, int32_t* integer, int32_t* fraction) {
  if (integer != nullptr) *integer = static_cast<int32_t>(static_cast<uint32_t>(a >> 16) << 8);
  if (fraction != nullptr) *fraction = int32_t{static_cast<int16_t>(a & 0xFFFF)} * 256;
}

int32_t SND_fn_rConvertFloatTimeToRealTime(float time) {
  if (time == -1.0f) return SND_C_TIME_NONE;
  if (time == -2.0f) return SND_C_TIME_FINISHED;
  const double v = static_cast<double>(time) * 65536.0;
  if (v >= 2147483647.0) return 0x7FFFFFFF;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

float SND_fn_fConvertRealTimeToFloatTime(int32_t time) {
  // SND_C_TIME_FINISHED needs no case of its own, as the division already gives -2.0.
  if (time == SND_C_TIME_NONE) return -1.0f;
  return static_cast<float>(time / 65536.0);
}

// bits must not exceed 25, or the shift count turns negative.
int32_t SND_fn_lConvertDb2LinearVolume(int32_t dB, int32_t bits) { return Db2Vol824(dB) >> (25 - bits); }

int32_t SND_fn_rConvertdB2LinearFractionnal(int32_t dB) { return Db2Vol824(dB) >> 8; }

int32_t ConvertUnitLinearVolumeToDecibelsWithOptimizedLimitCases(int32_t g) {
  if (g >= 65536) return 0;
  if (g <= 1) return SND_C_VOLUME_SILENCE;
  const float f = static_cast<float>(g) / 65536.0f;
  // The inverse of the trick in Db2Vol824: the float's bits over 2^23, less the bias, approximate
  // its base-2 logarithm. A gain of 32768 gives b = -1, and the scaling below turns that into
  // -394496, about -6.02 dB.
  const double b = static_cast<double>(FloatToBits(f)) * (1.0 / 8388608.0) - 127.0;
  const double d = b - std::floor(b);
  const double x = b + 0.346607 * (d - d * d);
  const int32_t r = SND_fn_rMulRealRealQuickSnd(static_cast<int32_t>(65536.0 * x), 394566);
  return r < SND_C_VOLUME_SILENCE ? SND_C_VOLUME_SILENCE : r;
}

int32_t SND_fn_rConvertLinearVolume2dB(int32_t percent) {
  if (percent > 6553599) return 0;
  if (percent <= 0) return SND_C_VOLUME_SILENCE;
  return ConvertUnitLinearVolumeToDecibelsWithOptimizedLimitCases(SND_fn_rDivRealRealQuickSnd(percent, 6553600));
}

int32_t SND_fn_rGetFadeTableEntry(_SND_tdeFadeType type, uint32_t i) {
  if (type < 1 || type > 11 || i > 127) return SND_C_VOLUME_SILENCE;
  return Tables().t[type - 1][i];
}

int32_t fn_rGetVolFadeAttenuation(int32_t progress, _SND_tdeFadeType type) {
  // Each table entry covers 512 steps of progress. Full progress, 65536, gives 128 and is held at
  // 127.
  int32_t index = progress >> 9;
  if (index > 127) index = 127;
  if (index < 0) index = 0;
  if (type == SND_eFadeLinear) return ConvertUnitLinearVolumeToDecibelsWithOptimizedLimitCases(progress);
  return SND_fn_rGetFadeTableEntry(type, static_cast<uint32_t>(index));
}


int32_t fn_rGetVolFadeAttenuationFromTo(int32_t progress, _SND_tdeFadeType type, int32_t from, int32_t to) {
  if (from == to) return to;
  const bool rising = from < to;
  // A falling fade reads the rising curve at the mirrored point, so progress 0 gives the curve's
  // end and thus the `from` gain.
  const int32_t c = fn_rGetVolFadeAttenuation(rising ? progress : 65536 - progress, type);
  const int32_t cGain = SND_fn_lConvertDb2LinearVolume(c, 17);
  const int32_t gFrom = SND_fn_lConvertDb2LinearVolume(from, 17);
  const int32_t gTo = SND_fn_lConvertDb2LinearVolume(to, 17);
  // Both directions start at the lower gain and add the curve's share of a positive difference;
  // the mixing is done on linear gains, not decibels.
  int64_t gain = rising ? int64_t{gFrom} + SND_fn_rMulRealRealSnd(cGain, gTo - gFrom)
                        : int64_t{gTo} + SND_fn_rMulRealRealSnd(cGain, gFrom - gTo);
  if (gain < 0) gain = 0;
  if (gain > 65536) gain = 65536;
  // Times 100 turns the gain into percent: 65536 becomes 6553600, which is 100.0 and maps to 0 dB.
  return SND_fn_rConvertLinearVolume2dB(static_cast<int32_t>(gain * 100));
}


float SND_fn_fFastAtan(float x) {
  static const TanTable table;
  const float y = std::fabs(x);
  int32_t row;
  if (y <= table.row[0].tangent) {
    row = 0;
  } else if (y >= table.row[90].tangent) {
    row = 90;
  } else {
    int32_t low = 0, high = 90, previous = -1;
    row = 0;
    // The tangent at low stays below y and the one at high at or above it, so the search settles
    // on the row just under y: 0.6 lies between 30 and 31 degrees and gives row 30, angle 0.0833.
    while (row != previous) {
      previous = row;
      row = (low + high) / 2;
      if (table.row[row].tangent < y) low = row; else high = row;
    }
  }
  // A tiny nonzero input is raised to one degree, so that only 0 returns a zero angle.
  if (row == 0 && y > 0.0f) row = 1;
  return x < 0.0f ? -table.row[row].angle : table.row[row].angle;
}

bool SND_SndFloatEqual(float a, float b, float tolerance) { return b - tolerance <= a && a <= b + tolerance; }

float calcul_pseudo_d(float a, float b) {
  const float x = std::fabs(a), y = std::fabs(b);
  // The larger magnitude plus half the smaller, whatever the signs: 3 and 4 give 5.5.
  return (x > y ? x : y) + 0.5f * (x > y ? y : x);
}
