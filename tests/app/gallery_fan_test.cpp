// The gallery's fan, as the program plays the disc's gallery trace headless: its decision system and its
// personality load with its object, the walker tells it by its key when it comes near and goes, and each
// move it makes is the one its rules allow. While the walker
// is on its half of the walk and it is fresh it cheers (a hop, a spin or a wave); otherwise it keeps calm
// (a wave, or a rest once three cheers have tired it), each move as long as its personality says. A spin
// waits three seconds after another, a hop comes at most twice in a row, and each move is as high, as far
// round or as low as its mind's attributes at the personality's level make it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "demo/scripts/DemoFan.h"
#include "demo/scripts/DemoSong.h"
#include "run_log.h"

namespace {

namespace fs = std::filesystem;

// The whole visit and the way back to the menu, with room to spare for the strap screen and the logo.
constexpr uint32_t kFrames = demo::kGalleryTraceEnd + 150;

struct Choice {
  bool cheers = false;
  std::string move;
  int frame = 0, allowed = 0, moves = 0, weights = 0, weightSum = 0, inRow = 0;
};

// The walker's x on frame f of the gallery: across the grass and back once every kGalleryWalkFrames.
float WalkerX(int f) {
  const float phase =
      static_cast<float>(f % demo::kGalleryWalkFrames) / static_cast<float>(demo::kGalleryWalkFrames);
  const float across = phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
  return demo::kGalleryX + demo::kGalleryWalkHalf * across;
}

class GalleryFan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_gallery_fan_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "nand");
    const std::string command =
        app_test::HeadlessRun(TAVELIN_APP, TAVELIN_DEMO_DISC, demo::kGalleryTrace, kFrames,
                              (dir_ / "nand").string(), (dir_ / "run.log").string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir_ / "run.log");
    log_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    size_t at = 0;
    while ((at = log_.find("demo: the fan ", at)) != std::string::npos) {
      char rule[16] = {}, move[16] = {};
      Choice c;
      if (std::sscanf(log_.c_str() + at,
                      "demo: the fan %15s %*[^:]: %15s on its frame %d (%d allowed of %d, weighing %d of %d, "
                      "%d in a row",
                      rule, move, &c.frame, &c.allowed, &c.moves, &c.weights, &c.weightSum, &c.inRow) == 8) {
        c.cheers = std::string(rule) == "cheers";
        c.move = move;
        choices_.push_back(c);
      }
      ++at;
    }
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // The values each finished move of the kind reports ("demo: the fan's hop rose %f" ...).
  static std::vector<float> Reported(const char* format) {
    std::vector<float> out;
    size_t at = 0;
    while ((at = log_.find("demo: the fan", at)) != std::string::npos) {
      float v = 0;
      if (std::sscanf(log_.c_str() + at, format, &v) == 1) out.push_back(v);
      ++at;
    }
    return out;
  }

  static fs::path dir_;
  static std::string log_;
  static std::vector<Choice> choices_;
};

fs::path GalleryFan::dir_;
std::string GalleryFan::log_;
std::vector<Choice> GalleryFan::choices_;

TEST_F(GalleryFan, ItsMindAndPersonalityLoadWithIt) {
  // Energy is the level calibrator's row at the personality's level (2); the hop is energy times 0.4,
  // the spin energy plus half a turn; its cheer is a string of the file's pool.
  EXPECT_NE(
      log_.find("demo: the gallery's fan (Keen fan, level 2) has 5 attributes: energy 1.00, wave weight 2, "
                "hop 0.40, spin 1.50 turns; it cheers \"Hurray!\"\n"),
      std::string::npos)
      << log_;
  EXPECT_EQ(log_.find("demo: the gallery's fan is missing"), std::string::npos) << log_;
  EXPECT_EQ(log_.find("demo: the gallery's fan cannot think"), std::string::npos) << log_;
  EXPECT_EQ(log_.find("demo: the gallery's fan has no rules"), std::string::npos) << log_;
  EXPECT_EQ(log_.find("demo: the gallery's fan's energy is not"), std::string::npos) << log_;
  // It holds its wand while the gallery is open. Its context counts as a user of the decision system while
  // the gallery is open; its object stays one.
  EXPECT_EQ(
      app_test::MissingInOrder(log_, {"demo: the gallery opens", "demo: the fan takes up its wand\n",
                                      "demo: the fan puts down its wand\n",
                                      "demo: the fan forgets the visit; the decision system keeps 1 user\n",
                                      "demo: the gallery closes"}),
      "")
      << log_;
}

