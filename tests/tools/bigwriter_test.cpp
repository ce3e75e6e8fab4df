// The bigwriter command: what it writes opens in the engine's archive reader, load streams included.
#include "tools/bigwriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "platform/host/settings.h"
#include "tools/worldwriter.h"

namespace fs = std::filesystem;

// Runs the built command as its own process on two small files, then points the engine's disc
// setting at the output folder and reads the entries back both by key and as a load stream.
TEST(BigwriterCommand, WritesAnArchiveTheEngineReads) {
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("bigwriter_cmd_" + std::to_string(getpid()));
  fs::create_directories(dir);
  ASSERT_TRUE(tools::WriteWholeFile((dir / "a.bin").string(), "hello"));
  ASSERT_TRUE(tools::WriteWholeFile((dir / "b.bin").string(), "world!!"));
  // Keys are written in hex without a prefix: 10 here is read back below as 0x10, and 3D000001 as
  // 0x3D000001.
  std::string cmd =
      std::string(TAVELIN_BIGWRITER) + " " + (dir / "out.bf").string() +
      " --version 43 --id 5 --universe 3D000002 --tables 2 --tag demo --branch 10=20,0,0,0,0,0,0,21" +
      " --stream-mode double --stream 3D000001=20:" + (dir / "a.bin").string() +
      ",21:" + (dir / "b.bin").string() + " 20=" + (dir / "a.bin").string() +
      " 21=" + (dir / "b.bin").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  host::Settings saved = host::GetSettings();
  host::Settings s = saved;
  s.disc = dir.string();
  host::OverrideSettingsForTesting(s);
  std::vector<char> global(1 << 16);
  // The engine global borrows this vector's memory, so it has to be cleared before the vector goes
  // out of scope.
  BIG_gp_GlobalBuffer = global.data();
  BIG_gi_GlobalBufferSize = static_cast<int32_t>(global.size());
  {
    // The inner scope destroys the manager while the buffer, the settings override and the folder
    // are still in place.
    BFManager manager;
    BIG_InitModule();
    BFArchive* a = manager.OpenArchive("out.bf", 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetHeader().ul_ArchiveId, 5u);
    EXPECT_EQ(a->GetUniverseKey(), 0x3D000002u);
    EXPECT_STREQ(BIG_gsz_VersionTag, "demo");
    // Slot 7, counting from 0, of the branch's eight entries is 21, so reading 0x10 must give
    // b.bin's 7 bytes; slot 0 would lead to a.bin's "hello".
    BIG_SetBranchPlatform(7);
    uint32_t len = 0;
    char* p = a->ReadFileTmp(0x10, &len, true, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, len), "world!!");
    manager.BeginSpeedMode(0x3D000001);
    // The fetch takes no key argument, so the key is set before each one, in the stream's own
    // order: 20, then 21.
    LOA_OverrideCurrentKey(0x20);
    p = manager.IOFetchFile(&len, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, len), "hello");
    LOA_OverrideCurrentKey(0x21);
    p = manager.IOFetchFile(&len, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, len), "world!!");
    LOA_OverrideCurrentKey(0xFFFFFFFFu);
    manager.EndSpeedMode();
    BIG_CloseModule();
  }
  BIG_gp_GlobalBuffer = nullptr;
  BIG_gi_GlobalBufferSize = 0;
  host::OverrideSettingsForTesting(saved);
  fs::remove_all(dir);
}

// Two pieces of content given one key leave the archive with only the later one: the level names the key,
// so that the disc maker can refuse it; the same file entered twice is no clash.
TEST(LevelKeys, AKeyGivenTwoDifferentFilesIsAClash) {
  tools::Level level;
  level.AddRaw(0x3D000001u, "floor");
  level.AddRaw(0x3D000001u, "floor");
  level.AddRaw(0x3D000002u, "desk");
  EXPECT_TRUE(level.Clashes().empty());
  level.AddRaw(0x3D000002u, "bank");
  // Groups clash too: the same key comes with 0x3D000004 first and 0x3D000005 second.
  level.AddGroup(0x3D000003u, 0x3D000004u, 0);
  level.AddGroup(0x3D000003u, 0x3D000005u, 0);
  EXPECT_EQ(level.Clashes(), (std::set<uint32_t>{0x3D000002u, 0x3D000003u}));
}
