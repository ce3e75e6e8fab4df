// The engine's input API. First form: the module's entry points with the lock bits and the vibration
// switch; every query answers "nothing" until the framework input bridge stands behind it.
#include "engine/base/INO.h"

#include "engine/base/INOsaving.h"

uint32_t INO_gul_InputLogFlags = 0;
bool INO_gb_EnableVibration = true;

void INO_InitModule() { INO_SavInitModule(); }
void INO_CloseModule() { INO_SavCloseModule(); }
void INO_Update() { INO_Save_Update(); }
void INO_Reinit() { INO_SavReinit(); }

void INO_UnlockInput(uint32_t bits) { INO_gul_InputLogFlags &= ~bits; }
int INO_GetVibrationState() { return INO_gb_EnableVibration ? 1 : 0; }
void INO_SetVibrationState(int on) { INO_gb_EnableVibration = on != 0; }
void INO_PifSet(int, int) {}

int INO_IsButtonDown(int, INO_tden_ButtonId_, uint32_t, int) { return 0; }
int INO_IsButtonJustDown(int, INO_tden_ButtonId_, uint32_t, int) { return 0; }
int INO_IsButtonJustUp(int, INO_tden_ButtonId_, uint32_t, int) { return 0; }
int INO_b_Pad_IsButtonJustDown(int, INO_tden_ButtonId_) { return 0; }

void INO_GetPadVector(MATH_tdst_Vector_* dst, int, int) { dst->x = dst->y = dst->z = 0.0f; }
void INO_GetPadWeights(float* dst, int) {
  for (int i = 0; i < 4; ++i) dst[i] = 0.0f;
}
int INO_IsSomethingOnBalanceBoard(int) { return 0; }
void INO_BalanceBoardExclusive(int) {}

int INO_IsPadConnected(int) { return 0; }
int INO_IsPadBatteryLow(int) { return 0; }
void INO_SetPadPointerState(int) {}
