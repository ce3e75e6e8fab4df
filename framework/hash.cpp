// CRC-32, lookup2 and SuperFastHash. Byte order is fixed, not the host's: the hashes name cache files
// and error reports and must give the console's values.
#include "framework/hash.h"

#include <cstdint>

#include "platform/host/byte_order.h"

namespace Quor {

namespace Private {
namespace {
// Computes three hashes that keep no state between calls, so a result depends only on the input
// bytes and their length. The CRC runs text through tables built at compile time, one byte or one
// word at a time. The two buffer hashes consume fixed-size blocks, fold in the leftover bytes
// through a switch and finish with a last mixing step.
struct CrcTables {
  uint32_t t[4][256];
};

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // One step per bit with the reflected polynomial. Entry 128 shifts right seven times to 1, and
    // the eighth step turns it into 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    tables.t[0][i] = c;
  }
  for (int n = 1; n < 4; ++n) {
    for (uint32_t i = 0; i < 256; ++i) {
      // Table n holds the effect of a byte followed by n zero bytes, so each table is the one
      // before it advanced by one byte.
      tables.t[n][i] = (tables.t[n - 1][i] >> 8) ^ tables.t[0][tables.t[n - 1][i] & 0xFFu];
    }
  }
  return tables;
}

// The four tables of the reflected CRC-32 for four-bytes-at-a-time processing.
constexpr CrcTables CRC_CCITT_FAST = MakeCrcTables();
}  // namespace
}  // namespace Private

namespace Hash {

// The text must not be null. Starting from all ones and inverting at the end gives 0 for an empty
// text.
template <>
uint32_t ComputeCRC<32>(const char* text) {
  const auto& t = Private::CRC_CCITT_FAST.t;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  uint32_t crc = 0xFFFFFFFFu;
  // Single bytes up to a four-byte boundary, so that the word loop reads aligned addresses.
  while ((reinterpret_cast<uintptr_t>(p) & 3u) != 0 && *p != 0) {
    crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFFu];
  }
  // Whole words until the one holding the ending zero; its bytes are read one at a time so that
  // nothing past the zero is touched.
  while (p[0] != 0 && p[1] != 0 && p[2] != 0 && p[3] != 0) {
    const uint32_t word = crc ^ host::Load<4>(p, host::Endian::kLittle);
    // The first byte in memory is the low one and has three more bytes after it, so it goes
    // through table 3; the last goes through table 0.
    crc = t[3][word & 0xFFu] ^ t[2][(word >> 8) & 0xFFu] ^ t[1][(word >> 16) & 0xFFu] ^ t[0][word >> 24];
    p += 4;
  }
  while (*p != 0) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFFu];
  return ~crc;
}

namespace {
// clang-format off
inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  // Each line uses the results of the one before, and the arithmetic wraps at 32 bits. Changing
  // the order or a shift changes every hash.
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}
// clang-format on

inline uint32_t Le32(const unsigned char* k) { return host::Load<4>(k, host::Endian::kLittle); }

inline uint32_t Be16(const unsigned char* k) { return host::Load<2>(k, host::Endian::kBig); }
}  // namespace

uint32_t Dobbs(const unsigned char* k, uint32_t length) {
  uint32_t a = 0x9E3779B9u;
  uint32_t b = 0x9E3779B9u;
  uint32_t c = 0;
  uint32_t len = length;
  while (len >= 12) {
    a += Le32(k);
    b += Le32(k + 4);
    c += Le32(k + 8);
    Mix(a, b, c);
    k += 12;
    len -= 12;
  }
  // The length takes the low byte of c, which is why the tail bytes below enter c from bit 8
  // upwards.
  c += length;
  // Each case falls into the next. With 5 bytes left, k[4] goes into b, then k[3] down to k[0]
  // fill a.
  switch (len) {
    case 11:
      c += uint32_t{k[10]} << 24;
      [[fallthrough]];
    case 10:
      c += uint32_t{k[9]} << 16;
      [[fallthrough]];
    case 9:
      c += uint32_t{k[8]} << 8;
      [[fallthrough]];
    case 8:
      b += uint32_t{k[7]} << 24;
      [[fallthrough]];
    case 7:
      b += uint32_t{k[6]} << 16;
      [[fallthrough]];
    case 6:
      b += uint32_t{k[5]} << 8;
      [[fallthrough]];
    case 5:
      b += k[4];
      [[fallthrough]];
    case 4:
      a += uint32_t{k[3]} << 24;
      [[fallthrough]];
    case 3:
      a += uint32_t{k[2]} << 16;
      [[fallthrough]];
    case 2:
      a += uint32_t{k[1]} << 8;
      [[fallthrough]];
    case 1:
      a += k[0];
      break;
    default:
      break;
  }
  // Runs even when no bytes are left, so an empty key is mixed too and its pointer is never read.
  Mix(a, b, c);
  return c;
}

uint32_t Fast(const unsigned char* data, uint32_t length) {
  if (length == 0 || data == nullptr) return 0;
  uint32_t hash = length;
  const uint32_t rem = length & 3u;
  // Four bytes a round: a length of 7 makes one round and leaves 3 bytes for the switch.
  for (uint32_t n = length >> 2; n > 0; --n) {
    hash += Be16(data);
    const uint32_t tmp = (Be16(data + 2) << 11) ^ hash;
    hash = (hash << 16) ^ tmp;
    data += 4;
    hash += hash >> 11;
  }
  switch (rem) {
    case 3:
      hash += Be16(data);
      hash ^= hash << 16;
      // The byte is widened unsigned; sign extension would change the hash for bytes from 0x80 up.
      hash ^= uint32_t{data[2]} << 18;
      hash += hash >> 11;
      break;
    case 2:
      hash += Be16(data);
      hash ^= hash << 11;
      hash += hash >> 17;
      break;
    case 1:
      hash += data[0];
      hash ^= hash << 10;
      hash += hash >> 1;
      break;
    default:
      break;
  }
  // Spreads the last bytes read over the whole word; without it they would affect few of the bits.
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 2;
  hash += hash >> 15;
  hash ^= hash << 10;
  return hash;
}

}  // namespace Hash
}  // namespace Quor
