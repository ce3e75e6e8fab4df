// The gallery of effects, visited from the menu with the disc's gallery trace: the log says what the
// gallery's scripts see, its frames show the grass parting about the walker (against the same frames of a
// disc whose walker has no disturber and whose gallery has no reverb zone: the runs are repeatable, so
// whatever differs is theirs), the wind bending the blades its way, the walker's ripple and ribbon, and
// the column fading as the view comes near; its mix holds the gallery's chimes, one after the other, and
// their reverb while the listener (on the walker) is in the zone.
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
  EXPECT_EQ(MissingInOrder(
                with_.log,
                {"demo: on screen: menu > Play < | Language: English | Gallery of effects | Practice room\n",
                 "demo: on screen: menu Play | Language: English | > Gallery of effects < | Practice room\n",
                 "demo: the gallery is chosen\n", "demo: on screen: Gallery - B: back to the menu\n",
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

TEST_F(Gallery, ItsChimesPlayOneAfterTheOtherWhileItIsOpen) {
  ASSERT_GT(with_.mix.size(), 44u + 4u * 32000u * 4u);
  std::vector<std::vector<double>> levels;
  for (double hz : soundtool::kDemoGalleryHz)
    levels.push_back(app_test::ToneLevelByQuarterSecond(with_.mix, hz));
  // The last three seconds, all in the gallery: the loudest chime of each quarter second steps up the four
  // in turn and starts again, each for one or two quarters.
  const size_t n = levels[0].size();
  ASSERT_GE(n, 12u);
  std::vector<int> loudest;
  for (size_t w = n - 12; w < n; ++w) {
    int best = 0;
    for (int c = 1; c < 4; ++c)
      if (levels[c][w] > levels[best][w]) best = c;
    EXPECT_GT(levels[best][w], 100.0) << "quarter " << w;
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
