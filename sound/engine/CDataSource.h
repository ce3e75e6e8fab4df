// Data sources and the callback server. Every value the sound engine asks of the game through a
// callback is cached in a callback object: a counted data source that remembers whether its values
// are stale and refreshes them on request. The callback server lists the objects that follow the game,
// marks or refreshes them once per synchronisation, and owns the one lock of the callback system.
#pragma once

#include <atomic>
#include <cstdint>

#include "sound/engine/RuloContainers.h"
#include "sound/engine/SacRBTree.h"
#include "sound/engine/internalquor.h"

namespace Rulo {

class CDataSource;
class FlyweightManagerBase;

// An object that watches data sources.
class IDataSourceManager {
 public:
  virtual void Detach(const CDataSource* source) = 0;
  virtual ~IDataSourceManager() = default;
};

class CDataSource {
 public:
  CDataSource() = default;
  // A copy starts with no reference and no manager.
  CDataSource(const CDataSource&) : CDataSource() {}
  CDataSource& operator=(const CDataSource&) = delete;
  // Tells every manager, in set order, that this source is going.
  virtual ~CDataSource();
  // Destroys the object and gives its memory back to the sound memory service (alignment 4).
  virtual void DeleteRefCounted();
  virtual void SetDirty() = 0;
  virtual void UnsetDirty() = 0;
  virtual bool IsDirty() const = 0;
  // Asks the source again for every value.
  virtual void UpdateSelf() = 0;

  void RegisterManager(IDataSourceManager* manager) { m_Managers.InsertUnique(manager); }
  void Notify() { SetDirty(); }
  void Update() {
    if (IsDirty()) {
      UpdateSelf();
      UnsetDirty();
    }
  }

  // The counting of SndQuor::RefCountedPtr: atomic, and the release that reaches 0 destroys.
  void AddRefCounted() { m_RefCount.fetch_add(1); }
  int32_t ReleaseRefCounted() { return m_RefCount.fetch_sub(1) - 1; }
  int32_t GetRefCount() const { return m_RefCount.load(); }
  uint32_t GetManagerCount() const { return m_Managers.Size(); }

 protected:
  // Tells every manager that this source is going. Each callback object kind runs it in its own
  // destructor, while the key its managers read is still whole.
  void DetachManagers();

  std::atomic<int32_t> m_RefCount{0};
  SndQuor::SacSet<IDataSourceManager*> m_Managers;
};

// A data source with one dirty bit per value (N of them); it starts dirty.
template <int N>
class DataSourceHelper : public CDataSource {
 public:
  static constexpr uint8_t kFullMask = static_cast<uint8_t>((1u << N) - 1);
  DataSourceHelper() = default;
  DataSourceHelper(const DataSourceHelper& other) : CDataSource(other), m_DirtyMask(other.m_DirtyMask) {}
  void SetDirty() override { m_DirtyMask |= kFullMask; }
  void UnsetDirty() override { m_DirtyMask = 0; }
  bool IsDirty() const override { return m_DirtyMask != 0; }

 protected:
  uint8_t m_DirtyMask = kFullMask;
};

// The server key of a callback object: its type and first key pointer. The console packed both into
// one 64-bit number (32 bits each); host pointers are wider, so both are kept whole.
struct ObjectTypeKey {
  uintptr_t type = 0;
  uintptr_t first = 0;
  bool operator==(const ObjectTypeKey& other) const { return type == other.type && first == other.first; }
  bool operator<(const ObjectTypeKey& other) const {
    return type != other.type ? type < other.type : first < other.first;
  }
};

inline ObjectTypeKey MakeTupleObjectType(uintptr_t type, uintptr_t first) {
  return ObjectTypeKey{type, first};
}

// The key part of every callback object.
class CallbackObjectBase : public CDataSource {
 public:
  static constexpr uintptr_t kNoType = ~uintptr_t{0};
  CallbackObjectBase(void* first, void* second) : m_pFirst(first), m_pSecond(second) {}
  CallbackObjectBase(const CallbackObjectBase& other) = default;
  ~CallbackObjectBase() override { DetachManagers(); }

