// The gallery's workshop, visited with the disc's workshop trace: the cross's down in the gallery takes the
// view there. The log says what the workshop's scripts see of the chain and the lamp; the frames show the
// trolley running along its rail, the chain's bottom bead trailing behind it each way, the collar behind
// the middle bead leaning as the chain slants, the lamp swaying on its spring, and the puppet's rope
// swinging as it waves.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "demo/scripts/DemoSong.h"
#include "run_log.h"
#include "scene_run.h"

namespace {

using app_test::MissingInOrder;
namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 448;
// The run ends in the workshop's first bay, before the view steps to the bench (the strap screen and the
// logo take about 180 of the trace's first frames); its frames are kept from just before the cross's down.
constexpr uint32_t kFrames = demo::kGalleryTraceOpen + demo::kGalleryModsTraceBay - 180;
constexpr uint32_t kShotsFrom = demo::kGalleryTraceOpen + demo::kGalleryModsTraceDown - 200;

using Frame = std::vector<png_byte>;
const png_byte* At(const Frame& f, int x, int y) { return &f[3 * (static_cast<size_t>(y) * kWidth + x)]; }

// A colour's pixels below the on-screen line: how many, their mean column and their columns' span.
struct Blob {
  int n = 0;
  double x = 0;
  int left = kWidth, right = -1;
};

template <typename Pick>
Blob Find(const Frame& f, int top, int bottom, Pick pick) {
  Blob b;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const png_byte* p = At(f, x, y);
      if (!pick(p[0], p[1], p[2])) continue;
      ++b.n;
      b.x += x;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
    }
  if (b.n != 0) b.x /= b.n;
  return b;
}

Blob Trolley(const Frame& f) {
  return Find(f, 62, 140, [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; });
}
Blob BottomBead(const Frame& f) {
  return Find(f, 100, 340, [](int r, int g, int b) { return r > 200 && g > 200 && b < 80; });
}
Blob Collar(const Frame& f) {
  return Find(f, 100, 340, [](int r, int g, int b) { return r < 80 && g > 170 && b > 190; });
}
Blob Knots(const Frame& f) {
  return Find(f, 100, kHeight, [](int r, int g, int b) { return r > 160 && g < 80 && b > 160; });
}
Blob Lamp(const Frame& f) {
  return Find(f, 100, 340, [](int r, int g, int b) { return r < 80 && g > 170 && b < 110; });
}

// A frame of the workshop: its dark back wall at the top corners, its pale floor at the bottom.
bool InWorkshop(const Frame& f) {
  const png_byte* wall = At(f, 20, 120);
  const png_byte* floor = At(f, kWidth / 2, kHeight - 10);
  return wall[0] < 50 && wall[2] > 40 && wall[2] < 80 && floor[0] > 150 && floor[2] > 120 && floor[2] < 170;
}

class GalleryMods : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_gallery_mods_" + std::to_string(getpid()));
    app_test::SceneRun run = app_test::RunScene(dir_, demo::kGalleryModsTrace, kFrames, kShotsFrom);
    ASSERT_EQ(run.status, 0) << run.command;
    log_ = std::move(run.log);
    for (Frame& f : run.frames)
      if (InWorkshop(f)) frames_.push_back(std::move(f));
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static fs::path dir_;
  static std::string log_;
  static std::vector<Frame> frames_;
};

fs::path GalleryMods::dir_;
std::string GalleryMods::log_;
std::vector<Frame> GalleryMods::frames_;

TEST_F(GalleryMods, ItsScriptsSeeTheChainTheLampAndThePuppetAtWork) {
  EXPECT_EQ(MissingInOrder(log_, {"demo: the gallery opens", "demo: the view steps into the workshop\n",
                                  "demo: the workshop's chain trails behind its trolley",
                                  "demo: the chain swings on as the trolley stops",
                                  "demo: the puppet eases its arms down from its wave\n",
                                  "demo: the puppet rests its arms at its sides"}),
            "")
      << log_;
  for (const char* line :
       {"demo: the lamp sways on its spring", "demo: the puppet waves its arm out",
        "demo: the puppet's head turns after its arm (0.3", "demo: the rope swings from the puppet's hand"})
    EXPECT_NE(log_.find(line), std::string::npos) << line << "\n" << log_;
  EXPECT_EQ(log_.find("MDF: modifier of type"), std::string::npos) << log_;
  EXPECT_EQ(log_.find("demo: the gallery closes"), std::string::npos) << log_;
}

// Against where it hangs in the first frame, with the trolley standing in the middle, the bottom bead
// lies behind the trolley whichever way the trolley runs and swings on past it where it turns back, and
// the collar behind the middle bead and the
// lamp beside the chain move as the chain slants and the lamp swings.
TEST_F(GalleryMods, TheChainTrailsBehindTheRunningTrolleyEachWay) {
  ASSERT_GT(frames_.size(), 200u);
  const Blob trolley0 = Trolley(frames_[0]), bead0 = BottomBead(frames_[0]);
  const Blob collar0 = Collar(frames_[0]), lamp0 = Lamp(frames_[0]);
  ASSERT_GT(trolley0.n, 1000);
  ASSERT_GT(bead0.n, 300);
  ASSERT_GT(collar0.n, 300);
  ASSERT_GT(lamp0.n, 300);
  const double rest = bead0.x - trolley0.x, lampRest = lamp0.x - trolley0.x;
  int behindRight = 0, behindLeft = 0, swingsOn = 0, wide = 0;
  double lampFrom = 0, lampTo = 0, lastX = trolley0.x;
  for (size_t i = 1; i < frames_.size(); ++i) {
    const Blob t = Trolley(frames_[i]), b = BottomBead(frames_[i]), c = Collar(frames_[i]),
               l = Lamp(frames_[i]);
    ASSERT_GT(t.n, 1000) << i;
    ASSERT_GT(b.n, 200) << i;
    const double speed = t.x - lastX, lag = (b.x - t.x) - rest;
    lastX = t.x;
    if (speed > 1.5 && lag < -8) ++behindRight;
    if (speed < -1.5 && lag > 8) ++behindLeft;
    // Where the trolley turns back, the chain swings on past it.
    if (std::abs(speed) < 0.5 && std::abs(lag) > 8) ++swingsOn;
    wide += c.right - c.left > collar0.right - collar0.left + 6 ? 1 : 0;
    lampFrom = std::min(lampFrom, (l.x - t.x) - lampRest);
    lampTo = std::max(lampTo, (l.x - t.x) - lampRest);
  }
  EXPECT_GT(behindRight, 60);
  EXPECT_GT(behindLeft, 60);
  EXPECT_GT(swingsOn, 8);
  EXPECT_GT(wide, 60) << "the collar never leans";
  EXPECT_GT(lampTo - lampFrom, 40.0) << "the lamp never sways";
}

// The puppet's rope of magenta knots swings across the screen as its arm waves.
TEST_F(GalleryMods, ThePuppetsRopeSwingsAsItsArmWaves) {
  ASSERT_GT(frames_.size(), 200u);
  // (The knots pass behind the puppet's body as they swing in.)
  double from = kWidth, to = 0;
  size_t seen = 0;
  for (const Frame& f : frames_) {
    const Blob k = Knots(f);
    if (k.n < 100) continue;
    ++seen;
    from = std::min(from, k.x);
    to = std::max(to, k.x);
  }
  EXPECT_GT(seen, frames_.size() * 3 / 4);
  EXPECT_GT(to - from, 60.0);
}

}  // namespace
