// The object factory, the dependency walks, reloads and the public atomic functions.
#include "sound/engine/data/RuloObjectFactory.h"

#include <cstring>

#include "sound/engine/SoundRequestRepository.h"
#include "sound/engine/data/RuloDataCommands.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloExtFile.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/data/SND_PackageManager.h"
#include "sound/engine/data/SndDataDirectories.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace Rulo {

// Builds sound objects from memory or file images, checks that everything they depend on is
// loaded, and reloads or releases them. An image arrives in big-endian form, is copied into memory
// tagged through userData, and has the ids inside it replaced in place by native reference
// indices. From then on ReadBE32 reads the plain fields and ReadRef the references, and mixing the
// two gives wrong values. Every counted reference taken while building must be given back by
// ReleaseEvent or ReleaseResource before the memory is freed. Dependency walks follow the same
// references from object to object under the data lock.
uint32_t ReadRef(const void* base, uint32_t offset) {
  uint32_t index;
  std::memcpy(&index, static_cast<const uint8_t*>(base) + offset, 4);
  return index;
}
// Overwrites an id with an index in the same four bytes. The word cannot be told apart afterwards,
// so each one may be converted only once.
void WriteRef(void* base, uint32_t offset, uint32_t index) {
  std::memcpy(static_cast<uint8_t*>(base) + offset, &index, 4);
}

namespace ResourceLayout {
// Bytes per list element for each resource kind; 0 marks a kind without a list, which the list
// code treats as empty.
uint32_t ElementSize(uint32_t kind) {
  switch (kind) {
    case 2: return 4;
    case 3: return 8;
    case 4: return 16;
    case 5: return 20;
    case 6: return 40;
    case 7: return 28;
    default: return 0;
  }
}
// In a 40-byte element of kind 6 the reference is the last word; in the other lists it comes
// first.
uint32_t ElementRefOffset(uint32_t kind) { return kind == 6 ? 36 : 0; }
uint32_t ListOffsetWord(uint32_t kind) { return kind == 6 ? kListOffset : kContainerListOffset; }
uint32_t ListCountWord(uint32_t kind) {
  switch (kind) {
    case 2: return 0x2C;
    case 5: return 44;
    case 6: return kListCount;
    default: return 0x1C;
  }
}
}  // namespace ResourceLayout

