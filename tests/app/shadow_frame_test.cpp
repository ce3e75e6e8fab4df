// A frame of the dance on the demo disc against the same frame on a disc whose dancer has no shadow and
// no trails (make_demo_disc --plain-dancer): the runs are repeatable, so whatever differs is theirs. The
// floor about the dancer's feet is darker where its shadow falls, and the ribbons behind its arms show
// beside its body at shoulder height.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "png_frames.h"

namespace {

namespace fs = std::filesystem;

// Into the song, the menu gone, the dancer's arms turning with the moves.
constexpr int kFrames = 385;
constexpr int kWidth = 640, kHeight = 448;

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
  // runs wrote, well into the song, from each. The two runs are made once for all the checks.
  void LastFrameOfBoth(std::string* frame, std::vector<png_byte>* a, std::vector<png_byte>* b) {
    static std::string s_frame;
    static std::vector<png_byte> s_a, s_b;
    if (s_frame.empty()) RunBoth(&s_frame, &s_a, &s_b);
    *frame = s_frame, *a = s_a, *b = s_b;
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
    for (const std::string& f : with)
      if (without.count(f) != 0) *frame = f;
    ASSERT_FALSE(frame->empty());
    ASSERT_GT(std::atoi(frame->c_str() + 6), 360) << *frame;
    *a = Pixels(dir_ / "with" / *frame), *b = Pixels(dir_ / "without" / *frame);
    ASSERT_EQ(a->size(), static_cast<size_t>(3 * kWidth * kHeight));
    ASSERT_EQ(b->size(), a->size());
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

  // The floor below the dancer's knees, across the stage between the pillars.
  size_t darker = 0, lighter = 0;
  for (int y = 330; y < kHeight; ++y)
    for (int x = 150; x < 490; ++x) {
      const int d = Level(a, x, y) - Level(b, x, y);
      darker += d < -24 ? 1 : 0;
      lighter += d > 24 ? 1 : 0;
    }
  EXPECT_GT(darker, 3000u) << frame;
  EXPECT_LT(lighter, darker / 4) << frame;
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
  EXPECT_GT(trail, 150u) << frame;
}

}  // namespace
