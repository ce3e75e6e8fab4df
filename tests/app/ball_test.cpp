// The stage's ball, as the program runs it headless on the disc's standby trace (a replay, the same frames
// every run): it falls from where it is dropped, lands on the floor, bounces, and comes to rest on it,
// while the dancer stands on the floor at its own height. The demo's scripts report both heights every
// ten frames after the drop.
#include "demo/stage_ball.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Sample {
  unsigned frame;
  float ball, dancer;
};

TEST(StageBall, FallsBouncesAndRestsOnTheFloorWhileTheDancerStands) {
  const fs::path dir = fs::temp_directory_path() / ("tavelin_ball_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "nand");
  const std::string command = "env -u DISPLAY TAVELIN_DISC='" TAVELIN_DEMO_DISC "' TAVELIN_NAND='" +
                              (dir / "nand").string() + "' TAVELIN_INPUT='" TAVELIN_DEMO_DISC "/input/standby.trace" +
                              "' TAVELIN_FRAMES=250 SDL_AUDIODRIVER=dummy '" TAVELIN_APP "' --StartMap-3D000100 >'" +
                              (dir / "run.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream log(dir / "run.log");
  std::vector<Sample> samples;
  for (std::string line; std::getline(log, line);) {
    Sample s{};
    if (std::sscanf(line.c_str(), "demo: frame %u of the drop: the ball at height %f, the dancer at %f", &s.frame,
                    &s.ball, &s.dancer) == 3)
      samples.push_back(s);
  }
  fs::remove_all(dir);
  ASSERT_GE(samples.size(), 20u) << "the ball was not dropped, or the run ended early";
  EXPECT_FLOAT_EQ(samples[0].ball, demo::kBallZ);

  // Resting, the ball's centre is its radius above the floor's top.
  constexpr float kFloor = -2.0f, kRest = kFloor + demo::kBallRadius;
  // It falls: lower at each report until it first lands.
  size_t landed = 1;
  while (landed < samples.size() && samples[landed].ball < samples[landed - 1].ball) ++landed;
  ASSERT_LT(landed, samples.size());
  EXPECT_GT(landed, 3u) << "it falls over several reports";
  // It never goes through the floor, and bounces back up after the landing.
  float lowest = samples[0].ball, highestAfter = kFloor;
  for (size_t i = 0; i < samples.size(); ++i) {
    lowest = std::min(lowest, samples[i].ball);
    if (i >= landed) highestAfter = std::max(highestAfter, samples[i].ball);
  }
  EXPECT_GT(lowest, kRest - 0.02f);
  EXPECT_GT(highestAfter, kRest + 0.3f) << "a bounce";
  // From three seconds after the drop it lies on the floor.
  for (const Sample& s : samples) {
    if (s.frame >= 180) {
      EXPECT_NEAR(s.ball, kRest, 0.005f) << "frame " << s.frame;
    }
    EXPECT_NEAR(s.dancer, kFloor, 1e-5f) << "the dancer keeps its height, frame " << s.frame;
  }
}

}  // namespace