namespace Private {

namespace RL = ResourceLayout;

namespace {

uint32_t EventKind(const uint8_t* event) { return ReadBE32(event, 4); }
uint32_t ResourceKind(const uint8_t* resource) { return ReadBE32(resource, RL::kKind); }
uint32_t ResourceFlags(const uint8_t* resource) { return ReadBE32(resource, RL::kFlags); }
bool IsStreamed(const uint8_t* resource) { return (ResourceFlags(resource) & RL::kFlagStreamed) != 0; }
bool HasPrefetch(const uint8_t* resource) { return (ResourceFlags(resource) & RL::kFlagPrefetch) != 0; }
bool HasSoundData(uint32_t kind) { return kind == 1 || kind == 6; }
// The sound data reference of a sample or multitrack: the memory data, or the prefetch part.
bool HoldsSndDataRef(const uint8_t* resource) { return !IsStreamed(resource) || HasPrefetch(resource); }

void Release(uint32_t index) { UFReleaseRef(index); }

// ---- Events ------------------------------------------------------------------------------------

// The list of kind 12 (offset at 8 from the tail, count at 12); checked against the event's size when
// the event was built.
void EventList(const uint8_t* event, uint32_t& offset, uint32_t& count) {
  offset = ReadBE32(event, 8);
  count = ReadBE32(event, 12);
}

// The offsets here must match the places where the event's references are stored: a missed one
// keeps its object alive, an extra one drops a count that was never taken.
void ReleaseEvent(uint8_t* event) {
  switch (EventKind(event)) {
    case 1:
      Release(ReadRef(event, 8));
      Release(ReadRef(event, 28));
      break;
    case 2: Release(ReadRef(event, 8)); break;
    case 4:
      Release(ReadRef(event, 12));
      Release(ReadRef(event, 8));
      break;
    case 5: case 6: case 7: case 9:
      Release(ReadRef(event, 8));
      Release(ReadRef(event, 24));
      break;
    case 11: Release(ReadRef(event, 16)); break;
    case 12: {
      uint32_t offset = 0, count = 0;
      EventList(event, offset, count);
      // The list offset counts from the end of the event head, so with offset 0 the entries lie at
      // kEventHeadSize, + 4, + 8 and so on.
      for (uint32_t i = 0; i < count; ++i) Release(ReadRef(event, kEventHeadSize + offset + 4 * i));
      break;
    }
    default: break;
  }
}

// ---- Resources ---------------------------------------------------------------------------------

bool ResourceList(const uint8_t* resource, uint32_t& offset, uint32_t& count, uint32_t& stride) {
  const uint32_t kind = ResourceKind(resource);
  stride = RL::ElementSize(kind);
  // No list is a valid result, not a failure, so callers can loop over zero elements.
  if (stride == 0) {
    offset = count = 0;
    return true;
  }
  offset = ReadBE32(resource, RL::ListOffsetWord(kind));
  count = ReadBE32(resource, RL::ListCountWord(kind));
  // The data size is a native word that the builder wrote into the memory head, hence ReadRef
  // although it is no reference.
  const uint64_t dataSize = ReadRef(resource, RL::kDataSize);
  // Summed in 64 bits: a count of 0x20000000 with stride 8 would wrap to 0 in 32 bits and pass.
  return static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * stride <= dataSize;
}

// Where a theme's outro record sits in the image (its first word the outro's reference); 0 for none.
// The record is checked to fit the data and to lie behind the part table.
uint32_t ThemeOutroAt(const uint8_t* resource, bool& valid) {
  // Both no outro and a bad one return 0; only valid tells them apart. The builder refuses a bad
  // one, while the later users just skip it.
  valid = true;
  if (ResourceKind(resource) != 5) return 0;
  const uint32_t outro = ReadBE32(resource, RL::kThemeOutroOffset);
  if (outro == 0xFFFFFFFFu) return 0;
  // The outro offset counts from the start of the part table. Three parts of 20 bytes fill 60, so
  // an outro at 60 is the first that is accepted, provided its four bytes end within the data.
  const uint64_t at = static_cast<uint64_t>(ReadBE32(resource, RL::kContainerListOffset)) + outro;
  // Inside the table it would convert a part's reference a second time.
  const uint64_t table = static_cast<uint64_t>(ReadBE32(resource, RL::ListCountWord(5))) * RL::ElementSize(5);
  if (outro < table || at + 4 > ReadRef(resource, RL::kDataSize)) {
    valid = false;
    return 0;
  }
  return kResourceMemHeadSize + static_cast<uint32_t>(at);
}

// A multilayer's layers name their effect graphs and the graphs their points by offsets into the data:
// every array must fit it.
bool MultiLayerArraysFit(const uint8_t* resource, uint32_t offset, uint32_t count) {
  // Needs a layer list that ResourceList has already accepted, as the layers themselves are read
  // here without a check.
  const uint64_t dataSize = ReadRef(resource, RL::kDataSize);
  const uint8_t* data = resource + kResourceMemHeadSize;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* layer = data + offset + i * 28u;
    const uint64_t graphs = ReadBE32(layer, 8), nbGraphs = ReadBE32(layer, 4);
    // The graph array is checked before any graph in it is read. With 100 bytes of data, graphs at
    // 52 may number two (52 + 48 = 100), but not three.
    if (graphs + nbGraphs * 24 > dataSize) return false;
    for (uint64_t g = 0; g < nbGraphs; ++g) {
      const uint8_t* graph = data + graphs + g * 24;
      if (static_cast<uint64_t>(ReadBE32(graph, 12)) + static_cast<uint64_t>(ReadBE32(graph, 8)) * 8 > dataSize)
        return false;
    }
  }
  return true;
}

// Gives back what SND_fn_bLoadResBinarySnd took: the sound data, the list elements and the outro.
// The reference at kStreamedSndData is left out because it was taken uncounted.
void ReleaseResource(uint8_t* resource) {
  const uint32_t kind = ResourceKind(resource);
  if (HasSoundData(kind)) {
    if (HoldsSndDataRef(resource)) Release(ReadRef(resource, RL::kSndData));
  }
  if (kind >= 2 && kind <= 7) {
    uint32_t offset = 0, count = 0, stride = 0;
    if (ResourceList(resource, offset, count, stride)) {
      const uint32_t at = RL::ElementRefOffset(kind);
      for (uint32_t i = 0; i < count; ++i) Release(ReadRef(resource, kResourceMemHeadSize + offset + i * stride + at));
    }
  }
  bool valid = true;
  const uint32_t outro = ThemeOutroAt(resource, valid);
  if (outro != 0) Release(ReadRef(resource, outro));
}

// ---- Dependency walks ----------------------------------------------------------------------------

enum class Visit { Load, IsLoadedWithFiles, IsLoaded };

// What one walk has seen: each object's walk is made once, so that data naming an object many times
// (an event listing itself, say) costs one visit and not one per path. An object met again while its own
// walk is under way is a cycle, which fails the walk as the depth limit did. A full table only stops
// remembering.
struct WalkState {
  // kWalking is an object whose walk has not returned yet; kWhole and kFailed are final results
  // that later visits reuse.
  enum : uint8_t { kFree, kWalking, kWhole, kFailed };
  static constexpr uint32_t kSlots = 1024;  // a power of two
  uint32_t ids[kSlots];
  uint8_t marks[kSlots] = {};
  uint32_t used = 0;

