// The gallery's second hall, visited with the disc's hall trace: the cross's right in the gallery walks the
// view on to it behind a black screen. The log says what the hall's scripts see; the frames show the near
// room in black and white, the doorway mixing it with the far room, whose colour balance takes the red
// out of the screen, the orb's pocket brightening the screen as the view comes near, the viewfinder with
// its corner brackets about the view, its white flash, the iris closing, and the viewfinder gone again at
// the end. Over the orb a swallow flies its round on its own event tracks, and beside it a figure's mixer
// blends two moves.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo/scripts/DemoHall.h"
#include "demo/scripts/DemoSong.h"
#include "png_frames.h"
#include "run_log.h"
#include "scene_run.h"

namespace {

using app_test::MissingInOrder;
namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 448;
// The run ends in the hall, before the trace's B (the strap screen and the logo take about 180 of the
// trace's first frames).
constexpr uint32_t kFrames = demo::kGalleryTraceOpen + demo::kGalleryHallTraceStay - 180;
constexpr uint32_t kShotsFrom = 200;

using Frame = std::vector<png_byte>;
const png_byte* At(const Frame& f, int x, int y) { return &f[3 * (static_cast<size_t>(y) * kWidth + x)]; }

// The middle of the screen, inside the viewfinder's frame: its mean channels, the share of its pixels
// that are grey, and how many are strongly red.
struct Middle {
  double r = 0, g = 0, b = 0, grey = 0;
  int red = 0;
};

Middle MiddleOf(const Frame& f) {
  Middle m;
  int n = 0, grey = 0;
  for (int y = 100; y < 348; y += 2)
    for (int x = 100; x < 540; x += 2) {
      const png_byte* p = At(f, x, y);
      m.r += p[0], m.g += p[1], m.b += p[2];
      grey += std::abs(p[0] - p[1]) < 8 && std::abs(p[1] - p[2]) < 8 ? 1 : 0;
      m.red += p[0] > p[1] + 60 && p[0] > p[2] + 60 ? 1 : 0;
      ++n;
    }
  m.r /= n, m.g /= n, m.b /= n;
  m.grey = static_cast<double>(grey) / n;
  return m;
}

// Black below the on-screen line and the logo, and left of the gallery's fading column, but for the
// few sparks of the gallery's effects that are drawn after the screen's.
bool Black(const Frame& f) {
  int lit = 0, n = 0;
  for (int y = 120; y < kHeight; y += 4)
    for (int x = 0; x < 480; x += 4, ++n) {
      const png_byte* p = At(f, x, y);
      lit += p[0] > 8 || p[1] > 8 || p[2] > 8 ? 1 : 0;
    }
  return lit * 5 < n;
}

// Whether a rectangle of the screen is one flat colour.
bool Flat(const Frame& f, int left, int top, int right, int bottom) {
  const png_byte* first = At(f, left, top);
  for (int y = top; y < bottom; y += 4)
    for (int x = left; x < right; x += 4)
      for (int c = 0; c < 3; ++c)
        if (std::abs(At(f, x, y)[c] - first[c]) > 3) return false;
  return true;
}

// The screen's left band, where the viewfinder's frame lies: one flat colour while it frames the view.
bool FlatLeftBand(const Frame& f) { return Flat(f, 0, 100, 14, 348); }

// White in the viewfinder's top-left bracket, inside the frame's corner.
int BracketPixels(const Frame& f) {
  int n = 0;
  for (int y = 10; y < 90; ++y)
    for (int x = 10; x < 120; ++x) n += At(f, x, y)[0] > 220 && At(f, x, y)[1] > 220 && At(f, x, y)[2] > 220;
  return n;
}

// The viewfinder's swatch c (red, green, blue, yellow, white), at the screen's bottom left.
const png_byte* Swatch(const Frame& f, int c) { return At(f, 80 + 32 * c, 372); }

class GalleryHall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_gallery_hall_" + std::to_string(getpid()));
    app_test::SceneRun run = app_test::RunScene(dir_, demo::kGalleryHallTrace, kFrames, kShotsFrom);
    ASSERT_EQ(run.status, 0) << run.command;
    log_ = std::move(run.log);
    frames_ = std::move(run.frames);
    // The black screen of the move, then the hall's frames: from the first in black and white after it
    // to the run's end.
    while (cover_ < frames_.size() && !Black(frames_[cover_])) ++cover_;
    first_ = cover_;
    while (first_ < frames_.size() && (Black(frames_[first_]) || MiddleOf(frames_[first_]).grey <= 0.98))
      ++first_;
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static fs::path dir_;
  static std::string log_;
  static std::vector<Frame> frames_;
  static size_t cover_, first_;
};

