/*
 * Returns loaded worlds to their starting state without loading them again. ENG_Reinit resets the
 * services shared by all worlds, then compacts and resets each world in the universe through
 * ENG_ReinitOneWorld. That function passes the world's objects to ENG_DestroyAllGeneratedGAOs,
 * which resets the lasting ones with ENG_ReinitOneObject and afterwards removes those marked as
 * generated. The mode travels down this whole path and decides how much of an object is reset. The
 * object step takes its pass counters and activation target from WOR_gpst_CurrentWorld, not from
 * the world being reset.
 */
#include "engine/shell/WORreinit.h"

#include <vector>

#include "engine/anim/ANI.h"
#include "engine/anim/EVEload.h"
#include "engine/anim/EVEplay.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/SpecialAudioProperties.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/INO.h"
#include "engine/base/INOQuorInput.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"
#include "engine/physics/GRID.h"
#include "engine/physics/INTSnP.h"
#include "engine/script/AI.h"
#include "engine/script/AIHypervisor.h"
#include "engine/script/AIObjectManager.h"
#include "engine/script/AIfunctions_math.h"
#include "engine/script/AIfunctions_time.h"
#include "engine/script/AIstruct.h"
#include "engine/script/FactoryData.h"
#include "engine/shell/DynamicLoadingManager.h"
#include "engine/shell/ENGflags.h"
#include "engine/shell/OBJBoundingvolume.h"
#include "engine/shell/OBJaccess.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJscript.h"
#include "engine/shell/WAY.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORload.h"
#include "engine/shell/WORmain.h"
#include "engine/shell/WORrender.h"
#include "engine/shell/cLoader_Helper.h"
#include "framework/MEMdyn.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GRA.h"
#include "graphics/visibility/VisibilityManager.h"
#include "ui/BIK.h"
#include "ui/InterfaceManager.h"

// Is 1 only while ENG_ReinitOneWorld is at work, so code called from there can tell a reset from
// normal running. It is a plain flag, not a nesting count.
int32_t ENG_gb_ReinitInProgress = 0;

namespace {

// With this mode ENG_ReinitOneObject skips OBJ_Reinit but carries out all its other steps.
constexpr int32_t kModeKeepBase = 13;
constexpr int32_t kModeGlobal = 15;
// Limits the reset to objects whose activation is blocked; see ENG_DestroyAllGeneratedGAOs.
constexpr int32_t kModeBlockedOnly = 20;
constexpr uint32_t kCtlInitCallbacksDone = 0x80000000u;

// The world holds its grid group: each of the group's grids is decompressed again.
void ReinitGrids(const WOR_tdst_World_* world) {
  const auto* group = static_cast<const GRID_tdst_AllGrids_*>(world->pst_Grids);
  if (group == nullptr || group->ppst_Grids == nullptr) return;
  for (uint32_t i = 0; i < group->ul_Num; ++i) GRI_Reinit(group->ppst_Grids[i]);
}

// The caller must have checked that pst_Base and its hierarchy link exist, as both are used
// without a test. The object's flag and link go in any case; the tables are cleaned only when
// there is a current world with engine tables.
void DropHierarchyLink(OBJ_tdst_GameObject_* object) {
  object->ul_IdentityFlags &= ~OBJ_IdFlag_Hierarchy;
  OBJ_FreePart(object, object->pst_Base->pst_Hierarchy);
  object->pst_Base->pst_Hierarchy = nullptr;
  WOR_tdst_World_* w = WOR_gpst_CurrentWorld;
  if (w == nullptr || w->b_HasEngineTables == 0) return;
  CriticalSections::AutoSection cs(CriticalSections::eCS_ObjectsAndWorlds);
  TAB_PFtable_RemoveElemWithPointer(&w->st_EOT.st_Hierarchy, object);
  TAB_PFtable_RemoveElemWithPointer(&w->st_EOT.st_BoneHanging, object);
}

}  // namespace

