// The string pool: one buffer of strings, loaded whole, resized only upwards or to nothing.
#include "engine/base/Tools_StringPool.h"

#include <cstring>

#include "engine/base/LOAread.h"
#include "engine/base/Tools_LogMsg.h"
#include "framework/MEMdyn.h"

// Keeps a block of strings in one owned buffer and hands out pointers into it by byte offset. Load
// and a successful ResizeBuffer replace or free that buffer, so pointers from GetString do not
// outlive them.
Tools_StringPool::~Tools_StringPool() {
  _MEM_Free(m_pBuffer);
  m_pBuffer = nullptr;
  m_Capacity = m_Used = 0;
}

bool Tools_StringPool::Load(char** cursor, const char* end) {
  m_Header = _LOA_ReadULong(cursor, end);
  uint32_t n = _LOA_ReadULong(cursor, end);
  _MEM_Free(m_pBuffer);
  m_pBuffer = nullptr;
  m_Used = m_Capacity = 0;
  if (*cursor == nullptr || end < *cursor || static_cast<uint64_t>(end - *cursor) < n) {
    // A block cut short is skipped to its end, so nothing after it is read from the middle of the
    // strings.
    if (*cursor != nullptr && *cursor < end) *cursor = const_cast<char*>(end);
    return false;
  }
  if (n != 0) {
    // Host: one byte more, always 0, so that a last string without its terminator still ends in the buffer.
    m_pBuffer = static_cast<char*>(_MEM_p_Alloc(n + 1, nullptr));
    if (m_pBuffer == nullptr) return false;
    _LOA_ReadCharArray(cursor, end, m_pBuffer, n);
    m_pBuffer[n] = 0;
  }
  m_Used = m_Capacity = n;
  return true;
}

// Succeeds only for 0 or a size above m_Used: with 10 bytes in use, 20 reallocates, 0 frees, and 5
// or 10 fail. The old buffer is freed only after the copy, so a failed allocation changes nothing.
bool Tools_StringPool::ResizeBuffer(uint32_t size) {
  if (size > m_Used) {
    char* buffer = static_cast<char*>(_MEM_p_Alloc(size + 1, nullptr));
    if (buffer == nullptr) return false;
    std::memset(buffer, 0, size + 1);
    if (m_Used != 0) std::memcpy(buffer, m_pBuffer, m_Used);
    _MEM_Free(m_pBuffer);
    m_pBuffer = buffer;
    m_Capacity = size;
    return true;
  }
  if (size == 0) {
    _MEM_Free(m_pBuffer);
    m_pBuffer = nullptr;
    m_Capacity = m_Used = 0;
    return true;
  }
  LOG_Msg(4, 2,
          "Tools_StringPool::ResizeBuffer, failed, cannot resize to a size smaller than the current use\n");
  return false;
}

// Bytes gained by ResizeBuffer stay out of reach here, since it leaves m_Used unchanged when
// growing.
const char* Tools_StringPool::GetString(uint32_t offset) const {
  return offset < m_Used ? m_pBuffer + offset : nullptr;
}
