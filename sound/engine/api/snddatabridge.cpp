// The data-access table over the sound engine's data loading. Events are handed out as copies of their
// 68-byte heads with the references turned back into atomic ids, and of the tables of their switches
// and lists; a copy lives until the registry is released, so a pointer taken by a request stays
// readable after its event unloads.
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
// The tails of the copies (word 0 of a block is its capacity in words, the tail follows). A block that a
// reloaded event outgrows stays until the registry is released, like the copies.
RuloVector<uint32_t*>& TailBlocks() {
  static RuloVector<uint32_t*> blocks;
  return blocks;
}

// Points the copy's tail at the event's table or list, in a block of its own; null without one.
void CopyTail(uint32_t id, SND_tdstBlockEvent* event) {
  const uint32_t words = DataGetEventTail(id, nullptr, 0);
  uint32_t* block = event->tail != nullptr ? const_cast<uint32_t*>(event->tail) - 1 : nullptr;
  if (words == 0) {
    event->tail = nullptr;
    return;
  }
  if (block == nullptr || block[0] < words) {
    if (words > 0x3FFFFFFEu) {
      event->tail = nullptr;
      return;
    }
    block = static_cast<uint32_t*>(RuloExt::Memory::Alloc(4 * (words + 1), 4));
    if (block == nullptr || !TailBlocks().PushBack(block)) {
      RuloExt::Memory::Free(block, 4);
      event->tail = nullptr;
      return;
    }
    block[0] = words;
  }
  DataGetEventTail(id, block + 1, words);
  event->tail = block + 1;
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
  CopyTail(id, event);
  return event;
}

void FreeEventCopies() {
  DataLockGuard guard;
  RuloVector<SND_tdstBlockEvent*>& list = EventCopyList();
  for (uint32_t i = 0; i < list.Size(); ++i) RuloExt::Memory::Free(list[i], alignof(SND_tdstBlockEvent));
  list.Resize(0);
  EventCopies().Free();
  RuloVector<uint32_t*>& blocks = TailBlocks();
  for (uint32_t i = 0; i < blocks.Size(); ++i) RuloExt::Memory::Free(blocks[i], 4);
  blocks.Resize(0);
}

void ReleaseRegistry() {
  FreeEventCopies();
  DataReleaseRegistry();
}

const SndDataAccess kDataLoading = {DataIsProjectInitialised, GetEvent, DataAreDependenciesLoaded,
                                    DataStopLoadingThread,    DataDesInitDataLoad, DataDestroyPackageManager,
                                    DataInitDirectories,      DataDesInitDirectories, ReleaseRegistry,
                                    DataInitRegistry,         DataTakeEntry, DataReleaseEntry};

}  // namespace

const SndDataAccess& DataLoadingAccess() { return kDataLoading; }

}  // namespace Private
}  // namespace Rulo