  // The object's mark, added as kFree when there is room; null when the table is full without it.
  uint8_t* Mark(uint32_t id) {
    // The multiplier is odd, so ids with different low ten bits start at different slots: id 1 at
    // 433, id 2 at 866. Id 1025 starts at 433 as well and moves on to 434.
    for (uint32_t i = (id * 2654435761u) & (kSlots - 1), n = 0; n < kSlots; i = (i + 1) & (kSlots - 1), ++n) {
      // The mark is tested first, because ids holds nothing meaningful in a free slot.
      if (marks[i] != kFree && ids[i] == id) return &marks[i];
      if (marks[i] == kFree) {
        // At most 1023 ids are stored. The slot left free ends the search for an id that is not in
        // the table.
        if (used + 1 >= kSlots) return nullptr;
        ids[i] = id;
        // The slot still reads as free after this, so the caller must set a mark in it at once, as
        // Recurse does.
        ++used;
        return &marks[i];
      }
    }
    return nullptr;
  }
};

bool Recurse(uint32_t id, Visit visit, uint32_t depth, WalkState& walk);
// Starts a walk with a fresh table of about 5 KB on the stack; all deeper levels share it by
// reference.
bool Recurse(uint32_t id, Visit visit) {
  WalkState walk;
  return Recurse(id, visit, 0, walk);
}

// A Load walk asks the handle directly, while the verifying walks go through VerifyIsLoadedIndex
// with the kind's name.
bool Check(uint32_t index, const char* kind, Visit visit) {
  if (visit == Visit::Load) return UnionFriendlyObjectHandle<RULOObject>{index}.IsLoaded();
  return VerifyIsLoadedIndex(index, kind);
}

bool CheckAndWalk(uint32_t index, const char* kind, Visit visit, uint32_t depth, WalkState& walk) {
  if (!Check(index, kind, visit)) return false;
  // Index 0 has no object behind it, so once Check has accepted it there is nothing to follow.
  if (index == 0) return true;
  uint32_t id;
  {
    // RecurseOnce already holds the data lock when it gets here, so the lock has to allow nesting
    // on one thread.
    DataLockGuard guard;
    const ObjectInfo* info = UFInfo(index);
    id = info != nullptr ? info->id : kNullAtomicId;
  }
  return Recurse(id, visit, depth + 1, walk);
}

bool CheckStreamedFile(uint32_t index, Visit visit) {
  // Only a walk that was asked about files looks for the streamed file; the others take it as
  // present.
  if (visit != Visit::IsLoadedWithFiles) return true;
  return EnsureStreamedFileExistsIndex(index);
}

bool WalkEvent(const uint8_t* event, Visit visit, uint32_t depth, WalkState& walk) {
  switch (EventKind(event)) {
    case 1:
      // The two flat checks come first, so a missing rolloff fails the event before its resource
      // is walked.
      return Check(ReadRef(event, 8), "Resource", visit) && Check(ReadRef(event, 28), "Rolloff", visit) &&
             CheckAndWalk(ReadRef(event, 8), "Resource", visit, depth, walk);
    case 2: return CheckAndWalk(ReadRef(event, 8), "Event", visit, depth, walk);
    // These kinds end the walk. The reference at 16 that ReleaseEvent gives back for kind 11 is
    // not followed.
    case 3: case 8: case 10: case 11: return true;
    case 4:
      // The event at 8 is optional, and 0 skips it; the one at 12 is always checked.
      if (ReadRef(event, 8) != 0 && !CheckAndWalk(ReadRef(event, 8), "Event", visit, depth, walk)) return false;
      return CheckAndWalk(ReadRef(event, 12), "Event", visit, depth, walk);
    case 5: case 6: case 7: case 9:
      return Check(ReadRef(event, 8), "Resource", visit) && Check(ReadRef(event, 24), "Rolloff", visit) &&
             CheckAndWalk(ReadRef(event, 8), "Resource", visit, depth, walk);
    case 12: {
      uint32_t offset = 0, count = 0;
      EventList(event, offset, count);
      bool all = true;
      for (uint32_t i = 0; i < count; ++i) {
        // The call stands left of the && so that every entry is visited even after one has failed.
        all = CheckAndWalk(ReadRef(event, kEventHeadSize + offset + 4 * i), "Event", visit, depth, walk) && all;
      }
      return all;
    }
    default: return false;
  }
}

bool WalkSoundData(const uint8_t* resource, Visit visit) {
  const uint32_t ref = ReadRef(resource, RL::kSndData);
  if (!IsStreamed(resource)) return Check(ref, "SndData", visit);
  // A streamed sound without prefetch holds no reference in this word, so there is nothing to
  // check.
  if (HasPrefetch(resource) && !Check(ref, "SndData", visit)) return false;
  // When the prefetch part is as long as the whole sound, playback data is complete in memory and
  // the streamed file is not needed. With 4096 of 4096 bytes the walk ends here; with 4096 of
  // 90000 it goes on to the file.
  if (HasPrefetch(resource) && ReadBE32(resource, RL::kPrefetchLength) == ReadBE32(resource, RL::kDataLength)) {
    return true;
  }
  return CheckStreamedFile(ReadRef(resource, RL::kStreamedSndData), visit);
}

bool WalkResource(const uint8_t* resource, Visit visit, uint32_t depth, WalkState& walk) {
  const uint32_t kind = ResourceKind(resource);
  if (HasSoundData(kind)) return WalkSoundData(resource, visit);
  if (kind == 2 || kind == 4 || kind == 5 || kind == 7) {
    uint32_t offset = 0, count = 0, stride = 0;
    if (!ResourceList(resource, offset, count, stride)) return false;
    bool all = true;
    for (uint32_t i = 0; i < count; ++i) {
      // The reference is the first word of the element in all the kinds that reach this loop, so
      // no element offset is added.
      all = CheckAndWalk(ReadRef(resource, kResourceMemHeadSize + offset + i * stride), "Resource", visit, depth, walk) && all;
    }
    bool valid = true;
    const uint32_t outro = ThemeOutroAt(resource, valid);
    // A theme may name an outro record whose reference is 0, which counts as no outro.
    if (outro != 0 && ReadRef(resource, outro) != 0) {
      all = CheckAndWalk(ReadRef(resource, outro), "Resource", visit, depth, walk) && all;
    }
    return all;
  }
  return true;
}

// Data built from files may name a cycle of events; the walk gives up past this depth.
constexpr uint32_t kMaxWalkDepth = 64;

bool RecurseOnce(uint32_t id, Visit visit, uint32_t depth, WalkState& walk) {
  SND_ObjectManagerBase* manager = ObjManager();
  if (manager == nullptr) return false;
  // Held for the whole descent below this object, since data points into it and must stay valid
  // while its references are read.
  DataLockGuard guard;
  const ObjectInfoHandle handle = manager->GetObjectHandle(id);
  if (!handle || manager->VerifyObject(id, false, false) < 0) return false;
  const uint8_t* data = static_cast<const uint8_t*>(handle.GetObjectInternal());
  // The top four bits of the user data are the object's type.
  switch (handle.GetUserData() & 0xF0000000u) {
    case SND_AtomicType_Event: return WalkEvent(data, visit, depth, walk);
    case SND_AtomicType_Resource: return WalkResource(data, visit, depth, walk);
    case SND_AtomicType_SndData:
    case SND_AtomicType_Project:
    case SND_AtomicType_StreamedSndData:
    case SND_AtomicType_Rolloff: return true;
    default: return false;
  }
}

bool Recurse(uint32_t id, Visit visit, uint32_t depth, WalkState& walk) {
  // The starting object has depth 0, so a chain of 65 objects passes and a 66th fails. This also
  // ends cycles that a full table can no longer notice.
  if (depth > kMaxWalkDepth) return false;
  uint8_t* mark = walk.Mark(id);
  // An object still marked kWalking compares unequal to kWhole and so fails here, which is how a
  // cycle is reported.
  if (mark != nullptr && *mark != WalkState::kFree) return *mark == WalkState::kWhole;
  if (mark != nullptr) *mark = WalkState::kWalking;
  const bool whole = RecurseOnce(id, visit, depth, walk);
  // The table does not move, so the mark found before the walk is still the object's.
  if (mark != nullptr) *mark = whole ? WalkState::kWhole : WalkState::kFailed;
  return whole;
}

// ---- Builders ------------------------------------------------------------------------------------

struct AtomicObjectLoader {
  uint32_t id;
  const uint8_t* payload;
  uint32_t size;
  // object and userData are the caller's own variables. A builder that frees its memory must
  // therefore also set object back to null, or the caller is left with a dangling address.
  void*& object;
  uint32_t& userData;
  uint32_t allocationKind;
  uint32_t type;
};

int32_t LoadEvent(AtomicObjectLoader& l) {
  if (l.size < kEventHeadSize) return kResultFail;
  uint8_t* memory = static_cast<uint8_t*>(MallocAtomic(l.size, l.type, l.userData, l.allocationKind));
  l.object = memory;
  if (memory == nullptr) return kResultOutOfMemory;
  // The event is copied first and then initialised in place, so the source image stays unchanged.
  std::memcpy(memory, l.payload, l.size);
  if (SND_fn_bInitBinEvent(reinterpret_cast<SND_tdstBlockEvent*>(memory), l.size) != 0) return kResultOk;
  // The console kept the refused event's memory; it goes back here.
  FreeAtomicObjectMemory(memory, l.userData);
  l.object = nullptr;
  return kResultFail;
}

int32_t LoadResource(AtomicObjectLoader& l) {
  if (l.size < kResourceDiskHeadSize) return kResultFail;
  const uint32_t dataSize = l.size - kResourceDiskHeadSize;
  // The data moves up by the difference between the memory head and the disk head, so that
  // difference may not exceed the 24 bytes added here.
  uint8_t* memory = static_cast<uint8_t*>(MallocAtomic(l.size + 24, l.type, l.userData, l.allocationKind));
  l.object = memory;
  if (memory == nullptr) return kResultOutOfMemory;
  std::memcpy(memory + kResourceMemHeadSize, l.payload + kResourceDiskHeadSize, dataSize);
  uint8_t diskHead[kResourceDiskHeadSize];
  std::memcpy(diskHead, l.payload, kResourceDiskHeadSize);
  if (SND_fn_bLoadResBinarySnd(diskHead, memory, nullptr, memory + kResourceMemHeadSize, dataSize)) {
    // A streamed sound is named by the resource's own id, through a reference that is not counted.
    if (HasSoundData(ResourceKind(memory)) && IsStreamed(memory)) {
      WriteRef(memory, RL::kStreamedSndData, SND_GetSndDataReference(l.id, false).m_index);
    }
    return kResultOk;
  }
  FreeAtomicObjectMemory(memory, l.userData);
  l.object = nullptr;
  return kResultFail;
}

int32_t LoadMemorySoundData(AtomicObjectLoader& l) {
  void* memory = MallocAtomic(l.size, SND_AtomicType_SndData, l.userData, l.allocationKind);
  l.object = memory;
  if (memory == nullptr) return kResultOutOfMemory;
  std::memcpy(memory, l.payload, l.size);
  return kResultOk;
}

int32_t LoadProjectSettings(AtomicObjectLoader& l) {
  if (l.size < kProjectHeadSize) return kResultFail;
  const uint32_t dataOffset = ReadBE32(l.payload, 148);
  // Both bounds are needed: they keep the two subtractions below from wrapping.
  if (dataOffset < kProjectHeadSize || dataOffset > l.size) return kResultFail;
  // The gap between the head and the data is dropped. With the data 32 bytes behind the head and
  // 100 bytes long, the object takes kProjectHeadSize + 100 bytes.
  const uint32_t memorySize = l.size - (dataOffset - kProjectHeadSize);
  uint8_t* memory = static_cast<uint8_t*>(MallocAtomic(memorySize, SND_AtomicType_Project, l.userData, l.allocationKind));
  l.object = memory;
  if (memory == nullptr) return kResultOutOfMemory;
  std::memcpy(memory, l.payload, kProjectHeadSize);
  std::memcpy(memory + kProjectHeadSize, l.payload + dataOffset, l.size - dataOffset);
  const int32_t result = SND_LoadProject(memory, memorySize);
  if (result >= 0) return result;
  FreeAtomicObjectMemory(memory, l.userData);
  l.object = nullptr;
  return result;
}

// A curve with no points loads (its attenuation is 0 dB); a points table that does not fit the object
// is refused.
int32_t LoadRolloff(AtomicObjectLoader& l) {
  if (l.size < kRolloffHeadSize) return kResultFail;
  const uint64_t offset = ReadBE32(l.payload, 0);
  const uint64_t count = ReadBE32(l.payload, 4);
  // The offset counts from the end of the rolloff head, and each point takes 8 bytes. The 64-bit
  // values keep a huge count from wrapping past the test.
  if (count != 0 && kRolloffHeadSize + offset + count * 8 > l.size) return kResultFail;
  // The attenuation searches the points by distance: they must be numbers in increasing order.
  float previous = -__builtin_inff();
  for (uint64_t k = 0; k < count; ++k) {
    const uint32_t bits = ReadBE32(l.payload, static_cast<uint32_t>(kRolloffHeadSize + offset + k * 8));
    float distance;
    std::memcpy(&distance, &bits, 4);
    // Written as a negated >= so that NaN, which compares false, is refused too. Equal distances
    // pass: 1, 5, 5, 20 loads, while 1, 5, 3 does not.
    if (!(distance >= previous)) return kResultFail;
    previous = distance;
  }
  void* memory = MallocAtomic(l.size, l.type, l.userData, l.allocationKind);
  l.object = memory;
  if (memory == nullptr) return kResultOutOfMemory;
  // The points are checked but not converted, so they stay big-endian in memory.
  std::memcpy(memory, l.payload, l.size);
  return kResultOk;
}

void StopOnUnload(uint32_t id, uint32_t type, int32_t reload) {
  DataLoadHooks& hooks = GetDataLoadHooks();
  if (hooks.stopOnAtomicUnload != nullptr) hooks.stopOnAtomicUnload(id, type, reload);
}

}  // namespace

