// The static pool collector and the mutex shared by the static pools.
#include "sound/engine/RuloPool.h"

namespace Rulo {
namespace Private {

BaseStaticPoolInterface::BaseStaticPoolInterface() { StaticPoolCollector::Instance().Register(this); }

StaticPoolCollector& StaticPoolCollector::Instance() {
  static StaticPoolCollector collector;
  return collector;
}

bool StaticPoolCollector::Register(BaseStaticPoolInterface* pool) {
  if (m_count >= kCapacity) return false;
  m_pools[m_count++] = pool;
  return true;
}

void StaticPoolCollector::CreateAllStaticPools() {
  for (uint32_t i = 0; i < m_count; ++i) m_pools[i]->Initialize();
}

void StaticPoolCollector::DestroyAllStaticPools() {
  for (uint32_t i = 0; i < m_count; ++i) m_pools[i]->Shutdown();
}

// A function-local static: its first construction is safe against a concurrent first call.
AsyncCommandStaticMutexProxy::InstanceSelector& AsyncCommandStaticMutexProxy::Instance() {
  static InstanceSelector holder;
  return holder;
}

}  // namespace Private
}  // namespace Rulo
