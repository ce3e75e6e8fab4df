#include "engine/shell/WORreinit.h"

#include "engine/shell/WAY.h"
#include "engine/shell/WORstruct.h"
#include "graphics/effects/GRA.h"

void ENG_Reinit() { GRA_GrassField_Reset(); }

void ENG_ReinitOneWorld(WOR_tdst_World_*, int32_t) {}

void ENG_InitOneWorld(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  world->st_Collision.ul_NbReports = 0;
  world->st_Collision.p_Current = nullptr;
  WAY_ComputePoundNetworks(world);
}
