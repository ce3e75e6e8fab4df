/*
 * Destroys managers for the factory that made them; each leaves the set first, which lets the
 * factory destructor's loop end.
 */
#include "sound/engine/FlyweightManager.h"

namespace Rulo {

void FlyweightManagerFactory::Destroy(FlyweightManagerBase* manager) {
  if (manager == nullptr) return;
  m_Managers.Erase(m_Managers.Find(manager));
  manager->~FlyweightManagerBase();
  RuloExt::Memory::Free(manager, 4);
}

FlyweightManagerFactory::~FlyweightManagerFactory() {
  while (m_Managers.Size() != 0) Destroy(*m_Managers.Begin());
}

}  // namespace Rulo
