/*
 * Runs the start-up hooks in order, unguarded: each must itself tolerate repeated calls.
 */
#include "platform/os/os.h"
#include "platform/os/os_internal.h"

void OSInit() {
  __OSInitMemory();
  __OSInitThreads();
  __OSInitButtons();
}
