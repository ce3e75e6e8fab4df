// The gallery's physics station, as the program plays the disc's gallery trace headless: three balls
// dropped into a bowl fall under gravity, land on its slope, knock into one another, spin and come to rest
// on the bowl's surface, each clear of the others; beside them a bead swings to and fro on its curved wire,
// never leaving it and never rising above where it let go. A feeder copies two of the balls as the gallery
// runs and drops the copies in, and lifts the first copy out once the second has landed; a cable car runs
// down its cable and is hauled back up; a runner walks the waypoint network about the pedestal. The station's
// scripts say what they see. The same run shows the stage world's grid, the map of its floor, registered and
// decompressed when the world merged: the scripts read its cells.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Enough of the trace for the gallery's whole visit, up to its B.
constexpr uint32_t kFrames = demo::kGalleryTraceOpen + demo::kGalleryTraceStay - 60;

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
  // Where each ball in the bowl last came to rest while the gallery was open, read in the log's order: a
  // ball lifted out leaves it.
  const std::string open = log_.substr(0, log_.find("demo: the physics station clears its bowl"));
  std::map<std::string, Point> rests;
  size_t at = 0;
  while ((at = open.find("demo: the ", at)) != std::string::npos) {
    char colour[16] = {};
    int frame = 0;
    Point p{};
    float fromCentre = 0;
    if (std::sscanf(open.c_str() + at, "demo: the %15s ball rests on its frame %d at (%f, %f, %f), %f",
                    colour, &frame, &p.x, &p.y, &p.z, &fromCentre) == 6) {
      rests[colour] = p;
    } else if (std::sscanf(open.c_str() + at, "demo: the feeder lifts the %15s ball out", colour) == 1) {
      rests.erase(colour);
    }
    ++at;
  }
  // The three, then the two copies, the first of them lifted out.
  ASSERT_EQ(rests.size(), 4u) << log_;
  EXPECT_EQ(rests.count("white2"), 0u) << log_;
  EXPECT_EQ(rests.count("red2"), 1u) << log_;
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

TEST_F(GalleryPhysics, ABallThatRightsItselfStandsItsMarkUpright) {
  // The mark is the ball's collision map's dynamic line from its bottom to its top: when the solid turns
  // the ball upright, the line stands vertical again, a diameter long. A copy made by the feeder has a mark
  // of its own, as its map says.
  int marks = 0;
  bool copied = false;
  size_t at = 0;
  while ((at = log_.find(" ball stops turning, upright", at)) != std::string::npos) {
    const size_t name = log_.rfind("demo: the ", at) + 10;
    const std::string colour = log_.substr(name, at - name);
    const std::string mark = "demo: the " + colour + " ball's mark runs from (";
    const size_t line = log_.find('\n', at) + 1;
    ASSERT_EQ(log_.compare(line, mark.size(), mark), 0) << colour << " has no mark\n" << log_;
    Point a{}, b{};
    ASSERT_EQ(std::sscanf(log_.c_str() + line + mark.size(), "%f, %f, %f) to (%f, %f, %f)", &a.x, &a.y, &a.z,
                          &b.x, &b.y, &b.z),
              6);
    EXPECT_NEAR(a.x, b.x, 1e-4f) << colour;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << colour;
    EXPECT_NEAR(b.z - a.z, 2 * demo::kPhysicsBallRadius, 1e-4f) << colour;
    ++marks;
    copied = copied || colour == "white2" || colour == "red2";
    ++at;
  }
  EXPECT_GE(marks, 1) << log_;
  EXPECT_TRUE(copied) << "no copy rights itself\n" << log_;
}

