// The screening room, visited from the menu with the disc's screening trace: the opening titles over the
// whole screen with their jingle, the two reels one after the other on the room's screen (a video drawn
// into the screen's texture, the right way up), the marquee above it (a Flash movie drawn into its
// texture), the programme's clock (a Flash movie smaller than the screen, at its own place and size), the
// pause screen that stops the reel where it is, and B back to the menu.
#include <gtest/gtest.h>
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

#include "demo/scripts/DemoScreening.h"
#include "png_frames.h"
#include "run_log.h"
#include "wav_tones.h"

namespace {

namespace fs = std::filesystem;
using app_test::MissingInOrder;

// The run ends after the trace's B has brought the menu back: the frame loop counts its frames from the
// end of the strap screen and the logo, which take about 110 of the trace's first ones.
constexpr uint32_t kFrames = demo::kScreeningTraceEnd - 110;
// The pictures written: from the menu on (a picture the same as the one before is not written again).
constexpr uint32_t kShotsFrom = 200;
constexpr int kWidth = 640, kHeight = 448;

using Frame = std::vector<png_byte>;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Rgb {
  int r, g, b;
};

Rgb At(const Frame& f, int x, int y) {
  const png_byte* p = &f[3 * (static_cast<size_t>(y) * kWidth + x)];
  return {p[0], p[1], p[2]};
}

bool Near(Rgb p, const uint8_t c[3], int tolerance = 12) {
  return std::abs(p.r - c[0]) <= tolerance && std::abs(p.g - c[1]) <= tolerance &&
         std::abs(p.b - c[2]) <= tolerance;
}
bool White(Rgb p) { return p.r > 220 && p.g > 220 && p.b > 220; }
bool Yellow(Rgb p) { return p.r > 200 && p.g > 170 && p.b < 110; }

// Where the room's boards are on the screen (the view looks at the room square on), from the screen's
// quad: 128 x 64 texels over 252 x 118 pixels; the marquee above it.
constexpr int kScreenLeft = 194, kScreenRight = 446, kScreenTop = 200, kScreenBottom = 318;
constexpr int kMarqueeTop = 118, kMarqueeBottom = 176;
int ScreenX(double texel) {
  return kScreenLeft + static_cast<int>(texel * (kScreenRight - kScreenLeft) / 128.0);
}
int ScreenY(double texel) {
  return kScreenTop + static_cast<int>(texel * (kScreenBottom - kScreenTop) / 64.0);
}

// The reel (0 or 1) the screen shows in full, or -1: its ground about the screen's middle row.
int Reel(const Frame& f) {
  for (int reel = 0; reel < 2; ++reel) {
    int ground = 0;
    for (int x = kScreenLeft + 4; x < kScreenRight - 4; x += 8)
      if (Near(At(f, x, ScreenY(24)), demo::kScreeningReelRgb[reel], 16)) ++ground;
    if (ground >= 20) return reel;
  }
  return -1;
}

// The left column of the reel's white bar, in screen pixels, on a row of the picture's lower half; -1
// when none shows.
int BarLeft(const Frame& f) {
  for (int x = kScreenLeft + 2; x < kScreenRight - 2; ++x)
    if (White(At(f, x, ScreenY(48)))) return x;
  return -1;
}

bool PauseScreen(const Frame& f) {
  return Near(At(f, 40, 40), demo::kTextBaseRgb) && Near(At(f, 600, 300), demo::kTextBaseRgb) &&
         Near(At(f, demo::kPauseLeft + 8, demo::kPauseBottom - 6), demo::kPausePanelRgb);
}

bool Titles(const Frame& f) {
  constexpr uint8_t kGround[3] = {16, 24, 64};
  return Near(At(f, 320, 224), kGround, 16) && Near(At(f, 20, 420), kGround, 16) && Reel(f) < 0;
}

class Screening : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_screening_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "nand");
    fs::create_directories(dir_ / "shots");
    const std::string disc = TAVELIN_DEMO_DISC;
    const std::string command = "env -u DISPLAY TAVELIN_DISC='" + disc + "' TAVELIN_NAND='" +
                                (dir_ / "nand").string() + "' TAVELIN_INPUT='" + disc + "/" +
                                demo::kScreeningTrace + "' TAVELIN_FRAMES=" + std::to_string(kFrames) +
                                " TAVELIN_SCREENSHOT='" + (dir_ / "shots").string() +
                                "' TAVELIN_SCREENSHOT_FROM=" + std::to_string(kShotsFrom) + " TAVELIN_WAV='" +
                                (dir_ / "mix.wav").string() + "' SDL_AUDIODRIVER=dummy '" TAVELIN_APP "' >'" +
                                (dir_ / "log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    log_ = ReadAll(dir_ / "log");
    mix_ = ReadAll(dir_ / "mix.wav");
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_ / "shots"))
      if (e.path().extension() == ".png") names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      Frame f = app_test::ReadPng(n, PNG_FORMAT_RGB);
      if (f.size() == 3u * kWidth * kHeight) frames_.push_back(std::move(f));
    }
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static fs::path dir_;
  static std::string log_, mix_;
  static std::vector<Frame> frames_;
};

