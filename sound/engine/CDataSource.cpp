/*
 * Groups callback objects by key and refreshes them on request, while data sources detach from
 * their managers as they are destroyed. Registered objects sit in one duplicate-free vector per
 * key, held in a map behind the server's lock. A refresh either forces the vectors through notify
 * and update, or runs a notify-only pass that releases the lock between vectors. Register and
 * Detach raise m_Restart when map positions may have moved, which sends that pass back to the
 * start.
 */
#include "sound/engine/CDataSource.h"

#include "sound/engine/FlyweightManager.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace Rulo {

using Guard = SndQuor::AutoLock<SndQuor::BlockingLock>;

CDataSource::~CDataSource() { DetachManagers(); }

// Detach may re-enter the manager's owner; the managers are taken one at a time.
void CDataSource::DetachManagers() {
  while (m_Managers.Size() != 0) {
    auto first = m_Managers.Begin();
    IDataSourceManager* manager = *first;
    // Erased before the call, so a re-entrant DetachManagers cannot pick the same manager again.
    m_Managers.Erase(first);
    manager->Detach(this);
  }
}

void CDataSource::DeleteRefCounted() {
  this->~CDataSource();
  RuloExt::Memory::Free(this, 4);
}

// ---- Vectors of registered objects ----------------------------------------------------------------

void CallbackObjectVector::Insert(CallbackObjectBase* object) {
  for (uint32_t i = 0; i < m_Objects.Size(); ++i) {
    if (m_Objects[i] == object) return;
  }
  m_Objects.PushBack(object);
}

void CallbackObjectVector::Erase(const CDataSource* object) {
  for (uint32_t i = 0; i < m_Objects.Size(); ++i) {
    if (m_Objects[i] == object) {
      m_Objects.Erase(i);
      return;
    }
  }
}

// Returns 1 only when this call did the notifying. A vector already marked returns 0, which lets
// the server rescan from the start without notifying it twice.
uint32_t CallbackObjectVector::NotifyCallbackObjects() {
  if (m_Notified != 0) return 0;
  for (uint32_t i = 0; i < m_Objects.Size(); ++i) m_Objects[i]->Notify();
  m_Notified = 1;
  return 1;
}

void CallbackObjectVector::ForceUpdateCallbackObjects(SndQuor::BlockingLock& lock) {
  for (uint32_t i = 0; i < m_Objects.Size(); ++i) {
    m_Objects[i]->Notify();
    // The server already holds this lock when it calls in, so the lock has to be re-entrant.
    Guard guard(lock);
    m_Objects[i]->Update();
  }
}

// ---- Server --------------------------------------------------------------------------------------

CallbackServer::CallbackServer() : m_FlyweightManagers(65), m_CallbackObjects(14) {}

CallbackServer::~CallbackServer() {
  Guard guard(m_Lock);
  while (m_FlyweightManagers.Size() != 0) DestroyType(m_FlyweightManagers.Begin()->key);
  m_NonDynamic.Clear();
}

void CallbackServer::Register(CallbackObjectBase* object) {
  Guard guard(m_Lock);
  const ObjectTypeKey key = object->GetServerKey();
  // A mark made by SetNonDynamic takes effect here, at registration; setting it does not touch
  // objects already registered under the key.
  if (m_NonDynamic.Find(key) != m_NonDynamic.End()) object->UnsetDirty();
  object->RegisterManager(this);
  CallbackObjectVector* vector = m_CallbackObjects.Find(key);
  if (vector == nullptr) vector = m_CallbackObjects.InternalInsert(key, CallbackObjectVector());
  if (vector != nullptr) vector->Insert(object);
  m_Restart = 1;
}

