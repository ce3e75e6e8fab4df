// Strap screens: the file chosen by strap, locale and aspect with its fallback, and the picture drawn
// over the whole frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/gx/GXInterface.h"
#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/host/bytes.h"
#include "platform/os/os_report_testing.h"
#include "tests/graphics/gx_device_fixture.h"
#include "tests/platform/dvd/test_disc.h"

namespace {

// A TPL of one 4 x 4 RGBA8 texture: opaque green.
std::string GreenTpl() {
  host::ByteBuffer b;
  b.U32BE(0x0020AF30), b.U32BE(1), b.U32BE(12);
  b.U32BE(20), b.U32BE(0);
  b.U16BE(4), b.U16BE(4), b.U32BE(GX_TF_RGBA8), b.U32BE(64);
  for (int k = 0; k < 6; ++k) b.U32BE(0);
  for (int k = 0; k < 8; ++k) b.U8(0);  // LOD bytes, then to the texels at 64
  for (int i = 0; i < 16; ++i) b.U8(255), b.U8(0);    // alpha, red
  for (int i = 0; i < 16; ++i) b.U8(255), b.U8(0);    // green, blue
  return b.data();
}

class StrapTest : public gx_test::DeviceTest<> {
 protected:
  // The strap pictures on a disc of their own.
  void BeforeDevice() override {
    dir_ = disc_test::TestFolder("gxstrap_");
    std::filesystem::create_directories(dir_);
    const std::string tpl = GreenTpl();
    FILE* f = std::fopen((dir_ / "strapA0.tpl").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(tpl.data(), 1, tpl.size(), f);
    std::fclose(f);
    dvd_testing::SetDiscRoot(dir_.string());
    DVDInit();
  }
  void TearDown() override {
    GXI_WiiStrapThread_stop();
    DeviceTest::TearDown();
  }
  void AfterDevice() override {
    dvd_testing::SetDiscRoot("");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

// The strap screen ends right after its last frame is drawn: that frame's draws, still in the pipe, read
// the picture before its memory is given back.
TEST_F(StrapTest, ThePicturesMemoryGoesOnlyOnceTheLastFrameIsDrawn) {
  ASSERT_EQ(GXI_InitStrapTextures(), 1);
  GXI_SplashScreenRender(true, false);
  GXI_WiiStrapThread_stop();
  std::vector<uint32_t> efb(640 * 448);
  GXHostReadEfb(efb.data(), 640, 448);
  EXPECT_EQ(efb[10 * 640 + 10] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(efb[440 * 640 + 630] & 0xFFFFFF, 0x00FF00u);
}

TEST_F(StrapTest, AWideScreenFallsBackToTheLocaleZeroFileAndThePictureFillsTheFrame) {
  SCSetAspectRatioForTesting(1);
  static GXI_tdst_LoadingHooks hooks;
  hooks = GXI_LoadingHooks();
  hooks.pfnl_CurrentLocale = [] { return 3; };
  GXI_SetLoadingHooks(&hooks);
  OSHostBeginReportCapture();
  const int32_t loaded = GXI_InitStrapTextures();
  hooks.pfnl_CurrentLocale = nullptr;
  ASSERT_EQ(loaded, 1);
  EXPECT_EQ(OSHostEndReportCapture(), "Can't open file 'strapA3_16x9.tpl'\n");
  GXI_SplashScreenRender(true, false);
  std::vector<uint32_t> efb(640 * 448);
  GXHostReadEfb(efb.data(), 640, 448);
  EXPECT_EQ(efb[10 * 640 + 10] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(efb[440 * 640 + 630] & 0xFFFFFF, 0x00FF00u);
}

TEST_F(StrapTest, AMissingStrapIsReportedTwiceAndSkipped) {
  std::filesystem::remove(dir_ / "strapA0.tpl");
  OSHostBeginReportCapture();
  EXPECT_EQ(GXI_InitStrapTextures(), 0);
  EXPECT_EQ(OSHostEndReportCapture(), "Can't open file 'strapA0.tpl'\nCan't open file 'strapA0.tpl'\n");
  EXPECT_EQ(splashMemA, nullptr);
}

TEST_F(StrapTest, ADamagedStrapIsSaidNamingItsFileAndSkipped) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not a palette", std::string(64, 'x')},
      {"no textures", GreenTpl().replace(4, 4, std::string(4, '\0'))},
      {"texture header past the end", GreenTpl().replace(12, 4, std::string("\x7F\0\0\0", 4))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FILE* f = std::fopen((dir_ / "strapA0.tpl").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    OSHostBeginReportCapture();
    EXPECT_EQ(GXI_InitStrapTextures(), 0);
    EXPECT_EQ(OSHostEndReportCapture(), "The strap picture 'strapA0.tpl' is damaged and is not shown\n");
    EXPECT_EQ(splashMemA, nullptr);
  }
}

}  // namespace