fs::path Screening::dir_;
std::string Screening::log_, Screening::mix_;
std::vector<Frame> Screening::frames_;

TEST_F(Screening, TheMenusOneButtonOpensItAndItsProgrammeRunsInOrder) {
  EXPECT_EQ(MissingInOrder(log_, {"demo: the screening room is chosen\n",
                                  "demo: on screen: Screening room - +: pause, B: back\n",
                                  "demo: the screening room opens; its titles play\n",
                                  "demo: the marquee's title becomes \"Now showing \"\n",
                                  "demo: the marquee is drawn on its board\n",
                                  "demo: the titles end on",
                                  "demo: the reels start on the room's frame",
                                  ", drawn on the screen\n",
                                  "demo: the marquee shows reel 1 under \"Now showing",
                                  "demo: the clock shows 0 s\n",
                                  "demo: the status line reads \"Reel 1 : 0.",
                                  "demo: the pause screen is up on",
                                  "(reel and time 1 : ",
                                  "demo: the pause screen goes after 60 frames",
                                  "demo: the clock shows 1 s\n",
                                  "demo: reel 2 follows on",
                                  "demo: the marquee shows reel 2 under \"Now showing",
                                  "demo: the clock shows 2 s\n",
                                  "demo: the programme ends on",
                                  "demo: the marquee shows reel 0 under \"The end",
                                  "demo: the marquee's title becomes \"The end \"\n",
                                  "demo: the programme ran 2 s; its card is up\n",
                                  "demo: the screening room closes after",
                                  "demo: back to the menu\n",
                                  "demo: on screen: menu > Play <"}),
            "");
  EXPECT_EQ(log_.find("cannot be shown"), std::string::npos) << log_;
  // The title is told only when it changes: the two reels share theirs.
  size_t titles = 0;
  for (size_t at = log_.find("title becomes"); at != std::string::npos;
       at = log_.find("title becomes", at + 1))
    ++titles;
  EXPECT_EQ(titles, 2u);
  // The clock stops with the programme.
  const size_t end = log_.find("demo: the programme ends on");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(log_.find("demo: the clock shows", end), std::string::npos);
}

