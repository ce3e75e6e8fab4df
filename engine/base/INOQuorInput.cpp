// The framework input bridge.
#include "engine/base/INOQuorInput.h"

#include <cstring>
#include <new>

#include "engine/base/Timer.h"
#include "framework/gamepad.h"
#include "framework/gamepadwii.h"
#include "framework/memallocdl283.h"
#include "framework/system.h"
#include "platform/pad/kpad.h"
#include "platform/pad/wpad.h"

// The open bridge, or null. INO_InitModule sets it and INO_CloseModule clears it; the device
// callbacks and the button conversion read it rather than keeping a pointer of their own.
QuorInput* g_pQuorInput = nullptr;
// The engine pad number that stands for slot 0 of m_Pads; Find subtracts it.
uint32_t g_ulBaseGamePadPort = 0;

namespace {

// Held outside the bridge, so a poster set once stays in force across closing and reopening.
QuorInput::MessagePoster g_MessagePoster = nullptr;

// The running millisecond clock: it does not restart with a new bridge.
double g_ClockMs = 0.0;

// The device manager's lists only grow, so a closed bridge cannot take its handlers back. Each
// registration carries the generation of the bridge that made it, and a handler runs only while that
// bridge is the open one: a later bridge is never reached through an earlier one's entries.
uintptr_t g_OpenGeneration = 0;
// Only ever counts up, while g_OpenGeneration falls back to 0 on close. The first bridge gets 1
// and the next gets 2, so an entry carrying 1 then finds no bridge.
uintptr_t g_LastGeneration = 0;

QuorInput* OpenBridge(void* generation) {
  return g_OpenGeneration != 0 && reinterpret_cast<uintptr_t>(generation) == g_OpenGeneration ? g_pQuorInput
                                                                                              : nullptr;
}

// Turns a member handler into the plain function with a context pointer that the manager's
// listeners take. The context is a generation number in pointer form and must never be
// dereferenced.
template <void (QuorInput::*Handler)(Quor::InteractiveDevice*)>
void DeviceThunk(void* generation, Quor::InteractiveDevice* device) {
  if (QuorInput* bridge = OpenBridge(generation)) (bridge->*Handler)(device);
}

void IgnoreError(void*, Quor::InteractiveDeviceManager::ErrorCode, const char*) {}

void CapabilitiesThunk(void* generation, Quor::GamePadInterface* gamepad, uint8_t id) {
  if (QuorInput* bridge = OpenBridge(generation)) bridge->GamePadCapabilitiesChange(gamepad, id);
}

// The cast is unchecked and relies on the recorded pads being of the Wii kind; GamePadCreated
// turns GamePadGC devices away. Callers test the result for null.
Quor::GamePadWii::PlatformData* PlatformOf(Quor::InteractiveDevice* device) {
  return static_cast<Quor::GamePadWii::PlatformData*>(device->GetPlatformSpecificData());
}

// Speaker commands are retried while the remote is busy, at most 1,000 times.
int32_t SpeakerCommand(int32_t chan, uint32_t command) {
  // Starting from busy, the function returns busy when every try was refused, so callers compare
  // with WPAD_ERR_NONE before going on.
  int32_t result = WPAD_ERR_BUSY;
  for (int tries = 0; tries < 1000; ++tries) {
    result = WPADControlSpeaker(chan, command, nullptr);
    if (result != WPAD_ERR_BUSY) break;
    Quor::System::YieldCPU();
  }
  return result;
}

// Releases the two blocks in the way GamePadCreated obtained them: the hook as an object, the
// record as plain memory. Null is accepted because m_Pads can have empty slots. The manager must
// no longer use the hook as top hook once this returns.
void DestroyRecord(QuorInput::OlvoGamePad* record) {
  if (record == nullptr) return;
  Quor::MemHelperFastDelete(record->hook, Quor::MemDefaultAllocator::pRef);
  Quor::MemHelperFastFree(Quor::kMemFreePlain, record, Quor::MemDefaultAllocator::pRef);
}

}  // namespace

void QuorInput::SetMessagePoster(MessagePoster poster) { g_MessagePoster = poster; }

