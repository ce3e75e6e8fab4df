// The data side of the interface layer's data-access table.
#include "sound/engine/data/SndDataBridge.h"

#include "platform/host/bytes.h"

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/data/SNDObjectHandle.h"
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

uint32_t DataTakeEntry(uint32_t id) { return SND_GetReferenceIndex(id, true); }

void DataReleaseEntry(uint32_t entry) { UFReleaseRef(entry); }

bool DataGetEventHead(uint32_t id, SND_tdstEventHead* head) {
  SND_ObjectManagerBase* manager = ObjManager();
  if (manager == nullptr) return false;
  DataLockGuard guard;
  const ObjectInfoHandle handle = manager->GetObjectHandleNoCreate(id);
  const uint8_t* event = static_cast<const uint8_t*>(handle.GetObjectInternal());
  if (event == nullptr || (handle.GetUserData() & 0xF0000000u) != SND_AtomicType_Event) return false;
  host::ByteReader r(event, kEventHeadSize, host::Endian::kBig);
  r.Skip(4);
  head->ulId = id;
  head->ulKind = r.U32();
  for (uint32_t& word : head->aulWords) word = r.U32();
  head->bDynamic = r.U32();
  head->bCanalVoice = r.U32();
  head->bDoppler = r.U32();
  head->bValid = r.U32();
  head->bPositioned = r.U32();
  head->bSynthesis = r.U32();
  head->lSecondPlayArgument = r.S32();
  // The reference words of each kind hold entry indices in the image.
  constexpr uint32_t kWordsOffset = 8;
  auto resolve = [&](uint32_t word) { head->aulWords[word] = IdOf(ReadRef(event, kWordsOffset + 4 * word)); };
  switch (head->ulKind) {
    case 1:  // play: the resource and the rolloff
      resolve(0);
      resolve(5);
      break;
    case 2:  // stop: the event
      resolve(0);
      break;
    case 4:  // stop and go: the two events
      resolve(0);
      resolve(1);
      break;
    case 5:
    case 6:
    case 7:
    case 9:  // play with game coefficients: the resource and the rolloff
      resolve(0);
      resolve(4);
      break;
    case 11:  // switch: the default event
      resolve(2);
      break;
    default:
      break;
  }
  return true;
}

uint32_t DataGetEventTail(uint32_t id, uint32_t* out, uint32_t capacity) {
  SND_ObjectManagerBase* manager = ObjManager();
  if (manager == nullptr) return 0;
  DataLockGuard guard;
  const ObjectInfoHandle handle = manager->GetObjectHandleNoCreate(id);
  const uint8_t* event = static_cast<const uint8_t*>(handle.GetObjectInternal());
  const ObjectInfo* info = handle.GetObjectInfo();
  if (event == nullptr || info == nullptr || (handle.GetUserData() & 0xF0000000u) != SND_AtomicType_Event ||
      info->size < kEventHeadSize)
    return 0;
  const uint64_t tailSize = info->size - kEventHeadSize;
  const uint32_t kind = ReadBE32(event, 4);
  // The table (offset from the tail, count) and the size of one entry.
  uint64_t offset = 0, count = 0, entryBytes = 0;
  if (kind == 11) {
    offset = ReadBE32(event, 20);
    count = ReadBE32(event, 24);
    entryBytes = 12;
  } else if (kind == 12) {
    offset = ReadBE32(event, 8);
    count = ReadBE32(event, 12);
    entryBytes = 4;
  }
  if (count == 0 || offset + count * entryBytes > tailSize) return 0;
  const uint32_t at = kEventHeadSize + static_cast<uint32_t>(offset);
  const uint32_t words = static_cast<uint32_t>(kind == 11 ? count * 3 : count);
  for (uint32_t i = 0; i < words && i < capacity; ++i) {
    // A switch keeps raw ids and values; the multi-event's list holds references since its load.
    out[i] = kind == 11 ? ReadBE32(event, at + 4 * i) : IdOf(ReadRef(event, at + 4 * i));
  }
  return words;
}

int32_t DataAreDependenciesLoaded(uint32_t id) { return SND_IsLoadedAtomicObjectImpl(id, true, true) ? 1 : 0; }
void DataStopLoadingThread() { SND_fn_vStopPackageLoadingThread(); }
void DataDesInitDataLoad() { SND_fn_bDesInitDataLoadSndImpl(); }
void DataDestroyPackageManager() { SND_PackageManager::Destroy(); }
void DataInitDirectories() { InitSndDataImpl(); }
void DataDesInitDirectories() { DesInitSndDataImpl(); }
void DataReleaseRegistry() { SND_ObjectManagerBase::ReleaseInstance(); }
void DataInitRegistry() { SND_ObjectManagerBase::Instance(); }

}  // namespace Private
}  // namespace Rulo
