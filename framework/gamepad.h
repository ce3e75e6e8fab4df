// The concrete base gamepads: GamePad (pad state, listeners, threshold, id, connection), HardwareGamePad
// (a list of button pairs) and VibrationEnabledGamePad (timed low and high vibration). The Wii pad
// (gamepadwii.h) stands on them.
#pragma once

#include <cstdint>

#include "framework/functor.h"
#include "framework/gamepadinterface.h"
#include "framework/interactivedevicemanager.h"

namespace Quor {

// Answers gamepad reads from one stored PadState, which a concrete pad refills in InternalUpdate.
// Button queries run through GetButton and the down threshold, and an index out of range gets a
// fallback value instead of an error. Features the base lacks, such as extra samples, vibration or
// a controller scheme, get constant answers or empty bodies that a subclass can override. The
// vibration layer adds end times and strengths and leaves driving the hardware to its subclass.
class GamePad : public GamePadInterface, public InteractiveDevice {
 public:
  GamePad();
  ~GamePad() override;

  static const char* GetInteractiveDeviceName() { return "GamePad"; }
  const char* GetObjectTypeName() override { return GetInteractiveDeviceName(); }
  // Compares the name with this class's own and then asks the parent, so a query climbs the ladder
  // until a class matches. For a VibrationEnabledGamePad, the name GamePad fails in two classes
  // and matches here. A new subclass must repeat the pattern with its own name, or it is known
  // only by its parents' names.
  bool IsAKindOf(const char* name) override {
    return NameIs(name, GetInteractiveDeviceName()) || InteractiveDevice::IsAKindOf(name);
  }

  // GamePadInterface
  const Capabilities& GetCapabilities() override { return m_NoCapabilities; }
  // There is one slot for this listener, so a second call replaces the first, while state-change
  // listeners are added to a list.
  void SetCapabilitiesChangeFunctor(const Listener& f) override { m_CapabilitiesChange = f; }
  bool GetButtonDown(uint32_t b) override { return IsDown(b); }
  // The threshold itself counts as down: with the default 128, a value of 127 is up and 128 is
  // down. An index of ButtonCount or more reads 0, which is up for any threshold above 0.
  bool IsDown(uint32_t b) override { return GetButton(b) >= m_ButtonDownThreshold; }
  uint8_t GetButton(uint32_t b) override { return b < ButtonCount ? m_PadState.m_Buttons[b] : 0; }
  // The result is a reference, so a bad index needs some stored object to refer to and falls back
  // to stick 0. Code that compares with an older state must use the same fallback.
  const PadVector2& GetStick(uint32_t s) override { return m_PadState.m_Stick[s < StickCount ? s : 0]; }
  const PadVector2& GetPosition() override { return m_PadState.m_Position; }
  float GetDistance() override { return m_PadState.m_Distance; }
  const PadVector3& GetAcceleration(uint32_t a) override {
    return m_PadState.m_Acceleration[a < AccelerometerCount ? a : 0];
  }
  const PadVector2& GetOrientation() override { return m_PadState.m_Orientation; }
  const float* GetWeightValues() override { return m_PadState.m_Weights; }
  float GetAverageWeightValue() override { return m_PadState.m_AverageWeight; }
  bool IsSomethingValidOnBoard() override { return m_PadState.m_SomethingValidOnBoard != 0; }
  bool IsAverageWeightValid() override { return m_PadState.m_AverageWeightValid != 0; }
  uint32_t GetBattery() override { return m_PadState.m_Battery; }
  const PadVector3& GetAngularSpeed() override { return m_PadState.m_AngularSpeed; }
  const PadVector3& GetAngle() override { return m_PadState.m_Angle; }
  const PadVector3* GetDirection() override { return m_PadState.m_Direction; }
  uint8_t GetActiveSampleCount() override { return 1; }
  // Sample 0 is the only one here, so selecting it succeeds and any other index is refused with
  // nothing changed.
  bool SetActiveSampleIndex(uint8_t index) override { return index == 0; }
  uint8_t GetActiveSampleIndex() override { return 0; }
  void SetButtonDownThreshold(uint8_t t) override { m_ButtonDownThreshold = t; }
  uint8_t GetButtonDownThreshold() override { return m_ButtonDownThreshold; }
  void SetDeadZone(const PadVector2& zone) override;
  void SetOutZone(const PadVector2& zone) override;
  void SetDeadZone(uint32_t stick, const PadVector2& zone) override;
  void SetOutZone(uint32_t stick, const PadVector2& zone) override;
  void EnableAnalogButtons(bool) override {}
  void EnableAccelerometer(bool) override {}
  void SetVibrationDuration(uint32_t, uint32_t, uint32_t, uint32_t) override {}
  void SetLowVibrationDuration(uint32_t, uint32_t) override {}
  void SetHighVibrationDuration(uint32_t, uint32_t) override {}
  void SetVibrationEnabled(bool) override {}
  // Reaches the virtual SetVibrationDuration with four zeros, so a subclass that overrides that
  // method needs no StopVibration of its own. With the empty body in this class it has no effect.
  void StopVibration() override { SetVibration(0, 0); }
  ControllerScheme* GetControllerScheme() override { return nullptr; }
  void SetControllerScheme(ControllerScheme*) override {}
  void AddStateChangeFunctor(const Listener& f) override { m_StateChange.Add(f); }
  void RemoveStateChangeFunctor(const Listener& f) override { m_StateChange.Remove(f); }
  void ClearStateChangeFunctor() override { m_StateChange.Clear(); }
  uint8_t GetHardwarePortNumber() override { return 255; }
  // Hands out the live record, not a copy. Writes through it change what the getters return, and a
  // caller that needs the old values must copy them before the next update.
  PadState& GetPadState() override { return m_PadState; }

