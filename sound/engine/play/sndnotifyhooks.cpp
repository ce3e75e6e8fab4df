// The play layer's notification hooks (see sndnotifyhooks.h).
#include "sound/engine/play/sndnotifyhooks.h"

namespace Rulo {
namespace Private {

namespace {
SndPlayNotifyHooks g_notifyHooks;
}  // namespace

SndPlayNotifyHooks SetSndPlayNotifyHooks(const SndPlayNotifyHooks* hooks) {
  const SndPlayNotifyHooks previous = g_notifyHooks;
  g_notifyHooks = hooks != nullptr ? *hooks : SndPlayNotifyHooks();
  return previous;
}

const SndPlayNotifyHooks& GetSndPlayNotifyHooks() { return g_notifyHooks; }

}  // namespace Private
}  // namespace Rulo
