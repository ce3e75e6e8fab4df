// The interface's string: 8-bit or wide (16-bit) characters, zero-terminated, either in a buffer of its
// own or referencing characters owned by somebody else, with a changed flag that tells layers when a
// text must be pushed to its movie again.
#pragma once

#include <cstdint>

namespace Interface {

class CIString {
 public:
  // Flags word.
  static constexpr uint32_t kNarrowingAllowed = 1u << 0;  // wide text may be narrowed despite units above 255
  static constexpr uint32_t kCaseSensitive = 1u << 1;
  static constexpr uint32_t kChanged = 1u << 2;
  static constexpr uint32_t kWide = 1u << 3;
  static constexpr uint32_t kAlwaysReallocate = 1u << 4;
  static constexpr uint32_t kRecountReference = 1u << 5;
  static constexpr uint32_t kModeShift = 6;
  static constexpr uint32_t kModeMask = 3u << kModeShift;
  static constexpr uint32_t kCapacityShift = 8;
  static constexpr uint32_t kCapacityMask = 0x7FFu << kCapacityShift;  // units of 4 bytes
  static constexpr uint32_t kLengthShift = 19;
  static constexpr uint32_t kLengthMask = 0x1FFFu << kLengthShift;
  static constexpr uint32_t kMaxLength = 8191;
  static constexpr uint32_t kMaxBytes = 8192;  // an owned buffer stays below this

  // Reference modes.
  enum eMode : uint32_t {
    eMode_Undecided = 0,
    eMode_Referencing = 1,  // currently references outside characters
    eMode_NeverReference = 2,
    eMode_AlwaysReference = 3,
  };

  CIString() = default;
  ~CIString() { Clear(0); }
  CIString(const CIString&) = delete;
  CIString& operator=(const CIString&) = delete;

  uint32_t GetLength();
  bool IsEmpty() { return GetLength() == 0; }
  bool IsAnExternalReference() const {
    return GetMode() == eMode_Referencing || GetMode() == eMode_AlwaysReference;
  }
  static uint32_t wcslen(const char16_t* text);

  void Clear(int32_t bKeepBuffer);
  // 1 when the owned buffer holds at least nBytes (rounded up to 4); 0 for a reference, for 0 bytes (the
  // string is cleared), for 8,192 bytes or more and when memory runs out.
  int32_t Resize(uint32_t nBytes, int32_t bKeep);

  // Copies (a reference in the always-reference mode).
  void SetTo(const char* text);
  void SetTo(const char16_t* text);
  // References the characters *text (a copy in the never-reference mode).
  void SetTo(const char* const* text);
  void SetTo(const char16_t* const* text);
  void SetTo(CIString& source);
  void SetTo(bool value);
  CIString& operator=(const char* const* text) {
    SetTo(text);
    return *this;
  }
  CIString& operator=(const char16_t* const* text) {
    SetTo(text);
    return *this;
  }

  void InstantiateReference();
  void AlwaysAnExternalReference();
  void NeverAnExternalReference();

  static char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
  static char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
  bool IsEqualTo(const char* text, int32_t bCaseSensitive);

  bool ContainsWideCharacters();
  void ConvertToAscii();
  void ConvertToWide();
  // The characters in the asked width; a string of the other width is converted in place when bConvert
  // is set, it is owned and (narrowing) nothing above 255 is lost or narrowing is allowed; else null.
  const char* GetAsAscii(int32_t bConvert);
  const char16_t* GetAsWide(int32_t bConvert);
  CIString* GetAsAsciiReference(int32_t bConvert) { return GetAsAscii(bConvert) != nullptr ? this : nullptr; }
  CIString* GetAsWideReference(int32_t bConvert) { return GetAsWide(bConvert) != nullptr ? this : nullptr; }

  // One of a ring of eight strings, set by reference; valid until eight further calls.
  static CIString& StaticReference(const char* text);
  static CIString& StaticReference(const char16_t* text);

  uint32_t GetFlags() const { return m_ulFlags; }
  void SetFlag(uint32_t flag, bool on) { m_ulFlags = on ? (m_ulFlags | flag) : (m_ulFlags & ~flag); }
  bool IsWide() const { return (m_ulFlags & kWide) != 0; }
  bool HasChanged() const { return (m_ulFlags & kChanged) != 0; }
  void ClearChanged() { m_ulFlags &= ~kChanged; }
  eMode GetMode() const { return static_cast<eMode>((m_ulFlags & kModeMask) >> kModeShift); }
  // Bytes of the owned buffer.
  uint32_t GetCapacity() const { return ((m_ulFlags & kCapacityMask) >> kCapacityShift) * 4; }
  const void* GetPointer() const { return m_pChars; }

  static CIString m_sStaticAlwaysEmpty;
  static CIString m_asStaticByReference[8];
  static uint32_t m_uiCurrentStaticByReference;

 private:
  void SetMode(eMode mode) {
    m_ulFlags = (m_ulFlags & ~kModeMask) | (static_cast<uint32_t>(mode) << kModeShift);
  }
  void SetLength(uint32_t length) { m_ulFlags = (m_ulFlags & ~kLengthMask) | (length << kLengthShift); }
  void SetCapacity(uint32_t bytes) {
    m_ulFlags = (m_ulFlags & ~kCapacityMask) | ((bytes / 4) << kCapacityShift);
  }
  uint32_t StoredLength() const { return (m_ulFlags & kLengthMask) >> kLengthShift; }
  void CopyFrom(const void* text, uint32_t length, bool wide);
  void Reference(const void* text, bool wide);
  // SetTo through a pointer to the text: a null pointer or text clears, the same text is kept.
  template <class C>
  void SetToIndirect(const C* const* text, bool wide);

  void* m_pChars = nullptr;
  uint32_t m_ulFlags = 0;
};

}  // namespace Interface
