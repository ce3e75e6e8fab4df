// The interactive device manager: finds the players' input devices (the Wii Remotes on the four WPAD
// channels, read through KPAD by GamePadWii), owns the physical device objects, and keeps for each the
// object the game reads (its top hook: the device itself or the hook wrapped around it). Once a frame
// it scans for remotes, polls every top hook's connection state, tells the listeners about new,
// connected and disconnected devices, and updates every connected device. Built and torn down by the
// framework's start-up; main thread only, except the WPAD callbacks, which write the probe records.
#pragma once

#include <cstdint>

#include "framework/functor.h"
#include "framework/memallocdl283.h"

namespace Quor {

class GamePadWii;
class MemInterface;

// The abstract base of every device and every hook.
class InteractiveDevice {
 public:
  enum ConnectionStateMask : uint32_t {
    Connected = 0x1,
    Disconnected = 0x2,  // reported by the generic GamePad only
    JustConnected = 0x4,
    JustDisconnected = 0x8,
    AddonJustConnected = 0x10,
    AddonJustDisconnected = 0x20,
    AddonExtension = 0x10000,  // selects the Wii Remote's extension add-on
  };
  static constexpr uint8_t kNoID = 255;

  static const char* GetInteractiveDeviceName() { return "InteractiveDevice"; }
  virtual const char* GetObjectTypeName() { return GetInteractiveDeviceName(); }
  // True when name is the type name of the class or of one of its bases (exact comparison).
  virtual bool IsAKindOf(const char* name);
  virtual uint8_t GetID() = 0;
  virtual bool IsConnected() = 0;
  virtual void ResetState() = 0;
  virtual void* GetPlatformSpecificData() { return nullptr; }
  virtual InteractiveDevice* GetAddon(uint32_t mask) = 0;
  virtual ~InteractiveDevice() {}
  virtual void CallCapabilitiesChangeFunctor() {}
  // time: the current value of a running millisecond clock.
  virtual void Update(uint32_t time) = 0;
  virtual uint32_t UpdateConnectionState(uint32_t time) = 0;
  virtual void SetID(uint8_t id) = 0;

 protected:
  static bool NameIs(const char* a, const char* b);
};

// What the WPAD callbacks leave for the scan and the Wii pads, one record per channel.
class InteractiveDeviceManagerProbe {
 public:
  struct ProbeData {
    int32_t m_ConnectionResult;  // last connect result: 0 connected, negative none; 253 not yet known
    int32_t m_DeviceType;        // WPAD device type, -1 for none
  };
  static ProbeData m_ProbeData[4];
  static void ConnectCallback(int32_t channel, int32_t result);
  static void ExtensionCallback(int32_t channel, int32_t deviceType);
};

class InteractiveDeviceManager {
 public:
  enum ErrorCode : int32_t { NoError = 0 };
  typedef Functor1<InteractiveDevice*> DeviceListener;
  typedef Functor2<ErrorCode, const char*> ErrorListener;

  void Constructor();
  void Destructor();
  static InteractiveDeviceManager* Instance() { return pRef; }
  static InteractiveDeviceManager* pRef;

  // Each returns the new entry's index. With the flag, a creation listener is called at once for every
  // device, a connection listener for every connected device.
  int32_t SetCreationFunctor(const DeviceListener& f, bool callForExisting);
  int32_t SetConnectionFunctor(const DeviceListener& f, bool callForConnected);
  int32_t SetDestructionFunctor(const DeviceListener& f);
  int32_t SetDisconnectionFunctor(const DeviceListener& f);
  int32_t SetErrorFunctor(const ErrorListener& f);
  int32_t SetWarningFunctor(const ErrorListener& f);

  void AddNewDevice(InteractiveDevice* device);
  // No bound test: callers pass registered ids.
  InteractiveDevice* GetPhysicalDevice(uint8_t id) { return m_Physical[id]; }
  InteractiveDevice* GetTopHook(uint8_t id) { return m_TopHooks[id]; }
  uint32_t GetDeviceCount() const { return m_Physical.Size(); }
  // False when the device's id is not a registered one.
  bool SetTopHook(InteractiveDevice* device);
  void Update(uint32_t time);
  void ScanForConnections();

 private:
  // The Wii part: the pad of each WPAD channel, the WPAD library's private allocator over the second
  // bank, and the allocator the pads come from.
  struct WiiBlock {
    GamePadWii* m_Pads[4];
    alignas(MemAllocDl283) unsigned char m_Allocator[sizeof(MemAllocDl283)];
    MemInterface* m_pManagerAllocator;
    MemAllocDl283* PrivateAllocator() { return reinterpret_cast<MemAllocDl283*>(m_Allocator); }
  };
  void PlatformSpecificConstructor();
  void Register(InteractiveDevice* device);
  void Connected(InteractiveDevice* device);
  void Disconnected(InteractiveDevice* device);

  MemInterface* m_pAllocator = nullptr;
  QuorArray<DeviceListener> m_Creation;
  QuorArray<DeviceListener> m_Destruction;
  QuorArray<DeviceListener> m_Connection;
  QuorArray<DeviceListener> m_Disconnection;
  QuorArray<ErrorListener> m_Error;
  QuorArray<ErrorListener> m_Warning;
  QuorArray<InteractiveDevice*> m_Physical;
  QuorArray<InteractiveDevice*> m_TopHooks;
  // Host: the block is kept inside the manager rather than taken from its allocator at start-up, so that
  // the framework's start-up leaves the default allocator untouched.
  WiiBlock m_WiiBlock;
  WiiBlock* m_pWii = nullptr;
};

// The WPAD library's private allocator while the manager lives, null otherwise.
extern MemAllocDl283* g_Allocator;
void* QuorWPADAlloc(uint32_t size);
int32_t QuorWPADFree(void* pointer);

}  // namespace Quor
