// The framework's string and buffer hashes: CRC-32, Bob Jenkins' lookup2 ("Dobbs") and Paul Hsieh's
// SuperFastHash ("Fast"). They name files in the asynchronous device's cache and in error reports.
#pragma once

#include <cstdint>

namespace Quor {

namespace Hash {

// Standard CRC-32 (ISO 3309 / IEEE 802.3) of the bytes of a zero-terminated text, the zero excluded.
template <int Bits>
uint32_t ComputeCRC(const char* text);
template <>
uint32_t ComputeCRC<32>(const char* text);

inline uint32_t CRC(const char* text) { return ComputeCRC<32>(text); }

// lookup2 with initial value 0; the 12-byte blocks are read as little-endian words.
uint32_t Dobbs(const unsigned char* data, uint32_t length);
// SuperFastHash, first form, 16-bit units read big-endian as on the console; 0 for no bytes.
uint32_t Fast(const unsigned char* data, uint32_t length);

}  // namespace Hash
}  // namespace Quor