TEST_F(GalleryFan, EachMoveIsOneItsRulesAllow) {
  ASSERT_GE(choices_.size(), 8u) << log_;
  // The cooldown is counted in the gallery's time; the memory starts at 0 s for every move.
  auto seconds = [](int frame) { return static_cast<float>(frame) * (1.0f / 60.0f); };
  const int tiredAfter = demo::kFanPersonality[demo::kFanTiredAfter];
  int expectedFrame = 0, cheers = 0, lastSpin = 0, row = 0;
  std::string last;
  std::set<std::string> seen;
  bool cheered = false, calmed = false;
  for (const Choice& c : choices_) {
    SCOPED_TRACE(c.frame);
    // One move follows another on the frame the last one ends, as long as the personality says.
    EXPECT_EQ(c.frame, expectedFrame);
    // What the walker told it on the frame before reached it.
    const bool nearBy = c.frame > 0 && WalkerX(c.frame - 1) > demo::kFanNearFromX,
               tired = cheers >= tiredAfter;
    // The first rule holds while the walker is near and the fan fresh; the calm rule otherwise.
    EXPECT_EQ(c.cheers, nearBy && !tired);
    // A spin is refused within 3 seconds of the last, a third hop in a row is refused; a rest needs the
    // fan tired.
    const float now = seconds(c.frame);
    const bool hopAllowed = !(last == "hop" && row >= 2);
    const bool spinAllowed = !(now > 0 && now < seconds(lastSpin) + demo::kFanSpinCooldown);
    // The cheer set weighs three moves (3, 2 and the wave's weight attribute, 2); the calm set, through its
    // reference, two (1 and 4). The move is drawn by the weights of those allowed.
    EXPECT_EQ(c.moves, c.cheers ? 3 : 2);
    EXPECT_EQ(c.weightSum, c.cheers ? 7 : 5);
    if (c.cheers) {
      EXPECT_TRUE(c.move == "hop" || c.move == "spin" || c.move == "wave") << c.move;
      EXPECT_EQ(c.allowed, 1 + (hopAllowed ? 1 : 0) + (spinAllowed ? 1 : 0));
      EXPECT_EQ(c.weights, 2 + (hopAllowed ? 3 : 0) + (spinAllowed ? 2 : 0));
      EXPECT_TRUE(c.move != "hop" || hopAllowed);
      EXPECT_TRUE(c.move != "spin" || spinAllowed);
    } else {
      EXPECT_TRUE(c.move == "wave" || c.move == "rest") << c.move;
      EXPECT_EQ(c.allowed, tired ? 2 : 1);
      EXPECT_EQ(c.weights, tired ? 5 : 1);
    }
    row = c.move == last ? row + 1 : 1;
    EXPECT_EQ(c.inRow, row);
    if (c.move == "spin") lastSpin = c.frame;
    if (c.move == "rest") cheers = 0;
    if (c.cheers) cheers = std::min(cheers + 1, tiredAfter);
    expectedFrame =
        c.frame + demo::kFanPersonality[c.move == "rest" ? demo::kFanRestFrames : demo::kFanMoveFrames];
    last = c.move;
    seen.insert(c.move);
    cheered |= c.cheers;
    calmed |= !c.cheers;
  }
  EXPECT_TRUE(cheered && calmed) << log_;
  EXPECT_EQ(seen.size(), 4u) << log_;
}

TEST_F(GalleryFan, TheWalkerTellsItByItsKeyAndItHearsOnTheNextFrame) {
  int heard = 0;
  bool nearBy = false;
  size_t at = 0;
  while ((at = log_.find("demo: the fan hears the walker ", at)) != std::string::npos) {
    char what[8] = {};
    int frame = 0, told = 0;
    float x = 0;
    ASSERT_EQ(
        std::sscanf(log_.c_str() + at,
                    "demo: the fan hears the walker %7s %*s on its frame %d (told on frame %d, at x %f)",
                    what, &frame, &told, &x),
        4)
        << log_.substr(at, 120);
    ++at;
    SCOPED_TRACE(frame);
    // The walker comes near and goes in turn; it tells on the frame it crosses, the fan hears on the next.
    nearBy = !nearBy;
    EXPECT_EQ(std::string(what), nearBy ? "come" : "go");
    EXPECT_EQ(frame, told + 1);
    EXPECT_NEAR(x, WalkerX(told), 0.006f);  // written to a hundredth
    EXPECT_EQ(WalkerX(told) > demo::kFanNearFromX, nearBy);
    EXPECT_NE(WalkerX(told - 1) > demo::kFanNearFromX, nearBy);
    ++heard;
  }
  EXPECT_GE(heard, 3) << log_;
}

TEST_F(GalleryFan, ItsMovesAreAsItsMindSizesThem) {
  struct Case {
    const char* format;
    float value;
  } cases[] = {{"demo: the fan's hop rose %f", 0.40f},
               {"demo: the fan's hop rose %*f, its wand %f", 0.40f},
               {"demo: the fan's spin turned %f times", 1.50f},
               {"demo: the fan rested, down to %f of its height", 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::vector<float> values = Reported(c.format);
    EXPECT_FALSE(values.empty()) << log_;
    for (float v : values) EXPECT_NEAR(v, c.value, 0.011f);
  }
}

}  // namespace
