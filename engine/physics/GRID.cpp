/*
 * Loads grids of one-byte cells from the archive, keeps them in a registry and decodes their
 * run-coded blocks. A grid's own file gives its sizes and a table of block offsets, while the
 * blocks sit in a second file attached through a file reference. GRID_AddAll registers a group's
 * grids and resets each one, which decodes its window into puc_Cells. That second file should be
 * in place by then, because without it blocks decode as empty. GRI_DestroyAllGrids unregisters the
 * grids before freeing them.
 */
#include "engine/physics/GRID.h"

#include <cstring>

#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/physics/COL_private.h"
#include "framework/MEMdyn.h"
#include "platform/host/bytes.h"

// The first GRID_guc_AllGrids_Count slots are in use, without gaps but in no lasting order.
GRID_tdst_World_* GRID_gapst_AllGrids[GRID_Cul_MaxGrids] = {};
uint8_t GRID_guc_AllGrids_Count = 0;
int32_t GRID_gi_Current = 0;
int32_t GRID_gi_Dest = 0;

namespace {

using col_detail::Zeroed;

constexpr unsigned kLogModule = 16;
constexpr int32_t kLogSeverity = 2;

void Refuse(const char* what) { LOG_Msg(kLogModule, kLogSeverity, "grid: damaged %s file refused", what); }

char* ReadFile(uint32_t key, uint32_t* length) {
  *length = 0;
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  return archive != nullptr ? archive->ReadFileTmp(key, length, true, false) : nullptr;
}

void Forget(const void* address) {
  // Callers do this before freeing, while the address still belongs to the object the manager
  // knows.
  if (address == nullptr) return;
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(address));
}

uint32_t BlockCount(const GRID_tdst_World_* g) {
  // Both sizes must be non-negative, as the loader checks before calling this; two 16-bit sizes
  // then cannot overflow the product.
  return static_cast<uint32_t>(g->w_BlocksAcross) * static_cast<uint32_t>(g->w_BlocksDown);
}
// In 64 bits, so that a large window (16,386 blocks of 4 cells each way) cannot wrap to a count under the
// bound and then be walked and written at its real size.
uint64_t WindowCells(const GRID_tdst_World_* g) {
  const uint64_t bs = g->uc_BlockSize;
  return static_cast<uint64_t>(g->w_WindowAcross) * bs * static_cast<uint64_t>(g->w_WindowDown) * bs;
}

void FreeReplacements(GRID_tdst_World_* g) {
  if (g->ppuc_Replacements == nullptr) return;
  for (uint32_t i = 0, n = BlockCount(g); i < n; ++i) {
    _MEM_Free(g->ppuc_Replacements[i]);
    // The slots are cleared because GRI_Reinit keeps the array and decodes from it straight
    // afterwards.
    g->ppuc_Replacements[i] = nullptr;
  }
}

void FreeGrid(GRID_tdst_World_* g) {
  // This must come first: the block pointers live in an array freed below, and their number comes
  // from the grid.
  FreeReplacements(g);
  Forget(g->puc_Compressed);
  _MEM_Free(g->puc_Compressed);
  _MEM_Free(g->pul_BlockTable);
  _MEM_Free(g->ppuc_Replacements);
  _MEM_Free(g->puc_Cells);
  _MEM_Free(g->pul_CellRecords);
  _MEM_Free(g);
}

// The low seven bits carry the value and the top bit marks a cell that is not empty: 0x05 becomes
// 0x85, while 0x00 and 0x80 both become 0.
uint8_t Cell(uint8_t v) { return (v & 0x7F) == 0 ? 0 : static_cast<uint8_t>(v | 0x80); }

}  // namespace

// ---- Parsers ----------------------------------------------------------------------------------------------

