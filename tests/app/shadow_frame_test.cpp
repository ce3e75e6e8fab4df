// A frame of the dance on the demo disc against the same frame on a disc whose dancer has no shadow and
// no trails (make_demo_disc --plain-dancer): the runs are repeatable, so whatever differs is theirs. The
// floor about the dancer's feet is darker where its shadow falls, that shadow is the dancer's own
// silhouette (it changes as the arms move, where a fixed blob would stay as it is), and the ribbons
// behind its arms show beside its body at shoulder height.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "demo/scripts/DemoSong.h"
#include "png_frames.h"

namespace {

namespace fs = std::filesystem;

// Into the song's first move, the menu gone, the dancer's arms turning with the move.
constexpr int kFrames = 365 + static_cast<int>(demo::kCues[0].start);
constexpr int kWidth = 640, kHeight = 448;
// How far apart the two frames are whose shadows are compared: the arms have turned between them.
constexpr int kPoseFrames = 35;

std::vector<png_byte> Pixels(const fs::path& file) { return app_test::ReadPng(file, PNG_FORMAT_RGB); }

class ShadowFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavelin_shadow_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The frames of a run of the good dance on the disc, by file name.
  std::set<std::string> Run(const fs::path& disc, const std::string& name) {
    const fs::path shots = dir_ / name;
    fs::create_directories(shots);
    fs::create_directories(dir_ / (name + "-nand"));
    const std::string command = "env -u DISPLAY TAVELIN_DISC='" + disc.string() + "' TAVELIN_NAND='" +
                                (dir_ / (name + "-nand")).string() + "' TAVELIN_INPUT='" + disc.string() +
                                "/input/dance_good.trace' TAVELIN_FRAMES=" + std::to_string(kFrames) +
                                " TAVELIN_SCREENSHOT='" + shots.string() + "' SDL_AUDIODRIVER=dummy '" TAVELIN_APP
                                "' --StartMap-3D000100 >'" + (dir_ / (name + ".log")).string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::set<std::string> frames;
    for (const fs::directory_entry& e : fs::directory_iterator(shots))
      if (e.path().extension() == ".png") frames.insert(e.path().filename().string());
    return frames;
  }

  // Runs the dance on the demo disc and on one made without the shadow and trails; the last frame both
  // runs wrote, well into the song, from each (`back` = 0), or the one both wrote about `back` frames
  // before it. The two runs are made once for all the checks.
  void LastFrameOfBoth(std::string* frame, std::vector<png_byte>* a, std::vector<png_byte>* b, int back = 0) {
    static std::string s_frame[2];
    static std::vector<png_byte> s_a[2], s_b[2];
    if (s_frame[0].empty()) RunBoth(s_frame, s_a, s_b);
    const int k = back == 0 ? 0 : 1;
    *frame = s_frame[k], *a = s_a[k], *b = s_b[k];
    ASSERT_FALSE(frame->empty());
    ASSERT_EQ(a->size(), static_cast<size_t>(3 * kWidth * kHeight));
    ASSERT_EQ(b->size(), a->size());
  }
  void RunBoth(std::string* frame, std::vector<png_byte>* a, std::vector<png_byte>* b) {
    const fs::path plain = dir_ / "plain-disc";
    const std::string make = "'" TAVELIN_DISC_MAKER "' '" + plain.string() + "' --plain-dancer >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::set<std::string> with = Run(TAVELIN_DEMO_DISC, "with");
    const std::set<std::string> without = Run(plain, "without");
    std::vector<std::string> both;
    for (const std::string& f : with)
      if (without.count(f) != 0) both.push_back(f);
    ASSERT_FALSE(both.empty());
    frame[0] = both.back();
    const int last = std::atoi(frame[0].c_str() + 6);
    ASSERT_GT(last, 360) << frame[0];
    // The earlier frame: the last both wrote at least kPoseFrames before.
    for (const std::string& f : both)
      if (std::atoi(f.c_str() + 6) <= last - kPoseFrames) frame[1] = f;
    ASSERT_FALSE(frame[1].empty());
    ASSERT_GT(std::atoi(frame[1].c_str() + 6), 360) << frame[1];
    for (int k = 0; k < 2; ++k) {
      a[k] = Pixels(dir_ / "with" / frame[k]), b[k] = Pixels(dir_ / "without" / frame[k]);
      ASSERT_EQ(a[k].size(), static_cast<size_t>(3 * kWidth * kHeight));
      ASSERT_EQ(b[k].size(), a[k].size());
    }
  }

