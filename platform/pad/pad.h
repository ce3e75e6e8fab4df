// The console's GameCube controller library: only its start-up, which the program calls once. No
// GameCube controller is ever present on this host.
#pragma once

#include <cstdint>

// Starts the library; always succeeds.
bool PADInit();