GRID_tdst_AllGrids_* GRID_pst_LoadGridGroup(const char* data, uint32_t length) {
  // Each entry is a 4-byte key and a 4-byte extension; a shorter tail is ignored, so 20 bytes give
  // two entries. Null data leads to an empty group, not to failure.
  const uint32_t entries = data != nullptr ? length / 8 : 0;
  // The entries that name a world grid, each into the next slot of the group's array.
  auto gridKey = [data](uint32_t e) -> uint32_t {
    host::ByteReader in(data + uint64_t{e} * 8, 8);
    const uint32_t key = in.U32();
    return std::memcmp(data + uint64_t{e} * 8 + 4, ".gri", 4) == 0 ? key : 0;
  };
  // Counting uses the same test as the filling pass below, so the array has exactly one slot for
  // each reference made.
  uint32_t grids = 0;
  for (uint32_t e = 0; e < entries; ++e)
    if (gridKey(e) != 0) ++grids;
  auto* group = static_cast<GRID_tdst_AllGrids_*>(Zeroed(sizeof(GRID_tdst_AllGrids_)));
  if (group == nullptr) return nullptr;
  if (grids != 0) {
    group->ppst_Grids = static_cast<GRID_tdst_World_**>(Zeroed(uint64_t{grids} * sizeof(GRID_tdst_World_*)));
    if (group->ppst_Grids == nullptr) {
      _MEM_Free(group);
      return nullptr;
    }
  }
  uint32_t slot = 0;
  for (uint32_t e = 0; e < entries; ++e) {
    const uint32_t key = gridKey(e);
    if (key == 0) continue;
    // The reference is given the slot's address, so the array must stay where it is.
    _LOA_MakeFileRef(key, reinterpret_cast<uintptr_t*>(&group->ppst_Grids[slot++]), GRID_ul_CallbackWorldGrid,
                     LOA_C_MustExist);
  }
  group->ul_Num = grids;
  return group;
}

GRID_tdst_World_* GRID_pst_LoadWorldGrid(const char* data, uint32_t length) {
  host::ByteReader in(data, data != nullptr ? length : 0);
  const bool binary = LOA_IsBinaryData();
  auto editor = [&](size_t bytes) {
    // These stretches exist only in data that is not binary; omitting a skip would shift each
    // later field.
    if (!binary) in.Skip(bytes);
  };
  auto* g = static_cast<GRID_tdst_World_*>(Zeroed(sizeof(GRID_tdst_World_)));
  if (g == nullptr) return nullptr;
  editor(8);
  const uint32_t compressedKey = in.U32();
  editor(8);
  const float level = in.F32();
  float placement[4];
  for (float& p : placement) p = in.F32();
  g->af_Placement[0] = placement[0];
  g->af_Placement[1] = placement[1];
  // A level outside -500 to 500 becomes 0, and so does a NaN, which fails both comparisons. It
  // lands between the two pairs of placement values although it is read before them.
  g->af_Placement[2] = level >= -500.0f && level <= 500.0f ? level : 0.0f;
  g->af_Placement[3] = placement[2];
  g->af_Placement[4] = placement[3];
  g->w_BlocksAcross = in.S16();
  g->w_BlocksDown = in.S16();
  g->w_WindowAcross = in.S16();
  g->w_WindowDown = in.S16();
  g->w_WindowOffsetAcross = in.S16();
  g->w_WindowOffsetDown = in.S16();
  g->uc_BlockSize = in.U8();
  editor(7);
  // The order matters: signs are tested before the sizes are multiplied. The last test requires 4
  // bytes per block, so 100 by 50 blocks need 20,000 bytes left before the table is allocated.
  bool ok = in.ok() && g->w_BlocksAcross >= 0 && g->w_BlocksDown >= 0 && g->w_WindowAcross >= 0 &&
            g->w_WindowDown >= 0 && WindowCells(g) <= GRID_Cul_MaxWindowCells &&
            uint64_t{BlockCount(g)} * 4 <= in.remaining();
  const uint32_t blocks = ok ? BlockCount(g) : 0;
  if (ok && blocks != 0) {
    g->pul_BlockTable = static_cast<uint32_t*>(Zeroed(uint64_t{blocks} * 4));
    g->ppuc_Replacements = static_cast<uint8_t**>(Zeroed(uint64_t{blocks} * sizeof(uint8_t*)));
    ok = g->pul_BlockTable != nullptr && g->ppuc_Replacements != nullptr;
    for (uint32_t b = 0; ok && b < blocks; ++b) g->pul_BlockTable[b] = in.U32();
  }
  const uint32_t cells = ok ? static_cast<uint32_t>(WindowCells(g)) : 0;
  if (ok && cells != 0) {
    g->puc_Cells = static_cast<uint8_t*>(Zeroed(cells));
    // Each cell has a record of 12 bytes, that is three words.
    g->pul_CellRecords = static_cast<uint32_t*>(Zeroed(uint64_t{cells} * 12));
    ok = g->puc_Cells != nullptr && g->pul_CellRecords != nullptr;
  }
  if (!ok || !in.ok()) {
    FreeGrid(g);
    Refuse("world grid");
    return nullptr;
  }
  GRID_gi_Current = 0;
  // Made only after the last point of failure, since it is given an address inside the grid that
  // FreeGrid would release.
  _LOA_MakeFileRef(compressedKey, reinterpret_cast<uintptr_t*>(&g->puc_Compressed),
                   GRID_ul_CallbackCompressedGrid, LOA_C_MustExist);
  return g;
}

