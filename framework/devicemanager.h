// The loaded devices and the drive aliases. Opening a path resolves the aliases ("game:" becomes
// "disk:"), picks the device whose drive name begins the path and whose modes fit best, and asks it to
// open the file.
#pragma once

#include <cstdint>

#include "framework/deviceinterface.h"
#include "framework/thread.h"

namespace Quor {

class File;

// Every path the manager builds fits this buffer: 254 characters and the terminating zero.
constexpr uint32_t kDevicePathSize = 255;

class DeviceAliasInterface {
 public:
  virtual ~DeviceAliasInterface() {}
};

// A prefix replaced by another before a device is searched. Set when its buffer holds its name.
class DeviceAlias : public DeviceAliasInterface {
 public:
  DeviceAlias() { m_Buffer[0] = '\0'; }
  ~DeviceAlias() override;  // an alias that is set unloads itself

  DeviceAlias* m_Next = nullptr;
  DeviceAlias* m_Prev = nullptr;
  const char* m_Name = nullptr;
  const char* m_Target = nullptr;
  char m_Buffer[256];
};

class DeviceManager {
 public:
  static DeviceManager* pRef;

  void Constructor() { m_ChangeCount = 0; }
  void Destructor() {}

  File* Open(const char* path, int32_t mode);
  void Close(File* file);
  // `modes` holds the requested mode on entry and the device's answer on return.
  bool GetSupportedFileMode(const char* path, int32_t& modes);
  DeviceInterface* FindDevice(const char* path, char* resolved, uint32_t size, uint32_t& driveLength,
                              int32_t mode);
  void ResolvePath(const char* path, char* resolved, uint32_t size);
  DeviceInterface* SearchForDevice(const char* path, uint32_t& driveLength, int32_t mode);

  bool LoadDevice(DeviceInterface& device);
  void UnloadDevice(DeviceInterface& device);
  bool LoadAlias(DeviceAliasInterface& alias);
  void UnloadAlias(DeviceAliasInterface& alias);

  static void ErrorNotifyCb(void* data, DeviceInterface* device, File* file, uint32_t code);

  uint32_t GetChangeCount() const { return m_ChangeCount; }

  DeviceInterface* m_FirstDevice = nullptr;
  DeviceInterface* m_LastDevice = nullptr;
  DeviceAlias* m_FirstAlias = nullptr;
  DeviceAlias* m_LastAlias = nullptr;
  BlockingLock m_Lock;
  uint8_t m_ModeMismatch = 0;
  uint32_t m_ChangeCount = 0;  // 31 bits: every load and unload

 private:
  void ResolvePathAt(const char* path, char* resolved, uint32_t size, int depth);
};

}  // namespace Quor
