// The workshop's bench, visited with the disc's workshop trace to its end: after the first bay the view
// steps to the bench. The log says what the bench's scripts see; the frames show the bellows' lid rising
// and drawing in by its morph and their puff, the snake's links trailing after its head and the head's
// borrowed puff, the blue twin hand turned as the white dial hand is, the card facing the view though it
// stands turned almost edge-on, and the vane pointing away from the head.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "demo/scripts/DemoSong.h"
#include "run_log.h"
#include "scene_run.h"

namespace {

using app_test::MissingInOrder;
namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 448;
// The run ends at the bench, before the trace's B (the strap screen and the logo take about 180 of the
// trace's first frames); its frames are kept from the end of the first bay.
constexpr uint32_t kFrames = demo::kGalleryTraceOpen + demo::kGalleryModsTraceStay - 180;
constexpr uint32_t kShotsFrom = demo::kGalleryTraceOpen + demo::kGalleryModsTraceBay - 180;
constexpr int kBelowText = 70;  // the on-screen line's rows are above

using Frame = std::vector<png_byte>;
const png_byte* At(const Frame& f, int x, int y) { return &f[3 * (static_cast<size_t>(y) * kWidth + x)]; }

// A colour's pixels: how many, their centre, their extent and the slant of their long axis from the
// upright (radians, positive leaning to the left of the screen's top).
struct Blob {
  int n = 0;
  double x = 0, y = 0;
  int left = kWidth, right = -1, top = kHeight, bottom = -1;
  double slant = 0;
};

// (Only columns from x0 to before x1 are looked at.)
template <typename Pick>
Blob Find(const Frame& f, Pick pick, int x0 = 0, int x1 = kWidth) {
  Blob b;
  double sxx = 0, syy = 0, sxy = 0;
  for (int y = kBelowText; y < kHeight; ++y)
    for (int x = x0; x < x1; ++x) {
      const png_byte* p = At(f, x, y);
      if (!pick(p[0], p[1], p[2])) continue;
      ++b.n;
      b.x += x;
      b.y += y;
      sxx += double(x) * x, syy += double(y) * y, sxy += double(x) * y;
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
    }
  if (b.n == 0) return b;
  b.x /= b.n, b.y /= b.n;
  const double cxx = sxx / b.n - b.x * b.x, cyy = syy / b.n - b.y * b.y, cxy = sxy / b.n - b.x * b.y;
  // The long axis of the pixels' spread, as an angle from the screen's vertical.
  b.slant = 0.5 * std::atan2(-2.0 * cxy, cyy - cxx);
  return b;
}

// The width of a blob's pixels on one row.
template <typename Pick>
int RowWidth(const Frame& f, int y, Pick pick) {
  int n = 0;
  for (int x = 0; x < kWidth; ++x) {
    const png_byte* p = At(f, x, y);
    n += pick(p[0], p[1], p[2]) ? 1 : 0;
  }
  return n;
}

bool Bellows(int r, int g, int b) { return r > 200 && g > 90 && g < 160 && b < 60; }
bool SnakeHead(int r, int g, int b) { return r < 50 && g > 80 && g < 130 && b > 25 && b < 80; }
bool SnakeLink(int r, int g, int b) { return r > 80 && r < 150 && g > 200 && b > 60 && b < 140; }
bool Hand(int r, int g, int b) { return r > 230 && g > 230 && b > 230; }
bool Twin(int r, int g, int b) { return r < 70 && g < 100 && b > 200; }
bool Card(int r, int g, int b) { return r > 200 && g < 90 && b > 120 && b < 210; }
bool Puff(int r, int g, int b) { return r > 170 && r < 215 && g > 140 && g < 180 && b > 220; }
bool Vane(int r, int g, int b) { return r > 220 && g > 190 && b < 90; }

// A frame of the bench: its brown back wall at the left, its pale floor at the bottom.
bool AtBench(const Frame& f) {
  const png_byte* wall = At(f, 20, 120);
  const png_byte* floor = At(f, 20, kHeight - 10);
  return wall[0] > 50 && wall[0] < 90 && wall[1] < 60 && wall[2] < 40 && floor[0] > 150 && floor[2] > 120;
}

class GalleryBench : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_gallery_bench_" + std::to_string(getpid()));
    app_test::SceneRun run = app_test::RunScene(dir_, demo::kGalleryModsTrace, kFrames, kShotsFrom);
    ASSERT_EQ(run.status, 0) << run.command;
    log_ = std::move(run.log);
    for (Frame& f : run.frames)
      if (AtBench(f)) frames_.push_back(std::move(f));
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static fs::path dir_;
  static std::string log_;
  static std::vector<Frame> frames_;
};

