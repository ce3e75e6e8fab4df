// The whole input road over scripted remotes: the framework (device manager) started on a scripted
// source, a time manager with a fixed frame step, and the engine's input module.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/INO.h"
#include "engine/base/INOQuorInput.h"
#include "engine/base/Timer.h"
#include "platform/pad/pad_testing.h"
#include "platform/pad/wpad.h"
#include "tests/engine/base/base_environment.h"

namespace input_test {

struct Posted {
  OBJ_tdst_GameObject_* object;
  QuorInput::AIMessage message;
};
inline std::vector<Posted> g_Posted;
inline void Post(OBJ_tdst_GameObject_* object, const QuorInput::AIMessage& message, float) {
  g_Posted.push_back({object, message});
}

class InputRoad : public ::testing::Test {
 protected:
  // Scripted remotes from before the framework starts until after it stops; none are left behind.
  struct Scripted {
    Scripted() { pad_testing::UseScriptedInput(); }
    ~Scripted() { pad_testing::UseScriptedInput(); }
  };
  Scripted scripted_;
  base_test::FrameworkScope framework_;
  CTimeManager* tm = nullptr;

  void SetUp() override {
    g_Posted.clear();
    QuorInput::SetMessagePoster(&Post);
    tm = new CTimeManager;
    CTimeManager::sm_pInstance = tm;
    SetFrameStep(0.016f);
    INO_InitModule();
  }
  void TearDown() override {
    INO_CloseModule();
    CTimeManager::sm_pInstance = nullptr;
    delete tm;
    QuorInput::SetMessagePoster(nullptr);
    INO_gul_InputLogFlags = 0;
    INO_gb_EnableVibration = true;
  }
  void SetFrameStep(float seconds) { tm->m_RealDT = tm->m_DT = seconds; }
  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) INO_Update();
  }
  static padhost::RemoteState Remote(uint32_t buttons = 0) {
    padhost::RemoteState s;
    s.connected = true;
    s.buttons = buttons;
    return s;
  }
  // Connects a remote on a channel and runs the frame that sees it.
  void Connect(int32_t chan, const padhost::RemoteState& s = Remote()) {
    pad_testing::SetRemote(chan, s);
    Frame();
  }
  Quor::WIIAccelerationHook* Hook(int pad) {
    QuorInput::OlvoGamePad* r = g_pQuorInput->GetPadRecord(static_cast<uint32_t>(pad));
    return r != nullptr ? r->hook : nullptr;
  }
};

}  // namespace input_test