// While the reels play, the clock's movie is drawn at its own size where the room placed it: its panel
// shading down from its top colour with the sheen added over its upper half, the white line that frames it
// (its rows softened by the copy's vertical filter), the time in yellow, and nothing of it past its sides;
// once the programme is over, the same at twice its size in the middle of the screen, under the marquee's
// last words, and gone with the room (the menu's frames show none of it).
TEST_F(Screening, TheClockKeepsItsOwnPlaceAndSize) {
  using demo::kClockHeight, demo::kClockLeft, demo::kClockTop, demo::kClockWidth;
  const int right = kClockLeft + kClockWidth, bottom = kClockTop + kClockHeight;
  // The panel's colour on a row of the movie: the gradient between the pixel rows' centres, and the sheen.
  auto panel = [](int row) {
    const double t = (row + 0.5) / demo::kClockHeight;
    uint8_t c[3];
    for (int i = 0; i < 3; ++i) {
      double v = demo::kClockPanelRgb[i] + t * (demo::kClockPanelEndRgb[i] - demo::kClockPanelRgb[i]);
      if (row < demo::kClockHeight / 2) v += demo::kClockSheenRgb[i];
      c[i] = static_cast<uint8_t>(v + 0.5);
    }
    return std::vector<uint8_t>(c, c + 3);
  };
  const std::vector<uint8_t> upper = panel(6), lower = panel(30);
  auto light = [](Rgb p) { return p.r > 120 && p.g > 120 && p.b > 120; };
  int shown = 0;
  for (const Frame& f : frames_) {
    if (Reel(f) < 0 || PauseScreen(f)) continue;
    if (!White(At(f, kClockLeft + 1, kClockTop + 24)) || !White(At(f, right - 2, kClockTop + 24)) ||
        !light(At(f, kClockLeft + 80, kClockTop + 1)) || !light(At(f, kClockLeft + 80, bottom - 2)))
      continue;
    if (!Near(At(f, kClockLeft + 8, kClockTop + 6), upper.data()) ||
        !Near(At(f, kClockLeft + 8, kClockTop + 30), lower.data()) ||
        !Near(At(f, right - 8, kClockTop + 30), lower.data()))
      continue;
    int digits = 0;
    for (int y = kClockTop + 12; y < kClockTop + 36; ++y)
      for (int x = kClockLeft + 4; x < right - 4; ++x) digits += Yellow(At(f, x, y)) ? 1 : 0;
    // Outside its frame, the room's wall: neither the frame's white nor the panel's colours.
    const Rgb outside[] = {At(f, kClockLeft - 6, kClockTop + 24), At(f, right + 6, kClockTop + 24),
                           At(f, kClockLeft + 80, kClockTop - 6), At(f, kClockLeft + 80, bottom + 6)};
    bool clear = true;
    for (Rgb p : outside) clear = clear && !light(p) && !Near(p, upper.data()) && !Near(p, lower.data());
    if (digits > 10 && clear) ++shown;
  }
  EXPECT_GT(shown, 20);
  // Once the programme is over, the clock is its card in the middle of the screen at twice its size. The
  // room's last frames are all alike, and a frame the same as the one before is not written.
  const int cardLeft = 320 - kClockWidth, cardTop = 224 - kClockHeight;
  int card = 0, cardAfterTheRoom = 0;
  for (const Frame& f : frames_) {
    if (!Near(At(f, cardLeft + 16, cardTop + 12), upper.data()) ||
        !Near(At(f, cardLeft + 16, cardTop + 60), lower.data()) ||
        !Near(At(f, cardLeft + 2 * kClockWidth - 16, cardTop + 60), lower.data()))
      continue;
    int digits = 0;
    for (int y = cardTop + 24; y < cardTop + 72; ++y)
      for (int x = cardLeft + 8; x < cardLeft + 2 * kClockWidth - 8; ++x)
        digits += Yellow(At(f, x, y)) ? 1 : 0;
    const Rgb outside[] = {At(f, cardLeft - 8, 224), At(f, cardLeft + 2 * kClockWidth + 8, 224)};
    bool clear = true;
    for (Rgb p : outside) clear = clear && !Near(p, upper.data()) && !Near(p, lower.data());
    if (digits <= 40 || !clear || Reel(f) >= 0) continue;
    // The marquee's board above the card, beside its words.
    if (Near(At(f, 250, 125), demo::kMarqueeBoardRgb))
      ++card;
    else
      ++cardAfterTheRoom;
  }
  EXPECT_GE(card, 1);
  EXPECT_EQ(cardAfterTheRoom, 0);
}

// The number the log prints right after `prefix`, or -1 when the line is missing.
int After(const std::string& log, const std::string& prefix) {
  const size_t at = log.find(prefix);
  return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + prefix.size());
}

// The clock's movie loops at the pace that takes it round once in a reel: its one lap comes as the second
// reel follows, it advances on the part of the room's frames its rate gives, and it stands still while the
// pause screen is up.
TEST_F(Screening, TheClocksMovieGoesRoundOnceAReelAndStandsStillThroughThePause) {
  EXPECT_NE(log_.find("demo: the clock's movie moved on 0 of the pause screen's frames\n"),
            std::string::npos);
  const int reels = After(log_, "demo: the reels start on the room's frame ");
  const int second = After(log_, "demo: reel 2 follows on the room's frame ");
  const int lap = After(log_, "demo: the clock's movie goes round on the room's frame ");
  const int end = After(log_, "demo: the programme ends on the room's frame ");
  ASSERT_GT(reels, 0);
  ASSERT_GT(second, reels);
  ASSERT_GT(end, second);
  EXPECT_LE(std::abs(lap - second), 8) << "lap " << lap << ", second reel " << second;
  EXPECT_NE(log_.find("demo: the clock's movie went round 1 time(s)"), std::string::npos);
  // 50 movie frames in a reel's 30 video frames at 25 a second: 41.7 movie frames a second, on a 60 Hz
  // frame loop.
  const double rate =
      1.0 * demo::kClockFrames / demo::kScreeningReelFrames * demo::kScreeningVideoRate / 60.0;
  const int advanced = After(log_, "it advanced on ");
  EXPECT_NEAR(advanced, rate * (end - reels), 6.0) << "of " << end - reels << " frames";
}