fs::path GalleryBench::dir_;
std::string GalleryBench::log_;
std::vector<Frame> GalleryBench::frames_;

TEST_F(GalleryBench, ItsScriptsSeeEachPieceAtWork) {
  EXPECT_EQ(MissingInOrder(log_, {"demo: the view steps into the workshop\n",
                                  "demo: the puppet rests its arms at its sides",
                                  "demo: the view steps to the workshop's bench\n",
                                  "demo: the bellows breathe in, their lid up and drawn in\n",
                                  "demo: the bellows breathe out, their lid down\n",
                                  "demo: the bellows puff as they breathe out (1 in the air)\n",
                                  "demo: the puff is gone after"}),
            "")
      << log_;
  for (const char* line :
       {"demo: the card turns to face the view (1.00)",
        "demo: the vane points away from the snake's head (1.00)",
        "demo: the dial's twin turns with its hand",
        "demo: the snake's body follows its head round the ring (2.00 from head to tail)",
        "demo: the snake's tail lies on its mat, 0.15 over the floor at its lowest",
        "demo: the snake's head puffs with the bellows' effects lent to it (1 in the air)"})
    EXPECT_NE(log_.find(line), std::string::npos) << line << "\n" << log_;
  EXPECT_EQ(log_.find("MDF: modifier of type"), std::string::npos) << log_;
}

// The lid rises and falls, and while it stands high it draws in: its top edge narrower than the bellows'
// foot, as it never is with the lid down.
TEST_F(GalleryBench, TheBellowsLidRisesAndDrawsIn) {
  ASSERT_GT(frames_.size(), 200u);
  std::vector<Blob> blobs;
  int highest = kHeight, lowest = 0;
  for (size_t i = 0; i < frames_.size(); ++i) {
    blobs.push_back(Find(frames_[i], Bellows));
    ASSERT_GT(blobs.back().n, 3000) << i;
    highest = std::min(highest, blobs.back().top);
    lowest = std::max(lowest, blobs.back().top);
  }
  EXPECT_GT(lowest - highest, 40) << "the lid never rises";
  double drawnIn = 10, down = 0;
  for (size_t i = 0; i < frames_.size(); ++i) {
    const Blob& b = blobs[i];
    const double share =
        double(RowWidth(frames_[i], b.top + 3, Bellows)) / RowWidth(frames_[i], b.bottom - 3, Bellows);
    if (b.top <= highest + 2) drawnIn = std::min(drawnIn, share);
    if (b.top >= lowest - 2) down = std::max(down, share);
  }
  EXPECT_LT(drawnIn, 0.8) << "the lid never draws in";
  EXPECT_GT(down, 0.9);
}

// After a breath out a puff hangs above the bellows' lid for its second, swelling and shrinking back, and
// is gone; a quarter of the way
// round its ring the snake's head puffs with the bellows' effects, its puff following it above it.
TEST_F(GalleryBench, PuffsRiseFromTheBellowsAndTheSnakesHeadAndAreGone) {
  ASSERT_GT(frames_.size(), 200u);
  size_t bellowsSeen = 0, headSeen = 0, first = frames_.size(), last = 0;
  double headFrom = kWidth, headTo = 0;
  int shortest = kHeight, tallest = 0;
  for (size_t i = 0; i < frames_.size(); ++i) {
    // The two puffs may hang at once: the bellows' is over their columns, the head's elsewhere.
    const Blob bellows = Find(frames_[i], Bellows), head = Find(frames_[i], SnakeHead);
    const Blob over = Find(frames_[i], Puff, bellows.left, bellows.right + 1);
    const Blob left = Find(frames_[i], Puff, 0, bellows.left),
               right = Find(frames_[i], Puff, bellows.right + 1);
    if (over.n >= 300) {
      EXPECT_LT(over.bottom, bellows.top) << i;
      ++bellowsSeen, first = std::min(first, i), last = std::max(last, i);
      shortest = std::min(shortest, over.bottom - over.top),
      tallest = std::max(tallest, over.bottom - over.top);
    }
    const Blob& puff = left.n > right.n ? left : right;
    if (puff.n >= 300) {
      EXPECT_LT(std::fabs(puff.x - head.x), 40.0) << i;
      EXPECT_LT(puff.bottom, head.top) << i;
      ++headSeen, headFrom = std::min(headFrom, puff.x), headTo = std::max(headTo, puff.x);
    }
  }
  EXPECT_GT(bellowsSeen, 40u);
  EXPECT_EQ(last - first + 1, bellowsSeen) << "the bellows' puff comes and goes more than once";
  EXPECT_LT(last + 100, frames_.size()) << "the bellows' puff is never gone";
  EXPECT_GT(tallest - shortest, 10) << "the puff never swells";
  EXPECT_GT(headSeen, 40u);
  EXPECT_GT(headTo - headFrom, 40.0) << "the head's puff stays behind";
}

