// CRC-32 table and register.
#include "engine/base/BAScrc.h"

BAS_CRC32 BAS_g_CRC32;

BAS_CRC32::BAS_CRC32() { Init_CRC32_Table(); }

uint32_t BAS_CRC32::Reflect(uint32_t value, char bits) {
  uint32_t out = 0;
  for (int i = 0; i < bits; ++i) {
    if (value & 1u) out |= 1u << (bits - 1 - i);
    value >>= 1;
  }
  return out;
}

void BAS_CRC32::Init_CRC32_Table() {
  for (uint32_t i = 0; i < 256; ++i) {
    // The polynomial is in its unreflected form, so index and result are reflected around the
    // shifts: entry 128 starts as 0x01000000, becomes 0x04C11DB7 and is stored as 0xEDB88320.
    uint32_t w = Reflect(i, 8) << 24;
    for (int k = 0; k < 8; ++k) w = (w & 0x80000000u) ? (w << 1) ^ 0x04C11DB7u : (w << 1);
    m_Table[i] = Reflect(w, 32);
  }
}

uint32_t BAS_CRC32::Get_CRC(const void* data, uint32_t length) const {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  // Data of length 0 returns this start value.
  uint32_t crc = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < length; ++i) crc = (crc >> 8) ^ m_Table[(crc ^ p[i]) & 0xFF];
  return crc;
}
