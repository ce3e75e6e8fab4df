// The interactive device manager: listener lists, the physical and top-hook lists, the per-frame
// update, and the Wii part (the WPAD allocator, the probe records, the scan for remotes).
#include "framework/interactivedevicemanager.h"

#include <cstring>
#include <new>

#include "framework/gamepadhook.h"
#include "framework/gamepadwii.h"
#include "framework/memallocdl283.h"
#include "framework/memhook.h"
#include "framework/memsecondarypagealloc.h"
#include "framework/system.h"
#include "platform/pad/kpad.h"
#include "platform/pad/wpad.h"

namespace Quor {

// Keeps the input devices and tells listeners when they appear, connect or disconnect. The pad
// library's callbacks write per-channel probe records; each Update scans those records, builds a
// pad for a newly seen remote, polls every top hook for connection changes and then updates the
// connected ones. A device's ID is its index in both the physical and the top-hook list, so the
// two must grow together. The library's memory goes through a global allocator that is valid only
// between construction and tear-down.
MemAllocDl283* g_Allocator = nullptr;
// Static because the library's callbacks carry a channel but no object. The scan and the pads read
// these records by channel.
InteractiveDeviceManagerProbe::ProbeData InteractiveDeviceManagerProbe::m_ProbeData[4] = {};

bool InteractiveDevice::NameIs(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// The end of the chain: derived classes compare their own name first, then ask their base.
bool InteractiveDevice::IsAKindOf(const char* name) { return NameIs(name, GetInteractiveDeviceName()); }

// Handed to WPAD as its allocation function. It returns null while the manager's Wii part is not
// up.
void* QuorWPADAlloc(uint32_t size) {
  MemAllocDl283* a = g_Allocator;
  if (a == nullptr) return nullptr;
  return Private::MemHelperAlloc(kMemAllocPlain, size, 0, a);
}

// Reports success even for null or after the allocator is gone; nothing is freed then.
int32_t QuorWPADFree(void* pointer) {
  if (pointer != nullptr && g_Allocator != nullptr) MemHelperFastFree(kMemFreePlain, pointer, g_Allocator);
  return 1;
}

void InteractiveDeviceManagerProbe::ConnectCallback(int32_t channel, int32_t result) {
  if (channel < 0 || channel > 3) return;
  ProbeData& p = m_ProbeData[channel];
  // Stored before the early return, so a failure or disconnection reaches the pads although the
  // device type keeps its old value.
  p.m_ConnectionResult = result;
  uint32_t type = 0;
  if (result < 0 || WPADProbe(channel, &type) == -1) return;
  p.m_DeviceType = static_cast<int32_t>(type);
  // The type of -1 set here is not among those the scan accepts, so no pad is built for the board.
  if (type == WPAD_DEV_BALANCE_CHECKER) {
    // The balance board is refused.
    p.m_DeviceType = -1;
    p.m_ConnectionResult = 253;
    WPADDisconnect(channel);
    return;
  }
  // From here on, plugging or unplugging an extension updates the recorded type without another
  // probe.
  WPADSetExtensionCallback(channel, ExtensionCallback);
}

void InteractiveDeviceManagerProbe::ExtensionCallback(int32_t channel, int32_t deviceType) {
  if (channel >= 0 && channel <= 3) m_ProbeData[channel].m_DeviceType = deviceType;
}

// The default allocator must already be registered, because pads are allocated from it.
void InteractiveDeviceManager::Constructor() {
  m_pAllocator = MemDefaultAllocator::pRef;
  PlatformSpecificConstructor();
}

void InteractiveDeviceManager::PlatformSpecificConstructor() {
  if (m_pAllocator == nullptr) return;  // no Wii part: no pads are ever made
  WiiBlock* block = &m_WiiBlock;
  MemAllocDl283* wpad = new (block->m_Allocator) MemAllocDl283(MemSecondaryPageAlloc::pRef);
  // Must be set before the library is given the two functions, since its allocations go through
  // this pointer.
  g_Allocator = wpad;
  WPADRegisterAllocator(QuorWPADAlloc, QuorWPADFree);
  // The records are static and would otherwise carry over from an earlier run of the framework.
  for (auto& p : InteractiveDeviceManagerProbe::m_ProbeData) p = {253, -1};
  KPADInit();
  while (WPADGetStatus() != WPAD_STATE_SETUP) System::YieldCPU();
  for (auto*& pad : block->m_Pads) pad = nullptr;
  for (int32_t c = 0; c < 4; ++c) KPADSetConnectCallback(c, InteractiveDeviceManagerProbe::ConnectCallback);
  block->m_pManagerAllocator = m_pAllocator;
  // Set last: a non-null pointer tells the scan and the destructor that the Wii part is complete.
  m_pWii = block;
}

void InteractiveDeviceManager::Destructor() {
  if (m_pWii != nullptr) {
    WiiBlock* block = m_pWii;
    // Cleared first, so that late library calls cannot reach the allocator destroyed below.
    g_Allocator = nullptr;
    // The library keeps no callback into a manager that is gone.
    for (int32_t c = 0; c < 4; ++c) KPADSetConnectCallback(c, nullptr);
    MemInterface* allocator = block->m_pManagerAllocator;
    for (auto*& pad : block->m_Pads) {
      if (pad != nullptr) MemHelperFastDelete(pad, allocator);
      pad = nullptr;
    }
    // The allocator was built in place inside the block, so only its destructor is run and no
    // memory is freed here.
    block->PrivateAllocator()->~MemAllocDl283();
    m_pWii = nullptr;
  }
  // Host: the start-up frees the eight lists after the tear-down; the manager owns them here.
  m_Creation.Free();
  m_Destruction.Free();
  m_Connection.Free();
  m_Disconnection.Free();
  m_Error.Free();
  m_Warning.Free();
  m_Physical.Free();
  m_TopHooks.Free();
}

// Returns the listener's place in the list. With callForExisting, a late listener is also told of
// the devices already registered; an empty one still takes a place.
int32_t InteractiveDeviceManager::SetCreationFunctor(const DeviceListener& f, bool callForExisting) {
  const int32_t index = m_Creation.PushBack(f);
  if (callForExisting && !f.IsEmpty()) {
    for (uint32_t i = 0; i < m_Physical.Size(); ++i) {
      if (m_Physical[i] != nullptr) f(m_Physical[i]);
    }
  }
  return index;
}

// Works like SetCreationFunctor, but the replay covers only devices that are connected now.
int32_t InteractiveDeviceManager::SetConnectionFunctor(const DeviceListener& f, bool callForConnected) {
  const int32_t index = m_Connection.PushBack(f);
  if (callForConnected && !f.IsEmpty()) {
    for (uint32_t i = 0; i < m_Physical.Size(); ++i) {
      if (m_Physical[i] != nullptr && m_Physical[i]->IsConnected()) f(m_Physical[i]);
    }
  }
  return index;
}

int32_t InteractiveDeviceManager::SetDestructionFunctor(const DeviceListener& f) {
  return m_Destruction.PushBack(f);
}
int32_t InteractiveDeviceManager::SetDisconnectionFunctor(const DeviceListener& f) {
  return m_Disconnection.PushBack(f);
}
int32_t InteractiveDeviceManager::SetErrorFunctor(const ErrorListener& f) { return m_Error.PushBack(f); }
int32_t InteractiveDeviceManager::SetWarningFunctor(const ErrorListener& f) { return m_Warning.PushBack(f); }

void InteractiveDeviceManager::Register(InteractiveDevice* device) {
  // The ID is the index the device is about to get in both lists, so it must be taken before the
  // pushes. Listeners run after them and can already call SetTopHook for the device.
  device->SetID(static_cast<uint8_t>(m_Physical.Size()));
  m_Physical.PushBack(device);
  m_TopHooks.PushBack(device);
  // The list may grow while it is walked: a listener can register a device.
  for (uint32_t i = 0; i < m_Creation.Size(); ++i) {
    if (!m_Creation[i].IsEmpty()) m_Creation[i](device);
  }
}

void InteractiveDeviceManager::AddNewDevice(InteractiveDevice* device) { Register(device); }

// The hook must carry the ID of the device it stands for. With two devices registered, IDs 0 and 1
// are accepted and 2 is refused.
bool InteractiveDeviceManager::SetTopHook(InteractiveDevice* device) {
  if (device == nullptr) return false;
  const uint8_t id = device->GetID();
  if (id >= m_Physical.Size()) return false;
  m_TopHooks[id] = device;
  return true;
}

void InteractiveDeviceManager::Connected(InteractiveDevice* device) {
  // A device whose ID is outside the list, such as a new add-on, is registered first, so its
  // creation listeners run before its connection listeners.
  if (device->GetID() >= m_Physical.Size()) Register(device);
  for (uint32_t i = 0; i < m_Connection.Size(); ++i) {
    if (!m_Connection[i].IsEmpty()) m_Connection[i](device);
  }
}

void InteractiveDeviceManager::Disconnected(InteractiveDevice* device) {
  for (uint32_t i = 0; i < m_Disconnection.Size(); ++i) {
    if (!m_Disconnection[i].IsEmpty()) m_Disconnection[i](device);
  }
}

void InteractiveDeviceManager::Update(uint32_t time) {
  // Scanning first lets a new pad be polled, and reported as connected, in this same update.
  ScanForConnections();
  for (uint32_t i = 0; i < m_TopHooks.Size(); ++i) {
    InteractiveDevice* top = m_TopHooks[i];
    if (top == nullptr) continue;
    const uint32_t mask = top->UpdateConnectionState(time);
    InteractiveDevice* device = top;
    // Listeners are given the device behind the hook, not the hook itself.
    if (top->IsAKindOf("InteractiveDeviceHook"))
      device = static_cast<InteractiveDeviceHook*>(top)->GetAttachedDevice();
    if (device == nullptr) continue;
    if ((mask & InteractiveDevice::JustConnected) != 0) Connected(device);
    if ((mask & InteractiveDevice::JustDisconnected) != 0) Disconnected(device);
    if ((mask & InteractiveDevice::AddonJustConnected) != 0) {
      if (InteractiveDevice* addon = device->GetAddon(mask)) Connected(addon);
    }
    if ((mask & InteractiveDevice::AddonJustDisconnected) != 0) {
      if (InteractiveDevice* addon = device->GetAddon(mask)) Disconnected(addon);
    }
  }
  // A second pass, so that all connection changes are known and reported before any device takes
  // its new input. Disconnected devices are skipped.
  for (uint32_t i = 0; i < m_TopHooks.Size(); ++i) {
    InteractiveDevice* top = m_TopHooks[i];
    if (top != nullptr && top->IsConnected()) top->Update(time);
  }
}

void InteractiveDeviceManager::ScanForConnections() {
  if (m_pWii == nullptr) return;
  for (int32_t c = 0; c < 4; ++c) {
    const InteractiveDeviceManagerProbe::ProbeData& p = InteractiveDeviceManagerProbe::m_ProbeData[c];
    // A channel keeps its pad for life; after a reconnection the existing pad reports the change
    // itself.
    if (p.m_ConnectionResult == -1 || m_pWii->m_Pads[c] != nullptr) continue;
    const int32_t t = p.m_DeviceType;
    if (t != 0 && t != 1 && t != 2 && t != 251 && t != 252) continue;
    void* memory =
        Private::MemHelperAlloc(kMemAllocObject, sizeof(GamePadWii), alignof(GamePadWii), m_pAllocator);
    if (memory == nullptr) continue;  // tried again next frame
    GamePadWii* pad = new (memory) GamePadWii();
    m_pWii->m_Pads[c] = pad;
    // The channel is set before the pad is registered, because creation listeners may ask for its
    // port number.
    pad->SetChannel(c);
    AddNewDevice(pad);
  }
}

}  // namespace Quor
