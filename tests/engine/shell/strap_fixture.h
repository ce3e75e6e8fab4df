// Frames under a manual clock: scripted remotes, the framework and the engine's input module, a time
// manager, and retraces made by hand that each move the clock by one 60 Hz field.
#pragma once

#include <gtest/gtest.h>

#include "engine/base/INO.h"
#include "engine/base/Timer.h"
#include "platform/os/os_testing.h"
#include "platform/pad/pad_testing.h"
#include "platform/pad/wpad.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_testing.h"
#include "tests/engine/shell/shell_environment.h"

namespace shell_test {

class ManualFrames : public ::testing::Test {
 protected:
  struct Scripted {
    Scripted() {
      pad_testing::UseScriptedInput();
      OSHostUseManualClock(OSSecondsToTicks(OSTime{100}));
      VIHostUseManualRetrace(true);
    }
    ~Scripted() {
      VIHostUseManualRetrace(false);
      OSHostUseRealClock();
      pad_testing::UseScriptedInput();
    }
  };
  Scripted scripted_;
  FrameworkScope framework_;
  CTimeManager* tm = nullptr;
  VIRetraceCallback savedPost_ = nullptr;

  static inline int s_Retraces = 0;
  // Called at each retrace; the test's own step (a press at a given frame, a check).
  static inline void (*s_OnRetrace)(int retrace) = nullptr;

  static void OnRetrace(uint32_t) {
    ++s_Retraces;
    OSHostAdvanceClock(OSMicrosecondsToTicks(OSTime{16683}));
    if (s_OnRetrace != nullptr) s_OnRetrace(s_Retraces);
  }

  void SetUp() override {
    s_Retraces = 0;
    s_OnRetrace = nullptr;
    tm = new CTimeManager;
    CTimeManager::sm_pInstance = tm;
    INO_InitModule();
    pad_testing::SetRemote(0, Remote(0));
    INO_Update();
    savedPost_ = VISetPostRetraceCallback(&OnRetrace);
  }
  void TearDown() override {
    VISetPostRetraceCallback(savedPost_);
    s_OnRetrace = nullptr;
    INO_CloseModule();
    CTimeManager::sm_pInstance = nullptr;
    delete tm;
  }
  static padhost::RemoteState Remote(uint32_t buttons) {
    padhost::RemoteState s;
    s.connected = true;
    s.buttons = buttons;
    return s;
  }
  static double Seconds(int retraces) { return retraces * 0.016683; }
};

}  // namespace shell_test
