// Bounded byte readers and writers. Every file format is read field by field through these, in the
// format's stated byte order; no structure is ever copied from a file's bytes. A read that would pass
// the end sets a sticky error, yields zeros and reads nothing further, so a short file is a clear
// failure and never an out-of-bounds access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/host/byte_order.h"

namespace host {

// A reader has a byte order, chosen when it is made: U16(), U32() and the others read in it. The
// readers that name an order (U32(Endian::kBig)) are for formats that mix the two.
class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* begin, size_t size, Endian order = Endian::kLittle)
      : begin_(static_cast<const uint8_t*>(begin)), end_(begin_ + size), cur_(begin_), order_(order) {}
  ByteReader(const void* begin, const void* end, Endian order = Endian::kLittle)
      : ByteReader(begin,
                   static_cast<size_t>(static_cast<const uint8_t*>(end) - static_cast<const uint8_t*>(begin)),
                   order) {}

  Endian order() const { return order_; }

  bool ok() const { return ok_; }
  bool failed() const { return !ok_; }
  size_t offset() const { return static_cast<size_t>(cur_ - begin_); }
  size_t size() const { return static_cast<size_t>(end_ - begin_); }
  size_t remaining() const { return static_cast<size_t>(end_ - cur_); }
  const uint8_t* cursor() const { return cur_; }
  bool AtEnd() const { return cur_ == end_; }

  // Marks the reader failed; later reads yield zeros. For format checks found by the caller.
  void Fail() { ok_ = false; cur_ = end_; }

  // Moves the cursor to an absolute offset; past the end fails.
  bool Seek(size_t offset) {
    if (!ok_ || offset > size()) { Fail(); return false; }
    cur_ = begin_ + offset;
    return true;
  }
  bool Skip(size_t n) {
    if (!Need(n)) return false;
    cur_ += n;
    return true;
  }

  // True when n more bytes are there; otherwise the reader fails (for a record checked whole first).
  bool Has(size_t n) { return Need(n); }

  uint8_t U8() { return Read<1>(Endian::kLittle); }
  int8_t S8() { return static_cast<int8_t>(U8()); }
  uint16_t U16(Endian e) { return Read<2>(e); }
  uint32_t U32(Endian e) { return Read<4>(e); }
  uint64_t U64(Endian e) { return Read<8>(e); }
  int16_t S16(Endian e) { return static_cast<int16_t>(U16(e)); }
  int32_t S32(Endian e) { return static_cast<int32_t>(U32(e)); }
  int64_t S64(Endian e) { return static_cast<int64_t>(U64(e)); }
  float F32(Endian e) {
    uint32_t bits = U32(e);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  double F64(Endian e) {
    uint64_t bits = U64(e);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }

  uint16_t U16() { return U16(order_); }
  uint32_t U32() { return U32(order_); }
  uint64_t U64() { return U64(order_); }
  int16_t S16() { return S16(order_); }
  int32_t S32() { return S32(order_); }
  float F32() { return F32(order_); }
  double F64() { return F64(order_); }
  // n four-byte words in the reader's order (floats keep their bits), after one check of the room; on a
  // short read the destination is left as it was and the reader fails.
  bool Words(void* dst, size_t n) {
    if (!Need(4 * n)) return false;
    LoadWords(cur_, dst, n, order_);
    cur_ += 4 * n;
    return true;
  }

  // Copies n raw bytes; on a short read the destination is zeroed and the reader fails.
  bool Bytes(void* dst, size_t n) {
    if (!Need(n)) {
      if (n != 0 && dst != nullptr) std::memset(dst, 0, n);
      return false;
    }
    if (n != 0) std::memcpy(dst, cur_, n);
    cur_ += n;
    return true;
  }
  // A view of the next n bytes, empty on a short read.
  std::string_view View(size_t n) {
    if (!Need(n)) return {};
    std::string_view v(reinterpret_cast<const char*>(cur_), n);
    cur_ += n;
    return v;
  }
  // A string of exactly n bytes (embedded zeros kept).
  std::string String(size_t n) { return std::string(View(n)); }
  // A zero-terminated string; fails when no terminator lies before the end.
  std::string CString() {
    if (!ok_) return {};
    const void* nul = std::memchr(cur_, 0, remaining());
    if (nul == nullptr) { Fail(); return {}; }
    size_t n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - cur_);
    std::string s(reinterpret_cast<const char*>(cur_), n);
    cur_ += n + 1;
    return s;
  }

 private:
  bool Need(size_t n) {
    if (!ok_ || n > remaining()) { Fail(); return false; }
    return true;
  }
  template <size_t N>
  Word<N> Read(Endian e) {
    if (!Need(N)) return 0;
    const auto v = Load<N>(cur_, e);
    cur_ += N;
    return v;
  }

  const uint8_t* begin_ = nullptr;
  const uint8_t* end_ = nullptr;
  const uint8_t* cur_ = nullptr;
  bool ok_ = true;
  Endian order_ = Endian::kLittle;
};