// Drops the fraction of the running clock. Update keeps the clock below 2^32, so the value fits
// the 32-bit result.
uint32_t QuorInput::GetClock() { return static_cast<uint32_t>(static_cast<uint64_t>(g_ClockMs)); }

QuorInput::QuorInput() = default;

QuorInput::~QuorInput() {
  // After UnInit the array is already empty; this loop releases the records of a bridge destroyed
  // without it.
  for (OlvoGamePad* record : m_Pads) DestroyRecord(record);
  m_Pads.Free();
  m_Listeners.Free();
}

void QuorInput::Init() {
  m_Pads.Free();
  SetupInteractiveDeviceManager();
  m_Listeners.Free();
  InitialiseControllersMapping();
}

// Opens a new generation and registers the handlers under it. Without a manager the generation
// stays closed and the bridge receives no device events.
void QuorInput::SetupInteractiveDeviceManager() {
  Quor::InteractiveDeviceManager* manager = Quor::InteractiveDeviceManager::pRef;
  if (manager == nullptr) return;
  g_OpenGeneration = ++g_LastGeneration;
  void* gen = reinterpret_cast<void*>(g_OpenGeneration);
  typedef Quor::InteractiveDeviceManager::DeviceListener Device;
  typedef Quor::InteractiveDeviceManager::ErrorListener Error;
  manager->SetConnectionFunctor(Device(gen, &DeviceThunk<&QuorInput::GamePadConnected>), true);
  manager->SetDisconnectionFunctor(Device(gen, &DeviceThunk<&QuorInput::GamePadDisconnected>));
  manager->SetCreationFunctor(Device(gen, &DeviceThunk<&QuorInput::GamePadCreated>), true);
  manager->SetDestructionFunctor(Device(gen, &DeviceThunk<&QuorInput::GamePadDestroyed>));
  manager->SetWarningFunctor(Error(gen, &IgnoreError));
  manager->SetErrorFunctor(Error(gen, &IgnoreError));
}

void QuorInput::CleanupInteractiveDeviceManager() {
  // Closing the generation comes first and does not depend on the manager, so the handlers go dead
  // even when the manager is already gone. The empty listeners below are then registered in their
  // place.
  g_OpenGeneration = 0;
  Quor::InteractiveDeviceManager* manager = Quor::InteractiveDeviceManager::pRef;
  if (manager == nullptr) return;
  manager->SetConnectionFunctor(Quor::InteractiveDeviceManager::DeviceListener(), false);
  manager->SetDisconnectionFunctor(Quor::InteractiveDeviceManager::DeviceListener());
  manager->SetCreationFunctor(Quor::InteractiveDeviceManager::DeviceListener(), false);
  manager->SetDestructionFunctor(Quor::InteractiveDeviceManager::DeviceListener());
  manager->SetWarningFunctor(Quor::InteractiveDeviceManager::ErrorListener());
  manager->SetErrorFunctor(Quor::InteractiveDeviceManager::ErrorListener());
}

void QuorInput::UnInit() {
  Quor::InteractiveDeviceManager* manager = Quor::InteractiveDeviceManager::pRef;
  for (OlvoGamePad* record : m_Pads) {
    if (record == nullptr) continue;
    // The physical device becomes the top again before its hook is deleted; otherwise the manager
    // would keep a pointer to freed memory.
    if (manager != nullptr) manager->SetTopHook(manager->GetPhysicalDevice(record->hook->GetID()));
    DestroyRecord(record);
  }
  // The slots still hold the addresses of destroyed records, so the array must be emptied here or
  // the destructor would release them a second time.
  m_Pads.Free();
  CleanupInteractiveDeviceManager();
  m_Listeners.Free();
}

// Clears the countdowns together with the motors, so UpdateVibration has nothing left to end.
// Records, hooks and listeners stay in place.
void QuorInput::ReInit() {
  for (OlvoGamePad* record : m_Pads) {
    if (record == nullptr) continue;
    record->highTime = record->lowTime = 0;
    record->highStrength = record->lowStrength = 0;
    record->hook->SetHighVibration(0);
    record->hook->SetLowVibration(0);
  }
}

