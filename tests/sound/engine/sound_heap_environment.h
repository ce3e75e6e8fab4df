// Starts the OS, the sound engine and its heap in the second bank (16 MiB) before a test binary's first
// test. The registration is an inline variable, so a binary whose files include several fixtures that
// use this registers it once.
#pragma once

#include <gtest/gtest.h>

#include "tests/sound/engine/sound_heap.h"

namespace sound_test {

class SoundHeapEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { StartSoundHeap(); }
};

inline ::testing::Environment* const g_soundHeapEnvironment =
    ::testing::AddGlobalTestEnvironment(new SoundHeapEnvironment);

}  // namespace sound_test
