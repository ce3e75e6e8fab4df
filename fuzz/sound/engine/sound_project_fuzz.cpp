// Reads the input as the project object and sets up data loading from it, then tears it down.
#include <cstddef>
#include <cstdint>

#include "fuzz/sound/engine/fuzz_support.h"
#include "sound/engine/SoundRequestRepository.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/RuloProjectSettings.h"

// Loads the input under the project's fixed id, queries the settings by small ids if they accept
// it, then tears down loading state, object, repository and manager in that order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sound_fuzz::Start();
  if (size > (1u << 20)) return 0;
  Rulo::SND_ObjectManagerBase* registry = Rulo::ObjManager();
  {
    // The block ends this handle's life before ReleaseInstance runs below.
    const SNDObjectHandlePriv handle(registry->LoadObject(Rulo::kProjectAtomicId, data, static_cast<uint32_t>(size)));
    Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::Instance();
    if (handle && settings->Initialize(handle) >= 0) {
      // Ids 0 to 3 are asked for without checking which of them the project defines.
      for (uint32_t id = 0; id < 4; ++id) {
        settings->GetReverbPreset(id);
        settings->GetSoundTexture(id);
        settings->GetMultilayerParameter(id);
      }
    }
    // Runs even when the load or Initialize failed.
    Rulo::Private::SND_fn_bDesInitDataLoadSndImpl();
    registry->UnloadObject(Rulo::kProjectAtomicId);
  }
  CDynamicSingleton<Rulo::RuloRepository>::Destroy();
  Rulo::SND_ObjectManagerBase::ReleaseInstance();
  return 0;
}
