// The gallery's far wing, visited with the disc's wing trace: the cross's right takes the gallery's view
// into the wing's hall. The visibility tree decides what is drawn there: the inner room beyond the wall is
// seen only through the doorway (its statue and the cart that rolls in show there, its urns behind the wall
// are not drawn), the closet beside the hall is not drawn, the screen hides the flower bed's back row while
// its front row shows, and the cart changes room as it rolls through the doorway. The scripts say what the
// tree decided; the frames show the inner room through the doorway, the gallery's on-screen line, the
// pictures on the hall's wall, each painted in a texture file of another kind, in their files' colours,
// the banner and the sign whose textures move by their materials' animation, and the ivy panel whose leaves
// a sprite generator draws over its face. Late in the stay the
// wing's lens puts the screen's after-effects on the frames one after the other: blurs soften the hall,
// a smear doubles its edges, remanence brightens it, lowered contrast greys it, and the hall is sharp
// again once the lens is clear.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo/scripts/DemoSong.h"
#include "demo/scripts/DemoWing.h"
#include "png_frames.h"
#include "run_log.h"

namespace {

namespace fs = std::filesystem;
using app_test::MissingInOrder;

constexpr int kWidth = 640, kHeight = 448;
// The run ends in the gallery, before the trace's B (the frame loop starts some 150 frames into it).
constexpr uint32_t kFrames = demo::kGalleryTraceOpen + demo::kWingTraceStay - 180;
// The frames are numbered by the video's retraces, the wing's first frame four before the trace's cross:
// the wing's frames before kLensFrom show no after-effect, those from kLensFrom to kLensTo the lens's
// (a few frames' margin either side), and those from kClearFrom the hall as it was.
constexpr uint32_t kWingFirst = demo::kWingTraceRight - 4;
constexpr uint32_t kLensFrom = kWingFirst + demo::kWingLensFrame + 4;
constexpr uint32_t kLensTo = kWingFirst + demo::kWingLensEnd - 4;
constexpr uint32_t kClearFrom = kLensTo + 8;

using Frame = std::vector<png_byte>;

const png_byte* At(const Frame& f, int x, int y) { return &f[3 * (static_cast<size_t>(y) * kWidth + x)]; }

bool Near(const png_byte* p, int r, int g, int b) {
  return std::abs(p[0] - r) < 12 && std::abs(p[1] - g) < 12 && std::abs(p[2] - b) < 12;
}
// Near a colour word (0xAARRGGBB), within what a 16-bit palette entry rounds off.
bool NearWord(const png_byte* p, uint32_t c) {
  return std::abs(p[0] - static_cast<int>((c >> 16) & 0xFF)) < 14 &&
         std::abs(p[1] - static_cast<int>((c >> 8) & 0xFF)) < 14 &&
         std::abs(p[2] - static_cast<int>(c & 0xFF)) < 14;
}
bool Brick(const png_byte* p) { return Near(p, 0x78, 0x48, 0x30); }
bool Statue(const png_byte* p) { return Near(p, 0x90, 0x28, 0x70); }
bool Cart(const png_byte* p) { return Near(p, 0xA0, 0x40, 0x18); }
bool FlowerBox(const png_byte* p) { return Near(p, 0x20, 0x90, 0x90); }

template <class Test>
int Count(const Frame& f, Test test) {
  int n = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) n += test(At(f, x, y)) ? 1 : 0;
  return n;
}

// A frame of the wing: its brick wall fills much of the screen.
bool InWing(const Frame& f) { return Count(f, Brick) > kWidth * kHeight / 4; }

// Whether every pixel that passes the test has the wall's brick above it in its column (the lintel) and
// to its right in its row (the wall's right side; the screen stands on the left): what shows of the inner
// room shows through the doorway.
template <class Test>
bool ThroughTheDoorway(const Frame& f, Test test) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (!test(At(f, x, y))) continue;
      bool above = false, right = false;
      for (int i = 0; i < y && !above; ++i) above = Brick(At(f, x, i));
      for (int i = x + 1; i < kWidth && !right; ++i) right = Brick(At(f, i, y));
      if (!above || !right) return false;
    }
  return true;
}