// The numbers a writer puts, each in the order the call names: Derived supplies Put(value, bytes, order)
// and U8.
template <class Derived>
class ByteSink {
 public:
  void U16(uint16_t v, Endian e) { Self().Put(v, 2, e); }
  void U32(uint32_t v, Endian e) { Self().Put(v, 4, e); }
  void U64(uint64_t v, Endian e) { Self().Put(v, 8, e); }
  void F32(float f, Endian e) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(bits, e);
  }
  void F64(double d, Endian e) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    U64(bits, e);
  }
  void U16LE(uint16_t v) { U16(v, Endian::kLittle); }
  void U32LE(uint32_t v) { U32(v, Endian::kLittle); }
  void F32LE(float v) { F32(v, Endian::kLittle); }
  void U16BE(uint16_t v) { U16(v, Endian::kBig); }
  void U32BE(uint32_t v) { U32(v, Endian::kBig); }
  void F32BE(float v) { F32(v, Endian::kBig); }

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
};

// Writes into a fixed buffer; a write that would pass the end sets a sticky error and writes nothing.
class ByteWriter : public ByteSink<ByteWriter> {
 public:
  ByteWriter(void* begin, size_t size)
      : begin_(static_cast<uint8_t*>(begin)), end_(begin_ + size), cur_(begin_) {}

  bool ok() const { return ok_; }
  size_t offset() const { return static_cast<size_t>(cur_ - begin_); }
  size_t remaining() const { return static_cast<size_t>(end_ - cur_); }

  void U8(uint8_t v) { Put(v, 1, Endian::kLittle); }
  void Bytes(const void* src, size_t n) {
    if (!ok_ || n > remaining()) { ok_ = false; return; }
    if (n != 0) std::memcpy(cur_, src, n);
    cur_ += n;
  }

 private:
  friend class ByteSink<ByteWriter>;
  void Put(uint64_t v, size_t n, Endian e) {
    if (!ok_ || n > remaining()) { ok_ = false; return; }
    for (size_t i = 0; i < n; ++i) {
      size_t shift = e == Endian::kLittle ? i : n - 1 - i;
      cur_[i] = static_cast<uint8_t>(v >> (8 * shift));
    }
    cur_ += n;
  }

  uint8_t* begin_;
  uint8_t* end_;
  uint8_t* cur_;
  bool ok_ = true;
};

// Appends to a growable string: for the project's own writers (tools/) that make fixtures and files.
class ByteBuffer : public ByteSink<ByteBuffer> {
 public:
  void U8(uint8_t v) { data_.push_back(static_cast<char>(v)); }
  void Bytes(const void* src, size_t n) {
    if (n != 0) data_.append(static_cast<const char*>(src), n);  // an empty source may be null
  }
  void Str(std::string_view s) { data_.append(s); }
  // Overwrites 4 bytes at an earlier offset (sizes and offsets patched after the fact).
  void PatchU32(size_t at, uint32_t v, Endian e) {
    for (size_t i = 0; i < 4 && at + i < data_.size(); ++i) {
      size_t shift = e == Endian::kLittle ? i : 3 - i;
      data_[at + i] = static_cast<char>(v >> (8 * shift));
    }
  }
  void Pad(size_t alignment, uint8_t fill = 0) {
    while (alignment != 0 && data_.size() % alignment != 0) U8(fill);
  }
  size_t size() const { return data_.size(); }
  const std::string& data() const { return data_; }
  std::string& data() { return data_; }

 private:
  friend class ByteSink<ByteBuffer>;
  void Put(uint64_t v, size_t n, Endian e) {
    for (size_t i = 0; i < n; ++i) {
      size_t shift = e == Endian::kLittle ? i : n - 1 - i;
      U8(static_cast<uint8_t>(v >> (8 * shift)));
    }
  }
  std::string data_;
};

}  // namespace host
