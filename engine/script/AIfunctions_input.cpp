/*
 * Passes script requests for pads, balance board, pointer and rumble to the INO input layer, and
 * HOME menu locks to hooks the shell installs. The button queries test the pad number, then turn
 * the layer's answer into fixed script values. Rumble start and stop both end in INO_PifSet, where
 * 0 means stop. The only state held here is the hook table, and until AI_SetHomeMenuHooks installs
 * one the lock calls do nothing.
 */
#include "engine/script/AIfunctions_input.h"
#include "platform/host/hook_table.h"

#include "engine/base/INO.h"
#include "engine/base/INOQuorInput.h"

namespace {

host::HookTable<AI_tdst_HomeMenuHooks_> s_HomeMenuHooks("script HOME menu");
// The table in force, or one whose slots are all empty.
const AI_tdst_HomeMenuHooks_& HomeMenuHooks() { return s_HomeMenuHooks.InForce(); }

constexpr uint32_t kLastPad = 7;
// The unsigned cast lets one comparison refuse both ends: pad -1 becomes 4294967295, which is
// above 7.
bool ValidPad(int32_t pad) { return static_cast<uint32_t>(pad) <= kLastPad; }
INO_tden_ButtonId_ Button(int32_t b) { return static_cast<INO_tden_ButtonId_>(b); }

}  // namespace

// The button queries pass no lock mask and no force, so any input lock silences them.
int32_t AI_EvalFunc_IoButtonPressed_C(int32_t pad, int32_t button) {
  if (!ValidPad(pad)) return 0;
  return INO_IsButtonDown(pad, Button(button), 0, 0) != 0 ? 255 : 0;
}

// Answers 1 where the held query answers 255, so a script must not compare the two results with
// each other.
int32_t AI_EvalFunc_IoButtonJustPressed_C(int32_t pad, int32_t button) {
  if (!ValidPad(pad)) return 0;
  return INO_IsButtonJustDown(pad, Button(button), 0, 0) != 0 ? 1 : 0;
}

int32_t AI_EvalFunc_IoButtonJustReleased_C(int32_t pad, int32_t button) {
  if (!ValidPad(pad)) return 0;
  return INO_IsButtonJustUp(pad, Button(button), 0, 0) != 0 ? 1 : 0;
}

void AI_EvalFunc_GetPadVector_C(int32_t pad, int32_t vectorId, MATH_tdst_Vector_* out) {
  if (out != nullptr) INO_GetPadVector(out, pad, vectorId);
}

void AI_EvalFunc_GetPadWeights_C(int32_t pad, float* out) {
  if (out != nullptr) INO_GetPadWeights(out, pad);
}

int32_t AI_EvalFunc_BalanceBoardExclusive_C(int32_t on) {
  INO_BalanceBoardExclusive(on);
  return on;
}

int32_t AI_EvalFunc_IsSomethingOnBalanceBoard_C(int32_t pad) { return INO_IsSomethingOnBalanceBoard(pad); }
int32_t AI_EvalFunc_IsPadConnected_C(int32_t pad) { return INO_IsPadConnected(pad); }
int32_t AI_EvalFunc_IsPadBatteryLow_C(int32_t pad) { return INO_IsPadBatteryLow(pad); }

int32_t AI_EvalFunc_IoSetPadPointerState_C(int32_t on) {
  INO_SetPadPointerState(on);
  return on;
}

// A constant: no pad is asked.
int32_t AI_EvalFunc_IoGetPadType_C() { return 1; }

void AI_EvalFunc_INO_RumbleStart_C(int32_t pad, int32_t value) { INO_PifSet(pad, value); }
void AI_EvalFunc_INO_RumbleStop_C(int32_t pad) { INO_PifSet(pad, 0); }
void AI_EvalFunc_INO_RumbleStopAll_C() {
  for (int32_t pad = 0; pad < 4; ++pad) AI_EvalFunc_INO_RumbleStop_C(pad);
}

// Does nothing while no g_pQuorInput exists; the registration is not kept for later.
void AI_EvalFunc_RegisterInputAI_C(OBJ_tdst_GameObject_* object) {
  if (g_pQuorInput != nullptr) g_pQuorInput->RegisterInputAI(object);
}

// Locks are counted, so each one needs its own unlock before the menu can open again.
void AI_EvalFunc_HBM_LockHomeMenu_C() {
  if (HomeMenuHooks().pfn_Lock != nullptr) HomeMenuHooks().pfn_Lock();
}

void AI_EvalFunc_HBM_UnlockHomeMenu_C() {
  if (HomeMenuHooks().pfn_Unlock != nullptr) HomeMenuHooks().pfn_Unlock();
}

void AI_SetHomeMenuHooks(const AI_tdst_HomeMenuHooks_* hooks) { s_HomeMenuHooks.Install(hooks); }
const AI_tdst_HomeMenuHooks_* AI_pst_GetHomeMenuHooks() { return s_HomeMenuHooks.Get(); }
