// Starts the console OS and the sound engine's framework copy once for a whole process: for the fuzz
// targets and benchmarks, which have no test environment to do it.
#pragma once

#include "platform/os/os.h"
#include "sound/engine/internalquor.h"

namespace sound_test {

inline void StartEngineOnce() {
  static const bool started = [] {
    OSInit();
    SndQuor::StartEngine();
    return true;
  }();
  (void)started;
}

}  // namespace sound_test
