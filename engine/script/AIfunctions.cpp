// The library's conventions and its track, message and trigger functions.
#include "engine/script/AIfunctions.h"

#include <cstring>

#include "engine/script/AI.h"
#include "engine/script/AIgao.h"
#include "engine/script/AIload.h"
#include "engine/script/AImsg.h"
#include "engine/script/AIref.h"

// AITriggerExecute points this at the message bytes inside the trigger it runs and puts the former
// value back afterwards. A non-null former value is how a nested run knows there is an outer
// message to keep.
AI_tdst_MessageOnly* AI_gpst_CurrentUnresolvedTrigger = nullptr;
// One shared buffer: every pointer handed out by TriggerGetMsg without the override is this
// address, so its content changes with the next call made under another trigger.
AI_tdst_Message_ AI_gst_TriggerMessage;
AI_tdst_Message_ AI_gst_TriggerMessageOverride;
uint8_t AI_gb_UseTriggerMessageOverride = 0;
// AITriggerExecute neither clears nor saves this, so a value stays readable after the trigger
// returns, until something sets it again.
int32_t AI_gi_TriggerResult = 0;
uint8_t AI_gb_ExecutingTrigger = 0;

namespace {

constexpr uint32_t kTracks = 5;

// Host: track numbers are checked; one past the five tracks is ignored instead of reaching past the
// instance's arrays.
bool ValidTrack(int32_t track) { return track >= 0 && static_cast<uint32_t>(track) < kTracks; }

// Picks the node a function begins at. A native function has no nodes, so it gets the shared
// AI_Cpst_StartNode marker instead; null comes back only when there is nothing to run.
AI_tdst_Node_* StartOf(const AI_tdst_Function_* f) {
  if (f == nullptr) return nullptr;
  if (f->pst_Nodes != nullptr) return f->pst_Nodes;
  return f->pfn_Native != nullptr ? AI_Cpst_StartNode : nullptr;
}

// Setting the function that is already on the track returns early and leaves its jump node alone,
// so a script may repeat the call every pass without restarting the track. Only a different
// function goes back to its start node.
void ChangeTrack(AI_tdst_Instance_* instance, int32_t track, AI_tdst_Function_* function) {
  if (instance == nullptr || !ValidTrack(track) || instance->apst_TrackFct[track] == function) return;
  // Comes after the same-function return, so track 2 raises the flag for a real change only.
  // StopTrack raises it even when the track was already empty.
  if (track == 2) instance->c_TrackMsg = 1;
  instance->apst_TrackFct[track] = function;
  instance->apst_JumpNode[track] = StartOf(function);
}

// Function and jump node are cleared together. With the function gone, a later ChangeTrack to the
// same one counts as a change and starts from the beginning.
void StopTrack(AI_tdst_Instance_* instance, int32_t track) {
  if (instance == nullptr || !ValidTrack(track)) return;
  if (track == 2) instance->c_TrackMsg = 1;
  instance->apst_TrackFct[track] = nullptr;
  instance->apst_JumpNode[track] = nullptr;
}

// The trigger is a plain byte array with no promise of alignment, hence memcpy rather than a cast.
// The caller must keep at + 4 within the array.
uint32_t Word(const SCR_tt_Trigger_* t, uint32_t at) {
  uint32_t w;
  std::memcpy(&w, t->auc_Bytes + at, 4);
  return w;
}

// Both 0 and all ones in the function word mean that there is no function to call.
bool Unresolved(uint32_t function) { return function == 0 || function == 0xFFFFFFFFu; }

}  // namespace

// ---- Ultra target -----------------------------------------------------------------------------------

AI_tdst_Instance_* AI_Mpst_GetCurrentInstance() {
  // Read before the reset, which overwrites this same global.
  AI_tdst_Instance_* target = AI_gpst_CurrentInstanceUltra;
  AI_gpst_CurrentInstanceUltra = AI_gpst_CurrentInstance;
  AI_gpst_CurrentUltra = AI_gpst_CurrentGameObject;
  return target;
}

// A function can use only one of the two getters for its target: each resets both globals, so a
// second call of either kind yields the running pair.
OBJ_tdst_GameObject_* AI_Mpst_GetCurrentObject() {
  OBJ_tdst_GameObject_* target = AI_gpst_CurrentUltra;
  AI_gpst_CurrentInstanceUltra = AI_gpst_CurrentInstance;
  AI_gpst_CurrentUltra = AI_gpst_CurrentGameObject;
  return target;
}

// ---- Tracks and state -------------------------------------------------------------------------------

