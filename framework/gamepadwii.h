// The framework's Wii Remote: one object per WPAD channel, made by the device manager's scan when a
// remote is first seen there and kept for life. Every frame it reads the remote through KPAD (buttons,
// acceleration, pointer, horizon, distance), keeps its connection from the probe records, sets its
// capabilities from the device type, and drives the rumble motor.
#pragma once

#include <cstdint>

#include "framework/gamepad.h"

struct KPADStatus;

namespace Quor {

class GamePadWii : public VibrationEnabledGamePad {
 public:
  struct PlatformData {
    KPADStatus* m_pSamples;
    int32_t m_Channel;
    uint32_t m_LastConnectionMask;  // the last result of UpdateConnectionState
    uint32_t m_Unused;
    uint32_t m_DeviceType;  // 255 until the first sample
    GamePad* m_pExtension;  // a Classic Controller add-on; nothing builds one
  };

  GamePadWii();
  ~GamePadWii() override;
  static const char* GetInteractiveDeviceName() { return "GamePadWii"; }
  const char* GetObjectTypeName() override { return GetInteractiveDeviceName(); }
  bool IsAKindOf(const char* name) override {
    return NameIs(name, GetInteractiveDeviceName()) || VibrationEnabledGamePad::IsAKindOf(name);
  }

  void SetChannel(int32_t channel) { m_Data.m_Channel = channel; }
  void* GetPlatformSpecificData() override { return m_pData; }
  uint8_t GetHardwarePortNumber() override { return static_cast<uint8_t>(m_Data.m_Channel); }
  const Capabilities& GetCapabilities() override { return m_Capabilities; }
  uint8_t GetActiveSampleCount() override { return m_SampleCount; }
  uint8_t GetActiveSampleIndex() override { return m_ActiveSample; }
  bool SetActiveSampleIndex(uint8_t index) override { return SetActiveSample(index); }
  InteractiveDevice* GetAddon(uint32_t mask) override {
    return (mask & AddonExtension) != 0 ? m_Data.m_pExtension : nullptr;
  }

  uint32_t UpdateConnectionState(uint32_t time) override;
  void InternalUpdate(uint32_t time) override;
  void SetVibrationDuration(uint32_t low, uint32_t high, uint32_t lowDuration,
                            uint32_t highDuration) override;
  void SetLowVibrationDuration(uint32_t value, uint32_t duration) override;
  void SetHighVibrationDuration(uint32_t value, uint32_t duration) override {
    SetLowVibrationDuration(value, duration);
  }
  void UpdateVibration() override;
  // Makes sample `index` of the last read the pad state; false when there is no such sample.
  virtual bool SetActiveSample(uint8_t index);

  // Whether the rumble motor was last switched on (tests).
  bool IsMotorRunning() const { return m_MotorOn; }

 private:
  uint32_t DeviceTypeChanged(uint32_t type);
  void CopyState(const KPADStatus& sample);

  Capabilities m_Capabilities;
  PlatformData* m_pData;
  PlatformData m_Data;
  uint8_t m_SampleCount = 0;
  uint8_t m_ActiveSample = 0;
  uint32_t m_PulsePeriod = 0;
  uint8_t m_PulseFlag = 0;
  uint32_t m_NextPulseTime = 0;
  bool m_MotorOn = false;
};

}  // namespace Quor
