// Console requests: the reset and power buttons, and the calls that leave the program. On the host
// every leaving call ends the process with its own exit code, after flushing output:
//   OSRestart 80, OSReturnToMenu 81, OSReturnToDataManager 82, OSShutdownSystem 83, OSResetSystem 84.
#pragma once

#include <cstdint>

typedef void (*OSResetCallback)(void);
typedef void (*OSPowerCallback)(void);

// The reset button's callback runs at interrupt level when the button is pressed; returns the previous.
OSResetCallback OSSetResetCallback(OSResetCallback callback);
// The power button's callback runs at interrupt level when the button is pressed (on the host: SIGINT
// or SIGTERM, or a test's press); returns the previous.
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback);
// Whether the reset button is held now.
bool OSGetResetButtonState();

[[noreturn]] void OSRestart(uint32_t resetCode);
[[noreturn]] void OSReturnToMenu();
[[noreturn]] void OSReturnToDataManager();
[[noreturn]] void OSShutdownSystem();
[[noreturn]] void OSResetSystem(int32_t reset, uint32_t resetCode, bool forceMenu);

// Host: runs `fn` when a leaving call is about to end the process (before its output is flushed), so
// that a stand-in completes what it records; at most eight, each once, in the order given.
void OSHostAtLeave(void (*fn)());

// Host exit codes of the leaving calls.
enum OSHostExitCode : int {
  kOSExitRestart = 80,
  kOSExitReturnToMenu = 81,
  kOSExitReturnToDataManager = 82,
  kOSExitShutdown = 83,
  kOSExitResetSystem = 84,
  kOSExitPanic = 85,
};