uint8_t* GRID_puc_LoadCompressed(const char* data, uint32_t length) {
  if (data == nullptr) length = 0;
  // The buffer starts with the data size, which GRI_UnCompress uses as its bound. A 10-byte file
  // takes 14 bytes, and one of 2 bytes is padded with zeros to a size of 4. Null data still yields
  // a buffer.
  const uint32_t size = length < 4 ? 4 : length;
  if (size > 0xFFFFFFFFu - 4) return nullptr;
  auto* buffer = static_cast<uint8_t*>(Zeroed(uint64_t{size} + 4));
  if (buffer == nullptr) return nullptr;
  std::memcpy(buffer, &size, 4);
  if (length != 0) std::memcpy(buffer + 4, data, length);
  return buffer;
}

// ---- Load callbacks ---------------------------------------------------------------------------------------

uintptr_t GRID_ul_GridGroupCallback(uint32_t key) {
  uint32_t length = 0;
  const char* data = ReadFile(key, &length);
  // An unreadable file gives an empty group here, while the world grid callback returns 0.
  return reinterpret_cast<uintptr_t>(GRID_pst_LoadGridGroup(data, length));
}

uintptr_t GRID_ul_CallbackWorldGrid(uint32_t key) {
  uint32_t length = 0;
  const char* data = ReadFile(key, &length);
  return data != nullptr ? reinterpret_cast<uintptr_t>(GRID_pst_LoadWorldGrid(data, length)) : 0;
}

uintptr_t GRID_ul_CallbackCompressedGrid(uint32_t key) {
  uint32_t length = 0;
  const char* data = ReadFile(key, &length);
  return reinterpret_cast<uintptr_t>(GRID_puc_LoadCompressed(data, length));
}

// ---- Registry and lifetime --------------------------------------------------------------------------------

uint32_t GRID_ul_GridCount(const void* grids) {
  return grids != nullptr ? static_cast<const GRID_tdst_AllGrids_*>(grids)->ul_Num : 0;
}

void GRID_Add(GRID_tdst_World_* grid) {
  // When the registry is full the grid is left out without a message; its group still owns it. A
  // grid added twice would take two slots.
  if (grid == nullptr || GRID_guc_AllGrids_Count >= GRID_Cul_MaxGrids) return;
  GRID_gapst_AllGrids[GRID_guc_AllGrids_Count++] = grid;
}

void GRID_AddAll(void* grids) {
  auto* group = static_cast<GRID_tdst_AllGrids_*>(grids);
  if (group == nullptr || group->ppst_Grids == nullptr) return;
  for (uint32_t i = 0; i < group->ul_Num; ++i) {
    if (group->ppst_Grids[i] == nullptr) continue;
    GRID_Add(group->ppst_Grids[i]);
    GRI_Reinit(group->ppst_Grids[i]);
  }
}

