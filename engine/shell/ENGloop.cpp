/*
 * Drives the program frame by frame and holds the engine work done in each frame. ENG_Loop serves
 * pending world changes, then runs clock, input, interface, drawing, the engine callback and the
 * present, in that order, until a stop flag or the frame limit ends it. ENG_EngineCall runs the
 * universe's script, the first-frame work and then the active worlds, while ENG_OneWorldEngineCall
 * fixes the order of stages inside one world's step. They talk to each other through global
 * one-shot flags, so where a flag is read and cleared matters as much as the calls.
 */
#include "engine/shell/ENGloop.h"

#include <cstdio>
#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/anim/EVEplay.h"
#include "engine/audio/AudioManager.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/FrameStages.h"
#include "engine/base/INO.h"
#include "engine/base/RandomManager.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDF.h"
#include "engine/physics/COLSticking.h"
#include "engine/physics/DYN.h"
#include "engine/physics/INTSnP.h"
#include "engine/script/AI.h"
#include "engine/script/AIHypervisor.h"
#include "engine/script/AIObjectManager.h"
#include "engine/shell/DynamicLoadingManager.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJorient.h"
#include "engine/objects/OBJstruct.h"
#include "engine/shell/ResetManager.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORuniverse.h"
#include "engine/shell/WORrender.h"
#include "engine/shell/WORreinit.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/EOTinit.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/TEXanim.h"
#include "platform/ax/ai.h"
#include "platform/host/settings.h"
#include "platform/pad/wpad.h"
#include "ui/BIK.h"
#include "ui/InterfaceManager.h"

// ENG_Loop sets the input and display callbacks again at the top of every iteration, so another
// value put there lasts until the next frame at most. The engine and frame-end ones it just reads,
// and skips when null.
ENG_tdpfn_Input ENG_gp_Input = nullptr;
ENG_tdpfn_Display ENG_gp_Display = nullptr;
ENG_tdpfn_Engine ENG_gp_Engine = nullptr;
ENG_tdpfn_FrameEnd ENG_gp_FrameEnd = nullptr;

namespace {

// The name of the world attached last.
char s_szLastAttachedName[100] = {};

// Tested between iterations, so a flag raised in mid-frame still lets that frame finish.
bool LoopGoesOn() {
  return ENG_gb_ExitApplication == 0 && ENG_gb_ForceEndEngine == 0 && ENG_gb_CloseWorldEndEngine == 0;
}

uint32_t BackgroundColor(const GDInterface* display) {
  return display->pst_World != nullptr ? display->pst_World->ul_BackgroundColor : 0;
}

// Any value other than none and open-universe is passed on to ENG_ReinitOneWorld for the main
// world. The request is cleared after the work is done.
void ServePendingChange() {
  const uint8_t change = WOR_gst_Universe.uc_PendingChange;
  if (change == WOR_Cuc_NoChange) return;
  if (change == WOR_Cuc_OpenUniverse) {
    AI_Reset();
    BFManager* m = BFManager::GetInstance();
    BFArchive* a = m != nullptr ? m->GetDefaultBF() : nullptr;
    // Without an open archive there is no universe key (the console read it regardless).
    WOR_Universe_Open(a != nullptr ? a->GetUniverseKey() : BIG_C_InvalidKey);
  } else {
    AI_ReinitUniverse();
    ENG_ReinitOneWorld(MAI_gst_MainHandles.pst_World, change);
  }
  WOR_gst_Universe.uc_PendingChange = WOR_Cuc_NoChange;
}

// Calls `fn` for every world of the universe that is not a hole, by position (the table may change under
// the calls); `activeOnly` keeps the active ones.
template <typename Fn>
void ForEachWorld(bool activeOnly, Fn fn) {
  TAB_tdst_PFtable_& worlds = WOR_gst_Universe.st_Worlds;
  // Base and end are read again each round, so a table that moved or grew during fn is walked at
  // its new place; a null base ends the walk at once.
  for (size_t i = 0; worlds.base != nullptr && worlds.base + i < worlds.next; ++i) {
    const TAB_tdst_PFelem_ e = worlds.base[i];
    if (TAB_b_IsAHole(e.p)) continue;
    if (activeOnly && (e.flags & 1u) == 0) continue;
    fn(static_cast<WOR_tdst_World_*>(e.p));
  }
}

// Runs script callback n on the script objects of a world, by position, so that objects the callback adds
// or removes are handled where they stand; a script exception skips the rest of the world.
void CallbackOnScriptObjects(WOR_tdst_World_* world, int32_t n) {
  TAB_tdst_PFtable_& all = world->st_AllObjects;
  for (size_t i = 0; all.base != nullptr && all.base + i < all.next; ++i) {
    void* p = all.base[i].p;
    if (TAB_b_IsAHole(p)) continue;
    auto* object = static_cast<OBJ_tdst_GameObject_*>(p);
    if ((object->ul_IdentityFlags & OBJ_IdFlag_Script) == 0) continue;
    AI_ExecCallback(object, n, 0);
    if (g_bCaughtExceptionInAI != 0) return;
  }
}

// A world's script callback, its time the scripts'.
bool ScriptCallback(WOR_tdst_World_* world, int32_t n) {
  // Returns what AI_ExecCallbackAll reports; the world step runs another hierarchy pass when it is
  // true.
  const BAS_FrameStageScope stage(BAS_FrameStage_Scripts);
  return AI_ExecCallbackAll(world, n);
}

}  // namespace

