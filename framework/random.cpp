// Knuth's subtractive generator (ran3) under a lock, and the process-wide random service.
#include "framework/random.h"

#include "framework/system.h"

namespace Quor {

Random* Random::pRef = nullptr;

namespace {
constexpr int32_t kSeedConstant = 161803398;
}  // namespace

template <class LockType>
void UniformRandomGeneratorT<LockType>::SetSeed(int32_t seed) {
  AutoLock<LockType> guard(m_lock);
  if (seed == 0) seed = static_cast<int32_t>(static_cast<uint32_t>(Time::GetCpuCycle()));
  // Negating INT32_MIN is not defined: it stays, being negative already.
  m_seed = seed > 0 ? -seed : seed;
  // In 64 bits, since the magnitude of INT32_MIN does not fit in 32.
  const int64_t magnitude = -static_cast<int64_t>(m_seed);
  int64_t difference = kSeedConstant - magnitude;
  if (difference < 0) difference = -difference;
  int32_t mj = static_cast<int32_t>(difference % kModulus);
  m_ma[55] = mj;
  int32_t mk = 1;
  for (int i = 1; i <= 54; ++i) {
    // 21 and 55 share no factor, so i from 1 to 54 reaches each of slots 1 to 54 once; slot 0
    // stays unused.
    const int ii = (21 * i) % 55;
    m_ma[ii] = mk;
    mk = mj - mk;
    if (mk < 0) mk += kModulus;
    mj = m_ma[ii];
  }
  for (int k = 0; k < 4; ++k) {
    for (int i = 1; i <= 55; ++i) {
      // The partner lies 31 slots ahead, wrapping within 1 to 55: slot 1 uses 32, slot 25 uses 1.
      m_ma[i] -= m_ma[1 + (i + 30) % 55];
      if (m_ma[i] < 0) m_ma[i] += kModulus;
    }
  }
  // NextLocked increments before use, so the first draw combines slots 1 and 32.
  m_inext = 0;
  m_inextp = 31;
}

template <class LockType>
int32_t UniformRandomGeneratorT<LockType>::NextLocked() {
  if (++m_inext == 56) m_inext = 1;
  if (++m_inextp == 56) m_inextp = 1;
  int32_t mj = m_ma[m_inext] - m_ma[m_inextp];
  // Both entries are in [0, kModulus), so one addition is enough. The caller must hold m_lock.
  if (mj < 0) mj += kModulus;
  m_ma[m_inext] = mj;
  return mj;
}

template <class LockType>
int32_t UniformRandomGeneratorT<LockType>::RandS32() {
  AutoLock<LockType> guard(m_lock);
  return NextLocked();
}

template class UniformRandomGeneratorT<BlockingLock>;

float Random::InRange(float low, float high) {
  // Values near the modulus round up to 1.0 in single precision, so high itself can be returned.
  const float unit = static_cast<float>(RandS32()) * 1e-9f;
  return low + (high - low) * unit;
}

void Random::SetSeed(uint32_t seed) {
  RandomBase<BlockingLock>::SetSeed(static_cast<int32_t>(seed));
  m_zig.SetSeed(seed);
}

}  // namespace Quor
