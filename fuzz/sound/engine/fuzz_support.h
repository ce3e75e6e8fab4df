// What the sound data fuzz targets share: the console OS started once, a synchronous scheduler, and a
// disc in a temporary directory.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/os/os.h"
#include "platform/os/os_testing.h"
#include "sound/engine/RuloCommandScheduler.h"
#include "sound/engine/internalquor.h"

namespace sound_fuzz {

// A directory of this process, removed again when the process ends.
struct TempDisc {
  std::filesystem::path dir;
  ~TempDisc() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// The disc's root, made on first use (the first call chooses the clock: with virtualTime, the manual one
// that jumps while every console thread waits).
inline const std::filesystem::path& Start(bool virtualTime = false) {
  static const TempDisc disc = [virtualTime] {
    OSInit();
    // Virtual time: a wait for the disc (the loaders poll it and sleep a millisecond while nothing came)
    // ends at once, as the clock jumps whenever every console thread is blocked.
    if (virtualTime) OSHostUseManualClock(OSSecondsToTicks(1000), true);
    SndQuor::StartEngine();
    Rulo::Private::DualScheduler()->SetExecutionMode(SND_ExecutionModeSynchronous);
    // The disc in shared memory where the host has it: each input writes its file again.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::filesystem::path dir = base / ("sound_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    DVDInit();
    dvd_testing::SetDiscRoot(dir.string());
    return TempDisc{dir};
  }();
  return disc.dir;
}

}  // namespace sound_fuzz
