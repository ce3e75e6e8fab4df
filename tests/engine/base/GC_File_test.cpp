// The buffered disc reader: whole 32-byte-aligned windows, reads across windows, the end of the file and
// read errors.
#include "engine/base/GC_File.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dvd/dvd_testing.h"
#include "platform/os/os.h"
#include "platform/os/os_report_testing.h"
#include "tests/platform/dvd/test_disc.h"

namespace fs = std::filesystem;

namespace {

// A temporary directory is served as the disc, and reads through GC_fRead are checked against
// known bytes while the disc accesses are counted to see when the window is refilled. The window
// spans 16384 bytes, so the 100-byte file fits in one and the 40000-byte file needs three.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // The i / 251 term breaks the 256-byte period of i * 7. Without it every window would start
  // alike; with it byte 0 is 0 and byte 16384 is 65, so a wrong window shows.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

class GC_FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disc_ = fs::temp_directory_path() / ("gc_file_test_" + std::to_string(getpid()));
    fs::create_directories(disc_);
    Write("small.bin", Pattern(100));
    Write("big.bin", Pattern(40000));
    disc_test::ServeDisc(disc_);
  }
  void TearDown() override {
    dvd_testing::Reset();
    // Reads still running use files in the directory, so they must end before it is deleted.
    dvd_testing::WaitIdle();
    dvd_testing::SetDiscRoot("");
    fs::remove_all(disc_);
  }
  void Write(const std::string& name, const std::string& data) {
    std::ofstream(disc_ / name, std::ios::binary) << data;
  }
  fs::path disc_;
};

TEST_F(GC_FileTest, SmallFileIsReadInOneDiscAccess) {
  GC_file* f = GC_fOpen("small.bin", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ul_Length, 100u);
  char buf[100];
  EXPECT_EQ(GC_fRead(f, buf, 10), 10u);
  EXPECT_EQ(GC_fRead(f, buf + 10, 90), 90u);
  EXPECT_EQ(std::string(buf, 100), Pattern(100));
  EXPECT_EQ(dvd_testing::GetReadCount(), 1u);
  EXPECT_EQ(f->ul_WindowEnd, 128u);  // the length rounded up to 32
  GC_fClose(f);
}

TEST_F(GC_FileTest, ReadingAcrossWindowsRefillsAndReturnsTheFullSize) {
  GC_file* f = GC_fOpen("big.bin", "rb");
  ASSERT_NE(f, nullptr);
  std::string out(40000, '\0');
  EXPECT_EQ(GC_fRead(f, out.data(), 1000), 1000u);
  // Bytes 1000 to 20999: 15384 come from the first window and 5616 from the second, hence two disc
  // reads.
  EXPECT_EQ(GC_fRead(f, out.data() + 1000, 20000), 20000u);
  EXPECT_EQ(dvd_testing::GetReadCount(), 2u);
  EXPECT_EQ(GC_fRead(f, out.data() + 21000, 19000), 19000u);
  EXPECT_EQ(out, Pattern(40000));
  GC_fClose(f);
}

TEST_F(GC_FileTest, PastTheEndReturnsTheBytesCopiedThenZero) {
  GC_file* f = GC_fOpen("small.bin", "rb");
  ASSERT_NE(f, nullptr);
  char buf[200] = {};
  EXPECT_EQ(GC_fRead(f, buf, 60), 60u);
  // Clears what the first read left, or buf[40] would hold an old nonzero byte.
  std::fill(buf, buf + 200, 0);
  // 100 - 60 leaves 40, although the window runs on to 128: the file's length is the limit.
  EXPECT_EQ(GC_fRead(f, buf, 200), 40u);  // the console said 200
  EXPECT_EQ(buf[40], 0);                  // nothing past the file's end is copied
  EXPECT_EQ(GC_fRead(f, buf, 1), 0u);
  EXPECT_EQ(GC_fRead(f, buf, 0), 0u);
  GC_fClose(f);
}

TEST_F(GC_FileTest, ReadErrorStopsTheRead) {
  GC_file* f = GC_fOpen("big.bin", "rb");
  ASSERT_NE(f, nullptr);
  std::string out(40000, '\0');
  EXPECT_EQ(GC_fRead(f, out.data(), 100), 100u);
  // Set after the first window is loaded, so the next disc read, for the second window, is the one
  // that fails.
  dvd_testing::FailNthRead(1);
  OSHostBeginReportCapture();
  EXPECT_EQ(GC_fRead(f, out.data(), 30000), 0x4000u - 100);  // what the first window held
  // The failure names the file and where its read stopped.
  EXPECT_EQ(OSHostEndReportCapture(), "Could not read big.bin at offset 16384\n");
  GC_fClose(f);
}

TEST_F(GC_FileTest, MissingFilesAndTouch) {
  OSHostBeginReportCapture();
  EXPECT_EQ(GC_fOpen("none.bin", "rb"), nullptr);
  EXPECT_EQ(OSHostEndReportCapture(), "none.bin : File not found\n");
  EXPECT_EQ(GC_fTouch("big.bin"), 40000u);
  EXPECT_EQ(GC_fTouch("none.bin"), 0u);
}

}  // namespace
