#include "sound/engine/MicroManager.h"

namespace Rulo {

using Guard = SndQuor::AutoLock<SndQuor::BlockingLock>;

const SND_tdstVectorFloat& MicroCallbackObject::GetVectorUnsafe(int which) {
  if (IsBitDirty(which)) {
    Invoke(which);
    ClearBits(static_cast<uint8_t>(1u << which));
  }
  return m_Vectors[which];
}

// A missing function keeps the cached vector.
void MicroCallbackObject::Invoke(int which) {
  if (m_pSharedData == nullptr) return;
  const PositionFunction functions[4] = {m_pSharedData->position, m_pSharedData->speed, m_pSharedData->normal,
                                         m_pSharedData->tangent};
  if (functions[which] == nullptr) return;
  functions[which](m_pFirst, m_pSecond, m_Vectors[which]);
  m_Fetched[which] = 1;
  // The normal and the tangent are directions.
  if (which == 2 || which == 3) NormalizeVector(m_Vectors[which]);
}

namespace {
float Pseudo(float a, float b) {
  const float x = a < 0.0f ? -a : a, y = b < 0.0f ? -b : b;
  return (x > y ? x : y) + 0.5f * (x > y ? y : x);
}
}  // namespace

float MicroCallbackObject::NormalizeVector(SND_tdstVectorFloat& v) {
  if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) v.x = 65536.0f;
  const float n = Pseudo(Pseudo(v.x, v.y), v.z);
  if (n < 0.55f || n > 1.45f) {
    v.x /= n;
    v.y /= n;
    v.z /= n;
  }
  return n;
}

void MicroCallbackObject::UpdateSelf() {
  for (int which = 0; which < 4; ++which) Invoke(which);
}

MicroManager::~MicroManager() {
  CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance();
  if (server == nullptr) return;
  Guard guard(server->GetLock());
  for (auto* entry = m_Objects.Begin(); entry != m_Objects.End(); ++entry) {
    entry->value = SndQuor::RefCountedPtr<MicroCallbackObject>();
  }
}

FlyweightManager<MicroCallbackObject>* MicroManager::GetFlyweightManager() const {
  CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance();
  return server != nullptr ? server->GetFlyweightManager<MicroCallbackObject>(m_TypeId) : nullptr;
}

void MicroManager::RegisterMicroHandle(void* handle) {
  CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance();
  if (server == nullptr) return;
  Guard guard(server->GetLock());
  SndQuor::RefCountedPtr<MicroCallbackObject> object;
  if (!server->IsMarkedAsNonDynamic(m_TypeId, handle)) {
    FlyweightManager<MicroCallbackObject>* manager = GetFlyweightManager();
    if (manager != nullptr)
      object = manager->GetObject(MakeTuple<void*, void*>(handle, nullptr), GetFlyweightManagerMode(1));
    if (!!object) {
      object->SetTypeId(m_TypeId);
      server->Register(object.GetPtr());
    }
  }
  m_Objects.Set(handle, object);
}

void MicroManager::UnregisterMicroHandle(void* handle) {
  CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance();
  if (server == nullptr) return;
  Guard guard(server->GetLock());
  m_Objects.Set(handle, SndQuor::RefCountedPtr<MicroCallbackObject>());
}

SndQuor::RefCountedPtr<MicroCallbackObject> MicroManager::GetMicroCallbackObject(void* handle) {
  SndQuor::RefCountedPtr<MicroCallbackObject>* slot = m_Objects.Get(handle);
  return slot != nullptr ? *slot : SndQuor::RefCountedPtr<MicroCallbackObject>();
}

}  // namespace Rulo
