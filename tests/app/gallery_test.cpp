// The gallery of effects, visited from the menu with the disc's gallery trace: the log says what the
// gallery's scripts see, its frames show the grass parting about the walker (against the same frames of a
// disc whose walker has no disturber and whose gallery has no reverb zone: the runs are repeatable, so
// whatever differs is theirs), the wind bending the blades its way, the walker's ripple and ribbon, and
// the column fading as the view comes near, the stations behind the walker (smoke, sparks, a bolt between
// two posts, pouring sand, a swaying column of light, a growing vine and fireworks) and the mobiles above
// them (a swinging lantern, a pulsing beacon, a bobbing kite and a halo that follows the walker); its mix
// holds the gallery's chimes, one after the other, and their reverb while the listener (on the walker) is
// in the zone.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "demo/scripts/DemoGallery.h"
#include "demo/scripts/DemoSong.h"
#include "png_frames.h"
#include "run_log.h"
#include "tools/sound/soundwriter.h"
#include "wav_tones.h"

namespace {

using app_test::MissingInOrder;

namespace fs = std::filesystem;
constexpr int kWidth = 640, kHeight = 448;
// The run ends while the gallery is still open, before the trace's B: the frame loop counts its frames
// from the end of the strap screen and the logo, which take about 150 of the trace's first ones.
constexpr uint32_t kFrames = demo::kGalleryTraceOpen + demo::kGalleryTraceStay - 180;
// The pictures written: from the menu on (the strap screen and the logo come before).
constexpr uint32_t kShotsFrom = 200;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Frame = std::vector<png_byte>;

struct Visit {
  std::string log, mix;
  std::vector<std::string> names;  // the pictures, in order
  std::vector<Frame> frames;
};

const png_byte* At(const Frame& f, int x, int y) { return &f[3 * (static_cast<size_t>(y) * kWidth + x)]; }

bool Grass(const png_byte* p) { return p[1] > std::max(p[0], p[2]) + 100; }
// A blade's green, its shaded edges too.
bool Greenish(const png_byte* p) { return p[1] > std::max(p[0], p[2]) + 30; }
bool Walker(const png_byte* p) { return p[0] > 200 && p[1] > 90 && p[1] < 170 && p[2] < 60; }
bool Ribbon(const png_byte* p) { return p[0] > 220 && p[1] > 190 && p[2] < 140; }
bool Ripple(const png_byte* p) { return p[2] > 200 && p[2] > p[0] + 40 && p[1] > 100; }
bool Column(const png_byte* p) {
  return std::abs(p[0] - 0xF0) < 16 && std::abs(p[1] - 0xC0) < 16 && std::abs(p[2] - 0xA0) < 16;
}

template <class Test>
int Count(const Frame& f, Test test) {
  int n = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) n += test(At(f, x, y)) ? 1 : 0;
  return n;
}

// A gallery frame: the ring of grass on the lower part, the walker on it.
bool InGallery(const Frame& f) { return Count(f, Grass) > 8000 && Count(f, Walker) > 200; }

class Gallery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_gallery_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path still = dir_ / "still-disc";
    const std::string make = "'" TAVELIN_DISC_MAKER "' '" + still.string() + "' --plain-gallery >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    Play(TAVELIN_DEMO_DISC, "with", &with_);
    Play(still, "still", &still_);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static void Play(const fs::path& disc, const std::string& name, Visit* run) {
    const fs::path shots = dir_ / name;
    fs::create_directories(shots);
    fs::create_directories(dir_ / (name + "-nand"));
    const std::string command =
        "env -u DISPLAY TAVELIN_DISC='" + disc.string() + "' TAVELIN_NAND='" +
        (dir_ / (name + "-nand")).string() + "' TAVELIN_INPUT='" + disc.string() + "/" + demo::kGalleryTrace +
        "' TAVELIN_FRAMES=" + std::to_string(kFrames) + " TAVELIN_SCREENSHOT='" + shots.string() +
        "' TAVELIN_SCREENSHOT_FROM=" + std::to_string(kShotsFrom) + " TAVELIN_WAV='" +
        (dir_ / (name + ".wav")).string() + "' SDL_AUDIODRIVER=dummy '" TAVELIN_APP "' >'" +
        (dir_ / (name + ".log")).string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    run->log = ReadAll(dir_ / (name + ".log"));
    run->mix = ReadAll(dir_ / (name + ".wav"));
    for (const fs::directory_entry& e : fs::directory_iterator(shots))
      if (e.path().extension() == ".png") run->names.push_back(e.path().filename().string());
    std::sort(run->names.begin(), run->names.end());
    for (const std::string& n : run->names)
      run->frames.push_back(app_test::ReadPng(shots / n, PNG_FORMAT_RGB));
  }

  // The gallery's frames of a run, first to last.
  static std::vector<const Frame*> GalleryFrames(const Visit& run) {
    std::vector<const Frame*> out;
    for (const Frame& f : run.frames)
      if (f.size() == 3u * kWidth * kHeight && InGallery(f)) out.push_back(&f);
    return out;
  }

  static fs::path dir_;
  static Visit with_, still_;
};

