// Drive names, file-name comparison and the success and failure reports of every device.
#include "framework/deviceinterface.h"

#include <cstring>

#include "framework/error.h"

namespace Quor {

// Keeps a device's drive names packed in one 32-byte store, compares paths against them, and turns
// each outcome into the calling thread's error plus the device's own last failure. SetDriveName
// fills the store, GetDriveName walks it, and MatchDrive joins that walk to CompareFileName to
// tell whether a path belongs to the device. The path operations at the end are defaults for
// devices without a file system; they set the thread's error but leave m_LastError and the
// notifier alone.
uint32_t DeviceInterface::DeviceTypeManager::s_Instance = 1;

// The store gets a copy of one name, cut to 31 characters, while m_Name keeps the caller's
// pointer. A null name leaves the device with no drives, so no path matches it until SetDriveName
// is called.
DeviceInterface::DeviceInterface(const void* typeTag, uint32_t supportedModes, const char* name)
    : m_TypeTag(typeTag), m_SupportedModes(supportedModes), m_Name(name) {
  std::memset(m_DriveNames, 0, sizeof(m_DriveNames));
  if (name != nullptr) {
    std::strncpy(m_DriveNames, name, sizeof(m_DriveNames) - 1);
    m_DriveCount = 1;
  }
}

bool DeviceInterface::SetDriveName(const char* names) {
  uint32_t bytes = 0;
  uint32_t count = 0;
  if (names != nullptr) {
    while (names[bytes] != '\0') {
      // Each step passes one name and its zero byte: "disk:" then "gcdvd:" brings bytes to 6, then
      // 13, with count 2.
      bytes += static_cast<uint32_t>(std::strlen(names + bytes)) + 1;
      ++count;
      if (bytes >= sizeof(m_DriveNames)) return false;  // the list's final empty name must fit too
    }
  }
  // Only the names are copied below; the cleared rest supplies the empty name that ends the list.
  // Nothing is touched before the size test has passed.
  std::memset(m_DriveNames, 0, sizeof(m_DriveNames));
  if (bytes != 0) std::memcpy(m_DriveNames, names, bytes);
  m_DriveCount = count;
  return true;
}

const char* DeviceInterface::GetDriveName(uint32_t i) const {
  if (i >= m_DriveCount) return nullptr;
  const char* p = m_DriveNames;
  // The result points into the store, so the next SetDriveName changes what it shows.
  for (uint32_t k = 0; k < i; ++k) p += std::strlen(p) + 1;
  return p;
}

bool DeviceInterface::MatchDrive(const char* path, uint32_t& i) const {
  for (uint32_t k = 0; k < m_DriveCount; ++k) {
    const char* drive = GetDriveName(k);
    // An empty drive name gives length 0, which CompareFileName takes as "compare whole strings".
    if (CompareFileName(drive, path, static_cast<uint32_t>(std::strlen(drive))) == 0) {
      i = k;
      return true;
    }
  }
  return false;
}

int32_t DeviceInterface::CompareFileName(const char* a, const char* b, uint32_t count) const {
  for (uint32_t n = 0; count == 0 || n < count; ++n) {
    int ca = static_cast<unsigned char>(a[n]);
    int cb = static_cast<unsigned char>(b[n]);
    if (ca == '\\') ca = '/';
    if (cb == '\\') cb = '/';
    if (m_CaseSensitive == 0) {
      if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
      if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    // Stopping at a shared zero byte, or at the first difference, keeps the loop inside the
    // shorter string: "dis" against "disk:" ends at index 3.
    if (ca == 0) break;
  }
  return 0;
}

void DeviceInterface::FormatFileName(char* path) const {
  if (m_Separator == 0 || path == nullptr) return;
  const char other = m_Separator == '/' ? '\\' : '/';
  // Characters are replaced one for one, so a drive length measured earlier still fits the path.
  for (char* p = path; *p != '\0'; ++p) {
    if (*p == other) *p = m_Separator;
  }
}

void DeviceInterface::ReportSuccess(File* file) {
  // The notifier hears of a success only when it follows a failure; repeated successes just set
  // the thread's error.
  if (m_LastError != 0) {
    m_LastError = 0;
    Error::Set(ErrorList::Ok);
    if (m_ErrorNotify != nullptr) m_ErrorNotify(m_ErrorNotifyData, this, file, 0);
  } else {
    Error::Set(ErrorList::Ok);
  }
}

void DeviceInterface::ReportFailure(uint32_t code, File* file) {
  m_LastError = code;
  // The thread's error is capped at Unknown, which also keeps out the special value Current;
  // m_LastError and the notifier get the code as it came.
  Error::Set(code > ErrorList::Unknown ? static_cast<uint32_t>(ErrorList::Unknown) : code);
  if (m_ErrorNotify != nullptr) m_ErrorNotify(m_ErrorNotifyData, this, file, code);
}

namespace {
template <class T>
T Unsupported(T result) {
  Error::Set(ErrorList::Unsupported);
  return result;
}
}  // namespace

bool DeviceInterface::GetSupportedPathMode(const PathInterface&, int32_t&) { return Unsupported(false); }
bool DeviceInterface::SetSupportedPathMode(const PathInterface&, const int32_t&) {
  return Unsupported(false);
}
bool DeviceInterface::Exist(const PathInterface&) { return Unsupported(false); }
bool DeviceInterface::IsDirectory(const PathInterface&) { return Unsupported(false); }
bool DeviceInterface::IsFile(const PathInterface&) { return Unsupported(false); }
bool DeviceInterface::FileCreate(const PathInterface&) { return Unsupported(false); }
bool DeviceInterface::DirectoryCreate(const PathInterface&) { return Unsupported(false); }
int64_t DeviceInterface::GetAccessTime(const PathInterface&) { return Unsupported<int64_t>(-1); }
int64_t DeviceInterface::GetCreationTime(const PathInterface&) { return Unsupported<int64_t>(-1); }
int64_t DeviceInterface::GetModificationTime(const PathInterface&) { return Unsupported<int64_t>(-1); }
bool DeviceInterface::Touch(const PathInterface&) { return Unsupported(false); }
bool DeviceInterface::Delete(const PathInterface&) { return Unsupported(false); }
bool DeviceInterface::Copy(const PathInterface&, const PathInterface&) { return Unsupported(false); }
bool DeviceInterface::Move(const PathInterface&, const PathInterface&) { return Unsupported(false); }
PathIteratorInterface* DeviceInterface::GetIterator(const PathInterface&, const char*) {
  return Unsupported<PathIteratorInterface*>(nullptr);
}
// Nothing to free, because the default GetIterator hands out only null.
void DeviceInterface::DestroyIterator(PathIteratorInterface*) {}

}  // namespace Quor
