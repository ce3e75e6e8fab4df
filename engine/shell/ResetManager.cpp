// Least form: no console request is recorded and no disc error is shown yet, so both calls return at once.
#include "engine/shell/ResetManager.h"

int32_t INO_gi_DiscError = 0;

void RESET_CheckForConsoleReset() {}

void CHECK_MediaError() {}