// ---- Resource heads (least form of the playback side) ----------------------------------------------

bool SND_fn_bLoadResBinarySnd(const uint8_t* diskHead, uint8_t* memory, void*, uint8_t* data, uint32_t dataSize) {
  const uint32_t kind = ReadBE32(diskHead, RL::kKind);
  // The kind also indexes the hook table just below, so the range test must come first.
  if (kind < 1 || kind > 9) return false;
  // A hook for the kind replaces the whole default build, including the taking of references.
  if (GetDataLoadHooks().loadResourceKind[kind] != nullptr)
    return GetDataLoadHooks().loadResourceKind[kind](diskHead, memory, data, dataSize);
  std::memcpy(memory, diskHead, kResourceDiskHeadSize);
  std::memset(memory + kResourceDiskHeadSize, 0, kResourceMemHeadSize - kResourceDiskHeadSize);
  // Must be written before ResourceList and ThemeOutroAt run, as both measure against it.
  WriteRef(memory, RL::kDataSize, dataSize);
  uint32_t offset = 0, count = 0, stride = 0;
  if (!ResourceList(memory, offset, count, stride)) return false;
  // Everything is checked before the first reference is taken, so a refusal has nothing to give back.
  bool outroValid = true;
  const uint32_t outroAt = ThemeOutroAt(memory, outroValid);
  if (!outroValid) return false;
  if (kind == 7 && !MultiLayerArraysFit(memory, offset, count)) return false;
  const uint32_t soundData = ReadBE32(diskHead, RL::kSndData);
  if (HasSoundData(kind)) {
    // Cleared first, so that a streamed sound without prefetch does not keep a raw id where an
    // index is expected.
    WriteRef(memory, RL::kSndData, 0);
    if (HoldsSndDataRef(memory)) WriteRef(memory, RL::kSndData, SND_GetSndDataReference(soundData, true).m_index);
  }
  if (stride != 0) {
    const uint32_t at = RL::ElementRefOffset(kind);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* element = memory + kResourceMemHeadSize + offset + i * stride + at;
      // The element still holds the big-endian id at this point; the next line replaces it with an
      // index, to a rolloff for kind 6 and to a resource otherwise.
      const uint32_t id = ReadBE32(element, 0);
      WriteRef(element, 0, kind == 6 ? SND_GetRolloffReference(id).m_index : SND_GetResourceReference(id).m_index);
    }
  }
  if (outroAt != 0) WriteRef(memory, outroAt, SND_GetResourceReference(ReadBE32(memory, outroAt)).m_index);
  if (kind == 4) {
    // A random starts with no choice made: reset pending, last choice and element none (-2), every
    // element still to choose in the first cycle.
    const uint32_t state[6] = {1, 0xFFFFFFFEu, 0xFFFFFFFEu, count, 1, 0};
    for (uint32_t i = 0; i < 6; ++i) WriteRef(memory, RL::kRandomState + 4 * i, state[i]);
  }
  return true;
}

