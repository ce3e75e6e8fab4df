// The stage's ball, as the program runs it headless on the disc's standby trace (a replay, the same frames
// every run): it falls from where it is dropped, lands on the floor, bounces, meets a pillar that sends it
// back, and comes to rest on the floor, while the dancer stands on the floor at its own height. The demo's
// scripts report where the ball is and the dancer's height every frame after the drop. The ball's own
// script hears its bounces between the dynamics and the collision steps and sees it come to rest; the
// dancer's own script, which runs after the ball's by their priorities, says how far away it rests.
#include "demo/stage_ball.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standby_replay.h"

namespace {

namespace fs = std::filesystem;

struct Sample {
  unsigned frame;
  float x, y, ball, dancer;
};

// How far the ball's centre is across the floor from a pillar's square column (zero inside it), and
// from the column's axis.
float FromColumn(const Sample& s, float pillarX) {
  const float dx = std::fmax(std::fabs(s.x - pillarX) - demo::kPillarHalf, 0.0f);
  const float dy = std::fmax(std::fabs(s.y - demo::kPillarY) - demo::kPillarHalf, 0.0f);
  return std::hypot(dx, dy);
}
float FromAxis(const Sample& s, float pillarX) { return std::hypot(s.x - pillarX, s.y - demo::kPillarY); }

TEST(StageBall, FallsBouncesOffAPillarAndRestsOnTheFloorWhileTheDancerStands) {
  const fs::path dir = fs::temp_directory_path() / ("tavelin_ball_" + std::to_string(getpid()));
  std::string command;
  ASSERT_EQ(app_test::RunStandbyReplay(dir, 450, false, &command), 0) << command;
  std::ifstream log(dir / "run.log");
  std::vector<Sample> samples;
  // What the ball's and the dancer's own scripts said: each bounce's falling speed with the number of
  // drop reports before it, the bounces counted at rest, and the dancer's distance from the ball.
  std::vector<std::pair<float, size_t>> bounces;
  int rested = -1;
  float dancerX = 0, dancerY = 0, restsFrom = -1;
  bool ordered = false;
  std::string restingTurn;
  bool triggerFailed = false;
  for (std::string line; std::getline(log, line);) {
    Sample s{};
    int n = 0;
    float f = 0;
    if (std::sscanf(line.c_str(), "demo: frame %u of the drop: the ball at (%f, %f, %f), the dancer at %f", &s.frame,
                    &s.x, &s.y, &s.ball, &s.dancer) == 5)
      samples.push_back(s);
    else if (std::sscanf(line.c_str(), "demo: the ball's script hears bounce %d, falling at %f", &n, &f) == 2)
      bounces.emplace_back(f, samples.size());
    else if (std::sscanf(line.c_str(), "demo: the ball's script sees it come to rest after %d bounces", &n) ==
             1)
      rested = n;
    else if (std::sscanf(line.c_str(), "demo: the dancer at (%f, %f) sees the ball rest %f from it", &dancerX,
                         &dancerY, &restsFrom) == 3)
      continue;
    else if (line == "demo: the dancers' scripts run after the ball's")
      ordered = true;
    else if (line.rfind("demo: the resting ball's script runs ", 0) == 0)
      restingTurn = line;
    else if (line.rfind("demo: the dancer's trigger ", 0) == 0)
      triggerFailed = true;
  }
  fs::remove_all(dir);
  ASSERT_GE(samples.size(), 240u) << "the ball was not dropped, or the run ended early";
  EXPECT_FLOAT_EQ(samples[0].x, demo::kBallX);
  EXPECT_FLOAT_EQ(samples[0].y, demo::kBallY);
  EXPECT_FLOAT_EQ(samples[0].ball, demo::kBallZ);

  // Resting, the ball's centre is its radius above the floor's top.
  constexpr float kFloor = -2.0f, kRest = kFloor + demo::kBallRadius;
  // It falls: lower at each report until it first lands. The first frame after the stage's load keeps the
  // load's step, so the ball may stand still for that one report.
  size_t landed = 1;
  if (samples[1].ball == samples[0].ball) ++landed;
  while (landed < samples.size() && samples[landed].ball < samples[landed - 1].ball) ++landed;
  ASSERT_LT(landed, samples.size());
  EXPECT_GT(landed, 20u) << "it falls over several reports";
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

  // It reaches the side of one of the pillars and never enters either column: its centre stays a radius
  // away from the column's faces, and so at least the column's half width and a radius from its axis.
  constexpr float kTolerance = 0.01f;
  size_t met = 0;
  float nearest = 1e9f;
  for (size_t i = 0; i < samples.size(); ++i)
    for (const float pillarX : {-demo::kPillarX, demo::kPillarX}) {
      const Sample& s = samples[i];
      EXPECT_GE(FromColumn(s, pillarX), demo::kBallRadius - kTolerance) << "in a pillar, frame " << s.frame;
      EXPECT_GE(FromAxis(s, pillarX), demo::kPillarHalf + demo::kBallRadius - kTolerance) << "frame " << s.frame;
      if (FromColumn(s, pillarX) < nearest) {
        nearest = FromColumn(s, pillarX);
        met = i;
      }
    }
  EXPECT_LT(nearest, demo::kBallRadius + 0.02f) << "the ball never reaches a pillar";
  ASSERT_GT(met, landed) << "it meets the pillar after its first landing";
  // The pillar stops it: it ends on the side of the face it met, away from it.
  const float pillarX = samples[met].x < 0 ? -demo::kPillarX : demo::kPillarX;
  const Sample& at = samples[met];
  const Sample& last = samples.back();
  if (std::fabs(at.x - pillarX) > std::fabs(at.y - demo::kPillarY))
    EXPECT_EQ(at.x < pillarX, last.x < pillarX) << "it passed the pillar";
  else
    EXPECT_EQ(at.y < demo::kPillarY, last.y < demo::kPillarY) << "it passed the pillar";
  EXPECT_GT(FromColumn(last, pillarX), nearest + 0.3f) << "it rebounds off the pillar";
  // And it comes to rest: over the last half second it hardly moves across the floor.
  const Sample& earlier = samples[samples.size() - 30];
  EXPECT_LT(std::hypot(last.x - earlier.x, last.y - earlier.y), 0.01f) << "still rolling at frame " << last.frame;

  // The ball's script: its first bounce comes as it first lands, falling about as fast as the drop's height
  // gives; each later bounce falls slower; it counts them all when the ball has come to rest.
  EXPECT_TRUE(ordered) << "the dancers' scripts ran before the ball's";
  ASSERT_GE(bounces.size(), 3u);
  // (A frame's report comes before its dynamics and collision steps: the report after the bounce is the
  // lowest or the first higher one.)
  EXPECT_NEAR(static_cast<double>(bounces[0].second), static_cast<double>(landed) - 1.0, 1.0);
  EXPECT_NEAR(bounces[0].first, std::sqrt(2.0f * 9.81f * (demo::kBallZ - kRest)), 0.3f);
  for (size_t i = 1; i < bounces.size(); ++i) EXPECT_LT(bounces[i].first, bounces[i - 1].first) << i;
  EXPECT_EQ(rested, static_cast<int>(bounces.size()));
  // At rest the ball's track runs its resting function, and the script's lower priority has the script
  // tables sorted again: from then on the dancers' scripts run first.
  EXPECT_EQ(restingTurn, "demo: the resting ball's script runs after the dancers'");
  // The dancer's script: the first dancer, at its place, sees the ball where it lies, through its trigger
  // variable, whose function runs with the trigger's message naming the ball (a key the load resolved).
  EXPECT_FALSE(triggerFailed);
  EXPECT_NEAR(dancerX, 0.0f, 0.05f);
  EXPECT_NEAR(dancerY, -9.0f, 0.05f);
  EXPECT_NEAR(restsFrom, std::hypot(last.x - dancerX, last.y - dancerY), 0.02f);
}

}  // namespace
