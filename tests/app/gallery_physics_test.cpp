// The gallery's physics station, as the program plays the disc's gallery trace headless: three balls
// dropped into a bowl fall under gravity, land on its slope, knock into one another, spin and come to rest
// on the bowl's surface, each clear of the others; beside them a bead swings to and fro on its curved wire,
// never leaving it and never rising above where it let go. The station's scripts say what they see. The
// same run shows the stage world's grid, the map of its floor, registered and decompressed when the world
// merged: the scripts read its cells.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "demo/scripts/DemoGrid.h"
#include "demo/scripts/DemoPhysics.h"
#include "demo/scripts/DemoSong.h"
#include "run_log.h"

namespace {

namespace fs = std::filesystem;
using app_test::MissingInOrder;

// Enough of the trace for the gallery to be open some 330 frames, before its B.
constexpr uint32_t kFrames = demo::kTraceMenuFirst + demo::kTraceMenuStep + demo::kGalleryTraceStay - 180;

struct Point {
  float x, y, z;
};

float Distance(const Point& a, const Point& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// How far a point is from the swing's wire: the quadratic curve from one arm's end to the other's with
// the apex as its control point.
float FromWire(const Point& p) {
  const float s = demo::kSwingRound / std::sqrt(2.0f);
  const Point apex{demo::kSwingApex[0], demo::kSwingApex[1], demo::kSwingApex[2]};
  float best = 1e9f;
  for (int i = 0; i <= 4000; ++i) {
    const float t = static_cast<float>(i) / 4000.0f;
    const float x = (1 - t) * (1 - t) * s - t * t * s, z = ((1 - t) * (1 - t) + t * t) * s;
    best = std::min(best, Distance(p, {apex.x + x, apex.y, apex.z + z}));
  }
  return best;
}

class GalleryPhysics : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_gallery_physics_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "nand");
    const std::string disc = TAVELIN_DEMO_DISC;
    const std::string command = "env -u DISPLAY TAVELIN_DISC='" + disc + "' TAVELIN_NAND='" +
                                (dir_ / "nand").string() + "' TAVELIN_INPUT='" + disc + "/" +
                                demo::kGalleryTrace + "' TAVELIN_FRAMES=" + std::to_string(kFrames) +
                                " TAVELIN_PIXELS=0 SDL_AUDIODRIVER=dummy '" TAVELIN_APP "' >'" +
                                (dir_ / "run.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir_ / "run.log");
    log_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static fs::path dir_;
  static std::string log_;
};

fs::path GalleryPhysics::dir_;
std::string GalleryPhysics::log_;

TEST_F(GalleryPhysics, TheBallsFallKnockTogetherSpinAndSettle) {
  // The first two drop at once and meet in the bowl before the third drops onto them.
  EXPECT_EQ(
      MissingInOrder(
          log_, {"demo: the gallery opens", "demo: the physics station drops its red ball\n",
                 "demo: the physics station drops its white ball\n", "demo: the red ball lands in the bowl",
                 "demo: the white ball lands in the bowl", "demo: the red and white balls knock together\n",
                 "demo: the physics station drops its purple ball\n"}),
      "")
      << log_;
  const size_t purple = log_.find("demo: the physics station drops its purple ball");
  ASSERT_NE(purple, std::string::npos);
  EXPECT_TRUE(log_.find("demo: the red and purple balls knock together", purple) != std::string::npos ||
              log_.find("demo: the white and purple balls knock together", purple) != std::string::npos)
      << log_;
  // Knocked off their line of centres the balls turn; each that turned rights itself and stops turning.
  int spun = 0;
  for (const char* colour : {"red", "white", "purple"}) {
    const std::string spins = std::string("demo: the ") + colour + " ball spins\n";
    if (log_.find(spins) == std::string::npos) continue;
    ++spun;
    EXPECT_EQ(
        MissingInOrder(log_, {"knock together", spins,
                              std::string("demo: the ") + colour + " ball stops turning, upright, at 0.00"}),
        "")
        << log_;
  }
  EXPECT_GE(spun, 1) << log_;
  // Each falls under gravity alone until it lands: at 1.5 units or more a second after its drop of a unit
  // and more.
  for (const char* colour : {"red", "white", "purple"}) {
    const std::string lands =
        std::string("demo: the ") + colour + " ball lands in the bowl at %f units a second";
    float speed = 0;
    const size_t at = log_.find(std::string("demo: the ") + colour + " ball lands");
    ASSERT_NE(at, std::string::npos) << colour;
    ASSERT_EQ(std::sscanf(log_.c_str() + at, lands.c_str(), &speed), 1);
    EXPECT_GT(speed, 1.5f) << colour;
  }
}

TEST_F(GalleryPhysics, TheBallsRestOnTheBowlEachClearOfTheOthers) {
  // Where each ball last came to rest.
  std::map<std::string, Point> rests;
  size_t at = 0;
  while ((at = log_.find("demo: the ", at)) != std::string::npos) {
    char colour[16] = {};
    int frame = 0;
    Point p{};
    float fromCentre = 0;
    if (std::sscanf(log_.c_str() + at, "demo: the %15s ball rests on its frame %d at (%f, %f, %f), %f",
                    colour, &frame, &p.x, &p.y, &p.z, &fromCentre) == 6)
      rests[colour] = p;
    ++at;
  }
  ASSERT_EQ(rests.size(), 3u) << log_;
  const float rim = demo::kBowlSphere * std::sin(demo::kBowlRimAngle);
  const Point centre{demo::kPhysicsX, demo::kPhysicsY, demo::kPhysicsTop + demo::kBowlSphere};
  for (const auto& [colour, p] : rests) {
    // Inside the rim, its centre a radius off the bowl's surface (or on another ball).
    EXPECT_LT(std::hypot(p.x - demo::kPhysicsX, p.y - demo::kPhysicsY), rim) << colour;
    const float onBowl = std::fabs(Distance(p, centre) - (demo::kBowlSphere - demo::kPhysicsBallRadius));
    float onBall = 1e9f;
    for (const auto& [other, q] : rests)
      if (other != colour)
        onBall = std::min(onBall, std::fabs(Distance(p, q) - 2 * demo::kPhysicsBallRadius));
    EXPECT_LT(std::min(onBowl, onBall), 0.02f) << colour << " rests in the air or sunk in the bowl";
    for (const auto& [other, q] : rests) {
      if (other == colour) continue;
      EXPECT_GT(Distance(p, q), 2 * demo::kPhysicsBallRadius - 0.02f) << colour << " and " << other;
    }
  }
}

TEST_F(GalleryPhysics, TheBeadSwingsOnItsWireLosingHeight) {
  EXPECT_NE(log_.find("demo: the swing's bead lets go\n"), std::string::npos) << log_;
  std::vector<Point> turns;
  size_t at = 0;
  while ((at = log_.find("demo: the swing's bead turns back", at)) != std::string::npos) {
    int n = 0;
    Point p{};
    if (std::sscanf(log_.c_str() + at, "demo: the swing's bead turns back (%d) at (%f, %f, %f)", &n, &p.x,
                    &p.y, &p.z) == 4)
      turns.push_back(p);
    ++at;
  }
  ASSERT_GE(turns.size(), 3u) << log_;
  float highest = demo::kSwingStart[2];
  for (size_t i = 0; i < turns.size(); ++i) {
    const Point& p = turns[i];
    // Turning back on alternate sides of the apex, on the wire, each a little lower than the one before.
    EXPECT_EQ(p.x < demo::kSwingApex[0], i % 2 == 0) << "turn " << i;
    EXPECT_LT(FromWire(p), 0.01f) << "turn " << i;
    EXPECT_LT(p.z, highest + 0.001f) << "turn " << i;
    EXPECT_GT(p.z, demo::kSwingApex[2] + 0.5f * demo::kSwingRound / std::sqrt(2.0f))
        << "below the wire's bottom";
    highest = p.z;
  }
}

TEST_F(GalleryPhysics, TheStageWorldsGridMapsItsFloor) {
  // A decoded cell keeps its value with bit 0x80 set; a cell of value 0 stays 0.
  char line[200];
  std::snprintf(
      line, sizeof line,
      "demo: the stage's grid: 1 of them, %d by %d cells; under the dancer %d, at the pillars %d and %d, "
      "on the grass ring %d, off the floor 0\n",
      demo::kGridCells, demo::kGridCells, 0x80 | demo::kGridFloor, 0x80 | demo::kGridPillar,
      0x80 | demo::kGridPillar, 0x80 | demo::kGridGrass);
  EXPECT_NE(log_.find(line), std::string::npos) << line << log_;
}

}  // namespace
