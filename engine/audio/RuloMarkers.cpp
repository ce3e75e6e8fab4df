// The wave markers that playing sounds have reached, as the sound engine reports them after its update:
// each goes to the audio manager's list for the scripts, and stays there only when the object's script
// handled it. Apart from the other callbacks because only this one feeds the manager.
#include "engine/audio/AudioHooks.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/RuloCallbacks.h"
#include "engine/audio/RuloInterface.h"
#include "sound/engine/api/sound3d.h"

namespace {

const OBJ_tdst_GameObject_* Obj(void* object) { return static_cast<const OBJ_tdst_GameObject_*>(object); }

}  // namespace

void CRuloCallbacks::CallbackWaveMarkers(uint32_t count, const SND_tdstWaveMarkerOccurence* markers) {
  CAudioManager* manager = CAudioManager::ms_pInstance;
  if (manager == nullptr || markers == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    const SND_tdstWaveMarkerOccurence& marker = markers[i];
    if (marker.gameObject == K_Object_Unlocalized) continue;
    const OBJ_tdst_GameObject_* object = Obj(marker.gameObject);
    manager->AddReachedMarker(object, marker.name, marker.elapsed, marker.toNext, marker.index);
    const int32_t handled =
        AudioHooks().pfn_ExecCallback != nullptr ? AudioHooks().pfn_ExecCallback(object, 14) : 0;
    if (handled == 0) manager->RemoveLastReachedMarker();
  }
}
