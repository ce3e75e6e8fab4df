// The atomic object registry, its handles and the data lock.
#include "sound/engine/data/RuloObjectManager.h"

#include <new>

#include "sound/engine/RuloCommandScheduler.h"
#include "sound/engine/data/RuloExtError.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace Rulo {

namespace {
// Handles and iterators read this pointer directly rather than call Instance(), so using or
// dropping one never creates the registry, and they become harmless no-ops once it is null.
SND_ObjectManagerBase* g_pObjectManager = nullptr;
int32_t g_ObjectManagerInstances = 0;
SndQuor::BlockingLock* g_RuloDataLocker = nullptr;

// An entry's counts word packs two counters: the low 8 bits hold explicit loads, the upper 24 hold
// references. One load and two handles read 0x201. The object stays in memory while either part is
// non-zero, and the slot is recycled when the whole word reaches 0.
constexpr uint32_t kMaxLoads = 0xFFu;
constexpr uint32_t kMaxRefs = 0xFFFFFFu;
}  // namespace

// A no-op while no lock exists, that is before Instance() has made one and after ReleaseInstance()
// has destroyed it.
void RuloDataLock() {
  if (g_RuloDataLocker != nullptr) g_RuloDataLocker->Lock();
}
void RuloDataUnLock() {
  if (g_RuloDataLocker != nullptr) g_RuloDataLocker->Unlock();
}

SND_ObjectManagerBase* ObjManager() { return SND_ObjectManagerBase::Instance(); }

// Fills slot 0 with an empty entry that is never handed out, so index 0 can mean "not found" in
// FindIndex and "null handle" in ObjectInfoHandle.
SND_ObjectManagerBase::SND_ObjectManagerBase() { m_entries.PushBack(ObjectInfo()); }
SND_ObjectManagerBase::~SND_ObjectManagerBase() = default;

SND_ObjectManagerBase* SND_ObjectManagerBase::Instance() {
  if (g_pObjectManager != nullptr) return g_pObjectManager;
  if (g_ObjectManagerInstances != 0) return nullptr;
  void* lockMemory = RuloExt::Memory::Alloc(sizeof(SndQuor::BlockingLock), 4);
  if (lockMemory == nullptr) return nullptr;
  // The lock has to exist before the registry is built, because the guard below and the registry's
  // own methods take it.
  g_RuloDataLocker = new (lockMemory) SndQuor::BlockingLock();
  void* memory = RuloExt::Memory::Alloc(sizeof(SND_ObjectManagerBase), 4);
  if (memory == nullptr) {
    g_RuloDataLocker->~BlockingLock();
    RuloExt::Memory::Free(lockMemory, 4);
    g_RuloDataLocker = nullptr;
    return nullptr;
  }
  {
    DataLockGuard guard;
    g_pObjectManager = new (memory) SND_ObjectManagerBase();
  }
  ++g_ObjectManagerInstances;
  return g_pObjectManager;
}

// The console left the objects still in memory behind; here their memory goes back with the registry.
void SND_ObjectManagerBase::ReleaseInstance() {
  SND_ObjectManagerBase* manager = g_pObjectManager;
  if (manager != nullptr) {
    RuloDataLock();
    // Memory is freed directly instead of through the factory's UnloadObject, so no reference
    // counts are walked while the table is being torn down. Slot 0 holds no object and is skipped.
    for (uint32_t i = 1; i < manager->m_entries.Size(); ++i) {
      ObjectInfo& entry = manager->m_entries[i];
      if (entry.data != nullptr) Private::FreeAtomicObjectMemory(entry.data, entry.userData);
      entry.data = nullptr;
    }
    manager->~SND_ObjectManagerBase();
    RuloExt::Memory::Free(manager, 4);
    g_pObjectManager = nullptr;
    --g_ObjectManagerInstances;
    // The lock is still held here, so it is released through a local copy and the global is
    // cleared before the lock is destroyed. From then on RuloDataLock does nothing.
    SndQuor::BlockingLock* lock = g_RuloDataLocker;
    lock->Unlock();
    g_RuloDataLocker = nullptr;
    lock->~BlockingLock();
    RuloExt::Memory::Free(lock, 4);
  }
  g_pObjectManager = nullptr;
}

bool SND_ObjectManagerBase::IsInstanceCreated() { return g_pObjectManager != nullptr; }

// The pointer leads into the table, and registering an object may grow that table. Fetch it again
// after anything that can load or register.
ObjectInfo* SND_ObjectManagerBase::EntryAt(uint32_t index) {
  return index < m_entries.Size() ? &m_entries[index] : nullptr;
}

