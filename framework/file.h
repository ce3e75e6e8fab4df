// An opened file of a device. Read, seek and position check the file's mode and leave every outcome as
// the calling thread's error.
#pragma once

#include <cstdint>

namespace Quor {

class DeviceInterface;

class File {
 public:
  static constexpr uint64_t BEGIN = 0;
  static constexpr uint64_t END = ~0ull;  // seeking here goes to the end of the file

  explicit File(DeviceInterface* device);
  virtual ~File() {}

  // The count read is stored in `bytesRead` (when given) also on failure. A null buffer is only
  // accepted with size 0.
  bool Read(void* buffer, uint32_t size, uint32_t* bytesRead);
  bool ReadyToRead(uint64_t& bytes);
  bool Seek(const uint64_t& position);
  bool GetPos(uint64_t& position);

  virtual bool InternalRead(void* buffer, uint32_t size, uint32_t& bytesRead) = 0;
  virtual bool InternalWrite(const void* buffer, uint32_t size, uint32_t& bytesWritten) = 0;
  virtual bool InternalReadyToRead(uint64_t& bytes) = 0;
  virtual bool InternalSeek(const uint64_t& position) = 0;
  virtual bool InternalGetPos(uint64_t& position) = 0;
  virtual uint64_t InternalGetFileSize() = 0;
  virtual bool InternalIsEof() = 0;

  DeviceInterface* m_Device;
  uint32_t m_Mode = 0;

  File(const File&) = delete;
  File& operator=(const File&) = delete;
};

}  // namespace Quor
