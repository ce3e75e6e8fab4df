// The play layer's notification hooks (see sndnotifyhooks.h).
#include "sound/engine/play/sndnotifyhooks.h"

#include "platform/host/hook_table.h"

namespace Rulo {
namespace Private {

namespace {
host::SlotHookTable<SndPlayNotifyHooks> g_notifyHooks("sound play notices");
}  // namespace

SndPlayNotifyHooks SetSndPlayNotifyHooks(const SndPlayNotifyHooks* hooks) {
  return g_notifyHooks.Replace(hooks != nullptr ? *hooks : SndPlayNotifyHooks());
}

const SndPlayNotifyHooks& GetSndPlayNotifyHooks() { return g_notifyHooks.Slots(); }

}  // namespace Private
}  // namespace Rulo