// Linear in the number of free slots. The recycling code relies on it to keep an index from
// entering the free list twice, which would give one slot to two ids.
bool SND_ObjectManagerBase::IsFreeIndex(uint32_t index) const {
  for (uint32_t i = 0; i < m_freeIndices.Size(); ++i) {
    if (m_freeIndices[i] == index) return true;
  }
  return false;
}

// Returns 0 for an unknown id, which is the reserved slot and so never a real match. The 0 in the
// search key is only a filler, since the lookup goes by id.
uint32_t SND_ObjectManagerBase::FindIndex(uint32_t id) {
  IdMap::Iterator it = m_idMap.Find(IdIndex{id, 0});
  return it != m_idMap.End() ? it->index : 0;
}

void SND_ObjectManagerBase::MapErase(uint32_t id) {
  IdMap::Iterator it = m_idMap.Find(IdIndex{id, 0});
  if (it != m_idMap.End()) m_idMap.Erase(it);
}

// Finds or creates: an unknown id gets an entry without data, and that entry is recycled when its
// last handle goes unless it was loaded meanwhile. Use GetObjectHandleNoCreate to leave the
// registry unchanged.
ObjectInfoHandle SND_ObjectManagerBase::GetObjectHandle(uint32_t id) {
  DataLockGuard guard;
  return GetObjectInfoHandle(id, nullptr);
}

ObjectInfoHandle SND_ObjectManagerBase::GetObjectHandleNoCreate(uint32_t id) {
  DataLockGuard guard;
  if (IsNullAtomicId(id)) return ObjectInfoHandle();
  return ObjectInfoHandle(FindIndex(id));
}

ObjectInfoHandle SND_ObjectManagerBase::GetObjectInfoHandle(uint32_t id, void* data) {
  if (IsNullAtomicId(id)) return ObjectInfoHandle();
  ObjectInfo entry;
  entry.id = id;
  entry.data = data;
  return RegisterObjectInfo(entry, false);
}

// Adds an entry or updates the one with the same id. An update never touches the counts, and null
// data leaves the stored pointer and size alone, so looking up a loaded object through
// GetObjectInfoHandle does not disturb it. The returned handle already holds one reference.
ObjectInfoHandle SND_ObjectManagerBase::RegisterObjectInfo(const ObjectInfo& entry, bool setUserData) {
  DataLockGuard guard;
  // An entry with a null id always takes a new slot and never enters the map, so it can be reached
  // only by its index.
  uint32_t index = IsNullAtomicId(entry.id) ? 0 : FindIndex(entry.id);
  if (index == 0) {
    // Recycled slots are taken from the end of the free list before the table grows, so an index
    // may later stand for another object once its counts have dropped to 0.
    if (m_freeIndices.Size() != 0) {
      index = m_freeIndices[m_freeIndices.Size() - 1];
      m_freeIndices.Erase(m_freeIndices.Size() - 1);
      if (m_freeIndices.Size() == 0) m_freeIndices.Resize(0);
      m_entries[index] = entry;
    } else {
      if (!m_entries.PushBack(entry)) {
        RuloExt::Error::SND_fn_vDisplayError("Atomic object registry is out of memory", nullptr);
        return ObjectInfoHandle();
      }
      index = m_entries.Size() - 1;
    }
    if (!IsNullAtomicId(entry.id) && !m_idMap.InsertUnique(IdIndex{entry.id, index}).second) {
      // The map could not take the id: give the slot back rather than keep an unfindable entry.
      m_entries[index].Clear();
      m_freeIndices.PushBack(index);
      RuloExt::Error::SND_fn_vDisplayError("Atomic object registry is out of memory", nullptr);
      return ObjectInfoHandle();
    }
  }
  ObjectInfo& slot = m_entries[index];
  if (entry.data != nullptr) {
    slot.data = entry.data;
    slot.size = entry.size;
  }
  if (setUserData) slot.userData = entry.userData;
  return ObjectInfoHandle(index);
}

// Registers an object built by the caller under a generated id. Its load count stays 0, so only
// references keep it: it is unloaded when the last handle goes.
ObjectInfoHandle SND_ObjectManagerBase::CreateObjectInternal(void* data, uint32_t userData) {
  DataLockGuard guard;
  ObjectInfo entry;
  entry.id = m_factory.GenerateUniqueId(data);
  entry.data = data;
  entry.userData = userData;
  return RegisterObjectInfo(entry, true);
}