void GRID_Del(GRID_tdst_World_* grid, int32_t destroy) {
  for (uint32_t i = 0; i < GRID_guc_AllGrids_Count; ++i) {
    if (GRID_gapst_AllGrids[i] != grid) continue;
    --GRID_guc_AllGrids_Count;
    // The last entry fills the gap: removing A from A, B, C leaves C, B.
    GRID_gapst_AllGrids[i] = GRID_gapst_AllGrids[GRID_guc_AllGrids_Count];
    GRID_gapst_AllGrids[GRID_guc_AllGrids_Count] = nullptr;
    if (destroy != 0) GRI_Destroy(grid);
    return;
  }
}

void GRI_DestroyAllGrids(void** grids) {
  if (grids == nullptr || *grids == nullptr) return;
  auto* group = static_cast<GRID_tdst_AllGrids_*>(*grids);
  for (uint32_t i = 0; group->ppst_Grids != nullptr && i < group->ul_Num; ++i) {
    GRID_tdst_World_* grid = group->ppst_Grids[i];
    if (grid == nullptr) continue;
    // A grid that was never registered (its world not merged, or the registry full) is destroyed too.
    GRID_Del(grid, 0);
    GRI_Destroy(grid);
  }
  _MEM_Free(group->ppst_Grids);
  Forget(group);
  _MEM_Free(group);
  *grids = nullptr;
}

void GRI_Destroy(GRID_tdst_World_* grid) {
  if (grid == nullptr) return;
  // GRID_Del or GRI_DestroyAllGrids should have removed the grid from the registry first, since
  // this does not touch it.
  Forget(grid);
  FreeGrid(grid);
}

void GRI_Reinit(void* grid) {
  auto* g = static_cast<GRID_tdst_World_*>(grid);
  if (g == nullptr) return;
  // Replacements take precedence when decoding, so they must be gone before the window is decoded
  // again. The window offsets read from the file are also reset to 0 here.
  FreeReplacements(g);
  g->w_WindowOffsetAcross = 0;
  g->w_WindowOffsetDown = 0;
  GRI_UnCompressReal(g, g->w_WindowAcross, g->w_WindowDown);
}

void GRI_UnCompressReal(GRID_tdst_World_* grid, int32_t across, int32_t down) {
  if (grid == nullptr || grid->puc_Cells == nullptr) return;
  // The counts are in blocks, not cells. A damaged block does not stop the others, as the result
  // is not looked at.
  for (int32_t j = 0; j < down; ++j)
    for (int32_t i = 0; i < across; ++i)
      GRI_UnCompress(grid, grid->puc_Cells, i, j, grid->w_BlocksAcross, grid->w_BlocksDown, grid->uc_BlockSize);
}

