// The archive file format and the open archive: round trips of every form the writer makes, and damaged
// archives that must fail cleanly.
#include "engine/base/BIGfat.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "archive_fixture.h"
#include "base_environment.h"
#include "framework/MEMdyn.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/host/settings.h"

using tools::BigWriter;

namespace {

// Tests build an archive in memory with BigWriter and open its bytes under a file name. A read
// that gives null shows up as the text "<null>" in the comparisons.
class BIGfatTest : public ArchiveTest {};

TEST_F(BIGfatTest, Version42HasNoExtendedHeaderAndItsDefaultKeysAreZero) {
  BigWriter w(42);
  w.SetUniverseKey(0x3D000001);
  w.AddFile(0x11, "hello");
  BFArchive* a = Open("v42.bf", w.Build());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetUniverseKey(), 0x3D000001u);
  EXPECT_EQ(a->GetHeader().ul_ArchiveId, 0u);
  // Copies the default keys of the opened archive into globals, which is why the globals are
  // checked only after this call.
  BIG_InitDefaultKeys();
  EXPECT_EQ(BinFileVersionTagKey, 0u);
  EXPECT_EQ(BinFileLoadingTextureNorm, 0u);
  EXPECT_EQ(Read(a, 0x11), "hello");
  // The call above set this global to 0. It is put back because later tests store their version
  // tag file under 0xFC000003.
  BinFileVersionTagKey = 0xFC000003u;
}

TEST_F(BIGfatTest, ExtendedHeaderGivesArchiveIdAndTenDefaultKeys) {
  BigWriter w(43);
  w.SetArchiveId(77);
  // Each slot gets its own number, so a mix-up shows: slot 0 is the version tag key, slot 5 ends
  // in 105 and slot 9 in 109.
  for (uint32_t i = 0; i < 10; ++i) w.SetDefaultKey(i, 0x0E000100 + i);
  w.AddFile(0x22, "data");
  BFArchive* a = Open("v43.bf", w.Build());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetHeader().ul_ArchiveId, 77u);
  BIG_InitDefaultKeys();
  EXPECT_EQ(BinFileVersionTagKey, 0x0E000100u);
  EXPECT_EQ(Big_C_GMatKey, 0x0E000105u);
  EXPECT_EQ(BinFileLoadingTextureNorm, 0x0E000109u);
  EXPECT_EQ(Read(a, 0x22), "data");
  BinFileVersionTagKey = 0xFC000003u;
}

TEST_F(BIGfatTest, ChainedTablesEmptyTablesAndEmptyEntriesBuildOneMap) {
  BigWriter w(43);
  w.SetEntriesPerTable(3);
  // File k holds k copies of one letter, so key 3 reads "ddd" and both a wrong position and a
  // wrong length are noticed.
  for (uint32_t k = 1; k <= 10; ++k) w.AddFile(k, std::string(k, static_cast<char>('a' + k)));
  w.AddEmptyTable();
  w.AddEmptyEntry();
  w.AddFile(0x99, "last");
  BFArchive* a = Open("chain.bf", w.Build());
  ASSERT_NE(a, nullptr);
  // Ten files plus the last one; the empty table and the empty entry add nothing.
  EXPECT_EQ(a->GetFileCount(), 11u);
  for (uint32_t k = 1; k <= 10; ++k) EXPECT_EQ(Read(a, k), std::string(k, static_cast<char>('a' + k)));
  EXPECT_EQ(Read(a, 0x99), "last");
  EXPECT_FALSE(a->IsFilePresent(0xFFFFFFFFu));
}

TEST_F(BIGfatTest, RepeatedKeyTakesTheLaterEntry) {
  BigWriter w;
  // Two entries fill a table, so the third file lands in the second one and the repeat crosses a
  // table boundary.
  w.SetEntriesPerTable(2);
  w.AddFile(5, "first");
  w.AddFile(6, "other");
  w.AddFile(5, "second");  // in the next table
  BFArchive* a = Open("repeat.bf", w.Build());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Read(a, 5), "second");
}

