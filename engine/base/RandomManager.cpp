// The random manager over the console's rand and the framework's generators.
#include "engine/base/RandomManager.h"

#include "engine/base/Tools_LogMsg.h"
#include "framework/random.h"
#include "platform/crt/crt.h"

// Draws integers and floats from the generator the caller names on each call and seeds the two
// that have state. The manager keeps no random state of its own: Local draws advance the C
// library's sequence and Global draws the framework's, so other users of those sequences affect
// the results.
RandomManager* RandomManager::m_instance = nullptr;

namespace {

// Indexed by Generator, so the order must follow the enum.
const char* const kNames[] = {"Local", "Global", "Fixed"};

}  // namespace

RandomManager* RandomManager::Instance(char*, int) {
  if (m_instance == nullptr) m_instance = new RandomManager;
  return m_instance;
}

int RandomManager::RandInt(Generator g, int low, int high) {
  switch (g) {
    case Local: {
      // In 64 bits: the console's 32-bit product could overflow for wide ranges.
      int64_t r = low + static_cast<int64_t>(high - low) * crt::rand() / crt::kRandMax;
      int result = static_cast<int>(r);
      // A draw equal to kRandMax lands exactly on high; folding it to high - 1 keeps high
      // exclusive.
      return result == high ? high - 1 : result;
    }
    case Global:
      if (Quor::Random::pRef == nullptr) return 0;
      return static_cast<int>(Quor::Random::pRef->InRange(static_cast<float>(low), static_cast<float>(high)));
    case Fixed:
      // Integer division rounds the half down: 10 and 15 give 12.
      return low + (high - low) / 2;
  }
  return 0;
}

float RandomManager::RandFloat(Generator g, float low, float high) {
  switch (g) {
    case Local:
      // Unlike RandInt, high itself can come out here.
      return low + (high - low) * (static_cast<float>(crt::rand()) / static_cast<float>(crt::kRandMax));
    case Global:
      return Quor::Random::pRef == nullptr ? 0.0f : Quor::Random::pRef->InRange(low, high);
    case Fixed:
      return low + (high - low) * 0.5f;
  }
  return 0.0f;
}

void RandomManager::SetSeed(Generator g, int seed) {
  LOG_Msg(0, 0, "Using seed %d for random number generator %s", seed,
          g >= Local && g <= Fixed ? kNames[g] : "");
  if (g == Local) {
    crt::srand(static_cast<uint32_t>(seed));
  } else if (g == Global) {
    // Seeds 0 and 1 therefore start the same Global sequence, though the log shows the 0.
    if (seed == 0) seed = 1;
    if (Quor::Random::pRef != nullptr) Quor::Random::pRef->SetSeed(static_cast<uint32_t>(seed));
  }
}
