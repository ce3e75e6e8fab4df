// Parts of the disc stand-in shared between its files. Not for engine code.
#pragma once

#include <string>

namespace dvd_internal {

// Finds the host file that a disc path names under `root`: components matched without regard to case
// (an exact match first), "." and empty components skipped. Refuses "..", anything that is not a
// regular file, and any path whose real location (links followed) lies outside the root.
bool ResolveDiscPath(const std::string& root, const char* path, std::string* host_path);

}  // namespace dvd_internal

namespace dvd_internal {

// Runs a completion at interrupt level: ahead of every console thread, never while interrupts are off.
void RunAsInterrupt(void (*fn)(void*), void* arg);

// Lets pending interrupts and higher-priority threads run: status queries are what callers spin on.
void SwitchPoint();

// Whether the caller runs on a console thread's host thread (an interrupt it runs included).
bool OnConsoleThread();

// Work that a console thread blocking while nothing else can run does on its own host thread.
void SetIdleWork(bool (*work)());

// Called when a console thread blocks while another runs, so that it cannot do the idle work.
void SetBlockedElsewhere(void (*notice)());

// Whether the console runs on virtual time: every transfer is then idle work, none the I/O thread's.
bool VirtualTime();

}  // namespace dvd_internal
