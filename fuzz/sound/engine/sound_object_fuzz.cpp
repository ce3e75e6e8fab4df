// Reads the input as an atomic object: builds it, reads it as the interface reads an event, checks its
// dependencies, reloads it from the same bytes and unloads it.
#include <cstddef>
#include <cstdint>

#include "fuzz/sound/engine/fuzz_support.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/RuloRolloff.h"
#include "sound/engine/data/SndDataBridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sound_fuzz::Start();
  if (size > (1u << 20)) return 0;
  Rulo::SND_ObjectManagerBase* registry = Rulo::ObjManager();
  const uint32_t length = static_cast<uint32_t>(size);
  {
    const Rulo::ObjectInfoHandle handle = registry->LoadObject(0x1234, data, length);
    if (handle) {
      Rulo::Private::SND_tdstEventHead head;
      Rulo::Private::DataGetEventHead(0x1234, &head);
      uint32_t tail[64];
      Rulo::Private::DataGetEventTail(0x1234, tail, 64);
      registry->VerifyObject(0x1234, true, true);
      registry->PrefetchObject(0x1234, true);
      Rulo::Private::ComputeVolumeAttenuationFromRolloff(3.5f, 0x1234);
      registry->ReloadObject(0x1234, data, length);
      registry->UnloadObject(0x1234);
    }
  }
  Rulo::SND_ObjectManagerBase::ReleaseInstance();
  return 0;
}
