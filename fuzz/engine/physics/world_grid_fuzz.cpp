// Reads the input as world grid files: the first byte chooses the form (bit 0: the pre-built load stream
// form), the next two give the length n of a world grid record; the record follows and the rest is both a
// grid group file and the grid's compressed cell file. The grid's window is decoded at the first block
// and at the offset its file names, and block (0, 0) once more from the rest taken as a replacement.
#include <cstring>
#include <string>

#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/physics/GRID.h"
#include "framework/MEMdyn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool binary = (data[0] & 1) != 0;
  size_t n = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8;
  if (n > size - 3) n = size - 3;
  // Copies of exactly the files' bytes, so that a read past their end is seen.
  std::string record(reinterpret_cast<const char*>(data) + 3, n);
  // A window the loader accepts but of more than 65,536 cells is made smaller: each input zeroed up to
  // 52 MB for it, which cost more than everything else. Larger windows are still refused by the loader.
  const size_t window = binary ? 28 : 44;
  if (record.size() >= window + 9) {
    auto s16 = [&](size_t at) {
      return static_cast<int16_t>(static_cast<uint8_t>(record[at]) | static_cast<uint8_t>(record[at + 1]) << 8);
    };
    int16_t across = s16(window), down = s16(window + 2);
    auto block = static_cast<uint8_t>(record[window + 8]);
    auto cells = [&] { return int64_t{across} * block * down * block; };
    while (cells() > (int64_t{1} << 16) && cells() <= (int64_t{1} << 22)) {
      if (across > down) {
        across = static_cast<int16_t>(across / 2);
      } else if (down > 1) {
        down = static_cast<int16_t>(down / 2);
      } else {
        block = static_cast<uint8_t>(block / 2);
      }
    }
    record[window] = static_cast<char>(across & 0xFF);
    record[window + 1] = static_cast<char>(across >> 8 & 0xFF);
    record[window + 2] = static_cast<char>(down & 0xFF);
    record[window + 3] = static_cast<char>(down >> 8 & 0xFF);
    record[window + 8] = static_cast<char>(block);
  }
  const std::string rest(reinterpret_cast<const char*>(data) + 3 + n, size - 3 - n);
  LOA_gb_SpeedMode = binary ? 1 : 0;
  BIG_gi_ReadMode = binary ? 2 : 0;

  void* group = GRID_pst_LoadGridGroup(rest.data(), static_cast<uint32_t>(rest.size()));
  GRI_DestroyAllGrids(&group);

  GRID_tdst_World_* grid = GRID_pst_LoadWorldGrid(record.data(), static_cast<uint32_t>(record.size()));
  if (grid != nullptr) {
    grid->puc_Compressed = GRID_puc_LoadCompressed(rest.data(), static_cast<uint32_t>(rest.size()));
    const int16_t across = grid->w_WindowOffsetAcross, down = grid->w_WindowOffsetDown;
    GRID_Add(grid);
    GRI_Reinit(grid);
    grid->w_WindowOffsetAcross = across;
    grid->w_WindowOffsetDown = down;
    GRI_UnCompressReal(grid, grid->w_WindowAcross, grid->w_WindowDown);
    if (grid->ppuc_Replacements != nullptr && rest.size() >= 4) {
      auto* block = static_cast<uint8_t*>(_MEM_p_Alloc(static_cast<uint32_t>(rest.size()), "grid fuzz"));
      if (block != nullptr) {
        std::memcpy(block, rest.data(), rest.size());
        const uint32_t length = static_cast<uint32_t>(rest.size());
        std::memcpy(block, &length, 4);
        grid->ppuc_Replacements[0] = block;
        grid->w_WindowOffsetAcross = grid->w_WindowOffsetDown = 0;
        GRI_UnCompressReal(grid, 1, 1);
      }
    }
    GRID_Del(grid, 1);
  }
  LOA_ResetRing();
  LOA_gb_SpeedMode = 0;
  BIG_gi_ReadMode = 0;
  return 0;
}
