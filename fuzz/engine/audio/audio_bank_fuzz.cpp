// Loads a mutated sound bank into a fresh bank and reads back every slot.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/audio/AudioData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CAudioBank* bank = new CAudioBank(10);
  bank->AddRef();
  const uint32_t used = bank->Load(data, static_cast<uint32_t>(size));
  if (used > size) std::abort();
  int32_t sum = 0;
  for (uint32_t i = 0; i <= bank->GetEventCount(); ++i)
    if (const SSoundEvent* event = bank->pst_GetSoundEventFromIndex(i)) sum += event->EventId() & 1;
  if (sum < 0) std::abort();
  bank->RemoveRef();
  return 0;
}