// The titles fill the screen: their night-blue ground, and the gold frame closed in to a quarter of the
// picture's height from its edges (24 of 112 rows, 96 of the screen's 448).
TEST_F(Screening, TheTitlesPlayOverTheWholeScreenWithTheirJingle) {
  bool ground = false, framed = false;
  for (const Frame& f : frames_) {
    if (!Titles(f)) continue;
    ground = true;
    framed = framed || (Yellow(At(f, 320, 100)) && Yellow(At(f, 100, 224)) && !Yellow(At(f, 320, 120)));
  }
  EXPECT_TRUE(ground);
  EXPECT_TRUE(framed);
  // The jingle: its first note, then its second.
  const std::vector<double> low = app_test::ToneLevelByQuarterSecond(mix_, demo::kScreeningTitlesHz[0]);
  const std::vector<double> high = app_test::ToneLevelByQuarterSecond(mix_, demo::kScreeningTitlesHz[1]);
  ASSERT_FALSE(low.empty());
  const auto loudest = [](const std::vector<double>& v) {
    return std::max_element(v.begin(), v.end()) - v.begin();
  };
  EXPECT_GT(low[loudest(low)], 500.0);
  EXPECT_GT(high[loudest(high)], 500.0);
  EXPECT_GT(loudest(high), loudest(low));
}

// The reels on the screen: the first (red) then the second (blue), the bar sweeping to the right over
// the picture's lower half and the reel's number in squares in its top left corner, so the video reads
// the right way up; the marquee's Flash movie on its board above, a film reel (a JPEG picture inside the
// movie) on either side of its lines.
TEST_F(Screening, TheReelsPlayOnTheScreenUnderTheMarquee) {
  int lastReel = -1, firstBar[2] = {-1, -1}, lastBar[2] = {-1, -1};
  bool squares[2] = {false, false}, marquee = false, reels = false;
  auto silver = [](Rgb p) {
    return p.r > 0x90 && p.r < 0xE0 && std::abs(p.r - p.g) < 20 && std::abs(p.r - p.b) < 20;
  };
  // A texel column of the marquee's texture on the screen.
  auto marqueeX = [](int texel) { return kScreenLeft + texel * (kScreenRight - kScreenLeft) / 256; };
  for (const Frame& f : frames_) {
    const int reel = Reel(f);
    if (reel < 0) continue;
    EXPECT_GE(reel, lastReel) << "the second reel follows the first";
    lastReel = reel;
    const int bar = BarLeft(f);
    if (bar >= 0) {
      if (firstBar[reel] < 0) firstBar[reel] = bar;
      lastBar[reel] = bar;
    }
    // Reel n + 1 shows n + 1 squares at texels 4 + 12 i .. 12 + 12 i, rows 4 to 12; none past them.
    bool all = true;
    for (int i = 0; i <= reel; ++i) all = all && White(At(f, ScreenX(8 + 12 * i), ScreenY(8)));
    squares[reel] = squares[reel] || (all && !White(At(f, ScreenX(8 + 12 * (reel + 1)), ScreenY(8))) &&
                                      !White(At(f, ScreenX(120), ScreenY(8))));
    int board = 0, letters = 0;
    for (int y = kMarqueeTop + 6; y < kMarqueeBottom - 6; y += 2)
      for (int x = kScreenLeft + 6; x < kScreenRight - 6; x += 2) {
        if (Near(At(f, x, y), demo::kMarqueeBoardRgb, 16)) ++board;
        if (Yellow(At(f, x, y))) ++letters;
      }
    marquee = marquee || (board > 500 && letters > 40);
    int sides[2] = {0, 0}, middle = 0;
    for (int y = kMarqueeTop + 16; y < kMarqueeBottom - 16; ++y) {
      for (int x = marqueeX(8); x < marqueeX(8 + 24); ++x) sides[0] += silver(At(f, x, y)) ? 1 : 0;
      for (int x = marqueeX(256 - 32); x < marqueeX(256 - 8); ++x) sides[1] += silver(At(f, x, y)) ? 1 : 0;
      for (int x = marqueeX(100); x < marqueeX(156); ++x) middle += silver(At(f, x, y)) ? 1 : 0;
    }
    reels = reels || (sides[0] > 30 && sides[1] > 30 && middle == 0);
  }
  EXPECT_EQ(lastReel, 1);
  for (int reel = 0; reel < 2; ++reel) {
    EXPECT_TRUE(squares[reel]) << "reel " << reel + 1;
    EXPECT_GE(firstBar[reel], 0) << "reel " << reel + 1;
    EXPECT_GT(lastBar[reel], firstBar[reel] + 100) << "reel " << reel + 1 << ": the bar sweeps to the right";
  }
  EXPECT_TRUE(marquee);
  EXPECT_TRUE(reels);
}

