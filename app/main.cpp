// The program's entry: brings up the OS, memory, the core framework, video, the command-line options, the
// disc, pads and reset handling, the display device and the disc-error watcher, then runs the start/stop
// cycle on this, the main thread, and shuts the framework down.
//
// Host: frames go to a window where there is a display, and to PNG files with TAVELIN_SCREENSHOT; a run
// with TAVELIN_INPUT replays the trace on virtual time.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/shell/MainWii.h"
#include "framework/initializer.h"
#include "platform/host/settings.h"
#include "platform/os/os.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_reset.h"
#include "platform/pad/kpad.h"

namespace {

// 1 January 2026, midnight, on the console's clock (seconds from 1 January 2000).
constexpr OSTime kReplayStart = OSSecondsToTicks(820540800);

uint32_t ArenaFree(void* lo, void* hi) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hi) - reinterpret_cast<uintptr_t>(lo));
}

}  // namespace

// gcov's runtime, linked in the instrumented build only (scripts/coverage.sh): a leaving call ends the
// process at once, without the exit handlers that write the counters, so it writes them first.
extern "C" void __gcov_dump() __attribute__((weak));

// The program's fatal check: every panic of the platform libraries and of the renderer restarts the
// console, whatever it was called with.
void OSPanic(const char*, int32_t, const char*, ...) { OSResetSystem(0, 0, false); }

int main(int argc, char** argv) {
  // A host setting that is not understood stops the program before anything starts, rather than running
  // with a default the user did not ask for; so does a file setting that cannot be used (an input trace
  // that cannot be played, a folder for frames or the mix that cannot be written), rather than running
  // without remotes or losing the output the user asked for.
  const host::Settings& settings = host::GetSettings();
  std::vector<std::string> errors = settings.errors;
  host::CheckOutputSettings(settings, &errors);
  if (std::string why; !KPADHostCheckInput(&why))
    errors.push_back("TAVELIN_INPUT=\"" + settings.input + "\" cannot be used: " + why);
  for (const std::string& error : errors) std::fprintf(stderr, "tavelin: %s\n", error.c_str());
  if (!errors.empty()) return 2;
  // A run replayed from an input trace runs on the console's virtual clock, from a fixed date: the same
  // disc and trace give the same frames and the same mix, however busy the host.
  if (!settings.input.empty()) OSHostUseVirtualTime(kReplayStart);
  if (__gcov_dump != nullptr) OSHostAtLeave(&__gcov_dump);
  OSInit();
  OSReport("Mem1 size = %dMB, free = %dMB\n", static_cast<int>(OSGetPhysicalMem1Size() >> 20),
           static_cast<int>(ArenaFree(OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi()) >> 20));
  OSReport("Mem2 size = %dMB, free = %dMB\n", static_cast<int>(OSGetPhysicalMem2Size() >> 20),
           static_cast<int>(ArenaFree(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi()) >> 20));
  MAI_StartProcess(argc, argv);

  const int status = gamecubeMainThread();

  Quor::ShutDownEngine();
  return status;
}