// ---- Memory ------------------------------------------------------------------------------------------

void* MallocAtomic(uint32_t size, uint32_t type, uint32_t& userData, uint32_t allocationKind) {
  // The user data keeps the type in its top four bits and the kind of memory in its lowest two.
  // Type bits 0x30000000 with allocation kind 1, for example, give 0x30000003.
  const uint32_t typeBits = type & 0xF0000000u;
  if (allocationKind == 1) {
    userData = typeBits | 3u;
    return RuloExt::Memory::Alloc(size, 4, RuloExt::Memory::kMemoryTypeMem2);
  }
  userData = typeBits;
  if (allocationKind == 2) return RuloExt::Memory::Alloc(size, 0);
  // An unknown allocation kind returns null like an exhausted heap, so the builders report it as
  // out of memory.
  return nullptr;
}

void FreeAtomicObjectMemory(void* data, uint32_t userData) {
  // Low bits 1 mark memory that is not given back here.
  if ((userData & 3u) == 1u) return;
  if ((userData & 3u) == 3u) {
    // The alignment and memory type must repeat those used in MallocAtomic for the same low bits.
    RuloExt::Memory::Free(data, 4, RuloExt::Memory::kMemoryTypeMem2);
  } else {
    RuloExt::Memory::Free(data, 0);
  }
}