void QuorInput::InitialiseControllersMapping() {
  using B = Quor::GamePadInterface;
  // Engine ids run in their own order, which differs from the framework's button values, so each
  // pair is written out. Ids 56 to 129 are absent because the conversion passes them through
  // before it looks here.
  static const struct {
    int32_t engine;
    B::Button button;
  } kTable[] = {
      {0, B::Button1},       {1, B::Button2},        {2, B::Button3},           {3, B::Button4},
      {4, B::ShoulderLeft1}, {5, B::ShoulderRight1}, {6, B::ShoulderLeft2},     {7, B::ShoulderRight2},
      {8, B::Select},        {9, B::Start},          {10, B::RightStickButton}, {11, B::LeftStickButton},
      {12, B::PadUp},        {13, B::PadRight},      {14, B::PadDown},          {15, B::PadLeft},
      {55, B::ButtonHome},
  };
  m_Buttons.clear();
  for (const auto& e : kTable) m_Buttons[static_cast<INO_tden_ButtonId_>(e.engine)] = e.button;
}

// Static, so it reaches the table through g_pQuorInput. Id 60 returns 60 unchanged and id 12
// returns PadUp from the table; an id in neither group, such as 20, or a missing bridge gives
// Button1.
Quor::GamePadInterface::Button QuorInput::ConvertOlvoButtonToQuorButton(eDeviceType type,
                                                                        INO_tden_ButtonId_ id) {
  if (type != eGamePad) return static_cast<Quor::GamePadInterface::Button>(255);
  if (id >= 56 && id <= 129) return static_cast<Quor::GamePadInterface::Button>(id);
  if (g_pQuorInput != nullptr) {
    const auto it = g_pQuorInput->m_Buttons.find(id);
    if (it != g_pQuorInput->m_Buttons.end()) return it->second;
  }
  return Quor::GamePadInterface::Button1;
}

const char* QuorInput::GetButtonString(Quor::GamePadInterface::Button button) {
  // Indexed by the framework's button value, so the order must follow that enumeration. Values 9
  // and 10 have no name and, like 22 and above, come out as "UnknownButton".
  static const char* const kNames[] = {
      "Button1",        "Button2",         "Button3",          "Button4",       "PadDown",
      "PadLeft",        "PadUp",           "PadRight",         "Select",        nullptr,
      nullptr,          "Start",           "ShoulderLeft1",    "ShoulderLeft2", "ShoulderRight1",
      "ShoulderRight2", "LeftStickButton", "RightStickButton", "ButtonAccept",  "ButtonDecline",
      "ButtonForward",  "ButtonBack"};
  const uint32_t b = button;
  if (b < sizeof(kNames) / sizeof(kNames[0]) && kNames[b] != nullptr) return kNames[b];
  return "UnknownButton";
}

QuorInput::OlvoGamePad* QuorInput::Find(int pad) {
  // The subtraction is done in 64 bits because the base is unsigned: pad 0 with base 1 gives -1
  // and is rejected instead of wrapping to a huge index. The slot found may itself be null, so
  // callers check the result.
  const int64_t index = static_cast<int64_t>(pad) - static_cast<int64_t>(g_ulBaseGamePadPort);
  if (index < 0 || index >= static_cast<int64_t>(m_Pads.Size())) return nullptr;
  return m_Pads[static_cast<uint32_t>(index)];
}

bool QuorInput::IsButtonPressed(int pad, INO_tden_ButtonId_ button) {
  OlvoGamePad* r = Find(pad);
  if (r == nullptr || Locked()) return false;
  // Event buttons and slash ids travel the same way as real buttons: the hook receives the
  // converted number and answers for all of them.
  const uint32_t b = ConvertOlvoButtonToQuorButton(eGamePad, button);
  return b != 255 && r->hook->GetButtonDown(b);
}

bool QuorInput::IsButtonJustPressed(int pad, INO_tden_ButtonId_ button) {
  OlvoGamePad* r = Find(pad);
  if (r == nullptr || Locked()) return false;
  const uint32_t b = ConvertOlvoButtonToQuorButton(eGamePad, button);
  return b != 255 && r->hook->ButtonPressed(b);
}

bool QuorInput::IsButtonJustReleased(int pad, INO_tden_ButtonId_ button) {
  OlvoGamePad* r = Find(pad);
  if (r == nullptr || Locked()) return false;
  const uint32_t b = ConvertOlvoButtonToQuorButton(eGamePad, button);
  return b != 255 && r->hook->ButtonReleased(b);
}