class GalleryWing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_gallery_wing_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "nand");
    fs::create_directories(dir_ / "shots");
    const std::string disc = TAVELIN_DEMO_DISC;
    const std::string command =
        "env -u DISPLAY TAVELIN_DISC='" + disc + "' TAVELIN_NAND='" + (dir_ / "nand").string() +
        "' TAVELIN_INPUT='" + disc + "/" + demo::kWingTrace + "' TAVELIN_FRAMES=" + std::to_string(kFrames) +
        " TAVELIN_SCREENSHOT='" + (dir_ / "shots").string() +
        "' TAVELIN_SCREENSHOT_FROM=" + std::to_string(demo::kWingTraceRight + 10) +
        " SDL_AUDIODRIVER=dummy '" TAVELIN_APP "' >'" + (dir_ / "run.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir_ / "run.log");
    log_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::vector<fs::path> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_ / "shots"))
      if (e.path().extension() == ".png") names.push_back(e.path());
    std::sort(names.begin(), names.end());
    for (const fs::path& n : names) {
      Frame f = app_test::ReadPng(n, PNG_FORMAT_RGB);
      if (f.size() != 3u * kWidth * kHeight) continue;
      const unsigned long number = std::strtoul(n.stem().string().c_str() + 6, nullptr, 10);  // "frame_N"
      if (number >= kClearFrom) {
        clear_.push_back(std::move(f));
      } else if (number >= kLensFrom && number < kLensTo) {
        lens_.push_back(std::move(f));
      } else if (number < kLensFrom - 8 && InWing(f)) {
        frames_.push_back(std::move(f));
      }
    }
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static fs::path dir_;
  static std::string log_;
  static std::vector<Frame> frames_;  // the wing's, before the lens
  static std::vector<Frame> lens_;    // under the lens's effects
  static std::vector<Frame> clear_;   // after the lens, to the run's end
};

fs::path GalleryWing::dir_;
std::string GalleryWing::log_;
std::vector<Frame> GalleryWing::frames_;
std::vector<Frame> GalleryWing::lens_;
std::vector<Frame> GalleryWing::clear_;

TEST_F(GalleryWing, TheTreeDrawsWhatTheViewCanSee) {
  EXPECT_EQ(
      MissingInOrder(log_, {"demo: the gallery opens", "demo: the view goes on to the gallery's far wing\n"}),
      "")
      << log_;
  const size_t wing = log_.find("demo: the view goes on to the gallery's far wing");
  ASSERT_NE(wing, std::string::npos) << log_;
  for (const char* line : {"demo: the doorway shows the inner room's statue\n",
                           "demo: the wall hides the inner room's two urns: they are not drawn\n",
                           "demo: the closet beside the hall is not drawn\n",
                           "demo: the screen hides the flower bed's back row; its front row of 3 shows\n"})
    EXPECT_NE(log_.find(line, wing), std::string::npos) << line << "\n" << log_;
}

// The gallery's on-screen line goes with the view into the wing, though it stands in none of its rooms:
// its letters on their dark band across the screen's top.
TEST_F(GalleryWing, TheGallerysLineShowsInTheWing) {
  ASSERT_GE(frames_.size(), 100u);
  int band = 0, letters = 0;
  for (int y = 20; y < 70; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const png_byte* p = At(frames_.back(), x, y);
      band += Near(p, 19, 12, 69) ? 1 : 0;
      letters += p[0] > 150 && p[1] > 130 && p[2] < 120 ? 1 : 0;
    }
  EXPECT_GT(band, 3000);
  EXPECT_GT(letters, 300);
}

TEST_F(GalleryWing, TheCartChangesRoomThroughTheDoorway) {
  EXPECT_EQ(MissingInOrder(log_, {"demo: the view goes on to the gallery's far wing\n",
                                  "demo: the cart rolls from the hall into the inner room\n",
                                  "demo: the cart shows through the doorway\n",
                                  "demo: the cart rolls from the inner room into the hall\n"}),
            "")
      << log_;
}