void ENG_Reinit() {
  BIKDestroyAll();
  BIKInit();
  // Drops every outstanding time lock at once, whoever took it.
  if (CTimeManager* time = CTimeManager::GetInstance()) time->m_LockCount = 0;
  WOR_gb_EnableRendering = 1;
  // A load under way is completed first, so that the walk over the worlds below doesn't meet one
  // that is half loaded.
  if (gpLoader != nullptr) gpLoader->FinishCurrentLoad();
  DynamicLoading::Manager::ResetCurrentPortal();
  if (CInterfaceManager::m_pInstance != nullptr) CInterfaceManager::m_pInstance->ClearClips(0);
  AIObjectManager::Reset();
  AI_TIME_DestroyAllTimers();
  GRA_GrassField_Reset();
  if (WOR_gst_Universe.pst_UniverseInstance != nullptr) {
    AI_ReinitInstance(WOR_gst_Universe.pst_UniverseInstance, 0);
    FactoryDataManagement::Manager::GetInstance()->RestoreContext();
    FactoryDataManagement::Manager::GetInstance()->RestoreMessages();
  }
  // Must come before the worlds are reset: ENG_ReinitOneWorld sets both main actor pointers to
  // null, and after that there would be nothing left to move.
  for (OBJ_tdst_GameObject_* actor : AI_gpst_MainActors)
    if (actor != nullptr) OBJ_AssignToSuperWorld(actor);
  // Raised here and again after the worlds are done, so a value noted before or during the reset
  // no longer matches afterwards.
  ++gulLoadingCpt;
  TAB_tdst_PFtable_* worlds = &WOR_gst_Universe.st_Worlds;
  for (uint32_t i = 0; worlds->base != nullptr && i < static_cast<uint32_t>(worlds->next - worlds->base); ++i) {
    void* p = worlds->base[i].p;
    if (TAB_b_IsAHole(p)) continue;
    auto* w = static_cast<WOR_tdst_World_*>(p);
    WOR_RemoveHolesInTables(w);
    ENG_ReinitOneWorld(w, kModeGlobal);
  }
  // The super world is compacted after the loop, when the main actors have joined it and the
  // resets are finished.
  if (WOR_tdst_World_* super = WOR_GetSuperWorld()) WOR_RemoveHolesInTables(super);
  VisibilityManagement::VisibilityManager::GetInstance()->RefreshAll();
  ++gulLoadingCpt;
  if (g_pQuorInput != nullptr) g_pQuorInput->ResetRegisteredGAO();
  if (ENG_gb_EngineRunning != 0)
    if (AIHypervisor::Interface* h = AIHypervisor::Instance()) h->Init();
}

void ENG_ReinitOneWorld(WOR_tdst_World_* world, int32_t mode) {
  if (world == nullptr) return;
  ENG_gb_ReinitInProgress = 1;
  if (CTimeManager* time = CTimeManager::GetInstance()) time->SetWorldSpeedFactor(1.0f);
  // Zeroed before any object is reset, because ENG_ReinitOneObject sets the objects' process marks
  // against the current world's counters.
  world->ul_AIPass = world->ul_DynPass = world->ul_HierarchyPass = 0;
  ENG_gb_FirstFrame = 1;
  GRID_gi_Current = GRID_gi_Dest = 0;
  AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
  AI_Reset();
  world->st_Collision.ul_NbReports = 0;
  world->st_Collision.p_Current = nullptr;
  // Starts at 1: the first view survives and the others are closed. With five views, indices 1 to
  // 4 are closed and the count then drops to 1. The test on ul_NbViews below keeps a world without
  // views from being given one.
  for (uint32_t i = 1; world->dst_View != nullptr && i < world->ul_NbViews; ++i) {
    WOR_tdst_View_* v = &world->dst_View[i];
    WOR_View_Close(v);
    v->uc_Flags &= static_cast<uint8_t>(~0x1u);
    v->pfn_Update = nullptr;
  }
  if (world->dst_View != nullptr && world->ul_NbViews != 0) {
    world->ul_NbViews = 1;
    world->dst_View[0].pst_Father = nullptr;
  }
  ENG_DestroyAllGeneratedGAOs(world, 1, mode);
  WAY_ComputePoundNetworks(world);
  ReinitGrids(world);
  for (GFX_tdst_List_*& list : world->apst_GFXList) GFX_Free(&list, mode);
  if (SnP::Manager::sm_pInstance != nullptr) SnP::Manager::sm_pInstance->Reinit();
  // Asks for the broad phase to be brought up to date, since the manager has just been reset.
  world->b_BroadPhaseRefresh = 1;
  AI_gf_Epsilon = 0.0001f;
  INO_Reinit();
  // The count was cut above, so this marks the first view at most.
  for (uint32_t i = 0; world->dst_View != nullptr && i < world->ul_NbViews; ++i) world->dst_View[i].uc_Flags |= 0x2;
  if (CAudioManager::ms_pInstance != nullptr)
    CAudioManager::ms_pInstance->SendMessage(CAudioManager::eMsg_StopAll, CAudioManager::kNoEventId, nullptr,
                                             CAudioInfo::kDefaultAudioType, nullptr);
  CSpecialAudioProperties::GetInstance().SetExtraPitch(1.0f, 0.0f);
  ENG_gb_ReinitInProgress = 0;
}