MATH_tdst_Vector_ QuorInput::GetPadVector(int pad, int vectorId) {
  MATH_tdst_Vector_ v = {0.0f, 0.0f, 0.0f};
  OlvoGamePad* r = Find(pad);
  if (r == nullptr || Locked()) return v;
  Quor::WIIAccelerationHook* hook = r->hook;
  // Gravity and jerk are read only when the hook reports this type; otherwise the vector stays
  // zero.
  const bool accel = hook->IsAKindOf("WIIAccelerationHook");
  switch (vectorId) {
    case INO_e_Stick0:
    case INO_e_Stick1: {
      const Quor::PadVector2& s = hook->GetStick(static_cast<uint32_t>(vectorId));
      v = {s.x, s.y, 0.0f};
      break;
    }
    case INO_e_Acceleration0:
    case INO_e_Acceleration1: {
      const Quor::PadVector3& a =
          hook->GetAcceleration(static_cast<uint32_t>(vectorId - INO_e_Acceleration0));
      v = {a.x, a.y, a.z};
      break;
    }
    case INO_e_Pointer: {
      const Quor::PadVector2& p = hook->GetPosition();
      // Maps a position from -1..1 to 0..1: x = -0.5 gives 0.25 and x = 1 gives 1. The balance
      // board case below uses the same position without this mapping.
      v = {(1.0f + p.x) / 2.0f, (1.0f + p.y) / 2.0f, hook->GetDistance()};
      break;
    }
    case INO_e_Gravity0:
    case INO_e_Gravity1:
      if (accel) {
        const Quor::PadVector3& g = hook->GetPadGravity(static_cast<uint32_t>(vectorId - INO_e_Gravity0));
        v = {g.x, g.y, g.z};
      }
      break;
    case INO_e_Jerk0:
    case INO_e_Jerk1:
      if (accel) {
        const Quor::PadVector3& j = hook->GetPadJerk(static_cast<uint32_t>(vectorId - INO_e_Jerk0));
        v = {j.x, j.y, j.z};
      }
      break;
    case INO_e_BalanceBoard: {
      const Quor::PadVector2& p = hook->GetPosition();
      v = {p.x, p.y, hook->GetAverageWeightValue()};
      break;
    }
    default:
      break;
  }
  return v;
}

void QuorInput::GetWeights(int pad, float out[4]) {
  // Zeroes come first, so an unknown pad or a locked bridge still leaves defined values in all
  // four places.
  for (int i = 0; i < 4; ++i) out[i] = 0.0f;
  OlvoGamePad* r = Find(pad);
  if (r == nullptr || Locked()) return;
  const float* w = r->hook->GetWeightValues();
  for (int i = 0; i < 4; ++i) out[i] = w[i];
}

bool QuorInput::IsWeight(int pad) {
  OlvoGamePad* r = Find(pad);
  return r != nullptr && !Locked() && r->hook->IsAverageWeightValid();
}

// Does not ask Locked(), unlike the button, vector and weight queries, so the connection can be
// read while the bridge is locked.
bool QuorInput::IsPadConnected(int pad) {
  OlvoGamePad* r = Find(pad);
  return r != nullptr && r->hook->IsConnected();
}

bool QuorInput::IsPadBatteryLow(int pad) {
  OlvoGamePad* r = Find(pad);
  return r != nullptr && IsPadConnected(pad) && r->hook->IsBatteryLow();
}

void QuorInput::SetPifVibration(int pad, int32_t duration) {
  OlvoGamePad* r = Find(pad);
  if (r == nullptr) return;
  // The time is noted in the record as well as given to the hook, because UpdateVibration counts
  // it down and ends the rumble itself. Duration 0 also sets the strength to 0, which stops the
  // motor.
  r->highTime = duration;
  r->highStrength = duration != 0 ? 0xFFFF : 0;
  r->hook->SetHighVibrationDuration(r->highStrength, static_cast<uint32_t>(duration));
}