TEST_F(GalleryWing, TheInnerRoomShowsThroughTheDoorway) {
  ASSERT_GE(frames_.size(), 100u);
  // The statue stands in the doorway's opening; the flower bed's front row shows before the screen.
  const Frame& last = frames_.back();
  EXPECT_GT(Count(last, Statue), 1000);
  EXPECT_TRUE(ThroughTheDoorway(last, Statue));
  EXPECT_GT(Count(last, FlowerBox), 300);
  // The cart is large in the hall and small, within the doorway, once it has rolled into the inner room.
  int most = 0, least = kWidth * kHeight;
  const Frame* far = nullptr;
  for (const Frame& f : frames_) {
    const int n = Count(f, Cart);
    most = std::max(most, n);
    if (n > 0 && n < least) {
      least = n;
      far = &f;
    }
  }
  ASSERT_NE(far, nullptr);
  EXPECT_LT(least * 3, most);
  EXPECT_TRUE(ThroughTheDoorway(*far, Cart));
}

// Each picture on the wall shows the two colours its file holds, whatever the file's kind: every kind was
// read, paired with its palette where it has one and sent to the display right.
TEST_F(GalleryWing, ItsPicturesShowWhatTheirFilesHold) {
  ASSERT_GE(frames_.size(), 100u);
  const Frame& last = frames_.back();
  for (int32_t i = 0; i < demo::kPictures; ++i) {
    if (i == demo::kPictureAnimated) continue;
    for (uint32_t c : demo::kPictureColours[i])
      EXPECT_GT(Count(last, [c](const png_byte* p) { return NearWord(p, c); }), 1000)
          << "picture " << i << " colour " << std::hex << c;
  }
}

// The animated picture steps through its three frames in turn, and round again.
TEST_F(GalleryWing, ItsAnimatedPictureStepsThroughItsFrames) {
  ASSERT_GE(frames_.size(), 100u);
  std::vector<int> shown;  // the frame each picture of the run shows, as it changes
  for (const Frame& f : frames_)
    for (int k = 0; k < 3; ++k) {
      const uint32_t c = demo::kPictureFrames[k];
      if (Count(f, [c](const png_byte* p) { return NearWord(p, c); }) > 2000 &&
          (shown.empty() || shown.back() != k))
        shown.push_back(k);
    }
  ASSERT_GE(shown.size(), 6u);
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], (shown[i - 1] + 1) % 3) << i;
}

// The banner over the doorway rolls its stripes, faster once the scripts have set its speed, and the sign
// beside the doorway shows the two halves of its texture in turn: both textures' coordinates move by their
// levels' animation, while the view stands.
TEST_F(GalleryWing, ItsBannerRollsAndItsSignBlinks) {
  ASSERT_GE(frames_.size(), 100u);
  EXPECT_EQ(MissingInOrder(log_, {"demo: the view goes on to the gallery's far wing\n",
                                  "demo: the banner over the doorway rolls faster\n"}),
            "")
      << log_;
  const uint32_t teal = demo::kWingBannerColours[0], ochre = demo::kWingBannerColours[1];
  const Frame& last = frames_.back();
  const Frame& before = frames_[frames_.size() - 17];
  int rolled = 0;  // the banner's pixels, teal or ochre, that moved towards the other colour
  for (int y = 0; y < kHeight / 2; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const png_byte* a = At(before, x, y);
      const png_byte* b = At(last, x, y);
      rolled += (NearWord(a, teal) || NearWord(a, ochre)) && std::abs(a[0] - b[0]) > 60 ? 1 : 0;
    }
  EXPECT_GT(rolled, 200);
  int red = 0, green = 0;
  for (const Frame& f : frames_) {
    red += Count(f, [](const png_byte* p) { return NearWord(p, demo::kWingSignColours[0]); }) > 100 ? 1 : 0;
    green += Count(f, [](const png_byte* p) { return NearWord(p, demo::kWingSignColours[1]); }) > 100 ? 1 : 0;
  }
  EXPECT_GE(red, 10);
  EXPECT_GE(green, 10);
}

