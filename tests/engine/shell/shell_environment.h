// The console OS and the disc library, started once for the engine shell's tests, and a scope that runs
// the framework for one test, as the program does around its start/stop cycle.
#pragma once

#include <gtest/gtest.h>

#include "framework/initializer.h"
#include "platform/dvd/dvd.h"
#include "platform/host/settings.h"
#include "platform/os/os.h"
#include "tests/engine/base/framework_scope.h"
#include "tests/platform/os/os_environment.h"

namespace shell_test {

inline ::testing::Environment* const g_osEnvironment = os_env::StartOsOnce(DVDInit);

using framework_test::FrameworkScope;

// Ends the frame loop after `frames` frames for the scope's life.
class FrameLimit {
 public:
  explicit FrameLimit(int64_t frames) : saved_(host::GetSettings()) {
    host::Settings s = saved_;
    s.frames = frames;
    host::OverrideSettingsForTesting(s);
  }
  ~FrameLimit() { host::OverrideSettingsForTesting(saved_); }
  FrameLimit(const FrameLimit&) = delete;
  FrameLimit& operator=(const FrameLimit&) = delete;

 private:
  host::Settings saved_;
};

}  // namespace shell_test
