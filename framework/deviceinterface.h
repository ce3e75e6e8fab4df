// Devices: each owns drive names ("disk:", "gcdvd:") that begin the paths it serves and says which open
// modes it supports. Failures are left as the calling thread's error and as the device's last failure.
#pragma once

#include <cstdint>

namespace Quor {

class File;
class PathInterface;
class PathIteratorInterface;

// Open-mode bits. Callers open with Read | Share | Seek or Read | Share.
namespace FileMode {
constexpr uint32_t Read = 0x01;
constexpr uint32_t Share = 0x08;  // requested with read by every caller; nothing tests it
constexpr uint32_t Seek = 0x20;
constexpr uint32_t Asynch = 0x80;  // offered by the asynchronous device; nothing tests it
}  // namespace FileMode

class DeviceInterface {
 public:
  using ErrorNotify = void (*)(void* data, DeviceInterface* device, File* file, uint32_t code);

  // Hands out one number per device class, from 1.
  struct DeviceTypeManager {
    static uint32_t s_Instance;
  };

  DeviceInterface(const void* typeTag, uint32_t supportedModes, const char* name);
  virtual ~DeviceInterface() {}

  virtual bool GetSupportedFileMode(const char* path, uint32_t driveLength, int32_t& modes) = 0;
  virtual File* GetFileByNo(uint32_t n) = 0;
  virtual uint32_t GetID() = 0;

  // Path operations of devices with a file system; this system's device has none: each sets
  // "Unsupported" and fails.
  virtual bool GetSupportedPathMode(const PathInterface& path, int32_t& modes);
  virtual bool SetSupportedPathMode(const PathInterface& path, const int32_t& modes);
  virtual bool Exist(const PathInterface& path);
  virtual bool IsDirectory(const PathInterface& path);
  virtual bool IsFile(const PathInterface& path);
  virtual bool FileCreate(const PathInterface& path);
  virtual bool DirectoryCreate(const PathInterface& path);
  virtual int64_t GetAccessTime(const PathInterface& path);
  virtual int64_t GetCreationTime(const PathInterface& path);
  virtual int64_t GetModificationTime(const PathInterface& path);
  virtual bool Touch(const PathInterface& path);
  virtual bool Delete(const PathInterface& path);
  virtual bool Copy(const PathInterface& from, const PathInterface& to);
  virtual bool Move(const PathInterface& from, const PathInterface& to);
  virtual PathIteratorInterface* GetIterator(const PathInterface& path, const char* pattern);
  virtual void DestroyIterator(PathIteratorInterface* iterator);

  virtual File* Open(const char* path, uint32_t driveLength, int32_t mode) = 0;
  virtual void Close(File* file) = 0;

  // `names`: strings each ended by a zero byte, the list ended by an empty one (null: no names). False,
  // and nothing changed, when the list does not fit the 32 bytes of the drive-name store.
  bool SetDriveName(const char* names);
  const char* GetDriveName(uint32_t i) const;
  // The first drive name that begins `path`; an empty drive name must equal the whole path.
  bool MatchDrive(const char* path, uint32_t& i) const;
  // Three-way comparison of at most `count` characters (0: whole strings); "/" and "\" are the same,
  // and letters compare without case unless the device is case-sensitive.
  int32_t CompareFileName(const char* a, const char* b, uint32_t count) const;
  // Turns the other separator into the device's own.
  void FormatFileName(char* path) const;

  // The reports every operation of a device or its files ends with.
  void ReportSuccess(File* file);
  void ReportFailure(uint32_t code, File* file);

  DeviceInterface* m_Next = nullptr;
  DeviceInterface* m_Prev = nullptr;
  const void* m_TypeTag;
  uint32_t m_SupportedModes;
  const char* m_Name;
  char m_DriveNames[32];
  uint32_t m_DriveCount = 0;
  ErrorNotify m_ErrorNotify = nullptr;
  void* m_ErrorNotifyData = nullptr;
  uint8_t m_CaseSensitive = 0;
  char m_Separator = '/';
  uint32_t m_LastError = 0;

  DeviceInterface(const DeviceInterface&) = delete;
  DeviceInterface& operator=(const DeviceInterface&) = delete;
};

}  // namespace Quor
