// The console OS, started once for the engine base's tests, and a scope that runs the framework for one
// test so that the modules' allocations come from the memory banks through the hook chain as in the
// program. Tests of other modules in this binary run without the framework.
#pragma once

#include <gtest/gtest.h>

#include "framework/initializer.h"
#include "platform/os/os.h"
#include "tests/platform/os/os_environment.h"

namespace base_test {

inline ::testing::Environment* const g_osEnvironment = os_env::StartOsOnce();

class FrameworkScope {
 public:
  FrameworkScope() { Quor::StartEngine(); }
  ~FrameworkScope() { Quor::ShutDownEngine(); }
  FrameworkScope(const FrameworkScope&) = delete;
  FrameworkScope& operator=(const FrameworkScope&) = delete;
};

}  // namespace base_test