fs::path Gallery::dir_;
Visit Gallery::with_, Gallery::still_;

TEST_F(Gallery, TheMenuOpensItAndItsScriptsSeeItsEffects) {
  EXPECT_EQ(MissingInOrder(with_.log, {"demo: on screen: menu > Play < | Language: English | Gallery of "
                                       "effects | Practice room | Jukebox\n",
                                       "demo: on screen: menu Play | > Language: English < | Gallery of "
                                       "effects | Practice room | Jukebox\n",
                                       "demo: on screen: menu Play | Language: English | > Gallery of "
                                       "effects < | Practice room | Jukebox\n",
                                       "demo: the gallery is chosen\n",
                                       "demo: on screen: Gallery - B: back to the menu\n",
                                       "demo: the gallery opens; its music plays\n"}),
            "")
      << with_.log;
  for (const char* line :
       {"demo: the walker parts the gallery's grass\n", "demo: the walker's ripple spreads",
        "demo: the walker's ribbon trails behind it", "demo: the column fades as the view"})
    EXPECT_NE(with_.log.find(line), std::string::npos) << line << "\n" << with_.log;
  EXPECT_EQ(with_.log.find("demo: the gallery closes"), std::string::npos) << with_.log;
  // Without its disturber the walker parts nothing; the rest of the gallery is the same.
  EXPECT_EQ(still_.log.find("demo: the walker parts"), std::string::npos) << still_.log;
  EXPECT_NE(still_.log.find("demo: the walker's ripple spreads"), std::string::npos) << still_.log;
  // The theme that the stage's music turns into once its tune has played waits for the gallery to close.
  const size_t opens = with_.log.find("demo: the gallery opens");
  ASSERT_NE(opens, std::string::npos);
  EXPECT_EQ(with_.log.find("demo: the theme plays", opens), std::string::npos) << with_.log;
}

TEST_F(Gallery, TheGrassPartsAboutTheWalkerAndNowhereElse) {
  ASSERT_EQ(with_.names, still_.names);
  const std::vector<const Frame*> a = GalleryFrames(with_), b = GalleryFrames(still_);
  ASSERT_GE(a.size(), 100u);
  ASSERT_EQ(a.size(), b.size());
  // A frame late in the walk: the disturber has parted the blades about the walker for a while.
  const Frame& with = *a[a.size() - 10];
  const Frame& still = *b[b.size() - 10];
  int left = kWidth, right = 0, top = kHeight;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (Walker(At(with, x, y)))
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y);
  ASSERT_LT(left, right);
  // The pixels that differ are grass pushed aside: the blades' green in one frame or the other, near the
  // walker (within a blade's lean of its disturbing sphere, a unit about it), and none far from it.
  const int reach = 2 * (right - left);
  int near = 0, far = 0, blades = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const png_byte *p = At(with, x, y), *q = At(still, x, y);
      if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
      const bool close = x >= left - reach && x <= right + reach && y >= top - reach;
      (close ? near : far) += 1;
      if (close && (Greenish(p) || Greenish(q))) ++blades;
    }
  EXPECT_GT(near, 500);
  EXPECT_GT(blades, near * 3 / 4) << near;
  EXPECT_EQ(far, 0);
}

// How far to the right the blades' green lies six rows further up, in pixels (negative: to the left): the
// shift from -8 to 8 at which the frame's grass overlaps itself most.
int Lean(const Frame& f) {
  constexpr int kRows = 6;
  int best = 0;
  long most = -1;
  for (int shift = -8; shift <= 8; ++shift) {
    long overlap = 0;
    for (int y = kRows; y < kHeight; ++y)
      for (int x = std::max(0, -shift); x < std::min(kWidth, kWidth - shift); ++x)
        overlap += Grass(At(f, x, y)) && Grass(At(f, x + shift, y - kRows)) ? 1 : 0;
    if (overlap > most) most = overlap, best = shift;
  }
  return best;
}

