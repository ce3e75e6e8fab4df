// Reads the input as a package file on the disc (its further package files name the input itself or a
// small good file), then unloads what it loaded.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "fuzz/sound/engine/fuzz_support.h"
#include "sound/engine/SoundRequestRepository.h"
#include "sound/engine/data/SND_PackageManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& root = sound_fuzz::Start(true);
  if (size > (1u << 20)) return 0;
  {
    std::ofstream file(root / "p.pk", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  dvd_testing::SetDiscRoot(root.string());
  SND_fn_vSetUseASyncLoadingThread(0);
  SND_PackageManager* manager = SND_PackageManager::Instance();
  RuloVector<uint32_t> ids;
  RuloVector<uint32_t> streamed;
  SND_PackageDebugInfo debug("p");
  if (manager->LoadPackageFile("p.pk", ids, streamed, debug, 0) != 0) manager->UnloadPackage(ids, streamed, 0);
  SND_PackageManager::Destroy();
  CDynamicSingleton<Rulo::RuloRepository>::Destroy();
  Rulo::SND_ObjectManagerBase::ReleaseInstance();
  return 0;
}