TEST_F(GalleryPhysics, TheCableCarRunsDownLevelAndIsHauledBackUp) {
  struct Arrival {
    int frame = 0;
    Point at{}, facing{}, roof{};
    float speed = 0;
  };
  auto arrival = [](const char* station) {
    Arrival a;
    const std::string head =
        std::string("demo: the cable car comes into its ") + station + " station on its frame ";
    const size_t at = log_.find(head);
    EXPECT_NE(at, std::string::npos) << station << log_;
    if (at == std::string::npos) return a;
    EXPECT_EQ(
        std::sscanf(log_.c_str() + at + head.size(),
                    "%d at (%f, %f, %f), at %f units a second, facing (%f, %f, %f), its roof to (%f, %f, %f)",
                    &a.frame, &a.at.x, &a.at.y, &a.at.z, &a.speed, &a.facing.x, &a.facing.y, &a.facing.z,
                    &a.roof.x, &a.roof.y, &a.roof.z),
        11)
        << station;
    return a;
  };
  EXPECT_EQ(MissingInOrder(log_, {"demo: the gallery opens", "demo: the cable car leaves its top station\n",
                                  "demo: the cable car comes into its foot station",
                                  "demo: the haul rope takes the cable car back up\n",
                                  "demo: the cable car comes into its top station"}),
            "")
      << log_;
  const Point top{demo::kCableTop[0], demo::kCableTop[1], demo::kCableTop[2]},
      foot{demo::kCableFoot[0], demo::kCableFoot[1], demo::kCableFoot[2]};
  const float length = Distance(top, foot), drop = top.z - foot.z;
  // Down the cable: no faster than a free slide (its pulley's friction holds it back), in no less time.
  const Arrival down = arrival("foot");
  EXPECT_LT(Distance(down.at, foot), 0.03f);
  const float free = std::sqrt(2.0f * 9.81f * drop);
  EXPECT_LT(down.speed, free);
  EXPECT_GT(down.speed, 0.75f * free);
  const float slideFrames = 60.0f * std::sqrt(2.0f * length / (9.81f * drop / length));
  EXPECT_GE(static_cast<float>(down.frame - demo::kCableStartFrame), slideFrames);
  // It hangs level and faces its way: along the cable, seen from above.
  const float sx = (foot.x - top.x) / std::hypot(foot.x - top.x, foot.y - top.y),
              sy = (foot.y - top.y) / std::hypot(foot.x - top.x, foot.y - top.y);
  EXPECT_NEAR(down.facing.x, sx, 0.01f);
  EXPECT_NEAR(down.facing.y, sy, 0.01f);
  EXPECT_NEAR(down.facing.z, 0.0f, 0.01f);
  // Back up on the rope, at its speed, facing up the cable.
  const Arrival up = arrival("top");
  EXPECT_LT(Distance(up.at, top), 0.03f);
  EXPECT_NEAR(up.speed, demo::kCableHaulSpeed, 0.01f);
  // It waits its time at the foot, then rides up.
  EXPECT_NEAR(static_cast<float>(up.frame - down.frame),
              60.0f * (demo::kCableWait + length / demo::kCableHaulSpeed), 3.0f);
  EXPECT_NEAR(up.facing.x, -sx, 0.01f);
  EXPECT_NEAR(up.facing.y, -sy, 0.01f);
  EXPECT_NEAR(up.facing.z, 0.0f, 0.01f);
  for (const Arrival* a : {&down, &up}) EXPECT_GT(a->roof.z, 0.999f);
}

TEST_F(GalleryPhysics, TheLadybirdSticksToTheBowlsWall) {
  // Carried round above the wall, the ladybird is swept down onto it each frame: at each quarter of its
  // lap it rests where its sphere touches the bowl's (the wall's flat triangles lie a little inside the
  // sphere), not where the scripts held it.
  ASSERT_NE(log_.find("demo: the ladybird sets out round the bowl's wall\n"), std::string::npos) << log_;
  const std::string head = "demo: the ladybird holds to the bowl's wall at ";
  const float rest = demo::LadybirdRestZ(demo::kLadybirdReach) - demo::kPhysicsTop;
  int quarters = 0;
  for (size_t at = 0; (at = log_.find(head, at)) != std::string::npos; at += head.size()) {
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(log_.c_str() + at + head.size(), "(%f, %f), %f above", &x, &y, &z), 3);
    EXPECT_NEAR(std::hypot(x, y), demo::kLadybirdReach, 0.01f);
    EXPECT_GT(z, rest - 0.005f) << "never into the wall";
    EXPECT_LT(z, rest + 0.05f) << "on the wall, " << demo::kLadybirdHover << " below where it was held";
    ++quarters;
  }
  EXPECT_EQ(quarters, 4) << log_;
}

