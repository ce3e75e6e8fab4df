// Starts the console OS and the framework once for the engine base's tests, so that the modules'
// allocations come from the memory banks through the framework's hook chain as in the program.
#pragma once

#include <gtest/gtest.h>

#include "framework/initializer.h"
#include "platform/os/os.h"

namespace base_test {

class FrameworkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    OSInit();
    Quor::StartEngine();
  }
  void TearDown() override { Quor::ShutDownEngine(); }
};

inline ::testing::Environment* const g_frameworkEnvironment =
    ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment);

}  // namespace base_test
