// The atomic object registry: one entry per atomic id with a reference count (24 bits) and a load count
// (8 bits) packed in one word, the object's data while it is in memory, and the allocation information
// the object factory returned with it. Only an explicit load brings an object into memory; it leaves
// when its last load is undone, or when its last reference goes while no load is outstanding. Handles
// hold entry indices (index 0 is never an object), so they survive the entry vector's growth.
// Everything is guarded by the re-entrant data lock.
#pragma once

#include <cstdint>

#include "sound/engine/RuloContainers.h"
#include "sound/engine/SacRBTree.h"
#include "sound/engine/internalquor.h"

// The loaded objects; their layouts belong to their loaders and readers.
struct SND_tdstBlockEvent;
struct _tdstBlockResourceMem;
struct _tdstMidiBankMem;
struct SndData;
struct _tdstProjectDesc;
struct RULOObject;
struct tdstRolloff;

enum SND_AtomicRULOObjectType : uint32_t {
  SND_AtomicType_Event = 0x10000000u,
  SND_AtomicType_Resource = 0x20000000u,
  SND_AtomicType_SndData = 0x30000000u,
  SND_AtomicType_Project = 0x40000000u,
  SND_AtomicType_StreamedSndData = 0x50000000u,
  SND_AtomicType_Rolloff = 0x70000000u,
};

namespace Rulo {

constexpr uint32_t kNullAtomicId = 0xFFFFFFFFu;
constexpr uint32_t kProjectAtomicId = 0x7FFFFFFFu;
constexpr uint32_t kFirstGeneratedId = 0x80000000u;

constexpr int32_t kResultOk = 0;
constexpr int32_t kResultFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kResultNotImpl = static_cast<int32_t>(0x80004001u);
constexpr int32_t kResultUnknownId = static_cast<int32_t>(0x80005005u);
constexpr int32_t kResultUnexpected = static_cast<int32_t>(0x8000FFFFu);
constexpr int32_t kResultInvalidArg = static_cast<int32_t>(0x80070057u);
constexpr int32_t kResultOutOfMemory = static_cast<int32_t>(0x8007000Eu);

inline bool IsNullAtomicId(uint32_t id) { return id == kNullAtomicId; }

// The unload kinds passed to the factory.
enum ObjectManagerUnloadType : int32_t {
  kUnloadPlain = 0,
  kUnloadDiscardSoftCopy = 1,
  kUnloadHardReloadOld = 2,
};

struct ObjectInfo {
  uint32_t id = kNullAtomicId;
  void* data = nullptr;
  uint32_t counts = 0;    // references << 8 | loads
  uint32_t userData = 0;  // type in the top nibble; low bits 3: memory type 1, 0: default, 1: not owned
  uint32_t size = 0;      // bytes of the object's data as loaded (0 when registered from memory)

  uint32_t GetRefCount() const { return counts >> 8; }
  uint32_t GetLoadCount() const { return counts & 0xFFu; }
  void Clear() { *this = ObjectInfo(); }
};

void RuloDataLock();
void RuloDataUnLock();

struct DataLockGuard {
  DataLockGuard() { RuloDataLock(); }
  ~DataLockGuard() { RuloDataUnLock(); }
  DataLockGuard(const DataLockGuard&) = delete;
  DataLockGuard& operator=(const DataLockGuard&) = delete;
};

class ObjectInfoHandle;

// The pending load of the factory: the next build of that id uses this memory instead of its file.
struct PendingLoadRecord {
  uint32_t id = 0;
  const void* data = nullptr;
  uint32_t size = 0;
};

// The factory that builds and frees the objects (its bodies are the atomic object loading).
class RuloObjectFactory {
 public:
  void* LoadObject(uint32_t id, uint32_t& userData);
  void UnloadObject(uint32_t id, void* object, uint32_t userData, ObjectManagerUnloadType kind);
  int32_t SoftReloadObject(uint32_t id, void* current, void* fresh, uint32_t userData);
  uint32_t GenerateUniqueId(const void*) { return m_ulNextId++; }
  void RegisterNextLoadData(uint32_t id, const void* data, uint32_t size) { m_pending = {id, data, size}; }
  void DropNextLoadData() { m_pending = PendingLoadRecord(); }
  bool LoadDependencies(uint32_t id);
  uint32_t GetNextId() const { return m_ulNextId; }

