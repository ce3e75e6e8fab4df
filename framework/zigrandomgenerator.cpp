// Ziggurat table set-up for the normal and exponential layers.
#include "framework/zigrandomgenerator.h"

#include <cmath>

#include "framework/system.h"

namespace Quor {

// Seeds the shift register and fills the layer tables, both under m_lock by way of SetSeed. Seeds
// are combined by XOR, so 5 followed by 3 leaves 6, while the tables come out the same for any
// seed.
ZigRandomGenerator::ZigRandomGenerator(uint32_t seed) {
  if (seed == 0) seed = Time::Get();
  SetSeed(seed);
}

void ZigRandomGenerator::SetSeed(uint32_t seed) {
  AutoLock<BlockingLock> guard(m_lock);
  m_seeded = true;
  m_jsr ^= seed;
  BuildTables();
}

void ZigRandomGenerator::BuildTables() {
  constexpr double m1 = 2147483648.0;
  constexpr double m2 = 4294967296.0;
  double dn = 3.442619855899;
  double tn = dn;
  constexpr double vn = 9.91256303526217e-3;
  double de = 7.697117470131487;
  double te = de;
  constexpr double ve = 3.949659822581572e-3;

  // The base layer's width is its area divided by the density at the outermost edge: about 3.713
  // against the edge 3.443, a ratio near 0.927.
  double q = vn / std::exp(-0.5 * dn * dn);
  m_kn[0] = static_cast<uint32_t>((dn / q) * m1);
  m_kn[1] = 0;
  m_wn[0] = static_cast<float>(q / m1);
  m_wn[127] = static_cast<float>(dn / m1);
  m_fn[0] = 1.0f;
  m_fn[127] = static_cast<float>(std::exp(-0.5 * dn * dn));
  // Runs downwards because each edge is derived from the one outside it, kept in tn. The first
  // pass fills m_kn[127] and m_wn[126].
  for (int i = 126; i >= 1; --i) {
    dn = std::sqrt(-2.0 * std::log(vn / dn + std::exp(-0.5 * dn * dn)));
    m_kn[i + 1] = static_cast<uint32_t>((dn / tn) * m1);
    tn = dn;
    m_fn[i] = static_cast<float>(std::exp(-0.5 * dn * dn));
    m_wn[i] = static_cast<float>(dn / m1);
  }

  q = ve / std::exp(-de);
  m_ke[0] = static_cast<uint32_t>((de / q) * m2);
  m_ke[1] = 0;
  m_we[0] = static_cast<float>(q / m2);
  m_we[255] = static_cast<float>(de / m2);
  m_fe[0] = 1.0f;
  m_fe[255] = static_cast<float>(std::exp(-de));
  for (int i = 254; i >= 1; --i) {
    de = -std::log(ve / de + std::exp(-de));
    // Edges shrink inwards, so de / te stays below 1 and the product fits 32 bits.
    m_ke[i + 1] = static_cast<uint32_t>((de / te) * m2);
    te = de;
    m_fe[i] = static_cast<float>(std::exp(-de));
    m_we[i] = static_cast<float>(de / m2);
  }
}

}  // namespace Quor
