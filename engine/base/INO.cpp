// The engine's input API over the framework input bridge.
#include "engine/base/INO.h"

#include <new>

#include "engine/base/INOQuorInput.h"
#include "engine/base/INOsaving.h"
#include "platform/pad/kpad.h"

// One word of lock bits shared by the queries below. The button queries can exclude bits through
// their mask, while the vector, balance board, connection and battery queries want the whole word
// to be zero.
uint32_t INO_gul_InputLogFlags = 0;
bool INO_gb_EnableVibration = true;

namespace {

// The gate of the button queries: a lock bit outside mask silences them unless forced.
bool Gated(uint32_t mask, int force) { return force == 0 && (INO_gul_InputLogFlags & ~mask) != 0; }

}  // namespace

void INO_InitModule() {
  // The global is set before Init runs, because the device callbacks that Init registers reach the
  // bridge through this pointer.
  g_pQuorInput = new QuorInput();
  if (g_pQuorInput != nullptr) g_pQuorInput->Init();
  INO_SavInitModule();
}

void INO_CloseModule() {
  if (g_pQuorInput != nullptr) {
    // UnInit must come before the delete: it gives the devices back their own top hook and makes
    // the registered callbacks ineffective.
    g_pQuorInput->UnInit();
    delete g_pQuorInput;
  }
  g_pQuorInput = nullptr;
  INO_SavCloseModule();
}

void INO_Update() {
  KPADHostStepFrame();
  if (g_pQuorInput != nullptr) g_pQuorInput->Update();
  INO_Save_Update();
}

void INO_Reinit() {
  if (g_pQuorInput != nullptr) g_pQuorInput->ReInit();
  INO_SavReinit();
}

// Bits are not counted: one call frees a bit however often it was set. With flags 0x5, unlocking
// 0x4 leaves 0x1.
void INO_UnlockInput(uint32_t bits) { INO_gul_InputLogFlags &= ~bits; }

int INO_GetVibrationState() { return INO_gb_EnableVibration ? 1 : 0; }

void INO_SetVibrationState(int on) {
  // Only the change from on to off stops the motors. The calls go straight to the bridge, and
  // switching on again does not resume an interrupted rumble.
  if (INO_gb_EnableVibration && on == 0 && g_pQuorInput != nullptr) {
    for (int pad = 0; pad < 8; ++pad) {
      g_pQuorInput->SetPafVibration(pad, 0, 0);
      g_pQuorInput->SetPifVibration(pad, 0);
    }
  }
  INO_gb_EnableVibration = on != 0;
}

void INO_PifSet(int pad, int duration) {
  if (INO_gb_EnableVibration && g_pQuorInput != nullptr) g_pQuorInput->SetPifVibration(pad, duration);
}

// With flags 0x5 and mask 0x4, bit 0x1 remains and the answer is 0; mask 0x5 or a nonzero force
// lets the query through. The bridge then applies its own Locked() test, which force does not
// lift.
int INO_IsButtonDown(int pad, INO_tden_ButtonId_ button, uint32_t mask, int force) {
  if (Gated(mask, force) || g_pQuorInput == nullptr) return 0;
  return g_pQuorInput->IsButtonPressed(pad, button) ? 1 : 0;
}

int INO_IsButtonJustDown(int pad, INO_tden_ButtonId_ button, uint32_t mask, int force) {
  if (Gated(mask, force) || g_pQuorInput == nullptr) return 0;
  return g_pQuorInput->IsButtonJustPressed(pad, button) ? 1 : 0;
}

int INO_IsButtonJustUp(int pad, INO_tden_ButtonId_ button, uint32_t mask, int force) {
  if (Gated(mask, force) || g_pQuorInput == nullptr) return 0;
  return g_pQuorInput->IsButtonJustReleased(pad, button) ? 1 : 0;
}

int INO_b_Pad_IsButtonJustDown(int pad, INO_tden_ButtonId_ button) {
  return g_pQuorInput != nullptr && g_pQuorInput->IsButtonJustPressed(pad, button) ? 1 : 0;
}

void INO_GetPadVector(MATH_tdst_Vector_* dst, int pad, int vectorId) {
  if (INO_gul_InputLogFlags != 0 || g_pQuorInput == nullptr) {
    *dst = {0.0f, 0.0f, 0.0f};
    return;
  }
  *dst = g_pQuorInput->GetPadVector(pad, vectorId);
}

void INO_GetPadWeights(float* dst, int pad) {
  // All four floats are written on this path too, so the caller needs no initial values.
  if (INO_gul_InputLogFlags != 0 || g_pQuorInput == nullptr) {
    for (int i = 0; i < 4; ++i) dst[i] = 0.0f;
    return;
  }
  g_pQuorInput->GetWeights(pad, dst);
}

int INO_IsSomethingOnBalanceBoard(int pad) {
  return INO_gul_InputLogFlags == 0 && g_pQuorInput != nullptr && g_pQuorInput->IsWeight(pad) ? 1 : 0;
}

void INO_BalanceBoardExclusive(int) {}

int INO_IsPadConnected(int pad) {
  return INO_gul_InputLogFlags == 0 && g_pQuorInput != nullptr && g_pQuorInput->IsPadConnected(pad) ? 1 : 0;
}

int INO_IsPadBatteryLow(int pad) {
  return INO_gul_InputLogFlags == 0 && g_pQuorInput != nullptr && g_pQuorInput->IsPadBatteryLow(pad) ? 1 : 0;
}

void INO_SetPadPointerState(int on) {
  // Lock bits are not consulted here, so the pointer can be switched while input is silenced.
  if (g_pQuorInput != nullptr) g_pQuorInput->SetPadPointerState(on != 0);
}
