// The universe and its super world: the universe opened with the start map's worlds loaded into a new
// super world (and the background loader started in speed mode), closed with every merged world, and the
// switch of world lists, synchronous or through the background loader.
#include "engine/shell/WORuniverse.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <vector>

#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/LOAread.h"
#include "engine/base/TAB.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AI.h"
#include "engine/script/AIModelManager.h"
#include "engine/script/AIstruct.h"
#include "engine/shell/OBJscript.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORload.h"
#include "engine/shell/WORmain.h"
#include "engine/shell/cLoaderHooks.h"
#include "engine/shell/cLoader_Helper.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "graphics/effects/GFX.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/kit/STRstruct.h"
#include "graphics/kit/TEXmanager.h"
#include "platform/os/os_report.h"
#include "ui/InterfaceManager.h"
#include "ui/Text.h"

namespace {

uint32_t s_ulSWN = 0;  // number of the next super world's name
constexpr uint32_t kMergedReserve = 30;
constexpr uint32_t kNoKey = 0xFFFFFFFFu;

bool Valid(uint32_t key) { return key != 0 && key != kNoKey; }

const char* ArchiveName() {
  BFManager* m = BFManager::GetInstance();
  BFArchive* a = m != nullptr ? m->GetDefaultArchive() : nullptr;
  return a != nullptr ? a->GetName() : "?";
}

// Reports what of the archive could not be loaded, then lets the game decide.
void Damaged(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Damaged(const char* format, ...) {
  char line[320];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  OSReport("%s\n", line);
  if (WOR_gpfn_DamagedData != nullptr) WOR_gpfn_DamagedData(line);
}

// The address the archive manager holds for the key, 0 when none.
uintptr_t Registered(uint32_t key) {
  BFManager* m = BFManager::GetInstance();
  const uintptr_t p = m != nullptr ? m->SearchAddressWithKey(key) : 0xFFFFFFFFu;
  return p == 0xFFFFFFFFu ? 0 : p;
}

WOR_tdst_World_* LoadRegisteredOrNew(uint32_t key, WOR_tdst_World_* super, uint32_t list) {
  if (BFManager* m = BFManager::GetInstance()) m->BeginSpeedMode(key);
  const uint32_t refused = MEM_ul_RefusedAllocations();
  WOR_tdst_World_* w = WOR_pst_LoadWorld(key);
  // A world that did not fit in memory was reported as such; any other that did not load is damaged.
  if (w == nullptr && MEM_ul_RefusedAllocations() == refused)
    Damaged(
        "WOR: the world %08X of the world list %08X in the archive '%s' is damaged: it could not be loaded",
        key, list, ArchiveName());
  if (w != nullptr && super != nullptr) WOR_MergeWorld(super, w, 0, nullptr);
  if (BFManager* m = BFManager::GetInstance()) m->EndSpeedMode();
  // The merged world's textures go to the display now. Host: the console read them on from the world's
  // load stream; the disc's streams carry no textures behind the world's files, so they are read by key
  // once the stream is closed.
  if (w != nullptr && super != nullptr)
    if (GDInterface* d = MAI_gst_MainHandles.pst_DisplayData) d->LoadWorldTextures(w);
  WOR_LoadWorldSoundPackage(key);
  // The loader holds what the synchronous switch merged, so that its later passes purge it.
  if (LOA_gb_SpeedMode != 0 && gpLoader != nullptr) gpLoader->AddToLoadedMap(key);
  return w;
}

// The first world-list switch of a run never goes through the loader; nor does the synchronous switch
// that the loader path falls back to.
bool s_bFirstSwitch = true;
bool s_bSwitchThroughLoader = true;

}  // namespace

void (*WOR_gpfn_DamagedData)(const char* line) = nullptr;

void WOR_ResetFirstSwitch() { s_bFirstSwitch = true; }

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
  if (key != 0xFFFFFFFFu && OBJ_ScriptHooks().pfnp_LoadInstance != nullptr) {
    WOR_gst_Universe.pst_UniverseInstance = OBJ_ScriptHooks().pfnp_LoadInstance(key);
    // An instance whose file could not be read loads empty, without its model: it runs no script.
    const AI_tdst_Instance_* universe = WOR_gst_Universe.pst_UniverseInstance;
    if (universe == nullptr || universe->pst_Model == nullptr) {
      if (m != nullptr) m->EndSpeedMode();
      Damaged("WOR: the universe %08X in the archive '%s' is damaged: it could not be loaded", key,
              ArchiveName());
      if (m != nullptr) m->BeginSpeedMode(key);
    }
  }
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
  if (WOR_gst_Universe.pst_UniverseInstance != nullptr && OBJ_ScriptHooks().pfn_FreeInstance != nullptr)
    OBJ_ScriptHooks().pfn_FreeInstance(WOR_gst_Universe.pst_UniverseInstance, 0);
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

WOR_tdst_World_* WOR_pst_Universe_AddWorldListDyn(WOR_tdst_World_*, uint32_t key, int32_t listInSpeedMode,
                                                  uint32_t prefetchKey, int32_t mode) {
  // The first switch of a run is synchronous; later ones go through the background loader when there is
  // one.
  if (!s_bFirstSwitch && s_bSwitchThroughLoader && LOA_gb_SpeedMode != 0 && gpLoader != nullptr) {
    WOR_gul_CurrentWolKey = key;
    WOR_pst_Universe_LoadWOLSync(key, 1, &prefetchKey, mode, 0);
    return WOR_GetSuperWorld();
  }
  s_bFirstSwitch = false;
  WOR_gul_CurrentWolKey = key;
  LOG_Msg(0, 0, "===========================Loading WOL: 0X%X===========================\n", key);
  ++gulLoadingCpt;
  cLoader_ResetTmpBuffer();
  WOR_gb_FirstTrameAfterLoad = 1;
  if (GDInterface* d = MAI_gst_MainHandles.pst_DisplayData) {
    d->DetachWorld();
    GFX_End();
    STR_3DStringList_Clear();
    TEX_Memory_Close();
    STR_ReinitAll();
  }
  // The frame stands still while the list loads: the retrace draws the loading screen meanwhile.
  const bool loadingScreen = GXI_StartLoadingScreen() != 0;

  BFManager* m = BFManager::GetInstance();
  WOR_tdst_World_* super = WOR_GetSuperWorld();
  std::set<uint32_t> set;
  const WOLInfo* info = m != nullptr ? m->GetWOLInfo(key) : nullptr;
  if (info != nullptr) {
    for (uint32_t i = 0; i < info->ul_NbKeys; ++i) set.insert(info->pul_Keys[i]);
    gul_LastWOW = info->ul_NbKeys != 0 ? info->pul_Keys[info->ul_NbKeys - 1] : kNoKey;
  } else {
    LOA_OverrideKeyChecks(true);
    if (listInSpeedMode == 0 && m != nullptr) m->BeginSpeedMode(key);
    gul_LastWOW = WOR_ExpandWorldList(key, &set, 0);
    if (m != nullptr) m->EndSpeedMode();
    LOA_OverrideKeyChecks(false);
  }
  // A list the archive does not hold (a start map of the command line, say) is only said; one it holds
  // that names no world is damaged.
  if (set.empty() && Valid(key)) {
    if (m != nullptr && m->IsFilePresent(key))
      Damaged("WOR: the world list %08X in the archive '%s' is damaged: it names no world that loads", key,
              ArchiveName());
    else
      OSReport("WOR: the world list %08X is not in the archive '%s'; no world is loaded\n", key,
               ArchiveName());
  }

  std::vector<uint32_t>* merged = gp_MergedWOW;
  if (merged != nullptr) {
    // Worlds the new list no longer names leave the super world and memory.
    for (auto it = merged->begin(); it != merged->end();) {
      if (set.count(*it) != 0) {
        ++it;
        continue;
      }
      if (auto* w = reinterpret_cast<WOR_tdst_World_*>(Registered(*it))) {
        if (super != nullptr) WOR_RemoveWorld(super, w, 0);
        WOR_World_Destroy(w);
      }
      it = merged->erase(it);
    }
    auto isMerged = [&](uint32_t k) { return std::find(merged->begin(), merged->end(), k) != merged->end(); };
    for (uint32_t k : set) {
      if (k == gul_LastWOW || isMerged(k) || Registered(k) != 0) continue;
      LoadRegisteredOrNew(k, super, key);
      merged->push_back(k);
    }
    // The last world file is loaded last, so that its colour, byte value and matrix win the merge.
    if (Valid(gul_LastWOW) && Registered(gul_LastWOW) == 0) {
      LoadRegisteredOrNew(gul_LastWOW, super, key);
      if (!isMerged(gul_LastWOW)) merged->push_back(gul_LastWOW);
    }
    if (super != nullptr) WOR_ReclaimUnusedTextures(super);
    std::sort(merged->begin(), merged->end());
  }

  WOR_gpst_CurrentWorld = super;
  if (super == nullptr) {
    if (loadingScreen) GXI_StopLoadingScreen();
    return nullptr;
  }
  cLoader_InitOneWorld(super);
  super->b_BroadPhaseRefresh = 1;
  Text::LoadQueuedWorldTXTs();
  WOR_gb_HasAddedMaterial = 0;
  cLoader_ForceDisplayAttach();
  WOR_World_ResolveAIRef(super);
  AI_UpdateDynAIStackAfterword();
  BIG_FreeGlobalBuffer();
  if (super->pst_MainLight == nullptr && super->st_LightObjects.base != nullptr) {
    TAB_tdst_PFtable_* t = &super->st_LightObjects;
    for (TAB_tdst_PFelem_* e = t->base; e < t->next && super->pst_MainLight == nullptr; ++e) {
      if (TAB_b_IsAHole(e->p)) continue;
      auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
      GRO_tdst_Struct_* light = o->pst_Extended != nullptr ? o->pst_Extended->pst_Light : nullptr;
      if (light != nullptr && (light->ul_Flags & LIGHT_Cul_LF_MainLight) != 0) super->pst_MainLight = o;
    }
  }
  MAI_gst_MainHandles.pst_World = super;
  if (GDInterface* d = MAI_gst_MainHandles.pst_DisplayData) cLoader_DisplayAttach(d);
  WOR_ActivateWorldObjects(super);
  cLoader_ResetTmpBuffer();
  if (loadingScreen) GXI_StopLoadingScreen();
  return super;
}

WOR_tdst_World_* WOR_pst_Universe_LoadWOLSync(uint32_t key, uint32_t count, const uint32_t* keys,
                                              int32_t mode, int32_t keepPrefetch) {
  cLoader_ResetCurrentPortal();
  if (LOA_gb_SpeedMode == 0 || gpLoader == nullptr) {
    s_bSwitchThroughLoader = false;
    WOR_pst_Universe_AddWorldListDyn(nullptr, key, 0, kNoKey, 0);
    s_bSwitchThroughLoader = true;
    return reinterpret_cast<WOR_tdst_World_*>(Registered(gul_LastWOW));
  }
  for (uint32_t i = 0; keys != nullptr && i < count; ++i)
    if (Valid(keys[i])) gpLoader->m_Prefetch.insert(keys[i]);
  return gpLoader->SyncLoadWOL(key, mode, keepPrefetch);
}

int32_t WOR_LoadListEx(uint32_t key, uint32_t prefetchKey, int32_t mode) {
  if (mode == 0 && CInterfaceManager::m_pInstance != nullptr) CInterfaceManager::m_pInstance->ClearClips(0);
  WOR_UnlinkObjectsBeforeLoad(WOR_gpst_CurrentWorld);
  CriticalSections::Leave(CriticalSections::eCS_Scripts);
  CriticalSections::Leave(CriticalSections::eCS_Scripts);
  WOR_pst_Universe_AddWorldListDyn(nullptr, key, 0, prefetchKey, mode);
  CriticalSections::Enter(CriticalSections::eCS_Scripts);
  CriticalSections::Enter(CriticalSections::eCS_Scripts);
  return 0;
}
