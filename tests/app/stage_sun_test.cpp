// The sun over the stage, as the program draws it headless on the disc's standby trace (a replay, the same
// frames every run): the engine's sun effect shines about it, and its flare, an effect of the world's
// automatic list like the sun's rays, shines while the sun is clear and fades out (down to 0, never below)
// while the right pillar stands between the camera and the sun, as its depth test reads the depth the
// rasteriser wrote under the sun's centre. The demo's scripts report the flare's intensity with the sun's
// place every other frame.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/scripts/DemoSun.h"
#include "png_frames.h"
#include "standby_replay.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 640, kHeight = 448;

struct Sample {
  unsigned frame;
  float x, intensity;
};

// The flare's warm yellow, added to the scene: red and green strong, blue well below them; in
// the part of the picture the sun sweeps over (left of the texts, above the dancer's hands).
size_t FlarePixels(const std::vector<png_byte>& frame) {
  size_t n = 0;
  for (int y = 30; y < 220; ++y)
    for (int x = 0; x < 230; ++x) {
      const size_t i = 4 * (static_cast<size_t>(y) * kWidth + x);
      if (i + 4 > frame.size()) return n;
      const png_byte* p = &frame[i];
      if (p[0] > 200 && p[1] > 170 && p[2] < 170 && p[2] + 50 < p[1]) ++n;
    }
  return n;
}

TEST(StageSun, TheFlareShinesWhileTheSunIsClearAndFadesBehindThePillar) {
  const fs::path dir = fs::temp_directory_path() / ("tavelin_sun_" + std::to_string(getpid()));
  std::string command;
  ASSERT_EQ(app_test::RunStandbyReplay(dir, 210, true, &command), 0) << command;
  std::ifstream log(dir / "run.log");
  std::vector<Sample> samples;
  bool hung = false, rays = false;
  for (std::string line; std::getline(log, line);) {
    Sample s{};
    if (line.find("demo: the sun's flare hangs on the sun") != std::string::npos) hung = true;
    if (line.find("demo: the sun's rays shine about the sun") != std::string::npos) rays = true;
    if (std::sscanf(line.c_str(), "demo: frame %u of the sun: at x %f, its flare's intensity %f", &s.frame,
                    &s.x, &s.intensity) == 3)
      samples.push_back(s);
  }
  EXPECT_TRUE(hung);
  EXPECT_TRUE(rays) << "the engine's sun effect about the sun";
  ASSERT_GE(samples.size(), 60u) << "the run ended early";

  // Clear of the pillar by a margin (the sun's own half-size and the first test's jump aside), the flare
  // is at its full intensity; deep behind it, it has faded after its first hidden frame, and out to 0
  // within the fade time; out again, it shines at once.
  constexpr float kMargin = 0.25f;
  const unsigned fadeFrames = static_cast<unsigned>(demo::kSunFlareFade * 60.0f) + 2;
  size_t clear = 0, behind = 0, faded = 0;
  unsigned enteredAt = 0;
  bool inside = false;
  for (const Sample& s : samples) {
    EXPECT_GE(s.intensity, 0.0f) << "frame " << s.frame << ": the flare's intensity is never negative";
    if (s.frame < 2) continue;
    const bool deep = s.x > demo::kSunHiddenFrom + kMargin && s.x < demo::kSunHiddenTo - kMargin;
    const bool out = s.x < demo::kSunHiddenFrom - kMargin || s.x > demo::kSunHiddenTo + kMargin;
    if (out) {
      inside = false;
      ++clear;
      EXPECT_FLOAT_EQ(s.intensity, 1.0f) << "frame " << s.frame << " at x " << s.x;
    } else if (deep) {
      if (!inside) enteredAt = s.frame;
      inside = true;
      ++behind;
      if (s.frame > enteredAt) {
        EXPECT_LT(s.intensity, 1.0f) << "frame " << s.frame << " at x " << s.x;
      }
      if (s.frame >= enteredAt + fadeFrames) {
        EXPECT_LE(s.intensity, 0.0f) << "frame " << s.frame << " at x " << s.x;
        ++faded;
      }
    }
  }
  EXPECT_GT(clear, 20u);
  EXPECT_GT(behind, 5u);
  EXPECT_GT(faded, 0u);

  // In the frames: the flare's warm glow shows while the sun is clear, and is gone
  // from every frame while it has faded.
  std::vector<fs::path> frames;
  for (const auto& e : fs::directory_iterator(dir / "shots")) frames.push_back(e.path());
  std::sort(frames.begin(), frames.end());
  size_t shown = 0, gone = 0;
  bool seen = false;
  for (const fs::path& f : frames) {
    const size_t n = FlarePixels(app_test::ReadPng(f));
    if (n > 150) {
      seen = true;
      ++shown;
    } else if (seen && n == 0) {
      ++gone;
    }
  }
  fs::remove_all(dir);
  EXPECT_GT(shown, 20u);
  EXPECT_GT(gone, 3u);
}

}  // namespace
