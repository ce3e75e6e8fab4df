// Test seam of the event track player: an observer told of every event the walks fire, before it plays.
#pragma once

#include "engine/anim/EVEstruct.h"

using EVE_tdst_FireObserver = void (*)(const EVE_tdst_Event_* event);
// Null removes the observer.
void EVE_SetFireObserverForTesting(EVE_tdst_FireObserver observer);
