// Least form: no console request is recorded, no disc error is shown and no watcher runs yet, so every
// call returns at once.
#include "engine/shell/ResetManager.h"

int32_t INO_gi_DiscError = 0;

void RESET_CheckForConsoleReset() {}

void CHECK_MediaError() {}

void RESET_Init() {}

bool CHECK_IsMediaError() { return false; }

void CHECK_EnableMediaError() {}