// The light counterpart of ENG_ReinitOneWorld: collision reports, way networks and grids are
// prepared, but no object, view, sound or effect is touched.
void ENG_InitOneWorld(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  world->st_Collision.ul_NbReports = 0;
  world->st_Collision.p_Current = nullptr;
  WAY_ComputePoundNetworks(world);
  ReinitGrids(world);
  AI_gf_Epsilon = 0.0001f;
}

// The objects are first sorted into two lists, because resets and removals can change
// st_AllObjects while it is being walked. Lasting objects are reset before the generated ones go,
// and only if reinitOthers is nonzero; generated ones are removed in every mode.
void ENG_DestroyAllGeneratedGAOs(WOR_tdst_World_* world, int32_t reinitOthers, int32_t mode) {
  if (world == nullptr || TAB_ul_PFtable_GetNbElems(&world->st_AllObjects) == 0) return;
  std::vector<OBJ_tdst_GameObject_*> generated;
  std::vector<OBJ_tdst_GameObject_*> others;
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(&world->st_AllObjects, [&](OBJ_tdst_GameObject_* o) {
    ((o->ul_IdentityFlags & OBJ_IdFlag_Generated) != 0 ? generated : others).push_back(o);
  });
  if (reinitOthers != 0) {
    for (OBJ_tdst_GameObject_* o : others) {
      if (mode != kModeBlockedOnly) {
        ENG_ReinitOneObject(o, mode);
        continue;
      }
      if ((o->ul_StatusAndControlFlags & OBJ_CtlFlag_ActivationBlocked) == 0) continue;
      ENG_ReinitOneObject(o, kModeBlockedOnly);
      // The reset just made clears this bit, so it is put back; otherwise the next blocked-only
      // pass would skip the object.
      o->ul_StatusAndControlFlags |= OBJ_CtlFlag_ActivationBlocked;
    }
  }
  for (OBJ_tdst_GameObject_* o : generated) {
    // Another removal (a father's, a group's) may already have taken it.
    if (TAB_pst_PFtable_GetElemWithPointer(&world->st_AllObjects, o) == nullptr) continue;
    WOR_World_DetachObject(world, o);
    // An index of 0xFFFF means the object has no place in the broad phase, so there is nothing to
    // remove.
    if (SnP::Manager::sm_pInstance != nullptr && o->uw_BroadPhaseIndex != 0xFFFF)
      SnP::Manager::sm_pInstance->RemoveObject(o, 1);
    // An object can be listed in this world while it belongs to another. It has to leave both
    // tables before OBJ_GameObject_Remove, or the other world would keep a pointer to it.
    if (o->pst_World != nullptr && o->pst_World != world) WOR_World_DetachObject(o->pst_World, o);
    OBJ_GameObject_Remove(o, 0);
    TAB_PFtable_RemoveHoles(&world->st_AllObjects);
  }
}

