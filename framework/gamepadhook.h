// Hooks: device objects that wrap another device and answer every request for it, forwarding what they
// do not change. A hook becomes the top hook of the wrapped device's id when built and gives the place
// back when destroyed. GamePadHook forwards the whole gamepad interface to the pad it wraps.
#pragma once

#include <cstdint>

#include "framework/gamepad.h"
#include "framework/gamepadinterface.h"
#include "framework/interactivedevicemanager.h"

namespace Quor {

// Puts an object in front of a device and passes requests on, so that a subclass can change single
// answers without touching the device. A hook holds two pointers to the same wrapped object, one
// for its device side and one for its interface side, and both must move together. The wrapped pad
// keeps the id, the listeners and the state, and the hook only refers to them. The wrapped device
// has to outlive the hook, because taking the hook out of the chain can still ask it for its id.
class InteractiveDeviceHook : public InteractiveDevice {
 public:
  // Stores the pointer without taking ownership. It must not be null, since GetID, Update and
  // other calls dereference it directly.
  explicit InteractiveDeviceHook(InteractiveDevice* next) : m_pNextDevice(next) {}
  static const char* GetInteractiveDeviceName() { return "InteractiveDeviceHook"; }
  const char* GetObjectTypeName() override { return GetInteractiveDeviceName(); }
  bool IsAKindOf(const char* name) override {
    return NameIs(name, GetInteractiveDeviceName()) || InteractiveDevice::IsAKindOf(name);
  }
  // The hook has no id of its own: reading and setting the id both go to the wrapped device, so
  // the two cannot disagree.
  uint8_t GetID() override { return m_pNextDevice->GetID(); }
  bool IsConnected() override { return m_pNextDevice->IsConnected(); }
  void ResetState() override {
    if (m_pNextDevice != nullptr) m_pNextDevice->ResetState();
  }
  void* GetPlatformSpecificData() override { return m_pNextDevice->GetPlatformSpecificData(); }
  InteractiveDevice* GetAddon(uint32_t mask) override { return m_pNextDevice->GetAddon(mask); }
  // Ends here instead of reaching the wrapped device, so a subclass that needs the call must
  // override it.
  void CallCapabilitiesChangeFunctor() override {}
  void Update(uint32_t time) override { m_pNextDevice->Update(time); }
  uint32_t UpdateConnectionState(uint32_t time) override {
    return m_pNextDevice->UpdateConnectionState(time);
  }
  void SetID(uint8_t id) override { m_pNextDevice->SetID(id); }
  virtual InteractiveDevice* GetAttachedDevice() { return m_pNextDevice; }

 protected:
  InteractiveDevice* m_pNextDevice;
};

// Adds the interface side and the links to neighbouring hooks. The links are typed with the same
// Interface, so only hooks for one interface can be neighbours.
template <class Interface>
class InteractiveDeviceHookBase : public InteractiveDeviceHook, public Interface {
 public:
  // Takes the device by its concrete type, because it must convert both to InteractiveDevice and
  // to Interface. Those are separate base parts whose addresses can differ, so neither pointer can
  // stand in for the other. A type that lacks one of the bases does not compile.
  template <class Device>
  explicit InteractiveDeviceHookBase(Device* next) : InteractiveDeviceHook(next), m_pNextInterface(next) {}
  // The derived part is already destroyed here, so virtual calls made by RemoveFromChain stop at
  // this class and its bases. GetID then resolves to InteractiveDeviceHook::GetID, which asks the
  // wrapped device.
  ~InteractiveDeviceHookBase() override { RemoveFromChain(); }
  static const char* GetInteractiveDeviceName() { return "InteractiveDeviceHookBase"; }
  const char* GetObjectTypeName() override { return GetInteractiveDeviceName(); }
  bool IsAKindOf(const char* name) override {
    return NameIs(name, GetInteractiveDeviceName()) || InteractiveDeviceHook::IsAKindOf(name);
  }

  // Takes the hook out of its chain: the hooks around it close up, or, at the top, the device below
  // becomes the top hook of its id again.
  void RemoveFromChain() {
    // The neighbours are joined to each other while this hook's links still exist. With A above B
    // above C, removing B makes A the hook above C and C the hook below A.
    if (m_pHookBelow != nullptr) m_pHookBelow->m_pHookAbove = m_pHookAbove;
    if (m_pHookAbove != nullptr) {
      m_pHookAbove->m_pHookBelow = m_pHookBelow;
      // Both forwarding pointers of the hook above are moved, or its device calls and its
      // interface calls would end at different objects. They go to the hook below if there is one,
      // otherwise to what this hook wrapped.
      if (m_pHookBelow != nullptr) {
        m_pHookAbove->m_pNextDevice = m_pHookBelow;
        m_pHookAbove->m_pNextInterface = m_pHookBelow;
      } else {
        m_pHookAbove->m_pNextDevice = m_pNextDevice;
        m_pHookAbove->m_pNextInterface = m_pNextInterface;
      }
    } else if (m_pNextDevice != nullptr && GetID() != kNoID && InteractiveDeviceManager::pRef != nullptr) {
      // Reached only when no hook lies above, the device has an id and the manager exists. The
      // last two tests match those of the GamePadHook constructor, which registers nothing without
      // them.
      InteractiveDeviceManager::pRef->SetTopHook(
          m_pHookBelow != nullptr ? static_cast<InteractiveDevice*>(m_pHookBelow) : m_pNextDevice);
    }
    // With the links cleared, the destructor cannot touch former neighbours when the hook was
    // already removed by an explicit call.
    m_pHookBelow = m_pHookAbove = nullptr;
  }

