// The loading screen, as the program shows it headless: while the universe loads the demo's world list,
// the retraces show the disc's loading picture alone in the middle of a black screen, after the logo
// video's frames and before the stage's, and it fades out to black before the stage shows.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "png_frames.h"
#include "standby_replay.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 640, kHeight = 448;
// The picture's square, 128 pixels in the middle of the screen.
constexpr int kLeft = kWidth / 2 - 64, kTop = kHeight / 2 - 64;

enum class Shows { kBlack, kLoading, kScreen };

struct Frame {
  Shows shows = Shows::kBlack;
  int ring = 0, hole = 0;  // the grey of the picture's ring and of the middle of the ring
  int lit = 0;             // the pixels that are not black
};

Frame Look(const std::vector<png_byte>& rgba) {
  Frame f;
  if (rgba.size() < 4u * kWidth * kHeight) return f;
  int inside = 0, outside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const png_byte* p = &rgba[4 * (static_cast<size_t>(y) * kWidth + x)];
      if (std::max({p[0], p[1], p[2]}) <= 8) continue;
      const bool in = x >= kLeft && x < kLeft + 128 && y >= kTop && y < kTop + 128;
      ++(in ? inside : outside);
    }
  f.lit = inside + outside;
  f.shows = outside > 1000 ? Shows::kScreen : inside > 200 && outside == 0 ? Shows::kLoading : Shows::kBlack;
  // The disc's picture: a ring about (64, 52) of the picture, 30 to 40 pixels out.
  f.ring = rgba[4 * (static_cast<size_t>(kTop + 52) * kWidth + kLeft + 64 + 35)];
  f.hole = rgba[4 * (static_cast<size_t>(kTop + 52) * kWidth + kLeft + 64)];
  return f;
}

// Without options, as ./run.sh starts it, the universe's scripts load the world list in their first
// engine call; with the start map, the universe loads it as it opens, before the stage's first frame is
// drawn. The standby trace makes each a replay on the console's own clock: the same frames every run.
class LoadingScreen : public ::testing::TestWithParam<const char*> {};

TEST_P(LoadingScreen, ThePictureShowsAloneBetweenTheLogoAndTheStage) {
  const fs::path dir = fs::temp_directory_path() / ("tavelin_loading_" + std::to_string(getpid()));
  std::string command;
  ASSERT_EQ(app_test::RunStandbyReplay(dir, 6, true, &command, GetParam()), 0) << command;
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir / "shots"))
    if (e.path().extension() == ".png") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<Frame> frames;
  for (const fs::path& f : files) frames.push_back(Look(app_test::ReadPng(f)));
  fs::remove_all(dir);

  auto first = [&](Shows s, size_t from) {
    for (size_t i = from; i < frames.size(); ++i)
      if (frames[i].shows == s) return i;
    return frames.size();
  };
  const size_t logo = first(Shows::kScreen, 0);
  const size_t loading = first(Shows::kLoading, logo);
  ASSERT_LT(loading, frames.size()) << "no frame of " << frames.size() << " shows the loading picture alone";
  size_t end = loading;
  while (end < frames.size() && frames[end].shows != Shows::kScreen) ++end;
  ASSERT_LT(end, frames.size()) << "the stage follows the load";
  EXPECT_EQ(first(Shows::kLoading, end), frames.size()) << "the picture shows only while the stage loads";
  // It is the disc's picture, its ring lit and the ring's middle dark; it fades out, and the screen is
  // black when the stage comes.
  int brightest = 0;
  for (size_t i = loading; i < end; ++i) {
    if (frames[i].shows != Shows::kLoading) continue;
    EXPECT_LE(frames[i].hole, 8) << "frame " << i;
    brightest = std::max(brightest, frames[i].ring);
  }
  EXPECT_GE(brightest, 40);
  EXPECT_EQ(frames[end - 1].shows, Shows::kBlack);
  // The first frame after the load is the whole stage: the frames that the first flips fill are not
  // shown half drawn (the dancers' shadow targets in a corner of a black screen, say).
  EXPECT_GT(frames[end].lit, kWidth * kHeight * 9 / 10) << "frame " << end;
}

INSTANTIATE_TEST_SUITE_P(Starts, LoadingScreen, ::testing::Values("", "--StartMap-3D000100"));

}  // namespace
