// The frame loop: one iteration per video frame on the main thread, from the end of start-up until
// something asks the engine to stop. The drawing of a frame comes before the engine call of the same
// iteration, so the picture shows the state computed in the previous one. The host setting
// TAVELIN_FRAMES ends the loop after that many frames.
#pragma once

#include <cstdint>

#include "engine/shell/ENGflags.h"

class GDInterface;
struct WOR_tdst_World_;

// The three per-frame callbacks.
using ENG_tdpfn_Input = void (*)();
using ENG_tdpfn_Display = void (*)(void* rectangle, GDInterface* display, int32_t onlyBeforeDisplay);
using ENG_tdpfn_Engine = void (*)(uintptr_t argument);
extern ENG_tdpfn_Input ENG_gp_Input;
extern ENG_tdpfn_Display ENG_gp_Display;
extern ENG_tdpfn_Engine ENG_gp_Engine;
// Called at the end of every iteration when set; null in the game. The benchmarks time frames with it.
using ENG_tdpfn_FrameEnd = void (*)();
extern ENG_tdpfn_FrameEnd ENG_gp_FrameEnd;

// Runs until the loop ends; once per start/stop cycle.
void ENG_Loop();
// The display callback.
void s_Display(void* rectangle, GDInterface* display, int32_t onlyBeforeDisplay);
// Attaches the main world to the display device when needed.
void DisplayAttach(GDInterface* display);
// The engine callback of one frame; the argument is ignored.
void ENG_EngineCall(uintptr_t argument);
// One world's engine step.
void ENG_OneWorldEngineCall(WOR_tdst_World_* world);
// The first-frame script callbacks.
void ENG_RunAICallback();