// Clears the stop flags first, so a stop asked for before this call is forgotten.
void ENG_Loop() {
  g_pGFxHelper->LoadAndActivateFontConfig();
  ENG_gb_EngineRunning = 1;
  INO_SetPadPointerState(1);
  ENG_gb_ExitApplication = 0;
  ENG_gb_ForceEndEngine = 0;
  ENG_gb_ForcePauseEngine = 0;
  ENG_gb_CloseWorldEndEngine = 0;

  CTimeManager* tm = CTimeManager::GetInstance();
  // The cast through uint32_t keeps the low 32 bits of the time, and without a time manager the
  // seed is 0. Both generators start from the same seed.
  const int seed = static_cast<int>(static_cast<uint32_t>(tm != nullptr ? tm->m_GameTimeUs : 0));
  RandomManager::Instance()->SetSeed(RandomManager::Local, seed);
  RandomManager::Instance()->SetSeed(RandomManager::Global, seed);

  // A negative limit means none; 0 runs no frame, and 3 runs frames 0, 1 and 2. The set-up above
  // and the closing steps below run in each case.
  const int64_t frameLimit = host::GetSettings().frames;
  for (int64_t frame = 0; LoopGoesOn() && (frameLimit < 0 || frame < frameLimit); ++frame) {
    BAS_FrameStages_Begin();
    ENG_gp_Display = s_Display;
    ENG_gp_Input = INO_Update;
    ServePendingChange();
    if (tm != nullptr) tm->Update();
    // Serves a reinit still pending from before this point. ENG_EngineCall serves the flag too,
    // but it is not called while the engine is force-paused.
    if (ENG_gb_NeedToReinit != 0) {
      GAO_ModifierBeamGen_DrawAllBeams();
      ENG_Reinit();
      ENG_gb_NeedToReinit = 0;
      GAO_ModifierBeamGen_DrawAllBeams();
    }
    if (ENG_gp_Input != nullptr) {
      const BAS_FrameStageScope stage(BAS_FrameStage_Input);
      ENG_gp_Input();
    }
    MAI_gst_MainHandles.pst_DisplayData = GDInterface::pst_Instance;
    const float dt = tm != nullptr ? tm->m_DT : 0.0f;
    const float realDt = tm != nullptr ? tm->m_RealDT : 0.0f;
    if (tm != nullptr && tm->m_LockCount == 0) GarbageCollectAITimers(dt);
    CInterfaceManager* im = CInterfaceManager::m_pInstance;
    if (im != nullptr) {
      const BAS_FrameStageScope stage(BAS_FrameStage_Interface);
      im->Tick(dt, realDt, 1);
    }

    GDInterface* display = MAI_gst_MainHandles.pst_DisplayData;
    CAudioManager* am = CAudioManager::ms_pInstance;
    // Asked once per frame, so the update before drawing and the sound engine update near the end
    // go by the same answer.
    const bool audio = am != nullptr && am->IsActive() != 0;
    if (display != nullptr) {
      if (audio) {
        const BAS_FrameStageScope stage(BAS_FrameStage_Sound);
        am->Update(0);
      }
      TEX_Anim_Update(display);
    }
    if (ENG_gp_Display != nullptr && display != nullptr && WOR_gb_SkipDisplayAfterLoad == 0) {
      const BAS_FrameStageScope stage(BAS_FrameStage_Render);
      ENG_gp_Display(MAI_gst_MainHandles.pv_Rectangle, display, 0);
    }
    // A forced pause holds back just this call; input, interface, drawing and sound go on.
    if (ENG_gp_Engine != nullptr && ENG_gb_ForcePauseEngine == 0) ENG_gp_Engine(0);
    // A countdown of frames not to present: with 2, this frame and the next are skipped and the
    // third is shown.
    if (ENG_gb_SkipFlip != 0) {
      --ENG_gb_SkipFlip;
    } else if (display != nullptr) {
      const BAS_FrameStageScope stage(BAS_FrameStage_Present);
      display->AfterDisplay();
    }
    // The call comes first in the condition, so it runs even without a display. A non-zero result
    // has colour and depth cleared before the next frame draws.
    if (BIKRender2Texture() != 0 && display != nullptr)
      display->Clear(GDI_Cul_Clear_Colour | GDI_Cul_Clear_Depth | GDI_Cul_Clear_ByDrawing,
                     BackgroundColor(display));
    if (display != nullptr && !CHECK_IsMediaError() && im != nullptr) {
      const BAS_FrameStageScope stage(BAS_FrameStage_Interface);
      if (im->Render2Texture(display) != 0)
        display->Clear(GDI_Cul_Clear_Colour | GDI_Cul_Clear_Depth | GDI_Cul_Clear_ByDrawing,
                       BackgroundColor(display));
    }
    if (display != nullptr && audio) {
      const BAS_FrameStageScope stage(BAS_FrameStage_Sound);
      am->UpdateSoundEngine();
    }
    DynamicLoading::Manager::Tick();
    OBJ_GameObject_DoDelayedVisualFree(false);
    CHECK_MediaError();
    BAS_FrameStages_End();
    // Comes after the frame's stages are closed, so the callback's own time falls outside them.
    if (ENG_gp_FrameEnd != nullptr) ENG_gp_FrameEnd();
  }

  // Host: the recordings of the mix end with the frames: a replay's files hold the console's time up to
  // here, whatever the shutdown after it takes.
  AIHostEndRecording();
  WPADHostEndRecording();
  if (CAudioManager* am = CAudioManager::ms_pInstance)
    am->SendMessage(CAudioManager::eMsg_StopAll, CAudioManager::kNoEventId, nullptr,
                    CAudioInfo::kDefaultAudioType, nullptr);
  ENG_gb_EngineRunning = 0;
}