TEST_F(BIGfatTest, BranchFilesChooseByPlatform) {
  BigWriter w;
  w.AddFile(0x100, "entry0");
  w.AddFile(0x107, "entry7");
  // The list index is the platform number, and this build reads index 7.
  w.AddBranch(0x1, {0x100, 0, 0, 0, 0, 0, 0, 0x107});  // eight entries: platform 7 has its own
  w.AddBranch(0x2, {0x100, 0x101});                    // short table: entry 0
  w.AddBranch(0x3, {0x100, 0, 0, 0, 0, 0, 0, 0});      // platform entry 0: falls back to entry 0
  w.AddBranch(0x4, {0, 0, 0, 0, 0, 0, 0, 0});          // no key at all: the file does not exist here
  BFArchive* a = Open("branch.bf", w.Build());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Read(a, 0x1), "entry7");
  EXPECT_EQ(Read(a, 0x2), "entry0");
  EXPECT_EQ(Read(a, 0x3), "entry0");
  uint32_t len = 99;
  EXPECT_NE(a->ReadFileTmp(0x4, &len, true, false), nullptr);  // the branch table, length 0
  EXPECT_EQ(len, 0u);
  // The version that hands over ownership returns null for a file without content, where the
  // shared-buffer version returns a pointer and length 0.
  EXPECT_EQ(a->ReadFileTmpMustFree(0x4, &len, true, false), nullptr);
  EXPECT_EQ(len, 0u);
  // Not followed: the branch table itself, bit 31 removed from the length.
  EXPECT_EQ(Read(a, 0x2, false).size(), 16u);
  // Two keys take 16 bytes, so each entry of a branch table is 8 bytes long.
  EXPECT_EQ(a->GetFileLength(0x2), 16u);
  char* owned = a->ReadFileTmpMustFree(0x1, &len, true, false);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(std::string(owned, len), "entry7");
  // The buffer has one zero byte past the reported length, so text can be used as a C string.
  EXPECT_EQ(owned[len], 0);
  // The caller owns this buffer and must return it to the framework's allocator.
  _MEM_Free(owned);
}

TEST_F(BIGfatTest, BranchChainsStopAtDepthEight) {
  BigWriter w;
  w.AddBranch(1, {2});
  w.AddBranch(2, {1});  // a loop
  // Keys 10 to 16 each point to the next number, and 17 is the file.
  for (uint32_t k = 10; k < 17; ++k) w.AddBranch(k, {k + 1});
  w.AddFile(17, "deep");  // seven branches then the file: within the limit
  // Keys 20 to 27 make eight branches, one more than the chain above, so the file at 28 is not
  // reached.
  for (uint32_t k = 20; k < 28; ++k) w.AddBranch(k, {k + 1});
  w.AddFile(28, "too deep");
  BFArchive* a = Open("loop.bf", w.Build());
  ASSERT_NE(a, nullptr);
  // The loop has no file at its end and gives null once the depth limit is met.
  EXPECT_EQ(Read(a, 1), "<null>");
  EXPECT_EQ(Read(a, 10), "deep");
  EXPECT_EQ(Read(a, 20), "<null>");
}

TEST_F(BIGfatTest, InFileHeadersAreStrippedOnRequest) {
  BigWriter w;
  w.AddFile(1, tools::InFileHeader(1) + "payload");
  w.AddFile(2, tools::InFileHeader(3) + "xyz");
  w.AddFile(3, std::string("\x01\0\0\0\0\0\0\0", 8));  // a header with no closing record
  // The length is passed because the bytes contain zeros; without it the string would end after
  // the first byte.
  w.AddFile(4, "");
  BFArchive* a = Open("hdr.bf", w.Build());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Read(a, 1, true, true), "payload");
  EXPECT_EQ(Read(a, 2, true, true), "xyz");
  // Unstripped, the file has 8 header bytes and the 7 of "payload".
  EXPECT_EQ(Read(a, 1, true, false).size(), 15u);
  EXPECT_EQ(Read(a, 3, true, true), "<null>");
  uint32_t len = 9;
  char* owned = a->ReadFileTmpMustFree(2, &len, true, true);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(std::string(owned, len), "xyz");
  EXPECT_EQ(owned[3], 0);
  _MEM_Free(owned);
  // An empty file reads as an empty, terminated buffer, and as null when it must be freed.
  char* p = a->ReadFileTmp(4, &len, true, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(a->ReadFileTmpMustFree(4, &len, true, true), nullptr);
}

TEST_F(BIGfatTest, MissingKeyAndFileLargerThanTheSharedBufferReadAsNullWithLengthZero) {
  BigWriter w;
  w.AddFile(1, std::string(2000, 'x'));
  BFArchive* a = Open("big.bf", w.Build());
  ASSERT_NE(a, nullptr);
  // Starts at a value other than 0, so the check shows that a failed read writes the length.
  uint32_t len = 5;
  EXPECT_EQ(a->ReadFileTmp(0x77, &len, true, false), nullptr);
  EXPECT_EQ(len, 0u);
  // Only the stated size is lowered, which makes the 2000-byte file too large for the shared
  // buffer. Its length can still be asked for.
  BIG_gi_GlobalBufferSize = 1000;
  len = 5;
  EXPECT_EQ(a->ReadFileTmp(1, &len, true, false), nullptr);
  EXPECT_EQ(len, 0u);  // the console reported the length of a read it did not make
  EXPECT_EQ(a->GetFileLength(1), 2000u);
}