void ENG_ReinitOneObject(OBJ_tdst_GameObject_* object, int32_t mode) {
  if (object == nullptr) return;
  if (mode != kModeKeepBase) OBJ_Reinit(object);
  WOR_tdst_World_* w = WOR_gpst_CurrentWorld;
  if (w != nullptr) {
    OBJ_ResetProcess(object, w->ul_AIPass, OBJ_Process_Scripts);
    OBJ_SetProcess(object, w->ul_DynPass, OBJ_Process_Dyna);
    OBJ_ResetProcess(object, w->ul_HierarchyPass, OBJ_Process_Hierarchy);
  }
  // Read after OBJ_Reinit, which may change the flags, and kept for the tests below even though
  // DropHierarchyLink can clear the Hierarchy bit on the way.
  const uint32_t id = object->ul_IdentityFlags;
  OBJ_tdst_ExtraParts_* x = object->pst_Extended;
  if ((id & OBJ_IdFlag_Script) != 0 && x != nullptr) {
    {
      // The lock covers only the removal of references and is released before the script instance
      // is reset.
      CriticalSections::AutoSection cs(CriticalSections::eCS_Scripts);
      if (OBJ_ScriptHooks().pfn_RemoveReferences != nullptr) OBJ_ScriptHooks().pfn_RemoveReferences(object);
    }
    object->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_Referenced);
    if (x->pst_Ai != nullptr) AI_ReinitInstance(x->pst_Ai, 0);
  }
  if ((id & OBJ_IdFlag_ValueRecord) != 0 && x != nullptr && x->pst_ValueRecord != nullptr)
    x->pst_ValueRecord->aul_Trailing[8] = x->pst_ValueRecord->aul_Trailing[9];
  if ((id & OBJ_IdFlag_Events) != 0 && x != nullptr && x->pst_Events != nullptr)
    EVE_ReinitData(static_cast<EVE_tdst_Data_*>(x->pst_Events));
  if ((id & OBJ_IdFlag_WaypointLinks) != 0 && x != nullptr && x->pst_Links != nullptr)
    WAY_ReinitLinks(x->pst_Links, mode);
  if ((id & OBJ_IdFlag_MessageBox) != 0 && x != nullptr && x->pst_MessageBox != nullptr)
    static_cast<AI_tdst_MessageBox_*>(x->pst_MessageBox)->ul_NbMessages = 0;
  OBJ_ComputeBV(object, 1, 3);
  COL_Reinit(object);
  if (object->pst_Base != nullptr && object->pst_Base->pst_Hierarchy != nullptr) {
    OBJ_tdst_HierarchyLink_* link = object->pst_Base->pst_Hierarchy;
    // An object that began with a father gets that father back, whatever happened since. One that
    // began without loses the link altogether instead of keeping an empty one.
    if (link->pst_FatherInit != nullptr)
      link->pst_Father = link->pst_FatherInit;
    else
      DropHierarchyLink(object);
  }
  if ((id & OBJ_IdFlag_Anim) != 0 && object->pst_Base != nullptr && object->pst_Base->pst_Visu != nullptr) {
    ANI_Reinit(object);
    if (static_cast<ANI_st_GameObjectAnim_*>(object->pst_Base->pst_Visu)->pst_ActionKit != nullptr)
      ACT_SetAction(object, 0, 1, nullptr);
  }
  if ((id & OBJ_IdFlag_Dyna) != 0 && object->pst_Base != nullptr && object->pst_Base->pst_Dyna != nullptr)
    DYN_Dyna_Init(object->pst_Base->pst_Dyna, DYN_C_DefaultFlags, 1.0f, 3.402822e38f, 3.402822e38f,
                  &MATH_gst_NulVector, OBJ_pst_GetAbsolutePosition(object));
  if ((object->ul_StatusAndControlFlags & OBJ_CtlFlag_ActivationBlocked) != 0) {
    // Has to be cleared before the call below, since WOR_ActivateObjectIfFlagsAllow returns at
    // once while the bit is set.
    object->ul_StatusAndControlFlags &= ~OBJ_CtlFlag_ActivationBlocked;
    if (w != nullptr) WOR_ActivateObjectIfFlagsAllow(object, w);
  }
  // Bits 2 and 3 hold the starting values of bits 0 and 1 and are copied down over them: 0x09
  // becomes 0x0A.
  object->uc_ProcessMarks =
      static_cast<uint8_t>((object->uc_ProcessMarks & ~0x3u) | ((object->uc_ProcessMarks >> 2) & 0x3u));
  if (x != nullptr) x->uw_ExtraFlags &= static_cast<uint16_t>(~0x8u);
  object->ul_StatusAndControlFlags &= ~kCtlInitCallbacksDone;
  // Until the init has run again, WOR_DeactivateWorldObjects won't call the object's deactivate
  // callback.
  object->uc_MiscFlags &= static_cast<uint8_t>(~OBJ_MiscFlag_InitDone);
  const uint32_t c = object->ul_StatusAndControlFlags;
  // The starting flag decides and the current one follows. Raising it is a plain bit set, but
  // lowering goes through OBJ_ClearControlFlag, and only when the flag is set. The Inactive pair
  // below works the same way.
  if ((c & OBJ_CtlFlag_InitInvisible) != 0)
    object->ul_StatusAndControlFlags |= OBJ_CtlFlag_Invisible;
  else if ((c & OBJ_CtlFlag_Invisible) != 0)
    OBJ_ClearControlFlag(object, OBJ_CtlFlag_Invisible);
  if ((object->ul_StatusAndControlFlags & OBJ_CtlFlag_InitInactive) != 0)
    object->ul_StatusAndControlFlags |= OBJ_CtlFlag_Inactive;
  else if ((object->ul_StatusAndControlFlags & OBJ_CtlFlag_Inactive) != 0)
    OBJ_ClearControlFlag(object, OBJ_CtlFlag_Inactive);
  if (x != nullptr) x->uw_FlagsA = x->uw_FlagsAInit;
}
