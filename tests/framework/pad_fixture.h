// The framework started over scripted remotes, for the input device tests, and a remote's state.
#pragma once

#include <gtest/gtest.h>

#include "framework/initializer.h"
#include "platform/pad/pad_testing.h"
#include "platform/pad/wpad.h"
#include "tests/framework/os_environment.h"

namespace quor_test {

class PadFramework : public ::testing::Test {
 protected:
  PadFramework() {
    pad_testing::UseScriptedInput();
    Quor::StartEngine();
  }
  ~PadFramework() override {
    Quor::ShutDownEngine();
    pad_testing::UseScriptedInput();  // no remote is left for later tests
  }

  static padhost::RemoteState Remote(uint32_t buttons = 0, uint32_t type = WPAD_DEV_CORE) {
    padhost::RemoteState s;
    s.connected = true;
    s.type = type;
    s.buttons = buttons;
    return s;
  }
};

}  // namespace quor_test