void QuorInput::SetPafVibration(int pad, int32_t duration, uint16_t strength) {
  OlvoGamePad* r = Find(pad);
  if (r == nullptr) return;
  r->lowTime = duration;
  r->lowStrength = strength;
  r->hook->SetLowVibrationDuration(strength, static_cast<uint32_t>(duration));
}

void QuorInput::SetPadPointerState(bool on) {
  // Works on the four channels directly, without looking at the records, so a channel with no
  // recorded pad is switched too.
  for (int32_t c = 0; c < 4; ++c) {
    if (on) {
      KPADEnableDPD(c);
      KPADEnableAimingMode(c);
    } else {
      KPADDisableDPD(c);
    }
  }
}

// Only positive times count down, so a motor is switched off once, on the step that reaches zero.
// With steps of 16 ms, a 100 ms rumble has 4 ms left after six updates and ends on the seventh.
void QuorInput::UpdateVibration(int32_t ms) {
  for (OlvoGamePad* r : m_Pads) {
    if (r == nullptr) continue;
    if (r->highTime > 0) {
      r->highTime -= ms;
      if (r->highTime <= 0) {
        r->highTime = 0;
        r->highStrength = 0;
        r->hook->SetHighVibration(0);
      }
    }
    if (r->lowTime > 0) {
      r->lowTime -= ms;
      if (r->lowTime <= 0) {
        r->lowTime = 0;
        r->lowStrength = 0;
        r->hook->SetLowVibration(0);
      }
    }
  }
}

void QuorInput::Update() {
  const CTimeManager* tm = CTimeManager::GetInstance();
  // Seconds become milliseconds; without a time manager the step is 0 and the clock stands still.
  const float ms = (tm != nullptr ? tm->GetRealDT() : 0.0f) * 1000.0f;
  g_ClockMs += ms;
  // Wraps at 2^32 and keeps the remainder: 4294967290 plus 16.5 becomes 10.5, and GetClock returns
  // 10.
  if (g_ClockMs >= 4294967296.0) g_ClockMs -= 4294967296.0;
  if (Quor::InteractiveDeviceManager::pRef != nullptr)
    Quor::InteractiveDeviceManager::pRef->Update(GetClock());
  // The countdown gets whole milliseconds, so 16.67 counts as 16, while the running clock above
  // keeps the fraction.
  UpdateVibration(static_cast<int32_t>(ms));
}

// Gives a new pad its record and puts an acceleration hook on top of it. The record goes into the
// slot of its hardware port, or at the end when there is no port. Connected stays false until
// GamePadConnected sets it.
void QuorInput::GamePadCreated(Quor::InteractiveDevice* device) {
  if (!device->IsAKindOf("GamePad") || std::strcmp(device->GetObjectTypeName(), "GamePadGC") == 0) return;
  Quor::GamePad* pad = static_cast<Quor::GamePad*>(device);
  Quor::MemInterface* allocator = Quor::MemDefaultAllocator::pRef;
  // Both blocks are obtained before anything is constructed, so a failure only has to give raw
  // memory back.
  void* recordMemory = Quor::Private::MemHelperAlloc(Quor::kMemAllocPlain, sizeof(OlvoGamePad),
                                                     alignof(OlvoGamePad), allocator);
  void* hookMemory = Quor::Private::MemHelperAlloc(Quor::kMemAllocObject, sizeof(Quor::WIIAccelerationHook),
                                                   alignof(Quor::WIIAccelerationHook), allocator);
  if (recordMemory == nullptr || hookMemory == nullptr) {
    // Host: a failed allocation leaves the pad without a record instead of writing through null.
    if (recordMemory != nullptr) Quor::MemHelperFastFree(Quor::kMemFreePlain, recordMemory, allocator);
    if (hookMemory != nullptr) Quor::MemHelperFastFree(Quor::kMemFreeObject, hookMemory, allocator);
    return;
  }
  OlvoGamePad* record = static_cast<OlvoGamePad*>(recordMemory);
  std::memset(static_cast<void*>(record), 0, sizeof(*record));
  Quor::InteractiveDevice* previousTop = nullptr;
  Quor::InteractiveDeviceManager* manager = Quor::InteractiveDeviceManager::pRef;
  // The old top must be read before SetTopHook below replaces it, since a duplicate port needs it
  // again. The id is checked against the device count first.
  if (manager != nullptr && device->GetID() < manager->GetDeviceCount())
    previousTop = manager->GetTopHook(device->GetID());
  record->hook = new (hookMemory) Quor::WIIAccelerationHook(pad);
  record->device = device;
  // The listener carries the generation instead of this bridge's address, so a late call after
  // closing is dropped by OpenBridge.
  record->hook->SetCapabilitiesChangeFunctor(
      Quor::GamePadInterface::Listener(reinterpret_cast<void*>(g_OpenGeneration), &CapabilitiesThunk));
  record->hook->SetButtonDownThreshold(64);
  if (manager != nullptr) manager->SetTopHook(record->hook);
  record->hook->EnableAnalogButtons(true);
  const uint8_t port = record->hook->GetHardwarePortNumber();
  // 255 stands for no port. It must be caught before the port is used as an index, or the array
  // would grow to 256 slots.
  if (port == 255) {
    m_Pads.PushBack(record);
    return;
  }
  if (port < m_Pads.Size() && m_Pads[port] != nullptr &&
      m_Pads[port]->hook->GetHardwarePortNumber() == port) {
    // The port already has its record: the new hook goes again and the pad keeps the top hook it had
    // (the console left the unstored hook on top, leaked).
    DestroyRecord(record);
    if (manager != nullptr && previousTop != nullptr) manager->SetTopHook(previousTop);
    return;
  }
  // Port 2 with an empty array asks for three slots filled with null, leaving 0 and 1 empty. This
  // is why the loops over m_Pads skip null.
  if (m_Pads.Size() < static_cast<uint32_t>(port) + 1)
    m_Pads.Resize(static_cast<uint32_t>(port) + 1, nullptr, true);
  m_Pads[port] = record;
}

