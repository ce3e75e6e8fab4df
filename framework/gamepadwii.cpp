// The Wii Remote pad: connection from the probe records, samples through KPAD, capabilities from the
// device type, and the one rumble motor.
#include "framework/gamepadwii.h"

#include <cmath>
#include <cstring>

#include "framework/runtimeconfig.h"
#include "framework/memallocdl283.h"
#include "framework/memhook.h"
#include "platform/pad/kpad.h"
#include "platform/pad/wpad.h"

namespace Quor {

namespace {

// Turns KPAD samples and probe records into one pad's state, and drives its single rumble motor.
// Each frame UpdateConnectionState must run first: it reads a batch of samples and works out the
// connection mask. InternalUpdate then stores the time, advances the rumble and publishes sample
// 0; SetActiveSample can afterwards swap in another sample of the same batch. Rumble requests are
// timed from the last stored frame time, not from the moment of the call.
struct ButtonBit {
  uint32_t bit;
  uint32_t button;
};
constexpr ButtonBit kButtonMap[] = {
    {WPAD_BUTTON_1, GamePadInterface::Button1},    {WPAD_BUTTON_2, GamePadInterface::Button2},
    {WPAD_BUTTON_A, GamePadInterface::Button3},    {WPAD_BUTTON_B, GamePadInterface::Button4},
    {WPAD_BUTTON_DOWN, GamePadInterface::PadDown}, {WPAD_BUTTON_LEFT, GamePadInterface::PadLeft},
    {WPAD_BUTTON_UP, GamePadInterface::PadUp},     {WPAD_BUTTON_RIGHT, GamePadInterface::PadRight},
    {WPAD_BUTTON_MINUS, GamePadInterface::Select}, {WPAD_BUTTON_HOME, GamePadInterface::ButtonHome},
    {WPAD_BUTTON_PLUS, GamePadInterface::Start},
};

// The constructor sizes the sample buffer with this count and every read passes it again as the
// capacity, so the setting must not grow while a pad exists.
uint32_t SampleCount() { return RunTimeConfig::g_CurrentConfig.m_PadReadCount; }

}  // namespace

GamePadWii::GamePadWii() : m_pData(&m_Data) {
  // With 255 as the device type, a first sample of any other type runs DeviceTypeChanged, which
  // fills in the capabilities.
  m_Data = PlatformData{nullptr, 0, 0, 0, 255, nullptr};
  SetButtonDownThreshold(235);
  SetDeadZone(PadVector2{0.2f, 0.2f});
  const uint32_t bytes = SampleCount() * static_cast<uint32_t>(sizeof(KPADStatus));
  if (bytes != 0 && MemDefaultAllocator::pRef != nullptr) {
    m_Data.m_pSamples = static_cast<KPADStatus*>(
        Private::MemHelperAlloc(kMemAllocPlain, bytes, alignof(KPADStatus), MemDefaultAllocator::pRef));
  }
  if (m_Data.m_pSamples != nullptr) std::memset(static_cast<void*>(m_Data.m_pSamples), 0, bytes);
}

// The buffer goes back to the default allocator it came from, so pads must be destroyed before
// that service is torn down.
GamePadWii::~GamePadWii() {
  if (m_Data.m_pSamples != nullptr)
    MemHelperFastFree(kMemFreePlain, m_Data.m_pSamples, MemDefaultAllocator::pRef);
  m_Data.m_pSamples = nullptr;
  if (m_Data.m_pExtension != nullptr) {
    delete m_Data.m_pExtension;
    m_Data.m_pExtension = nullptr;
  }
}

uint32_t GamePadWii::UpdateConnectionState(uint32_t) {
  const int32_t chan = m_Data.m_Channel;
  // Host: without a sample buffer the pad reads nothing rather than writing through null.
  int32_t read = 0;
  if (m_Data.m_pSamples != nullptr) read = KPADRead(chan, m_Data.m_pSamples, SampleCount());
  // A failed read counts as no samples, which leaves the pad state as it was.
  m_SampleCount = static_cast<uint8_t>(read < 0 ? 0 : read);
  const InteractiveDeviceManagerProbe::ProbeData& probe =
      InteractiveDeviceManagerProbe::m_ProbeData[chan & 3];
  // The connection comes from the probe record alone; a frame without samples does not disconnect
  // the pad.
  const bool now = probe.m_ConnectionResult != -1 && probe.m_DeviceType != 3;
  const bool was = m_Connected != 0;
  m_Connected = now ? 1 : 0;
  uint32_t mask = 0;
  if (m_SampleCount != 0 && m_Data.m_pSamples[0].dev_type != m_Data.m_DeviceType) {
    mask = DeviceTypeChanged(m_Data.m_pSamples[0].dev_type);
  }
  if (now) mask |= Connected;
  if (now && !was) mask |= JustConnected;
  if (was && !now) mask |= JustDisconnected;
  // Clears what was held before the last disconnection; InternalUpdate fills in the new sample
  // afterwards.
  if (now && !was) m_PadState.Reset();
  m_Data.m_LastConnectionMask = mask;
  return mask;
}

// The capabilities set here are the same for every type. The type itself only decides whether a
// connected add-on is reported as gone, and the caller merges that result into its mask.
uint32_t GamePadWii::DeviceTypeChanged(uint32_t type) {
  m_Capabilities.SetAllButtons(true, false);
  // All buttons are switched on first, then the ones a bare remote lacks are taken out.
  const uint32_t absent[] = {ShoulderLeft1,  ShoulderLeft2,   ShoulderRight1,
                             ShoulderRight2, LeftStickButton, RightStickButton};
  for (uint32_t b : absent) m_Capabilities.SetButton(b, false);
  m_Capabilities.SetButton(ButtonHome, true);
  m_Capabilities.SetVibrationPresent(true);
  m_Capabilities.SetAccelerometerPresent(0, true);
  m_Capabilities.SetAccelerometerPresent(1, false);
  m_Capabilities.SetOrientationPresent(true);
  m_Capabilities.SetAllSticks(false);
  m_Capabilities.SetPositionPresent(true);
  uint32_t result = 0;
  if (type != m_Data.m_DeviceType && m_Data.m_pExtension != nullptr && m_Data.m_pExtension->IsConnected() &&
      type != WPAD_DEV_CLASSIC) {
    result = AddonJustDisconnected | AddonExtension;
    m_Data.m_LastConnectionMask = result;
  }
  m_Data.m_DeviceType = type;
  // Called after the capabilities and the type are stored, so the listener sees the new values.
  if (!m_CapabilitiesChange.IsEmpty()) m_CapabilitiesChange(this, m_ID);
  KPADSetAccParam(m_Data.m_Channel, 0.2f, 1.0f);
  return result;
}

void GamePadWii::CopyState(const KPADStatus& s) {
  // A sample with an error is dropped whole, and the state keeps its previous values.
  if (s.wpad_err != 0) return;
  // Buttons are digital: 255 lies above the down threshold of 235 set in the constructor, 0 below
  // it.
  for (const ButtonBit& m : kButtonMap) m_PadState.SetButton(m.button, (s.hold & m.bit) != 0 ? 255 : 0);
  // Rounds up to hundredths, towards positive for both signs: 0.123 becomes 0.13 and -0.123
  // becomes -0.12.
  m_PadState.SetAcceleration(
      0, PadVector3{std::ceil(100.0f * s.acc.x) / 100.0f, std::ceil(100.0f * s.acc.y) / 100.0f,
                    std::ceil(100.0f * s.acc.z) / 100.0f});
  m_PadState.SetOrientation(PadVector2{s.horizon.x, s.horizon.y});
  m_PadState.SetPosition(PadVector2{s.pos.x, s.pos.y});
  // A distance of -1 marks a frame in which the pointer gave no valid one.
  m_PadState.SetDistance(s.dpd_valid_fg == 1 || s.dpd_valid_fg == 2 ? s.dist : -1.0f);
  m_PadState.SetStickComponent(0, 0, 0.0f);
  m_PadState.SetStickComponent(0, 1, 0.0f);
}

void GamePadWii::InternalUpdate(uint32_t time) {
  m_CurrentTime = time;
  if (m_LowEndTime != 0) {
    // The end time is cleared before the UpdateVibration call below, so that this last call sends
    // the stop command.
    if (time >= m_LowEndTime) {
      m_LowEndTime = 0;
      m_PulsePeriod = 0;
      m_NextPulseTime = 0;
      m_PulseFlag = 0;
    }
    UpdateVibration();
  }
  m_ActiveSample = 0;
  if (m_SampleCount != 0) CopyState(m_Data.m_pSamples[0]);
}

bool GamePadWii::SetActiveSample(uint8_t index) {
  // After an empty read even index 0 is refused.
  if (index >= m_SampleCount) return false;
  if (index != m_ActiveSample) {
    m_ActiveSample = index;
    CopyState(m_Data.m_pSamples[index]);
  }
  return true;
}

// One motor serves both requests, so the stronger value and the longer duration win: 10000 for 100
// ms with 30000 for 50 ms gives 30000 for 100 ms.
void GamePadWii::SetVibrationDuration(uint32_t low, uint32_t high, uint32_t lowDuration,
                                      uint32_t highDuration) {
  SetLowVibrationDuration(low > high ? low : high, lowDuration > highDuration ? lowDuration : highDuration);
}

void GamePadWii::SetLowVibrationDuration(uint32_t value, uint32_t duration) {
  m_LowValue = value;
  // Values up to 6400 count as no rumble and stop the motor.
  const uint32_t strength = value > 6400 ? value - 6400 : 0;
  if (duration != 0 && strength != 0) {
    m_LowEndTime = m_CurrentTime + duration;
    // The period grows with the value: 32768 gives 100 ms, and full strength takes the whole
    // duration.
    m_PulsePeriod = value >= 65535 ? duration : static_cast<uint32_t>(200ull * value / 65535);
    m_NextPulseTime = m_CurrentTime;
  } else {
    m_LowEndTime = 0;
    m_PulsePeriod = 0;
    m_NextPulseTime = 0;
    m_PulseFlag = 0;
  }
  UpdateVibration();
}

void GamePadWii::UpdateVibration() {
  if (m_LowEndTime != 0 && m_CurrentTime >= m_NextPulseTime) {
    m_PulseFlag = 1;
    m_NextPulseTime = m_CurrentTime + m_PulsePeriod;
  }
  // The enable flag is tested on each call, so switching vibration off in mid-rumble stops the
  // motor at the next update.
  m_MotorOn = m_LowEndTime != 0 && m_PulseFlag != 0 && m_VibrationEnabled != 0;
  WPADControlMotor(m_Data.m_Channel, m_MotorOn ? WPAD_MOTOR_RUMBLE : WPAD_MOTOR_STOP);
}

}  // namespace Quor
