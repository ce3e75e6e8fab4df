// The prefetching stream.
#include "framework/asynchstream.h"

#include <algorithm>

#include "framework/asynchdevicemanager.h"
#include "framework/asynchfile.h"
#include "framework/error.h"
#include "framework/mbuf.h"

namespace Quor {

namespace {
// Keeps fetched data ready ahead of the reader. StartFetch issues one fetch, PollData appends its
// data to m_Ready, and InternalReload moves the first ready buffer to m_CurrentBuffer and starts
// the next fetch. While m_PendingId is nonzero, the file's position lies m_FetchSize bytes past
// the data that has arrived, and both Seek and the retry in PollData count on this. InternalFlush
// drops the fetch and all buffers together, so these fields stay in step.
constexpr uint64_t kNoLimit = ~0ull;
}

// A window end that would overflow is held at kNoLimit: start 100 with the largest size would
// otherwise wrap to 99.
AsynchStream::AsynchStream(uint32_t prefetchSize, uint64_t start, uint64_t size, bool priority)
    : m_PrefetchSize(prefetchSize),
      m_WindowEnd(size < kNoLimit - start ? start + size : kNoLimit),
      m_StreamPosition(start),
      m_Priority(priority ? 1 : 0) {}

AsynchStream::~AsynchStream() {
  if (m_File != nullptr) InternalFlush();
  ReleaseFile();
  if (m_CurrentBuffer != nullptr) m_CurrentBuffer->Free();
  if (m_Ready != nullptr) m_Ready->Free();
  m_CurrentBuffer = m_Ready = nullptr;
}

void AsynchStream::ReleaseFile() {
  if (m_File != nullptr && m_OwnsFile != 0) {
    // The fetch is cancelled through the file, so this must come before the close.
    InternalFlush();
    if (AsynchDeviceManager::pRef != nullptr) AsynchDeviceManager::pRef->Close(m_File);
  }
  m_File = nullptr;
}

bool AsynchStream::SetFile(const char* path) {
  ReleaseFile();
  m_File = AsynchDeviceManager::pRef != nullptr ? AsynchDeviceManager::pRef->Open(path) : nullptr;
  m_OwnsFile = 1;
  return m_File != nullptr;
}

void AsynchStream::SetFile(AsynchFile* file, bool owns) {
  ReleaseFile();
  m_File = file;
  m_OwnsFile = owns ? 1 : 0;
}

void AsynchStream::InitStream(uint64_t start, uint64_t size) {
  m_WindowEnd = start + size;
  m_StreamPosition = start;
  Seek(start);
}

void AsynchStream::StartFetch() {
  // m_Buffered counts the bytes in m_Ready but not those in m_CurrentBuffer. A full prefetch may
  // start whenever it is below the limit: with a limit of 4096 and 4000 buffered, up to 4096 more
  // are asked for.
  if (m_File == nullptr || m_PendingId != 0 || m_Buffered >= m_PrefetchSize) return;
  uint64_t left = 0;
  m_File->InternalReadyToRead(left);
  uint64_t n = std::min<uint64_t>(left, m_PrefetchSize);
  // The room before the window's end is measured from the end of the data already asked for (the
  // file's position). Measured from the last seek target instead, read-ahead could pass the window
  // after a seek inside the buffered data, and stop for good after a seek backward.
  uint64_t asked = 0;
  m_File->InternalGetPos(asked);
  // With a window end of 10000 and 9000 already asked for, n is at most 1000; at 10000 it is 0 and
  // no fetch starts. The comparison also keeps the subtraction from wrapping.
  if (m_WindowEnd != kNoLimit && asked <= m_WindowEnd) n = std::min(n, m_WindowEnd - asked);
  m_FetchSize = n;
  if (n != 0) {
    m_PendingId = m_File->Fetch(static_cast<uint32_t>(n), nullptr, nullptr,
                                static_cast<AsynchFile::PriorityLevel>(m_Priority));
  }
}

void AsynchStream::PollData(uint32_t timeoutMs) {
  if (m_PendingId == 0 || m_File == nullptr) return;
  MBuf* chain = nullptr;
  if (!m_File->PollData(m_PendingId, chain, timeoutMs)) return;
  m_PendingId = 0;
  if (chain != nullptr) {
    if (m_Ready == nullptr) {
      m_Ready = chain;
    } else {
      MBuf* last = m_Ready;
      while (last->m_Next != nullptr) last = last->m_Next;
      last->m_Next = chain;
    }
    const uint32_t length = chain->ChainLength();
    m_Buffered += length;
    m_StreamPosition += length;
    return;
  }
  // The fetch ended without data: ask for the same range again.
  uint64_t position = 0;
  m_File->InternalGetPos(position);
  // Fetch had already moved the position past the lost range: after 4096 bytes asked from 8192 it
  // stands at 12288, and this returns it to 8192.
  m_File->Seek(position - m_FetchSize);
  StartFetch();
}

void AsynchStream::InternalReload() {
  PollData(0);
  if (m_CurrentBuffer != nullptr) {
    m_CurrentBuffer->Free();
    m_CurrentBuffer = nullptr;
  }
  m_Current = nullptr;
  m_Available = 0;
  if (m_Ready != nullptr) {
    m_CurrentBuffer = m_Ready;
    m_Ready = m_Ready->m_Next;
    // Cut from the chain, so that the current buffer and m_Ready can be freed separately.
    m_CurrentBuffer->m_Next = nullptr;
    m_Current = m_CurrentBuffer->m_Data;
    m_Available = m_CurrentBuffer->m_Length;
    m_Buffered -= m_Available;
  }
  // Comes last, when m_Buffered has dropped and may leave room for another fetch.
  StartFetch();
}

void AsynchStream::InternalFlush() {
  if (m_PendingId != 0 && m_File != nullptr) m_File->Cancel(m_PendingId, true);
  m_PendingId = 0;
  if (m_CurrentBuffer != nullptr) m_CurrentBuffer->Free();
  if (m_Ready != nullptr) m_Ready->Free();
  m_CurrentBuffer = m_Ready = nullptr;
  m_Buffered = 0;
  m_Current = nullptr;
  m_Available = 0;
}

uint32_t AsynchStream::ReadyLength() const {
  uint32_t n = m_Available;
  for (const MBuf* m = m_Ready; m != nullptr; m = m->m_Next) n += m->m_Length;
  return n;
}

uint32_t AsynchStream::ReadyToRead() {
  PollData(0);
  return ReadyLength();
}

bool AsynchStream::Seek(uint64_t target) {
  if (m_File == nullptr) return false;
  uint64_t position = 0;
  m_File->InternalGetPos(position);
  PollData(0);
  const uint64_t readable = ReadyLength();
  // The readable bytes end where the pending fetch begins. At position 12288 with 4096 pending and
  // 1000 readable, they span 7192 to 8192: target 8000 skips 808 bytes, while 8192 flushes and
  // fetches anew.
  const uint64_t end = position - (m_PendingId != 0 ? m_FetchSize : 0);
  const uint64_t begin = end - readable;
  bool result = true;
  if (target >= begin && target < end) {
    Skip(static_cast<uint32_t>(target - begin));
  } else {
    InternalFlush();
    if (!m_File->Seek(target)) {
      Error::Set(ErrorList::OutOfRange);
      result = false;
    }
    StartFetch();
  }
  if (result) m_StreamPosition = target;
  return result;
}

}  // namespace Quor
