// The kit's allocator, reference counting and strings.
#include <cstdlib>
#include <cstring>

#include "platform/flash/gfx.h"

namespace {

// Fallback allocator behind g_pAllocator until SetAllocator installs another. A zero size is
// raised to one byte, because malloc(0) and realloc(p, 0) may return null, and the code here takes
// null as a failed allocation.
class GDefaultAllocator final : public GAllocator {
 public:
  void* Alloc(size_t size) override { return std::malloc(size ? size : 1); }
  void Free(void* p) override { std::free(p); }
  void* Realloc(void* p, size_t size) override { return std::realloc(p, size ? size : 1); }
  const GAllocatorStats* GetStats() const override { return nullptr; }
};

GDefaultAllocator g_DefaultAllocator;
GAllocator* g_pAllocator = &g_DefaultAllocator;

void DefaultAddRef(GRefCountBaseImpl* object) { ++object->RefCount; }
// The last release deletes the object, so a caller must not touch it afterwards.
void DefaultRelease(GRefCountBaseImpl* object, unsigned int) {
  if (--object->RefCount == 0) delete object;
}

}  // namespace

const GRefCountImpl GRefCountBaseImpl::DefaultRefCountImpl = {DefaultAddRef, DefaultRelease};
GRefCountBaseImpl::GRefCountBaseImpl() : m_pRefCountImpl(&DefaultRefCountImpl) {}

void (*gs_pfnPlaySoundEventFunction)(int) = nullptr;
int GFx_Compile_with_GFC_BUILD_DEBUG = 1;

// Over-allocates, rounds up past room for one pointer, and stores the block's real start just
// below the address it returns. With 8-byte pointers, align 32 and a block at 0x1000, 0x1000 + 8 +
// 31 rounds down to 0x1020 and the start is kept at 0x1018. An alignment that is not a power of
// two, or a size that would overflow the sum, gives null.
void* GAllocator::AllocAligned(size_t size, size_t align) {
  if (align < sizeof(void*)) align = sizeof(void*);
  if ((align & (align - 1)) != 0 || size > SIZE_MAX - align - sizeof(void*)) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(Alloc(size + align + sizeof(void*)));
  if (!block) return nullptr;
  uintptr_t aligned =
      (reinterpret_cast<uintptr_t>(block) + sizeof(void*) + align - 1) & ~(uintptr_t(align) - 1);
  std::memcpy(reinterpret_cast<void*>(aligned - sizeof(void*)), &block, sizeof(void*));
  return reinterpret_cast<void*>(aligned);
}

// p must come from AllocAligned, since the block's start is read from the bytes just below it.
void GAllocator::FreeAligned(void* p) {
  if (!p) return;
  void* block;
  std::memcpy(&block, static_cast<uint8_t*>(p) - sizeof(void*), sizeof(void*));
  Free(block);
}

// Blocks are freed through the allocator current at that time, so a switch has to come while no
// block of the previous one is still held. Null brings back the default.
void GMemory::SetAllocator(GAllocator* allocator) {
  g_pAllocator = allocator ? allocator : &g_DefaultAllocator;
}
GAllocator* GMemory::GetAllocator() { return g_pAllocator; }
void* GMemory::Alloc(size_t size) { return g_pAllocator->Alloc(size); }
void* GMemory::Realloc(void* p, size_t size) { return g_pAllocator->Realloc(p, size); }
void GMemory::Free(void* p) {
  if (p) g_pAllocator->Free(p);
}
void* GMemory::AllocAligned(size_t size, size_t align) { return g_pAllocator->AllocAligned(size, align); }
void GMemory::FreeAligned(void* p) { g_pAllocator->FreeAligned(p); }

// ---- GFxString -----------------------------------------------------------------------------------------

GFxString::GFxString(const char* text) { Assign(text, text ? std::strlen(text) : 0); }
GFxString::GFxString(const char* text, size_t length) { Assign(text, length); }
GFxString::GFxString(const GFxString& other) { Assign(other.m_pData, other.m_Length); }
GFxString& GFxString::operator=(const GFxString& other) {
  if (this != &other) {
    GMemory::Free(m_pData);
    m_pData = nullptr;
    m_Length = 0;
    Assign(other.m_pData, other.m_Length);
  }
  return *this;
}
GFxString::~GFxString() { GMemory::Free(m_pData); }

