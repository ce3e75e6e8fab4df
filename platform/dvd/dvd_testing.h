// Test controls of the disc stand-in: where the disc is, drive problems, read faults, slow reads and
// counters. Engine code never includes this.
#pragma once

#include <cstdint>
#include <string>

namespace dvd_testing {

// Points the disc at another directory (empty: back to the host setting). Forgets every entry number;
// call it while no command is queued.
void SetDiscRoot(const std::string& dir);

// Clears every injected fault, the drive state, the delay, the pause and the counters.
void Reset();

// The drive's state from now on (DVD_STATE_END for a working drive). While it is no disc, wrong disc,
// cover open or retry, queued commands wait and report that state; fatal fails them with
// DVD_RESULT_FATAL_ERROR.
void SetDriveState(int32_t state);

// The next `count` reads of the file at `path` (a disc path) fail with DVD_RESULT_FATAL_ERROR
// (-1: every read).
void FailReadsOfFile(const char* path, int32_t count);

// The n-th read started from now (1 = the next one) fails with DVD_RESULT_FATAL_ERROR.
void FailNthRead(uint32_t n);

// Every read takes at least this long (0: as fast as the host allows).
void SetReadDelayMicroseconds(uint32_t us);

// While paused the drive starts no command; queued ones wait in priority order.
void PauseDrive(bool paused);

// How long a read that a console thread queued is left to the console threads (a thread that blocks
// while nothing else can run does it) before the drive's own thread takes it (negative: until a
// console thread blocks while another runs). Applies to queued reads too; Reset restores the default.
void SetConsoleGraceMicroseconds(int64_t us);

// While held, the drive's own thread starts no command: only a console thread that blocks while
// nothing else can run transfers them.
void HoldDriveThread(bool held);

// Calls hook(arg) in the middle of every read's transfer, on the host thread that transfers it (null:
// none). The hook may raise interrupts and use host primitives, but calls neither the OS nor the disc
// library.
void SetTransferHook(void (*hook)(void*), void* arg);

// Reads the drive has run (failed ones included) since the last Reset.
uint32_t GetReadCount();

// Waits until no command is queued or running and every callback has been delivered.
void WaitIdle();

// The last value given to DVDSetAutoFatalMessaging.
bool GetAutoFatalMessaging();

}  // namespace dvd_testing