// The head goes round its ring; the links go round after it, never far from it.
TEST_F(GalleryBench, TheSnakesLinksTrailAfterItsHead) {
  ASSERT_GT(frames_.size(), 200u);
  double headFrom = kWidth, headTo = 0, linksFrom = kWidth, linksTo = 0, farthest = 0;
  for (size_t i = 0; i < frames_.size(); ++i) {
    const Blob head = Find(frames_[i], SnakeHead), links = Find(frames_[i], SnakeLink);
    ASSERT_GT(head.n, 200) << i;
    ASSERT_GT(links.n, 400) << i;
    headFrom = std::min(headFrom, head.x), headTo = std::max(headTo, head.x);
    linksFrom = std::min(linksFrom, links.x), linksTo = std::max(linksTo, links.x);
    farthest = std::max(farthest, std::hypot(links.x - head.x, links.y - head.y));
  }
  EXPECT_GT(headTo - headFrom, 80.0);
  EXPECT_GT(linksTo - linksFrom, 60.0) << "the links stay where they lay";
  EXPECT_LT(farthest, 150.0) << "the links are left behind";
}

// The twin hand leans as the dial's hand does, frame by frame, while the hand turns.
TEST_F(GalleryBench, TheTwinHandPastesTheDialsTurn) {
  ASSERT_GT(frames_.size(), 200u);
  double from = 10, to = -10;
  for (size_t i = 0; i < frames_.size(); ++i) {
    const Blob hand = Find(frames_[i], Hand), twin = Find(frames_[i], Twin);
    ASSERT_GT(hand.n, 300) << i;
    ASSERT_GT(twin.n, 300) << i;
    // Half-turns look alike: the slants are compared as lines.
    double off = std::fmod(std::fabs(hand.slant - twin.slant), 3.14159265);
    off = std::min(off, 3.14159265 - off);
    EXPECT_LT(off, 0.12) << i << ": " << hand.slant << " against " << twin.slant;
    from = std::min(from, hand.slant), to = std::max(to, hand.slant);
  }
  EXPECT_GT(to - from, 1.5) << "the dial's hand never turns";
}

// Turned almost edge-on as it stands, the card shows its face: nearly as wide as its 0.9 by 1.2 shape.
TEST_F(GalleryBench, TheCardFacesTheView) {
  ASSERT_GT(frames_.size(), 200u);
  for (size_t i = 0; i < frames_.size(); i += 10) {
    const Blob card = Find(frames_[i], Card);
    ASSERT_GT(card.n, 2000) << i;
    const double wide = card.right - card.left + 1, high = card.bottom - card.top + 1;
    EXPECT_GT(wide / high, 0.65) << i;
  }
}

// The vane's tail stays on its post (the spot every frame's vane covers); from there it points away from
// the snake's head, turning as the head goes round.
TEST_F(GalleryBench, TheVanePointsAwayFromTheSnakesHead) {
  ASSERT_GT(frames_.size(), 200u);
  std::vector<int> covered(static_cast<size_t>(kWidth) * kHeight, 0);
  for (const Frame& f : frames_)
    for (int y = kBelowText; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const png_byte* p = At(f, x, y);
        covered[static_cast<size_t>(y) * kWidth + x] += Vane(p[0], p[1], p[2]) ? 1 : 0;
      }
  const size_t most = static_cast<size_t>(std::max_element(covered.begin(), covered.end()) - covered.begin());
  const double px = double(most % kWidth), py = double(most / kWidth);
  size_t away = 0;
  double from = 10, to = -10;
  for (size_t i = 0; i < frames_.size(); ++i) {
    const Blob vane = Find(frames_[i], Vane), head = Find(frames_[i], SnakeHead);
    ASSERT_GT(vane.n, 150) << i;
    const double dx = vane.x - px, dy = vane.y - py;
    away += dx * (px - head.x) + dy * (py - head.y) > 0 ? 1 : 0;
    from = std::min(from, std::atan2(dy, dx)), to = std::max(to, std::atan2(dy, dx));
  }
  EXPECT_GT(away, frames_.size() * 9 / 10);
  EXPECT_GT(to - from, 0.5) << "the vane never turns";
}

}  // namespace
