/*
 * Stores a string as one pointer and a flags word that packs its length, capacity, width, changed
 * mark and reference mode. The SetTo overloads end either in CopyFrom, which fills an owned buffer
 * obtained through Resize, or in Reference, which merely keeps the caller's pointer; the mode
 * decides between them. Whether the pointer may be freed or written follows from that mode, so
 * pointer, mode, length and capacity have to change together. The width conversions work in place
 * on owned text and leave references alone.
 */
#include "ui/IString.h"

#include <cstring>

#include "framework/MEMdyn.h"

namespace Interface {

CIString CIString::m_sStaticAlwaysEmpty;
CIString CIString::m_asStaticByReference[8];
uint32_t CIString::m_uiCurrentStaticByReference = 0;

namespace {

// Counts at most kMaxLength + 1 characters, so a text too long to hold is seen as such without
// walking all of it.
template <typename Char>
uint32_t BoundedLength(const Char* text) {
  uint32_t n = 0;
  while (n <= CIString::kMaxLength && text[n] != 0) ++n;
  return n;
}

uint32_t CountOf(const void* chars, bool wide) {
  return wide ? BoundedLength(static_cast<const char16_t*>(chars))
              : BoundedLength(static_cast<const char*>(chars));
}

}  // namespace

// Unlike BoundedLength this has no limit, so the text must be non-null and terminated.
uint32_t CIString::wcslen(const char16_t* text) {
  uint32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

uint32_t CIString::GetLength() {
  if (m_pChars == nullptr) return 0;
  // The owner of referenced characters may change them in place. With this flag the length is
  // counted again on each call and stored, capped at kMaxLength; otherwise the stored length is
  // trusted.
  if (IsAnExternalReference() && (m_ulFlags & kRecountReference) != 0) {
    uint32_t n = CountOf(m_pChars, IsWide());
    SetLength(n > kMaxLength ? kMaxLength : n);
  }
  return StoredLength();
}

// The changed flag is raised only if there was text to lose, so clearing an empty string causes no
// new push. Referenced characters are let go, never freed, and the mode stays as it was.
void CIString::Clear(int32_t bKeepBuffer) {
  if (!IsEmpty()) m_ulFlags |= kChanged;
  if (IsAnExternalReference()) {
    m_pChars = nullptr;
  } else if (m_pChars != nullptr) {
    if (bKeepBuffer != 0) {
      // Two bytes end the text in either width.
      std::memset(m_pChars, 0, 2);  // every owned buffer holds at least 4 bytes
    } else {
      _MEM_Free(m_pChars);
      m_pChars = nullptr;
      SetCapacity(0);
    }
  }
  SetLength(0);
  m_ulFlags &= ~kWide;
}

int32_t CIString::Resize(uint32_t nBytes, int32_t bKeep) {
  if (IsAnExternalReference()) return 0;
  if (nBytes == 0) {
    Clear(0);
    return 0;
  }
  if (nBytes >= kMaxBytes) return 0;
  // Capacity is kept in 4-byte units: 5 bytes become 8. A request for 8189 would round to 8192 and
  // is refused, so the largest buffer is 8188 bytes, or 8187 narrow and 4093 wide characters plus
  // the terminator.
  const uint32_t size = (nBytes + 3) & ~3u;
  if (size >= kMaxBytes) return 0;
  // A buffer that is already large enough is kept with its characters, even when bKeep is 0.
  if ((m_ulFlags & kAlwaysReallocate) == 0 && m_pChars != nullptr && GetCapacity() >= size) return 1;
  if (bKeep != 0 && m_pChars != nullptr) {
    void* grown = _MEM_p_Realloc(m_pChars, size);
    if (grown == nullptr) {
      // The old block is still ours: give it back rather than keep characters the flags no longer count.
      _MEM_Free(m_pChars);
      m_pChars = nullptr;
      SetLength(0);
      SetCapacity(0);
      return 0;
    }
    m_pChars = grown;
  } else {
    if (m_pChars != nullptr) {
      _MEM_Free(m_pChars);
      m_pChars = nullptr;
    }
    // Length and capacity are zeroed before allocating, so a failure leaves no count for a buffer
    // that is gone.
    SetLength(0);
    SetCapacity(0);
    m_pChars = _MEM_p_Alloc(size, "CIString");
    if (m_pChars == nullptr) return 0;
  }
  SetCapacity(size);
  return 1;
}

// The text must have its terminator right after length characters, as that is copied too. If the
// size is refused, an owned string keeps its old text.
void CIString::CopyFrom(const void* text, uint32_t length, bool wide) {
  // The outside pointer is dropped first, because Resize refuses references and nothing here may
  // free those characters.
  if (GetMode() == eMode_Referencing) {
    m_pChars = nullptr;
    SetMode(eMode_Undecided);
  }
  const uint32_t bytes = (length + 1) * (wide ? 2 : 1);
  const char* own = static_cast<const char*>(m_pChars);
  const char* from = static_cast<const char*>(text);
  if (own != nullptr && from >= own && from < own + GetCapacity()) {
    // Characters of the string's own buffer: copied into a new block before the old one goes.
    if (bytes >= kMaxBytes) return;
    const uint32_t size = (bytes + 3) & ~3u;
    void* block = _MEM_p_Alloc(size, "CIString");
    if (block == nullptr) return;
    std::memcpy(block, text, bytes);
    _MEM_Free(m_pChars);
    m_pChars = block;
    SetCapacity(size);
  } else {
    if (Resize(bytes, 0) == 0) return;
    std::memcpy(m_pChars, text, bytes);
  }
  SetLength(length);
  m_ulFlags = wide ? (m_ulFlags | kWide) : (m_ulFlags & ~kWide);
  m_ulFlags |= kChanged;
}

void CIString::SetTo(const char* text) {
  if (text == nullptr) {
    Clear(0);
    return;
  }
  if (GetMode() == eMode_AlwaysReference) {
    // Goes through the pointer overload, which stores the text's address. The local variable's own
    // address is not kept.
    SetTo(&text);
    return;
  }
  const uint32_t length = BoundedLength(text);
  // A text that is too long is ignored and the old contents stay.
  if (length > kMaxLength) return;
  CopyFrom(text, length, false);
}

void CIString::SetTo(const char16_t* text) {
  if (text == nullptr) {
    Clear(0);
    return;
  }
  if (GetMode() == eMode_AlwaysReference) {
    SetTo(&text);
    return;
  }
  const uint32_t length = BoundedLength(text);
  if (length > kMaxLength) return;
  CopyFrom(text, length, true);
}

void CIString::Reference(const void* text, bool wide) {
  // A text longer than the length field holds is refused, as a copy of it would be.
  const uint32_t length = CountOf(text, wide);
  if (length > kMaxLength) return;
  Clear(0);
  m_pChars = const_cast<void*>(text);
  m_ulFlags = wide ? (m_ulFlags | kWide) : (m_ulFlags & ~kWide);
  m_ulFlags |= kChanged;
  SetLength(length);
  // The always-reference mode is left as it is; an undecided string becomes a reference until a
  // copy is set.
  if (GetMode() == eMode_Undecided) SetMode(eMode_Referencing);
}

template <class C>
void CIString::SetToIndirect(const C* const* text, bool wide) {
  if (text == nullptr) {
    if (!IsEmpty()) Clear(0);
    return;
  }
  // Only addresses are compared. Setting the same pointer again neither raises the changed flag
  // nor recounts the length, even if the characters behind it differ.
  if (*text == m_pChars && *text != nullptr) return;
  if (*text == nullptr) {
    Clear(0);
    return;
  }
  // This cannot loop, since the direct overload comes back here only in the always-reference mode.
  if (GetMode() == eMode_NeverReference) {
    SetTo(*text);
    return;
  }
  Reference(*text, wide);
}

void CIString::SetTo(const char* const* text) { SetToIndirect(text, false); }

void CIString::SetTo(const char16_t* const* text) { SetToIndirect(text, true); }

// A referencing source passes on its outside pointer, while an owned text is copied unless this
// string always references. The case-sensitive flag is added from the source but never taken away.
void CIString::SetTo(CIString& source) {
  const void* chars = source.m_pChars;
  if (source.IsWide()) {
    const char16_t* text = static_cast<const char16_t*>(chars);
    if (source.IsAnExternalReference()) {
      SetTo(&text);
    } else {
      SetTo(text);
    }
  } else {
    const char* text = static_cast<const char*>(chars);
    if (source.IsAnExternalReference()) {
      SetTo(&text);
    } else {
      SetTo(text);
    }
  }
  m_ulFlags |= source.m_ulFlags & kCaseSensitive;
}

void CIString::SetTo(bool value) { SetTo(value ? "True" : "False"); }

void CIString::InstantiateReference() {
  if (!IsAnExternalReference() || GetMode() == eMode_AlwaysReference || IsEmpty()) return;
  const void* text = m_pChars;
  // IsEmpty above went through GetLength, so the stored length is already up to date.
  const uint32_t length = StoredLength();
  const bool wide = IsWide();
  // With the pointer cleared, CopyFrom sees no old buffer and does not free the outside
  // characters.
  m_pChars = nullptr;
  SetCapacity(0);
  SetMode(eMode_Undecided);
  CopyFrom(text, length, wide);
}

void CIString::AlwaysAnExternalReference() {
  if (GetMode() == eMode_AlwaysReference) return;
  // A current reference keeps its text. Owned text is dropped instead, since it would have no
  // outside owner.
  if (GetMode() == eMode_Referencing) {
    SetMode(eMode_AlwaysReference);
    return;
  }
  Clear(0);
  SetMode(eMode_AlwaysReference);
}

void CIString::NeverAnExternalReference() {
  if (GetMode() == eMode_NeverReference) return;
  if (IsAnExternalReference()) {
    if (IsEmpty()) {
      m_pChars = nullptr;
      SetLength(0);
    } else {
      // InstantiateReference does nothing in the always-reference mode, so the string first steps
      // down to plain referencing.
      SetMode(eMode_Referencing);
      InstantiateReference();
    }
  }
  SetMode(eMode_NeverReference);
}

// The same address counts as equal without a look at the characters, but null equals nothing, not
// even an empty string's null pointer. Either the flag or the argument makes the match exact;
// otherwise "Menu" equals "menu", with just a to z folded.
bool CIString::IsEqualTo(const char* text, int32_t bCaseSensitive) {
  if (text != nullptr && text == m_pChars) return true;
  if (text == nullptr || m_pChars == nullptr) return false;
  const uint32_t length = GetLength();
  if (BoundedLength(text) != length) return false;
  const bool exact = (m_ulFlags & kCaseSensitive) != 0 || bCaseSensitive != 0;
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t mine = IsWide() ? static_cast<const char16_t*>(m_pChars)[i]
                             : static_cast<unsigned char>(static_cast<const char*>(m_pChars)[i]);
    uint32_t theirs = static_cast<unsigned char>(text[i]);
    if (!exact) {
      mine = Upper(static_cast<char16_t>(mine));
      theirs = Upper(static_cast<char16_t>(theirs));
    }
    if (mine != theirs) return false;
  }
  return true;
}

bool CIString::ContainsWideCharacters() {
  if (!IsWide() || IsEmpty()) return false;
  const char16_t* units = static_cast<const char16_t*>(m_pChars);
  const uint32_t length = GetLength();
  for (uint32_t i = 0; i < length; ++i) {
    if (units[i] > 255) return true;
  }
  return false;
}

void CIString::ConvertToAscii() {
  if (IsAnExternalReference() || !IsWide() || IsEmpty()) return;
  const uint32_t length = StoredLength();
  const char16_t* units = static_cast<const char16_t*>(m_pChars);
  char* bytes = static_cast<char*>(m_pChars);
  // Narrow first, so a shrinking reallocation keeps every character.
  for (uint32_t i = 0; i <= length; ++i) bytes[i] = static_cast<char>(units[i] & 0xFF);
  if (Resize(length + 1, 1) == 0) return;
  m_ulFlags &= ~kWide;
}

void CIString::ConvertToWide() {
  if (IsAnExternalReference() || IsWide() || IsEmpty()) return;
  const uint32_t length = StoredLength();
  // Up to 4093 characters fit, as (4093 + 1) * 2 = 8188; a longer text stays narrow.
  if (Resize((length + 1) * 2, 1) == 0) return;
  const unsigned char* bytes = static_cast<const unsigned char*>(m_pChars);
  char16_t* units = static_cast<char16_t*>(m_pChars);
  // Runs backwards because unit i covers bytes 2i and 2i + 1. Going forward, unit 0 would
  // overwrite byte 1 before it was read.
  for (uint32_t i = length + 1; i-- > 0;) units[i] = bytes[i];
  m_ulFlags |= kWide;
}

const char* CIString::GetAsAscii(int32_t bConvert) {
  if (m_pChars == nullptr) return nullptr;
  if (!IsWide()) return static_cast<const char*>(m_pChars);
  if (bConvert == 0 || IsAnExternalReference()) return nullptr;
  if ((m_ulFlags & kNarrowingAllowed) == 0 && ContainsWideCharacters()) return nullptr;
  ConvertToAscii();
  // The width flag shows whether the conversion worked, since ConvertToAscii clears it as its last
  // step.
  return IsWide() ? nullptr : static_cast<const char*>(m_pChars);
}

const char16_t* CIString::GetAsWide(int32_t bConvert) {
  if (m_pChars == nullptr) return nullptr;
  if (IsWide()) return static_cast<const char16_t*>(m_pChars);
  if (bConvert == 0 || IsAnExternalReference()) return nullptr;
  ConvertToWide();
  return IsWide() ? static_cast<const char16_t*>(m_pChars) : nullptr;
}

CIString& CIString::StaticReference(const char* text) {
  // The index moves before use, so the first call takes slot 1, the eighth slot 0 and the ninth
  // slot 1 again. The text is not copied and must outlive the use of the returned string.
  m_uiCurrentStaticByReference = (m_uiCurrentStaticByReference + 1) % 8;
  CIString& ring = m_asStaticByReference[m_uiCurrentStaticByReference];
  ring.SetTo(&text);
  return ring;
}

CIString& CIString::StaticReference(const char16_t* text) {
  m_uiCurrentStaticByReference = (m_uiCurrentStaticByReference + 1) % 8;
  CIString& ring = m_asStaticByReference[m_uiCurrentStaticByReference];
  ring.SetTo(&text);
  return ring;
}

}  // namespace Interface
