// The Wii acceleration hook: the hook the input bridge puts on every Wii pad, through which the engine
// reads it. On top of the time-filtered gamepad it estimates each accelerometer's gravity direction and
// its frame-to-frame change (the jerk), polls the remote's battery in the background, shows the pad
// state's 64 event bits as buttons 56 to 119 and hosts ten slash detectors as buttons 120 to 129.
#pragma once

#include <cstdint>

#include "engine/base/INOControllerSlash.h"
#include "framework/gamepadtimefiltered.h"
#include "platform/pad/wpad.h"

namespace Quor {

// The state of each channel's asynchronous information request: 0 idle, 1 pending, 2 answered,
// 3 failed.
extern uint32_t g_PadInfoState[4];
void PadInfoCallBack(int32_t channel, int32_t result);

class WIIAccelerationHook : public TimeFilteredGamePad {
 public:
  static constexpr uint32_t kEventButtons = 64;
  static constexpr uint32_t kDetectors = 10;

  explicit WIIAccelerationHook(GamePad* pad);
  static const char* GetInteractiveDeviceName() { return "WIIAccelerationHook"; }
  const char* GetObjectTypeName() override { return GetInteractiveDeviceName(); }
  bool IsAKindOf(const char* name) override {
    return NameIs(name, GetInteractiveDeviceName()) || TimeFilteredGamePad::IsAKindOf(name);
  }

  void Init();
  const PadVector3& GetPadGravity(uint32_t a) const { return m_Motion[a < 2 ? a : 0].gravity; }
  const PadVector3& GetPadJerk(uint32_t a) const { return m_Motion[a < 2 ? a : 0].jerk; }
  Detector& GetDetector(uint32_t i) { return m_Detectors[i < kDetectors ? i : 0]; }

  // The battery is asked for 2.5 s after a connection.
  virtual void PadJustConnected() { m_BatteryTimer = 2.5f; }
  virtual bool IsBatteryLow() { return m_BatteryInfoValid != 0 && m_Info.lowBat != 0; }
  virtual void UpdateBatteryState(uint32_t time);

  // Button queries: event buttons and slash detectors here, other ids in the time-filtered gamepad.
  uint8_t GetButton(uint32_t b) override;
  bool GetButtonDown(uint32_t b) override;
  bool ButtonPressed(uint32_t b) override;
  bool ButtonReleased(uint32_t b) override;
  bool ButtonHeld(uint32_t b, uint32_t duration) override;
  uint32_t GetButtonHeldTime(uint32_t b) override;

  void Update(uint32_t time) override;

 private:
  struct Motion {
    PadVector3 gravity;
    PadVector3 previous;
    PadVector3 jerk;
  };
  static bool IsEvent(uint32_t b) { return b >= FirstEventButton && b < FirstEventButton + kEventButtons; }
  static bool IsSlash(uint32_t b) { return b >= FirstSlashButton && b <= LastSlashButton; }

  WPADInfo m_Info = {};
  uint8_t m_BatteryInfoValid = 0;
  float m_BatteryTimer = 120.0f;
  Motion m_Motion[2] = {};
  uint8_t m_EventState[kEventButtons] = {};
  uint8_t m_PreviousEventState[kEventButtons] = {};
  Detector m_Detectors[kDetectors];
};

}  // namespace Quor
