// The data-access table over the sound engine's data loading. Events are handed out as copies of their
// 68-byte heads with the references turned back into atomic ids; a copy lives until the registry is
// released, so a pointer taken by a request stays readable after its event unloads.
#include <new>

#include "sound/engine/RuloContainers.h"
#include "sound/engine/api/snddataaccess.h"
#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/data/SndDataBridge.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace Rulo {
namespace Private {

namespace {

RuloHashMap<uint32_t, SND_tdstBlockEvent*>& EventCopies() {
  static RuloHashMap<uint32_t, SND_tdstBlockEvent*> copies(257);
  return copies;
}
// Every copy, for freeing them all at once.
RuloVector<SND_tdstBlockEvent*>& EventCopyList() {
  static RuloVector<SND_tdstBlockEvent*> list;
  return list;
}

const SND_tdstBlockEvent* GetEvent(uint32_t id) {
  uint32_t words[17];
  DataLockGuard guard;
  if (!DataGetEventWords(id, words)) return nullptr;
  SND_tdstBlockEvent** slot = EventCopies().Find(id);
  if (slot == nullptr) {
    void* memory = RuloExt::Memory::Alloc(sizeof(SND_tdstBlockEvent), alignof(SND_tdstBlockEvent));
    if (memory == nullptr) return nullptr;
    SND_tdstBlockEvent* copy = new (memory) SND_tdstBlockEvent();
    if (!EventCopyList().PushBack(copy) || (slot = EventCopies().InternalInsert(id, copy)) == nullptr) {
      if (EventCopyList().Size() != 0 && EventCopyList()[EventCopyList().Size() - 1] == copy) {
        EventCopyList().Erase(EventCopyList().Size() - 1);
      }
      RuloExt::Memory::Free(memory, alignof(SND_tdstBlockEvent));
      return nullptr;
    }
  }
  SND_tdstBlockEvent* event = *slot;
  event->id = words[0];
  event->kind = words[1];
  for (int i = 0; i < 8; ++i) event->words[i] = words[2 + i];
  event->dynamic = words[10];
  event->canalVoice = words[11];
  event->doppler = words[12];
  event->valid = words[13];
  event->positioned = words[14];
  event->synthesis = words[15];
  event->secondPlayArgument = static_cast<int32_t>(words[16]);
  return event;
}

void FreeEventCopies() {
  DataLockGuard guard;
  RuloVector<SND_tdstBlockEvent*>& list = EventCopyList();
  for (uint32_t i = 0; i < list.Size(); ++i) RuloExt::Memory::Free(list[i], alignof(SND_tdstBlockEvent));
  list.Resize(0);
  EventCopies().Free();
}

void ReleaseRegistry() {
  FreeEventCopies();
  DataReleaseRegistry();
}

const SndDataAccess kDataLoading = {DataIsProjectInitialised, GetEvent, DataAreDependenciesLoaded,
                                    DataStopLoadingThread,    DataDesInitDataLoad, DataDestroyPackageManager,
                                    DataInitDirectories,      DataDesInitDirectories, ReleaseRegistry};

}  // namespace

const SndDataAccess& DataLoadingAccess() { return kDataLoading; }

}  // namespace Private
}  // namespace Rulo
