// Files of the asynchronous device: sequential fetches and the blocking read built on them.
#include "framework/asynchfile.h"

#include <algorithm>
#include <cstring>

#include "framework/asynchdevice.h"
#include "framework/error.h"
#include "framework/hash.h"

namespace Quor {

// Cuts each read to what is left of the file, adds m_Base to get the device position and passes
// the request to the AsynchDevice. Fetch returns at once with an identifier for PollData and
// Cancel, while InternalRead waits until the data is there. Both advance the same m_Position, so a
// read after a fetch continues behind the bytes already asked for.
AsynchFile::AsynchFile(AsynchDevice* device, void* handle, uint64_t base, uint64_t size)
    : File(device), m_Size(size), m_Base(base), m_Handle(handle) {
  const uint32_t alignment = device->m_SizeAlignment == 0 ? 1 : device->m_SizeAlignment;
  // Rounds up to the device's size alignment: 100 bytes at alignment 32 give (100 + 31) / 32 * 32
  // = 128. An alignment of 0 counts as 1, which avoids a division by zero.
  m_AlignedSize = (size + alignment - 1) / alignment * alignment;
  m_Mode = FileMode::Read | FileMode::Share | FileMode::Seek;
}

AsynchDevice* AsynchFile::Device() const { return static_cast<AsynchDevice*>(m_Device); }

void AsynchFile::SetFilenameHash(const char* path) {
  m_NameHash =
      Hash::Dobbs(reinterpret_cast<const unsigned char*>(path), static_cast<uint32_t>(std::strlen(path)));
}

uint32_t AsynchFile::Fetch(uint32_t size, AsynchCallback callback, void* userData, PriorityLevel priority) {
  if (m_Position >= m_Size) {
    m_Device->ReportFailure(ErrorList::OutOfRange, this);
    return 0;
  }
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(size, m_Size - m_Position));
  const uint32_t id =
      Device()->Fetch(*this, nullptr, count, count, m_Base + m_Position, callback, userData, priority);
  // A refused request leaves the position alone, so the same range can be asked for again. At
  // position 900 of 1000, asking for 200 fetches 100 and moves to 1000.
  if (id != 0) m_Position += count;
  return id;
}

bool AsynchFile::PollData(uint32_t id, MBuf*& data, uint32_t timeoutMs) {
  return Device()->PollData(id, &data, timeoutMs);
}

bool AsynchFile::Cancel(uint32_t id, bool abortCurrent) { return Device()->Cancel(id, abortCurrent); }

bool AsynchFile::InternalRead(void* buffer, uint32_t size, uint32_t& bytesRead) {
  if (m_Position == m_Size) {
    bytesRead = 0;
    return false;
  }
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(size, m_Size - m_Position));
  MBuf* chain = nullptr;
  if (Device()->FetchAndWait(*this, buffer, size, count, m_Base + m_Position, &chain) == 0) return false;
  if (chain == nullptr) return false;
  // The chain serves here only as the sign that data came, and is freed on the spot.
  chain->Free();
  m_Position += count;
  bytesRead = count;
  return true;
}

bool AsynchFile::InternalWrite(const void*, uint32_t, uint32_t& bytesWritten) {
  bytesWritten = 0;
  Error::Set(ErrorList::Unsupported);
  return false;
}

bool AsynchFile::InternalReadyToRead(uint64_t& bytes) {
  bytes = m_Size - m_Position;
  return true;
}

bool AsynchFile::InternalSeek(const uint64_t& position) {
  uint64_t target = position;
  // The end itself is a valid target, after which InternalIsEof is true.
  if (target == END) {
    target = m_Size;
  } else if (target > m_Size) {
    m_Device->ReportFailure(ErrorList::OutOfRange, this);
    return false;
  }
  m_Position = target;
  return true;
}

bool AsynchFile::InternalGetPos(uint64_t& position) {
  position = m_Position;
  return true;
}

uint64_t AsynchFile::InternalGetFileSize() { return m_Size; }

bool AsynchFile::InternalIsEof() { return m_Position == m_Size; }

}  // namespace Quor