void CallbackServer::Detach(const CDataSource* source) {
  Guard guard(m_Lock);
  // Only callback objects register with the server.
  const ObjectTypeKey key = static_cast<const CallbackObjectBase*>(source)->GetServerKey();
  CallbackObjectVector* vector = m_CallbackObjects.Find(key);
  if (vector == nullptr) return;
  vector->Erase(source);
  // Dropping an emptied vector can shift the map positions a notify pass is walking, hence the
  // restart. Removing one object of several leaves them in place.
  if (vector->IsEmpty()) {
    m_CallbackObjects.Erase(key);
    m_Restart = 1;
  }
}

void CallbackServer::NotifyCallbackObjects() {
  {
    Guard guard(m_Lock);
    m_Restart = 1;
  }
  uint32_t position = 0;
  uint32_t end = 0;
  // Each turn notifies at most one vector, then releases the lock so others can register or
  // detach. Say A and B are done and a new key lands before A: the restart returns to position 0,
  // notifies the new vector, passes A and B by their marks and goes on. The loop ends when a scan
  // finds nothing left to notify.
  for (;;) {
    Guard guard(m_Lock);
    if (m_Restart != 0) {
      m_Restart = 0;
      position = 0;
      end = m_CallbackObjects.Size();
    }
    if (end > m_CallbackObjects.Size()) end = m_CallbackObjects.Size();
    bool notified = false;
    for (; position < end; ++position) {
      if (m_CallbackObjects.Begin()[position].value.NotifyCallbackObjects() != 0) {
        notified = true;
        break;
      }
    }
    if (!notified) break;
  }
  // Marks last for one pass; left set, they would silence these vectors in the next.
  Guard guard(m_Lock);
  for (auto* entry = m_CallbackObjects.Begin(); entry != m_CallbackObjects.End(); ++entry)
    entry->value.ClearNotified();
}

void CallbackServer::ForceUpdateCallbackObjects() {
  Guard guard(m_Lock);
  for (uint32_t i = 0; i < m_CallbackObjects.Size(); ++i) {
    m_CallbackObjects.Begin()[i].value.ForceUpdateCallbackObjects(m_Lock);
  }
}

bool CallbackServer::IsMarkedAsNonDynamic(void* type, void* object) const {
  Guard guard(m_Lock);
  auto& set = const_cast<SndQuor::SacSet<ObjectTypeKey>&>(m_NonDynamic);
  const ObjectTypeKey key =
      MakeTupleObjectType(reinterpret_cast<uintptr_t>(type), reinterpret_cast<uintptr_t>(object));
  return set.Find(key) != set.End();
}

void CallbackServer::SetNonDynamic(void* type, void* object, bool nonDynamic) {
  Guard guard(m_Lock);
  const ObjectTypeKey key =
      MakeTupleObjectType(reinterpret_cast<uintptr_t>(type), reinterpret_cast<uintptr_t>(object));
  if (nonDynamic) {
    m_NonDynamic.InsertUnique(key);
  } else {
    m_NonDynamic.Erase(m_NonDynamic.Find(key));
  }
}

void CallbackServer::DestroyType(void* type) {
  Guard guard(m_Lock);
  RuloVector<FlyweightManagerBase*>* managers = m_FlyweightManagers.Find(type);
  if (managers == nullptr) return;
  FlyweightManagerFactory* factory = CDynamicSingleton<FlyweightManagerFactory>::instance;
  if (factory != nullptr) {
    for (uint32_t i = 0; i < managers->Size(); ++i) factory->Destroy((*managers)[i]);
  }
  // Comes last because managers points into the entry being erased.
  m_FlyweightManagers.Erase(type);
}

// Counts keys, not objects: three objects sharing a key count as 1.
uint32_t CallbackServer::GetRegisteredKeyCount() const {
  Guard guard(m_Lock);
  return m_CallbackObjects.Size();
}

void RefreshCallbackObjects(int32_t executionMode) {
  CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance();
  if (server == nullptr) return;
  if (executionMode == 0) {
    server->ForceUpdateCallbackObjects();
  } else {
    server->NotifyCallbackObjects();
  }
}

}  // namespace Rulo
