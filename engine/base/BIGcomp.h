// Blocks of the archive's load streams. A block is its decompressed size D (0 marks the end block, which
// has nothing more), a stored word (bits 0-30 the stored size S, bit 31 double compression) and S bytes:
// stored as they are when S equals D, else one LZO1X stream, or with bit 31 an LZO1X stream whose output
// (at most 0x20000 bytes) is itself the LZO1X stream of the D bytes.
#pragma once

#include <cstdint>

constexpr uint32_t BIGcomp_Cul_BlockHeaderSize = 8;
// The largest block (header and stored bytes) and the largest decompressed size the reader accepts.
constexpr uint32_t BIGcomp_Cul_MaxBlockSize = 0x40000;
constexpr uint32_t BIGcomp_Cul_MaxDecompressedSize = 0x100000;
// The intermediate buffer of a double-compressed block.
constexpr uint32_t BIGcomp_Cul_IntermediateSize = 0x20000;
constexpr uint32_t BIGcomp_Cul_DoubleFlag = 0x80000000u;

enum BIGcomp_tden_Status_ : int32_t {
  BIGcomp_Status_More = 0,     // stopped at a block that is incomplete or does not fit the room
  BIGcomp_Status_End = 1,      // reached the end block
  BIGcomp_Status_Damaged = -1  // a block's sizes are impossible or its data does not decompress exactly
};

struct BIGcomp_tdst_DecompressParams_ {
  const uint8_t* p_Source;  // first block to decode
  uint8_t* p_Destination;   // where its bytes go
  uint32_t ul_Total;        // on return: decompressed bytes written
  int32_t i_Status;         // on return: a BIGcomp_tden_Status_
};

uint32_t BIGcomp_ui_Read32(const void* bytes);

// True when the whole block (8 + S bytes) lies within the available bytes from its start.
bool BIGcomp_CheckBlock(const uint8_t* block, uint32_t available);
// True when the room holds the block's D bytes.
bool BIGcomp_CheckBuffer(const uint8_t* block, uint32_t room);
// True when the block's sizes can be served at all: S at most D, 8 + S within the block limit and D
// within the window. A block that fails this never completes, so the reader stops on it.
bool BIGcomp_IsBlockSane(const uint8_t* block);

// Decodes every complete block before end whose D fits the room, appending to the destination. Returns
// the first block not handled (just past the end block's 4 bytes once it is met).
const uint8_t* BIGcomp_DecodeAllAvailableBlocks(BIGcomp_tdst_DecompressParams_* params, const uint8_t* end,
                                                uint32_t room);

// One or two LZO1X passes by the stored word's flag, into exactly `expected` bytes. Returns 1 on
// success with the length written, 0 when the data is damaged.
int32_t s_DbleDecompression(const uint8_t* source, uint32_t storedWord, uint8_t* destination,
                            uint32_t expected, uint32_t* length);