int32_t AIIsModel(OBJ_tdst_GameObject_* object, AI_tdst_Model_* model) {
  const AI_tdst_Instance_* instance = AI_pst_InstanceOf(object);
  return instance != nullptr && instance->pst_Model == model ? 1 : 0;
}

int32_t AI_EvalFunc_AIIsModel_C(OBJ_tdst_GameObject_* object, AI_tdst_Model_* model) {
  return AIIsModel(object, model);
}

// A null function asks whether the track is empty. The ultra target is used up even when the track
// number is invalid and the answer is 0.
int32_t AI_EvalFunc_AIIsTrack_C(int32_t track, AI_tdst_Function_* function) {
  const AI_tdst_Instance_* instance = AI_Mpst_GetCurrentInstance();
  return instance != nullptr && ValidTrack(track) && instance->apst_TrackFct[track] == function ? 1 : 0;
}

void AI_EvalFunc_AITrackChange_C(int32_t track, AI_tdst_Function_* function) {
  ChangeTrack(AI_Mpst_GetCurrentInstance(), track, function);
}

void AI_EvalFunc_AITrackStop_C(int32_t track) { StopTrack(AI_Mpst_GetCurrentInstance(), track); }

// Works on the running instance and track directly, so a pending ultra target is neither used nor
// consumed.
void AI_EvalFunc_AITrackCurChange_C(AI_tdst_Function_* function) {
  ChangeTrack(AI_gpst_CurrentInstance, static_cast<int32_t>(AI_gul_CurrentTrack), function);
}

// The test is against the running function, not the track's entry. If A runs and AITrackCurChange
// has already put B on the track, ChangeTrack finds nothing to do, yet the rerun code is still
// returned for B.
int32_t AI_EvalFunc_AITrackCurChangeNow_C(AI_tdst_Function_* function) {
  if (function == AI_gpst_CurrentFunction) return AI_Ci_ResContinue;
  AI_EvalFunc_AITrackCurChange_C(function);
  AI_gpst_CurrentFunction = function;
  return AI_Ci_ResRerunTrack;
}

void AI_EvalFunc_AITrackCurStop_C() {
  StopTrack(AI_gpst_CurrentInstance, static_cast<int32_t>(AI_gul_CurrentTrack));
}

// Reads the running instance, unlike AIIsTrack, which goes through the ultra target.
AI_tdst_Function_* AI_EvalFunc_AITrackGet_C(int32_t track) {
  const AI_tdst_Instance_* instance = AI_gpst_CurrentInstance;
  return instance != nullptr && ValidTrack(track) ? instance->apst_TrackFct[track] : nullptr;
}

// Stores the low eight bits of the priority (256 becomes 0, -1 becomes 255), then asks the super
// world for a new sort. With a hook unset the priority is still stored, but no sort is requested.
void AI_EvalFunc_AIPrioritySet_C(OBJ_tdst_GameObject_* object, int32_t priority) {
  const AI_tdst_ObjectParts_ parts = AI_st_PartsOf(object);
  if (parts.puc_AiPriority == nullptr) return;
  *parts.puc_AiPriority = static_cast<uint8_t>(priority);
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  WOR_tdst_World_* super = h.pfn_GetSuperWorld != nullptr ? h.pfn_GetSuperWorld() : nullptr;
  uint32_t* sort =
      super != nullptr && h.pfn_GetSortRequest != nullptr ? h.pfn_GetSortRequest(super) : nullptr;
  if (sort != nullptr) *sort = 1;
}

OBJ_tdst_GameObject_* AI_EvalFunc_AIMainActorGet_C(int32_t index) {
  return index == 0 || index == 1 ? AI_gpst_MainActors[index] : nullptr;
}

OBJ_tdst_GameObject_* AI_EvalFunc_AI_UnbindGetObject_C() { return AI_gpst_UnbindGameObject; }

void AI_EvalFunc_SystemEnableStringsWatch_C(int32_t on) { g_bWatchStrings = on; }

void AI_EvalFunc_AIDisableTracks_C() {
  uint16_t* capabilities = AI_st_PartsOf(AI_Mpst_GetCurrentObject()).puw_Capabilities;
  if (capabilities != nullptr) *capabilities = static_cast<uint16_t>(*capabilities | AI_Cuw_CapaScriptsOff);
}

// ---- Messages ---------------------------------------------------------------------------------------

void AI_EvalFunc_MSGSend_C(OBJ_tdst_GameObject_* object, AI_tdst_Message_* message) {
  AI_SendMessage(object, message);
}