// The cart carries a lantern hung from it, a static level of detail whose level its level-of-detail byte
// picks, a byte that is the lantern's size on screen: gold while the cart is near the view, silver further,
// bronze at the far end of its roll. The scripts name each level as the lantern takes it, with the byte
// that chose it; every wing frame shows the lantern in one level's colour only, on the cart wherever it
// rolls, the largest cart with the gold one and the smallest with the bronze one. The coarse level is a
// sub-geometry of the plain one, drawn in its own colour.
TEST_F(GalleryWing, TheCartsLanternDrawsTheLevelItsByteChooses) {
  ASSERT_GE(frames_.size(), 100u);
  const char* const names[3] = {"gold", "silver", "bronze"};
  bool named[3] = {};
  const std::string prefix = "demo: the cart carries its ";
  for (size_t line = log_.find(prefix); line != std::string::npos; line = log_.find(prefix, line + 1)) {
    const size_t byteAt = log_.find("level-of-detail byte ", line);
    ASSERT_NE(byteAt, std::string::npos);
    const int byte = std::atoi(log_.c_str() + byteAt + 21);
    const int level = byte > demo::kWingLanternLOD[0] ? 0 : byte > demo::kWingLanternLOD[1] ? 1 : 2;
    EXPECT_EQ(log_.compare(line + prefix.size(), std::strlen(names[level]), names[level]), 0)
        << log_.substr(line, 80);
    named[level] = true;
  }
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(named[k]) << names[k] << "\n" << log_;
  int most = 0, least = kWidth * kHeight, atMost = -1, atLeast = -1;
  for (const Frame& f : frames_) {
    // The lantern stands on the cart: its colours are counted over the cart's columns, from well above
    // the cart down to its bottom.
    int cart = 0, cx0 = kWidth, cx1 = -1, cy0 = kHeight, cy1 = -1;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (!Cart(At(f, x, y))) continue;
        ++cart;
        cx0 = std::min(cx0, x), cx1 = std::max(cx1, x), cy0 = std::min(cy0, y), cy1 = std::max(cy1, y);
      }
    ASSERT_GT(cart, 0);
    int shown[3] = {};
    for (int y = std::max(0, cy0 - (cy1 - cy0) * 2); y <= cy1; ++y)
      for (int x = cx0; x <= cx1; ++x)
        for (int k = 0; k < 3; ++k) shown[k] += NearWord(At(f, x, y), demo::kWingLanternColours[k]) ? 1 : 0;
    // A level drawn covers hundreds of pixels; a few stray pixels of the hall come near its colours.
    int level = -1, levels = 0;
    for (int k = 0; k < 3; ++k) {
      if (shown[k] > 30) level = k, ++levels;
    }
    ASSERT_EQ(levels, 1) << shown[0] << " " << shown[1] << " " << shown[2];
    for (int k = 0; k < 3; ++k) {
      if (k == level) continue;
      EXPECT_LT(shown[k], 10) << names[k];
    }
    if (cart > most) most = cart, atMost = level;
    if (cart > 0 && cart < least) least = cart, atLeast = level;
  }
  EXPECT_EQ(atMost, 0);
  EXPECT_EQ(atLeast, 2);
}

