// The one interface through which every gamepad of the framework is read, physical pad or hook, with
// its state record (PadState, with change flags), its capabilities record, and the numbering of its
// buttons, sticks and accelerometers.
#pragma once

#include <cstdint>

#include "framework/functor.h"

namespace Quor {

// Sets the contract between code that reads gamepads and the pads or hooks that answer. A pad
// stores readings through the PadState setters, which raise change flags, and readers use the
// virtual getters or ask the state what kind of value changed. Flags add up until InitChanges, so
// it has to run before a new round of readings or old changes are reported again. Button, stick
// and accelerometer numbers serve directly as array indexes in both records.
class ControllerScheme;

struct PadVector2 {
  float x;
  float y;
};
struct PadVector3 {
  float x;
  float y;
  float z;
};

class GamePadInterface {
 public:
  // The values index m_Buttons in the state and in the capabilities, so renumbering moves the
  // stored data. Numbers such as 9 and 22 to 25 have a slot but no name here. Numbers from
  // ButtonCount up have no slot, and both SetButton methods ignore them.
  enum Button : uint32_t {
    Button1 = 0,
    Button2 = 1,
    Button3 = 2,
    Button4 = 3,
    PadDown = 4,
    PadLeft = 5,
    PadUp = 6,
    PadRight = 7,
    Select = 8,
    ButtonHome = 10,
    Start = 11,
    ShoulderLeft1 = 12,
    ShoulderLeft2 = 13,
    ShoulderRight1 = 14,
    ShoulderRight2 = 15,
    LeftStickButton = 16,
    RightStickButton = 17,
    ButtonAccept = 18,
    ButtonDecline = 19,
    ButtonForward = 20,
    ButtonBack = 21,
    ButtonCount = 26,
    // Answered by the acceleration hook only: 64 event buttons, then ten slash detectors.
    FirstEventButton = 56,
    // The 64 numbers from 56 end at 119, so this range starts at 120 and its ten numbers end at
    // 129. They lie beyond ButtonCount, and a plain GamePad reads them as 0.
    FirstSlashButton = 120,
    LastSlashButton = 129,
  };
  enum Stick : uint32_t { Stick0 = 0, Stick1 = 1, StickCount = 2 };
  enum Accelerometer : uint32_t { Accelerometer0 = 0, Accelerometer1 = 1, AccelerometerCount = 2 };

  // Change flags of a pad state.
  static constexpr uint32_t kNoButtonPressed = 0x1;
  static constexpr uint32_t kButtonChanged = 0x8000;
  static constexpr uint32_t kStickChanged = 0x4000;
  static constexpr uint32_t kMotionChanged = 0x2000;  // acceleration, orientation, position or distance
  static constexpr uint32_t kBoardValidChanged = 0x400;
  static constexpr uint32_t kAverageWeightValidChanged = 0x200;
  // Covers bits 9 to 16, which takes in the change flags above but not kNoButtonPressed, so
  // clearing the changes keeps the memory of a press. A new change flag must lie inside the mask,
  // or InitChanges leaves it set and SomeValueChanged misses it.
  static constexpr uint32_t kChangeMask = 0x1FE00;

  // Plain assignment gives a complete snapshot, since the record holds no pointers; a pointer
  // member would make copies share its target.
  struct PadState {
    PadState();
    // Zeroes the readings; the buttons only when one was pressed since the last reset. Zones, event
    // bits and the battery word are kept.
    void Reset();
    // Call it before storing new readings, because the setters raise change flags but never lower
    // them.
    void InitChanges() { m_Flags &= ~kChangeMask; }
    bool SomeValueChanged() const { return (m_Flags & kChangeMask) != 0; }
    bool SomeButtonValueChanged() const { return (m_Flags & kButtonChanged) != 0; }
    bool SomethingValidOnBoardValueChanged() const { return (m_Flags & kBoardValidChanged) != 0; }
    bool AverageWeightValidValueChanged() const { return (m_Flags & kAverageWeightValidChanged) != 0; }
    void SetButton(uint32_t b, uint8_t value);
    // Applies the stick's dead and out zones; a change within 2e-6 is no change.
    void SetStickComponent(uint32_t stick, uint32_t axis, float value);
    // Components are compared exactly, so the smallest sensor noise counts as motion, whereas
    // sticks and distance have a tolerance.
    void SetAcceleration(uint32_t a, const PadVector3& v);
    void SetOrientation(const PadVector2& v);
    void SetPosition(const PadVector2& v);
    void SetDistance(float d);
    // The index is used as given and must be below StickCount. The stored stick value is not
    // filtered again; the new zone acts from the next SetStickComponent on.
    void SetDeadZone(uint32_t stick, const PadVector2& zone) { m_DeadZone[stick] = zone; }
    void SetOutZone(uint32_t stick, const PadVector2& zone) { m_OutZone[stick] = zone; }