 private:
  uint32_t m_ulNextId = kFirstGeneratedId;
  PendingLoadRecord m_pending;
};

class SND_ObjectManagerBase {
 public:
  class const_iterator {
   public:
    explicit const_iterator(uint32_t index = 0) : m_index(index) {}
    const ObjectInfo* GetObjectInfo() const;
    void* GetNativePtr() const;
    uint32_t GetUserData() const;
    uint32_t GetObjectId() const;
    uint32_t GetRefCount() const;
    uint32_t GetLoadCount() const;
    bool IsLoaded() const;
    bool IsValid() const { return IsLoaded(); }
    bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
    bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    uint32_t GetIndex() const { return m_index; }

   private:
    uint32_t m_index;
  };

  // Builds the registry and the data lock on first use; null when the instance counter says another
  // registry is being torn down.
  static SND_ObjectManagerBase* Instance();
  // Frees the objects still in memory, then the registry and the data lock.
  static void ReleaseInstance();
  static bool IsInstanceCreated();

  ObjectInfoHandle GetObjectHandle(uint32_t id);
  ObjectInfoHandle GetObjectHandleNoCreate(uint32_t id);
  ObjectInfoHandle GetObjectInfoHandle(uint32_t id, void* data);
  ObjectInfoHandle RegisterObjectInfo(const ObjectInfo& entry, bool setUserData);
  ObjectInfoHandle CreateObjectInternal(void* data, uint32_t userData);
  ObjectInfoHandle LoadObjectInternal(uint32_t id);
  void UnloadObjectInternal(uint32_t id);
  int32_t ReloadObjectInternal(uint32_t id);
  void ReuseObjectInfo(uint32_t index);

  ObjectInfoHandle LoadObject(uint32_t id, const void* data, uint32_t size);
  int32_t UnloadObject(uint32_t id);
  int32_t ReloadObject(uint32_t id, const void* data, uint32_t size);
  int32_t VerifyObject(uint32_t id, bool verifyDependencies, bool checkStreamedFiles);
  int32_t PrefetchObject(uint32_t id, bool loadDependencies);

  uint32_t size();
  const_iterator get(uint32_t id);
  const_iterator begin();
  const_iterator end();

  // The entry at an index (the caller holds the data lock); null for an index out of range.
  ObjectInfo* EntryAt(uint32_t index);
  uint32_t EntryCount() const { return m_entries.Size(); }
  bool IsFreeIndex(uint32_t index) const;
  RuloObjectFactory& Factory() { return m_factory; }

  // Count operations on an entry (the caller holds the data lock).
  void IncRefCountAndLoadIfNecessary(uint32_t index);
  void DecRefCountAndUnloadIfNecessary(uint32_t index);
  int32_t IncLoadCountAndLoadIfNecessary(uint32_t index);
  void DecLoadCountAndUnloadIfNecessary(uint32_t index);

 private:
  struct IdIndex {
    uint32_t id;
    uint32_t index;
    bool operator<(const IdIndex& other) const { return id < other.id; }
  };
  using IdMap = SndQuor::SacSet<IdIndex>;

  SND_ObjectManagerBase();
  ~SND_ObjectManagerBase();
  uint32_t FindIndex(uint32_t id);
  void MapErase(uint32_t id);

  RuloVector<ObjectInfo> m_entries;
  RuloVector<uint32_t> m_freeIndices;
  IdMap m_idMap;
  RuloObjectFactory m_factory;
};

SND_ObjectManagerBase* ObjManager();

// A counted handle: holding it keeps one reference on its entry. The caller holds the data lock for
// every operation but the destructor.
class ObjectInfoHandle {
 public:
  ObjectInfoHandle() = default;
  explicit ObjectInfoHandle(uint32_t index);
  ObjectInfoHandle(const ObjectInfoHandle& other) : ObjectInfoHandle(other.m_index) {}
  ~ObjectInfoHandle();
  ObjectInfoHandle& operator=(const ObjectInfoHandle& other);

  ObjectInfo* GetObjectInfo() const;
  uint32_t GetObjectId() const;
  uint32_t GetUserData() const;
  void* GetObjectInternal() const;
  explicit operator bool() const { return m_index != 0; }
  bool operator==(const ObjectInfoHandle& other) const { return m_index == other.m_index; }
  bool IsLoaded() const;
  bool IsValid() const { return IsLoaded(); }
  int32_t Reload();
  int32_t IncLoadCountAndLoadIfNecessary();
  void DecLoadCountAndUnloadIfNecessary();
  uint32_t GetInternalIndex() const { return m_index; }

