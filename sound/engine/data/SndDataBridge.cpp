// The data side of the interface layer's data-access table.
#include "sound/engine/data/SndDataBridge.h"

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/data/SND_PackageManager.h"
#include "sound/engine/data/SndDataDirectories.h"

namespace Rulo {
namespace Private {

namespace {
uint32_t IdOf(uint32_t index) {
  const ObjectInfo* info = UFInfo(index);
  return info != nullptr ? info->id : kNullAtomicId;
}
}  // namespace

int32_t DataIsProjectInitialised() { return SND_fn_bIsProjectInitialisedImpl() ? 1 : 0; }

bool DataGetEventWords(uint32_t id, uint32_t words[17]) {
  SND_ObjectManagerBase* manager = ObjManager();
  if (manager == nullptr) return false;
  DataLockGuard guard;
  const ObjectInfoHandle handle = manager->GetObjectHandleNoCreate(id);
  const uint8_t* event = static_cast<const uint8_t*>(handle.GetObjectInternal());
  if (event == nullptr || (handle.GetUserData() & 0xF0000000u) != SND_AtomicType_Event) return false;
  for (uint32_t i = 0; i < 17; ++i) words[i] = ReadBE32(event, 4 * i);
  words[0] = id;
  // The reference words of each kind hold entry indices in the image.
  auto resolve = [&](uint32_t offset) { words[offset / 4] = IdOf(ReadRef(event, offset)); };
  switch (words[1]) {
    case 1: resolve(8); resolve(28); break;
    case 2: resolve(8); break;
    case 4: resolve(8); resolve(12); break;
    case 5: case 6: case 7: case 9: resolve(8); resolve(24); break;
    case 11: resolve(16); break;
    default: break;
  }
  return true;
}

int32_t DataAreDependenciesLoaded(uint32_t id) { return SND_IsLoadedAtomicObjectImpl(id, true, true) ? 1 : 0; }
void DataStopLoadingThread() { SND_fn_vStopPackageLoadingThread(); }
void DataDesInitDataLoad() { SND_fn_bDesInitDataLoadSndImpl(); }
void DataDestroyPackageManager() { SND_PackageManager::Destroy(); }
void DataInitDirectories() { InitSndDataImpl(); }
void DataDesInitDirectories() { DesInitSndDataImpl(); }
void DataReleaseRegistry() { SND_ObjectManagerBase::ReleaseInstance(); }

}  // namespace Private
}  // namespace Rulo