// The pause screen hides the room behind its backdrop, with its panel, the programme's poster (an image
// streamed with its movie) and the status line; the reel stops while it is up: its bar goes on from where
// it was.
TEST_F(Screening, ThePauseScreenStopsTheReelWhereItIs) {
  size_t pause = frames_.size();
  for (size_t i = 0; i < frames_.size() && pause == frames_.size(); ++i)
    if (PauseScreen(frames_[i])) pause = i;
  ASSERT_LT(pause, frames_.size());
  const Frame& p = frames_[pause];
  int line = 0, status = 0;
  for (int x = demo::kPauseLeft; x < demo::kPauseRight; ++x) {
    if (Yellow(At(p, x, demo::kPauseTop + 33))) ++line;
    for (int y = demo::kTextBaseLineTop; y < demo::kTextBaseLineTop + 20; ++y)
      if (White(At(p, x, y))) ++status;
  }
  EXPECT_GT(line, 40) << "the panel's line";
  EXPECT_GT(status, 10) << "the status line";
  // The poster, texel for pixel: the first reel's red ground, its number's square in the top left corner
  // and its bar where the still caught it; cropped by its gate, which a white line frames; the backdrop
  // about it.
  const int px = demo::kPausePosterLeft, py = demo::kPausePosterTop;
  const int bar =
      static_cast<int>(demo::kPausePosterFrame * (demo::kScreeningScreenWidth - demo::kScreeningBarWidth) /
                       (demo::kScreeningReelFrames - 1));
  EXPECT_TRUE(Near(At(p, px + 100, py + 12), demo::kScreeningReelRgb[0], 16));
  EXPECT_TRUE(Near(At(p, px + 20, py + 50), demo::kScreeningReelRgb[0], 16));
  EXPECT_TRUE(White(At(p, px + 8, py + 8))) << "the reel's number";
  EXPECT_FALSE(White(At(p, px + 16, py + 8)));
  EXPECT_TRUE(White(At(p, px + bar + 6, py + 48))) << "the bar";
  EXPECT_FALSE(White(At(p, px + bar + 6, py + 20)));
  EXPECT_FALSE(White(At(p, px + bar - 4, py + 48)));
  EXPECT_TRUE(Near(At(p, px - 4, py + 30), demo::kTextBaseRgb));
  EXPECT_TRUE(Near(At(p, px + 1, py + 30), demo::kTextBaseRgb)) << "outside the gate";
  EXPECT_TRUE(Near(At(p, px + 126, py + 30), demo::kTextBaseRgb)) << "outside the gate";
  EXPECT_TRUE(White(At(p, px + demo::kPausePosterGate - 1, py + 30))) << "the gate's line";
  EXPECT_TRUE(Near(At(p, px + demo::kPausePosterGate, py + 30), demo::kScreeningReelRgb[0], 16));
  EXPECT_TRUE(Near(At(p, px + 132, py + 30), demo::kTextBaseRgb));
  EXPECT_TRUE(Near(At(p, px + 64, py + 68), demo::kTextBaseRgb));
  int before = -1, after = -1;
  for (size_t i = pause; i-- > 0 && before < 0;)
    if (Reel(frames_[i]) == 0) before = BarLeft(frames_[i]);
  for (size_t i = pause + 1; i < frames_.size() && after < 0; ++i)
    if (!PauseScreen(frames_[i]) && Reel(frames_[i]) == 0) after = BarLeft(frames_[i]);
  ASSERT_GE(before, 0);
  ASSERT_GE(after, 0);
  // A second of play moves the bar some 100 pixels; a paused reel a frame or two at most.
  EXPECT_LE(std::abs(after - before), 12) << before << " then " << after;
}

}  // namespace
