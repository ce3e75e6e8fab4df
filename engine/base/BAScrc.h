// The engine's CRC-32 (reflected polynomial 0xEDB88320) with its process-wide instance. The register
// starts at 0xFFFFFFFF and is returned without the final inversion: the complement of the standard CRC-32.
// The script system and the animation graph hash names with it.
#pragma once

#include <cstdint>

class BAS_CRC32 {
 public:
  // Builds the table.
  BAS_CRC32();
  uint32_t Get_CRC(const void* data, uint32_t length) const;
  // The low `bits` bits of value in reverse order.
  static uint32_t Reflect(uint32_t value, char bits);

 private:
  void Init_CRC32_Table();
  uint32_t m_Table[256];
};

extern BAS_CRC32 BAS_g_CRC32;
