// The ring of grass around the dancer, as the program draws it headless: the stage's frames show the
// blades' green on the floor's ring, in front of the dancer and beside it, and the blades move from one
// frame to the next as they sway in the field's wind.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "png_frames.h"
#include "standby_replay.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 640, kHeight = 448;

std::vector<png_byte> Pixels(const fs::path& file) { return app_test::ReadPng(file); }

// The blades' green: far above red and blue, which the pillars' marble green is not.
std::vector<int> Grass(const std::vector<png_byte>& frame) {
  std::vector<int> at;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = 4 * (static_cast<size_t>(y) * kWidth + x);
      if (i + 4 > frame.size()) continue;
      const int weak = std::max(frame[i], frame[i + 2]);
      if (frame[i + 1] > weak + 120) at.push_back(y * kWidth + x);
    }
  return at;
}

TEST(StageGrass, TheRingShowsAroundTheDancerAndItsBladesMove) {
  const fs::path dir = fs::temp_directory_path() / ("tavelin_grass_" + std::to_string(getpid()));
  std::string command;
  ASSERT_EQ(app_test::RunStandbyReplay(dir, 100, true, &command), 0) << command;
  std::vector<fs::path> frames;
  for (const fs::directory_entry& e : fs::directory_iterator(dir / "shots"))
    if (e.path().extension() == ".png") frames.push_back(e.path());
  std::sort(frames.begin(), frames.end());
  std::vector<std::vector<int>> stage;
  for (const fs::path& f : frames) {
    std::vector<int> g = Grass(Pixels(f));
    if (g.size() > 500) stage.push_back(std::move(g));
  }
  ASSERT_GE(stage.size(), 10u);
  // The ring lies on the floor: its blades fill the lower half, left and right of the middle as well
  // as in front of the dancer, and none reach the upper third.
  const std::vector<int>& last = stage.back();
  size_t low = 0, high = 0, left = 0, right = 0, middle = 0;
  for (int p : last) {
    const int x = p % kWidth, y = p / kWidth;
    if (y < kHeight / 3) ++high;
    if (y >= kHeight / 2) ++low;
    if (y >= kHeight / 2 && x < kWidth / 4) ++left;
    if (y >= kHeight / 2 && x >= 3 * kWidth / 4) ++right;
    if (y >= kHeight / 2 && x >= 3 * kWidth / 8 && x < 5 * kWidth / 8) ++middle;
  }
  EXPECT_GT(low, 3000u);
  EXPECT_EQ(high, 0u);
  EXPECT_GT(left, 300u);
  EXPECT_GT(right, 300u);
  EXPECT_GT(middle, 300u);
  // The blades sway: their pixels move over the last few frames.
  const std::vector<int>& earlier = stage[stage.size() - 6];
  std::vector<int> moved;
  std::set_symmetric_difference(earlier.begin(), earlier.end(), last.begin(), last.end(),
                                std::back_inserter(moved));
  EXPECT_GT(moved.size(), 100u);
  fs::remove_all(dir);
}

}  // namespace
