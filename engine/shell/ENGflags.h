// The frame loop's control flags: what the loop, the reset and disc-error watch, the reinit, the loader
// and the scripts set to steer the next iterations (ENGloop.h runs the loop).
#pragma once

#include <cstdint>

// Loop control.
extern int32_t ENG_gb_ExitApplication;
extern int32_t ENG_gb_ForceEndEngine;
extern int32_t ENG_gb_CloseWorldEndEngine;
extern int32_t ENG_gb_ForcePauseEngine;
extern int32_t ENG_gb_EngineRunning;
extern int32_t ENG_gb_NeedToReinit;
extern int32_t ENG_gb_SkipFlip;
extern int32_t ENG_gb_FirstFrame;
extern int32_t ENG_gb_ActivateUniverse;
extern int32_t ENG_gb_AIRunning;
extern int32_t ENG_gb_EVERunning;
extern int32_t ENG_gb_ForceAttach;
