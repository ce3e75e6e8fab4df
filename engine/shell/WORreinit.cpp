#include "engine/shell/WORreinit.h"

#include "engine/script/AI.h"
#include "engine/script/AIfunctions_time.h"
#include "engine/script/FactoryData.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/WAY.h"
#include "engine/objects/WORstruct.h"
#include "graphics/effects/GRA.h"

void ENG_Reinit() {
  GRA_GrassField_Reset();
  // The scripts' part: keyed messages dropped, the universe's instance reinitialised, the saved factory
  // context and its messages restored, then the first-frame callbacks while the engine runs.
  AIObjectManager::Reset();
  AI_TIME_DestroyAllTimers();
  AI_ReinitInstance(WOR_gst_Universe.pst_UniverseInstance, 0);
  FactoryDataManagement::Manager::GetInstance()->RestoreContext();
  FactoryDataManagement::Manager::GetInstance()->RestoreMessages();
  if (ENG_gb_EngineRunning != 0)
    if (AIHypervisor::Interface* h = AIHypervisor::Instance()) h->Init();
}

void ENG_ReinitOneWorld(WOR_tdst_World_*, int32_t) {}

void ENG_InitOneWorld(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  world->st_Collision.ul_NbReports = 0;
  world->st_Collision.p_Current = nullptr;
  WAY_ComputePoundNetworks(world);
}
