// Runs the framework for as long as the scope lives, as the program does around its start/stop cycle, so
// that the modules' allocations come from the memory banks through the hook chain.
#pragma once

#include "framework/initializer.h"

namespace framework_test {

class FrameworkScope {
 public:
  FrameworkScope() { Quor::StartEngine(); }
  ~FrameworkScope() { Quor::ShutDownEngine(); }
  FrameworkScope(const FrameworkScope&) = delete;
  FrameworkScope& operator=(const FrameworkScope&) = delete;
};

}  // namespace framework_test
