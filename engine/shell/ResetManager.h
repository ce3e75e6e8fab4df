// Console requests and disc errors: the safe points at which reset, power and return-to-menu requests
// are acted on, and the wait that every disc access makes while a disc error is shown.
#pragma once

#include <cstdint>

// The disc state: 0 none, 1 wrong disc, 2 no disc, 3 read error, 4 fatal.
extern int32_t INO_gi_DiscError;

// Console requests, set by the callbacks and never cleared: the program leaves when it acts on one.
extern volatile int32_t g_bResetButtonIsPressed;
extern volatile int32_t g_bPowerButtonIsPressed;
extern volatile int32_t g_bReturnToMenuButtonIsPressed;
extern volatile int32_t g_bReturnToDataManagerButtonIsPressed;

// 1 while a disc-error screen is up (from the first error frame until the game is restored).
extern volatile int32_t bQuorError;

// Acts on a pending console request; returns at once when there is none.
void RESET_CheckForConsoleReset();

// Waits while a disc error is shown, so that the reader is held instead of failed. Returns at once
// when no error is shown.
void CHECK_MediaError();
// The same wait, also on the watcher thread and during a fatal error.
void CHECK_MediaErrorBlock();

// Installs the platform's reset and power callbacks.
void RESET_Init();

// The request callbacks: each records its request.
void RESET_WiiResetCallback();
void RESET_WiiPowerCallback();
void RESET_WiiReturnToMenuCallback();
void RESET_WiiReturnToDataManagerCallback();

// True when a request is pending and no save is being written.
bool RESET_SystemWantAReset();

// True while the drive reports a disc error.
bool CHECK_IsMediaError();
// Sets the platform callbacks that could still run while the program leaves to none: the mixer's frame
// and auxiliary effect callbacks, GX draw-done and draw-sync, the video pre- and post-retrace.
void sResetCallbacks();

// Starts the disc-error watcher; later calls do nothing.
void CHECK_EnableMediaError();

// Draws the loading text in the console's language.
void CHECK_ShowWait();

// The aux effects' returns muted while the sounds are paused (the HOME menu, a disc error), and given
// back their earlier volumes when the sounds resume; nested mutes restore on the last resume.
void RESET_MuteAuxReturns();
void RESET_RestoreAuxReturns();

// The framework's thread error callback while the watcher runs: keeps the code, and holds a thread whose
// operation failed because of the disc until the error screen has gone.
void QUOR_ErrorCallback(bool get, uint32_t& code);

// The messages of the error screens.
enum CHECK_tden_Message_ : int32_t {
  CHECK_e_InsertDisc = 0,
  CHECK_e_ReadError = 1,
  CHECK_e_FatalError = 2,
};
constexpr int32_t CHECK_kMessageLines = 8;
// The lines of a message in a language id (0 English, 1 French, 2 Spanish, 3 Italian, 4 German,
// 5 Dutch, 6 Japanese; every other id English), ending with a null entry; European texts are in
// Windows-1252, Japanese ones in Shift-JIS.
const char* const* CHECK_GetMessageLines(CHECK_tden_Message_ message, int32_t language);
// The loading text of a language id.
const char* CHECK_GetLoadingText(int32_t language);

// What the disc-error watch needs of the HOME Button Menu above it: one table that the shell fills at
// start-up (ENG_InitHooks). Until then, and for a null entry, the menu is never open.
struct RESET_tdst_MenuHooks_ {
  // True while the HOME Button Menu is open: the watch waits and shows no error meanwhile.
  bool (*pfnb_MenuOpen)();
};
void RESET_SetMenuHooks(const RESET_tdst_MenuHooks_* hooks);
// The table in force, or one whose slots are all empty.
const RESET_tdst_MenuHooks_& RESET_MenuHooks();
