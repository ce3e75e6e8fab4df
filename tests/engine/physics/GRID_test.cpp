/*
 * Checks grids of compressed cells from single blocks up to whole archive groups. OneBlock feeds
 * hand-written runs straight to the decoder, while GridArchive writes group, grid and cell files,
 * loads them through the archive and compares the decoded window with cells worked out here. The
 * parameterised tests give the grid parser cut and oversized files in both data forms. The form
 * flags and the grid registry are global, so the tests put the flags back and measure registry
 * counts against the count they started from.
 */
#include "engine/physics/GRID.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/MEMdyn.h"
#include "tests/engine/physics/col_fixture.h"
#include "tools/gridwriter.h"

namespace {

using tools::DataForm;

// Gives the cells the decoder should produce: a value whose low seven bits are zero becomes 0, and
// other values get the top bit set. So 0x80 gives 0 and 0x10 gives 0x90.
std::vector<uint8_t> Expected(const std::vector<uint8_t>& coded) {
  std::vector<uint8_t> out;
  for (uint8_t v : coded) out.push_back((v & 0x7F) == 0 ? 0 : static_cast<uint8_t>(v | 0x80));
  return out;
}

// A hand-made one-block grid over the given compressed bytes, outside any archive.
struct OneBlock {
  GRID_tdst_World_ g{};
  uint32_t table = 0;
  std::vector<uint8_t> cells;
  // The 0xEE fill stands out from decoded cells, so a decode that stops early must have cleared
  // the rest itself to pass.
  OneBlock(const std::string& file, uint8_t blockSize) : cells(blockSize * blockSize, 0xEE) {
    g.puc_Compressed = GRID_puc_LoadCompressed(file.data(), static_cast<uint32_t>(file.size()));
    g.pul_BlockTable = &table;
    g.puc_Cells = cells.data();
    g.w_BlocksAcross = g.w_BlocksDown = g.w_WindowAcross = g.w_WindowDown = 1;
    g.uc_BlockSize = blockSize;
  }
  ~OneBlock() { _MEM_Free(g.puc_Compressed); }
  bool Decode() { return GRI_UnCompress(&g, g.puc_Cells, 0, 0, 1, 1, g.uc_BlockSize); }
};

// Puts a four-byte little-endian length, which counts itself, before the runs: two run bytes give
// 6. Only the low byte is written, so the runs must stay within 251 bytes.
std::string Block(std::initializer_list<uint8_t> runs) {
  std::string s(4, '\0');
  const uint32_t n = static_cast<uint32_t>(runs.size() + 4);
  s[0] = static_cast<char>(n);
  for (uint8_t b : runs) s.push_back(static_cast<char>(b));
  return s;
}

TEST(GridCells, EveryRunFormDecodesAcrossRowsWithTheCellRule) {
  // Declared first, so it is destroyed after the OneBlock objects below, whose destructor calls
  // _MEM_Free.
  framework_test::FrameworkScope framework;
  struct Case {
    const char* name;
    std::string file;
    uint8_t blockSize;
    std::vector<uint8_t> cells;
    bool ok;
  };
  // 0xD0 is 0xC0 plus a count of 16, 0x80 takes its count from the next byte, and 0x40 from the
  // next two, low byte first: 00 01 is 256. On failure the cells decoded so far stay and the rest
  // are zero.
  const std::vector<Case> cases = {
      {"two-byte run of 16", Block({0xD0, 0x05}), 4, std::vector<uint8_t>(16, 0x85), true},
      {"single bytes then a run across rows", Block({0x01, 0x00, 0x3F, 0xC6, 0x80}), 3,
       {0x81, 0, 0xBF, 0, 0, 0, 0, 0, 0}, true},
      {"0x80 form", Block({0x80, 9, 0x07}), 3, std::vector<uint8_t>(9, 0x87), true},
      {"0x40 form", Block({0x40, 0x00, 0x01, 0x02}), 16, std::vector<uint8_t>(256, 0x82), true},
      {"empty file", "", 2, {0, 0, 0, 0}, false},
      {"runs end early", Block({0xC2, 0x03}), 2, {0x83, 0x83, 0, 0}, false},
      {"a command that names no run", Block({0x01, 0x55, 0x01, 0x01}), 2, {0x81, 0, 0, 0}, false},
      {"cut inside a long run", Block({0x40, 0x04}), 2, {0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneBlock b(c.file, c.blockSize);
    EXPECT_EQ(b.Decode(), c.ok);
    EXPECT_EQ(b.cells, c.cells);
  }
  OneBlock empty(Block({0xC4, 0x09}), 2);
  // The runs would decode to four cells of 0x89, so the zeros show that the empty marker wins over
  // the data and still counts as success.
  empty.table = GRID_Cul_EmptyBlock;
  EXPECT_TRUE(empty.Decode());
  EXPECT_EQ(empty.cells, std::vector<uint8_t>(4, 0));
  OneBlock beyond(Block({0xC4, 0x09}), 2);
  beyond.table = 3;
  EXPECT_FALSE(beyond.Decode());
  EXPECT_EQ(beyond.cells, std::vector<uint8_t>(4, 0));
}

class GridArchive : public col_test::ArchiveTest {
 protected:
  static constexpr uint32_t kGroup = 0x3000, kGridA = 0x3001, kGridB = 0x3002, kCellsA = 0x3003;
  static constexpr uint32_t kLink = 0x3004;

  // The parsers read the pre-built stream form while these flags are set; the archive is read without.
  void Form(DataForm form) {
    LOA_gb_SpeedMode = form == DataForm::kBinary ? 1 : 0;
    BIG_gi_ReadMode = form == DataForm::kBinary ? 2 : 0;
  }
  // Resets the flags even when a test leaves them in binary form or an assertion ends it early, so
  // the next test starts in script form.
  void TearDown() override {
    Form(DataForm::kScript);
    ArchiveTest::TearDown();
  }
  GRID_tdst_AllGrids_* LoadGroup() {
    void* group = nullptr;
    // The reference takes the address of the local pointer, so LOA_Resolve has to run before this
    // function returns and before the pointer is read.
    _LOA_MakeFileRef(kGroup, reinterpret_cast<uintptr_t*>(&group), GRID_ul_GridGroupCallback, LOA_C_MustExist);
    LOA_Resolve();
    return static_cast<GRID_tdst_AllGrids_*>(group);
  }
};

// A grid of 3 by 2 blocks of 2 x 2 cells with a 2 by 2 window, whose file places the window at block (1, 0):
// registration resets it to the first block. Block (1, 1) is empty.
TEST_F(GridArchive, AGroupLoadsItsGridsRegistersThemAndDecodesTheWindow) {
  std::vector<std::vector<uint8_t>> blocks;
  // Block 0 is 01 80 10 10 and decodes to 81 00 90 90, which covers a plain value, the zero rule
  // and a repeat.
  for (uint8_t b = 0; b < 6; ++b)
    blocks.push_back({static_cast<uint8_t>(b + 1), 0x80, static_cast<uint8_t>(0x10 + b), static_cast<uint8_t>(0x10 + b)});
  std::vector<uint32_t> offsets;
  const std::string cells = tools::CompressedGridFile(
      {&blocks[0], &blocks[1], &blocks[2], &blocks[3], nullptr, &blocks[5]}, &offsets);
  tools::GridDesc a;
  a.compressedKey = kCellsA;
  a.level = 12.5f;
  a.placement[0] = 1;
  a.placement[3] = 4;
  a.blocksAcross = 3;
  a.blocksDown = 2;
  a.windowAcross = a.windowDown = 2;
  a.offsetAcross = 1;
  a.blockSize = 2;
  a.blockTable = offsets;
  tools::GridDesc b = a;
  b.level = 600.0f;  // out of range: stored as 0
  b.compressedKey = 0x3999;  // missing: every block decodes as zeros
  // Of these five entries only the two .gri ones with a key count as grids. The link, the zero key
  // and the junk extension are passed over.
  Add(kGroup, tools::GridGroupFile({{kGridA, ".gri"}, {kLink, ".lkg"}, {0, ".gri"}, {kGridB, ".gri"}, {kGridA, "junk"}}));
  Add(kGridA, tools::WorldGridFile(a, DataForm::kScript));
  Add(kGridB, tools::WorldGridFile(b, DataForm::kScript));
  Add(kCellsA, cells);
  Open();

  GRID_tdst_AllGrids_* group = LoadGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(GRID_ul_GridCount(group), 2u);
  GRID_tdst_World_* ga = group->ppst_Grids[0];
  GRID_tdst_World_* gb = group->ppst_Grids[1];
  ASSERT_NE(ga, nullptr);
  ASSERT_NE(gb, nullptr);
  EXPECT_FLOAT_EQ(ga->af_Placement[0], 1.0f);
  EXPECT_FLOAT_EQ(ga->af_Placement[2], 12.5f);
  EXPECT_FLOAT_EQ(ga->af_Placement[4], 4.0f);
  EXPECT_FLOAT_EQ(gb->af_Placement[2], 0.0f);
  EXPECT_EQ(ga->w_WindowOffsetAcross, 1);

  const uint8_t before = GRID_guc_AllGrids_Count;
  GRID_AddAll(group);
  EXPECT_EQ(GRID_guc_AllGrids_Count, before + 2);
  EXPECT_EQ(ga->w_WindowOffsetAcross, 0);
  // The window is 4 x 4 cells: blocks (0,0) (1,0) over (0,1) and the empty (1,1).
  std::vector<uint8_t> want(16, 0);
  // Places a block's 2 x 2 cells in the window of four cells a row. For block (1, 0), row 1,
  // column 0, the index is (0 + 1) * 4 + 2 + 0 = 6.
  auto put = [&](int bi, int bj, const std::vector<uint8_t>& coded) {
    const std::vector<uint8_t> c = Expected(coded);
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 2; ++k) want[(bj * 2 + r) * 4 + bi * 2 + k] = c[r * 2 + k];
  };
  put(0, 0, blocks[0]);
  put(1, 0, blocks[1]);
  put(0, 1, blocks[3]);
  EXPECT_EQ(std::vector<uint8_t>(ga->puc_Cells, ga->puc_Cells + 16), want);
  EXPECT_EQ(std::vector<uint8_t>(gb->puc_Cells, gb->puc_Cells + 16), std::vector<uint8_t>(16, 0));

  void* held = group;
  GRI_DestroyAllGrids(&held);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(GRID_guc_AllGrids_Count, before);

  // The pre-built stream form of the same grid, parsed directly; its cell file comes from the archive.
  const std::string stream = tools::WorldGridFile(a, DataForm::kBinary);
  // Binary form is on for the parse alone. It has to be off again before LOA_Resolve, which reads
  // the cell file from the archive.
  Form(DataForm::kBinary);
  GRID_tdst_World_* direct = GRID_pst_LoadWorldGrid(stream.data(), static_cast<uint32_t>(stream.size()));
  Form(DataForm::kScript);
  ASSERT_NE(direct, nullptr);
  LOA_Resolve();
  // The file puts the window at offset 1, while `want` describes the first block, so the grid is
  // reset before its cells are compared.
  GRI_Reinit(direct);
  EXPECT_EQ(std::vector<uint8_t>(direct->puc_Cells, direct->puc_Cells + 16), want);
  GRI_Destroy(direct);
}

class GridLoad : public GridArchive, public ::testing::WithParamInterface<DataForm> {};

TEST_P(GridLoad, EveryCutOfAGridFileIsRefusedOrReadWithinIt) {
  tools::GridDesc d;
  d.blocksAcross = 2;
  d.blockTable = {0, GRID_Cul_EmptyBlock};
  const std::string file = tools::WorldGridFile(d, GetParam());
  Open();
  Form(GetParam());
  // Stops one byte short of the full file, so each prefix lacks something and must be refused.
  for (size_t n = 0; n < file.size(); ++n) {
    const std::string cut = file.substr(0, n);
    EXPECT_EQ(GRID_pst_LoadWorldGrid(cut.data(), static_cast<uint32_t>(n)), nullptr) << n;
  }
  // Windows of more cells than the bound; the second one's count wraps to 1,048,640 in 32 bits.
  const struct {
    int16_t blocks;
    uint8_t blockSize;
  } windows[] = {{30000, 255}, {16386, 4}};
  // The second window is 16386 * 4 = 65,544 cells a side, or 4,296,015,936 in all. The bound
  // therefore has to be tested on a product wider than 32 bits.
  for (const auto& w : windows) {
    tools::GridDesc huge = d;
    huge.windowAcross = huge.windowDown = w.blocks;
    huge.blockSize = w.blockSize;
    const std::string big = tools::WorldGridFile(huge, GetParam());
    EXPECT_EQ(GRID_pst_LoadWorldGrid(big.data(), static_cast<uint32_t>(big.size())), nullptr) << w.blocks;
  }
  tools::GridDesc negative = d;
  negative.blocksDown = -1;
  const std::string neg = tools::WorldGridFile(negative, GetParam());
  EXPECT_EQ(GRID_pst_LoadWorldGrid(neg.data(), static_cast<uint32_t>(neg.size())), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothForms, GridLoad, ::testing::Values(DataForm::kScript, DataForm::kBinary));

TEST(GridRegistry, HoldsAHundredAndDeletesByMovingTheLast) {
  std::vector<GRID_tdst_World_> grids(101);
  const uint8_t before = GRID_guc_AllGrids_Count;
  // Adding past the limit leaves the count at GRID_Cul_MaxGrids.
  for (auto& g : grids) GRID_Add(&g);
  EXPECT_EQ(GRID_guc_AllGrids_Count, GRID_Cul_MaxGrids);
  GRID_Del(&grids[100], 0);  // never registered: nothing happens
  EXPECT_EQ(GRID_guc_AllGrids_Count, GRID_Cul_MaxGrids);
  // Starting from an empty registry, grids[0] leaves slot 0, grids[99] moves from the last slot
  // into it, and slot 99 becomes null.
  GRID_Del(&grids[before], 0);
  EXPECT_EQ(GRID_gapst_AllGrids[before], &grids[GRID_Cul_MaxGrids - 1 - before]);
  EXPECT_EQ(GRID_gapst_AllGrids[GRID_Cul_MaxGrids - 1], nullptr);
  // Includes grids that are already out of the registry; deleting those changes nothing.
  for (auto& g : grids) GRID_Del(&g, 0);
  EXPECT_EQ(GRID_guc_AllGrids_Count, 0);
}

}  // namespace
