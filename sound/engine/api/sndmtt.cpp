// Multitrack callback registration (see sndmtt.h).
#include "sound/engine/api/sndmtt.h"

#include "sound/engine/FlyweightManager.h"
#include "sound/engine/MTTPosCallbackObject.h"

void MTT_SetCallbacks(void* soundObjectType, const SND_tdstAllRetSoundObject& callbacks) {
  // The table keeps the three functions as untyped words; their signatures are the callback objects'.
  const Rulo::MTT_Callbacks mtt = {reinterpret_cast<Rulo::MttPosFunction>(callbacks.multitrackPositions),
                                   reinterpret_cast<Rulo::MttOccObstFunction>(reinterpret_cast<void (*)()>(callbacks.multitrackOccObst)),
                                   reinterpret_cast<Rulo::MttRolloffFunction>(callbacks.multitrackRolloff)};
  if (Rulo::CallbackServer* server = CDynamicSingleton<Rulo::CallbackServer>::Instance())
    server->SetCallbacks<Rulo::MTT3DCallbackObject>(soundObjectType, mtt);
}
