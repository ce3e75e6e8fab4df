// The Wii acceleration hook.
#include "engine/base/INOWIIAccelerationHook.h"

#include <cmath>
#include <cstring>

#include "engine/base/Timer.h"

namespace Quor {

// Turns each frame's pad sample into event-button, slash, gravity and jerk state, and runs a
// background battery query. Update drives it: it latches the event bits, feeds the detectors, lets
// the base class update, then steps the battery and derives the motion. Button queries pick their
// source by id range and otherwise go to the base class. Battery answers arrive through
// g_PadInfoState, a table by port that the hooks share.
uint32_t g_PadInfoState[4] = {0, 0, 0, 0};

// The callback gets a channel and no hook, so it leaves the outcome in the table for
// UpdateBatteryState to find.
void PadInfoCallBack(int32_t channel, int32_t result) {
  if (channel >= 0 && channel < 4) g_PadInfoState[channel] = result == 0 ? 2 : 3;
}

WIIAccelerationHook::WIIAccelerationHook(GamePad* pad) : TimeFilteredGamePad(pad) { Init(); }

void WIIAccelerationHook::Init() {
  m_BatteryTimer = 120.0f;
  m_BatteryInfoValid = 0;
  std::memset(m_EventState, 0, sizeof(m_EventState));
  std::memset(m_PreviousEventState, 0, sizeof(m_PreviousEventState));
}

uint8_t WIIAccelerationHook::GetButton(uint32_t b) {
  if (IsEvent(b)) return m_EventState[b - FirstEventButton] != 0 ? 255 : 0;
  if (IsSlash(b)) return m_Detectors[b - FirstSlashButton].SlashDetected() ? 255 : 0;
  return TimeFilteredGamePad::GetButton(b);
}

bool WIIAccelerationHook::GetButtonDown(uint32_t b) {
  if (IsEvent(b)) return m_EventState[b - FirstEventButton] != 0;
  if (IsSlash(b)) return m_Detectors[b - FirstSlashButton].SlashDetected();
  return TimeFilteredGamePad::GetButtonDown(b);
}

bool WIIAccelerationHook::ButtonPressed(uint32_t b) {
  if (IsEvent(b))
    return m_EventState[b - FirstEventButton] != 0 && m_PreviousEventState[b - FirstEventButton] == 0;
  // No earlier state is kept here for a slash, so pressed means the same as down and a release is
  // never reported.
  if (IsSlash(b)) return m_Detectors[b - FirstSlashButton].SlashDetected();
  return TimeFilteredGamePad::ButtonPressed(b);
}

bool WIIAccelerationHook::ButtonReleased(uint32_t b) {
  if (IsEvent(b))
    return m_EventState[b - FirstEventButton] == 0 && m_PreviousEventState[b - FirstEventButton] != 0;
  if (IsSlash(b)) return false;
  return TimeFilteredGamePad::ButtonReleased(b);
}

bool WIIAccelerationHook::ButtonHeld(uint32_t b, uint32_t duration) {
  if (IsEvent(b) || IsSlash(b)) return false;
  return TimeFilteredGamePad::ButtonHeld(b, duration);
}

uint32_t WIIAccelerationHook::GetButtonHeldTime(uint32_t b) {
  if (IsEvent(b) || IsSlash(b)) return kNotHeld;
  return TimeFilteredGamePad::GetButtonHeldTime(b);
}

void WIIAccelerationHook::Update(uint32_t time) {
  PadState& state = GetPadState();
  for (uint32_t i = 0; i < kEventButtons; ++i) {
    // Saved before the overwrite, since a press or release is the difference between the two
    // arrays. Index 37, button 93, reads bit 5 of word 1.
    m_PreviousEventState[i] = m_EventState[i];
    m_EventState[i] = static_cast<uint8_t>((state.m_EventBits[i / 32] >> (i % 32)) & 1u);
  }
  // The pad state still holds the previous frame's sample here: the detectors see it one frame late.
  const CTimeManager* timeManager = CTimeManager::GetInstance();
  const float dt = timeManager != nullptr ? timeManager->GetRealDT() : 0.0f;
  if (dt > 0.0f) {
    for (Detector& d : m_Detectors) {
      const int32_t a = d.GetAccelerometerIndex();
      if (a != 0 && a != 1) continue;
      const PadVector3& v = state.m_Acceleration[a];
      d.Update(dt, v.x, v.y, v.z);
    }
  }
  TimeFilteredGamePad::Update(time);
  UpdateBatteryState(time);
  for (uint32_t a = 0; a < 2; ++a) {
    const PadVector3 v = state.m_Acceleration[a];
    Motion& m = m_Motion[a];
    const PadVector3& p = m.previous;
    // Host: the exact length; the console's reciprocal estimates are well inside the 0.15 tolerance.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Gravity is taken from a steady pad. Going from (0, 0, 1.0) to (0, 0, 1.1) passes both tests:
    // gravity becomes (0, 0, 1) and jerk (0, 0, 0.1). A length of 1.2 fails and the old gravity
    // stays. The length test also keeps the division away from zero.
    if (std::fabs(v.x - p.x) <= 0.3f && std::fabs(v.y - p.y) <= 0.3f && std::fabs(v.z - p.z) <= 0.3f &&
        std::fabs(length - 1.0f) <= 0.15f) {
      m.gravity = {v.x / length, v.y / length, v.z / length};
    }
    m.jerk = {v.x - p.x, v.y - p.y, v.z - p.z};
    // Stored last, because p refers to this field and the jerk needs the old sample.
    m.previous = v;
  }
}

void WIIAccelerationHook::UpdateBatteryState(uint32_t) {
  if (m_BatteryTimer > 0.0f) {
    const CTimeManager* timeManager = CTimeManager::GetInstance();
    m_BatteryTimer -= timeManager != nullptr ? timeManager->GetDT() : 0.0f;
    return;
  }
  const uint8_t port = GetHardwarePortNumber();
  if (port >= 4) return;
  uint32_t& request = g_PadInfoState[port];
  switch (request) {
    case 0: {
      uint32_t type = 0;
      if (WPADProbe(port, &type) == WPAD_ERR_NONE && type < WPAD_DEV_FUTURE) {
        request = WPADGetInfoAsync(port, &m_Info, PadInfoCallBack) == WPAD_ERR_NONE ? 1 : 3;
      } else {
        request = 3;
      }
      break;
    }
    // The timer stays at or below zero, so the table is checked again on each update until the
    // callback answers.
    case 1:
      break;
    case 2:
      m_BatteryInfoValid = 1;
      m_BatteryTimer = 120.0f;
      request = 0;
      break;
    // A failure is retried after 10 seconds instead of 120.
    default:
      m_BatteryTimer = 10.0f;
      request = 0;
      break;
  }
}

}  // namespace Quor