 protected:
  InteractiveDeviceHookBase* m_pHookBelow = nullptr;
  InteractiveDeviceHookBase* m_pHookAbove = nullptr;
  // Must name the same object as m_pNextDevice, seen through its Interface base.
  Interface* m_pNextInterface;
};

// A subclass overrides only what it changes, but the pad below works with its own members.
// Overriding GetButton alone leaves IsDown as it was, because the pad answers that from its own
// GetButton; a hook that remaps buttons has to override both.
class GamePadHook : public InteractiveDeviceHookBase<GamePadInterface> {
 public:
  explicit GamePadHook(GamePad* pad);
  static const char* GetInteractiveDeviceName() { return "GamePadHook"; }
  const char* GetObjectTypeName() override { return GetInteractiveDeviceName(); }
  bool IsAKindOf(const char* name) override {
    return NameIs(name, GetInteractiveDeviceName()) || InteractiveDeviceHookBase::IsAKindOf(name);
  }

  const Capabilities& GetCapabilities() override { return Next()->GetCapabilities(); }
  void SetCapabilitiesChangeFunctor(const Listener& f) override { Next()->SetCapabilitiesChangeFunctor(f); }
  // Enters through this hook's IsDown, so one override covers both names. Without one, button 3
  // goes to IsDown(3) here, then to the pad's GetButtonDown(3), its IsDown(3) and the threshold
  // test.
  bool GetButtonDown(uint32_t b) override { return IsDown(b); }
  bool IsDown(uint32_t b) override { return Next()->GetButtonDown(b); }
  uint8_t GetButton(uint32_t b) override { return Next()->GetButton(b); }
  const PadVector2& GetStick(uint32_t s) override { return Next()->GetStick(s); }
  const PadVector2& GetPosition() override { return Next()->GetPosition(); }
  float GetDistance() override { return Next()->GetDistance(); }
  const PadVector3& GetAcceleration(uint32_t a) override { return Next()->GetAcceleration(a); }
  const PadVector2& GetOrientation() override { return Next()->GetOrientation(); }
  const float* GetWeightValues() override { return Next()->GetWeightValues(); }
  float GetAverageWeightValue() override { return Next()->GetAverageWeightValue(); }
  bool IsSomethingValidOnBoard() override { return Next()->IsSomethingValidOnBoard(); }
  bool IsAverageWeightValid() override { return Next()->IsAverageWeightValid(); }
  uint32_t GetBattery() override { return Next()->GetBattery(); }
  const PadVector3& GetAngularSpeed() override { return Next()->GetAngularSpeed(); }
  const PadVector3& GetAngle() override { return Next()->GetAngle(); }
  const PadVector3* GetDirection() override { return Next()->GetDirection(); }
  uint8_t GetActiveSampleCount() override { return Next()->GetActiveSampleCount(); }
  bool SetActiveSampleIndex(uint8_t i) override { return Next()->SetActiveSampleIndex(i); }
  uint8_t GetActiveSampleIndex() override { return Next()->GetActiveSampleIndex(); }
  // The threshold is stored in the pad, so a change made through the hook also affects code that
  // reads the pad directly.
  void SetButtonDownThreshold(uint8_t t) override { Next()->SetButtonDownThreshold(t); }
  uint8_t GetButtonDownThreshold() override { return Next()->GetButtonDownThreshold(); }
  void SetDeadZone(const PadVector2& z) override { Next()->SetDeadZone(z); }
  void SetOutZone(const PadVector2& z) override { Next()->SetOutZone(z); }
  void SetDeadZone(uint32_t s, const PadVector2& z) override { Next()->SetDeadZone(s, z); }
  void SetOutZone(uint32_t s, const PadVector2& z) override { Next()->SetOutZone(s, z); }
  void EnableAnalogButtons(bool on) override { Next()->EnableAnalogButtons(on); }
  void EnableAccelerometer(bool on) override { Next()->EnableAccelerometer(on); }
  void SetVibrationDuration(uint32_t l, uint32_t h, uint32_t ld, uint32_t hd) override {
    Next()->SetVibrationDuration(l, h, ld, hd);
  }
  void SetLowVibrationDuration(uint32_t v, uint32_t d) override { Next()->SetLowVibrationDuration(v, d); }
  void SetHighVibrationDuration(uint32_t v, uint32_t d) override { Next()->SetHighVibrationDuration(v, d); }
  void SetVibrationEnabled(bool on) override { Next()->SetVibrationEnabled(on); }
  void StopVibration() override { Next()->StopVibration(); }
  ControllerScheme* GetControllerScheme() override { return Next()->GetControllerScheme(); }
  void SetControllerScheme(ControllerScheme* s) override { Next()->SetControllerScheme(s); }
  // The listener is registered with the pad, not with the hook, so destroying the hook does not
  // remove it.
  void AddStateChangeFunctor(const Listener& f) override { Next()->AddStateChangeFunctor(f); }
  void RemoveStateChangeFunctor(const Listener& f) override { Next()->RemoveStateChangeFunctor(f); }
  // Empties the pad's own list, including listeners that were added without going through this
  // hook.
  void ClearStateChangeFunctor() override { Next()->ClearStateChangeFunctor(); }
  uint8_t GetHardwarePortNumber() override { return Next()->GetHardwarePortNumber(); }
  // Hook and pad share this one record; a hook that needs history must keep its own copy.
  PadState& GetPadState() override { return Next()->GetPadState(); }

 protected:
  GamePadInterface* Next() { return m_pNextInterface; }
};

}  // namespace Quor