TEST_F(GalleryPhysics, TheBlowersGustsSwingTheWindSock) {
  // The sock's pole stands in the blower's source: its current wind picks the source up, and the sock's
  // spring takes that wind, so that the sock swings out downwind of the pole (along +x, the blower's way)
  // with each gust and back towards its rest in the lulls, never across nor upwind.
  float along = 0, across = 1, most = 0, upwind = 1, lull = 1;
  const size_t gust = log_.find("demo: a gust from the blower blows the wind sock ");
  const size_t swing = log_.find("demo: the wind sock swung at most ");
  ASSERT_TRUE(gust != std::string::npos && swing != std::string::npos) << log_;
  ASSERT_EQ(std::sscanf(log_.c_str() + gust,
                        "demo: a gust from the blower blows the wind sock %f downwind (%f across)", &along,
                        &across),
            2);
  ASSERT_EQ(
      std::sscanf(
          log_.c_str() + swing,
          "demo: the wind sock swung at most %f downwind and %f upwind of its rest, back to %f in a lull",
          &most, &upwind, &lull),
      3);
  EXPECT_GE(along, 0.15f);
  EXPECT_NEAR(across, 0.0f, 0.01f);
  EXPECT_GT(most, 0.2f);
  EXPECT_LT(upwind, 0.01f);
  EXPECT_LT(lull, most - 0.1f) << "the gusts come and go";
}

TEST_F(GalleryPhysics, ClosingPutsTheStationBackAsItWasLoaded) {
  // Its three balls, the bead, the cabin, the runner, the pennant, the ladybird, the wind sock's pole and
  // the round's five waypoints.
  const std::string head = "demo: the physics station puts ";
  const size_t at = log_.find(head);
  ASSERT_NE(at, std::string::npos) << log_;
  unsigned count = 0;
  Point red{}, pennant{};
  char alone[16] = {};
  ASSERT_EQ(
      std::sscanf(log_.c_str() + at + head.size(),
                  "%u objects back as they were loaded: the red ball at (%f, %f, %f), the pennant at (%f, "
                  "%f, %f) %15[^\n]",
                  &count, &red.x, &red.y, &red.z, &pennant.x, &pennant.y, &pennant.z, alone),
      8);
  EXPECT_EQ(count, 14u);
  EXPECT_LT(
      Distance(red, {demo::kPhysicsDropAt[0][0], demo::kPhysicsDropAt[0][1], demo::kPhysicsDropAt[0][2]}),
      1e-4f);
  EXPECT_LT(Distance(pennant, {demo::kRoundAt[4][0], demo::kRoundAt[4][1], demo::kGalleryFloor}), 1e-4f);
  EXPECT_STREQ(alone, "on its own");
  EXPECT_EQ(MissingInOrder(log_, {"demo: the physics station clears its bowl", head,
                                  "demo: the physics station unloads the gallery's annex"}),
            "");
}

TEST_F(GalleryPhysics, TheFeederAddsCopiesAndLiftsTheFirstOut) {
  EXPECT_EQ(
      MissingInOrder(
          log_, {"demo: the white ball rests", "demo: the feeder copies the white ball into the white2 ball",
                 "demo: the white2 ball lands in the bowl",
                 "demo: the feeder copies the red ball into the red2 ball",
                 "demo: the red2 ball lands in the bowl", "demo: the feeder lifts the white2 ball out"}),
      "")
      << log_;
  // Each copy is one more object of the world and each lift one less: the red copy stays until the gallery
  // closes, and then the world holds what it held before the first copy.
  struct Count {
    const char* copy;
    const char* line;
    int delta;
  };
  uint32_t before[4] = {}, after[4] = {};
  int i = 0;
  for (const Count& c : {Count{"white2", "demo: the feeder copies the white ball into the white2 ball", 1},
                         Count{"red2", "demo: the feeder copies the red ball into the red2 ball", 1},
                         Count{"white2", "demo: the feeder lifts the white2 ball out", -1},
                         Count{"red2", "demo: the feeder lifts the red2 ball out", -1}}) {
    const size_t at = log_.find(c.line);
    ASSERT_NE(at, std::string::npos) << c.line << log_;
    ASSERT_EQ(std::sscanf(log_.c_str() + at + std::strlen(c.line), "; the world holds %u objects, %u before",
                          &after[i], &before[i]),
              2)
        << c.line;
    EXPECT_EQ(static_cast<int>(after[i]) - static_cast<int>(before[i]), c.delta) << c.line;
    ++i;
  }
  EXPECT_EQ(after[1], before[0] + 2);
  EXPECT_EQ(after[2], before[0] + 1) << "the red copy stays in the world";
  EXPECT_EQ(after[3], before[0]);
  EXPECT_EQ(MissingInOrder(log_, {"demo: the feeder lifts the red2 ball out", "demo: the gallery closes"}),
            "");
  // The copies fall as the balls they copy do, from the feeder's height.
  for (const char* colour : {"white2", "red2"}) {
    const size_t at = log_.find(std::string("demo: the ") + colour + " ball lands");
    ASSERT_NE(at, std::string::npos) << colour;
    float speed = 0;
    ASSERT_EQ(
        std::sscanf(log_.c_str() + at,
                    (std::string("demo: the ") + colour + " ball lands in the bowl at %f").c_str(), &speed),
        1);
    EXPECT_GT(speed, 1.5f) << colour;
  }
}

