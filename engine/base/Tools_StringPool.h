// A block of zero-terminated strings loaded from binary data and addressed by byte offset; the script
// system's decision data keeps its strings in it.
#pragma once

#include <cstdint>

class Tools_StringPool {
 public:
  Tools_StringPool() = default;
  ~Tools_StringPool();
  Tools_StringPool(const Tools_StringPool&) = delete;
  Tools_StringPool& operator=(const Tools_StringPool&) = delete;

  // Reads the header word, the size n and n bytes at the load cursor. Host: bounded by the buffer's end;
  // false (and an empty pool) when the data is shorter than it says.
  bool Load(char** cursor, const char* end);
  bool ResizeBuffer(uint32_t size);
  void Flush() { m_Used = 0; }
  // The string at the offset, null at or past the bytes in use.
  const char* GetString(uint32_t offset) const;

  uint32_t m_Header = 0;
  uint32_t m_Capacity = 0;
  uint32_t m_Used = 0;
  char* m_pBuffer = nullptr;
};
