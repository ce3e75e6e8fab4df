// The registration of a sound object type's three multitrack callbacks (per-track positions, per-track
// occlusion and obstruction, rolloff), the eighth to tenth words of its callback table, behind the
// type's multitrack 3D callback objects.
#pragma once

#include "sound/engine/api/sound3d.h"

// Makes the type's multitrack flyweight manager on first use (also for null callbacks) and gives it the
// callbacks; a later registration replaces them and has the objects ask the game again.
void MTT_SetCallbacks(void* soundObjectType, const SND_tdstAllRetSoundObject& callbacks);
