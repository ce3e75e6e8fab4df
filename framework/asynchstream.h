// A prefetching sequential reader: one fetch in flight at a time works ahead of the reader, and Read,
// Skip and ReadyToRead serve what has arrived without ever waiting. Read-ahead can be limited to a
// window of the file.
#pragma once

#include <cstdint>

#include "framework/streaminterface.h"

namespace Quor {

class AsynchFile;
class MBuf;

class AsynchStream : public InputStreamInterface {
 public:
  AsynchStream(uint32_t prefetchSize, uint64_t start, uint64_t size, bool priority);
  ~AsynchStream() override;

  // Opens `path` through the asynchronous device manager; the stream owns the file.
  bool SetFile(const char* path);
  void SetFile(AsynchFile* file, bool owns);
  void SetPrefetchSize(uint32_t n) { m_PrefetchSize = n; }
  void InitStream(uint64_t start, uint64_t size);
  bool Seek(uint64_t target);
  // Bytes that can be read now.
  uint32_t ReadyToRead();
  // Collects the fetch in flight when it has finished (waiting at most `timeoutMs`).
  void PollData(uint32_t timeoutMs);

  void InternalFlush() override;
  void InternalReload() override;

  AsynchFile* GetFile() const { return m_File; }

  uint8_t m_OwnsFile = 0;
  AsynchFile* m_File = nullptr;
  MBuf* m_Ready = nullptr;
  MBuf* m_CurrentBuffer = nullptr;
  uint32_t m_Buffered = 0;
  uint32_t m_PrefetchSize;
  uint32_t m_PendingId = 0;
  uint64_t m_FetchSize = 0;
  uint64_t m_WindowEnd;
  uint64_t m_StreamPosition;
  int32_t m_Priority;

 private:
  void StartFetch();
  void ReleaseFile();
  uint32_t ReadyLength() const;
};

}  // namespace Quor
