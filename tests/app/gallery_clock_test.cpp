// The gallery's clock room, visited with the disc's clock trace: the remote's 1 button in the gallery
// walks the view on to it behind a black screen. The log says what the room's scripts see of its time
// effects, its spray, its speed lines and the lamp's flare; the frames show the brass frame about the screen,
// the clock's gauge emptying, the echo the sliding screen leaves while the screen rewinds, and the lamp's
// flare shining, fading while the sliding screen stands in front of the lamp, and shining again once it has
// passed.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/scripts/DemoSong.h"
#include "run_log.h"
#include "scene_run.h"

namespace {

using app_test::MissingInOrder;
namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 448;
// The run ends in the room, before the trace's B (the strap screen and the logo take about 180 of the
// trace's first frames).
constexpr uint32_t kFrames = demo::kGalleryTraceOpen + demo::kClockTraceStay - 180;
constexpr uint32_t kShotsFrom = 200;

using Frame = std::vector<png_byte>;
const png_byte* At(const Frame& f, int x, int y) { return &f[3 * (static_cast<size_t>(y) * kWidth + x)]; }

// The frame's brass band down the screen's left edge: blue over red, the same all the way down.
bool Framed(const Frame& f) {
  const png_byte* first = At(f, 8, 60);
  if (!(first[2] > first[0] + 40)) return false;
  for (int y = 60; y < 400; y += 20)
    for (int c = 0; c < 3; ++c)
      if (std::abs(At(f, 8, y)[c] - first[c]) > 3) return false;
  return true;
}

// The lamp's flare, added to the pale wall: white pixels, in the screen's upper left half where the lamp
// stands.
int FlarePixels(const Frame& f) {
  int n = 0;
  for (int y = 60; y < 300; ++y)
    for (int x = 60; x < 400; ++x) {
      const png_byte* p = At(f, x, y);
      n += p[0] >= 250 && p[1] >= 250 && p[2] >= 250 ? 1 : 0;
    }
  return n;
}

// The sliding screen's dark brown board (and its echo's).
int BoardPixels(const Frame& f) {
  int n = 0;
  for (int y = 100; y < 380; y += 2)
    for (int x = 0; x < 640; x += 2) {
      const png_byte* p = At(f, x, y);
      n += p[0] > 50 && p[0] < 80 && p[1] > 20 && p[1] < 45 && p[2] > 12 && p[2] < 36 ? 1 : 0;
    }
  return n;
}

// The gauge's filling down the screen's right: blue texels in its column.
int GaugePixels(const Frame& f) {
  int n = 0;
  for (int y = 100; y < 345; ++y)
    for (int x = 572; x < 586; ++x) {
      const png_byte* p = At(f, x, y);
      n += p[2] > 90 && p[2] > p[0] + 50 ? 1 : 0;
    }
  return n;
}

class GalleryClock : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_gallery_clock_" + std::to_string(getpid()));
    app_test::SceneRun v = app_test::RunScene(dir_, demo::kClockTrace, kFrames, kShotsFrom);
    ASSERT_EQ(v.status, 0) << v.command;
    log_ = std::move(v.log);
    frames_ = std::move(v.frames);
    // The room's frames: from the first with its brass frame about the screen.
    while (first_ < frames_.size() && !Framed(frames_[first_])) ++first_;
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static fs::path dir_;
  static std::string log_;
  static std::vector<Frame> frames_;
  static size_t first_;
};

fs::path GalleryClock::dir_;
std::string GalleryClock::log_;
std::vector<Frame> GalleryClock::frames_;
size_t GalleryClock::first_ = 0;

TEST_F(GalleryClock, ItsScriptsSeeTheScreenRewindSlowDownAndHasten) {
  EXPECT_EQ(MissingInOrder(
                log_, {"demo: the gallery opens", "demo: the view walks on to the clock room\n",
                       "demo: a frame closes about the clock room, its gauge full\n",
                       "demo: the clock room's screen rewinds", "demo: the clock room slows down",
                       "demo: the clock room hastens", "demo: the haste's zoom pulses",
                       "demo: the haste flashes\n", "demo: the clock room's last tick pinches the screen\n",
                       "demo: the clock room's time runs at its own pace again\n"}),
            "")
      << log_;
  EXPECT_EQ(MissingInOrder(log_, {"demo: the lamp's flare shines over the back wall\n",
                                  "demo: the sliding screen hides the lamp and its flare fades\n",
                                  "demo: the lamp's flare shines again once the screen has passed\n"}),
            "")
      << log_;
  for (const char* line : {"demo: the rewind leaves an echo of the sliding screen where it stood\n",
                           "demo: the fountain's spray flies across the basin",
                           "demo: speed lines stream past the hastening view\n"})
    EXPECT_NE(log_.find(line), std::string::npos) << line << "\n" << log_;
  EXPECT_EQ(log_.find("demo: the gallery closes"), std::string::npos) << log_;
}

TEST_F(GalleryClock, AFrameAndAnEmptyingGaugeStandAboutTheRoom) {
  ASSERT_GT(first_, 10u) << "the gallery's frames come first";
  ASSERT_GT(frames_.size(), first_ + 300);
  for (size_t i = first_; i < first_ + 300; i += 30) EXPECT_TRUE(Framed(frames_[i])) << i;
  // The gauge is full as the view comes in and empties as it walks.
  const int full = GaugePixels(frames_[first_ + 2]), later = GaugePixels(frames_[first_ + 300]);
  EXPECT_GT(full, 1000);
  EXPECT_LT(later, full / 2);
}

TEST_F(GalleryClock, WhileTheScreenRewindsTheSlidingScreenLeavesAnEcho) {
  // Two boards while the rewind runs (its first 120 frames), where the screen alone shows one after it.
  ASSERT_GT(frames_.size(), first_ + 240);
  int echoed = 0, alone = 0;
  for (size_t i = first_; i < first_ + 110; ++i) echoed = std::max(echoed, BoardPixels(frames_[i]));
  for (size_t i = first_ + 140; i < first_ + 240; ++i) alone = std::max(alone, BoardPixels(frames_[i]));
  EXPECT_GT(alone, 1000);
  EXPECT_GT(echoed, alone * 3 / 2);
}

TEST_F(GalleryClock, TheLampsFlareFadesBehindTheSlidingScreenAndShinesAgain) {
  ASSERT_GT(frames_.size(), first_ + 240);
  // Shining, then gone for some frames while the screen stands in front of the lamp, then shining again.
  size_t shone = 0, gone = 0, again = 0;
  for (size_t i = first_; i < first_ + 240; ++i) {
    const int n = FlarePixels(frames_[i]);
    if (gone == 0 && n > 300) ++shone;
    if (shone > 0 && n == 0) ++gone;
    if (gone > 0 && n > 300) ++again;
  }
  EXPECT_GT(shone, 20u);
  EXPECT_GT(gone, 3u);
  EXPECT_GT(again, 20u);
}

}  // namespace
