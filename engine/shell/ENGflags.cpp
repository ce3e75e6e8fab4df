/*
 * Storage for the engine's shared control flags, all zero at start except ENG_gb_ActivateUniverse.
 */
#include "engine/shell/ENGflags.h"

int32_t ENG_gb_ExitApplication = 0;
int32_t ENG_gb_ForceEndEngine = 0;
int32_t ENG_gb_CloseWorldEndEngine = 0;
int32_t ENG_gb_ForcePauseEngine = 0;
int32_t ENG_gb_EngineRunning = 0;
int32_t ENG_gb_NeedToReinit = 0;
int32_t ENG_gb_SkipFlip = 0;
// ENG_InitEngine sets this to 1; the dynamics hook table holds its address, not a copy.
int32_t ENG_gb_FirstFrame = 0;
int32_t ENG_gb_ActivateUniverse = 1;
int32_t ENG_gb_AIRunning = 0;
// The event and animation hook tables both point here.
int32_t ENG_gb_EVERunning = 0;
int32_t ENG_gb_ForceAttach = 0;
