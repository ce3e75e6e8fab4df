// Load-stream block decoding over liblzo2's bounded decompressor. The console's reader trusted its data;
// here every size is checked and every decompression must produce exactly the size the block declares.
#include "engine/base/BIGcomp.h"

#include <lzo/lzo1x.h>

#include <cstring>

#include "framework/MEMdyn.h"
#include "platform/host/bytes.h"

namespace {

bool LzoReady() {
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

// Decompresses into exactly `expected` bytes; anything else is damage.
bool Lzo(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t expected) {
  if (!LzoReady()) return false;
  lzo_uint out = expected;
  int r = lzo1x_decompress_safe(src, srcLen, dst, &out, nullptr);
  return r == LZO_E_OK && out == expected;
}

}  // namespace

uint32_t BIGcomp_ui_Read32(const void* bytes) { return host::ByteReader(bytes, 4).U32(); }

bool BIGcomp_CheckBlock(const uint8_t* block, uint32_t available) {
  if (available < 4) return false;
  if (BIGcomp_ui_Read32(block) == 0) return true;  // the end block is its 4 bytes
  if (available < BIGcomp_Cul_BlockHeaderSize) return false;
  uint32_t stored = BIGcomp_ui_Read32(block + 4) & ~BIGcomp_Cul_DoubleFlag;
  return static_cast<uint64_t>(BIGcomp_Cul_BlockHeaderSize) + stored <= available;
}

bool BIGcomp_CheckBuffer(const uint8_t* block, uint32_t room) { return BIGcomp_ui_Read32(block) <= room; }

bool BIGcomp_IsBlockSane(const uint8_t* block) {
  uint32_t d = BIGcomp_ui_Read32(block);
  if (d == 0) return true;
  uint32_t word = BIGcomp_ui_Read32(block + 4);
  uint32_t s = word & ~BIGcomp_Cul_DoubleFlag;
  if (d > BIGcomp_Cul_MaxDecompressedSize || s > d) return false;
  if (s == d && (word & BIGcomp_Cul_DoubleFlag) != 0) return false;
  return static_cast<uint64_t>(BIGcomp_Cul_BlockHeaderSize) + s <= BIGcomp_Cul_MaxBlockSize;
}

int32_t s_DbleDecompression(const uint8_t* source, uint32_t storedWord, uint8_t* destination,
                            uint32_t expected, uint32_t* length) {
  uint32_t stored = storedWord & ~BIGcomp_Cul_DoubleFlag;
  *length = 0;
  if ((storedWord & BIGcomp_Cul_DoubleFlag) == 0) {
    if (!Lzo(source, stored, destination, expected)) return 0;
    *length = expected;
    return 1;
  }
  // The intermediate stream's size is not stored: decompress it with the buffer as the bound.
  if (!LzoReady()) return 0;
  uint8_t* scratch = static_cast<uint8_t*>(_MEM_p_Alloc(BIGcomp_Cul_IntermediateSize, nullptr));
  if (scratch == nullptr) return 0;
  lzo_uint mid = BIGcomp_Cul_IntermediateSize;
  bool ok = lzo1x_decompress_safe(source, stored, scratch, &mid, nullptr) == LZO_E_OK &&
            Lzo(scratch, static_cast<uint32_t>(mid), destination, expected);
  _MEM_Free(scratch);
  if (!ok) return 0;
  *length = expected;
  return 1;
}

const uint8_t* BIGcomp_DecodeAllAvailableBlocks(BIGcomp_tdst_DecompressParams_* params, const uint8_t* end,
                                                uint32_t room) {
  const uint8_t* src = params->p_Source;
  params->ul_Total = 0;
  params->i_Status = BIGcomp_Status_More;
  while (src < end && BIGcomp_CheckBlock(src, static_cast<uint32_t>(end - src))) {
    uint32_t d = BIGcomp_ui_Read32(src);
    if (d == 0) {
      params->i_Status = BIGcomp_Status_End;
      return src + 4;
    }
    if (!BIGcomp_IsBlockSane(src)) {
      params->i_Status = BIGcomp_Status_Damaged;
      return src;
    }
    if (!BIGcomp_CheckBuffer(src, room)) break;
    uint32_t word = BIGcomp_ui_Read32(src + 4);
    uint32_t s = word & ~BIGcomp_Cul_DoubleFlag;
    const uint8_t* data = src + BIGcomp_Cul_BlockHeaderSize;
    if (s == d) {
      std::memcpy(params->p_Destination, data, d);
    } else {
      uint32_t got = 0;
      if (!s_DbleDecompression(data, word, params->p_Destination, d, &got)) {
        params->i_Status = BIGcomp_Status_Damaged;
        return src;
      }
    }
    params->p_Destination += d;
    params->ul_Total += d;
    room -= d;
    src = data + s;
  }
  // A block that can never complete (its header claims more than a block may hold) is damage too.
  if (src < end && static_cast<uint32_t>(end - src) >= BIGcomp_Cul_BlockHeaderSize &&
      !BIGcomp_IsBlockSane(src))
    params->i_Status = BIGcomp_Status_Damaged;
  return src;
}
