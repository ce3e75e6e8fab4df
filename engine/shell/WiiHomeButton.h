// The game's side of the HOME Button Menu: when may it open, freezing time, worlds, videos, sound and
// input while it is open, feeding it the four controllers, and turning its choice into a return to the
// game, to the system menu or a reset. Also the "not available" icon with its fade. Main thread only.
#pragma once

#include <cstdint>

#include "graphics/gx/GXIhwstates.h"

// Loads the menu's resources for the current language and builds its data-info record; once per
// start/stop cycle (frees what the previous cycle read).
void HBM_InitModule();
// The per-frame service, run by the display device's after-display step: opens the menu on HOME and runs
// it modally, no game frame running, until a choice closes it.
void HBM_Loop();
void HBM_Update();
void HBM_UpdatePad();
void HBM_Render();
void HBM_CloseMenu();
// True when no lock is taken, no disc error is shown and no save is being written.
bool HBM_CanOpenMenu();
bool HBM_IsMenuOpen();
bool HBM_IsIconDisplayed();
// Script locks; the menu cannot open while one is taken. An unlock without a lock is reported and ignored.
void HBM_LockHomeMenu();
void HBM_UnlockHomeMenu();
uint32_t HBM_GetLockCount();
// The HOME watch of screens that do not run the full service: shows the icon on a HOME press.
void HBM_SmallUpdate();
// Draws the icon with its fade (ownState 0: within the caller's GX state); ends it at once.
void HBM_DrawIcon(int32_t ownState);
void HBM_HideIcon(int32_t ownState);
// The icon's size, a fraction of the screen each way, corrected for the console's aspect ratio and the
// TV format (the frame buffer's pixels are not square).
void HBM_IconAspect(uint8_t aspect, uint32_t tvFormat, float* width, float* height);
// The layout archive's file name for a language id (0 English .. 6 Japanese); English for any other.
const char* HBM_LayoutArchiveName(uint32_t language);

// Module state, read by tests and the renderer.
extern uint8_t gb_MenuOpen;
extern uint8_t gb_IconDisplayed;
extern float gf_IconLifeTime;
extern int32_t gi_LockCount;
extern int32_t gi_RenderStartCounter;
extern int32_t gi_RenderEndCounter;
extern float gf_OldSpeedFactor;
extern uint8_t gb_OldGamePauseStatus;
extern uint8_t gb_OldSoundPauseStatus;
// The icon's alpha of the last HBM_DrawIcon that drew it (0 to 255).
extern int32_t gi_IconAlpha;
// The renderer's state record as the game left it, given back when the menu service ends.
extern GXI_HW_States m_GXHwState;