bool GRI_UnCompress(GRID_tdst_World_* grid, uint8_t* destination, int32_t i, int32_t j, int32_t blocksPerRow,
                    int32_t blocksPerColumn, int32_t blockSize) {
  if (grid == nullptr || destination == nullptr || blockSize <= 0 || i < 0 || j < 0) return false;
  // The destination decides the meaning of i and j: for the grid's own cells they count from the
  // window's offset, for another buffer from the grid's corner.
  const bool window = destination == grid->puc_Cells;
  uint32_t index;
  // Host: in the window, cells are laid out by the window's width, and a block beyond the window is not
  // written, so that no cell lands outside it.
  int32_t rowBlocks = blocksPerRow;
  if (window) {
    const int32_t bi = i + grid->w_WindowOffsetAcross, bj = j + grid->w_WindowOffsetDown;
    // A window block that falls outside the grid is no error, but its cells keep what they held.
    if (bi < 0 || bj < 0 || bi >= blocksPerRow || bj >= blocksPerColumn) return true;
    if (bi >= grid->w_BlocksAcross || bj >= grid->w_BlocksDown) return false;
    if (i >= grid->w_WindowAcross || j >= grid->w_WindowDown || blockSize != grid->uc_BlockSize) return false;
    index = static_cast<uint32_t>(bi) + static_cast<uint32_t>(grid->w_BlocksAcross) * static_cast<uint32_t>(bj);
    rowBlocks = grid->w_WindowAcross;
  } else {
    if (i >= blocksPerRow || j >= blocksPerColumn) return false;
    if (i >= grid->w_BlocksAcross || j >= grid->w_BlocksDown) return false;
    index = static_cast<uint32_t>(i) + static_cast<uint32_t>(grid->w_BlocksAcross) * static_cast<uint32_t>(j);
  }
  const uint32_t bs = static_cast<uint32_t>(blockSize);
  // With 3 blocks per row and a block size of 4 the stride is 12, so block (1, 2) starts at cell 4
  // + 2 * 4 * 12 = 100.
  const uint32_t stride = static_cast<uint32_t>(rowBlocks) * bs;
  uint8_t* first = destination + static_cast<uint64_t>(i) * bs + static_cast<uint64_t>(j) * bs * stride;

  // The coded block and its end.
  const uint8_t* run = nullptr;
  const uint8_t* end = nullptr;
  if (grid->ppuc_Replacements != nullptr && grid->ppuc_Replacements[index] != nullptr) {
    const uint8_t* block = grid->ppuc_Replacements[index];
    uint32_t size;
    std::memcpy(&size, block, 4);
    run = block + 4;
    // The stored size counts its own 4 bytes, so a size of 4 means a block without runs.
    end = block + (size < 4 ? 4 : size);
  } else if (grid->pul_BlockTable != nullptr && grid->pul_BlockTable[index] != GRID_Cul_EmptyBlock &&
             grid->puc_Compressed != nullptr) {
    uint32_t fileLength;
    std::memcpy(&fileLength, grid->puc_Compressed, 4);
    const uint8_t* file = grid->puc_Compressed + 4;
    const uint32_t offset = grid->pul_BlockTable[index];
    // The offset is compared before it is subtracted, so the unsigned difference cannot wrap. A
    // bad offset clears the block and reports failure.
    if (offset > fileLength || fileLength - offset < 4) {
      for (uint32_t r = 0; r < bs; ++r) std::memset(first + uint64_t{r} * stride, 0, bs);
      return false;
    }
    host::ByteReader word(file + offset, 4);
    const uint32_t size = word.U32();
    run = file + offset + 4;
    // An impossible block size falls back to the end of the file, which bounds the runs in either
    // case.
    end = file + offset + (size < 4 || size > fileLength - offset ? fileLength - offset : size);
  }

  // Runs continue across the block's rows until every row is filled.
  uint32_t row = 0, column = 0;
  bool ok = true;
  while (row < bs) {
    uint32_t count = 0;
    uint8_t value = 0;
    // A null run fills the rest with empty cells. This serves blocks without data and also each
    // failure below, which clears the pointer and goes round again.
    if (run == nullptr) {
      count = bs * bs;
    } else if (run >= end) {
      ok = false;
      run = nullptr;
      continue;
    } else {
      const uint8_t command = *run;
      const size_t left = static_cast<size_t>(end - run);
      // The command byte selects the run's form: a single cell, a 16-bit count, an 8-bit count or
      // a 6-bit count held in the command itself. The bytes C5 03 give five cells of 0x83, and 40
      // 00 01 02 give 256 cells of 0x82.
      if (command < 0x40) {
        count = 1;
        value = command;
        run += 1;
      } else if (command == 0x40) {
        if (left < 4) { ok = false; run = nullptr; continue; }
        count = host::Load<2>(run + 1, host::Endian::kLittle);
        value = run[3];
        run += 4;
      } else if (command == 0x80) {
        if (left < 3) { ok = false; run = nullptr; continue; }
        count = run[1];
        value = run[2];
        run += 3;
      } else if (command >= 0xC0) {
        if (left < 2) { ok = false; run = nullptr; continue; }
        count = command & 0x3Fu;
        value = run[1];
        run += 2;
      } else {
        // 0x41-0x7F and 0x81-0xBF name no run.
        ok = false;
        run = nullptr;
        continue;
      }
    }
    const uint8_t cell = Cell(value);
    while (count != 0 && row < bs) {
      // A run is cut at the row's end and goes on in the next row: with block size 4, column 3 and
      // count 6 it writes 1, 4 and 1 cells. Cells beyond the last row are dropped.
      const uint32_t n = count < bs - column ? count : bs - column;
      std::memset(first + uint64_t{row} * stride + column, cell, n);
      count -= n;
      column += n;
      if (column == bs) {
        column = 0;
        ++row;
      }
    }
  }
  return ok;
}