ObjectInfoHandle SND_ObjectManagerBase::LoadObjectInternal(uint32_t id) {
  uint32_t userData = 0;
  void* object = m_factory.LoadObject(id, userData);
  if (object == nullptr) return ObjectInfoHandle();
  ObjectInfo entry;
  entry.id = id;
  entry.data = object;
  entry.userData = userData;
  // The size comes from a record of the latest load, so it has to be read before anything else is
  // loaded.
  entry.size = Private::LastLoadedObjectSize();
  return RegisterObjectInfo(entry, true);
}

// Drops the data only; the entry, its id and its counts stay. Callers must fetch their entry
// pointer again afterwards and decide themselves whether the slot can be recycled.
void SND_ObjectManagerBase::UnloadObjectInternal(uint32_t id) {
  const uint32_t index = FindIndex(id);
  if (index == 0) return;
  void* data = m_entries[index].data;
  if (data == nullptr) return;
  const uint32_t userData = m_entries[index].userData;
  // Cleared first: unloading releases references, which may reach this entry again.
  m_entries[index].data = nullptr;
  m_factory.UnloadObject(id, data, userData, kUnloadPlain);
}

// Loads the new copy first, then tries to update the current object in place. If that succeeds the
// object keeps its address and the new copy is discarded; otherwise the old object is unloaded and
// the new one takes its slot. If loading fails, the old object is unloaded too, and the entry
// keeps its counts without data.
int32_t SND_ObjectManagerBase::ReloadObjectInternal(uint32_t id) {
  const uint32_t index = FindIndex(id);
  if (index == 0) return kResultFail;
  uint32_t userData = 0;
  void* fresh = m_factory.LoadObject(id, userData);
  if (fresh == nullptr) {
    UnloadObjectInternal(id);
    return kResultFail;
  }
  void* current = m_entries[index].data;
  if (m_factory.SoftReloadObject(id, current, fresh, userData) >= 0) {
    m_factory.UnloadObject(id, fresh, userData, kUnloadDiscardSoftCopy);
    return kResultOk;
  }
  const uint32_t currentUserData = m_entries[index].userData;
  m_entries[index].data = nullptr;
  m_factory.UnloadObject(id, current, currentUserData, kUnloadHardReloadOld);
  ObjectInfo entry;
  entry.id = id;
  entry.data = fresh;
  entry.userData = userData;
  entry.size = Private::LastLoadedObjectSize();
  // Registration finds the existing entry by id, so handles and references that hold its index see
  // the new object without being changed.
  const ObjectInfoHandle handle = RegisterObjectInfo(entry, true);
  return handle ? kResultOk : kResultFail;
}

// The id is taken out of the map before the entry is cleared, as it is the key for the erase.
// Callers must make sure that the counts are 0 and the index is not already free.
void SND_ObjectManagerBase::ReuseObjectInfo(uint32_t index) {
  ObjectInfo& entry = m_entries[index];
  if (!IsNullAtomicId(entry.id)) MapErase(entry.id);
  m_freeIndices.PushBack(index);
  entry.Clear();
}

// Only raises the count and loads nothing, so a handle may well refer to an entry without data.
void SND_ObjectManagerBase::IncRefCountAndLoadIfNecessary(uint32_t index) {
  ObjectInfo& entry = m_entries[index];
  // The console let the 24-bit count wrap; it stays at its top instead (the entry is then kept).
  if (entry.GetRefCount() >= kMaxRefs) {
    RuloExt::Error::SND_fn_vDisplayError("Too many references to one atomic object", nullptr);
    return;
  }
  entry.counts += 0x100u;
}

void SND_ObjectManagerBase::DecRefCountAndUnloadIfNecessary(uint32_t index) {
  ObjectInfo* entry = &m_entries[index];
  // A count at its top no longer tells how many references exist, so it is never lowered again. A
  // count of 0 is left alone, since subtracting would borrow from nothing and wrap.
  if (entry->GetRefCount() == 0 || entry->GetRefCount() >= kMaxRefs) return;
  entry->counts -= 0x100u;
  if (entry->GetLoadCount() == 0 && entry->GetRefCount() == 0 && entry->data != nullptr) {
    UnloadObjectInternal(entry->id);
    entry = &m_entries[index];
  }
  // Unloading can release references that lead back here and recycle this slot already, hence the
  // check of the free list before it is recycled.
  if (entry->counts == 0 && !IsFreeIndex(index)) ReuseObjectInfo(index);
}

