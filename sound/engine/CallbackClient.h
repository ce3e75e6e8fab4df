// The callback client of an association: one counted callback object of one kind, made or found for a
// key through the object type's flyweight manager. A dynamic association shares the key's object (kept
// in the manager and refreshed by the callback server every frame); any other has a private object,
// asked once when made, that keeps its values.
#pragma once

#include <cstdint>

#include "sound/engine/CDataSource.h"
#include "sound/engine/FlyweightManager.h"
#include "sound/engine/RuloContainers.h"

namespace Rulo {

template <typename T>
class SingleCallbackClient {
 public:
  explicit SingleCallbackClient(void* type) : m_pType(type) {}
  ~SingleCallbackClient() { Release(); }
  SingleCallbackClient(const SingleCallbackClient&) = delete;
  SingleCallbackClient& operator=(const SingleCallbackClient&) = delete;

  // The object for the key, or null (the pair is marked as not dynamic, or the type has no manager).
  // prepare(object) runs on the object found or made, before a new one first asks the game.
  template <typename Key>
  T* InitCallbackObject(const Key& key, int32_t dynamic) {
    return InitCallbackObject(key, dynamic, [](T&) {});
  }
  template <typename Key, typename Prepare>
  T* InitCallbackObject(const Key& key, int32_t dynamic, Prepare&& prepare) {
    CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance();
    if (server == nullptr) return nullptr;
    SndQuor::AutoLock<SndQuor::BlockingLock> guard(server->GetLock());
    SndQuor::RefCountedPtr<T> object;
    if (!server->IsMarkedAsNonDynamic(m_pType, key.first)) {
      if (FlyweightManager<T>* manager = server->template GetFlyweightManager<T>(m_pType)) {
        object = manager->GetObject(key, GetFlyweightManagerMode(dynamic));
        if (!!object) {
          object->SetTypeId(m_pType);
          prepare(*object.GetPtr());
          if (dynamic != 0) server->Register(object.GetPtr());
          // A new or private object (no one else holds it) asks the game now.
          if (object->GetRefCount() <= 1) object->Update();
        }
      }
    }
    m_Object = object;
    return m_Object.GetPtr();
  }

  // Shared and registered when dynamic; else a private copy frozen at its current values.
  void ChangeMode(int32_t dynamic) {
    if (!m_Object) return;
    CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance();
    if (server == nullptr) return;
    SndQuor::AutoLock<SndQuor::BlockingLock> guard(server->GetLock());
    FlyweightManager<T>* manager = server->template GetFlyweightManager<T>(m_pType);
    if (manager == nullptr) return;
    manager->ChangeMode(m_Object, GetFlyweightManagerMode(dynamic));
    m_Object->SetTypeId(m_pType);
    if (dynamic != 0) {
      server->Register(m_Object.GetPtr());
    } else {
      m_Object->UnsetDirty();
    }
  }

  void Release() {
    if (!m_Object) return;
    CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance();
    if (server == nullptr) {
      m_Object = SndQuor::RefCountedPtr<T>();
      return;
    }
    SndQuor::AutoLock<SndQuor::BlockingLock> guard(server->GetLock());
    m_Object = SndQuor::RefCountedPtr<T>();
  }

  T* Get() const { return m_Object.GetPtr(); }

 private:
  SndQuor::RefCountedPtr<T> m_Object;
  void* m_pType;
};

}  // namespace Rulo