// ---- Building --------------------------------------------------------------------------------------

namespace {
// Payload bytes of the last image handed to LoadObjectFromMemory. It is set before the build, so
// it also holds after a failed one; an image too short for a header leaves 0.
uint32_t g_ulLastLoadedSize = 0;
}  // namespace

uint32_t LastLoadedObjectSize() { return g_ulLastLoadedSize; }

int32_t LoadObjectFromMemory(uint32_t id, const void* data, uint32_t size, void*& object, uint32_t& userData) {
  object = nullptr;
  g_ulLastLoadedSize = 0;
  if (data == nullptr || size < kObjectHeaderSize) return kResultInvalidArg;
  g_ulLastLoadedSize = size - kObjectHeaderSize;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  AtomicObjectLoader loader{id, bytes + kObjectHeaderSize, size - kObjectHeaderSize, object, userData,
                            ReadBE32(bytes, 36), ReadBE32(bytes, 32)};
  // The whole type word must match, not just its top four bits, so a header with stray low bits is
  // refused.
  switch (loader.type) {
    case SND_AtomicType_Event: return LoadEvent(loader);
    case SND_AtomicType_Resource: return LoadResource(loader);
    case SND_AtomicType_SndData: return LoadMemorySoundData(loader);
    case SND_AtomicType_Project: return LoadProjectSettings(loader);
    case SND_AtomicType_Rolloff: return LoadRolloff(loader);
    default: return kResultFail;
  }
}

int32_t LoadObjectFromFile(uint32_t id, void*& object, uint32_t& userData) {
  object = nullptr;
  sndCString name;
  SND_GetAtomicObjectFileName(id, false, true, name);
  const SndFileHandle file = SND_fn_hOpenFileReadSnd(name);
  if (file == SndInvalidFile()) return kResultFail;
  const uint32_t size = SND_fn_ulGetFileSize(file);
  // An empty file still asks for one byte, so that null can only mean a failed allocation. The
  // header size test in LoadObjectFromMemory then refuses it.
  void* buffer = RuloExt::Memory::Alloc(size != 0 ? size : 1, 0);
  if (buffer == nullptr) {
    SND_fn_vCloseFileSnd(file);
    return kResultOutOfMemory;
  }
  // A short read counts as a failure, since the rest of the buffer would be uninitialised.
  if (SND_fn_ulReadFileSnd(file, size, buffer, nullptr) < size) {
    SND_fn_vCloseFileSnd(file);
    RuloExt::Memory::Free(buffer, 0);
    return kResultFail;
  }
  SND_fn_vCloseFileSnd(file);
  const int32_t result = LoadObjectFromMemory(id, buffer, size, object, userData);
  // The builders copy what they keep, so the file image can go whether or not the build succeeded.
  RuloExt::Memory::Free(buffer, 0);
  return result;
}

int32_t RuloLoadObject(uint32_t id, const void* data, uint32_t size, void*& object, uint32_t& userData) {
  return data != nullptr ? LoadObjectFromMemory(id, data, size, object, userData)
                         : LoadObjectFromFile(id, object, userData);
}

int32_t SND_GetAtomicObjectFileName(uint32_t id, bool streamed, bool resolve, sndCString& name) {
  char bare[256];
  // The project is named by its id in every loading mode. Id 0x1234 becomes 00001234.bao, or
  // 00001234.sbao when streamed; in mode 3 the other objects take their name from the package
  // instead.
  if (id == kProjectAtomicId || SND_GetProjectLoadingModeInternal() != 3) {
    SndQuor::StrFormat::snprintf(bare, sizeof bare, streamed ? "%08x.sbao" : "%08x.bao", id);
  } else {
    const sndCString packaged = SND_GetStreamedPackageFileName(id);
    SND_fn_vStrncpy(bare, packaged, sizeof bare);
  }
  if (resolve) {
    // Resolution keeps size - 2 characters: 257 keeps every name of up to 255.
    char resolved[257];
    SND_fn_vResolveFileName(bare, resolved, 257);
    name = resolved;
  } else {
    name = bare;
  }
  return 1;
}