// Overwrites m_pData without freeing it, so operator= frees and clears first. A failed allocation
// returns before the length is set, which is how SetVariable notices it.
void GFxString::Assign(const char* text, size_t length) {
  if (!text || length == 0) return;
  m_pData = static_cast<char*>(GMemory::Alloc(length + 1));
  if (!m_pData) return;
  std::memcpy(m_pData, text, length);
  m_pData[length] = 0;
  m_Length = length;
}

bool GFxString::operator==(const GFxString& other) const {
  return m_Length == other.m_Length && std::memcmp(ToCStr(), other.ToCStr(), m_Length) == 0;
}

// Multiplies by 33 and XORs, from the last byte to the first. Seed 0 and bytes {1, 2} give 2, then
// 66 ^ 1 = 67.
size_t GFxString::BernsteinHashFunction(const void* data, size_t size, size_t seed) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  size_t h = seed;
  while (size > 0) {
    --size;
    h = ((h << 5) + h) ^ bytes[size];
  }
  return h;
}

GFxString GFxString::FromWide(const char16_t* text) {
  size_t units = 0;
  while (text && text[units]) ++units;
  // Three bytes a unit are enough: a single unit needs at most three, and a surrogate pair makes
  // four out of two units.
  char* out = static_cast<char*>(GMemory::Alloc(units * 3 + 1));
  if (!out) return GFxString();
  size_t n = 0;
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    if (c < 0x80) {
      out[n++] = char(c);
    } else if (c < 0x800) {
      out[n++] = char(0xC0 | (c >> 6));
      out[n++] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out[n++] = char(0xE0 | (c >> 12));
      out[n++] = char(0x80 | ((c >> 6) & 0x3F));
      out[n++] = char(0x80 | (c & 0x3F));
    } else {
      out[n++] = char(0xF0 | (c >> 18));
      out[n++] = char(0x80 | ((c >> 12) & 0x3F));
      out[n++] = char(0x80 | ((c >> 6) & 0x3F));
      out[n++] = char(0x80 | (c & 0x3F));
    }
  }
  GFxString s(out, n);
  GMemory::Free(out);
  return s;
}

// ---- GFxWStringBuffer ----------------------------------------------------------------------------------

GFxWStringBuffer::~GFxWStringBuffer() { GMemory::Free(m_pText); }

// The copy is finished before the old text is freed, so text may point into this buffer, and a
// failed allocation keeps the old contents.
void GFxWStringBuffer::SetString(const char16_t* text, size_t length) {
  char16_t* copy = static_cast<char16_t*>(GMemory::Alloc((length + 1) * sizeof(char16_t)));
  if (!copy) return;
  if (length) std::memcpy(copy, text, length * sizeof(char16_t));
  copy[length] = 0;
  GMemory::Free(m_pText);
  m_pText = copy;
  m_Length = length;
}

void GFxWStringBuffer::SetString(const char16_t* text) {
  size_t n = 0;
  while (text && text[n]) ++n;
  SetString(text, n);
}

void GFxWStringBuffer::SetUTF8(const char* text) {
  size_t bytes = text ? std::strlen(text) : 0;
  // Each pass of the loop uses at least one byte and writes at most two units, so the output fits.
  char16_t* out = static_cast<char16_t*>(GMemory::Alloc((bytes * 2 + 1) * sizeof(char16_t)));
  if (!out) return;
  size_t n = 0;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
  for (size_t i = 0; i < bytes;) {
    uint32_t c = s[i];
    size_t extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && c < 0xC0) extra = 0, c = 0xFFFD;
    if (extra) {
      c &= (0x3F >> extra);
      if (i + extra >= bytes) {
        c = 0xFFFD;  // cut short at the end
        extra = bytes - i - 1;
      } else {
        for (size_t k = 1; k <= extra; ++k) {
          if ((s[i + k] & 0xC0) != 0x80) {
            c = 0xFFFD;
            // Skips just the good continuation bytes, so the byte that broke the sequence is read
            // again as a new character: E2 82 41 gives U+FFFD and then A.
            extra = k - 1;
            break;
          }
          c = (c << 6) | (s[i + k] & 0x3F);
        }
      }
    }
    i += extra + 1;
    if (c >= 0x10000 && c < 0x110000) {
      c -= 0x10000;
      out[n++] = char16_t(0xD800 + (c >> 10));
      out[n++] = char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out[n++] = char16_t(c < 0x110000 ? c : 0xFFFD);
    }
  }
  out[n] = 0;
  GMemory::Free(m_pText);
  m_pText = out;
  m_Length = n;
}

void GFxLog::LogMessage(unsigned messageType, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogMessageVarg(messageType, format, args);
  va_end(args);
}