void QuorInput::GamePadDestroyed(Quor::InteractiveDevice* device) {
  if (g_pQuorInput == nullptr || !device->IsAKindOf("GamePad")) return;
  Quor::InteractiveDeviceManager* manager = Quor::InteractiveDeviceManager::pRef;
  if (manager == nullptr) return;
  // The record is found through the manager's top hook for the device, not through the device
  // pointer. A GamePadGC device has no record and matches nothing.
  Quor::InteractiveDevice* top = manager->GetTopHook(device->GetID());
  for (uint32_t i = 0; i < m_Pads.Size(); ++i) {
    if (m_Pads[i] != nullptr && m_Pads[i]->hook == top) {
      DestroyRecord(m_Pads[i]);
      // The array changes while it is being walked, so the function returns at once.
      m_Pads.Erase(i);
      return;
    }
  }
}

void QuorInput::GamePadConnected(Quor::InteractiveDevice* device) {
  for (OlvoGamePad* r : m_Pads) {
    if (r == nullptr || r->device != device) continue;
    r->connected = true;
    SendAIMsg(device, 1);
    if (Quor::GamePadWii::PlatformData* data = PlatformOf(device)) {
      const int32_t c = data->m_Channel;
      if (!WPADIsSpeakerEnabled(c)) {
        // The speaker is started only after it was switched on successfully, and one that is
        // already enabled is left alone.
        if (SpeakerCommand(c, WPAD_SPEAKER_ON) == WPAD_ERR_NONE) SpeakerCommand(c, WPAD_SPEAKER_PLAY);
      }
      r->hook->PadJustConnected();
    }
  }
}

void QuorInput::GamePadDisconnected(Quor::InteractiveDevice* device) {
  if (g_pQuorInput == nullptr) return;
  for (OlvoGamePad* r : m_Pads) {
    if (r == nullptr || r->device != device) continue;
    // Code 2 goes out only for a pad that was marked connected, so a repeated disconnection is not
    // announced twice. The flag must therefore be cleared after this test.
    if (r->connected) SendAIMsg(device, 2);
    if (Quor::GamePadWii::PlatformData* data = PlatformOf(device)) {
      if (WPADIsSpeakerEnabled(data->m_Channel)) SpeakerCommand(data->m_Channel, WPAD_SPEAKER_OFF);
    }
    r->connected = false;
  }
}

