// The engine's input API: the players' controllers seen through engine pad numbers, engine button ids and
// engine vector ids, with input lock bits that silence the queries and a global vibration switch. Behind
// it stands the framework input bridge (QuorInput, INOQuorInput.h). The module's init, close, per-frame
// update and reinit also drive the save manager, which lives in the input module too. Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

// Engine button ids. 0-15 and 55 are translated to the framework's buttons; 56-119 are the acceleration
// hook's event buttons and 120-129 its slash detectors, passed through unchanged.
enum INO_tden_ButtonId_ : int32_t {
  INO_e_Button1 = 0,
  INO_e_Button2 = 1,
  INO_e_Button3 = 2,
  INO_e_Button4 = 3,
  INO_e_ShoulderLeft1 = 4,
  INO_e_ShoulderRight1 = 5,
  INO_e_ShoulderLeft2 = 6,
  INO_e_ShoulderRight2 = 7,
  INO_e_Select = 8,
  INO_e_Start = 9,
  INO_e_RightStickButton = 10,
  INO_e_LeftStickButton = 11,
  INO_e_PadUp = 12,
  INO_e_PadRight = 13,
  INO_e_PadDown = 14,
  INO_e_PadLeft = 15,
  INO_e_Home = 55,
  INO_e_FirstEventButton = 56,
  INO_e_FirstSlash = 120,
  INO_e_LastSlash = 129,
};

// Engine vector ids.
enum INO_tden_VectorId_ : int32_t {
  INO_e_Stick0 = 0,
  INO_e_Stick1 = 1,
  INO_e_Acceleration0 = 2,
  INO_e_Acceleration1 = 3,
  INO_e_Pointer = 4,  // ((1 + x) / 2, (1 + y) / 2, distance): the pointer in [0, 1]
  INO_e_Gravity0 = 5,
  INO_e_Gravity1 = 6,
  INO_e_Jerk0 = 7,
  INO_e_Jerk1 = 8,
  INO_e_BalanceBoard = 9,
};

// Input lock bits; while a bit is set that a query does not exclude, it answers "nothing". Bit 0x4 is
// held by the interface's video playback.
extern uint32_t INO_gul_InputLogFlags;
// While false, rumble requests are ignored.
extern bool INO_gb_EnableVibration;

// ---- Module -------------------------------------------------------------------------------------------
// Builds the framework input bridge and starts the save manager; once per start/stop cycle.
void INO_InitModule();
// Tears the bridge down (the pads return to the device manager) and closes the save manager.
void INO_CloseModule();
// The per-frame input step, once per frame on the main thread: pads, then one step of the save manager.
void INO_Update();
// Stops all vibration; run when a world is reinitialised.
void INO_Reinit();

// ---- Lock bits and vibration ----------------------------------------------------------------------------
void INO_UnlockInput(uint32_t bits);
int INO_GetVibrationState();
// Switching off first stops the rumble of engine pads 0 to 7.
void INO_SetVibrationState(int on);
// Runs the high ("Pif") vibration of a pad for `duration` milliseconds (0 stops it), when enabled.
void INO_PifSet(int pad, int duration);

// ---- Buttons
// ----------------------------------------------------------------------------------------------- The gated
// queries answer false when force is 0 and a lock bit outside mask is set.
int INO_IsButtonDown(int pad, INO_tden_ButtonId_ button, uint32_t mask, int force);
int INO_IsButtonJustDown(int pad, INO_tden_ButtonId_ button, uint32_t mask, int force);
int INO_IsButtonJustUp(int pad, INO_tden_ButtonId_ button, uint32_t mask, int force);
// Pressed in this frame, without the lock-bit gate.
int INO_b_Pad_IsButtonJustDown(int pad, INO_tden_ButtonId_ button);

// ---- Vectors and the balance board (nothing while any lock bit is set) ------------------------------------
void INO_GetPadVector(MATH_tdst_Vector_* dst, int pad, int vectorId);
void INO_GetPadWeights(float* dst, int pad);
int INO_IsSomethingOnBalanceBoard(int pad);
void INO_BalanceBoardExclusive(int on);

// ---- Connection, battery, pointer ------------------------------------------------------------------------
int INO_IsPadConnected(int pad);
int INO_IsPadBatteryLow(int pad);
// Switches the remotes' pointer (infrared sensor) on or off.
void INO_SetPadPointerState(int on);