int32_t SND_ObjectManagerBase::IncLoadCountAndLoadIfNecessary(uint32_t index) {
  ObjectInfo* entry = &m_entries[index];
  // The console let the 8-bit count wrap to 0 at the 256th load; that load is refused instead.
  if (entry->GetLoadCount() >= kMaxLoads) {
    RuloExt::Error::SND_fn_vDisplayError("Too many loads of one atomic object", nullptr);
    return kResultFail;
  }
  // The id is copied because loading may register other objects and move the table, after which
  // the entry pointer can't be used. The index is looked up again below for the same reason.
  const uint32_t id = entry->id;
  if (entry->GetLoadCount() == 0) {
    // The temporary handle releases its reference at the end of this block, while the load count
    // is still 0. The caller must therefore hold a handle of its own, or the object just loaded
    // would be unloaded again.
    const ObjectInfoHandle loaded = LoadObjectInternal(id);
    if (!loaded) return kResultFail;
  }
  const uint32_t found = FindIndex(id);
  if (found == 0) return kResultFail;
  m_entries[found].counts = (m_entries[found].counts & ~0xFFu) | ((m_entries[found].counts + 1u) & 0xFFu);
  return kResultOk;
}

void SND_ObjectManagerBase::DecLoadCountAndUnloadIfNecessary(uint32_t index) {
  ObjectInfo* entry = &m_entries[index];
  if (entry->GetLoadCount() == 0) return;
  // On the last load the data goes while the count is still 1, so a nested release that reaches
  // this entry can't bring its counts to 0 and recycle it midway. Remaining references don't
  // prevent this unload; their handles then see null data.
  if (entry->GetLoadCount() == 1 && entry->data != nullptr) {
    UnloadObjectInternal(entry->id);
    entry = &m_entries[index];
  }
  // The mask confines the subtraction to the load byte: 0x201 becomes 0x200, with both references
  // kept.
  entry->counts = (entry->counts & ~0xFFu) | ((entry->counts - 1u) & 0xFFu);
  if (entry->counts == 0 && !IsFreeIndex(index)) ReuseObjectInfo(index);
}

// The pending record lives only during this call: the console kept it when no build consumed it, and
// a later build of the same id read the caller's memory after it was released.
ObjectInfoHandle SND_ObjectManagerBase::LoadObject(uint32_t id, const void* data, uint32_t size) {
  DataLockGuard guard;
  // For a new id the handle makes the counts 0x100 and a successful load 0x101; when the caller
  // drops the handle, 0x001 remains and keeps the object. If the load fails, dropping the handle
  // recycles the entry. For an object that already has a load, only the count rises and the given
  // data is not used.
  ObjectInfoHandle handle = GetObjectInfoHandle(id, nullptr);
  if (!handle) return ObjectInfoHandle();
  if (data != nullptr) m_factory.RegisterNextLoadData(id, data, size);
  const int32_t result = handle.IncLoadCountAndLoadIfNecessary();
  m_factory.DropNextLoadData();
  if (result < 0) return ObjectInfoHandle();
  return handle;
}

// Undoes one LoadObject. An object held only by references has no load to undo and gives
// kResultUnexpected, while an id without an entry gives kResultUnknownId.
int32_t SND_ObjectManagerBase::UnloadObject(uint32_t id) {
  Private::DataToolLock();
  DataLockGuard guard;
  const uint32_t index = IsNullAtomicId(id) ? 0 : FindIndex(id);
  if (index == 0) {
    Private::DataToolUnlock();
    return kResultUnknownId;
  }
  if (m_entries[index].GetLoadCount() == 0) {
    Private::DataToolUnlock();
    return kResultUnexpected;
  }
  {
    // The handle keeps the counts above 0 during the unload: 0x001 becomes 0x101, then 0x100. Its
    // destructor at the end of this block brings them to 0 and recycles the slot.
    ObjectInfoHandle handle(index);
    handle.DecLoadCountAndUnloadIfNecessary();
    Private::DataToolUnlock();
  }
  return kResultOk;
}

int32_t SND_ObjectManagerBase::ReloadObject(uint32_t id, const void* data, uint32_t size) {
  Private::DataToolLock();
  int32_t result = kResultOk;
  {
    DataLockGuard guard;
    const uint32_t index = IsNullAtomicId(id) ? 0 : FindIndex(id);
    if (index == 0) {
      result = kResultUnknownId;
    } else if (m_entries[index].data != nullptr) {
      if (data != nullptr) m_factory.RegisterNextLoadData(id, data, size);
      ObjectInfoHandle handle(index);
      result = handle.Reload();
      m_factory.DropNextLoadData();
    }
  }
  Private::DataToolUnlock();
  return result;
}

