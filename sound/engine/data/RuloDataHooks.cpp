// The hook table of data loading.
#include "sound/engine/data/RuloDataHooks.h"

namespace Rulo {
namespace Private {

namespace {
DataLoadHooks g_hooks;
}

DataLoadHooks& GetDataLoadHooks() { return g_hooks; }
void SetDataLoadHooks(const DataLoadHooks& hooks) { g_hooks = hooks; }

void DataToolLock() {
  if (g_hooks.toolLock != nullptr) g_hooks.toolLock();
}
void DataToolUnlock() {
  if (g_hooks.toolUnlock != nullptr) g_hooks.toolUnlock();
}

}  // namespace Private
}  // namespace Rulo
