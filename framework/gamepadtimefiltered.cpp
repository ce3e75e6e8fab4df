// The gamepad hook and the time-filtered gamepad.
#include "framework/gamepadtimefiltered.h"

#include <cmath>
#include <cstring>

namespace Quor {

// Gives a pad a memory: the hook keeps the previous state and the time each button went down, and
// compares them with the live pad to answer edge, hold and difference queries. Each round needs
// UpdateConnectionState first, which saves the old state and time, and then Update, which
// refreshes the pad and stamps new presses. The queries describe the step between those two calls
// and hold until the next round begins.
GamePadHook::GamePadHook(GamePad* pad) : InteractiveDeviceHookBase(pad) {
  // Without an id or a manager the hook is not registered, but it still forwards when used
  // directly.
  if (pad->GetID() != kNoID && InteractiveDeviceManager::pRef != nullptr) {
    InteractiveDeviceManager::pRef->SetTopHook(this);
  }
}

namespace {
// A gap equal to the tolerance does not count as different. Vectors are compared by component, not
// by length.
bool Differs(float a, float b, float tolerance) { return std::fabs(a - b) > tolerance; }
bool Differs(const PadVector3& a, const PadVector3& b, float tolerance) {
  return Differs(a.x, b.x, tolerance) || Differs(a.y, b.y, tolerance) || Differs(a.z, b.z, tolerance);
}
}  // namespace

TimeFilteredGamePad::TimeFilteredGamePad(GamePad* pad) : GamePadHook(pad) {
  std::memset(static_cast<void*>(&m_Previous), 0, sizeof(m_Previous));
  // Time 0 could be a real press time, so a button that is not held needs its own marker.
  for (uint32_t& t : m_PressTime) t = kNotHeld;
}

// True only for the update in which the hold crosses the duration. With a press at 1000 and a
// duration of 500, the step from 1490 to 1506 gives 490 and 506, so it fires; the next step starts
// at 506 and does not. In the round of the press itself the previous time lies before the press,
// the unsigned difference wraps to a huge number, and the result is false. A duration of 0 never
// fires.
bool TimeFilteredGamePad::IsHeld(uint32_t b, uint32_t duration) {
  if (b >= ButtonCount) return false;
  const uint32_t p = m_PressTime[b];
  return p != kNotHeld && m_PreviousTime - p < duration && m_CurrentTime - p >= duration;
}

// Applies the present threshold to the old and the new value. At 128, a move from 100 to 140 is a
// press, but 140 to 200 is not.
bool TimeFilteredGamePad::HasJustBeenPressed(uint32_t b) {
  if (b >= ButtonCount) return false;
  return m_Previous.m_Buttons[b] < GetButtonDownThreshold() && IsDown(b);
}

bool TimeFilteredGamePad::HasJustBeenReleased(uint32_t b) {
  if (b >= ButtonCount) return false;
  return m_Previous.m_Buttons[b] >= GetButtonDownThreshold() && !IsDown(b);
}

// The result is kNotHeld for a bad index or a button that is not held, so callers must test for it
// before using the number as a duration.
uint32_t TimeFilteredGamePad::GetHeldTime(uint32_t b) {
  if (b >= ButtonCount || m_PressTime[b] == kNotHeld) return kNotHeld;
  return m_CurrentTime - m_PressTime[b];
}

// The result runs from -255 to 255, which is why it is signed and wider than a button value: 30
// then 200 gives 170.
int16_t TimeFilteredGamePad::GetButtonDifference(uint32_t b) {
  if (b >= ButtonCount) return 0;
  return static_cast<int16_t>(static_cast<int32_t>(GetButton(b)) -
                              static_cast<int32_t>(m_Previous.m_Buttons[b]));
}

PadVector2 TimeFilteredGamePad::GetStickDifference(uint32_t s) {
  const PadVector2& c = GetStick(s);
  // Uses the same fallback to stick 0 as GamePad::GetStick, so a bad index still compares a stick
  // with itself.
  const PadVector2& p = m_Previous.m_Stick[s < StickCount ? s : 0];
  return {c.x - p.x, c.y - p.y};
}

PadVector3 TimeFilteredGamePad::GetAccelerationDifference(uint32_t a) {
  const PadVector3& c = GetAcceleration(a);
  const PadVector3& p = m_Previous.m_Acceleration[a < AccelerometerCount ? a : 0];
  return {c.x - p.x, c.y - p.y, c.z - p.z};
}

PadVector2 TimeFilteredGamePad::GetOrientationDifference() {
  const PadVector2& c = GetOrientation();
  return {c.x - m_Previous.m_Orientation.x, c.y - m_Previous.m_Orientation.y};
}

PadVector2 TimeFilteredGamePad::GetPositionDifference() {
  const PadVector2& c = GetPosition();
  return {c.x - m_Previous.m_Position.x, c.y - m_Previous.m_Position.y};
}

float TimeFilteredGamePad::GetDistanceDifference() { return GetDistance() - m_Previous.m_Distance; }

void TimeFilteredGamePad::GetWeightValueDifference(float out[4]) {
  const float* w = GetWeightValues();
  for (int i = 0; i < 4; ++i) out[i] = w[i] - m_Previous.m_Weights[i];
}

PadVector3 TimeFilteredGamePad::GetAngularSpeedDifference() {
  const PadVector3& c = GetAngularSpeed();
  const PadVector3& p = m_Previous.m_AngularSpeed;
  return {c.x - p.x, c.y - p.y, c.z - p.z};
}

PadVector3 TimeFilteredGamePad::GetAngleDifference() {
  const PadVector3& c = GetAngle();
  const PadVector3& p = m_Previous.m_Angle;
  return {c.x - p.x, c.y - p.y, c.z - p.z};
}

// The caller must provide room for three vectors; the size in the parameter is not enforced by the
// language.
void TimeFilteredGamePad::GetDirectionDifference(PadVector3 out[3]) {
  const PadVector3* c = GetDirection();
  for (int i = 0; i < 3; ++i) {
    const PadVector3& p = m_Previous.m_Direction[i];
    out[i] = {c[i].x - p.x, c[i].y - p.y, c[i].z - p.z};
  }
}

bool TimeFilteredGamePad::GetAverageWeightValueChanged() {
  return Differs(GetAverageWeightValue(), m_Previous.m_AverageWeight, 2e-6f);
}
bool TimeFilteredGamePad::GetAngularSpeedValueChanged() {
  return Differs(GetAngularSpeed(), m_Previous.m_AngularSpeed, 2e-6f);
}
bool TimeFilteredGamePad::GetAngleValueChanged() { return Differs(GetAngle(), m_Previous.m_Angle, 2e-6f); }
bool TimeFilteredGamePad::GetDirectionValueChanged() {
  const PadVector3* c = GetDirection();
  for (int i = 0; i < 3; ++i) {
    if (Differs(c[i], m_Previous.m_Direction[i], 4e-6f)) return true;
  }
  return false;
}

bool TimeFilteredGamePad::ButtonValueChanged(uint32_t b) {
  return b < ButtonCount && GetButton(b) != m_Previous.m_Buttons[b];
}
// Compares exactly, which suits values stored by SetStickComponent, since that already drops steps
// of up to 2e-6.
bool TimeFilteredGamePad::StickValueChanged(uint32_t s) {
  const PadVector2& c = GetStick(s);
  const PadVector2& p = m_Previous.m_Stick[s < StickCount ? s : 0];
  return c.x != p.x || c.y != p.y;
}
bool TimeFilteredGamePad::AccelerationValueChanged(uint32_t a) {
  const PadVector3& c = GetAcceleration(a);
  const PadVector3& p = m_Previous.m_Acceleration[a < AccelerometerCount ? a : 0];
  return c.x != p.x || c.y != p.y || c.z != p.z;
}
bool TimeFilteredGamePad::PositionValueChanged() {
  const PadVector2& c = GetPosition();
  return c.x != m_Previous.m_Position.x || c.y != m_Previous.m_Position.y;
}
bool TimeFilteredGamePad::DistanceValueChanged() {
  return Differs(GetDistance(), m_Previous.m_Distance, 2e-6f);
}
bool TimeFilteredGamePad::WeightValueChanged() {
  const float* w = GetWeightValues();
  for (int i = 0; i < 4; ++i) {
    if (Differs(w[i], m_Previous.m_Weights[i], 1e-6f)) return true;
  }
  return false;
}
bool TimeFilteredGamePad::IsSomethingValidOnBoardValueChanged() {
  return (m_Previous.m_Flags & kBoardValidChanged) != 0;
}
bool TimeFilteredGamePad::IsAverageWeightValidValueChanged() {
  return (m_Previous.m_Flags & kAverageWeightValidChanged) != 0;
}

void TimeFilteredGamePad::ResetState() {
  GamePadHook::ResetState();
  // The history is reset along with the pad, so that the jump to zero does not show up as releases
  // or differences.
  m_Previous.Reset();
}

uint32_t TimeFilteredGamePad::UpdateConnectionState(uint32_t time) {
  // Runs before Update overwrites the current time, and gives IsHeld the start of the step.
  m_PreviousTime = m_CurrentTime;
  // Copies the whole record while it still holds the last round's readings. If this were skipped,
  // a button that went down earlier would keep looking just pressed, and Update could stamp it
  // again with a later time.
  m_Previous = GetPadState();
  return m_pNextDevice->UpdateConnectionState(time);
}

void TimeFilteredGamePad::Update(uint32_t time) {
  PadState& state = GetPadState();
  m_pNextDevice->Update(time);
  // Set before the early return, so held times grow even when no button changes, and before the
  // loop, which stamps presses with it.
  m_CurrentTime = time;
  const uint8_t threshold = GetButtonDownThreshold();
  if (!state.SomeButtonValueChanged()) return;
  for (uint32_t b = 0; b < ButtonCount; ++b) {
    if (state.m_Buttons[b] >= threshold) {
      // Only the step across the threshold is stamped. A held analog button that eases from 200 to
      // 180 raises the change flag but keeps its first press time. A button that was already down
      // in the first snapshot gets no stamp until it is released and pressed again.
      if (HasJustBeenPressed(b)) m_PressTime[b] = m_CurrentTime;
    } else {
      m_PressTime[b] = kNotHeld;
    }
  }
}

}  // namespace Quor
