// Starts the framework for a memory test, with an optional user hook function, and stops it after.
#pragma once

#include <gtest/gtest.h>

#include "framework/MEMdyn.h"
#include "framework/initializer.h"
#include "framework/memallocdl283.h"

namespace memtest {

class FrameworkMemoryTest : public ::testing::Test {
 protected:
  // Runs before the framework starts: tests change the configuration here.
  virtual void Configure(Quor::RunTimeConfig&) {}

  void SetUp() override {
    m_Saved = Quor::RunTimeConfig::g_CurrentConfig;
    Configure(Quor::RunTimeConfig::g_CurrentConfig);
    Quor::StartEngine();
  }
  void TearDown() override {
    Quor::ShutDownEngine();
    Quor::RunTimeConfig::g_CurrentConfig = m_Saved;
  }

  Quor::RunTimeConfig m_Saved;
};

}  // namespace memtest