// The ivy panel on the hall's right is drawn by a sprite generator: its face is covered with leaves, each
// a small copy of the leaf texture (green, nine tenths of the texture's colour as the sprites take it, with
// a darker vein), not the texture stretched once over the face: along the panel's middle row the leaves'
// green and their veins' alternate many times.
TEST_F(GalleryWing, TheIvyPanelGrowsLeavesOverItsFace) {
  ASSERT_GE(frames_.size(), 100u);
  const auto scaled = [](uint32_t c) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) out |= static_cast<uint32_t>(((c >> s) & 0xFF) * 9 / 10) << s;
    return out;
  };
  const uint32_t leaf = scaled(demo::kWingIvyColours[0]);
  const auto isLeaf = [&](const png_byte* p) {
    return std::abs(p[0] - static_cast<int>((leaf >> 16) & 0xFF)) < 16 &&
           std::abs(p[1] - static_cast<int>((leaf >> 8) & 0xFF)) < 16 &&
           std::abs(p[2] - static_cast<int>(leaf & 0xFF)) < 16;
  };
  // A vein's pixels, filtered into the leaf's green at this size.
  const auto isVein = [](const png_byte* p) { return Near(p, 0x1E, 0x78, 0x2D); };
  for (const Frame& f : frames_) {
    int x0 = kWidth, x1 = -1, y0 = kHeight, y1 = -1, leaves = 0;
    for (int y = kHeight / 2; y < kHeight; ++y)
      for (int x = kWidth / 2; x < kWidth; ++x) {
        if (!isLeaf(At(f, x, y))) continue;
        ++leaves;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    ASSERT_GT(leaves, 3000);
    int veins = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) veins += isVein(At(f, x, y)) ? 1 : 0;
    EXPECT_GT(veins, 1500);
    int changes = 0, last = -1;
    for (int x = x0; x <= x1; ++x) {
      const png_byte* p = At(f, x, (y0 + y1) / 2);
      const int kind = isLeaf(p) ? 0 : isVein(p) ? 1 : -1;
      if (kind < 0) continue;
      changes += last >= 0 && kind != last ? 1 : 0;
      last = kind;
    }
    EXPECT_GE(changes, 12);
  }
}

// The rose window's texture turns a quarter at a time: its coloured quarter goes round the window's middle
// through all four corners, while the window stays where it hangs.
TEST_F(GalleryWing, TheRoseWindowsTextureTurns) {
  ASSERT_GE(frames_.size(), 100u);
  EXPECT_NE(log_.find("demo: the rose window turns steadily\n"), std::string::npos) << log_;
  std::vector<int> corners;  // the corner the quarter shows in, as it changes: 0 top left, then clockwise
  // The frames of the quarter turns, before the steady turn.
  const size_t steps =
      std::min<size_t>(frames_.size(), demo::kWingRoseStepFrames * demo::kWingRoseSteps - 20);
  for (size_t i = 0; i < steps; ++i) {
    const Frame& f = frames_[i];
    // The window: its ground's and cross's box; the quarter: its colour's centre.
    int x0 = kWidth, x1 = 0, y0 = kHeight, y1 = 0, n = 0;
    double qx = 0, qy = 0;
    for (int y = 0; y < kHeight / 2; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const png_byte* p = At(f, x, y);
        const bool quarter = NearWord(p, demo::kWingRoseColours[2]);
        if (quarter || NearWord(p, demo::kWingRoseColours[0]) || NearWord(p, demo::kWingRoseColours[1])) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
        if (quarter) {
          qx += x;
          qy += y;
          ++n;
        }
      }
    ASSERT_GT(x1 - x0, 40);
    ASSERT_GT(y1 - y0, 40);
    if (n < 50) continue;
    const double dx = qx / n - (x0 + x1) / 2.0, dy = qy / n - (y0 + y1) / 2.0;
    if (std::fabs(dx) < 4 || std::fabs(dy) < 4) continue;  // on the way between two corners
    const int corner = dy < 0 ? (dx < 0 ? 0 : 1) : (dx < 0 ? 3 : 2);
    if (corners.empty() || corners.back() != corner) corners.push_back(corner);
  }
  std::vector<bool> seen(4, false);
  for (int c : corners) seen[static_cast<size_t>(c)] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 4);
  // Each quarter turn takes it to another corner.
  EXPECT_GE(corners.size(), 4u);
}