  void SetTypeId(void* type) { m_TypeId = reinterpret_cast<uintptr_t>(type); }
  uintptr_t GetTypeId() const { return m_TypeId; }
  void* GetFirst() const { return m_pFirst; }
  void* GetSecond() const { return m_pSecond; }
  // Read without the server lock: counts are atomic.
  bool IsSharedUnsafe() const { return m_RefCount.load() > 1; }
  ObjectTypeKey GetServerKey() const {
    return MakeTupleObjectType(m_TypeId, reinterpret_cast<uintptr_t>(m_pFirst));
  }

 protected:
  void* m_pFirst;
  void* m_pSecond;
  uintptr_t m_TypeId = kNoType;
};

// The objects registered under one server key, in registration order; it holds no reference.
class CallbackObjectVector {
 public:
  void Insert(CallbackObjectBase* object);
  void Erase(const CDataSource* object);
  bool IsEmpty() const { return m_Objects.Size() == 0; }
  uint32_t Size() const { return m_Objects.Size(); }
  // 0 when this vector was already marked in the current walk; else marks every object and returns 1.
  uint32_t NotifyCallbackObjects();
  // Marks and refreshes every object, each refresh under the server lock.
  void ForceUpdateCallbackObjects(SndQuor::BlockingLock& lock);
  void ClearNotified() { m_Notified = 0; }

 private:
  uint32_t m_Notified = 0;
  RuloVector<CallbackObjectBase*> m_Objects;
};

template <typename T>
class FlyweightManager;

class CallbackServer : public IDataSourceManager {
 public:
  // The scope of the callback-object kinds' indexes into a type's vector of managers.
  struct CallbackScope {};

  CallbackServer();
  ~CallbackServer() override;

  // Makes the object follow the game: listed under its server key and watched by this server.
  void Register(CallbackObjectBase* object);
  // Forgets a dying object; called from the data source's destructor.
  void Detach(const CDataSource* source) override;
  // Marks every registered object dirty; the lock is held for one vector at a time.
  void NotifyCallbackObjects();
  // Marks and refreshes every registered object now, the game's callbacks running under the lock.
  void ForceUpdateCallbackObjects();
  bool IsMarkedAsNonDynamic(void* type, void* object) const;
  // Marks or unmarks a (type, object) pair as needing no refresh.
  void SetNonDynamic(void* type, void* object, bool nonDynamic);
  // Installs or replaces the callback structure of kind T for a sound object type (null: the
  // listener), creating the type's manager of that kind on first use.
  template <typename T>
  void SetCallbacks(void* type, const typename T::SharedStruct& callbacks);
  // The type's manager of kind T, or null when the type's callbacks of that kind were never set.
  template <typename T>
  FlyweightManager<T>* GetFlyweightManager(void* type) const;
  // Destroys every manager of a type and forgets the type.
  void DestroyType(void* type);
  SndQuor::BlockingLock& GetLock() const { return m_Lock; }

  uint32_t GetRegisteredKeyCount() const;
  uint32_t GetRestart() const { return m_Restart; }

 private:
  mutable RuloFastMap<void*, RuloVector<FlyweightManagerBase*>> m_FlyweightManagers;
  RuloFastMap<ObjectTypeKey, CallbackObjectVector> m_CallbackObjects;
  uint32_t m_Restart = 0;
  mutable SndQuor::SacSet<ObjectTypeKey> m_NonDynamic;
  mutable SndQuor::BlockingLock m_Lock;
};

// The once-per-synchronisation refresh: in the synchronous mode every registered object asks the game
// now; otherwise each is only marked and asks at its next read.
void RefreshCallbackObjects(int32_t executionMode);

}  // namespace Rulo
