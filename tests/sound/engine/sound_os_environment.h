// Starts the console OS once for the sound engine's tests, adopting GoogleTest's thread as the first
// console thread, and gives a fixture that runs each test inside a started framework copy.
#pragma once

#include <gtest/gtest.h>

#include "platform/os/os.h"
#include "sound/engine/internalquor.h"
#include "tests/platform/os/os_environment.h"

namespace sound_test {

inline ::testing::Environment* const g_osEnvironment = os_env::StartOsOnce();

class StartedFramework : public ::testing::Test {
 protected:
  void SetUp() override { SndQuor::StartEngine(); }
  void TearDown() override { SndQuor::ShutDownEngine(); }
};

}  // namespace sound_test