  // InteractiveDevice
  uint8_t GetID() override { return m_ID; }
  bool IsConnected() override { return m_Connected != 0; }
  // Touches the pad state alone: the id, connection byte, threshold and listeners survive a reset.
  void ResetState() override { m_PadState.Reset(); }
  InteractiveDevice* GetAddon(uint32_t) override { return nullptr; }
  void CallCapabilitiesChangeFunctor() override;
  void Update(uint32_t time) override;
  // Reports the stored connection byte and ignores the time, so a pad that can come and go must
  // keep m_Connected current or override this.
  uint32_t UpdateConnectionState(uint32_t) override { return m_Connected ? Connected : Disconnected; }
  void SetID(uint8_t id) override { m_ID = id; }

  // Refreshes the pad state; each concrete pad implements it.
  virtual void InternalUpdate(uint32_t time) = 0;

 protected:
  static const Capabilities m_NoCapabilities;
  PadState m_PadState;
  Listener m_CapabilitiesChange;
  MultiFunctor2<GamePadInterface*, uint8_t> m_StateChange;
  uint8_t m_ButtonDownThreshold = 128;
  // A hook built while this is still kNoID does not register as top hook, so the id has to be set
  // before hooking.
  uint8_t m_ID = kNoID;
  uint8_t m_Connected = 0;
};

class HardwareGamePad : public GamePad {
 public:
  struct ButtonPair {
    uint32_t first;
    uint32_t second;
  };
  static const char* GetInteractiveDeviceName() { return "HardwareGamePad"; }
  const char* GetObjectTypeName() override { return GetInteractiveDeviceName(); }
  bool IsAKindOf(const char* name) override {
    return NameIs(name, GetInteractiveDeviceName()) || GamePad::IsAKindOf(name);
  }

 protected:
  QuorArray<ButtonPair> m_ButtonPairs;  // nothing fills or reads it
};

class VibrationEnabledGamePad : public HardwareGamePad {
 public:
  static const char* GetInteractiveDeviceName() { return "VibrationEnabledGamePad"; }
  const char* GetObjectTypeName() override { return GetInteractiveDeviceName(); }
  bool IsAKindOf(const char* name) override {
    return NameIs(name, GetInteractiveDeviceName()) || HardwareGamePad::IsAKindOf(name);
  }

  void SetVibrationDuration(uint32_t low, uint32_t high, uint32_t lowDuration,
                            uint32_t highDuration) override;
  void SetLowVibrationDuration(uint32_t value, uint32_t duration) override;
  void SetHighVibrationDuration(uint32_t value, uint32_t duration) override;
  void SetVibrationEnabled(bool on) override;
  void InternalUpdate(uint32_t time) override;
  // Drives the hardware from the vibration fields.
  virtual void UpdateVibration() = 0;

 protected:
  uint8_t m_VibrationEnabled = 1;
  uint32_t m_LowEndTime = 0;  // milliseconds, 0 for none
  uint32_t m_HighEndTime = 0;
  uint32_t m_LowValue = 0;
  uint32_t m_HighValue = 0;
  uint32_t m_CurrentTime = 0;
};

}  // namespace Quor