  fs::path dir_;
};

// The sum of a pixel's channels.
int Level(const std::vector<png_byte>& p, int x, int y) {
  const png_byte* c = &p[3 * (static_cast<size_t>(y) * kWidth + x)];
  return c[0] + c[1] + c[2];
}

TEST_F(ShadowFrame, TheDancerCastsAShadowOnTheFloor) {
  std::string frame;
  std::vector<png_byte> a, b;
  ASSERT_NO_FATAL_FAILURE(LastFrameOfBoth(&frame, &a, &b));

  // The floor below the dancer's knees, across the stage between the pillars. The figure itself receives
  // no projection, so what darkens is the floor's own pixels (some 1,200 to 1,900 in these frames).
  size_t darker = 0, lighter = 0;
  for (int y = 330; y < kHeight; ++y)
    for (int x = 150; x < 490; ++x) {
      const int d = Level(a, x, y) - Level(b, x, y);
      darker += d < -24 ? 1 : 0;
      lighter += d > 24 ? 1 : 0;
    }
  EXPECT_GT(darker, 1000u) << frame;
  EXPECT_LT(lighter, darker / 4) << frame;
}

// The floor pixels below the knees that the shadow darkens, by position.
std::set<std::pair<int, int>> ShadowOnTheFloor(const std::vector<png_byte>& a, const std::vector<png_byte>& b) {
  std::set<std::pair<int, int>> shadow;
  for (int y = 330; y < kHeight; ++y)
    for (int x = 150; x < 490; ++x)
      if (Level(a, x, y) - Level(b, x, y) < -24) shadow.insert({x, y});
  return shadow;
}

// The shadow is drawn from the dancer's own outline: as the arms turn, it changes shape (a fixed blob under
// the standing figure would stay as it is).
TEST_F(ShadowFrame, TheShadowFollowsTheDancersPose) {
  std::string late, early;
  std::vector<png_byte> a, b, c, d;
  ASSERT_NO_FATAL_FAILURE(LastFrameOfBoth(&late, &a, &b));
  ASSERT_NO_FATAL_FAILURE(LastFrameOfBoth(&early, &c, &d, kPoseFrames));
  const std::set<std::pair<int, int>> now = ShadowOnTheFloor(a, b), before = ShadowOnTheFloor(c, d);
  size_t changed = 0;
  for (const auto& p : now) changed += before.count(p) == 0 ? 1 : 0;
  for (const auto& p : before) changed += now.count(p) == 0 ? 1 : 0;
  const size_t all = now.size() + before.size() - (now.size() + before.size() - changed) / 2;
  EXPECT_GT(now.size(), 1000u) << late;
  EXPECT_GT(before.size(), 1000u) << early;
  EXPECT_GT(changed, all / 6) << early << " and " << late;
}

// At shoulder height, left and right of the body: the ribbons add pixels of their own.
TEST_F(ShadowFrame, TrailsFollowTheDancersArms) {
  std::string frame;
  std::vector<png_byte> a, b;
  ASSERT_NO_FATAL_FAILURE(LastFrameOfBoth(&frame, &a, &b));
  size_t trail = 0;
  for (int y = 140; y < 200; ++y)
    for (int x = 160; x < kWidth - 160; ++x) {
      if (x > 280 && x < 360) continue;  // the body
      trail += Level(a, x, y) - Level(b, x, y) > 40 ? 1 : 0;
    }
  EXPECT_GT(trail, 100u) << frame;
}

}  // namespace