TEST_F(GalleryPhysics, TheAnnexLoadsWithTheGalleryAndGoesWithIt) {
  // The gallery's world list adds the annex's one object to the worlds the start list has; going back to
  // the start list takes it away again, and the stage's objects stay.
  struct Case {
    const char* line;
    int delta;
    const char* hopper;
  };
  for (const Case& c :
       {Case{"demo: the physics station loads the gallery's annex", 1, "stands over the bowl"},
        Case{"demo: the physics station unloads the gallery's annex", -1, "is gone"}}) {
    const size_t at = log_.find(c.line);
    ASSERT_NE(at, std::string::npos) << c.line << log_;
    uint32_t now = 0, before = 0;
    char hopper[32] = {};
    ASSERT_EQ(
        std::sscanf(log_.c_str() + at + std::strlen(c.line),
                    ": the world holds %u objects, %u before; its hopper %31[^\n]", &now, &before, hopper),
        3)
        << c.line;
    EXPECT_EQ(static_cast<int>(now) - static_cast<int>(before), c.delta) << c.line;
    EXPECT_STREQ(hopper, c.hopper) << c.line;
  }
  EXPECT_EQ(MissingInOrder(
                log_, {"[WORLoad] key: 3d00e070", "demo: the physics station loads the gallery's annex",
                       "demo: the feeder copies", "demo: the physics station clears its bowl",
                       "[WORLoad] key: 3d000100", "demo: the physics station unloads the gallery's annex",
                       "demo: the gallery closes"}),
            "");
}

TEST_F(GalleryPhysics, TheLightGateSeesEachBallFallThrough) {
  struct Case {
    const char* colour;
    float dropZ;
  };
  for (const Case& c : {Case{"red", demo::kPhysicsDropAt[0][2]}, Case{"white", demo::kPhysicsDropAt[1][2]},
                        Case{"purple", demo::kPhysicsDropAt[2][2]}, Case{"white2", demo::kFeederAt[2]},
                        Case{"red2", demo::kFeederAt[2]}}) {
    const std::string seen =
        std::string("demo: the light gate sees the ") + c.colour + " ball fall through at ";
    const size_t at = log_.find(seen);
    ASSERT_NE(at, std::string::npos) << c.colour << log_;
    EXPECT_EQ(log_.find(seen, at + 1), std::string::npos) << c.colour << " seen twice";
    float speed = 0;
    ASSERT_EQ(std::sscanf(log_.c_str() + at + seen.size(), "%f", &speed), 1);
    // The eye sees a ball once its lowest point reaches it: by then it has fallen from rest, slowed a little
    // by the air, about that far.
    const float free = std::sqrt(2.0f * 9.81f * (c.dropZ - demo::kPhysicsBallRadius - demo::kGateZ));
    EXPECT_GT(speed, 0.75f * free) << c.colour;
    EXPECT_LT(speed, 1.1f * free) << c.colour;
  }
}