 protected:
  uint32_t m_index = 0;
};

// A counted handle that presents the entry's data as a T; every operation takes the data lock.
template <typename T>
class ObjectHandle : public ObjectInfoHandle {
 public:
  ObjectHandle() = default;
  explicit ObjectHandle(uint32_t index) {
    DataLockGuard guard;
    ObjectInfoHandle::operator=(ObjectInfoHandle(index));
  }
  ObjectHandle(const ObjectInfoHandle& other) {  // NOLINT: every kind of handle converts
    DataLockGuard guard;
    ObjectInfoHandle::operator=(other);
  }
  ObjectHandle(const ObjectHandle& other) : ObjectHandle(static_cast<const ObjectInfoHandle&>(other)) {}
  ObjectHandle& operator=(const ObjectHandle& other) {
    DataLockGuard guard;
    ObjectInfoHandle::operator=(other);
    return *this;
  }
  ~ObjectHandle() = default;

  explicit operator bool() const { return m_index != 0; }
  bool IsLoaded() const {
    DataLockGuard guard;
    return ObjectInfoHandle::IsLoaded();
  }
  bool IsValid() const { return IsLoaded(); }
  int32_t Reload() {
    DataLockGuard guard;
    return ObjectInfoHandle::Reload();
  }
  void Prefetch() {}
  uint32_t GetObjectId() const {
    DataLockGuard guard;
    return ObjectInfoHandle::GetObjectId();
  }
  T* GetNativePtr() const {
    DataLockGuard guard;
    return static_cast<T*>(ObjectInfoHandle::GetObjectInternal());
  }
  uint32_t GetUserData() const {
    DataLockGuard guard;
    return ObjectInfoHandle::GetUserData();
  }
  T* operator->() const { return GetNativePtr(); }
  T& operator*() const { return *GetNativePtr(); }
  bool operator==(const ObjectHandle& other) const { return m_index == other.m_index; }
};

// The same index with no counting of its own, so that it can live inside loaded objects; references
// are taken and dropped only by AddRef and ReleaseRef. Each operation takes the data lock.
template <typename T>
struct UnionFriendlyObjectHandle {
  uint32_t m_index;

  void AddRef() const;
  void ReleaseRef() const;
  const ObjectInfo* GetObjectInfo() const;
  T* GetNativePtr() const;
  T* operator->() const { return GetNativePtr(); }
  uint32_t GetObjectId() const;
  uint32_t GetUserData() const;
  // Bytes of the loaded data; 0 when not loaded.
  uint32_t GetSize() const;
  bool operator==(const UnionFriendlyObjectHandle& other) const { return m_index == other.m_index; }
  explicit operator bool() const { return m_index != 0; }
  bool IsLoaded() const;
  bool IsValid() const { return IsLoaded(); }
  void Prefetch() const {}
};

namespace Private {
// The payload size of the object the factory built last (the caller holds the data lock).
uint32_t LastLoadedObjectSize();
void UFAddRef(uint32_t index);
void UFReleaseRef(uint32_t index);
const ObjectInfo* UFInfo(uint32_t index);
}  // namespace Private

template <typename T>
void UnionFriendlyObjectHandle<T>::AddRef() const {
  Private::UFAddRef(m_index);
}
template <typename T>
void UnionFriendlyObjectHandle<T>::ReleaseRef() const {
  Private::UFReleaseRef(m_index);
}
template <typename T>
const ObjectInfo* UnionFriendlyObjectHandle<T>::GetObjectInfo() const {
  return Private::UFInfo(m_index);
}
template <typename T>
T* UnionFriendlyObjectHandle<T>::GetNativePtr() const {
  DataLockGuard guard;
  const ObjectInfo* info = Private::UFInfo(m_index);
  return info != nullptr ? static_cast<T*>(info->data) : nullptr;
}
template <typename T>
uint32_t UnionFriendlyObjectHandle<T>::GetObjectId() const {
  DataLockGuard guard;
  const ObjectInfo* info = Private::UFInfo(m_index);
  return info != nullptr ? info->id : kNullAtomicId;
}
template <typename T>
uint32_t UnionFriendlyObjectHandle<T>::GetUserData() const {
  DataLockGuard guard;
  const ObjectInfo* info = Private::UFInfo(m_index);
  return info != nullptr ? info->userData : 0;
}
template <typename T>
uint32_t UnionFriendlyObjectHandle<T>::GetSize() const {
  DataLockGuard guard;
  const ObjectInfo* info = Private::UFInfo(m_index);
  return info != nullptr && info->data != nullptr ? info->size : 0;
}
template <typename T>
bool UnionFriendlyObjectHandle<T>::IsLoaded() const {
  if (m_index == 0) return true;
  DataLockGuard guard;
  const ObjectInfo* info = Private::UFInfo(m_index);
  return info != nullptr && info->data != nullptr;
}

}  // namespace Rulo

// The engine's handle of an atomic object of any kind.
using SNDObjectHandlePriv = Rulo::ObjectHandle<RULOObject>;
