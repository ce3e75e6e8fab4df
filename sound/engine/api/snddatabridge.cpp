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
  SND_tdstEventHead head;
  DataLockGuard guard;
  if (!DataGetEventHead(id, &head)) return nullptr;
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
  event->id = head.ulId;
  event->kind = head.ulKind;
  for (int i = 0; i < 8; ++i) event->words[i] = head.aulWords[i];
  event->dynamic = head.bDynamic;
  event->canalVoice = head.bCanalVoice;
  event->doppler = head.bDoppler;
  event->valid = head.bValid;
  event->positioned = head.bPositioned;
  event->synthesis = head.bSynthesis;
  event->secondPlayArgument = head.lSecondPlayArgument;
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
                                    DataInitDirectories,      DataDesInitDirectories, ReleaseRegistry,
                                    DataInitRegistry};

}  // namespace

const SndDataAccess& DataLoadingAccess() { return kDataLoading; }

}  // namespace Private
}  // namespace Rulo