void QuorInput::GamePadCapabilitiesChange(Quor::GamePadInterface*, uint8_t id) {
  for (OlvoGamePad* r : m_Pads) {
    // The event brings a device id rather than a record, so the pad is looked up by id. Code 3 is
    // sent only when the platform data holds a nonzero connection mask.
    if (r == nullptr || r->device == nullptr || r->device->GetID() != id) continue;
    Quor::GamePadWii::PlatformData* data = PlatformOf(r->device);
    if (data != nullptr && data->m_LastConnectionMask != 0) SendAIMsg(r->device, 3);
  }
}

// Posts one message to every listener: id is the event code (1 connected, 2 disconnected, 3
// capabilities changed), and int1 is the pad's slot in m_Pads, without g_ulBaseGamePadPort added.
// A device without a record sends nothing.
void QuorInput::SendAIMsg(Quor::InteractiveDevice* device, int32_t code) {
  if (m_Listeners.Empty() || !device->IsAKindOf("GamePad")) return;
  int32_t index = -1;
  for (uint32_t i = 0; i < m_Pads.Size(); ++i) {
    if (m_Pads[i] != nullptr && m_Pads[i]->device == device) {
      index = static_cast<int32_t>(i);
      break;
    }
  }
  if (index < 0) return;
  AIMessage message;
  // Clearing the message first gives float1 the value 0 when none of the cases below applies.
  std::memset(static_cast<void*>(&message), 0, sizeof(message));
  message.id = code;
  message.int1 = index;
  message.int2 = 1;
  message.float2 = -1.0f;
  const Quor::GamePadInterface::Capabilities& caps = m_Pads[index]->hook->GetCapabilities();
  // The order decides: a pad with both accelerometers gets 4, not 3, and the extra capability
  // outranks the first accelerometer. The connection counts only when none of the three is
  // present.
  if (caps.m_Accelerometers[1] == 1) {
    message.float1 = 4.0f;
  } else if (caps.m_Extra[0] != 0) {
    message.float1 = 5.0f;
  } else if (caps.m_Accelerometers[0] == 1) {
    message.float1 = 3.0f;
  } else if (device->IsConnected()) {
    message.float1 = 6.0f;
  }
  if (g_MessagePoster == nullptr) return;
  for (OBJ_tdst_GameObject_* object : m_Listeners) g_MessagePoster(object, message, 0.0f);
}

void QuorInput::RegisterInputAI(OBJ_tdst_GameObject_* object) {
  // An object already in the list is not added again, so it receives each message once. The
  // capability calls below are made in either case.
  bool present = false;
  for (OBJ_tdst_GameObject_* o : m_Listeners) present = present || o == object;
  if (!present) m_Listeners.PushBack(object);
  for (OlvoGamePad* r : m_Pads) {
    if (r == nullptr || r->device == nullptr) continue;
    // Where this call leads to GamePadCapabilitiesChange, code 3 goes to all listeners, not just
    // the one being registered.
    if (!r->device->IsAKindOf("ClassicGamePadWii")) r->device->CallCapabilitiesChangeFunctor();
  }
}

void QuorInput::ResetSpeakerVolume() {
  for (OlvoGamePad* r : m_Pads) {
    if (r == nullptr || PlatformOf(r->device) == nullptr) continue;
    const int32_t c = PlatformOf(r->device)->m_Channel;
    // The enabled speakers are switched off before the volume is written. These commands get a
    // single try, unlike those sent through SpeakerCommand.
    if (WPADIsSpeakerEnabled(c)) WPADControlSpeaker(c, WPAD_SPEAKER_OFF, nullptr);
  }
  // Writes the current volume back unchanged; the write itself is the purpose, and it sits between
  // switching the speakers off and on.
  WPADSetSpeakerVolume(WPADGetSpeakerVolume());
  for (OlvoGamePad* r : m_Pads) {
    if (r == nullptr || PlatformOf(r->device) == nullptr) continue;
    const int32_t c = PlatformOf(r->device)->m_Channel;
    // Switches on the speaker of each recorded pad with platform data, including one that was off
    // before the call. If the command is refused, play is not sent.
    if (WPADControlSpeaker(c, WPAD_SPEAKER_ON, nullptr) == WPAD_ERR_NONE) {
      WPADControlSpeaker(c, WPAD_SPEAKER_PLAY, nullptr);
    }
  }
}
