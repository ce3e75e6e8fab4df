// The console OS, started once for the engine base's tests, and a scope that runs the framework for one
// test so that the modules' allocations come from the memory banks through the hook chain as in the
// program. Tests of other modules in this binary run without the framework.
#pragma once

#include <gtest/gtest.h>

#include "framework/initializer.h"
#include "platform/os/os.h"
#include "tests/engine/base/framework_scope.h"
#include "tests/platform/os/os_environment.h"

namespace base_test {

inline ::testing::Environment* const g_osEnvironment = os_env::StartOsOnce();

using framework_test::FrameworkScope;

}  // namespace base_test
