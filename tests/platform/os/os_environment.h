// Starts the console OS once for a test binary, adopting GoogleTest's thread as the first console
// thread, then what else the binary starts once (the disc library, say).
#pragma once

#include <gtest/gtest.h>

#include "platform/os/os.h"

namespace os_env {

class OsEnvironment : public ::testing::Environment {
 public:
  explicit OsEnvironment(void (*andThen)()) : andThen_(andThen) {}
  void SetUp() override {
    OSInit();
    if (andThen_ != nullptr) andThen_();
  }

 private:
  void (*andThen_)();
};

// Registers the start with GoogleTest. A shared header keeps the result in an inline variable, so that
// each binary registers it once however many of its files include the header.
inline ::testing::Environment* StartOsOnce(void (*andThen)() = nullptr) {
  return ::testing::AddGlobalTestEnvironment(new OsEnvironment(andThen));
}

}  // namespace os_env