fs::path GalleryHall::dir_;
std::string GalleryHall::log_;
std::vector<Frame> GalleryHall::frames_;
size_t GalleryHall::cover_ = 0;
size_t GalleryHall::first_ = 0;

TEST_F(GalleryHall, ItsScriptsSeeTheRoomsTheOrbTheLampAndThePicture) {
  EXPECT_EQ(MissingInOrder(log_, {"demo: the gallery opens", "demo: the view walks on to the second hall\n",
                                  "demo: a viewfinder frames the second hall\n",
                                  "demo: the near room turns the screen black and white\n",
                                  "demo: the doorway mixes the two rooms' looks",
                                  "demo: the far room takes the red out of the screen\n",
                                  "demo: the orb lights the screen up as the view comes near",
                                  "demo: the viewfinder's flash has gone off\n", "demo: the iris is closed\n",
                                  "demo: the iris and the viewfinder have opened out\n"}),
            "")
      << log_;
  for (const char* line :
       {"demo: the doorway's glow swells as the view crosses it", "demo: the hall's lamp fans 5 beams down",
        "demo: the lamp's glare throws its ghosts across the screen"})
    EXPECT_NE(log_.find(line), std::string::npos) << line << "\n" << log_;
  EXPECT_EQ(log_.find("demo: the gallery closes"), std::string::npos) << log_;
}

TEST_F(GalleryHall, TheSwallowFliesItsRoundOnItsOwnTracks) {
  // The world's event pass plays the swallow's tracks: each of its curved keys starts at the next quarter
  // of its round (clockwise from the top, seen from the view), and the turns of its fast track keep its
  // head on its way there.
  struct Quarter {
    float x, z, headX, headZ;
  };
  const float reach = demo::kHallSwallowReach;
  const Quarter quarters[demo::kHallSwallowKeys] = {
      {0, reach / 2, 1, 0}, {reach, 0, 0, -1}, {0, -reach / 2, -1, 0}, {-reach, 0, 0, 1}};
  int seen = 0, last = -1;
  for (size_t at = 0; (at = log_.find("demo: the swallow starts key ", at)) != std::string::npos; ++at) {
    int key = -1;
    float x = 0, z = 0, hx = 0, hz = 0;
    ASSERT_EQ(std::sscanf(log_.c_str() + at,
                          "demo: the swallow starts key %d of its round at (%f, %f) heading (%f, %f)", &key,
                          &x, &z, &hx, &hz),
              5);
    ASSERT_TRUE(key >= 0 && key < demo::kHallSwallowKeys) << key;
    if (last >= 0) {
      EXPECT_EQ(key, (last + 1) % demo::kHallSwallowKeys) << "keys in turn";
    }
    last = key;
    const Quarter& q = quarters[key];
    // Within a frame's flight of the quarter, heading its way.
    EXPECT_LT(std::hypot(x - q.x, z - q.z), 0.15f) << "key " << key << " at " << x << ", " << z;
    EXPECT_GT(hx * q.headX + hz * q.headZ, 0.98f) << "key " << key << " heading " << hx << ", " << hz;
    ++seen;
  }
  EXPECT_GE(seen, demo::kHallSwallowKeys + 1) << log_;
  // The first key's time warp eases the swallow out of the top: at half the key's time it has gone a
  // quarter of the way (a key without the warp goes half).
  float share = -1;
  const size_t eased = log_.find("demo: the swallow eases out of the top of its round: ");
  ASSERT_NE(eased, std::string::npos) << log_;
  ASSERT_EQ(
      std::sscanf(log_.c_str() + eased, "demo: the swallow eases out of the top of its round: %f", &share),
      1);
  EXPECT_GT(share, 0.15f);
  EXPECT_LT(share, 0.4f);
}

