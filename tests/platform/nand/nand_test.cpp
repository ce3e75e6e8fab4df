// The flash-memory stand-in: paths stay inside the flash memory, files are replaced whole or not at all,
// injected results and the space check.
#include "platform/nand/nand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/nand/nand_testing.h"

namespace fs = std::filesystem;
using nand_testing::Call;

namespace {

// Gives each test an empty flash memory in a host directory of its own. The NAND calls take no
// instance, so their state is shared by the whole process and has to be reset around each test.
class NandTest : public ::testing::Test {
 protected:
  // The order matters: the leftovers go first, then the root is set, and NANDInit runs last so
  // that it works on the new, empty root.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("nand_test_" + std::to_string(getpid()));
    fs::remove_all(root_);
    nand_testing::SetRoot(root_.string());
    nand_testing::Reset();
    ASSERT_EQ(NANDInit(), NAND_RESULT_OK);
  }
  // The state is dropped while its root is still set, and only then is the directory removed.
  void TearDown() override {
    nand_testing::Reset();
    nand_testing::SetRoot("");
    fs::remove_all(root_);
  }
  // Reads the host file directly, past the NAND calls, so it shows what is really stored. A
  // missing file also gives "", so an empty result does not prove that the file exists.
  static std::string Content(const char* path) {
    std::ifstream in(nand_testing::HostPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The result of the create is ignored because the file may already exist. Opening for writing
  // does not truncate, so data shorter than the old content would leave the old tail behind. A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  static void Put(const char* path, const std::string& data) {
    NANDCreate(path, NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0);
    NANDFileInfo f;
    ASSERT_EQ(NANDOpen(path, &f, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    ASSERT_EQ(NANDWrite(&f, data.data(), static_cast<uint32_t>(data.size())),
              static_cast<int32_t>(data.size()));
    ASSERT_EQ(NANDClose(&f), NAND_RESULT_OK);
  }
  fs::path root_;
};

TEST_F(NandTest, RelativePathsLiveInTheHomeDirectory) {
  char home[NAND_MAX_PATH];
  ASSERT_EQ(NANDGetHomeDir(home), NAND_RESULT_OK);
  Put("KV_SAVE", "hello");
  EXPECT_EQ(Content((std::string(home) + "/KV_SAVE").c_str()), "hello");
  // substr(1) drops the leading slash; joining an absolute path would discard root_ altogether.
  EXPECT_TRUE(fs::exists(root_ / std::string(home).substr(1) / "KV_SAVE"));

  NANDFileInfo f;
  ASSERT_EQ(NANDOpen("KV_SAVE", &f, NAND_ACCESS_READ), NAND_RESULT_OK);
  uint32_t length = 0;
  EXPECT_EQ(NANDGetLength(&f, &length), NAND_RESULT_OK);
  EXPECT_EQ(length, 5u);
  // Zero-filled, so the five bytes read are followed by a terminator for the string comparison.
  char buf[16] = {};
  EXPECT_EQ(NANDRead(&f, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf), "hello");
  EXPECT_EQ(NANDWrite(&f, "x", 1), NAND_RESULT_ACCESS);
  EXPECT_EQ(NANDClose(&f), NAND_RESULT_OK);
}

TEST_F(NandTest, CreateOpenDeleteAnswerTheConsoleResults) {
  EXPECT_EQ(NANDCreate("A", 0x30, 0), NAND_RESULT_OK);
  EXPECT_EQ(NANDCreate("A", 0x30, 0), NAND_RESULT_EXISTS);
  EXPECT_EQ(NANDCreate("/nodir/A", 0x30, 0), NAND_RESULT_NOEXISTS);
  NANDFileInfo f;
  EXPECT_EQ(NANDOpen("B", &f, NAND_ACCESS_READ), NAND_RESULT_NOEXISTS);
  EXPECT_EQ(NANDDelete("A"), NAND_RESULT_OK);
  EXPECT_EQ(NANDDelete("A"), NAND_RESULT_NOEXISTS);
}

TEST_F(NandTest, PathsCannotLeaveTheFlashMemory) {
  fs::create_directories(root_.parent_path() / "outside");
  // A link inside the root that leads out of it, so checking the path's text for ".." would not be
  // enough. Both the link itself and a path through it must be refused.
  fs::create_directory_symlink(root_.parent_path() / "outside", root_ / "link");
  // Not each of these would escape: "./KV_SAVE" would stay inside and is refused all the same.
  // "/title/../../x" goes back to the root with its first ".." and leaves it with the second.
  const char* bad[] = {"../x",
                       "/../x",
                       "/title/../../x",
                       "./KV_SAVE",
                       "/link/x",
                       "/link",
                       "",
                       "/title/00010000/54415645/data/../../../../../../../etc/passwd"};
  for (const char* path : bad) {
    SCOPED_TRACE(path);
    NANDFileInfo f;
    EXPECT_EQ(NANDCreate(path, 0x30, 0), NAND_RESULT_INVALID);
    EXPECT_EQ(NANDOpen(path, &f, NAND_ACCESS_READ), NAND_RESULT_INVALID);
    EXPECT_EQ(NANDDelete(path), NAND_RESULT_INVALID);
    EXPECT_EQ(nand_testing::HostPath(path), "");
  }
  EXPECT_TRUE(fs::exists(root_.parent_path() / "outside"));
  // Removes the link, not what it points to; the directory itself goes on the next line.
  fs::remove(root_ / "link");
  fs::remove_all(root_.parent_path() / "outside");
}

TEST_F(NandTest, AFailedOrCutWriteLeavesTheOldFileWhole) {
  // Old and new content have the same length, so a mixture would show in the letters and not in
  // the size.
  Put("KV_SAVE", std::string(1000, 'o'));
  const std::string fresh(1000, 'n');
  struct Case {
    const char* name;
    bool cut;
  } cases[] = {{"cut midway", true}, {"write error", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NANDFileInfo f;
    ASSERT_EQ(NANDOpen("KV_SAVE", &f, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    if (c.cut) {
      nand_testing::CutNextWrite(300);
      // A cut write answers the short count, 300 of 1000, and not an error code. The close below
      // still answers OK while the old file is kept, so a caller learns of the loss only from the
      // write's own result.
      EXPECT_EQ(NANDWrite(&f, fresh.data(), 1000), 300);
    } else {
      nand_testing::InjectResult(Call::kWrite, NAND_RESULT_CORRUPT);
      EXPECT_EQ(NANDWrite(&f, fresh.data(), 1000), NAND_RESULT_CORRUPT);
    }
    EXPECT_EQ(NANDClose(&f), NAND_RESULT_OK);
    EXPECT_EQ(Content("KV_SAVE"), std::string(1000, 'o'));
  }
}

TEST_F(NandTest, ACrashBeforeTheCloseLeavesTheOldFileAndNoLeftovers) {
  Put("KV_SAVE", "old");
  NANDFileInfo f;
  ASSERT_EQ(NANDOpen("KV_SAVE", &f, NAND_ACCESS_WRITE), NAND_RESULT_OK);
  EXPECT_EQ(NANDWrite(&f, "new!", 4), 4);
  EXPECT_EQ(Content("KV_SAVE"), "old");  // nothing reaches the file before the close
  nand_testing::Reset();                 // the power goes
  EXPECT_EQ(Content("KV_SAVE"), "old");
  ASSERT_EQ(NANDInit(), NAND_RESULT_OK);
  // Counts regular files anywhere under the root, so a temporary copy left by the unfinished write
  // would make it two.
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(root_))
    if (e.is_regular_file()) ++files;
  EXPECT_EQ(files, 1u);
}

TEST_F(NandTest, WritingOverwritesFromTheStartAndKeepsTheRest) {
  Put("F", "abcdef");
  NANDFileInfo f;
  ASSERT_EQ(NANDOpen("F", &f, NAND_ACCESS_WRITE), NAND_RESULT_OK);
  EXPECT_EQ(NANDWrite(&f, "XY", 2), 2);
  EXPECT_EQ(NANDClose(&f), NAND_RESULT_OK);
  // The open did not truncate: two bytes were replaced and the other four kept.
  EXPECT_EQ(Content("F"), "XYcdef");
}

TEST_F(NandTest, MoveReplacesTheFileInTheDestination) {
  char home[NAND_MAX_PATH];
  NANDGetHomeDir(home);
  Put("banner.bin", "old banner");
  Put("/tmp/banner.bin", "new banner");
  // The second argument is a directory; the file keeps its own name there and replaces the one
  // already present.
  EXPECT_EQ(NANDMove("/tmp/banner.bin", home), NAND_RESULT_OK);
  EXPECT_EQ(Content("banner.bin"), "new banner");
  EXPECT_EQ(NANDMove("/tmp/banner.bin", home), NAND_RESULT_NOEXISTS);
  // The source exists this time, so the result is about the missing destination directory.
  EXPECT_EQ(NANDMove("banner.bin", "/nodir"), NAND_RESULT_NOEXISTS);
}

TEST_F(NandTest, InjectedResultsAreAnsweredThenTheCallsWorkAgain) {
  Put("F", "x");
  nand_testing::InjectResult(Call::kOpen, NAND_RESULT_BUSY, 2);
  NANDFileInfo f;
  EXPECT_EQ(NANDOpen("F", &f, NAND_ACCESS_READ), NAND_RESULT_BUSY);
  EXPECT_EQ(NANDOpen("F", &f, NAND_ACCESS_READ), NAND_RESULT_BUSY);
  EXPECT_EQ(NANDOpen("F", &f, NAND_ACCESS_READ), NAND_RESULT_OK);
  EXPECT_EQ(NANDClose(&f), NAND_RESULT_OK);
  // Put makes one open, two are answered with the injected result and one succeeds: 1 + 2 + 1 = 4.
  // Injected answers count as calls too.
  EXPECT_EQ(nand_testing::CallCount(Call::kOpen), 4u);  // Put's open included
}

TEST_F(NandTest, CheckReportsWhatDoesNotFit) {
  // Starts at 99 so that the 0 expected below must have been written by the call.
  uint32_t answer = 99;
  EXPECT_EQ(NANDCheck(13, 2, &answer), NAND_RESULT_OK);
  EXPECT_EQ(answer, 0u);
  nand_testing::SetFreeSpace(12, 1);
  // The call succeeds even when the request does not fit; the shortage is told only by the bits in
  // the answer. 13 exceeds 12 and 2 exceeds 1, so both bits are set, while asking for exactly 12
  // and 1 passes.
  EXPECT_EQ(NANDCheck(13, 2, &answer), NAND_RESULT_OK);
  EXPECT_EQ(answer, NAND_CHECK_SYS_BLOCK | NAND_CHECK_SYS_INODE);
  EXPECT_EQ(NANDCheck(12, 1, &answer), NAND_RESULT_OK);
  EXPECT_EQ(answer, 0u);
}

TEST_F(NandTest, BannerHeaderIsBigEndianWithCutTexts) {
  NANDBanner b;
  // The filler shows which bytes the call wrote and which it left alone.
  std::memset(b.bytes, 0xEE, sizeof b.bytes);
  const std::u16string longTitle(40, u'T');
  NANDInitBanner(&b, NAND_BANNER_FLAG_ANIM, longTitle.c_str(), u"Sub");
  const uint8_t head[] = {'W', 'I', 'B', 'N', 0, 0, 0, 0x10, 0, 0};
  EXPECT_EQ(std::memcmp(b.bytes, head, sizeof head), 0);
  EXPECT_EQ(b.bytes[32], 0);
  EXPECT_EQ(b.bytes[33], 'T');
  // The title starts at byte 32 with two bytes a character, high byte first. Of its 40 letters 31
  // are kept, the last with its low byte at 32 + 30 * 2 + 1 = 93; the terminator takes bytes 94
  // and 95, and the second text starts at 96.
  EXPECT_EQ(b.bytes[32 + 30 * 2 + 1], 'T');
  EXPECT_EQ(b.bytes[32 + 31 * 2 + 1], 0);  // the terminator
  EXPECT_EQ(b.bytes[97], 'S');
  EXPECT_EQ(b.bytes[NAND_BANNER_TEXTURE_OFFSET], 0xEE);  // images are the caller's
  EXPECT_EQ(NANDBannerSize(1), 29344u);
  EXPECT_EQ(NANDBannerSize(NAND_BANNER_ICON_MAX), 61600u);
}

}  // namespace