int32_t SND_ObjectManagerBase::VerifyObject(uint32_t id, bool verifyDependencies, bool checkStreamedFiles) {
  // Streamed files are checked only as part of the dependency walk, so asking for them without it
  // is refused.
  if (checkStreamedFiles && !verifyDependencies) return kResultInvalidArg;
  DataLockGuard guard;
  const ObjectInfoHandle handle = GetObjectInfoHandle(id, nullptr);
  if (!handle.IsLoaded()) return kResultFail;
  if (verifyDependencies && !Private::SND_VerifyAtomicDependencies(id, checkStreamedFiles)) return kResultFail;
  return kResultOk;
}

// Does not load the object itself: it must be in memory already, and only its dependencies are
// brought in.
int32_t SND_ObjectManagerBase::PrefetchObject(uint32_t id, bool loadDependencies) {
  DataLockGuard guard;
  const ObjectInfoHandle handle = GetObjectInfoHandle(id, nullptr);
  // The null handle counts as loaded, as for a check.
  if (!handle.IsLoaded()) return kResultFail;
  if (loadDependencies && !m_factory.LoadDependencies(id)) return kResultFail;
  return kResultOk;
}

uint32_t SND_ObjectManagerBase::size() {
  DataLockGuard guard;
  // Leaves out the free slots and the reserved slot 0: a table of 6 with 2 free holds 3 entries.
  // Entries without data are counted.
  return m_entries.Size() - m_freeIndices.Size() - 1;
}

SND_ObjectManagerBase::const_iterator SND_ObjectManagerBase::get(uint32_t id) {
  DataLockGuard guard;
  const uint32_t index = IsNullAtomicId(id) ? 0 : FindIndex(id);
  return index != 0 ? const_iterator(index) : end();
}

// Starts on the reserved slot and steps once, which also skips free slots. In an empty registry
// this gives index 1, equal to the table size and so to end().
SND_ObjectManagerBase::const_iterator SND_ObjectManagerBase::begin() {
  const_iterator it(0);
  return ++it;
}

// The end is the current table size, so it moves when the table grows. Ask for it again if objects
// may be registered during a walk.
SND_ObjectManagerBase::const_iterator SND_ObjectManagerBase::end() {
  DataLockGuard guard;
  return const_iterator(m_entries.Size());
}

// ---- Iterator --------------------------------------------------------------------------------------

const ObjectInfo* SND_ObjectManagerBase::const_iterator::GetObjectInfo() const {
  DataLockGuard guard;
  SND_ObjectManagerBase* manager = g_pObjectManager;
  return manager != nullptr ? manager->EntryAt(m_index) : nullptr;
}
// The lock is held only during the call and no reference is taken, so the pointer stays valid only
// while the caller holds the data lock or a counted handle. GetObjectInfo takes the lock a second
// time, so the lock must be re-entrant.
void* SND_ObjectManagerBase::const_iterator::GetNativePtr() const {
  DataLockGuard guard;
  const ObjectInfo* info = GetObjectInfo();
  return info != nullptr ? info->data : nullptr;
}
uint32_t SND_ObjectManagerBase::const_iterator::GetUserData() const {
  DataLockGuard guard;
  const ObjectInfo* info = GetObjectInfo();
  return info != nullptr ? info->userData : 0;
}
uint32_t SND_ObjectManagerBase::const_iterator::GetObjectId() const {
  DataLockGuard guard;
  const ObjectInfo* info = GetObjectInfo();
  return info != nullptr ? info->id : kNullAtomicId;
}
uint32_t SND_ObjectManagerBase::const_iterator::GetRefCount() const {
  DataLockGuard guard;
  const ObjectInfo* info = GetObjectInfo();
  return info != nullptr ? info->GetRefCount() : 0;
}
uint32_t SND_ObjectManagerBase::const_iterator::GetLoadCount() const {
  DataLockGuard guard;
  const ObjectInfo* info = GetObjectInfo();
  return info != nullptr ? info->GetLoadCount() : 0;
}
bool SND_ObjectManagerBase::const_iterator::IsLoaded() const { return GetNativePtr() != nullptr; }