TEST_F(GalleryHall, TheFiguresMixerBlendsItsTwoMovesByTheirCoefficients) {
  // One action item gives the figure's mixer two moves, the arms raised and the arms lowered; the scripts
  // hold the second move's coefficient at 0, a half and 1, and the arm stands at each mix of the two.
  ASSERT_NE(log_.find("demo: the figure beside the orb starts its two moves at once\n"), std::string::npos)
      << log_;
  const std::string head = "demo: the figure's mixer blends its moves ";
  std::vector<float> mixes, leans;
  for (size_t at = 0; (at = log_.find(head, at)) != std::string::npos; at += head.size()) {
    float first = 0, second = 0, lean = 0;
    ASSERT_EQ(
        std::sscanf(log_.c_str() + at + head.size(), "%f to %f: its arm leans %f", &first, &second, &lean),
        3);
    EXPECT_NEAR(first + second, 1.0f, 1e-3f);
    mixes.push_back(second);
    leans.push_back(lean);
  }
  ASSERT_EQ(mixes, (std::vector<float>{0.0f, 0.5f, 1.0f})) << log_;
  EXPECT_NEAR(std::fabs(leans[0]), demo::kHallFigureRaise, 0.01f) << "the first move alone";
  EXPECT_NEAR(std::fabs(leans[2]), -demo::kHallFigureLower, 0.01f) << "the second move alone";
  EXPECT_LT(leans[0] * leans[2], 0.0f) << "on either side of the upright";
  EXPECT_NEAR(leans[1], 0.5f * (leans[0] + leans[2]), 0.01f) << "half of each";
}

TEST_F(GalleryHall, TheFiguresNewActionBlendsInOverItsTransitionsFrames) {
  // The transition to the arms raised high is a normal blend: the old action's mix keeps playing in the
  // blend layer and fades out as the new lead fades in, evenly, so that halfway through the arm stands
  // halfway between the two poses.
  float from = 0, half = 0, to = 0;
  int frames = 0;
  const size_t start = log_.find("demo: the figure raises its arms high through a blend of ");
  const size_t middle = log_.find("demo: halfway through its blend the figure's arm leans ");
  const size_t end = log_.find("demo: its blend over, the figure's arm leans ");
  ASSERT_TRUE(start != std::string::npos && middle != std::string::npos && end != std::string::npos) << log_;
  ASSERT_EQ(
      std::sscanf(log_.c_str() + start,
                  "demo: the figure raises its arms high through a blend of %d frames from a lean of %f",
                  &frames, &from),
      2);
  ASSERT_EQ(
      std::sscanf(log_.c_str() + middle, "demo: halfway through its blend the figure's arm leans %f", &half),
      1);
  ASSERT_EQ(std::sscanf(log_.c_str() + end, "demo: its blend over, the figure's arm leans %f", &to), 1);
  EXPECT_EQ(frames, demo::kHallFigureBlend);
  EXPECT_LT(from, demo::kHallFigureHigh - 0.5f) << "the old mix, well below the arms raised high";
  EXPECT_NEAR(to, demo::kHallFigureHigh, 0.01f);
  EXPECT_NEAR(half, 0.5f * (from + to), 0.1f);
}

TEST_F(GalleryHall, TheScreenGoesBlackAsTheViewMovesOn) {
  // The gallery in colour, then black for a moment, then the hall.
  ASSERT_GT(cover_, 10u);
  ASSERT_LT(first_, frames_.size());
  EXPECT_GT(MiddleOf(frames_[cover_ - 10]).red, 100);
  EXPECT_GT(first_ - cover_, 5u);
  EXPECT_LT(first_ - cover_, 40u);
}

