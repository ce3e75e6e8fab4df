// Console requests and disc errors: the safe points at which reset, power and return-to-menu requests
// are acted on, and the wait that every disc access makes while a disc error is shown.
#pragma once

#include <cstdint>

// The disc state: 0 none, 1 wrong disc, 2 no disc, 3 read error, 4 fatal.
extern int32_t INO_gi_DiscError;

// Acts on a pending console request; returns at once when there is none.
void RESET_CheckForConsoleReset();

// Waits while a disc error is shown, so that the reader is held instead of failed. Returns at once
// when no error is shown.
void CHECK_MediaError();

// Installs the platform's reset and power callbacks.
void RESET_Init();

// True while the drive reports a disc error.
bool CHECK_IsMediaError();

// Starts the disc-error watcher; later calls do nothing.
void CHECK_EnableMediaError();