SND_ObjectManagerBase::const_iterator& SND_ObjectManagerBase::const_iterator::operator++() {
  DataLockGuard guard;
  SND_ObjectManagerBase* manager = g_pObjectManager;
  if (manager == nullptr) return *this;
  ++m_index;
  while (m_index < manager->EntryCount() && manager->IsFreeIndex(m_index)) ++m_index;
  return *this;
}

// ---- Handles ---------------------------------------------------------------------------------------

ObjectInfoHandle::ObjectInfoHandle(uint32_t index) : m_index(index) {
  if (m_index != 0 && g_pObjectManager != nullptr) g_pObjectManager->IncRefCountAndLoadIfNecessary(m_index);
}

ObjectInfoHandle::~ObjectInfoHandle() {
  // A handle that outlives ReleaseInstance() has nothing left to release.
  if (m_index == 0 || g_pObjectManager == nullptr) return;
  DataLockGuard guard;
  g_pObjectManager->DecRefCountAndUnloadIfNecessary(m_index);
}

ObjectInfoHandle& ObjectInfoHandle::operator=(const ObjectInfoHandle& other) {
  if (m_index == other.m_index) return *this;
  DataLockGuard guard;
  const uint32_t old = m_index;
  m_index = other.m_index;
  if (g_pObjectManager != nullptr) {
    // The new reference is taken before the old one is released, because releasing may unload an
    // object that held the last other reference to the new one.
    if (m_index != 0) g_pObjectManager->IncRefCountAndLoadIfNecessary(m_index);
    if (old != 0) g_pObjectManager->DecRefCountAndUnloadIfNecessary(old);
  }
  return *this;
}

ObjectInfo* ObjectInfoHandle::GetObjectInfo() const {
  SND_ObjectManagerBase* manager = g_pObjectManager;
  return manager != nullptr ? manager->EntryAt(m_index) : nullptr;
}
uint32_t ObjectInfoHandle::GetObjectId() const {
  const ObjectInfo* info = GetObjectInfo();
  return info != nullptr ? info->id : kNullAtomicId;
}
uint32_t ObjectInfoHandle::GetUserData() const {
  const ObjectInfo* info = GetObjectInfo();
  return info != nullptr ? info->userData : 0;
}
void* ObjectInfoHandle::GetObjectInternal() const {
  const ObjectInfo* info = GetObjectInfo();
  return info != nullptr ? info->data : nullptr;
}
// The null handle counts as loaded, so a caller that needs a real object must also test the
// pointer.
bool ObjectInfoHandle::IsLoaded() const { return m_index == 0 || GetObjectInternal() != nullptr; }

int32_t ObjectInfoHandle::Reload() {
  // Returns 1, not a failure, when there is nothing to reload; callers treat only negative results
  // as errors.
  if (m_index == 0 || !IsLoaded()) return 1;
  const uint32_t id = GetObjectId();
  if (IsNullAtomicId(id)) return kResultFail;
  return g_pObjectManager->ReloadObjectInternal(id);
}

int32_t ObjectInfoHandle::IncLoadCountAndLoadIfNecessary() {
  if (m_index == 0 || g_pObjectManager == nullptr) return kResultOk;
  return g_pObjectManager->IncLoadCountAndLoadIfNecessary(m_index);
}

void ObjectInfoHandle::DecLoadCountAndUnloadIfNecessary() {
  if (m_index != 0 && g_pObjectManager != nullptr) g_pObjectManager->DecLoadCountAndUnloadIfNecessary(m_index);
}

namespace Private {
// Counting for holders that keep a bare index instead of a handle. Each call needs one matching
// UFReleaseRef, which can unload the object and recycle its slot.
void UFAddRef(uint32_t index) {
  if (index == 0 || g_pObjectManager == nullptr) return;
  DataLockGuard guard;
  g_pObjectManager->IncRefCountAndLoadIfNecessary(index);
}
void UFReleaseRef(uint32_t index) {
  if (index == 0 || g_pObjectManager == nullptr) return;
  DataLockGuard guard;
  g_pObjectManager->DecRefCountAndUnloadIfNecessary(index);
}
// Unlike EntryAt, gives null for index 0 instead of the reserved entry. It takes no lock, so the
// caller must hold it for as long as the pointer is used.
const ObjectInfo* UFInfo(uint32_t index) {
  SND_ObjectManagerBase* manager = g_pObjectManager;
  return manager != nullptr && index != 0 ? manager->EntryAt(index) : nullptr;
}
}  // namespace Private

}  // namespace Rulo
