// The sound engine's own string (file, directory, language and package names, map keys), its block
// taken from the memory service; and the float interval that picks wave markers inside a time window.
#pragma once

#include <cstdarg>
#include <cstdint>

class sndCString {
 public:
  sndCString() = default;
  sndCString(const char* text) { *this = text; }  // NOLINT: built from texts like the C string it holds
  sndCString(const sndCString& other);
  ~sndCString() { FreeString(); }

  sndCString& operator=(const sndCString& other);
  sndCString& operator=(const char* text);
  sndCString& operator=(char* text) { return *this = static_cast<const char*>(text); }

  void FreeString();
  // The first length characters of text; nothing when text is null or shorter. Length 0 empties.
  void CopyString(const char* text, uint32_t length);
  void Append(const char* text, uint32_t length);
  sndCString& operator+=(const sndCString& other);
  sndCString& operator+=(char c);

  operator const char*() const { return m_pBuffer != nullptr ? m_pBuffer : ""; }  // NOLINT
  const char* c_str() const { return *this; }
  uint32_t GetLength() const;
  uint32_t GetCapacity() const { return m_ulCapacity; }
  bool HasBuffer() const { return m_pBuffer != nullptr; }

  bool operator<(const sndCString& other) const;
  bool operator!=(const char* text) const;
  int32_t CompareNoCase(const char* text) const;

  // 0, or 0x80070057 for a null format. Results longer than 512 characters are cut.
  int32_t Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int32_t FormatV(const char* format, va_list arguments);

 private:
  char* m_pBuffer = nullptr;
  uint32_t m_ulCapacity = 0;
};

enum tdeIntervalState : int32_t {
  INTERVAL_CLOSED = 1,
  INTERVAL_OPEN = 2,
  INTERVAL_LEFT_OPEN = 3,
  INTERVAL_RIGHT_OPEN = 4,
};

class CInterval {
 public:
  CInterval(float low, float high, tdeIntervalState state, int32_t& valid)
      : m_low(low), m_high(high), m_state(state) {
    valid = low > high ? 0 : 1;
  }
  bool IsLeftOpened() const { return m_state == INTERVAL_OPEN || m_state == INTERVAL_LEFT_OPEN; }
  bool IsRightOpened() const { return m_state == INTERVAL_OPEN || m_state == INTERVAL_RIGHT_OPEN; }
  // Comparisons are false for a NaN, so a NaN is never inside.
  bool IsInside(float x) const {
    const bool aboveLow = IsLeftOpened() ? x > m_low : x >= m_low;
    const bool belowHigh = IsRightOpened() ? x < m_high : x <= m_high;
    return aboveLow && belowHigh;
  }

 private:
  float m_low;
  float m_high;
  tdeIntervalState m_state;
};

void SND_fn_vStrncpy(char* destination, const char* source, uint32_t size);
void SND_fn_vStrncat(char* destination, const char* source, uint32_t size);
int32_t SND_fn_lStriCmp(const char* a, const char* b);
int32_t SND_fn_lStringToLong(const char* text);
