// The base gamepads: the per-frame update with its state-change listeners, zones, and the timed
// vibration of the vibration-enabled pad.
#include "framework/gamepad.h"

namespace Quor {

// Runs a pad's frame and times its vibration. Update clears the change marks, lets InternalUpdate
// bring in new state, and then calls the listeners if something changed. Vibration end times are
// counted from m_CurrentTime, the time of the last update, and an end time of 0 means no timer.
const GamePadInterface::Capabilities GamePad::m_NoCapabilities;

GamePad::GamePad() {
  SetDeadZone(PadVector2{0.0f, 0.0f});
  SetOutZone(PadVector2{1.0f, 1.0f});
}

GamePad::~GamePad() {}

void GamePad::SetDeadZone(const PadVector2& zone) {
  for (uint32_t s = 0; s < StickCount; ++s) m_PadState.SetDeadZone(s, zone);
}
void GamePad::SetOutZone(const PadVector2& zone) {
  for (uint32_t s = 0; s < StickCount; ++s) m_PadState.SetOutZone(s, zone);
}
void GamePad::SetDeadZone(uint32_t stick, const PadVector2& zone) {
  // A stick number out of range is ignored.
  if (stick < StickCount) m_PadState.SetDeadZone(stick, zone);
}
void GamePad::SetOutZone(uint32_t stick, const PadVector2& zone) {
  if (stick < StickCount) m_PadState.SetOutZone(stick, zone);
}

void GamePad::CallCapabilitiesChangeFunctor() {
  if (!m_CapabilitiesChange.IsEmpty()) m_CapabilitiesChange(this, m_ID);
}

void GamePad::Update(uint32_t time) {
  // Must come before InternalUpdate, or changes of the last frame would be reported again.
  m_PadState.InitChanges();
  InternalUpdate(time);
  if (m_PadState.SomeValueChanged()) m_StateChange(this, m_ID);
}

void VibrationEnabledGamePad::SetVibrationDuration(uint32_t low, uint32_t high, uint32_t lowDuration,
                                                   uint32_t highDuration) {
  m_LowValue = low;
  m_HighValue = high;
  // At time 1000 a duration of 200 ends at 1200; duration 0 keeps the value until it is set again.
  m_LowEndTime = lowDuration != 0 ? m_CurrentTime + lowDuration : 0;
  m_HighEndTime = highDuration != 0 ? m_CurrentTime + highDuration : 0;
  UpdateVibration();
}

void VibrationEnabledGamePad::SetLowVibrationDuration(uint32_t value, uint32_t duration) {
  m_LowValue = value;
  m_LowEndTime = duration != 0 ? m_CurrentTime + duration : 0;
  UpdateVibration();
}

void VibrationEnabledGamePad::SetHighVibrationDuration(uint32_t value, uint32_t duration) {
  m_HighValue = value;
  m_HighEndTime = duration != 0 ? m_CurrentTime + duration : 0;
  UpdateVibration();
}

void VibrationEnabledGamePad::SetVibrationEnabled(bool on) {
  const uint8_t v = on ? 1 : 0;
  // Values and end times are kept while vibration is off, and the timers go on running.
  if (v == m_VibrationEnabled) return;
  m_VibrationEnabled = v;
  UpdateVibration();
}

void VibrationEnabledGamePad::InternalUpdate(uint32_t time) {
  // With an end time of 1200, an update at 1190 changes nothing and one at 1205 sets the low value
  // to 0.
  if (m_LowEndTime != 0 && time >= m_LowEndTime) {
    m_LowEndTime = 0;
    SetLowVibrationDuration(0, 0);
  }
  if (m_HighEndTime != 0 && time >= m_HighEndTime) {
    m_HighEndTime = 0;
    SetHighVibrationDuration(0, 0);
  }
  m_CurrentTime = time;
}

}  // namespace Quor
