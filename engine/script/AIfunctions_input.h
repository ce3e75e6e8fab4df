// The script library's input functions: the remote buttons, vectors and balance-board weights, connection
// and battery state, rumble and the pointer, over the engine's input layer; and the lock of the HOME
// Button Menu, which the shell owns and hands over through a hook.
#pragma once

#include <cstdint>

struct MATH_tdst_Vector_;
struct OBJ_tdst_GameObject_;

// The HOME Button Menu's lock, as the shell gives it. A null entry does nothing.
struct AI_tdst_HomeMenuHooks_ {
  // The lock count rises by 1; the menu cannot open while it is above 0.
  void (*pfn_Lock)();
  // The lock count falls by 1 when above 0.
  void (*pfn_Unlock)();
};
void AI_SetHomeMenuHooks(const AI_tdst_HomeMenuHooks_* hooks);
// The table in force, or null.
const AI_tdst_HomeMenuHooks_* AI_pst_GetHomeMenuHooks();

// 0 or 255 (held); pads above 7 answer 0 without asking the input layer.
int32_t AI_EvalFunc_IoButtonPressed_C(int32_t pad, int32_t button);
int32_t AI_EvalFunc_IoButtonJustPressed_C(int32_t pad, int32_t button);
int32_t AI_EvalFunc_IoButtonJustReleased_C(int32_t pad, int32_t button);
void AI_EvalFunc_GetPadVector_C(int32_t pad, int32_t vectorId, MATH_tdst_Vector_* out);
void AI_EvalFunc_GetPadWeights_C(int32_t pad, float* out);
int32_t AI_EvalFunc_BalanceBoardExclusive_C(int32_t on);
int32_t AI_EvalFunc_IsSomethingOnBalanceBoard_C(int32_t pad);
int32_t AI_EvalFunc_IsPadConnected_C(int32_t pad);
int32_t AI_EvalFunc_IsPadBatteryLow_C(int32_t pad);
int32_t AI_EvalFunc_IoSetPadPointerState_C(int32_t on);
int32_t AI_EvalFunc_IoGetPadType_C();
void AI_EvalFunc_INO_RumbleStart_C(int32_t pad, int32_t value);
void AI_EvalFunc_INO_RumbleStop_C(int32_t pad);
// Pads 0 to 3.
void AI_EvalFunc_INO_RumbleStopAll_C();
void AI_EvalFunc_RegisterInputAI_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_HBM_LockHomeMenu_C();
void AI_EvalFunc_HBM_UnlockHomeMenu_C();