// The wing's notice in the screen's bottom right corner: the visit's clock in its colour, the count of
// the pieces drawn below it in another.
TEST_F(GalleryWing, ItsNoticeShowsTheClockAndTheCount) {
  ASSERT_GE(frames_.size(), 100u);
  const Frame& last = frames_.back();
  auto near = [](const png_byte* p, const unsigned char(&c)[3]) {
    return std::abs(p[0] - c[0]) < 12 && std::abs(p[1] - c[1]) < 12 && std::abs(p[2] - c[2]) < 12;
  };
  int clock = 0, count = 0, clockBottom = 0, countTop = kHeight;
  for (int y = kHeight * 3 / 4; y < kHeight; ++y)
    for (int x = kWidth * 3 / 4; x < kWidth; ++x) {
      const png_byte* p = At(last, x, y);
      if (near(p, demo::kNoticeClockRgb)) {
        ++clock;
        clockBottom = std::max(clockBottom, y);
      }
      if (near(p, demo::kNoticeCountRgb)) {
        ++count;
        countTop = std::min(countTop, y);
      }
    }
  EXPECT_GT(clock, 80);
  EXPECT_GT(count, 80);
  EXPECT_LT(clockBottom, countTop);
  // The clock's digits change as the view stays.
  int changed = 0;
  const Frame& before = frames_[frames_.size() - 30];
  for (int y = kHeight * 3 / 4; y < kHeight; ++y)
    for (int x = kWidth * 3 / 4; x < kWidth; ++x)
      changed += near(At(last, x, y), demo::kNoticeClockRgb) != near(At(before, x, y), demo::kNoticeClockRgb);
  EXPECT_GT(changed, 10);
}

// What a frame's after-effect changes: how sharp its edges are (the mean step between a pixel and its
// right neighbour, summed over the channels), and its brightness's mean and spread.
struct Look {
  double edges = 0, mean = 0, spread = 0;
};

Look LookOf(const Frame& f) {
  Look l;
  double sum2 = 0;
  const double n = static_cast<double>(kWidth) * kHeight;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const png_byte* p = At(f, x, y);
      if (x + 1 < kWidth) {
        const png_byte* q = At(f, x + 1, y);
        l.edges += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
      }
      const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      l.mean += luma;
      sum2 += luma * luma;
    }
  l.edges /= n, l.mean /= n;
  l.spread = std::sqrt(std::max(0.0, sum2 / n - l.mean * l.mean));
  return l;
}

TEST_F(GalleryWing, ItsLensShowsTheScreensAfterEffects) {
  ASSERT_GE(frames_.size(), 100u);
  ASSERT_GE(lens_.size(), static_cast<size_t>(demo::kWingLensStepFrames * (demo::kWingLensSteps - 1)));
  ASSERT_LE(lens_.size(), static_cast<size_t>(demo::kWingLensStepFrames * demo::kWingLensSteps));
  ASSERT_GE(clear_.size(), 8u);
  std::vector<std::string> lines;
  for (const demo::WingLensEffect& e : demo::kWingLensEffects)
    lines.push_back(std::string("demo: the wing's lens: ") + e.name + "\n");
  lines.push_back("demo: the wing's lens is clear again\n");
  EXPECT_EQ(MissingInOrder(log_, lines), "") << log_;

  const Look sharp = LookOf(frames_.back());
  int blurred = 0, brighter = 0, greyer = 0;
  for (const Frame& f : lens_) {
    const Look l = LookOf(f);
    // The blurs and the smear from the middle soften the edges and keep the hall's brightness.
    blurred += l.edges < 0.8 * sharp.edges && std::fabs(l.mean - sharp.mean) < 4 ? 1 : 0;
    // Remanence adds the kept frame to the brightened frame.
    brighter += l.mean > sharp.mean + 12 ? 1 : 0;
    // Contrast below a half pulls every pixel towards one grey.
    greyer += l.spread < 0.6 * sharp.spread ? 1 : 0;
  }
  const int step = demo::kWingLensStepFrames;
  EXPECT_GE(blurred, step * 2);
  EXPECT_GE(brighter, step - 2);
  EXPECT_GE(greyer, step / 2);
  // Once the lens is clear, the hall is drawn as it was.
  for (const Frame& f : clear_) {
    ASSERT_TRUE(InWing(f));
    const Look l = LookOf(f);
    EXPECT_NEAR(l.edges, sharp.edges, 0.15 * sharp.edges);
    EXPECT_NEAR(l.mean, sharp.mean, 8.0);
  }
}

}  // namespace
