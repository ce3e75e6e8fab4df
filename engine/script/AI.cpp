// The instance run and the callbacks: every frame each scripted object's instance runs its five tracks by
// calling the native code of each track's function; engine modules raise numbered callbacks at fixed
// points. Also the instance life cycle; the module's start and stop are AImodule.cpp's.
#include "engine/script/AI.h"
#include "engine/script/AIModelManager.h"
#include "platform/host/hook_table.h"

#include <cstring>

#include "engine/base/BIGopen.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/Timer.h"
#include "engine/script/AIHypervisor.h"
#include "engine/script/AIgao.h"
#include "engine/script/AImsg.h"
#include "framework/MEMdyn.h"

// Runs script instances and raises their callbacks, and builds, resets and frees the instances,
// models and functions behind them. AI_MainCall walks a world's script table and hands objects'
// instances to AI_RunInstance, which goes through the tracks and calls their native code by
// AI_pst_RunFunction; AI_ExecCallback reaches the same function for callbacks. The globals below
// say who is running and where its position is stored, so AI_ExecCallback saves and restores them
// around its calls. Work on this state is done inside the scripts section, which is entered again
// in nested calls. Use counts on models and functions decide when a free really releases them.
AI_tdst_Instance_* AI_gpst_CurrentInstance = nullptr;
AI_tdst_Instance_* AI_gpst_CurrentInstanceUltra = nullptr;
OBJ_tdst_GameObject_* AI_gpst_CurrentGameObject = nullptr;
OBJ_tdst_GameObject_* AI_gpst_CurrentUltra = nullptr;
AI_tdst_Function_* AI_gpst_CurrentFunction = nullptr;
// Points at the position slot of the running function: a track's entry in apst_JumpNode, or a
// local variable of AI_ExecCallback during a callback. AI_RunInstance writes through it after a
// track returns.
AI_tdst_Node_** AI_gppst_CurrentJumpNode = nullptr;
uint32_t AI_gul_CurrentTrack = 0;
// Cleared before each track runs, so a value found afterwards was set during that track's own run.
int32_t AI_gi_TrackChangeNowRes = AI_Ci_NoTrackChange;
int32_t AI_gi_RunFctLevel = 0;
int32_t AI_gi_CallBackLevel = 0;
int32_t AI_gi_CurrentCBRunFctLevel = 0;
uint8_t AI_guc_StaticFrameCounter = 0;
OBJ_tdst_GameObject_* AI_gpst_MainActors[2] = {nullptr, nullptr};

int32_t g_bCaughtExceptionInAI = 0;
std::vector<char*>* g_WatchStrings = nullptr;
std::vector<char*>* g_AllStrings = nullptr;
int32_t g_bWatchStrings = 0;

AI_tdpfn_GetModelCallbacks AI_gpfn_GetModelCallbacks = nullptr;