TEST_F(Gallery, TheWindBendsTheGrassItsWay) {
  // The gallery's wind blows from its left across the grass (towards the view's right): the blades lean
  // right as they rise. Without a wind they lean along the field's own way, up and to the left.
  const std::vector<const Frame*> frames = GalleryFrames(still_);
  ASSERT_GE(frames.size(), 100u);
  int right = 0;
  for (size_t i = frames.size() - 20; i < frames.size(); ++i) right += Lean(*frames[i]) >= 2 ? 1 : 0;
  EXPECT_GE(right, 18);
}

TEST_F(Gallery, TheRippleTheRibbonAndTheFadingColumnAreSeen) {
  const std::vector<const Frame*> frames = GalleryFrames(with_);
  ASSERT_GE(frames.size(), 100u);
  const Frame& first = *frames.front();
  const Frame& last = *frames.back();
  // The ripple's squares, white turning light blue, and the ribbon, yellow above the grass.
  EXPECT_GT(Count(last, Ripple), 300);
  EXPECT_GT(Count(last, Ribbon), 2000);
  // The column is opaque at the tour's start and gone at its end, though the view is nearer it.
  EXPECT_GT(Count(first, Column), 3000);
  EXPECT_EQ(Count(last, Column), 0);
}

// The stations' effects stand above the floor, against the gallery's dark wall, between the on-screen
// line and the stations' tops: nothing else of the gallery is drawn in these rows.
constexpr int kWallTop = 80, kWallBottom = 300;

template <class Test>
int CountOnWall(const Frame& f, Test test) {
  int n = 0;
  for (int y = kWallTop; y < kWallBottom; ++y)
    for (int x = 0; x < kWidth; ++x) n += test(At(f, x, y)) ? 1 : 0;
  return n;
}