TEST_F(GalleryHall, TheRoomsLooksMixInTheDoorwayAndTheOrbLightsTheScreen) {
  ASSERT_GT(frames_.size(), first_ + 240);
  // Black and white for a while, then neither grey nor red: the far room's colour balance keeps its red
  // pillars dark brown. Between them, frames with some colour but less than the far room's.
  size_t grey = 0, cold = 0, between = 0, firstCold = 0;
  for (size_t i = first_; i < first_ + 215; ++i) {
    const Middle m = MiddleOf(frames_[i]);
    if (m.grey > 0.98) {
      EXPECT_EQ(cold, 0u) << "frame " << i << " is grey after the far room";
      ++grey;
    } else if (m.grey < 0.02 && m.red == 0 && m.r < 0.6 * m.g) {
      if (cold++ == 0) firstCold = i;
    } else if (cold == 0) {
      ++between;
    }
  }
  EXPECT_GT(grey, 40u);
  EXPECT_GT(between, 5u);
  EXPECT_GT(cold, 100u);
  // The hall's dark backdrop at the top of the screen brightens as the view nears the orb.
  const auto backdrop = [](const Frame& f) {
    const png_byte* p = At(f, kWidth / 2, 110);
    return p[0] + p[1] + p[2];
  };
  EXPECT_GT(backdrop(frames_[first_ + 215]), backdrop(frames_[firstCold]) + 120);
  // The viewfinder's swatches take each room's look: five greys from dark to white in the near room; in
  // the far room the red swatch goes brown while the green and the blue keep their colour.
  const Frame& near = frames_[first_ + 30];
  for (int c = 0; c < 5; ++c) {
    const png_byte* p = Swatch(near, c);
    EXPECT_LT(std::abs(p[0] - p[1]) + std::abs(p[1] - p[2]), 12) << c;
  }
  EXPECT_GT(Swatch(near, 4)[0], Swatch(near, 0)[0] + 100);
  const Frame& far = frames_[firstCold + 10];
  EXPECT_LT(Swatch(far, 0)[0], 0xE0 / 2);
  EXPECT_GT(Swatch(far, 1)[1], 0xC0 - 20);
  EXPECT_GT(Swatch(far, 2)[2], 0xE0 - 20);
}

TEST_F(GalleryHall, AViewfinderFramesTheWalkAndTakesItsPicture) {
  ASSERT_GT(frames_.size(), first_ + 240);
  // Once it has closed in: a flat frame about the view, its white bracket in the top-left corner.
  for (size_t i = first_ + 40; i < first_ + 215; i += 25) EXPECT_TRUE(FlatLeftBand(frames_[i])) << i;
  EXPECT_GT(BracketPixels(frames_[first_ + 40]), 200);
  // The picture: a flash (white, but for the far room's red taken out), then the iris closed over the
  // screen's middle, then the viewfinder gone.
  size_t flash = 0, closed = 0;
  for (size_t i = first_ + 200; i < frames_.size(); ++i) {
    const Middle m = MiddleOf(frames_[i]);
    if (flash == 0 && m.g > 250 && m.b > 250) flash = i;
    // Closed, the iris's blades cover the screen's middle in one flat colour, darker than the room.
    if (flash != 0 && closed == 0 && Flat(frames_[i], 200, 120, 440, 328) && m.g < 100) closed = i;
  }
  ASSERT_NE(flash, 0u);
  ASSERT_NE(closed, 0u);
  const png_byte* framed = At(frames_[first_ + 200], 4, 200);
  const png_byte* open = At(frames_.back(), 4, 200);
  EXPECT_GT(std::abs(open[0] - framed[0]) + std::abs(open[1] - framed[1]) + std::abs(open[2] - framed[2]),
            60);
}

}  // namespace
