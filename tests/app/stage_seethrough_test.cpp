// The stage's flag and see-through pillar, as the program draws them headless: the flag waves (its
// pixels move from one frame to the next), and the pillar between the camera and the dancer, drawn whole
// on the stage's first frame, fades to a fifth of its alpha once the dancer, the stage's main actor, stands
// behind it.
#include "demo/stage_seethrough.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/scripts/DemoTexts.h"

#include "png_frames.h"
#include "standby_replay.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 640, kHeight = 448;

std::vector<png_byte> Pixels(const fs::path& file) { return app_test::ReadPng(file); }

// Whether a pixel is of the colour's hue: its strong channels well above its weak ones, as lighting
// and filtering leave them.
bool OfColour(const png_byte* p, const uint8_t rgb[3]) {
  int strong = 255, weak = 0;
  for (int c = 0; c < 3; ++c) {
    if (rgb[c] != 0)
      strong = std::min<int>(strong, p[c]);
    else
      weak = std::max<int>(weak, p[c]);
  }
  return strong > weak + 60;
}

// The pixels of the colour in the lower part of the picture (below the logo video in the upper corner).
std::vector<int> Where(const std::vector<png_byte>& frame, const uint8_t rgb[3], int fromRow = 0) {
  std::vector<int> at;
  for (int y = fromRow; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = 4 * (static_cast<size_t>(y) * kWidth + x);
      if (i + 4 <= frame.size() && OfColour(&frame[i], rgb)) at.push_back(y * kWidth + x);
    }
  return at;
}

TEST(StageSeeThrough, TheFlagWavesAndThePillarInFrontOfTheDancerFades) {
  const fs::path dir = fs::temp_directory_path() / ("tavelin_seethrough_" + std::to_string(getpid()));
  std::string command;
  // Far enough for the flag to wave a while once the stage is up (its sound package, the minute-long song
  // with it, takes its time to load).
  ASSERT_EQ(app_test::RunStandbyReplay(dir, 110, true, &command), 0) << command;
  std::vector<fs::path> frames;
  for (const fs::directory_entry& e : fs::directory_iterator(dir / "shots"))
    if (e.path().extension() == ".png") frames.push_back(e.path());
  std::sort(frames.begin(), frames.end());
  // The stage's frames are those that show the flag.
  std::vector<std::vector<png_byte>> stage;
  for (const fs::path& f : frames) {
    std::vector<png_byte> p = Pixels(f);
    if (Where(p, demo::kFlagRgb).size() > 1000) stage.push_back(std::move(p));
  }
  ASSERT_GE(stage.size(), 10u);
  // The flag's pixels move over the last few frames.
  std::vector<int> a = Where(stage[stage.size() - 6], demo::kFlagRgb),
                   b = Where(stage.back(), demo::kFlagRgb);
  std::vector<int> moved;
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(moved));
  EXPECT_GT(moved.size(), 20u);
  // The pillar stands whole on the first frame; once it hides the dancer its drawn alpha drops to a
  // fifth, and the picture behind it shows through: where the pillar stood, few pixels are still wholly
  // of its colour, but many keep a tint of it (more green and blue than red, which nothing behind it
  // has), so the pillar is faded, not gone.
  // Above the menu's panel, which the menu clip draws over the stage's lower part while the menu shows.
  std::vector<int> whole = Where(stage.front(), demo::kVeilPillarRgb, kHeight / 2);
  whole.erase(std::remove_if(whole.begin(), whole.end(), [](int at) { return at / kWidth >= demo::kMenuTop; }),
              whole.end());
  const std::vector<png_byte>& last = stage.back();
  size_t faded = 0, tinted = 0;
  for (int at : whole) {
    const png_byte* p = &last[4 * static_cast<size_t>(at)];
    faded += OfColour(p, demo::kVeilPillarRgb) ? 1 : 0;
    tinted += std::min(p[1], p[2]) > p[0] + 20 ? 1 : 0;
  }
  EXPECT_GT(whole.size(), 5000u);
  EXPECT_LT(faded, whole.size() / 4) << whole.size();
  // Where the crimson curtain stands behind the glass its red swallows the tint, and the menu's panel of
  // five rows covers the pillar's foot, where the floor behind keeps most of it: a fortieth of the pixels
  // keeping it shows the pillar faded, not gone (none would keep it were the pillar not drawn).
  EXPECT_GT(tinted, whole.size() / 40) << whole.size();
  fs::remove_all(dir);
}

}  // namespace
