// The theme extension (see ThemeExt.h).
#include "sound/engine/play/ThemeExt.h"

#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/play/SndManagerHooks.h"

namespace {
ThemeExt* g_pThemeExt = nullptr;
// Held once for the whole process, not per path or per extension.
void (*g_pfnImminentTransitionCallback)(void*) = nullptr;
void (*g_pfnEffectiveTransitionCallback)(void*) = nullptr;
}  // namespace

void (*SND_GetImminentTransitionCallback())(void*) { return g_pfnImminentTransitionCallback; }
void (*SND_GetEffectiveTransitionCallback())(void*) { return g_pfnEffectiveTransitionCallback; }

ThemeExt* SND_GetThemeExt() { return g_pThemeExt; }
void SND_SetThemeExt(ThemeExt* ext) { g_pThemeExt = ext; }

ThemeExt::ThemeExt() = default;

ThemeExt::~ThemeExt() {
  m_lstCallbacks.RemoveAll();
  // Another extension may have been registered meanwhile; the pointer is cleared just when it
  // still names this one.
  if (g_pThemeExt == this) g_pThemeExt = nullptr;
}

void ThemeExt::AddCallBack(void (*fn)(void*), void* user) { m_lstCallbacks.AddTail({fn, user}); }

void ThemeExt::SendCallback() {
  SndToolAutoLock lock;
  // A request queued by a function that runs here is delivered in the same run.
  while (!m_lstCallbacks.IsEmpty()) {
    // Copied and unlinked before the call, so the function may itself queue or remove requests
    // without pulling the record from under the loop.
    const stCallBackRequest_ request = m_lstCallbacks.RemoveHead();
    if (request.fn != nullptr) request.fn(request.user);
  }
}

void ThemeExt::RemoveCallbacks(void* user) {
  SND_POSITION pos = m_lstCallbacks.GetHeadPosition();
  while (pos != nullptr) {
    // GetNext moves pos on before the removal, so dropping the node at this position leaves the
    // walk intact. One user datum may have several requests queued, hence no early exit.
    SND_POSITION at = pos;
    const stCallBackRequest_& request = m_lstCallbacks.GetNext(pos);
    if (request.user == user) m_lstCallbacks.RemoveAt(at);
  }
}

void ThemeExt::SetImminentCallbackTransition(void (*fn)(void*)) {
  SndToolAutoLock lock;
  g_pfnImminentTransitionCallback = fn;
}

void ThemeExt::SetEffectiveCallbackTransition(void (*fn)(void*)) {
  SndToolAutoLock lock;
  g_pfnEffectiveTransitionCallback = fn;
}
