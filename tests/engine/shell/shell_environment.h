// The console OS and the disc library, started once for the engine shell's tests with the shell's own hook
// tables filled, and a scope that runs the framework for one test, as the program does around its
// start/stop cycle.
#pragma once

#include <gtest/gtest.h>

#include "engine/shell/ENGinit.h"
#include "framework/initializer.h"
#include "platform/dvd/dvd.h"
#include "platform/host/settings.h"
#include "platform/os/os.h"
#include "tests/engine/base/framework_scope.h"
#include "tests/platform/os/os_environment.h"

namespace shell_test {

inline ::testing::Environment* const g_osEnvironment = os_env::StartOsOnce(DVDInit);

// The shell's parts reach the parts above them through the tables that start-up fills: every test runs
// with them filled, as the game does.
class ShellHooksEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ENG_FillShellHooks(); }
};
inline ::testing::Environment* const g_shellHooksEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShellHooksEnvironment);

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