bool Lamp(const png_byte* p) { return p[0] > 180 && p[1] < 80 && p[2] > 150; }
bool Vine(const png_byte* p) { return p[2] > 150 && p[2] > p[0] + 60 && p[2] > p[1] + 100; }
bool Bolt(const png_byte* p) { return p[0] < 200 && p[1] > 200 && p[2] > 200; }
bool Smoke(const png_byte* p) {
  return p[0] > 150 && p[1] > 150 && p[2] > 150 && std::abs(p[0] - p[2]) < 25 && std::abs(p[0] - p[1]) < 25;
}
bool Spark(const png_byte* p) { return p[0] > 180 && p[1] < 90 && p[2] < 90; }
bool Sand(const png_byte* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

TEST_F(Gallery, ItsStationsShowTheirEffects) {
  for (const char* line : {"demo: smoke rises from the brazier", "demo: the brazier throws sparks",
                           "demo: lightning joins the two posts", "demo: the lamp's column of light sways",
                           "demo: the planter's vine grows"})
    EXPECT_NE(with_.log.find(line), std::string::npos) << line << "\n" << with_.log;
  const std::vector<const Frame*> frames = GalleryFrames(with_);
  ASSERT_GE(frames.size(), 100u);
  // At the tour's end: the lamp's magenta column and the planter's violet vine risen from their blocks,
  // the bolt's cyan between its posts and the brazier's smoke, all drawn beside each other (and beside
  // the walker's ripple and ribbon, which the pillars must leave in place).
  const Frame& last = *frames.back();
  EXPECT_GT(CountOnWall(last, Lamp), 1500);
  EXPECT_GT(CountOnWall(last, Vine), 800);
  EXPECT_GT(CountOnWall(last, Bolt), 150);
  EXPECT_GT(CountOnWall(last, Smoke), 1500);
  EXPECT_GT(Count(last, Ribbon), 2000);
  // The sparks are thin red streaks, flying: counted over the last twenty frames.
  int sparks = 0;
  for (size_t i = frames.size() - 20; i < frames.size(); ++i) sparks += CountOnWall(*frames[i], Spark);
  EXPECT_GT(sparks, 100);
  // The vine grows: shorter at the tour's start than at its end.
  EXPECT_LT(CountOnWall(*frames.front(), Vine), CountOnWall(last, Vine));
  // Sand pours from the far post (on the screen's left) in white grains.
  int sand = 0;
  for (int y = kWallTop; y < kWallBottom; ++y)
    for (int x = 0; x < kWidth / 4; ++x) sand += Sand(At(last, x, y)) ? 1 : 0;
  EXPECT_GT(sand, 30);
}

TEST_F(Gallery, ItsFireworksBurstAndBurstAgain) {
  // A firework's orange sparks high over the planter, then none once they have died away, then the next
  // one's: counted as the stretches of frames that show them.
  const std::vector<const Frame*> frames = GalleryFrames(with_);
  ASSERT_GE(frames.size(), 100u);
  int bursts = 0, most = 0;
  bool shown = false;
  for (const Frame* f : frames) {
    const int n = CountOnWall(*f, Walker);
    most = std::max(most, n);
    if (n > 100 && !shown) ++bursts;
    shown = n > 100 ? true : n == 0 ? false : shown;
  }
  EXPECT_GT(most, 1000);
  EXPECT_GE(bursts, 2);
  EXPECT_NE(with_.log.find("demo: firework 1 has died away"), std::string::npos) << with_.log;
}

bool Lantern(const png_byte* p) {
  return p[0] < 80 && p[1] > 140 && p[1] < 210 && p[2] > 140 && p[2] < 210 && std::abs(p[1] - p[2]) < 20;
}
bool Beacon(const png_byte* p) { return p[0] > 220 && p[1] > 130 && p[1] < 190 && p[2] > 170; }
bool Cord(const png_byte* p) { return p[0] > 220 && p[1] > 200 && p[2] > 170 && p[2] < 215; }
bool Halo(const png_byte* p) { return p[0] > 160 && p[0] < 220 && p[1] > 230 && p[2] < 100; }

bool Kite(const png_byte* p) { return p[0] < 100 && p[1] > 130 && p[1] < 190 && p[2] > 200; }

// The mean row of the kite's pixels high over the stations, and how many there are.
std::pair<double, int> KiteRow(const Frame& f) {
  double sum = 0.0;
  int n = 0;
  for (int y = 0; y < kHeight / 2; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (Kite(At(f, x, y))) sum += y, ++n;
  return {n > 0 ? sum / n : 0.0, n};
}

// The mean column of a frame's pixels that pass the test, and how many there are.
template <class Test>
std::pair<double, int> MeanColumn(const Frame& f, Test test) {
  double sum = 0.0;
  int n = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (test(At(f, x, y))) sum += x, ++n;
  return {n > 0 ? sum / n : 0.0, n};
}

TEST_F(Gallery, ItsMobilesSwingPulseBobAndFollowTheWalker) {
  const std::vector<const Frame*> frames = GalleryFrames(with_);
  ASSERT_GE(frames.size(), 100u);
  double left = kWidth, right = 0.0, cordLeft = kWidth, cordRight = 0.0;
  int smallest = kWidth * kHeight, largest = 0, followed = 0, both = 0;
  for (const Frame* f : frames) {
    const auto [lantern, seen] = MeanColumn(*f, Lantern);
    if (seen > 50) left = std::min(left, lantern), right = std::max(right, lantern);
    const auto [cord, strands] = MeanColumn(*f, Cord);
    if (strands > 20) cordLeft = std::min(cordLeft, cord), cordRight = std::max(cordRight, cord);
    const int beacon = Count(*f, Beacon);
    smallest = std::min(smallest, beacon);
    largest = std::max(largest, beacon);
    // The halo hangs over the walker wherever it walks (the ribbon, the smoke or the screen's edge may
    // hide part of one or the other).
    const auto [halo, ring] = MeanColumn(*f, Halo);
    const auto [walker, body] = MeanColumn(*f, Walker);
    if (ring > 50 && body > 200) {
      ++both;
      followed += std::fabs(halo - walker) < 40.0 ? 1 : 0;
    }
  }
  // The kite bobs up and down and turns to and fro: its rows move, and it shows more or less of its face.
  double high = kHeight, low = 0.0;
  int narrowest = kWidth * kHeight, widest = 0;
  for (const Frame* f : frames) {
    const auto [row, kite] = KiteRow(*f);
    ASSERT_GT(kite, 50);
    high = std::min(high, row), low = std::max(low, row);
    narrowest = std::min(narrowest, kite), widest = std::max(widest, kite);
  }
  EXPECT_GT(low - high, 8.0);
  EXPECT_GT(widest, narrowest * 5 / 4);
  // The lantern swings from side to side on its pivot, hanging by its cord.
  EXPECT_GT(right - left, 30.0);
  // Its cord, from the pivot down to it, swings with it.
  EXPECT_GT(cordRight - cordLeft, 10.0);
  // The beacon swells to more than twice its smallest size.
  EXPECT_GT(smallest, 0);
  EXPECT_GT(largest, 2 * smallest);
  ASSERT_GE(both, 100);
  EXPECT_GE(followed, both * 4 / 5);
}

TEST_F(Gallery, ItsChimesPlayOneAfterTheOtherWhileItIsOpen) {
  ASSERT_GT(with_.mix.size(), 44u + 4u * 32000u * 4u);
  std::vector<std::vector<double>> levels;
  for (double hz : soundtool::kDemoGalleryHz)
    levels.push_back(app_test::ToneLevelByQuarterSecond(with_.mix, hz));
  // The last three seconds, all in the gallery: the loudest chime of each quarter second steps up the four
  // in turn and starts again. A chime rings 0.3 s of every half second, so a quarter may hold only the
  // silence between two chimes and the last one's tail (where the quarters fall depends on when the
  // gallery opened), but never two quarters running.
  const size_t n = levels[0].size();
  ASSERT_GE(n, 12u);
  std::vector<int> loudest;
  size_t quiet = 0;
  for (size_t w = n - 12; w < n; ++w) {
    int best = 0;
    for (int c = 1; c < 4; ++c)
      if (levels[c][w] > levels[best][w]) best = c;
    if (levels[best][w] <= 100.0) {
      EXPECT_EQ(quiet, 0u) << "two quiet quarters running at quarter " << w;
      ++quiet;
      continue;
    }
    quiet = 0;
    loudest.push_back(best);
  }
  int steps = 0;
  for (size_t i = 1; i < loudest.size(); ++i) {
    if (loudest[i] == loudest[i - 1]) continue;
    EXPECT_EQ(loudest[i], (loudest[i - 1] + 1) % 4) << "quarter " << i;
    ++steps;
  }
  EXPECT_GE(steps, 4);
}

// The level of a stretch of a mix (16-bit stereo after its 44-byte header): the root mean square over
// both channels of `frames` frames from frame `first`.
double Level(const std::string& mix, size_t first, size_t frames) {
  double sum = 0.0;
  for (size_t at = 44 + 4 * first; at < 44 + 4 * (first + frames) && at + 1 < mix.size(); at += 2) {
    const auto v =
        static_cast<int16_t>(static_cast<uint8_t>(mix[at]) | static_cast<uint8_t>(mix[at + 1]) << 8);
    sum += static_cast<double>(v) * v;
  }
  return std::sqrt(sum / static_cast<double>(2 * frames));
}

TEST_F(Gallery, TheReverbIsHeardWhileTheListenerIsInItsZone) {
  // The walker, who carries the listener, walks into the zone, out of it and into it again.
  EXPECT_EQ(MissingInOrder(with_.log, {"demo: the listener enters the gallery's reverb zone",
                                       "demo: the listener leaves the gallery's reverb zone",
                                       "demo: the listener enters the gallery's reverb zone"}),
            "")
      << with_.log;
  ASSERT_EQ(with_.mix.size(), still_.mix.size());
  // The silences between the chimes, as the mix of the disc without the zone has them (a fortieth of a
  // second at a time, from the gallery's music on): there the mix with the zone holds the reverb's tail
  // alone. It is heard there, dies away once the listener has left the zone (within the reverb's time)
  // and comes back as the listener enters again.
  constexpr size_t kStretch = 800;
  const size_t frames = (with_.mix.size() - 44) / 4;
  std::vector<double> tail;
  bool music = false;
  for (size_t first = 0; first + kStretch <= frames; first += kStretch) {
    const double dry = Level(still_.mix, first, kStretch);
    music = music || dry > 300.0;
    if (music && dry < 1.0) tail.push_back(Level(with_.mix, first, kStretch));
  }
  ASSERT_GE(tail.size(), 20u);
  const size_t loudest = static_cast<size_t>(std::max_element(tail.begin(), tail.end()) - tail.begin());
  EXPECT_GT(tail[loudest], 50.0);
  size_t quiet = loudest;
  while (quiet < tail.size() && tail[quiet] > 1.0) ++quiet;
  ASSERT_LT(quiet, tail.size()) << "the reverb never dies away";
  EXPECT_GT(*std::max_element(tail.begin() + static_cast<long>(quiet), tail.end()), tail[loudest] / 4)
      << "the reverb does not come back";
}

}  // namespace