namespace {

host::HookTable<AI_tdst_ObjectHooks_> s_ObjectHooks("script objects");
// The table in force, or one whose slots are all empty.
const AI_tdst_ObjectHooks_& ObjectHooks() { return s_ObjectHooks.InForce(); }

using Section = CriticalSections::AutoSection;
constexpr auto kScripts = CriticalSections::eCS_Scripts;
// In a chain of fathers longer than this, a climb ends at the 256th ancestor instead of the
// topmost one.
constexpr uint32_t kMaxClimb = 256;

// Without a time manager the step is 0, so track waits stand still instead of running out.
float FrameStep() {
  const CTimeManager* time = CTimeManager::GetInstance();
  return time != nullptr ? time->GetDT() : 0.0f;
}

// The number is checked against the table's size before it is used as an index. An empty slot
// counts as no callback, so after a true result the slot can be called without further tests.
bool ModelHasCallback(const AI_tdst_Model_* model, int32_t number) {
  const AI_tdst_VarDes_* des = model != nullptr ? model->pst_VarDes : nullptr;
  return des != nullptr && number >= 0 && static_cast<uint32_t>(number) < des->ul_NbCallbacks &&
         des->ppst_Callbacks != nullptr && des->ppst_Callbacks[number] != nullptr;
}

// The start position of a function set on a track: its node array, -1 for a native function without
// nodes, null for neither.
AI_tdst_Node_* StartOf(const AI_tdst_Function_* f) {
  if (f->pst_Nodes != nullptr) return f->pst_Nodes;
  return f->pfn_Native != nullptr ? AI_Cpst_StartNode : nullptr;
}

// The hook is called for a nonzero argument only, which lets the free functions below serve
// callers that must not give up time.
void YieldToMain(int32_t yield) {
  if (yield != 0 && ObjectHooks().pfn_LoaderCheckUsedTime != nullptr)
    ObjectHooks().pfn_LoaderCheckUsedTime();
}

// With no hook installed the result is null, and the walks over the table then visit no object.
TAB_tdst_PFtable_* ScriptTable(WOR_tdst_World_* world, uint32_t which) {
  return ObjectHooks().pfn_GetScriptTable != nullptr ? ObjectHooks().pfn_GetScriptTable(world, which)
                                                       : nullptr;
}

// With no hook installed this is null, so AI_ReinitInstance treats an instance as an ordinary one.
AI_tdst_Instance_* UniverseInstance() {
  return ObjectHooks().pfn_GetUniverseInstance != nullptr ? ObjectHooks().pfn_GetUniverseInstance()
                                                            : nullptr;
}

// Callers do this before they free the block; otherwise the manager would still list an address
// that the allocator may hand out again.
void ForgetAddress(const void* p) {
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

void AI_SetObjectHooks(const AI_tdst_ObjectHooks_* hooks) {
  s_ObjectHooks.Install(hooks);
}
const AI_tdst_ObjectHooks_& AI_gst_ObjectHooks() { return ObjectHooks(); }

// ---- Running ----------------------------------------------------------------------------------------

int32_t AI_pst_RunFunction(AI_tdst_Function_* function, AI_tdst_Node_** slot, int32_t, int32_t, int32_t) {
  Section section(kScripts);
  // Slot and function are published before the call because the native code takes no arguments:
  // these globals are how it can find its position. They change even when there is nothing to run.
  AI_gppst_CurrentJumpNode = slot;
  AI_gpst_CurrentFunction = function;
  // Nodes are not interpreted here: a function without native code does nothing and gives 0, which
  // AI_RunInstance takes as no request to rewind.
  if (function == nullptr || function->pfn_Native == nullptr) return 0;
  return function->pfn_Native();
}

int32_t AI_RunInstance(AI_tdst_Instance_* instance) {
  // Nothing to run still gives 1, since 0 would make AI_MainCall end its walk over the world.
  if (instance == nullptr || instance->pst_Model == nullptr || instance->pst_Model->c_Disabled != 0) return 1;
  Section section(kScripts);
  AI_gpst_CurrentInstance = AI_gpst_CurrentInstanceUltra = instance;
  AI_gi_RunFctLevel = 0;
  int32_t changes = 0;
  // Read once, so that all five tracks count down by the same step.
  const float dt = FrameStep();
  for (uint32_t t = 0; t < 5; ++t) {
    AI_gul_CurrentTrack = t;
    AI_gi_TrackChangeNowRes = AI_Ci_NoTrackChange;
    // A wait of 0.05 with a step of 0.03 becomes 0.02 and the track is skipped; on the next frame
    // it would be -0.01, is set to 0, and the track runs in that same frame. A track entered again
    // within the frame passes here again and loses another step.
    if (instance->af_TrackWait[t] > 0.0f) {
      instance->af_TrackWait[t] -= dt;
      if (instance->af_TrackWait[t] < 0.0f) instance->af_TrackWait[t] = 0.0f;
    }
    // This comes before the wait test below, so the change of track 2 is announced even while that
    // track is waiting or has no function.
    if (t == 2 && instance->c_TrackMsg != 0) {
      for (int32_t i = 0; i < instance->l_NbCallbacks; ++i) {
        const AI_tdst_CallbackEntry_& e = instance->pst_Callbacks[i];
        if (e.l_Number == AI_C_Callback_Track2Change) {
          AI_ExecCallback(e.pst_GameObject, AI_C_Callback_Track2Change, 0);
          // One call is enough, because AI_ExecCallback itself goes through all matching entries
          // of the object. Leaving here also matters because the callback may replace the entry
          // array that e refers to.
          break;
        }
      }
      instance->c_TrackMsg = 0;
    }
    if (instance->af_TrackWait[t] > 0.0f || instance->apst_TrackFct[t] == nullptr) continue;
    const int32_t r = AI_pst_RunFunction(instance->apst_TrackFct[t], &instance->apst_JumpNode[t], 0, 0, 0);
    // Tested before the rewind below, so the track keeps its stored position and goes on from
    // there next time.
    if (r == AI_Ci_ResStopInstance) return 1;
    // A nonzero result sends the track back to its start. The function is read again from the
    // instance, since the script may have put another one on this track while it ran.
    if (r != 0 && instance->apst_TrackFct[t] != nullptr && AI_gppst_CurrentJumpNode != nullptr) {
      const AI_tdst_Function_* f = instance->apst_TrackFct[t];
      *AI_gppst_CurrentJumpNode = f->pfn_Native != nullptr ? AI_Cpst_StartNode : f->pst_Nodes;
    }
    // This differs from the stop above only in its place after the rewind: the instance also ends
    // its frame, but the track starts afresh next time.
    if (r == AI_Ci_ResStopReset) return 1;
    // The one path that returns 0; AI_MainCall then runs no further objects in this pass.
    if (r == AI_Ci_ResStopWorld) return 0;
    if (r == AI_Ci_ResRerunTrack) {
      // The loop's increment brings the same track back. For track 0 the unsigned counter wraps
      // below zero and returns to 0. The rewind above has already happened, so the rerun begins at
      // the start.
      --t;
      continue;
    }
    // At most two jumps back are made per run, so tracks that keep changing each other cannot hold
    // the frame for ever.
    if (AI_gi_TrackChangeNowRes != AI_Ci_NoTrackChange && changes < 2) {
      // The result encodes the track as 12 minus its index: 10 gives track 2. If track 3 made the
      // change, t becomes 1 and the increment leads to 2. A track further on needs no jump, as the
      // loop still has to reach it.
      const int32_t s = 12 - AI_gi_TrackChangeNowRes;
      if (s >= 0 && static_cast<int32_t>(t) >= s) {
        t = static_cast<uint32_t>(s) - 1;  // the loop's increment lands on track s
        ++changes;
      }
    }
  }
  return 1;
}

void AI_MainCall(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  // AI_RunInstance, AI_pst_RunFunction and AI_ExecCallback enter the same section while it is held
  // here, so it has to allow nested entry by one thread.
  Section section(kScripts);
  ++AI_guc_StaticFrameCounter;
  // Posted messages are handled before the first track runs, so scripts see their effects in this
  // same frame.
  AI_ProcessPostedMessages();
  TAB_tdst_PFtable_* table = ScriptTable(world, AI_Cul_TableMain);
  uint32_t* const parityWord =
      ObjectHooks().pfn_GetScriptParity != nullptr ? ObjectHooks().pfn_GetScriptParity(world) : nullptr;
  // Taken once, so that marks set and tested during the whole walk use one value even if the word
  // changes meanwhile.
  const uint32_t parity = parityWord != nullptr ? *parityWord : 0;
  // The table is walked by index, and its base and end are read again each time, because scripts
  // run inside the loop and may make it grow or move.
  for (size_t i = 0; table != nullptr && table->base != nullptr && table->base + i < table->next; ++i) {
    void* p = table->base[i].p;
    if (p == nullptr || TAB_b_IsAHole(p)) continue;
    auto* object = static_cast<OBJ_tdst_GameObject_*>(p);
    AI_tdst_ObjectParts_ parts = AI_st_PartsOf(object);
    if (parts.pul_Control == nullptr || (*parts.pul_Control & AI_Cul_CtrlScriptsRun) == 0) continue;
    if (parts.puw_Capabilities != nullptr && (*parts.puw_Capabilities & AI_Cuw_CapaScriptsOff) != 0) {
      // Marked although it does not run: a child's climb stops at a marked father, whereas an
      // unmarked one would be picked up there and run.
      AI_SetProcessed(parts, parity, AI_Cuc_ProcessMark);
      continue;
    }
    if (AI_b_HasBeenProcessed(parts, parity, AI_Cuc_ProcessMark)) continue;
    if ((parts.uc_Design & AI_Cuc_DesignOnlyInView) != 0 && parts.puc_InView != nullptr &&
        *parts.puc_InView == 0) {
      AI_SetProcessed(parts, parity, AI_Cuc_ProcessMark);
      continue;
    }
    // Fathers run before their children: climb to the topmost ancestor not yet run, and come back to
    // this slot afterwards.
    // The climb is bounded: fathers that name each other in a ring would otherwise climb for ever.
    bool climbed = false;
    for (uint32_t steps = 0; parts.pst_Father != nullptr && steps < kMaxClimb; ++steps) {
      AI_tdst_ObjectParts_ father = AI_st_PartsOf(parts.pst_Father);
      if (AI_b_HasBeenProcessed(father, parity, AI_Cuc_ProcessMark)) break;
      object = parts.pst_Father;
      parts = father;
      climbed = true;
    }
    // Example: the slot holds C, whose father is B, whose father is A. The first pass runs A, the
    // second finds A marked and runs B, the third runs C, and then the walk moves on. At slot 0
    // the index wraps and the increment brings it back to 0.
    if (climbed) --i;
    // The mark must be set before the exits below. An ancestor without an instance, or an inactive
    // one, would otherwise be climbed to again on each return to the slot, and the walk would not
    // end.
    AI_SetProcessed(parts, parity, AI_Cuc_ProcessMark);
    AI_tdst_Instance_* instance = parts.ppst_Instance != nullptr ? *parts.ppst_Instance : nullptr;
    if (instance == nullptr) continue;
    AI_gpst_CurrentGameObject = AI_gpst_CurrentUltra = object;
    if (parts.pul_Control != nullptr && (*parts.pul_Control & AI_Cul_CtrlInactive) != 0) continue;
    if (AI_RunInstance(instance) == 0) break;
  }
  // Moved on once per call, after the walk and also when a script stopped it, so the next pass
  // works with another value than the marks just made.
  if (parityWord != nullptr) ++*parityWord;
}

// Returns 1 when the callback was let through, even if no function was registered for the number,
// and 0 when the object's state refused it.
int32_t AI_ExecCallback(OBJ_tdst_GameObject_* object, int32_t number, int32_t nested) {
  const AI_tdst_ObjectParts_ parts = AI_st_PartsOf(object);
  AI_tdst_Instance_* instance = parts.ppst_Instance != nullptr ? *parts.ppst_Instance : nullptr;
  if (instance == nullptr || instance->pst_Model == nullptr || instance->pst_Model->pst_VarDes == nullptr)
    return 0;
  const AI_tdst_Model_* model = instance->pst_Model;
  if (model->pst_VarDes->ul_NbCallbacks == 0 && instance->l_NbCallbacks == 0) return 0;
  // Callbacks are refused until the object's references are marked as resolved, since scripts
  // could otherwise reach objects that are not there yet.
  if (parts.puc_Misc == nullptr || (*parts.puc_Misc & AI_Cuc_MiscRefsResolved) == 0) return 0;
  uint8_t& misc = *parts.puc_Misc;
  bool direct = false;
  // An inactive object accepts just a few numbers. Init and Reinit still go through the init check
  // below; Destroy needs a finished init; Deactivate, Message and Unbind pass straight on.
  if (parts.pul_Control != nullptr && (*parts.pul_Control & AI_Cul_CtrlInactive) != 0) {
    switch (number) {
      case AI_C_Callback_Init:
      case AI_C_Callback_Reinit:
        break;
      case AI_C_Callback_Destroy:
        if ((misc & AI_Cuc_MiscInitDone) == 0) return 0;
        direct = true;
        break;
      case AI_C_Callback_Deactivate:
      case AI_C_Callback_Message:
      case AI_C_Callback_Unbind:
        direct = true;
        break;
      default:
        return 0;
    }
  }
  if (!direct) {
    if (number == AI_C_Callback_Init || number == AI_C_Callback_Reinit) {
      // Once the init flag is set, both Init and Reinit are refused, so initialisation does not
      // run twice.
      if ((misc & AI_Cuc_MiscInitDone) != 0) return 0;
      if (number == AI_C_Callback_Init) {
        // Set before the script runs, so an Init raised from inside the callback is turned away.
        misc |= AI_Cuc_MiscInitDone;
      } else if (instance->l_NbCallbacks > 0 && !ModelHasCallback(model, AI_C_Callback_Init)) {
        // A Reinit closes the initialisation only if no Init is still expected. The first entry
        // with a function decides: with Reinit before Init the flag is set and a later Init is
        // refused; with Init before Reinit it stays open. With neither, first stays -1 and the
        // flag is set too.
        int32_t first = -1;
        for (int32_t i = 0; i < instance->l_NbCallbacks; ++i) {
          const AI_tdst_CallbackEntry_& e = instance->pst_Callbacks[i];
          if (e.pst_Function != nullptr &&
              (e.l_Number == AI_C_Callback_Init || e.l_Number == AI_C_Callback_Reinit)) {
            first = e.l_Number;
            break;
          }
        }
        if (first != AI_C_Callback_Init) misc |= AI_Cuc_MiscInitDone;
      }
    }
    if (number == AI_C_Callback_ClearTrackMsg) instance->c_TrackMsg = 0;
  }

  Section section(kScripts);
  ++AI_gi_CallBackLevel;
  // Callbacks can be raised in the middle of a track, so what was running is kept here and put
  // back at the end.
  OBJ_tdst_GameObject_* const savedObject = AI_gpst_CurrentGameObject;
  AI_tdst_Instance_* const savedInstance = AI_gpst_CurrentInstance;
  AI_tdst_Function_* const savedFunction = AI_gpst_CurrentFunction;
  AI_tdst_Node_** const savedSlot = AI_gppst_CurrentJumpNode;
  if (ModelHasCallback(model, number)) {
    AI_tdst_Function_* callback = model->pst_VarDes->ppst_Callbacks[number];
    AI_gpst_CurrentGameObject = AI_gpst_CurrentUltra = object;
    AI_gpst_CurrentInstance = AI_gpst_CurrentInstanceUltra = instance;
    // The position is a local copy, so a callback begins at its first node each time and keeps no
    // place between calls.
    AI_tdst_Node_* slot = callback->pst_Nodes;
    AI_pst_RunFunction(callback, &slot, 0, 0, nested);
  }
  // Entries are read by index each time: a callback may register or drop entries.
  for (int32_t i = 0; i < instance->l_NbCallbacks; ++i) {
    // Copied, so the values used to prepare the call do not depend on the array staying where it
    // is.
    const AI_tdst_CallbackEntry_ e = instance->pst_Callbacks[i];
    if (e.pst_Function == nullptr || e.l_Number != number) continue;
    AI_gpst_CurrentGameObject = AI_gpst_CurrentUltra = e.pst_GameObject;
    // An entry may name an object other than the one the callback was raised on; its function runs
    // with that object and its instance as the current ones.
    AI_gpst_CurrentInstance = AI_gpst_CurrentInstanceUltra = AI_pst_InstanceOf(e.pst_GameObject);
    AI_tdst_Node_* slot = e.pst_Function->pst_Nodes;
    AI_pst_RunFunction(e.pst_Function, &slot, 0, 0, nested);
  }
  AI_gpst_CurrentGameObject = AI_gpst_CurrentUltra = savedObject;
  // The Ultra variants were not saved separately: after a callback they equal the ordinary current
  // object and instance.
  AI_gpst_CurrentInstance = AI_gpst_CurrentInstanceUltra = savedInstance;
  AI_gpst_CurrentFunction = savedFunction;
  // Needed because the slot used above was a local variable. AI_RunInstance writes through this
  // pointer after a track returns and must find the track's own slot.
  AI_gppst_CurrentJumpNode = savedSlot;
  --AI_gi_CallBackLevel;
  return 1;
}

bool AI_ExecCallbackAll(WOR_tdst_World_* world, int32_t number) {
  Section section(kScripts);
  // Without the hook the engine counts as not running, and no callback is raised.
  const bool running =
      ObjectHooks().pfn_IsEngineRunning != nullptr && ObjectHooks().pfn_IsEngineRunning() != 0;
  if (!running || world == nullptr) return false;
  TAB_tdst_PFtable_* table = ScriptTable(world, number == AI_C_Callback_AfterDyna  ? AI_Cul_TableAfterDyna
                                                : number == AI_C_Callback_AfterCol ? AI_Cul_TableAfterCol
                                                                                   : AI_Cul_TableMain);
  int32_t sum = 0;
  for (size_t i = 0; table != nullptr && table->base != nullptr && table->base + i < table->next; ++i) {
    void* p = table->base[i].p;
    if (p == nullptr || TAB_b_IsAHole(p)) continue;
    auto* object = static_cast<OBJ_tdst_GameObject_*>(p);
    const AI_tdst_ObjectParts_ parts = AI_st_PartsOf(object);
    if (parts.pul_Control == nullptr || (*parts.pul_Control & AI_Cul_CtrlScriptsRun) == 0) continue;
    if (parts.puw_Capabilities != nullptr && (*parts.puw_Capabilities & AI_Cuw_CapaScriptsOff) != 0) continue;
    const AI_tdst_Instance_* instance = parts.ppst_Instance != nullptr ? *parts.ppst_Instance : nullptr;
    // Only the model's own callbacks qualify an object here. One that has the number merely among
    // its registered entries is passed over; once an object qualifies, AI_ExecCallback runs both
    // kinds.
    if (instance == nullptr || !ModelHasCallback(instance->pst_Model, number)) continue;
    sum += AI_ExecCallback(object, number, 0);
  }
  // True when at least one object let the callback through.
  return sum != 0;
}

// ---- Instance life cycle ----------------------------------------------------------------------------

void AI_ReinitInstance(AI_tdst_Instance_* instance, int32_t force) {
  if (instance == nullptr || instance->pst_Model == nullptr) return;
  const AI_tdst_Model_* model = instance->pst_Model;
  const AI_tdst_VarDes_* des = model->pst_VarDes;
  const bool universe = instance == UniverseInstance();
  // The universe's instance keeps its tracks, positions, waits and registered callbacks; only its
  // variables are handled below.
  if (!universe) {
    for (int t = 0; t < 5; ++t) {
      AI_tdst_Function_* f = des != nullptr ? des->apst_TrackFct[t] : nullptr;
      instance->apst_TrackFct[t] = f;
      if (f != nullptr) instance->apst_JumpNode[t] = StartOf(f);
      instance->af_TrackWait[t] = 0.0f;
      if (t == 2) instance->c_TrackMsg = 0;
    }
    // Registered callbacks are dropped, not restored, so scripts have to register them again after
    // a reinit.
    _MEM_Free(instance->pst_Callbacks);
    instance->pst_Callbacks = nullptr;
    instance->l_NbCallbacks = 0;
  }
  if (des == nullptr || instance->pc_Vars == nullptr) return;
  // The instance's own start values take precedence over the defaults in the model's description.
  const char* source = instance->pc_VarsInit != nullptr ? instance->pc_VarsInit : des->pc_Init;
  for (uint32_t v = 0; v < des->ul_NbVars; ++v) {
    const AI_tdst_VarInfo_& var = des->pst_VarInfos[v];
    // For the universe only variables flagged for reinit are reset, unless force is set. Ordinary
    // instances get all their variables back whatever force says.
    if (universe && (var.w_Flags & AI_Cw_VarReinit) == 0 && force == 0) continue;
    AI_CopyVar(var, instance->pc_Vars, source, des->ul_InitSize);
  }
}

void AI_ReinitUniverse() {
  if (AIHypervisor::Interface* h = AIHypervisor::Instance()) h->ResetRequested();
  // Forced, so unflagged universe variables return to their start values as well.
  AI_ReinitInstance(UniverseInstance(), 1);
}

namespace {

char* AllocVars2(uint32_t size) {
  if (size == 0) return nullptr;
  char* p = static_cast<char*>(_MEM_p_Alloc2(size, "AI::Vars"));
  // The second allocator is a fallback, so null means that both failed or that the size was 0.
  if (p == nullptr) p = static_cast<char*>(_MEM_p_Alloc(size, "AI::Vars"));
  return p;
}

// A plain byte copy: pointers inside the elements still lead to the same targets, so a copied
// callback table shares its functions with the source.
template <typename T>
T* CopyArray(const T* source, uint32_t count) {
  if (source == nullptr || count == 0) return nullptr;
  auto* p = static_cast<T*>(_MEM_p_Alloc(static_cast<uint32_t>(sizeof(T) * count), "AI::VarDes"));
  if (p != nullptr) std::memcpy(p, source, sizeof(T) * count);
  return p;
}

}  // namespace

AI_tdst_VarDes_* AI_pst_CopyVarDes(const AI_tdst_VarDes_* source) {
  auto* copy = static_cast<AI_tdst_VarDes_*>(_MEM_p_Alloc(sizeof(AI_tdst_VarDes_), "AI::VarDes"));
  if (copy == nullptr) return nullptr;
  *copy = *source;
  // The struct copy above took over the source's array pointers. Each is replaced by its own
  // block, so AI_FreeVarDes can free source and copy independently.
  copy->pc_Init = CopyArray(source->pc_Init, source->ul_InitSize);
  copy->pst_VarInfos = CopyArray(source->pst_VarInfos, source->ul_NbVars);
  copy->pst_EditorInfos = CopyArray(source->pst_EditorInfos, source->ul_NbVars);
  // The low 31 bits are a count only when the top bit is set: 0x80000003 means three runs, while
  // 0x00000003 means none to copy.
  const uint32_t runs = (source->ul_Rewind & 0x80000000u) != 0 ? source->ul_Rewind & 0x7FFFFFFFu : 0;
  copy->pst_RewindRuns = CopyArray(source->pst_RewindRuns, runs);
  copy->ppst_Callbacks = CopyArray(source->ppst_Callbacks, source->ul_NbCallbacks);
  return copy;
}

void AI_DuplicateInstance(OBJ_tdst_GameObject_* source, OBJ_tdst_GameObject_* target, int32_t) {
  const AI_tdst_Instance_* from = AI_pst_InstanceOf(source);
  const AI_tdst_ObjectParts_ targetParts = AI_st_PartsOf(target);
  if (from == nullptr || targetParts.ppst_Instance == nullptr) return;
  Section section(kScripts);
  auto* copy = static_cast<AI_tdst_Instance_*>(_MEM_p_Alloc(sizeof(AI_tdst_Instance_), "AI::Instance"));
  if (copy == nullptr) return;
  *copy = *from;
  // These pointers still belong to the source. They must be cleared before AI_ReinitInstance,
  // which frees the callback array, or the source would lose its own.
  copy->pst_Callbacks = nullptr;
  copy->l_NbCallbacks = 0;
  copy->pc_Vars = copy->pc_VarsInit = nullptr;
  copy->pst_VarDes = nullptr;
  const AI_tdst_Model_* model = copy->pst_Model;
  const uint32_t size = model != nullptr && model->pst_VarDes != nullptr ? model->pst_VarDes->ul_InitSize : 0;
  if (size != 0) {
    // The source's current values are not copied; AI_ReinitInstance fills this block below, so the
    // duplicate begins from start values.
    copy->pc_Vars = static_cast<char*>(_MEM_p_Alloc(size, "AI::Vars"));
    copy->pc_VarsInit = AllocVars2(size);
    if (copy->pc_VarsInit != nullptr && from->pc_VarsInit != nullptr)
      std::memcpy(copy->pc_VarsInit, from->pc_VarsInit, size);
  }
  if (from->pst_VarDes != nullptr) copy->pst_VarDes = AI_pst_CopyVarDes(from->pst_VarDes);
  // The duplicate is one more user of the model; AI_FreeInstance takes this use back.
  if (copy->pst_Model != nullptr) ++copy->pst_Model->uw_NbUses;
  *targetParts.ppst_Instance = copy;
  AI_ReinitInstance(copy, 0);
}

void AI_FreeVarDes(AI_tdst_VarDes_* des) {
  if (des == nullptr) return;
  ForgetAddress(des);
  _MEM_Free(des->pc_Init);
  _MEM_Free(des->pst_VarInfos);
  _MEM_Free(des->pst_EditorInfos);
  _MEM_Free(des->pst_RewindRuns);
  _MEM_Free(des->ppst_Callbacks);
  _MEM_Free(des);
}

void AI_FreeInstance(AI_tdst_Instance_* instance, int32_t yield) {
  if (instance == nullptr) return;
  YieldToMain(yield);
  {
    Section section(kScripts);
    // An instance without model (its model was not in the universe's list) is freed all the same: the
    // console left it untouched, and so lost it.
    AI_tdst_Model_* model = instance->pst_Model;
    // The test keeps an unsigned count that is already 0 from wrapping to a large value, which
    // would keep the model alive.
    if (model != nullptr && model->uw_NbUses > 0) --model->uw_NbUses;
    // The last instance to go takes the model with it, by way of the model manager when there is
    // one.
    if (model != nullptr && model->uw_NbUses == 0) {
      if (CAIModelManager* m = CAIModelManager::GetInstance()) m->ReleaseModel(model);
      instance->pst_Model = nullptr;
    }
    ForgetAddress(instance);
    YieldToMain(yield);
    _MEM_Free(instance->pst_Callbacks);
    AI_FreeVarDes(instance->pst_VarDes);
    _MEM_Free(instance->pc_VarsInit);
    _MEM_Free(instance->pc_Vars);
    // Last, because the frees above still read their pointers from the instance.
    _MEM_Free(instance);
  }
  YieldToMain(yield);
}

// Expects a function, not null, that no model uses any longer; AI_FreeModel checks both before it
// calls.
void AI_FreeFunction(AI_tdst_Function_* function) {
  ForgetAddress(function);
  _MEM_Free(function->pst_Nodes);
  _MEM_Free(function->pc_Strings);
  _MEM_Free(function);
}

void AI_FreeModel(AI_tdst_Model_* model, int32_t yield) {
  if (model == nullptr) return;
  YieldToMain(yield);
  // A model whose function table could not be made (a damaged file) counts no functions.
  if (model->ppst_Functions == nullptr) model->ul_NbFunctions = 0;
  for (uint32_t i = 0; i < model->ul_NbFunctions; ++i)
    if (model->ppst_Functions[i] != nullptr) ForgetAddress(model->ppst_Functions[i]);
  ForgetAddress(model);
  AI_FreeVarDes(model->pst_VarDes);
  // Each model counted one use of every function it lists, so a shared function goes with the last.
  for (uint32_t i = 0; i < model->ul_NbFunctions; ++i) {
    AI_tdst_Function_* f = model->ppst_Functions[i];
    if (f == nullptr) continue;
    // A function listed by two models has a count of 2: freeing the first model leaves it at 1,
    // freeing the second brings it to 0 and releases it.
    if (f->uw_NbUses > 0) --f->uw_NbUses;
    if (f->uw_NbUses == 0) AI_FreeFunction(f);
  }
  _MEM_Free(model->ppst_Functions);
  _MEM_Free(model);
}

void AI_Reset() {
  {
    Section section(kScripts);
    AI_gpst_CurrentFunction = nullptr;
    AI_gpst_CurrentInstance = AI_gpst_CurrentInstanceUltra = nullptr;
    AI_gpst_CurrentGameObject = AI_gpst_CurrentUltra = nullptr;
    AI_gi_RunFctLevel = AI_gi_CallBackLevel = AI_gi_CurrentCBRunFctLevel = 0;
    AI_gul_CurrentTrack = 0;
  }
  // Done after the block above has left the scripts section, so the section is not held by this
  // function during the removal.
  AI_RemoveAllPostedMessages();
}

void AI_UpdateDynAIStackAfterword() {}

