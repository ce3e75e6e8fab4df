// The hook table of data loading.
#include "sound/engine/data/RuloDataHooks.h"

#include <cstddef>

#include "platform/host/hook_table.h"

namespace Rulo {
namespace Private {

namespace {
// Filled piece by piece by the playback side, the output and the public layer. The converters by
// resource kind that follow the hooks are a registry of formats, not slots: a kind without one is read
// in the loader's least form, so the table's checked slots end before them.
host::SlotHookTable<DataLoadHooks> g_hooks("sound data loads", offsetof(DataLoadHooks, loadResourceKind));
}  // namespace

DataLoadHooks& GetDataLoadHooks() { return g_hooks.Slots(); }
void SetDataLoadHooks(const DataLoadHooks& hooks) { g_hooks.Replace(hooks); }

void DataEngineVersion(uint32_t* major, uint32_t* minor) {
  if (g_hooks.Slots().engineVersion == nullptr) return;
  int32_t ma = 0, mi = 0, patch = 0;
  g_hooks.Slots().engineVersion(&ma, &mi, &patch);
  *major = static_cast<uint32_t>(ma);
  *minor = static_cast<uint32_t>(mi);
}

void DataToolLock() {
  if (g_hooks.Slots().toolLock != nullptr) g_hooks.Slots().toolLock();
}
void DataToolUnlock() {
  if (g_hooks.Slots().toolUnlock != nullptr) g_hooks.Slots().toolUnlock();
}

}  // namespace Private
}  // namespace Rulo