void AI_EvalFunc_MSGSendEx_C(OBJ_tdst_GameObject_* object, int32_t id, int32_t value) {
  AI_SendMessageEx(object, id, value);
}

void AI_EvalFunc_MSGSendEx2_C(OBJ_tdst_GameObject_* object, int32_t id, int32_t value1, int32_t value2) {
  AI_SendMessageEx2(object, id, value1, value2);
}

void AI_EvalFunc_MSGSendAll_C(OBJ_tdst_GameObject_* object, int32_t id, OBJ_tdst_GameObject_* sender,
                              OBJ_tdst_GameObject_* argument, MATH_tdst_Vector_* vector1,
                              MATH_tdst_Vector_* vector2, float float1, float float2, int32_t int1,
                              int32_t int2) {
  if (AI_pst_MessageBoxOf(object) == nullptr) return;
  AI_tdst_Message_ m;
  m.i_Id = id;
  m.pst_Sender = sender;
  m.pst_Object = argument;
  if (vector1 != nullptr) m.st_Vector1 = *vector1;
  if (vector2 != nullptr) m.st_Vector2 = *vector2;
  m.f_Float1 = float1;
  m.f_Float2 = float2;
  m.i_Int1 = int1;
  m.i_Int2 = int2;
  AI_EvalFunc_MSGSend_C(object, &m);
}

// Takes the newest message first: with three in the box the count drops to 2 and slot 2 is
// returned. The result points into the box itself, not at a copy.
AI_tdst_Message_* AI_EvalFunc_MSGGet_C(OBJ_tdst_GameObject_* object) {
  // Host: an object without a message box yields null instead of an address past its parts.
  AI_tdst_MessageBox_* box = AI_pst_MessageBoxOf(object);
  if (box == nullptr) return nullptr;
  // A count of zero or beyond the slots is treated as an empty box. The caller then gets slot 0
  // with its id zeroed, so id 0 means no message.
  if (box->ul_NbMessages >= 1 && box->ul_NbMessages <= AI_Cul_MessageBoxSlots)
    return &box->ast_Messages[--box->ul_NbMessages];
  box->ast_Messages[0].i_Id = 0;
  return &box->ast_Messages[0];
}

void AI_EvalFunc_MSGClearMessage_C(AI_tdst_Message_* message) {
  if (message != nullptr) *message = AI_tdst_Message_{};
}

namespace {

// Takes the complete new identity word, which is why callers merge their bit into IdentityOf
// first; passing the bit alone would lose the others. Without the hook nothing changes.
void ChangeIdentity(OBJ_tdst_GameObject_* object, uint32_t flags) {
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  if (h.pfn_ChangeIdentityFlags != nullptr) h.pfn_ChangeIdentityFlags(object, flags, 0xFFFFFFFFu);
}

uint32_t IdentityOf(OBJ_tdst_GameObject_* object) {
  const uint32_t* identity = AI_st_PartsOf(object).pul_Identity;
  return identity != nullptr ? *identity : 0;
}

}  // namespace

void AI_EvalFunc_MSGOn_C(OBJ_tdst_GameObject_* object) {
  if (object != nullptr && !AI_b_TestIdentity(object, AI_Cul_IdMessageBox))
    ChangeIdentity(object, IdentityOf(object) | AI_Cul_IdMessageBox);
}

void AI_EvalFunc_MSG_Off_C(OBJ_tdst_GameObject_* object) {
  if (AI_b_TestIdentity(object, AI_Cul_IdMessageBox))
    ChangeIdentity(object, IdentityOf(object) & ~AI_Cul_IdMessageBox);
}

void AI_EvalFunc_MSGBroadcast_C(AI_tdst_Message_* message) {
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  WOR_tdst_World_* world = h.pfn_GetCurrentWorld != nullptr ? h.pfn_GetCurrentWorld() : nullptr;
  TAB_tdst_PFtable_* table = world != nullptr && h.pfn_GetScriptTable != nullptr
                                 ? h.pfn_GetScriptTable(world, AI_Cul_TableMain)
                                 : nullptr;
  // Base and next are read again on each pass, so the bounds follow the table if a send changes
  // it. A missing hook, world or table ends the loop before its first pass.
  for (size_t i = 0; table != nullptr && table->base != nullptr && table->base + i < table->next; ++i) {
    void* p = table->base[i].p;
    // Null entries and holes are not objects and must be skipped before the cast.
    if (p == nullptr || TAB_b_IsAHole(p)) continue;
    auto* object = static_cast<OBJ_tdst_GameObject_*>(p);
    if (!AI_b_TestControl(object, AI_Cul_CtrlScriptsRun) || AI_b_TestControl(object, AI_Cul_CtrlInactive))
      continue;
    // Compared with the full mask because both bits are required; an object with just one of them
    // is passed over.
    if ((IdentityOf(object) & (AI_Cul_IdScript | AI_Cul_IdMessageBox)) !=
        (AI_Cul_IdScript | AI_Cul_IdMessageBox))
      continue;
    AI_EvalFunc_MSGSend_C(object, message);
  }
}