uint32_t SND_GetAtomicObjectType(const SNDObjectHandlePriv& handle) { return handle.GetUserData() & 0xF0000000u; }

bool IsSoftReloadPossible(const void* current, const void* fresh, uint32_t length,
                          const _SND_tdstValidDataAddress* ranges, uint32_t rangeCount) {
  const uint8_t* a = static_cast<const uint8_t*>(current);
  const uint8_t* b = static_cast<const uint8_t*>(fresh);
  for (uint32_t offset = 0; offset < length; ++offset) {
    if (a[offset] == b[offset]) continue;
    bool allowed = false;
    // Ranges are half open: {8, 12} lets bytes 8 to 11 differ, and {0, 0} lets none.
    for (uint32_t r = 0; r < rangeCount && !allowed; ++r) allowed = ranges[r].first <= offset && offset < ranges[r].end;
    if (!allowed) return false;
  }
  return true;
}

bool SND_VerifyAtomicDependencies(uint32_t id, bool checkStreamedFiles) {
  return Recurse(id, checkStreamedFiles ? Visit::IsLoadedWithFiles : Visit::IsLoaded);
}

// ---- Private functions ------------------------------------------------------------------------------

SNDObjectHandlePriv SND_LoadAtomicObjectImpl(uint32_t id, const void* data, uint32_t size) {
  SND_ObjectManagerBase* manager = ObjManager();
  if (manager == nullptr) return SNDObjectHandlePriv();
  return SNDObjectHandlePriv(manager->LoadObject(id, data, size));
}

int32_t SND_ReloadAtomicObjectImpl(uint32_t id, const void* data, uint32_t size) {
  // The project is not reloaded this way; the call reports 1 and leaves it as it is.
  if (id == kProjectAtomicId) return 1;
  SND_ObjectManagerBase* manager = ObjManager();
  return manager != nullptr ? manager->ReloadObject(id, data, size) : kResultFail;
}

SNDObjectHandlePriv SND_GetAtomicObjectImpl(uint32_t id) {
  SND_ObjectManagerBase* manager = ObjManager();
  if (manager == nullptr) return SNDObjectHandlePriv();
  return SNDObjectHandlePriv(manager->GetObjectHandle(id));
}

int32_t SND_UnloadAtomicObjectImpl(uint32_t id) {
  SND_ObjectManagerBase* manager = ObjManager();
  return manager != nullptr ? manager->UnloadObject(id) : kResultUnknownId;
}

bool SND_IsLoadedAtomicObjectImpl(uint32_t id, bool verifyDependencies, bool checkStreamedFiles) {
  SND_ObjectManagerBase* manager = ObjManager();
  return manager != nullptr && manager->VerifyObject(id, verifyDependencies, checkStreamedFiles) >= 0;
}

bool SND_fn_bInitDataLoadSnd_Atomic() { return true; }
bool SND_fn_bDesInitDataLoadSnd_Atomic() { return true; }

int32_t SND_fn_vReloadDataForLanguageChange_Atomic() {
  SND_ObjectManagerBase* manager = ObjManager();
  if (manager == nullptr) return 0;
  // The ids are gathered under the lock and the reloads run afterwards, so no iterator is live
  // while objects are being replaced.
  RuloVector<uint32_t> resources;
  {
    DataLockGuard guard;
    for (SND_ObjectManagerBase::const_iterator it = manager->begin(); it != manager->end(); ++it) {
      if (it.IsLoaded() && (it.GetUserData() & 0xF0000000u) == SND_AtomicType_Resource) resources.PushBack(it.GetObjectId());
    }
  }
  for (uint32_t i = 0; i < resources.Size(); ++i) ReloadResourceForLanguageChange(resources[i]);
  return 0;
}

ObjectHandle<SndData> GetSndDataForResource(const ObjectHandle<_tdstBlockResourceMem>& resource) {
  DataLockGuard guard;
  const uint8_t* head = reinterpret_cast<const uint8_t*>(resource.GetNativePtr());
  // Gives an empty handle for kinds without sound data and for streamed sounds without prefetch,
  // whose word holds no reference.
  if (head == nullptr || !HasSoundData(ResourceKind(head)) || !HoldsSndDataRef(head)) return ObjectHandle<SndData>();
  return ObjectHandle<SndData>(ReadRef(head, RL::kSndData));
}

void ReloadResourceForLanguageChange(uint32_t id) {
  SND_ObjectManagerBase* manager = ObjManager();
  if (manager == nullptr) return;
  const ObjectHandle<_tdstBlockResourceMem> resource(manager->GetObjectHandle(id));
  uint8_t* head = reinterpret_cast<uint8_t*>(resource.GetNativePtr());
  // Only resources flagged as localised are touched; all others keep their data through a language
  // change.
  if (head == nullptr || (ResourceFlags(head) & RL::kFlagLocalised) == 0) return;
  // The stop hook runs for the resource and its loaded sound data before either is replaced, while
  // the old data is still in place.
  StopOnUnload(id, SND_AtomicType_Resource, 0);
  const ObjectHandle<SndData> soundData = GetSndDataForResource(resource);
  if (soundData && soundData.IsLoaded()) StopOnUnload(soundData.GetObjectId(), SND_AtomicType_SndData, 0);
  const uint32_t kind = ResourceKind(head);
  if (kind == 1 && soundData) {
    // The sound data is reloaded ahead of the resource that refers to it.
    manager->ReloadObject(soundData.GetObjectId(), nullptr, 0);
  } else if (kind == 6 && HoldsSndDataRef(head)) {
    DataLockGuard guard;
    Release(ReadRef(head, RL::kSndData));
    // With the word at 0, a later ReleaseResource on this head cannot give the same reference back
    // a second time.
    WriteRef(head, RL::kSndData, 0);
  }
  manager->ReloadObject(id, nullptr, 0);
}

}  // namespace Private

