// The gallery's puppet theatre, visited with the disc's theatre trace: the remote's minus button in the
// gallery walks the view on to it. The log says what the theatre's scripts see of the play, whose cues
// come from the prompter's track on the hero; the frames show the backdrop turning from day to night and
// back, the chorus leaving at night, and the jester's figure dissolving in its vanishing trick.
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
// The run ends in the theatre, before the trace's B (the strap screen and the logo take about 180 of the
// trace's first frames).
constexpr uint32_t kFrames = demo::kGalleryTraceOpen + demo::kTheatreTraceStay - 180;
constexpr uint32_t kShotsFrom = 200;

using Frame = std::vector<png_byte>;
const png_byte* At(const Frame& f, int x, int y) { return &f[3 * (static_cast<size_t>(y) * kWidth + x)]; }

template <typename Is>
int Count(const Frame& f, int fromY, int toY, Is is) {
  int n = 0;
  for (int y = fromY; y < toY; y += 2)
    for (int x = 0; x < kWidth; x += 2) n += is(At(f, x, y)) ? 1 : 0;
  return n;
}

// The day's sky over the backdrop's hills, and the night's deep blue, in the screen's upper half.
int Sky(const Frame& f) {
  return Count(f, 60, kHeight / 2, [](const png_byte* p) { return p[0] > 100 && p[1] > 170 && p[2] > 220; });
}
int Night(const Frame& f) {
  return Count(f, 60, kHeight / 2,
               [](const png_byte* p) { return p[0] < 30 && p[1] < 40 && p[2] > 35 && p[2] < 80; });
}
// The chorus's grey figures, low on the screen's sides.
int Chorus(const Frame& f) {
  return Count(f, 260, 360, [](const png_byte* p) {
    return p[0] > 130 && p[0] < 160 && std::abs(p[0] - p[1]) < 6 && std::abs(p[1] - p[2]) < 6;
  });
}
// The jester's green texels, and those of its second costume's orange, on the screen's left half.
template <typename Is>
int OnTheLeft(const Frame& f, Is is) {
  int n = 0;
  for (int y = 200; y < 420; y += 2)
    for (int x = 0; x < kWidth / 2; x += 2) n += is(At(f, x, y)) ? 1 : 0;
  return n;
}
int Jester(const Frame& f) {
  return OnTheLeft(f, [](const png_byte* p) { return p[1] > 180 && p[0] < 80 && p[2] < 100; });
}
int Costume(const Frame& f) {
  return OnTheLeft(f, [](const png_byte* p) { return p[0] > 200 && p[1] > 100 && p[1] < 160 && p[2] < 70; });
}

class GalleryTheatre : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_gallery_theatre_" + std::to_string(getpid()));
    app_test::SceneRun v =
        app_test::RunScene(dir_, demo::kTheatreTrace, kFrames, kShotsFrom, kWidth, kHeight);
    ASSERT_EQ(v.status, 0) << v.command;
    log_ = std::move(v.log);
    frames_ = std::move(v.frames);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static fs::path dir_;
  static std::string log_;
  static std::vector<Frame> frames_;
};

fs::path GalleryTheatre::dir_;
std::string GalleryTheatre::log_;
std::vector<Frame> GalleryTheatre::frames_;

TEST_F(GalleryTheatre, ItsScriptsFollowThePlayCueByCue) {
  EXPECT_EQ(
      MissingInOrder(log_, {"demo: the gallery opens", "demo: the view walks on to the puppet theatre\n",
                            "demo: the theatre's title card shows",
                            "demo: the play's title card plays as the curtain opens\n",
                            "demo: the curtain is up; the prompter gives the hero its cues\n",
                            "demo: the hero steps up to the jester",
                            "demo: night falls on the theatre's backdrop; the chorus leaves\n",
                            "demo: the jester vanishes\n", "demo: the jester steals the hero's hat\n",
                            "demo: day returns; the chorus comes back; the hat is back on the hero's head\n",
                            "demo: the hero bows\n"}),
      "")
      << log_;
  for (const char* line : {"demo: the jester's pirouette ends\n",
                           "demo: the hero turns to the jester (its horizon level, its frame upright)\n",
                           "demo: the jester comes back in its second costume\n",
                           "demo: the view closes in on the boards for the bow\n"})
    EXPECT_NE(log_.find(line), std::string::npos) << line << "\n" << log_;
  EXPECT_EQ(log_.find("demo: the gallery closes"), std::string::npos) << log_;
}

TEST_F(GalleryTheatre, NightFallsOnTheBackdropAndDayReturns) {
  // Day first (the sky over the hills, the chorus at the back), then night (the deep blue, no chorus),
  // then day again with the chorus back.
  size_t dayAt = 0, nightAt = 0, againAt = 0;
  for (size_t i = 0; i < frames_.size(); ++i) {
    const Frame& f = frames_[i];
    if (dayAt == 0 && Sky(f) > 8000 && Chorus(f) > 300) dayAt = i;
    if (dayAt != 0 && nightAt == 0 && Night(f) > 8000 && Sky(f) < 100 && Chorus(f) < 20) nightAt = i;
    if (nightAt != 0 && againAt == 0 && Sky(f) > 8000 && Chorus(f) > 300) againAt = i;
  }
  EXPECT_GT(dayAt, 0u);
  EXPECT_GT(nightAt, dayAt);
  EXPECT_GT(againAt, nightAt);
}

TEST_F(GalleryTheatre, TheJestersFigureDissolvesAndComesBackInItsSecondCostume) {
  // Whole at first (green and white), cut away to nothing in its trick, then back in orange and white.
  int whole = 0, costume = 0;
  size_t gone = 0;
  for (size_t i = 0; i < frames_.size(); ++i) {
    const int n = Jester(frames_[i]);
    whole = std::max(whole, n);
    if (whole > 500 && n == 0 && gone == 0) gone = i;
    if (gone != 0) costume = std::max(costume, Costume(frames_[i]));
  }
  EXPECT_GT(whole, 500);
  EXPECT_GT(gone, 0u);
  EXPECT_GT(costume, 200);
}

}  // namespace