// ---- Triggers ---------------------------------------------------------------------------------------

AI_tdst_Message_* AI_EvalFunc_AI_TriggerGetMsg_C() {
  if (AI_gb_UseTriggerMessageOverride != 0) return &AI_gst_TriggerMessageOverride;
  if (AI_gpst_CurrentUnresolvedTrigger != nullptr) {
    // Only the MessageOnly base is copied, then the copy is resolved. The trigger's own bytes stay
    // unresolved and can be used again, and a script's edits to the returned message are lost at
    // its next call.
    std::memcpy(static_cast<AI_tdst_MessageOnly*>(&AI_gst_TriggerMessage), AI_gpst_CurrentUnresolvedTrigger,
                sizeof(AI_tdst_MessageOnly));
    AI_ResolveTriggerMsg(&AI_gst_TriggerMessage);
  }
  return &AI_gst_TriggerMessage;
}

int32_t AI_EvalFunc_AI_TriggerGetResult_C() { return AI_gi_TriggerResult; }

void AI_EvalFunc_AI_TriggerSetResult_C(int32_t value) { AI_gi_TriggerResult = value; }

// Requires the set byte as well as a usable function word. AITriggerExecute looks at the word
// alone.
int32_t AI_EvalFunc_AITriggerIsValid_C(SCR_tt_Trigger_* trigger) {
  if (trigger == nullptr || trigger->auc_Bytes[AI_Cul_TriggerSet] == 0) return 0;
  return Unresolved(Word(trigger, AI_Cul_TriggerFunction)) ? 0 : 1;
}

int32_t AI_EvalFunc_AITriggerExecute_C(SCR_tt_Trigger_* trigger) {
  AI_tdst_Function_* const savedFunction = AI_gpst_CurrentFunction;
  AI_tdst_Node_** const savedSlot = AI_gppst_CurrentJumpNode;
  int32_t r = 0;
  const uint32_t word = trigger != nullptr ? Word(trigger, AI_Cul_TriggerFunction) : 0;
  if (!Unresolved(word)) {
    // The trigger holds the function as a 32-bit word, so its address must fit in 32 bits.
    auto* function = reinterpret_cast<AI_tdst_Function_*>(static_cast<uintptr_t>(word));
    AI_tdst_MessageOnly* const previous = AI_gpst_CurrentUnresolvedTrigger;
    AI_tdst_Message_ savedMessage;
    // The outer trigger's script may still hold a pointer to the shared message, which
    // TriggerGetMsg would overwrite during the inner run.
    if (previous != nullptr) savedMessage = AI_gst_TriggerMessage;
    AI_gpst_CurrentUnresolvedTrigger =
        reinterpret_cast<AI_tdst_MessageOnly*>(trigger->auc_Bytes + AI_Cul_TriggerMessage);
    // A local slot: the run begins at the start node each time, and whatever node it stops at is
    // dropped.
    AI_tdst_Node_* slot = StartOf(function);
    ++AI_gi_RunFctLevel;
    // Restored to its former value rather than to 0, so the flag stays up when a nested trigger
    // returns to an outer one.
    const uint8_t wasExecuting = AI_gb_ExecutingTrigger;
    AI_gb_ExecutingTrigger = 1;
    r = AI_pst_RunFunction(function, &slot, 0, 0, 1);
    --AI_gi_RunFctLevel;
    AI_gb_ExecutingTrigger = wasExecuting;
    if (previous != nullptr) AI_gst_TriggerMessage = savedMessage;
    AI_gpst_CurrentUnresolvedTrigger = previous;
  }
  // The run works with these two globals, and the calling script needs its own function and jump
  // slot back to go on.
  AI_gpst_CurrentFunction = savedFunction;
  AI_gppst_CurrentJumpNode = savedSlot;
  // Only 1, 3, 4 and 6 pass through. Any other result, including the 0 left when there was no
  // function, becomes AI_Ci_ResContinue.
  return r == 1 || r == 3 || r == 4 || r == 6 ? r : AI_Ci_ResContinue;
}