TEST_F(BIGfatTest, SpecialFilesAreReadAtOpening) {
  BigWriter w;
  // The keys are written in descending order and GetWOLKeys must return them in that order,
  // unsorted.
  w.AddFile(BinFileWOLInfoKey,
            tools::WolInfoFile({{0x3000, {1, 2, 3}, "level one"}, {0x1000, {}, std::string(40, 'n')}}));
  w.AddFile(BinFileSizeKey, tools::StreamSizesFile({{0x50, 1234}, {0x20, 99}}));
  w.AddFile(0xFC000003u, tools::VersionTagFile("build 17"));
  BFArchive* a = Open("special.bf", w.Build());
  ASSERT_NE(a, nullptr);
  const WOLInfo* info = a->GetWOLInfo(0x3000);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->ul_NbKeys, 3u);
  EXPECT_EQ(info->pul_Keys[2], 3u);
  EXPECT_STREQ(info->sz_Name, "level one");
  ASSERT_NE(a->GetWOLInfo(0x1000), nullptr);
  // The 40-character name is cut to 31 characters and still terminated.
  EXPECT_EQ(std::strlen(a->GetWOLInfo(0x1000)->sz_Name), 31u);
  EXPECT_EQ(a->GetWOLKeys(), (std::vector<uint32_t>{0x3000, 0x1000}));
  // The manager returns the archive's own record and not a copy, so the pointers are equal.
  EXPECT_EQ(manager_->GetWOLInfo(0x3000), info);
  EXPECT_EQ(a->GetStreamSize(0x50), 1234u);
  EXPECT_EQ(a->GetStreamSize(0x20), 99u);
  // A stream without an entry gives all bits set, which keeps it apart from a real size.
  EXPECT_EQ(a->GetStreamSize(0x21), 0xFFFFFFFFu);
  EXPECT_STREQ(BIG_gsz_VersionTag, "build 17");
}

TEST_F(BIGfatTest, ShortVersionTagLeavesTheTagEmpty) {
  BigWriter w;
  w.AddFile(0xFC000003u, tools::VersionTagFile("short", 255));
  // Old text is placed here first, so the empty result proves that opening resets the tag.
  std::strcpy(BIG_gsz_VersionTag, "old");
  ASSERT_NE(Open("tag.bf", w.Build()), nullptr);
  EXPECT_STREQ(BIG_gsz_VersionTag, "");
}

TEST_F(BIGfatTest, DamagedArchivesFailToOpen) {
  BigWriter w(43);
  // Five files at two per table need three tables, so there is a chain to damage.
  w.SetEntriesPerTable(2);
  for (uint32_t k = 1; k <= 5; ++k) w.AddFile(k, "abc");
  const std::string good = w.Build();
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string badMagic = good;
  badMagic[0] = 'C';
  std::string manyTables = good;
  manyTables[36] = '\x7F';
  std::string badChain = good;
  // The first table descriptor starts at byte 88 and its next-table position at 12 bytes into it.
  // With 0x10 in the lowest byte and 0x70 in the highest, the position is at least 0x70000000, far
  // beyond the file.
  badChain[88 + 12] = '\x10';  // first descriptor's next-table position, far off
  badChain[88 + 15] = '\x70';
  std::string shortEntries = good;
  shortEntries[88] = '\x50';  // first table claims 80 entries
  std::vector<Case> cases = {{"empty", ""},
                             {"short header", good.substr(0, 40)},
                             {"short extended header", good.substr(0, 60)},
                             {"bad magic", badMagic},
                             {"table count beyond the file", manyTables},
                             {"chain past the end", badChain},
                             {"entries past the end", shortEntries},
                             {"cut in the tables", good.substr(0, 120)}};
  int i = 0;
  for (const Case& c : cases) {
    std::string name = "bad" + std::to_string(i++) + ".bf";
    EXPECT_EQ(Open(name, c.bytes), nullptr) << c.what;
  }
  // A failed open must not leave an archive registered or chosen as the default.
  EXPECT_EQ(manager_->GetArchiveCount(), 0u);
  EXPECT_EQ(manager_->GetDefaultBF(), nullptr);
}

TEST_F(BIGfatTest, FileWhoseLengthPassesTheEndReadsAsNull) {
  BigWriter w;
  // The entry claims 5000 bytes but only four are stored. Opening still succeeds, and the fault
  // shows up when the file is read.
  w.AddRawFile(1, 5000, "tiny");
  BFArchive* a = Open("cut.bf", w.Build());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Read(a, 1), "<null>");
  uint32_t len = 3;
  EXPECT_EQ(a->ReadFileTmpMustFree(1, &len, true, false), nullptr);
}

