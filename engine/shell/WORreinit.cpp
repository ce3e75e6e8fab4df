#include "engine/shell/WORreinit.h"

#include "graphics/effects/GRA.h"

void ENG_Reinit() { GRA_GrassField_Reset(); }

void ENG_ReinitOneWorld(WOR_tdst_World_*, int32_t) {}