// ---- The factory ----------------------------------------------------------------------------------

void* RuloObjectFactory::LoadObject(uint32_t id, uint32_t& userData) {
  void* object = nullptr;
  int32_t result;
  if (m_pending.data != nullptr && m_pending.id == id) {
    const PendingLoadRecord pending = m_pending;
    // The record is taken out before the build starts, so it serves one load only. A record for
    // another id stays pending, and this object comes from its file.
    m_pending = PendingLoadRecord();
    result = Private::LoadObjectFromMemory(id, pending.data, pending.size, object, userData);
  } else {
    result = Private::LoadObjectFromFile(id, object, userData);
  }
  return result < 0 ? nullptr : object;
}

void RuloObjectFactory::UnloadObject(uint32_t id, void* object, uint32_t userData, ObjectManagerUnloadType kind) {
  if ((userData & 3u) == 1u) return;
  const uint32_t type = userData & 0xF0000000u;
  // The stop hook runs for a plain unload and for the old object of a hard reload, which it tells
  // apart by its last argument, 0 or 1.
  if (kind == kUnloadPlain || kind == kUnloadHardReloadOld) Private::StopOnUnload(id, type, kind == kUnloadHardReloadOld ? 1 : 0);
  Private::DataLoadHooks& hooks = Private::GetDataLoadHooks();
  if (type == SND_AtomicType_Event && object != nullptr) {
    // The references are read out of the object, so they must be given back before its memory is
    // freed at the end.
    DataLockGuard guard;
    Private::ReleaseEvent(static_cast<uint8_t*>(object));
  } else if (type == SND_AtomicType_Resource && object != nullptr) {
    {
      DataLockGuard guard;
      Private::ReleaseResource(static_cast<uint8_t*>(object));
    }
    // Called after the lock's scope has closed, with the object's memory still allocated.
    if (hooks.unloadResource != nullptr) hooks.unloadResource(static_cast<_tdstBlockResourceMem*>(object));
  } else if (type == SND_AtomicType_SndData) {
    if (hooks.unloadSndData != nullptr) hooks.unloadSndData(static_cast<SndData*>(object));
  }
  Private::FreeAtomicObjectMemory(object, userData);
}

int32_t RuloObjectFactory::SoftReloadObject(uint32_t, void* current, void* fresh, uint32_t userData) {
  if (current == nullptr || fresh == nullptr) return kResultFail;
  const uint8_t* a = static_cast<const uint8_t*>(current);
  const uint8_t* b = static_cast<const uint8_t*>(fresh);
  switch (userData & 0xF0000000u) {
    case SND_AtomicType_Event: {
      if (Private::EventKind(a) != Private::EventKind(b)) return kResultFail;
      // An empty range, so the two event heads must be the same byte for byte.
      const Private::_SND_tdstValidDataAddress none{0, 0};
      if (!Private::IsSoftReloadPossible(a, b, kEventHeadSize, &none, 1)) return kResultFail;
      std::memcpy(current, fresh, kEventHeadSize);
      return kResultOk;
    }
    case SND_AtomicType_Resource: {
      const uint32_t kind = Private::ResourceKind(a);
      if (kind != Private::ResourceKind(b)) return kResultFail;
      static const uint32_t kLengths[10] = {16, 152, 52, 40, 64, 80, 96, 28, 20, 92};
      // Bytes compared at the start of the head, by kind; a kind outside the table compares 16.
      const uint32_t length = kind < 10 ? kLengths[kind] : 16;
      // Bytes 8 to 11, the one word in the compared part that may differ.
      const Private::_SND_tdstValidDataAddress flags{8, 12};
      if (!Private::IsSoftReloadPossible(a, b, length, &flags, 1)) return kResultFail;
      // The console copied list counts and the data size that it had not compared; the current data
      // must still hold the lists the copied head describes, so those words must match as well.
      const Private::_SND_tdstValidDataAddress none{0, 0};
      if (!Private::IsSoftReloadPossible(a + 12, b + 12, 24, &none, 1) ||
          !Private::IsSoftReloadPossible(a + 128, b + 128, 24, &none, 1)) {
        return kResultFail;
      }
      // Only the head is replaced: the current object keeps its own data block, which is why the
      // words describing its lists had to match.
      std::memcpy(current, fresh, kResourceMemHeadSize);
      return kResultOk;
    }
    case SND_AtomicType_Rolloff: return kResultNotImpl;
    default: return kResultFail;
  }
}

// This walk only asks whether the objects named are loaded and does not look for streamed files.
bool RuloObjectFactory::LoadDependencies(uint32_t id) { return Private::Recurse(id, Private::Visit::Load); }

}  // namespace Rulo