// A non-zero last argument stops after the device's preparation, with no attach and no drawing.
// With no main world the device's world is set to null, which DisplayAttach leaves alone.
void s_Display(void*, GDInterface* display, int32_t onlyBeforeDisplay) {
  if (onlyBeforeDisplay == 0) DisplayAttach(display);
  display->BeforeDisplay();
  if (onlyBeforeDisplay != 0) return;
  WOR_tdst_World_* world = MAI_gst_MainHandles.pst_World;
  display->pst_World = world;
  if (world == nullptr) return;
  // Gives the first view its display; the world step updates only views that have one.
  if (world->ul_NbViews > 0 && world->dst_View != nullptr)
    world->dst_View[0].pst_Display = GDInterface::pst_Instance;
  WOR_Render(world, display);
}

void DisplayAttach(GDInterface* display) {
  WOR_tdst_World_* world = MAI_gst_MainHandles.pst_World;
  if (world == nullptr) return;
  // The name is compared as well as the pointer, which catches a different world loaded at the
  // address of the previous one.
  const bool renamed = std::strncmp(world->asz_Name, s_szLastAttachedName, sizeof(s_szLastAttachedName)) != 0;
  if (display->pst_World != nullptr && display->pst_World == world && !renamed && ENG_gb_ForceAttach == 0)
    return;
  // Reached only with a world to attach, so a forced attach asked for without one stays pending.
  ENG_gb_ForceAttach = 0;
  // The precision keeps the read inside the world's name array even if it has no terminator; the
  // copy is cut at 99 characters.
  std::snprintf(s_szLastAttachedName, sizeof(s_szLastAttachedName), "%.*s",
                static_cast<int>(sizeof(world->asz_Name)), world->asz_Name);
  display->AttachWorld(world);
  display->pst_World = world;
}

void ENG_EngineCall(uintptr_t) {
  AI_FreeGPPFlashStrings();
  if (ENG_gb_ActivateUniverse != 0 && WOR_gst_Universe.pst_UniverseInstance != nullptr) {
    const BAS_FrameStageScope stage(BAS_FrameStage_Scripts);
    ENG_gb_AIRunning = 1;
    AI_RunInstance(WOR_gst_Universe.pst_UniverseInstance);
    ENG_gb_AIRunning = 0;
  }
  const int32_t firstAfterLoad = WOR_gb_FirstTrameAfterLoad;
  // Raised again below only by a reinit. A reinit in frame 10 thus skips the drawing of frame 11,
  // whose engine call clears the flag, and frame 12 draws again.
  WOR_gb_SkipDisplayAfterLoad = 0;
  if (firstAfterLoad != 0 || ENG_gb_NeedToReinit != 0) {
    // With both flags set the reinit wins and ENG_RunAICallback is not called from here.
    if (ENG_gb_NeedToReinit != 0) {
      ENG_Reinit();
      WOR_gb_SkipDisplayAfterLoad = 1;
    } else {
      ENG_RunAICallback();
    }
    // Must stay after the calls above: ENG_RunAICallback returns at once when both flags are zero.
    WOR_gb_FirstTrameAfterLoad = 0;
    ENG_gb_NeedToReinit = 0;
  }
  AIObjectManager::Tick();
  if (AIHypervisor::Interface* h = AIHypervisor::Instance())
    ForEachWorld(true, [h](WOR_tdst_World_* world) { h->Tick(world); });
  WOR_ResetKillGO();
  // Cleared last, so the worlds stepped in this call still see the first frame.
  ENG_gb_FirstFrame = 0;
}

