// What the sound data fuzz targets share: the console OS started once, a synchronous scheduler, and a
// disc in a temporary directory.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/os/os.h"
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

// The disc's root, made on first use.
inline const std::filesystem::path& Start() {
  static const TempDisc disc = [] {
    OSInit();
    SndQuor::StartEngine();
    Rulo::Private::DualScheduler()->SetExecutionMode(SND_ExecutionModeSynchronous);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("sound_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    DVDInit();
    dvd_testing::SetDiscRoot(dir.string());
    return TempDisc{dir};
  }();
  return disc.dir;
}

}  // namespace sound_fuzz
