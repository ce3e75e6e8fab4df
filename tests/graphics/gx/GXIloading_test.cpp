// The loading screen's switch: the disc's loading picture, read at the first start that finds it, drawn
// by the retraces while the screen is on, faded out at the switch off, and nothing drawn once it is off.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/gx/GXInterface.h"
#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/os/os_report_testing.h"
#include "tests/graphics/gx_device_fixture.h"
#include "tests/platform/dvd/test_disc.h"
#include "tools/tplwriter.h"

namespace {

// A TPL of one 4 x 4 texture: opaque white.
std::string WhiteTpl() { return tools::TplFile({{4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu)}}); }

class LoadingScreenTest : public gx_test::DeviceTest<> {
 protected:
  void BeforeDevice() override {
    dir_ = disc_test::TestFolder("gxloading_");
    std::filesystem::create_directories(dir_);
    dvd_testing::SetDiscRoot(dir_.string());
    DVDInit();
  }
  void TearDown() override {
    GXI_StopLoadingScreen();
    DeviceTest::TearDown();
  }
  void AfterDevice() override {
    dvd_testing::SetDiscRoot("");
    std::filesystem::remove_all(dir_);
  }
  void WritePicture(const std::string& bytes) {
    FILE* f = std::fopen((dir_ / "loading.tpl").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // The grey of the screen's centre and of a point beside the picture, after a few retraces.
  std::pair<int, int> Shown() {
    for (int i = 0; i < 4; ++i) VIHostRetrace();
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> rgb = VIHostLastFrameRgb(&w, &h);
    if (w != 640 || rgb.empty()) return {-1, -1};
    const size_t centre = (static_cast<size_t>(h / 2) * w + w / 2) * 3;
    return {rgb[centre], rgb[centre + 80 * 3]};
  }
  std::filesystem::path dir_;
};

// Without a picture, or with one that holds no texture, the screen stays off; once the disc has one,
// it is shown pulsing from the low end of the pulse, fades out when switched off, and then the frame is
// left alone.
TEST_F(LoadingScreenTest, ThePictureShowsWhileTheScreenIsOnAndAMissingOrDamagedOneKeepsItOff) {
  EXPECT_EQ(GXI_StartLoadingScreen(), 0);
  EXPECT_EQ(g_bLoadingScreenIsActive, 0);
  WritePicture("not a picture at all, only some bytes of text");
  OSHostBeginReportCapture();
  EXPECT_EQ(GXI_StartLoadingScreen(), 0);
  EXPECT_EQ(OSHostEndReportCapture(), "The loading picture 'loading.tpl' is damaged and is not shown\n");
  EXPECT_EQ(g_bLoadingScreenIsActive, 0);

  WritePicture(WhiteTpl());
  g_bLoadingScreenFirstFrame = 0;
  ASSERT_EQ(GXI_StartLoadingScreen(), 1);
  EXPECT_EQ(g_bLoadingScreenIsActive, 1);
  EXPECT_EQ(g_eLoadingScreenState, 1);
  const std::pair<int, int> on = Shown();
  EXPECT_NEAR(on.first, 255 * 0.26, 8) << "three drawn retraces up from 0.2";
  EXPECT_NEAR(on.second, 0, 4);
  // Switched off, it first fades out to black over the retraces it waits for, then leaves the frame alone.
  const uint32_t before = VIGetRetraceCount();
  GXI_StopLoadingScreen();
  EXPECT_EQ(VIGetRetraceCount() - before, 14u) << "from 0.28 to 0 by 0.02";
  EXPECT_EQ(g_bLoadingScreenIsActive, 0);
  EXPECT_EQ(g_eLoadingScreenState, 0);
  const std::pair<int, int> off = Shown();
  EXPECT_LE(off.first, 4);
  EXPECT_EQ(Shown(), off);
  // A second load finds the picture kept, even when the disc no longer has it.
  std::filesystem::remove(dir_ / "loading.tpl");
  EXPECT_EQ(GXI_StartLoadingScreen(), 1);
}

// The loading frames lift the video's black level. Switched off while the device still holds the screen
// black (after a video, for its first flips; before its first picture), the screen goes black again, so
// that the first flips after the load, which show the frame buffer as the frame has left it so far, stay
// hidden; switched off in the middle of the game, the next frames show.
TEST_F(LoadingScreenTest, SwitchedOffItLeavesTheScreenBlackWhereTheDeviceHeldItBlack) {
  WritePicture(WhiteTpl());
  struct Case {
    const char* when;
    int32_t firstFrame, unblankCountdown;
    bool flipShows;
  };
  const Case cases[] = {
      {"after a video", 0, 3, false},
      {"before the first picture", 1, 0, false},
      {"in the middle of the game", 0, 0, true},
  };
  for (const Case& c : cases) {
    device_->i_FirstFrame = c.firstFrame, device_->i_UnblankCountdown = c.unblankCountdown;
    ASSERT_EQ(GXI_StartLoadingScreen(), 1) << c.when;
    EXPECT_GT(Shown().first, 20) << c.when << ": the picture shows";
    GXI_StopLoadingScreen();
    // A white frame buffer, flipped as the game's first frame after the load would.
    GXSetCopyClear(GXColor{255, 255, 255, 255}, 0xFFFFFF);
    GXCopyDisp(device_->p_XfbA, GX_TRUE);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    device_->i_Retrace = 1;
    device_->Flip();
    EXPECT_EQ(Shown().first > 200, c.flipShows) << c.when;
  }
  device_->i_FirstFrame = 0;
}

}  // namespace