// The hierarchy is recomputed after the stages that can move objects, so the next stage starts
// from current positions. The generated modifiers applied near the top are taken back at the very
// end, so an early return between the two would leave them applied.
void ENG_OneWorldEngineCall(WOR_tdst_World_* world) {
  WOR_gpst_CurrentWorld = world;
  EOT_tdst_SetOfEOT_& eot = world->st_EOT;
  // Sorted before the scripts and callbacks of this step run, and only when flagged.
  if (world->b_AISortNeeded != 0) {
    EOT_AISortWithPriority(&eot.st_AI);
    EOT_AISortWithPriority(&eot.st_AICallback13);
    EOT_AISortWithPriority(&eot.st_AICallback2);
    world->b_AISortNeeded = 0;
  }
  SnP::Manager* snp = SnP::Manager::sm_pInstance;
  if (ENG_gb_FirstFrame != 0 && snp != nullptr) snp->Update(0);
  MDF_MainApplyGen(&eot.st_ModifierGen);
  if (world->b_BroadPhaseRefresh != 0) {
    if (snp != nullptr) snp->UpdateFromActiveObjects(&world->st_AllObjects);
    world->b_BroadPhaseRefresh = 0;
  }
  {
    const BAS_FrameStageScope stage(BAS_FrameStage_Animation);
    ENG_gb_EVERunning = 1;
    EVE_MainCall(world);
    ENG_gb_EVERunning = 0;
    ANI_MainCall(world);
  }
  // Both are evaluated before AI_MainCall, so the scripts run after this step's driver evaluation.
  AGI_PadLogicDriverMgr::Evaluate();
  AGI_DriverMgr::Evaluate();
  {
    const BAS_FrameStageScope stage(BAS_FrameStage_Scripts);
    ENG_gb_AIRunning = 1;
    AI_MainCall(world);
    ENG_gb_AIRunning = 0;
  }
  OBJ_HierarchyMainCall(world);
  {
    const BAS_FrameStageScope stage(BAS_FrameStage_Dynamics);
    DYN_MainCall(world);
  }
  if (ScriptCallback(world, AI_C_Callback_AfterDyna)) OBJ_HierarchyMainCall(world);
  {
    const BAS_FrameStageScope stage(BAS_FrameStage_Collision);
    COL_MainCall(world);
    COL_ComputeSticking(world);
  }
  REC_MainCall(world, 0);
  OBJ_HierarchyMainCall(world);
  if (ScriptCallback(world, AI_C_Callback_AfterCol)) OBJ_HierarchyMainCall(world);
  MDF_ApplyAllGaoInEngineCall(world);
  {
    const BAS_FrameStageScope stage(BAS_FrameStage_Animation);
    ANI_BlendingAndBonesHierarchyCall(world);
  }
  OBJ_HierarchyPostEngine(world);
  COL_UpdateOldMatrix(world);
  for (uint32_t i = 0; world->dst_View != nullptr && i < world->ul_NbViews; ++i) {
    WOR_tdst_View_* view = &world->dst_View[i];
    if (view->pst_Display != nullptr && view->pfn_Update != nullptr) view->pfn_Update(view);
  }
  MDF_MainUnApplyGen(&eot.st_ModifierGen);
}

// Reinit runs through all worlds, inactive ones too, before Init starts: with worlds A and B the
// order is Reinit A, Reinit B, Init A, Init B. The running flag is forced to 1 meanwhile and then
// restored, so the call also works outside the loop.
void ENG_RunAICallback() {
  if (WOR_gb_FirstTrameAfterLoad == 0 && ENG_gb_NeedToReinit == 0) return;
  g_bCaughtExceptionInAI = 0;
  AI_UpdateDynAIStackAfterword();
  const int32_t running = ENG_gb_EngineRunning;
  ENG_gb_EngineRunning = 1;
  ForEachWorld(false, [](WOR_tdst_World_* world) { CallbackOnScriptObjects(world, AI_C_Callback_Reinit); });
  ForEachWorld(false, [](WOR_tdst_World_* world) { CallbackOnScriptObjects(world, AI_C_Callback_Init); });
  ENG_gb_EngineRunning = running;
}
