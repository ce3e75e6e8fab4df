// The sound string and the string helpers of the sound engine.
#include "sound/engine/data/sndCString.h"

#include <cstring>

#include "sound/engine/internalquor.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace {
// Implements a string that owns one heap block, and the bounded copy, compare and number helpers
// used with it. Assignments go through CopyString and additions through Append; both reuse the
// block while it is large enough and otherwise fill a new one before freeing the old. A failed
// allocation leaves the string empty. Length is not stored but counted up to the terminator, so
// every change must end by writing one.
char* Allocate(uint32_t size) { return static_cast<char*>(RuloExt::Memory::Alloc(size, 0)); }
// Only A to Z are folded; other bytes compare as they are, whatever the locale.
int Lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
}  // namespace

sndCString::sndCString(const sndCString& other) {
  if (other.m_pBuffer != nullptr) CopyString(other.m_pBuffer, other.GetLength());
}

sndCString& sndCString::operator=(const sndCString& other) {
  if (this == &other) return *this;
  if (other.m_pBuffer != nullptr && other.m_pBuffer[0] != 0) {
    CopyString(other.m_pBuffer, other.GetLength());
  } else {
    FreeString();
  }
  return *this;
}

sndCString& sndCString::operator=(const char* text) {
  if (text == nullptr || text[0] == 0) {
    FreeString();
  } else {
    CopyString(text, static_cast<uint32_t>(std::strlen(text)));
  }
  return *this;
}

// m_ulCapacity keeps its old value here, so every test of it must first check m_pBuffer for null.
void sndCString::FreeString() {
  RuloExt::Memory::Free(m_pBuffer, 0);
  m_pBuffer = nullptr;
}

void sndCString::CopyString(const char* text, uint32_t length) {
  if (length == 0) {
    FreeString();
    return;
  }
  // strnlen looks at no more than length characters, so text needs no terminator after them. A
  // shorter text leaves the string unchanged.
  if (text == nullptr || strnlen(text, length) < length) return;
  // "en" takes a block of 3 bytes; "fr" then reuses it, while "deu" needs 4 and gets a new one.
  if (m_pBuffer == nullptr || m_ulCapacity < length + 1) {
    // The text may lie in the old block, so the new one is filled before the old one goes.
    char* block = Allocate(length + 1);
    if (block != nullptr) std::memcpy(block, text, length);
    FreeString();
    if (block == nullptr) return;
    m_pBuffer = block;
    m_ulCapacity = length + 1;
  } else {
    // memmove, because text may lie in this same block.
    std::memmove(m_pBuffer, text, length);
  }
  m_pBuffer[length] = 0;
}

void sndCString::Append(const char* text, uint32_t length) {
  if (text == nullptr || strnlen(text, length) < length) return;
  const uint32_t current = GetLength();
  if (m_pBuffer == nullptr || m_ulCapacity < current + length + 1) {
    char* block = Allocate(current + length + 1);
    if (block != nullptr) {
      std::memcpy(block, m_pBuffer != nullptr ? m_pBuffer : "", current);
      std::memcpy(block + current, text, length);
    }
    FreeString();
    if (block == nullptr) return;
    m_pBuffer = block;
    m_ulCapacity = current + length + 1;
  } else {
    std::memmove(m_pBuffer + current, text, length);
  }
  m_pBuffer[current + length] = 0;
}

sndCString& sndCString::operator+=(const sndCString& other) {
  if (this == &other) {
    const sndCString copy(other);
    Append(copy, copy.GetLength());
  } else {
    Append(other, other.GetLength());
  }
  return *this;
}

sndCString& sndCString::operator+=(char c) {
  // Adding the character 0 changes nothing: Append finds 0 characters where 1 is asked for.
  const char text[2] = {c, 0};
  Append(text, 1);
  return *this;
}

uint32_t sndCString::GetLength() const {
  return m_pBuffer != nullptr ? static_cast<uint32_t>(std::strlen(m_pBuffer)) : 0;
}

bool sndCString::operator<(const sndCString& other) const {
  return std::strcmp(*this, other) < 0;
}

bool sndCString::operator!=(const char* text) const {
  if (GetLength() == 0 || text == nullptr) return true;
  return std::strcmp(m_pBuffer, text) != 0;
}

int32_t sndCString::CompareNoCase(const char* text) const {
  const bool empty = GetLength() == 0;
  // An empty string equals only null; against "" it gives -1.
  if (empty && (text == nullptr || text[0] == 0)) return text == nullptr ? 0 : -1;
  if (empty) return -1;
  if (text == nullptr) return 1;
  return SND_fn_lStriCmp(m_pBuffer, text);
}

int32_t sndCString::Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t result = FormatV(format, arguments);
  va_end(arguments);
  return result;
}

int32_t sndCString::FormatV(const char* format, va_list arguments) {
  if (format == nullptr) return static_cast<int32_t>(0x80070057u);
  // 513 bytes hold 512 characters and the terminator.
  if (m_pBuffer == nullptr || m_ulCapacity < 513) {
    char* block = Allocate(513);
    FreeString();
    if (block == nullptr) return 0;
    m_pBuffer = block;
  }
  m_ulCapacity = 513;
  SndQuor::StrFormat::vsnprintf(m_pBuffer, 513, format, arguments);
  m_pBuffer[512] = 0;
  return 0;
}

void SND_fn_vStrncpy(char* destination, const char* source, uint32_t size) {
  if (size == 0) return;
  std::strncpy(destination, source, size);
  // strncpy writes no terminator when the source fills the buffer, so the last byte is always set.
  destination[size - 1] = 0;
}

// Unlike strncat, size is the whole destination buffer: with size 8 and "data/" in it, 2 more
// characters fit.
void SND_fn_vStrncat(char* destination, const char* source, uint32_t size) {
  size_t length = strnlen(destination, size);
  if (length + 1 >= size) return;
  while (*source != 0 && length + 1 < size) destination[length++] = *source++;
  destination[length] = 0;
}

int32_t SND_fn_lStriCmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The unsigned cast makes bytes above 127 sort after ASCII instead of turning negative.
    const int ca = Lower(static_cast<unsigned char>(*a));
    const int cb = Lower(static_cast<unsigned char>(*b));
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
}

// Reads an optional minus and then digits up to the first other character: "-12x" gives -12, " 5"
// gives 0. The unsigned arithmetic wraps on overflow, where signed arithmetic would be undefined.
int32_t SND_fn_lStringToLong(const char* text) {
  if (text == nullptr || text[0] == 0) return 0;
  const bool negative = text[0] == '-';
  uint32_t value = 0;
  for (const char* p = text + (negative ? 1 : 0); *p >= '0' && *p <= '9'; ++p) {
    value = value * 10u + static_cast<uint32_t>(*p - '0');
  }
  return static_cast<int32_t>(negative ? 0u - value : value);
}
