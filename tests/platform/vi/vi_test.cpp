// The video interface with retraces by hand: callbacks and their count, the frame-buffer switch at the
// flush's next retrace, the frames shown and their colours, the rate of each mode, and the PNG backend.
#include "platform/vi/vi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/os/os.h"
#include "platform/vi/vi_backend.h"
#include "platform/vi/vi_testing.h"

namespace {

std::vector<uint32_t> g_events;
void Pre(uint32_t n) { g_events.push_back(n * 10); }
void Post(uint32_t n) { g_events.push_back(n * 10 + 1); }

class ViTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OSInit();
    VIHostUseManualRetrace(true);
    VIInit();
  }
};

// A frame buffer of one YUYV colour.
std::vector<uint8_t> Xfb(uint32_t w, uint32_t h, uint8_t y, uint8_t u, uint8_t v) {
  std::vector<uint8_t> fb(static_cast<size_t>(w) * h * 2);
  for (size_t i = 0; i < fb.size(); i += 4) fb[i] = y, fb[i + 1] = u, fb[i + 2] = y, fb[i + 3] = v;
  return fb;
}

TEST_F(ViTest, RetracesRunBothCallbacksWithTheirCount) {
  g_events.clear();
  VISetPreRetraceCallback(Pre);
  VISetPostRetraceCallback(Post);
  const uint32_t start = VIGetRetraceCount();
  VIHostRetrace();
  VIWaitForRetrace();
  EXPECT_EQ(VIGetRetraceCount(), start + 2);
  const std::vector<uint32_t> want = {(start + 1) * 10, (start + 1) * 10 + 1, (start + 2) * 10,
                                      (start + 2) * 10 + 1};
  EXPECT_EQ(g_events, want);
  EXPECT_EQ(VISetPreRetraceCallback(nullptr), &Pre);
  VISetPostRetraceCallback(nullptr);
  EXPECT_EQ(VIGetNextField(), (VIGetRetraceCount() + 1) & 1);
}

TEST_F(ViTest, AFrameBufferIsShownFromTheRetraceAfterItsFlush) {
  std::vector<uint8_t> a = Xfb(640, 480, 235, 128, 128), b = Xfb(640, 480, 82, 90, 240);
  VIConfigure(&GXNtsc480IntDf);
  VISetNextFrameBuffer(a.data());
  VISetBlack(false);
  VIHostRetrace();
  EXPECT_NE(VIGetCurrentFrameBuffer(), a.data());  // not flushed yet
  VIFlush();
  EXPECT_NE(VIGetCurrentFrameBuffer(), a.data());
  VIHostRetrace();
  EXPECT_EQ(VIGetCurrentFrameBuffer(), a.data());
  const uint32_t shown = VIHostFramesShown();
  VIHostRetrace();  // the same picture again is not a new frame
  EXPECT_EQ(VIHostFramesShown(), shown);
  std::vector<uint8_t> copy = a;  // nor is it from another buffer
  VISetNextFrameBuffer(copy.data());
  VIFlush();
  VIHostRetrace();
  EXPECT_EQ(VIHostFramesShown(), shown);
  VISetNextFrameBuffer(b.data());
  VIFlush();
  VIHostRetrace();
  EXPECT_EQ(VIHostFramesShown(), shown + 1);
  uint32_t w, h;
  std::vector<uint8_t> rgb = VIHostLastFrameRgb(&w, &h);
  ASSERT_EQ(w, 640u);
  ASSERT_EQ(h, 480u);
  EXPECT_NEAR(rgb[0], 255, 2);
  EXPECT_NEAR(rgb[1], 0, 2);
  EXPECT_NEAR(rgb[2], 0, 2);
  VISetBlack(true);
  VIFlush();
  VIHostRetrace();
  rgb = VIHostLastFrameRgb(&w, &h);
  EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
}

// A new frame that differs from the one on screen in a single pixel pair anywhere (the first, one on a
// block's edge, the last of a frame whose size is no multiple of the copy's block) is a new frame, and
// the picture shown is all of it; the same bytes again are not.
TEST_F(ViTest, AFrameChangedInOnePlaceIsShownWhole) {
  GXRenderModeObj mode = GXNtsc480IntDf;
  mode.fbWidth = 40, mode.xfbHeight = 120;  // 9600 bytes: two whole blocks of 4096 and a part
  VIConfigure(&mode);
  VISetBlack(false);
  const std::vector<uint8_t> base = Xfb(40, 120, 16, 128, 128);
  std::vector<uint8_t> fb = base;
  auto show = [&fb] {
    VISetNextFrameBuffer(fb.data());
    VIFlush();
    VIHostRetrace();
  };
  show();
  for (size_t at : {size_t{0}, size_t{4092}, size_t{4096}, size_t{8192}, size_t{9596}}) {
    fb = base;
    fb[at] = fb[at + 2] = 235;
    fb[at + 3] = 240;
    const uint32_t shown = VIHostFramesShown();
    show();
    EXPECT_EQ(VIHostFramesShown(), shown + 1) << at;
    std::vector<uint8_t> want(40 * 120 * 3);
    vihost::YuyvToRgb(fb.data(), 40, 120, 40, want.data());
    uint32_t w, h;
    EXPECT_EQ(VIHostLastFrameRgb(&w, &h), want) << at;
    std::vector<uint8_t> again = fb;  // the same bytes from another buffer
    fb.swap(again);
    show();
    EXPECT_EQ(VIHostFramesShown(), shown + 1) << at;
    fb = base;
    show();
    EXPECT_EQ(VIHostFramesShown(), shown + 2) << at;
  }
  // The same bytes in another layout are another frame.
  mode.fbWidth = 80, mode.xfbHeight = 60;
  VIConfigure(&mode);
  const uint32_t shown = VIHostFramesShown();
  show();
  EXPECT_EQ(VIHostFramesShown(), shown + 1);
  uint32_t w, h;
  EXPECT_EQ(VIHostLastFrameRgb(&w, &h).size(), 80u * 60 * 3);
  EXPECT_EQ(w, 80u);
  VIConfigure(&GXNtsc480IntDf);
}

