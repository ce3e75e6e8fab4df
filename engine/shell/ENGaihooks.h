// The two tables that join the script runtime and the object code: the runtime's view of game objects and
// worlds, through which it reads an object's flags and script parts and a world's script tables
// (engine/script/AIgao.h), and the object code's script services, filled with the runtime's functions.
#pragma once

#include "engine/script/AIgao.h"

extern const AI_tdst_ObjectHooks_ ENG_gst_AIObjectHooks;

// Fills the object code's table of script services with the runtime's functions and installs it.
void ENG_FillObjectScriptHooks();

// Fills the audio manager's table (SetAudioHooks): object matrices, status and callbacks, the main actors,
// the script message of an accepted music request, the disc check and the log.
void ENG_FillAudioHooks();
