// Marsaglia and Tsang's Ziggurat generator: its tables for 128 normal and 256 exponential layers are
// rebuilt at every seeding. Nothing in the system draws from it yet; only seeding and tables exist.
#pragma once

#include <cstdint>

#include "framework/blockinglock.h"

namespace Quor {

class ZigRandomGenerator {
 public:
  // Seed 0 takes the current time in seconds.
  explicit ZigRandomGenerator(uint32_t seed);

  // Mixes seed into the shift register and rebuilds the tables.
  void SetSeed(uint32_t seed);

  bool IsSeeded() const { return m_seeded; }
  uint32_t GetJsr() const { return m_jsr; }
  const uint32_t* GetKn() const { return m_kn; }
  const uint32_t* GetKe() const { return m_ke; }
  const float* GetWn() const { return m_wn; }
  const float* GetFn() const { return m_fn; }
  const float* GetWe() const { return m_we; }
  const float* GetFe() const { return m_fe; }

 private:
  void BuildTables();

  bool m_seeded = false;
  uint32_t m_jsr = 0;
  uint32_t m_kn[128] = {};
  uint32_t m_ke[256] = {};
  float m_wn[128] = {};
  float m_fn[128] = {};
  float m_we[256] = {};
  float m_fe[256] = {};
  BlockingLock m_lock;
};

}  // namespace Quor