TEST_F(ViTest, YuyvConvertsWithBt601VideoRange) {
  struct Case {
    uint8_t y, u, v;
    uint8_t r, g, b;
  } cases[] = {{235, 128, 128, 255, 255, 255}, {16, 128, 128, 0, 0, 0},   {82, 90, 240, 255, 0, 0},
               {145, 54, 34, 0, 255, 0},       {41, 240, 110, 0, 0, 255}, {126, 128, 128, 128, 128, 128}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> fb = Xfb(2, 1, c.y, c.u, c.v);
    uint8_t rgb[6];
    vihost::YuyvToRgb(fb.data(), 2, 1, 2, rgb);
    EXPECT_NEAR(rgb[0], c.r, 2) << int{c.y};
    EXPECT_NEAR(rgb[1], c.g, 2) << int{c.y};
    EXPECT_NEAR(rgb[2], c.b, 2) << int{c.y};
  }
}

// The retrace thread keeps a fixed schedule; retraces it was held up past are lost, never made up in a
// burst (which would run the program's frames faster than the television's).
TEST_F(ViTest, TheRetraceScheduleSkipsMissedRetracesAndKeepsItsPhase) {
  struct Case {
    int64_t due, now, next;
  } cases[] = {
      {1000, 1000, 1100},  // on time
      {1000, 1099, 1100},  // late within the period
      {1000, 1100, 1200},  // exactly one period late: that retrace is gone
      {1000, 1350, 1400},  // held up over several retraces: the next one on the schedule
      {1000, 900, 1100},   // early wake-ups change nothing
  };
  for (const Case& c : cases) EXPECT_EQ(vihost::NextRetraceNs(c.due, c.now, 100), c.next) << c.now;
}

TEST_F(ViTest, PalModesRetraceAt50Hz) {
  VIConfigure(&GXPal528IntDf);
  EXPECT_EQ(VIHostRetracePeriodMicroseconds(), 20000u);
  VIConfigure(&GXEurgb60Hz480IntDf);
  EXPECT_EQ(VIHostRetracePeriodMicroseconds(), 16683u);
  VIConfigure(&GXNtsc480IntDf);
  VIHostSetTvFormat(VI_PAL);
  EXPECT_EQ(VIGetTvFormat(), VI_PAL);
  VIHostSetTvFormat(VI_NTSC);
}

TEST_F(ViTest, PngBackendWritesOneNumberedFilePerFrame) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tavelin-vi-png-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::string error;
  std::unique_ptr<vihost::Backend> png = vihost::CreatePngBackend(dir.string(), &error);
  ASSERT_NE(png, nullptr) << error;
  // More frames than the writers' ring holds, each of its own size: presenting waits for room rather
  // than drop one, and every frame lands under its own number, whole.
  constexpr uint32_t kFrames = 20;
  for (uint32_t i = 0; i < kFrames; ++i) {
    std::vector<uint8_t> rgb((8 + i) * 4 * 3, static_cast<uint8_t>(10 * i));
    png->Present(rgb.data(), 8 + i, 4, false);
  }
  vihost::DrainPngWriters();
  for (uint32_t i = 0; i < kFrames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06u.png", i);
    std::ifstream f(dir / name, std::ios::binary);
    char head[24] = {};
    f.read(head, sizeof head);
    ASSERT_TRUE(f) << name;
    EXPECT_EQ(std::string(head + 1, 3), "PNG") << name;
    // The IHDR's width, big-endian at byte 16.
    EXPECT_EQ(static_cast<uint8_t>(head[19]), 8 + i) << name;
  }
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(e.path().extension(), ".png") << e.path();
    ++files;
  }
  EXPECT_EQ(files, kFrames);
  png.reset();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(vihost::CreatePngBackend("/proc/no/such/dir", &error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST_F(ViTest, PngBackendWritesFromItsFirstPictureOnUnderThePicturesNumbers) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tavelin-vi-png-from-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::string error;
  std::unique_ptr<vihost::Backend> png = vihost::CreatePngBackend(dir.string(), &error, 3);
  ASSERT_NE(png, nullptr) << error;
  const std::vector<uint8_t> rgb(4 * 4 * 3, 200);
  for (int i = 0; i < 5; ++i) png->Present(rgb.data(), 4, 4, false);
  vihost::DrainPngWriters();
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"frame_000003.png", "frame_000004.png"}));
  png.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