    uint32_t m_Flags;
    PadVector2 m_Stick[StickCount];
    PadVector3 m_Acceleration[AccelerometerCount];
    PadVector2 m_Position;
    float m_Weights[4];
    float m_AverageWeight;
    float m_Distance;
    PadVector2 m_Orientation;
    PadVector2 m_DeadZone[StickCount];
    PadVector2 m_OutZone[StickCount];
    uint8_t m_Buttons[ButtonCount];
    uint8_t m_SomethingValidOnBoard;
    uint8_t m_AverageWeightValid;
    PadVector3 m_AngularSpeed;
    PadVector3 m_Angle;
    PadVector3 m_Direction[3];
    uint32_t m_EventBits[2];
    uint32_t m_Battery;
  };

  struct Capabilities {
    Capabilities();
    void SetButton(uint32_t b, bool present);
    void SetAllButtons(bool present, bool analog);
    void SetAllSticks(bool present);
    // The index is used as given and must be below AccelerometerCount.
    void SetAccelerometerPresent(uint32_t a, bool present) { m_Accelerometers[a] = present ? 1 : 0; }
    void SetOrientationPresent(bool present) { m_Orientation = present ? 1 : 0; }
    void SetVibrationPresent(bool present) { m_Vibration = present ? 1 : 0; }
    void SetPositionPresent(bool present) { m_Position = present ? 1 : 0; }

    uint8_t m_Buttons[ButtonCount];  // bit 0 present, bit 1 analog
    uint8_t m_Sticks[StickCount];
    uint8_t m_Accelerometers[AccelerometerCount];
    uint8_t m_Orientation;
    uint8_t m_Vibration;
    uint8_t m_Position;
    uint8_t m_Extra[2];
  };

  // Listeners: the pad (as this interface) and its id.
  typedef Functor2<GamePadInterface*, uint8_t> Listener;

  virtual const Capabilities& GetCapabilities() = 0;
  virtual void SetCapabilitiesChangeFunctor(const Listener& f) = 0;
  virtual bool GetButtonDown(uint32_t b) = 0;
  virtual bool IsDown(uint32_t b) = 0;
  virtual uint8_t GetButton(uint32_t b) = 0;
  virtual const PadVector2& GetStick(uint32_t s) = 0;
  virtual const PadVector2& GetPosition() = 0;
  virtual float GetDistance() = 0;
  virtual const PadVector3& GetAcceleration(uint32_t a) = 0;
  virtual const PadVector2& GetOrientation() = 0;
  // Refers to four floats. For a GamePad they lie in its live state, so they can change with the
  // next update.
  virtual const float* GetWeightValues() = 0;
  virtual float GetAverageWeightValue() = 0;
  virtual bool IsSomethingValidOnBoard() = 0;
  virtual bool IsAverageWeightValid() = 0;
  virtual uint32_t GetBattery() = 0;
  virtual const PadVector3& GetAngularSpeed() = 0;
  virtual const PadVector3& GetAngle() = 0;
  // Refers to three vectors, to be indexed 0 to 2; no count comes with the pointer.
  virtual const PadVector3* GetDirection() = 0;
  virtual uint8_t GetActiveSampleCount() = 0;
  virtual bool SetActiveSampleIndex(uint8_t index) = 0;
  virtual uint8_t GetActiveSampleIndex() = 0;
  virtual void SetButtonDownThreshold(uint8_t threshold) = 0;
  virtual uint8_t GetButtonDownThreshold() = 0;
  virtual void SetDeadZone(const PadVector2& zone) = 0;
  virtual void SetOutZone(const PadVector2& zone) = 0;
  virtual void SetDeadZone(uint32_t stick, const PadVector2& zone) = 0;
  virtual void SetOutZone(uint32_t stick, const PadVector2& zone) = 0;
  virtual void EnableAnalogButtons(bool on) = 0;
  virtual void EnableAccelerometer(bool on) = 0;
  // Values 0 to 65535, durations in milliseconds.
  virtual void SetVibrationDuration(uint32_t low, uint32_t high, uint32_t lowDuration,
                                    uint32_t highDuration) = 0;
  virtual void SetLowVibrationDuration(uint32_t value, uint32_t duration) = 0;
  virtual void SetHighVibrationDuration(uint32_t value, uint32_t duration) = 0;
  virtual void SetVibrationEnabled(bool on) = 0;
  virtual void StopVibration() = 0;
  virtual ControllerScheme* GetControllerScheme() = 0;
  virtual void SetControllerScheme(ControllerScheme* scheme) = 0;
  virtual void AddStateChangeFunctor(const Listener& f) = 0;
  virtual void RemoveStateChangeFunctor(const Listener& f) = 0;
  virtual void ClearStateChangeFunctor() = 0;
  virtual uint8_t GetHardwarePortNumber() = 0;
  // Virtual, so that a pad or hook can be deleted through a pointer to this interface.
  virtual ~GamePadInterface() {}
  virtual PadState& GetPadState() = 0;

  // These helpers are not virtual and pass a duration of 0 to the timed calls, so a pad implements
  // only those. SetVibration(100, 200) becomes SetVibrationDuration(100, 200, 0, 0).
  void SetLowVibration(uint32_t value) { SetLowVibrationDuration(value, 0); }
  void SetHighVibration(uint32_t value) { SetHighVibrationDuration(value, 0); }
  void SetVibration(uint32_t low, uint32_t high) { SetVibrationDuration(low, high, 0, 0); }
};

}  // namespace Quor
