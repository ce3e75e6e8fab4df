// Mode checks and reports around a device file's own operations.
#include "framework/file.h"

#include "framework/deviceinterface.h"
#include "framework/error.h"

namespace Quor {

// Guards a device file's Internal operations with a test of m_Mode, so each runs only when the
// file has the matching mode bit. Read and ReadyToRead report their own success to the device,
// while failures inside the Internal calls and all seek outcomes are left to those calls. The
// constructor reports success while the derived file is not yet built, so a notifier must not use
// the file's virtual methods then.
File::File(DeviceInterface* device) : m_Device(device) {
  if (device != nullptr) device->ReportSuccess(this);
}

bool File::Read(void* buffer, uint32_t size, uint32_t* bytesRead) {
  uint32_t count = 0;
  bool result = true;
  if ((m_Mode & FileMode::Read) == 0) {
    Error::Set(ErrorList::Unsupported);
    result = false;
  } else if (buffer == nullptr) {
    if (size != 0) {
      Error::Set(ErrorList::BadParameter);
      result = false;
    }
  } else if (size != 0) {
    // Reached only with a buffer and a non-zero size; an empty read succeeds without asking the
    // device.
    result = InternalRead(buffer, size, count);
  }
  if (bytesRead != nullptr) *bytesRead = count;
  if (result && m_Device != nullptr) m_Device->ReportSuccess(this);
  return result;
}

bool File::ReadyToRead(uint64_t& bytes) {
  if ((m_Mode & FileMode::Read) == 0) {
    Error::Set(ErrorList::Unsupported);
    return false;
  }
  const bool result = InternalReadyToRead(bytes);
  if (result && m_Device != nullptr) m_Device->ReportSuccess(this);
  return result;
}

bool File::Seek(const uint64_t& position) {
  if ((m_Mode & FileMode::Seek) == 0) {
    Error::Set(ErrorList::Unsupported);
    return false;
  }
  return InternalSeek(position);
}

bool File::GetPos(uint64_t& position) {
  if ((m_Mode & FileMode::Seek) == 0) {
    Error::Set(ErrorList::Unsupported);
    return false;
  }
  return InternalGetPos(position);
}

}  // namespace Quor
