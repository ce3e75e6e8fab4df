// The pad state's setters mark what changed; the capabilities record's setters.
#include "framework/gamepadinterface.h"

#include <cmath>
#include <cstring>

namespace Quor {

// Stores incoming readings in the pad state and notes in m_Flags which kinds of value changed.
// Each setter compares the new value with the stored one and raises its flag only on a difference,
// and the flag stays up until InitChanges. The capabilities setters just edit presence bytes and
// track no changes.
GamePadInterface::PadState::PadState() {
  // Clearing raw bytes works only while the members are plain data. The out zones cannot stay 0,
  // because any non-zero stick value would then snap to 1 or -1.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  m_Flags = kButtonChanged | kNoButtonPressed;
  for (uint32_t s = 0; s < StickCount; ++s) m_OutZone[s] = {1.0f, 1.0f};
}

void GamePadInterface::PadState::Reset() {
  // The flag says that no press came since the last reset, not that nothing is down now: a release
  // leaves it cleared.
  if ((m_Flags & kNoButtonPressed) == 0) {
    std::memset(m_Buttons, 0, sizeof(m_Buttons));
    m_Flags |= kButtonChanged | kNoButtonPressed;
  }
  for (auto& s : m_Stick) s = {0.0f, 0.0f};
  for (auto& a : m_Acceleration) a = {0.0f, 0.0f, 0.0f};
  m_Position = {0.0f, 0.0f};
  for (float& w : m_Weights) w = 0.0f;
  m_AverageWeight = 0.0f;
  m_Distance = 0.0f;
  m_Orientation = {0.0f, 0.0f};
  m_SomethingValidOnBoard = 0;
  m_AverageWeightValid = 0;
  m_AngularSpeed = {0.0f, 0.0f, 0.0f};
  m_Angle = {0.0f, 0.0f, 0.0f};
  for (auto& d : m_Direction) d = {0.0f, 0.0f, 0.0f};
}

void GamePadInterface::PadState::SetButton(uint32_t b, uint8_t value) {
  if (b >= ButtonCount || m_Buttons[b] == value) return;
  m_Buttons[b] = value;
  m_Flags |= kButtonChanged;
  if (value != 0) m_Flags &= ~kNoButtonPressed;
}

void GamePadInterface::PadState::SetStickComponent(uint32_t stick, uint32_t axis, float value) {
  if (stick >= StickCount || axis > 1) return;
  const float dead = axis == 0 ? m_DeadZone[stick].x : m_DeadZone[stick].y;
  const float out = axis == 0 ? m_OutZone[stick].x : m_OutZone[stick].y;
  // Values between the zones pass unscaled. With a dead zone of 0.2 and an out zone of 0.9, 0.1
  // becomes 0, 0.5 stays 0.5 and -0.95 becomes -1.
  if (std::fabs(value) < dead) {
    value = 0.0f;
  } else if (std::fabs(value) > out) {
    value = value >= 0.0f ? 1.0f : -1.0f;
  }
  float& stored = axis == 0 ? m_Stick[stick].x : m_Stick[stick].y;
  // A step that is too small leaves the old value in place, so slow drift is measured from the
  // last stored value and shows once it adds up past the limit.
  if (std::fabs(stored - value) > 2e-6f) {
    stored = value;
    m_Flags |= kStickChanged;
  }
}

void GamePadInterface::PadState::SetAcceleration(uint32_t a, const PadVector3& v) {
  if (a >= AccelerometerCount) return;
  PadVector3& s = m_Acceleration[a];
  if (s.x != v.x || s.y != v.y || s.z != v.z) {
    s = v;
    m_Flags |= kMotionChanged;
  }
}

void GamePadInterface::PadState::SetOrientation(const PadVector2& v) {
  if (m_Orientation.x != v.x || m_Orientation.y != v.y) {
    m_Orientation = v;
    m_Flags |= kMotionChanged;
  }
}

void GamePadInterface::PadState::SetPosition(const PadVector2& v) {
  if (m_Position.x != v.x || m_Position.y != v.y) {
    m_Position = v;
    m_Flags |= kMotionChanged;
  }
}

void GamePadInterface::PadState::SetDistance(float d) {
  if (std::fabs(m_Distance - d) > 2e-6f) {
    m_Distance = d;
    m_Flags |= kMotionChanged;
  }
}

GamePadInterface::Capabilities::Capabilities() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

void GamePadInterface::Capabilities::SetButton(uint32_t b, bool present) {
  if (b >= ButtonCount) return;
  // Changes bit 0 alone, so the analog bit survives: 3 becomes 2 when the button is marked absent.
  m_Buttons[b] = static_cast<uint8_t>(present ? (m_Buttons[b] | 1u) : (m_Buttons[b] & ~1u));
}

void GamePadInterface::Capabilities::SetAllButtons(bool present, bool analog) {
  const uint8_t v = static_cast<uint8_t>((present ? 1 : 0) | (analog ? 2 : 0));
  std::memset(m_Buttons, v, sizeof(m_Buttons));
}

void GamePadInterface::Capabilities::SetAllSticks(bool present) {
  for (auto& s : m_Sticks) s = present ? 1 : 0;
}

}  // namespace Quor
