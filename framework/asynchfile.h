// A file of the asynchronous device. `Fetch` asks for the next bytes and returns at once with a request
// identifier; the data arrives as a chain of buffer descriptors, to a callback or to whoever polls.
#pragma once

#include <cstdint>

#include "framework/file.h"

namespace Quor {

class AsynchDevice;
class MBuf;

// Receives a finished request's data (null after a failure; the callback owns and frees the chain).
using AsynchCallback = void (*)(MBuf* data, void* userData, uint32_t id, uint32_t error);

class AsynchFile : public File {
 public:
  // 1 asks for high priority; every other value is normal priority.
  enum PriorityLevel : int32_t { Normal = 0, High = 1 };

  AsynchFile(AsynchDevice* device, void* handle, uint64_t base, uint64_t size);

  // Asks for at most `size` bytes from the position, which advances by the count asked; 0 on failure
  // ("OutOfRange" at the end of the file).
  uint32_t Fetch(uint32_t size, AsynchCallback callback, void* userData, PriorityLevel priority);
  bool PollData(uint32_t id, MBuf*& data, uint32_t timeoutMs);
  bool Cancel(uint32_t id, bool abortCurrent);
  bool GetPos(uint64_t& position) { return InternalGetPos(position); }
  uint64_t GetFileSize() { return InternalGetFileSize(); }
  void SetFilenameHash(const char* path);

  bool InternalRead(void* buffer, uint32_t size, uint32_t& bytesRead) override;
  bool InternalWrite(const void* buffer, uint32_t size, uint32_t& bytesWritten) override;
  bool InternalReadyToRead(uint64_t& bytes) override;
  bool InternalSeek(const uint64_t& position) override;
  bool InternalGetPos(uint64_t& position) override;
  uint64_t InternalGetFileSize() override;
  bool InternalIsEof() override;

  AsynchDevice* Device() const;

  AsynchFile* m_Next = nullptr;
  AsynchFile* m_Prev = nullptr;
  uint64_t m_Position = 0;
  uint64_t m_Size;
  uint64_t m_Base;
  uint64_t m_AlignedSize;
  void* m_Handle;  // the low-level handle, or the open-file cache's entry
  uint32_t m_NameHash = 0;
};

}  // namespace Quor
