// The flyweight managers: one per callback-object kind and sound object type. A manager holds the
// type's callback structure for its kind, shared by all its objects, and the shared object of each
// key; it hands out either the shared object or a private copy that no longer follows the game. The
// managers are created and destroyed by one factory and found through the callback server.
#pragma once

#include <cstdint>
#include <new>

#include "sound/engine/CDataSource.h"
#include "sound/engine/CallbackClasses.h"
#include "sound/engine/RuloCommand.h"
#include "sound/engine/RuloContainers.h"
#include "sound/engine/SacRBTree.h"

namespace Rulo {

enum FlyweightManagerMode : int32_t { kFlyweightShared = 0, kFlyweightPrivate = 1 };

// 1 (private copy) when dynamic is 0, else 0 (the shared object).
inline FlyweightManagerMode GetFlyweightManagerMode(int32_t dynamic) {
  return dynamic == 0 ? kFlyweightPrivate : kFlyweightShared;
}

class FlyweightManagerBase : public IDataSourceManager {
 public:
  ~FlyweightManagerBase() override = default;
};

// Every operation runs with the callback server's lock held.
template <typename Impl, typename T, typename Key>
class FlyweightManagerCRTP : public FlyweightManagerBase {
 public:
  using Ptr = SndQuor::RefCountedPtr<T>;
  using SharedStruct = typename T::SharedStruct;

  FlyweightManagerCRTP() : m_Objects(256), m_SharedData() {}

  Ptr GetObject(const Key& key, int32_t mode) {
    if (mode == kFlyweightPrivate) {
      Ptr object = Impl::NewObject(key);
      if (!!object) Prepare(object.GetPtr());
      return object;
    }
    if (mode != kFlyweightShared) return Ptr();
    if (T** shared = m_Objects.Find(key)) return Ptr(*shared);
    Ptr object = Impl::NewObject(key);
    if (!object) return object;
    if (m_Objects.InternalInsert(key, object.GetPtr()) == nullptr) {
      // Not shared when it cannot be listed: the caller gets a copy that no one else will find.
      Prepare(object.GetPtr());
      return object;
    }
    object->RegisterManager(this);
    Prepare(object.GetPtr());
    return object;
  }

  // Replaces the client's object in place by a private copy (mode 1) or the key's shared object (0).
  void ChangeMode(Ptr& pointer, int32_t mode) {
    if (!pointer) return;
    if (mode == kFlyweightPrivate) {
      Ptr copy = T::New("FlyweightManager", 171, *pointer.GetPtr());
      if (!!copy) pointer = copy;
    } else if (mode == kFlyweightShared) {
      Ptr shared = GetObject(pointer->GetKey(), kFlyweightShared);
      if (!!shared) pointer = shared;
    }
  }

  // Forgets a dying shared object.
  void Detach(const CDataSource* source) override {
    const T* object = static_cast<const T*>(static_cast<const CallbackObjectBase*>(source));
    m_Objects.Erase(object->GetKey());
  }

  // New functions for every object: each asks the game again.
  void SetSharedData(const SharedStruct& callbacks) {
    m_SharedData = callbacks;
    for (auto* entry = m_Objects.Begin(); entry != m_Objects.End(); ++entry) {
      entry->value->SetSharedData(&m_SharedData);
      entry->value->Notify();
    }
  }
  const SharedStruct* GetSharedData() const { return &m_SharedData; }
  uint32_t GetObjectCount() const { return m_Objects.Size(); }

 private:
  void Prepare(T* object) {
    object->SetSharedData(&m_SharedData);
    object->Notify();
  }

  RuloFastMap<Key, T*> m_Objects;
  SharedStruct m_SharedData;
};

template <typename T>
using CallbackKeyOf = decltype(static_cast<const T*>(nullptr)->GetKey());

template <typename T, int N>
class FlyweightManager_N;

template <typename T>
class FlyweightManager_N<T, 2> : public FlyweightManagerCRTP<FlyweightManager_N<T, 2>, T, CallbackKeyOf<T>> {
 public:
  static SndQuor::RefCountedPtr<T> NewObject(const CallbackKeyOf<T>& key) {
    return T::New("FlyweightManager", 262, key.first, key.second);
  }
};

template <typename T>
class FlyweightManager_N<T, 3> : public FlyweightManagerCRTP<FlyweightManager_N<T, 3>, T, CallbackKeyOf<T>> {
 public:
  static SndQuor::RefCountedPtr<T> NewObject(const CallbackKeyOf<T>& key) {
    return T::New("FlyweightManager", 289, key.first, key.second, key.third);
  }
};

template <typename K>
struct TupleSize;
template <typename A, typename B>
struct TupleSize<Tuple<A, B>> {
  static constexpr int value = 2;
};
template <typename A, typename B, typename C>
struct TupleSize<Tuple<A, B, C>> {
  static constexpr int value = 3;
};

template <typename T>
class FlyweightManager : public FlyweightManager_N<T, TupleSize<CallbackKeyOf<T>>::value> {};

// Creates and destroys the managers; its operations run under the server lock or at shutdown.
class FlyweightManagerFactory {
 public:
  FlyweightManagerFactory() = default;
  virtual ~FlyweightManagerFactory();

  // A new manager, or null when it cannot be allocated.
  template <typename M>
  M* Create() {
    void* memory = RuloExt::Memory::Alloc(sizeof(M), 4 < alignof(M) ? alignof(M) : 4);
    if (memory == nullptr) return nullptr;
    M* manager = new (memory) M();
    m_Managers.InsertUnique(manager);
    return manager;
  }
  void Destroy(FlyweightManagerBase* manager);
  uint32_t GetManagerCount() const { return m_Managers.Size(); }

 private:
  SndQuor::SacSet<FlyweightManagerBase*> m_Managers;
};

template <typename T>
void CallbackServer::SetCallbacks(void* type, const typename T::SharedStruct& callbacks) {
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(m_Lock);
  RuloVector<FlyweightManagerBase*>* managers = m_FlyweightManagers.Find(type);
  if (managers == nullptr)
    managers = m_FlyweightManagers.InternalInsert(type, RuloVector<FlyweightManagerBase*>());
  if (managers == nullptr) return;
  const uint32_t scope = static_cast<uint32_t>(Suid<T, CallbackScope>::Value);
  if (scope >= managers->Size() && !managers->Resize(scope + 1)) return;
  if ((*managers)[scope] == nullptr) {
    FlyweightManagerFactory* factory = CDynamicSingleton<FlyweightManagerFactory>::Instance();
    if (factory == nullptr) return;
    (*managers)[scope] = factory->Create<FlyweightManager<T>>();
    if ((*managers)[scope] == nullptr) return;
  }
  static_cast<FlyweightManager<T>*>((*managers)[scope])->SetSharedData(callbacks);
}

template <typename T>
FlyweightManager<T>* CallbackServer::GetFlyweightManager(void* type) const {
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(m_Lock);
  RuloVector<FlyweightManagerBase*>* managers = m_FlyweightManagers.Find(type);
  const uint32_t scope = static_cast<uint32_t>(Suid<T, CallbackScope>::Value);
  if (managers == nullptr || scope >= managers->Size()) return nullptr;
  return static_cast<FlyweightManager<T>*>((*managers)[scope]);
}

}  // namespace Rulo
