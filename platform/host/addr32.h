// A 32-bit address word: where a byte layout fixed by data (script variable buffers, file images patched
// in place) holds an address, it is kept in 32 bits. Every engine allocation lives in the memory banks
// below 2 GB and programs are not position-independent, so engine addresses fit; the conversion checks it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace host {

// Ends the process: an address that does not fit is a broken invariant, not a recoverable error.
[[noreturn]] inline void Addr32Overflow(uintptr_t address) {
  std::fprintf(stderr, "Addr32: address 0x%llx does not fit in 32 bits\n",
               static_cast<unsigned long long>(address));
  std::abort();
}

inline bool FitsAddr32(const void* p) { return reinterpret_cast<uintptr_t>(p) <= UINT32_MAX; }

template <typename T>
class Addr32 {
 public:
  Addr32() = default;
  explicit Addr32(T* p) { Set(p); }

  static Addr32 FromWord(uint32_t word) {
    Addr32 a;
    a.word_ = word;
    return a;
  }

  void Set(T* p) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (a > UINT32_MAX) Addr32Overflow(a);
    word_ = static_cast<uint32_t>(a);
  }
  T* Get() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(word_)); }
  uint32_t word() const { return word_; }

  Addr32& operator=(T* p) { Set(p); return *this; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return word_ != 0; }
  bool operator==(const Addr32& o) const { return word_ == o.word_; }

 private:
  uint32_t word_ = 0;
};

static_assert(sizeof(Addr32<int>) == 4, "an address word is 32 bits");

}  // namespace host
