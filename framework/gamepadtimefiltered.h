// The time-filtered gamepad: a gamepad hook that keeps the previous pad state and the press time of
// every button, so that the game can ask for pressed and released edges (they last exactly one frame),
// held durations and frame-to-frame differences. Times are the device manager's millisecond clock.
#pragma once

#include <cstdint>

#include "framework/gamepadhook.h"

namespace Quor {

class TimeFilteredGamePad : public GamePadHook {
 public:
  static constexpr uint32_t kNotHeld = 0xFFFFFFFFu;

  explicit TimeFilteredGamePad(GamePad* pad);
  static const char* GetInteractiveDeviceName() { return "TimeFilteredGamePad"; }
  const char* GetObjectTypeName() override { return GetInteractiveDeviceName(); }
  bool IsAKindOf(const char* name) override {
    return NameIs(name, GetInteractiveDeviceName()) || GamePadHook::IsAKindOf(name);
  }

  // Public queries; a derived hook overrides these and keeps the working operations below them.
  virtual bool ButtonHeld(uint32_t b, uint32_t duration) { return IsHeld(b, duration); }
  // True in exactly one update: the one in which the held duration reaches `duration`.
  virtual bool IsHeld(uint32_t b, uint32_t duration);
  virtual bool ButtonPressed(uint32_t b) { return HasJustBeenPressed(b); }
  virtual bool HasJustBeenPressed(uint32_t b);
  virtual bool ButtonReleased(uint32_t b) { return HasJustBeenReleased(b); }
  virtual bool HasJustBeenReleased(uint32_t b);
  virtual uint32_t GetButtonHeldTime(uint32_t b) { return GetHeldTime(b); }
  virtual uint32_t GetHeldTime(uint32_t b);
  virtual int16_t GetButtonDifference(uint32_t b);
  virtual PadVector2 GetStickDifference(uint32_t s);
  virtual PadVector3 GetAccelerationDifference(uint32_t a);
  virtual PadVector2 GetOrientationDifference();
  virtual PadVector2 GetPositionDifference();
  virtual float GetDistanceDifference();
  virtual void GetWeightValueDifference(float out[4]);
  virtual PadVector3 GetAngularSpeedDifference();
  virtual PadVector3 GetAngleDifference();
  virtual void GetDirectionDifference(PadVector3 out[3]);
  virtual bool GetAverageWeightValueChanged();
  virtual bool GetAngularSpeedValueChanged();
  virtual bool GetAngleValueChanged();
  virtual bool GetDirectionValueChanged();
  virtual bool ButtonValueChanged(uint32_t b);
  virtual bool StickValueChanged(uint32_t s);
  virtual bool AccelerationValueChanged(uint32_t a);
  virtual bool PositionValueChanged();
  virtual bool DistanceValueChanged();
  virtual bool WeightValueChanged();
  virtual bool IsSomethingValidOnBoardValueChanged();
  virtual bool IsAverageWeightValidValueChanged();

  void ResetState() override;
  uint32_t UpdateConnectionState(uint32_t time) override;
  void Update(uint32_t time) override;

  const PadState& GetPreviousPadState() const { return m_Previous; }

 protected:
  PadState m_Previous;
  uint32_t m_PressTime[ButtonCount];
  uint32_t m_PreviousTime = kNotHeld;
  uint32_t m_CurrentTime = kNotHeld;
};

}  // namespace Quor
