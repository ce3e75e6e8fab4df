// The universe and its super world: the universe opened with the start map's worlds loaded into a new
// super world (and the background loader started in speed mode), and closed with every merged world.
#include "engine/shell/WORuniverse.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/TAB.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AI.h"
#include "engine/shell/OBJscript.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORload.h"
#include "engine/shell/cLoader_Helper.h"
#include "platform/os/os_report.h"

namespace {

uint32_t s_ulSWN = 0;  // number of the next super world's name
constexpr uint32_t kMergedReserve = 30;

}  // namespace

void WOR_Universe_Init() {
  WOR_gst_Universe = {};
  TAB_PFtable_Init(&WOR_gst_Universe.st_Worlds, 4, 0.1f);
}

void WOR_Universe_Destroy() {
  WOR_Universe_Close(3);
  if (WOR_gst_Universe.st_Worlds.base != nullptr) TAB_PFtable_Close(&WOR_gst_Universe.st_Worlds);
  WOR_gst_Universe.st_Worlds = {};
}

void WOR_Universe_Open(uint32_t key) {
  WOR_gul_UniverseKey = key;
  WOR_Universe_Close(0);
  WOR_SetSuperWorld(WOR_pst_CreateSuperWorld());
  if (CAIModelManager::m_pInstance != nullptr) CAIModelManager::m_pInstance->Load();
  BFManager* m = BFManager::GetInstance();
  if (m != nullptr) m->BeginSpeedMode(key);
  WOR_gst_Universe.pst_UniverseInstance = nullptr;
  if (key != 0xFFFFFFFFu && OBJ_gst_ScriptHooks.pfnp_LoadInstance != nullptr)
    WOR_gst_Universe.pst_UniverseInstance = OBJ_gst_ScriptHooks.pfnp_LoadInstance(key);
  if (m != nullptr) m->EndSpeedMode();
  // Host: until the script library has its world-list function (the universe's scripts ask for the
  // start map through it), the engine switches to the start map itself and reports what it loaded.
  if (WOR_gul_StartWolKey != 0xFFFFFFFFu) {
    WOR_tdst_World_* super =
        WOR_pst_Universe_AddWorldListDyn(nullptr, WOR_gul_StartWolKey, 0, 0xFFFFFFFFu, 0);
    const uint32_t worlds = gp_MergedWOW != nullptr ? static_cast<uint32_t>(gp_MergedWOW->size()) : 0;
    if (worlds != 0)
      OSReport("WOR: world list %08X: %u worlds, %u objects\n", WOR_gul_StartWolKey, worlds,
               super != nullptr ? TAB_ul_PFtable_GetNbElems(&super->st_AllObjects) : 0);
    for (uint32_t i = 0; i < worlds && m != nullptr; ++i) {
      const uintptr_t p = m->SearchAddressWithKey((*gp_MergedWOW)[i]);
      if (p == 0 || p == 0xFFFFFFFFu) continue;
      const auto* w = reinterpret_cast<const WOR_tdst_World_*>(p);
      OSReport("WOR:   world %08X \"%s\": %u objects\n", (*gp_MergedWOW)[i], w->asz_Name,
               TAB_ul_PFtable_GetNbElems(&w->st_AllObjects));
    }
  }
}

void WOR_Universe_Close(int32_t) {
  WOR_DestroySuperWorld();
  if (WOR_gst_Universe.pst_UniverseInstance != nullptr && OBJ_gst_ScriptHooks.pfn_FreeInstance != nullptr)
    OBJ_gst_ScriptHooks.pfn_FreeInstance(WOR_gst_Universe.pst_UniverseInstance, 0);
  WOR_gst_Universe.pst_UniverseInstance = nullptr;
  MAI_gst_MainHandles.pst_World = nullptr;
  WOR_gst_Universe.uc_PendingChange = WOR_Cuc_OpenUniverse;
}

WOR_tdst_World_* WOR_pst_CreateSuperWorld() {
  WOR_tdst_World_* w = WOR_pst_World_Create();
  if (w == nullptr) return nullptr;
  WOR_World_Init(w, 4000, true);
  TAB_tdst_PFtable_* t = &WOR_gst_Universe.st_Worlds;
  if (t->base == nullptr) TAB_PFtable_Init(t, 4, 0.1f);
  if (TAB_pst_PFtable_GetElemWithPointer(t, w) == nullptr) {
    if (t->next > t->last) {
      const double n = 1.1 * static_cast<double>(t->count + t->holes);
      TAB_PFtable_Resize(t, static_cast<uint32_t>(std::lround(n)) + 1);
    }
    if (t->next <= t->last) TAB_PFtable_AddElemWithData(t, w, 0);
  }
  std::snprintf(w->asz_Name, sizeof w->asz_Name, "SuperWorld %u", s_ulSWN);
  ++s_ulSWN;
  gp_LoadedWOW = new std::vector<uint32_t>();
  gp_LoadedWOW->reserve(kMergedReserve);
  gp_MergedWOW = new std::vector<uint32_t>();
  gp_MergedWOW->reserve(kMergedReserve);
  WOR_ResetFirstSwitch();
  if (LOA_gb_SpeedMode != 0) StartStreamingThread(w);
  return w;
}

void WOR_DestroySuperWorld() {
  // The loader finishes its pass and purges every world it holds before the super world goes.
  if (gpLoader != nullptr) StopStreamingThread();
  // The merged worlds go first: each takes its objects out of the super world and frees them.
  if (gp_MergedWOW != nullptr && gpSuperWorld != nullptr) {
    BFManager* m = BFManager::GetInstance();
    for (uint32_t key : *gp_MergedWOW) {
      const uintptr_t p = m != nullptr ? m->SearchAddressWithKey(key) : 0xFFFFFFFFu;
      if (p == 0 || p == 0xFFFFFFFFu) continue;
      auto* w = reinterpret_cast<WOR_tdst_World_*>(p);
      WOR_RemoveWorld(gpSuperWorld, w, 0);
      WOR_World_Destroy(w);
    }
  }
  delete gp_LoadedWOW;
  gp_LoadedWOW = nullptr;
  delete gp_MergedWOW;
  gp_MergedWOW = nullptr;
  if (gpSuperWorld != nullptr) {
    TAB_tdst_PFtable_* t = &WOR_gst_Universe.st_Worlds;
    if (t->base != nullptr) TAB_PFtable_RemoveElemWithPointer(t, gpSuperWorld);
    WOR_World_Destroy(gpSuperWorld);
  }
  gpSuperWorld = nullptr;
  WOR_gpst_CurrentWorld = nullptr;
}