TEST(BIGfatDisc, OpensFromTheDiscDirectoryIgnoringCaseAndSeparators) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bigfat_disc_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "Data");
  BigWriter w;
  w.AddFile(0x42, "on disc");
  ASSERT_TRUE(tools::WriteWholeFile((dir / "Data" / "KV_bin_wii.bf").string(), w.Build()));
  // The settings are global, so they are saved here and put back at the end.
  host::Settings saved = host::GetSettings();
  host::Settings s = saved;
  s.disc = dir.string();
  host::OverrideSettingsForTesting(s);
  std::vector<char> buffer(4096);
  BIG_gp_GlobalBuffer = buffer.data();
  BIG_gi_GlobalBufferSize = 4096;
  {
    // The inner scope destroys the archives before the shared buffer is taken away and the
    // directory removed.
    BFArchive a(1);
    ASSERT_EQ(a.Open("data/kv_BIN_wii.bf", 1), 1);
    uint32_t len = 0;
    char* p = a.ReadFileTmp(0x42, &len, true, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, len), "on disc");
    BFArchive b(1);
    // The "game:" prefix, backslashes and different case lead to the same file as above.
    EXPECT_EQ(b.Open("game:\\DATA\\KV_bin_wii.bf", 1), 1);
    EXPECT_EQ(b.Open("game:/missing.bf", 1), 0);
    // A path that climbs out of the disc directory is refused, and so is a null name.
    EXPECT_EQ(b.Open("game:../etc/passwd", 1), 0);
    EXPECT_EQ(b.Open(nullptr, 1), 0);
  }
  BIG_gp_GlobalBuffer = nullptr;
  BIG_gi_GlobalBufferSize = 0;
  host::OverrideSettingsForTesting(saved);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// With the framework running the archive reads through its device manager and prefetching stream.
TEST(BIGfatDevices, OpensAndStreamsThroughTheFrameworkDevices) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bigfat_dev_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "Data");
  tools::LoadStreamWriter s;
  s.SetMode(tools::BlockMode::kLzo);
  std::vector<std::string> files;
  for (uint32_t i = 0; i < 6; ++i) {
    // The sizes run from 150000 to 155000 bytes, so a file fetched out of order fails the
    // comparison.
    std::string f(150000 + 1000 * i, '\0');
    uint32_t x = i + 1;
    // Takes four bits of each step, giving the letters a to p. The start value differs per file,
    // so the contents differ too.
    for (char& c : f) c = static_cast<char>('a' + ((x = x * 1103515245u + 12345u) >> 16) % 16);
    files.push_back(f);  // about half compressible: the stream takes several pulls
    s.AddFile(0x200 + i, files.back());
  }
  BigWriter w(43);
  w.AddFile(0x42, "on disc");
  w.AddLoadStream(0x3D000001, s.Build());
  ASSERT_TRUE(tools::WriteWholeFile((dir / "Data" / "KV_bin_wii.bf").string(), w.Build()));
  base_test::FrameworkScope framework;
  dvd_testing::SetDiscRoot(dir.string());
  // Each of the stream's files is larger than these 65536 bytes; only the small file 0x42 is read
  // through ReadFileTmp.
  std::vector<char> buffer(1 << 16);
  BIG_gp_GlobalBuffer = buffer.data();
  BIG_gi_GlobalBufferSize = static_cast<int32_t>(buffer.size());
  {
    BFManager manager;
    BIG_InitBuffers();
    BIG_InitModule();
    BFArchive* a = manager.OpenArchive("data/kv_BIN_wii.bf", 1);
    ASSERT_NE(a, nullptr);
    uint32_t len = 0;
    char* p = a->ReadFileTmp(0x42, &len, true, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, len), "on disc");
    // Takes the key under which the load stream was added, and files then come back in the order
    // they were written.
    manager.BeginSpeedMode(0x3D000001);
    // Changes a global, so it is switched off again after the last fetch.
    LOA_OverrideKeyChecks(true);
    for (const std::string& f : files) {
      p = manager.IOFetchFile(&len, nullptr);
      ASSERT_NE(p, nullptr);
      // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of 150000 characters.
      EXPECT_TRUE(std::string(p, len) == f);
    }
    // After the sixth file the stream is used up, and a further fetch returns null.
    EXPECT_EQ(manager.IOFetchFile(&len, nullptr), nullptr);
    LOA_OverrideKeyChecks(false);
    manager.EndSpeedMode();
    EXPECT_EQ(manager.OpenArchive("game:missing.bf", 1), nullptr);
    BIG_CloseModule();
    // The test releases this buffer itself after closing the module, while the framework still
    // runs, and clears the pointer so that it does not refer to freed memory.
    _MEM_Free(BIG_BinBuffer);
    BIG_BinBuffer = nullptr;
  }
  // The vector dies with the test, so the global must not keep pointing into it.
  BIG_gp_GlobalBuffer = nullptr;
  BIG_gi_GlobalBufferSize = 0;
  dvd_testing::SetDiscRoot("");
  std::filesystem::remove_all(dir);
}

}  // namespace
