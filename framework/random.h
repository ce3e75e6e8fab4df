// The framework's random generators: a locked uniform generator of Knuth's subtractive kind (ran3),
// and the process-wide Quor::Random service, which pairs it with a Ziggurat generator.
#pragma once

#include <cstdint>

#include "framework/blockinglock.h"
#include "framework/zigrandomgenerator.h"

namespace Quor {

template <class LockType>
class UniformRandomGeneratorT {
 public:
  static constexpr int32_t kModulus = 1000000000;

  // Seed 0 takes the low word of the time base; non-negative seeds are stored negated, so that seeds 5
  // and -5 give the same sequence.
  void SetSeed(int32_t seed);
  // The next value, in [0, 1,000,000,000).
  int32_t RandS32();
  // The next value times 1e-9 in single precision, in [0, 1].
  float Rand() { return static_cast<float>(RandS32()) * 1e-9f; }
  int32_t GetSeed() const { return m_seed; }

 protected:
  int32_t NextLocked();

  LockType m_lock;
  int32_t m_inext = 0;
  int32_t m_inextp = 0;
  int32_t m_ma[56] = {};
  int32_t m_seed = 0;
};

template <class LockType>
class RandomBase : public UniformRandomGeneratorT<LockType> {
 public:
  explicit RandomBase(uint32_t seed) { this->SetSeed(static_cast<int32_t>(seed)); }
};

class Random : public RandomBase<BlockingLock> {
 public:
  static Random* pRef;

  // The uniform generator seeded from the time base, the Ziggurat one from the time in seconds.
  Random() : RandomBase<BlockingLock>(0), m_zig(0) {}

  void Constructor() {}
  void Destructor() {}

  // low + (high - low) * the next value scaled to [0, 1], in single precision.
  float InRange(float low, float high);
  // Reseeds the uniform generator, then the Ziggurat one, with seed.
  void SetSeed(uint32_t seed);

  ZigRandomGenerator& GetZig() { return m_zig; }

 private:
  ZigRandomGenerator m_zig;
};

extern template class UniformRandomGeneratorT<BlockingLock>;

}  // namespace Quor
