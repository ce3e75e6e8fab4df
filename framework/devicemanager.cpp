// Alias resolution and device search.
#include "framework/devicemanager.h"

#include <bit>
#include <cctype>
#include <cstring>

#include "framework/error.h"
#include "framework/file.h"

namespace Quor {

// Turns a path into an open file in three steps: replace alias prefixes, choose a loaded device by
// drive name and modes, and let that device open the result. Devices and aliases sit in two doubly
// linked lists that link the callers' own objects, so an object must outlive its time in the list.
// Both lists are walked and changed under m_Lock, and entries are appended, so the search order is
// the load order. Loading runs the same search first to refuse names that clash.
DeviceManager* DeviceManager::pRef = nullptr;

namespace {

// Aliases may name aliases; a cycle among them (game: -> dvd: -> game:) would never end, so resolution
// stops after this many levels and keeps what it has.
constexpr int kMaxAliasDepth = 16;

// A path shorter than the prefix fails at its zero byte, and an empty prefix matches every path.
bool BeginsWithoutCase(const char* prefix, const char* path) {
  for (; *prefix != '\0'; ++prefix, ++path) {
    if (std::tolower(static_cast<unsigned char>(*prefix)) !=
        std::tolower(static_cast<unsigned char>(*path))) {
      return false;
    }
  }
  return true;
}

// Copies at most size - 1 characters and fills the rest of the buffer with zeros (as strncpy did, which
// the optimiser warns of when it sees the cut).
void CopyBounded(char* out, uint32_t size, const char* in) {
  if (size == 0) return;
  // With size 5, "disk:abc" becomes "disk" and a zero; at least one zero is always written.
  const size_t n = strnlen(in, size - 1);
  std::memcpy(out, in, n);
  std::memset(out + n, 0, size - n);
}

}  // namespace

DeviceAlias::~DeviceAlias() {
  // An alias whose buffer was never filled skips this, as does one destroyed when there is no
  // manager.
  if (m_Buffer[0] != '\0' && DeviceManager::pRef != nullptr) DeviceManager::pRef->UnloadAlias(*this);
}

void DeviceManager::ResolvePath(const char* path, char* resolved, uint32_t size) {
  ResolvePathAt(path, resolved, size, 0);
}

// Only the alias target is resolved again, never the tail of the path. With "game:" standing for
// "disk:", the path "game:a/b" first gives "disk:" and then gets "a/b" appended. The first
// matching alias in load order wins, not the longest.
void DeviceManager::ResolvePathAt(const char* path, char* resolved, uint32_t size, int depth) {
  if (size == 0) return;
  const DeviceAlias* found = nullptr;
  if (depth < kMaxAliasDepth) {
    // The lock covers just the list walk and is released before the recursion, which takes it
    // again.
    AutoLock<BlockingLock> guard(&m_Lock);
    for (const DeviceAlias* a = m_FirstAlias; a != nullptr; a = a->m_Next) {
      if (a->m_Name != nullptr && BeginsWithoutCase(a->m_Name, path)) {
        found = a;
        break;
      }
    }
  }
  if (found == nullptr) {
    CopyBounded(resolved, size, path);
    return;
  }
  char target[kDevicePathSize];
  ResolvePathAt(found->m_Target != nullptr ? found->m_Target : "", target, kDevicePathSize, depth + 1);
  CopyBounded(resolved, size, target);
  const size_t used = std::strlen(resolved);
  // At most size - 1 characters are used already, so there is room for the zero; a tail that does
  // not fit is cut.
  CopyBounded(resolved + used, static_cast<uint32_t>(size - used), path + std::strlen(found->m_Name));
}

// Picks the matching device with the fewest modes that still cover the request. For mode 0x29
// (three bits), a device offering 0xA9 is taken at first and then replaced by one offering exactly
// 0x29. On equal counts the earlier device stays. driveLength is written only when a device is
// found.
DeviceInterface* DeviceManager::SearchForDevice(const char* path, uint32_t& driveLength, int32_t mode) {
  const uint32_t wanted = static_cast<uint32_t>(std::popcount(static_cast<uint32_t>(mode)));
  DeviceInterface* best = nullptr;
  uint32_t bestCount = 32;
  AutoLock<BlockingLock> guard(&m_Lock);
  for (DeviceInterface* d = m_FirstDevice; d != nullptr; d = d->m_Next) {
    uint32_t i = 0;
    if (!d->MatchDrive(path, i)) continue;
    if ((static_cast<uint32_t>(mode) & ~d->m_SupportedModes) != 0) {
      // Remembered so that Open can tell a known drive with unsuitable modes from an unknown
      // drive.
      m_ModeMismatch = 1;
      continue;
    }
    const uint32_t count = static_cast<uint32_t>(std::popcount(d->m_SupportedModes));
    if (count >= bestCount) continue;
    best = d;
    bestCount = count;
    driveLength = static_cast<uint32_t>(std::strlen(d->GetDriveName(i)));
    // A device that covers the request cannot have fewer bits than it, so an exact count ends the
    // search.
    if (count == wanted) break;
  }
  return best;
}

DeviceInterface* DeviceManager::FindDevice(const char* path, char* resolved, uint32_t size,
                                           uint32_t& driveLength, int32_t mode) {
  ResolvePath(path, resolved, size);
  return SearchForDevice(resolved, driveLength, mode);
}

File* DeviceManager::Open(const char* path, int32_t mode) {
  // Other searches, such as those of LoadDevice, may have left the flag set.
  m_ModeMismatch = 0;
  char resolved[kDevicePathSize];
  ResolvePath(path, resolved, kDevicePathSize);
  uint32_t driveLength = 0;
  DeviceInterface* device = SearchForDevice(resolved, driveLength, mode);
  if (device != nullptr) {
    // The search treats both separators alike, so the path needs the device's own separator only
    // from here on.
    device->FormatFileName(resolved);
    return device->Open(resolved, driveLength, mode);
  }
  Error::Set(m_ModeMismatch != 0 ? ErrorList::Unsupported : ErrorList::DeviceNotFound);
  m_ModeMismatch = 0;
  return nullptr;
}

void DeviceManager::Close(File* file) {
  // A null file, or one without a device, is ignored and no error is set.
  if (file != nullptr && file->m_Device != nullptr) file->m_Device->Close(file);
}

bool DeviceManager::GetSupportedFileMode(const char* path, int32_t& modes) {
  char resolved[kDevicePathSize];
  uint32_t driveLength = 0;
  DeviceInterface* device = FindDevice(path, resolved, kDevicePathSize, driveLength, modes);
  if (device == nullptr) {
    Error::Set(ErrorList::DeviceNotFound);
    modes = 0;
    return false;
  }
  device->FormatFileName(resolved);
  return device->GetSupportedFileMode(resolved, driveLength, modes);
}

bool DeviceManager::LoadDevice(DeviceInterface& device) {
  for (uint32_t i = 0; i < device.m_DriveCount; ++i) {
    char resolved[kDevicePathSize];
    uint32_t driveLength = 0;
    DeviceInterface* other = FindDevice(device.GetDriveName(i), resolved, kDevicePathSize, driveLength,
                                        static_cast<int32_t>(device.m_SupportedModes));
    // Devices may share a drive name as long as their modes differ; SearchForDevice then chooses
    // between them. A device with the same modes would make that choice depend on load order
    // alone.
    if (other != nullptr && other->m_SupportedModes == device.m_SupportedModes) {
      Error::Set(ErrorList::Conflict);
      return false;
    }
  }
  AutoLock<BlockingLock> guard(&m_Lock);
  device.m_Next = nullptr;
  device.m_Prev = m_LastDevice;
  if (m_LastDevice != nullptr) {
    m_LastDevice->m_Next = &device;
  } else {
    m_FirstDevice = &device;
  }
  m_LastDevice = &device;
  device.m_ErrorNotify = &ErrorNotifyCb;
  device.m_ErrorNotifyData = this;
  // The mask makes the count go from 0x7FFFFFFF back to 0.
  m_ChangeCount = (m_ChangeCount + 1) & 0x7FFFFFFFu;
  return true;
}

void DeviceManager::UnloadDevice(DeviceInterface& device) {
  AutoLock<BlockingLock> guard(&m_Lock);
  bool listed = false;
  // An unlisted device has null links, and unlinking it would set both list ends to null and drop
  // every loaded device. Membership is therefore checked first.
  for (DeviceInterface* d = m_FirstDevice; d != nullptr; d = d->m_Next) listed = listed || d == &device;
  if (listed) {
    (device.m_Prev != nullptr ? device.m_Prev->m_Next : m_FirstDevice) = device.m_Next;
    (device.m_Next != nullptr ? device.m_Next->m_Prev : m_LastDevice) = device.m_Prev;
    device.m_Next = device.m_Prev = nullptr;
  }
  // The count moves even when the device was not listed.
  m_ChangeCount = (m_ChangeCount + 1) & 0x7FFFFFFFu;
}

bool DeviceManager::LoadAlias(DeviceAliasInterface& aliasInterface) {
  // The cast is unchecked, so the argument must really be a DeviceAlias.
  DeviceAlias& alias = static_cast<DeviceAlias&>(aliasInterface);
  char resolved[kDevicePathSize];
  uint32_t driveLength = 0;
  if (alias.m_Name == nullptr ||
      FindDevice(alias.m_Name, resolved, kDevicePathSize, driveLength, 0) != nullptr) {
    Error::Set(ErrorList::Conflict);
    return false;
  }
  AutoLock<BlockingLock> guard(&m_Lock);
  alias.m_Next = nullptr;
  alias.m_Prev = m_LastAlias;
  if (m_LastAlias != nullptr) {
    m_LastAlias->m_Next = &alias;
  } else {
    m_FirstAlias = &alias;
  }
  m_LastAlias = &alias;
  m_ChangeCount = (m_ChangeCount + 1) & 0x7FFFFFFFu;
  return true;
}

void DeviceManager::UnloadAlias(DeviceAliasInterface& aliasInterface) {
  DeviceAlias& alias = static_cast<DeviceAlias&>(aliasInterface);
  AutoLock<BlockingLock> guard(&m_Lock);
  bool listed = false;
  // Checked for the same reason as in UnloadDevice: null links would empty the alias list.
  for (DeviceAlias* a = m_FirstAlias; a != nullptr; a = a->m_Next) listed = listed || a == &alias;
  if (listed) {
    (alias.m_Prev != nullptr ? alias.m_Prev->m_Next : m_FirstAlias) = alias.m_Next;
    (alias.m_Next != nullptr ? alias.m_Next->m_Prev : m_LastAlias) = alias.m_Prev;
    alias.m_Next = alias.m_Prev = nullptr;
  }
  m_ChangeCount = (m_ChangeCount + 1) & 0x7FFFFFFFu;
}

// LoadDevice installs this in each device, so reports reach the manager and are dropped here.
void DeviceManager::ErrorNotifyCb(void*, DeviceInterface*, File*, uint32_t) {}

}  // namespace Quor