TEST_F(GalleryPhysics, TheRunnerWalksItsRoundAndTheLookout) {
  EXPECT_NE(log_.find("demo: the runner sets out on its round of PhysicsWayFront\n"), std::string::npos)
      << log_;
  struct Arrival {
    std::string at, after, next;
    int frame;
    Point p;
  };
  std::vector<Arrival> arrivals;
  size_t at = 0;
  while ((at = log_.find("demo: the runner reaches ", at)) != std::string::npos) {
    char here[32] = {}, after[32] = {}, next[32] = {};
    Arrival a{};
    if (std::sscanf(log_.c_str() + at,
                    "demo: the runner reaches %31s on its frame %d at (%f, %f), after %31[^;]; on to %31s",
                    here, &a.frame, &a.p.x, &a.p.y, after, next) == 6) {
      a.at = here;
      a.after = after;
      a.next = next;
      arrivals.push_back(a);
    }
    ++at;
  }
  // From the root round the pedestal, out to the look-out and back, and round again: at the root it keeps
  // to the way it faces.
  const std::vector<std::string> order = {"PhysicsWayFront", "PhysicsWayLeft",  "PhysicsWayBack",
                                          "PhysicsWayRight", "PhysicsWayFront", "PhysicsWayLookout",
                                          "PhysicsWayFront", "PhysicsWayLeft"};
  ASSERT_GE(arrivals.size(), order.size()) << log_;
  auto place = [](const std::string& name) {
    for (int w = 0; w < demo::kRoundWaypoints; ++w)
      if (name == demo::kRoundName[w]) return Point{demo::kRoundAt[w][0], demo::kRoundAt[w][1], 0};
    return Point{1e9f, 1e9f, 0};
  };
  for (size_t i = 0; i < order.size(); ++i) {
    const Arrival& a = arrivals[i];
    EXPECT_EQ(a.at, order[i]) << "arrival " << i;
    const Point w = place(order[i]);
    EXPECT_LT(std::hypot(a.p.x - w.x, a.p.y - w.y), 0.001f) << "arrival " << i;
    if (i + 1 < order.size()) {
      EXPECT_EQ(a.next, order[i + 1]) << "arrival " << i;
    }
    if (i == 0) continue;
    // The network's waypoint leading to this one: on the round and at the look-out there is one.
    if (order[i] != "PhysicsWayFront") {
      EXPECT_EQ(a.after, order[i - 1]) << "arrival " << i;
    }
    // At the runner's pace, a step a frame.
    const Point from = place(order[i - 1]);
    const float frames = std::hypot(w.x - from.x, w.y - from.y) / (demo::kRunnerSpeed / 60.0f);
    EXPECT_NEAR(static_cast<float>(a.frame - arrivals[i - 1].frame), frames, 1.5f) << "arrival " << i;
  }
}

TEST_F(GalleryPhysics, TheRunnerCarriesThePennantFromTheLookout) {
  EXPECT_EQ(MissingInOrder(
                log_, {"demo: the runner reaches PhysicsWayLookout",
                       "demo: the runner picks up the pennant at the look-out\n",
                       "demo: the runner reaches PhysicsWayFront", "demo: the pennant rides on the runner"}),
            "")
      << log_;
  // Carried, the pennant goes where the runner goes: at each waypoint it is where the runner was a frame
  // before, a step off.
  int rides = 0;
  size_t at = 0;
  while ((at = log_.find("demo: the pennant rides on the runner at (", at)) != std::string::npos) {
    Point p{};
    ASSERT_EQ(std::sscanf(log_.c_str() + at, "demo: the pennant rides on the runner at (%f, %f)", &p.x, &p.y),
              2);
    const size_t arrival = log_.rfind("demo: the runner reaches ", at);
    ASSERT_NE(arrival, std::string::npos);
    char name[32] = {};
    ASSERT_EQ(std::sscanf(log_.c_str() + arrival, "demo: the runner reaches %31s", name), 1);
    for (int w = 0; w < demo::kRoundWaypoints; ++w) {
      if (std::string(name) != demo::kRoundName[w]) continue;
      EXPECT_LT(std::hypot(p.x - demo::kRoundAt[w][0], p.y - demo::kRoundAt[w][1]),
                demo::kRunnerSpeed / 60.0f + 0.01f)
          << name;
    }
    ++rides;
    ++at;
  }
  EXPECT_GE(rides, 2) << log_;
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
