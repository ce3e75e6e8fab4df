// What the player sees, by its content, as the program draws it headless: the logo video writes the game's
// name letter by letter (its seven letters apart where the logo writer put them); on the stage the dancer
// is a figure with a round head and hands (where the old figure of boxes had a square head and none), at
// rest with its arms down beside its hips, the flag a cloth with its star and the see-through pillar
// streaked glass, no plain square of one colour; and
// in the four players' dance each player's gauge shows its frame, the player's number in the player's
// colour and the score in digits from the song's start, the bar filled in the player's colour once the
// player scores.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "demo/scripts/DemoGauges.h"
#include "demo/scripts/DemoSong.h"
#include "demo/stage_seethrough.h"
#include "flat_squares.h"
#include "png_frames.h"
#include "standby_replay.h"
#include "tools/kits/logowriter.h"
#include "tools/meshwriter/dancermesh.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 640, kHeight = 448;

std::vector<fs::path> Frames(const fs::path& dir) {
  std::vector<fs::path> frames;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") frames.push_back(e.path());
  std::sort(frames.begin(), frames.end());
  return frames;
}

// The stage's first frame, the first that shows the flag's field: the pillar is whole there (it fades once
// the dancer stands behind it). Empty when no frame shows the field.
std::vector<png_byte> FirstFrameOfTheStage(const std::vector<fs::path>& frames) {
  const auto field = [](const png_byte* p) { return std::min(p[0], p[2]) > p[1] + 60; };
  for (const fs::path& f : frames) {
    std::vector<png_byte> p = app_test::ReadPng(f, PNG_FORMAT_RGB);
    if (p.size() != 3u * kWidth * kHeight) continue;
    int n = 0;
    for (size_t i = 0; i < p.size(); i += 3) n += field(&p[i]) ? 1 : 0;
    if (n > 1000) return p;
  }
  return {};
}

// The last frame of the run in dir and the stage's first, both whole pictures; the run's folder is removed.
void ReadStageShots(const fs::path& dir, std::vector<png_byte>* rgb, std::vector<png_byte>* first) {
  const std::vector<fs::path> frames = Frames(dir / "shots");
  ASSERT_FALSE(frames.empty());
  *rgb = app_test::ReadPng(frames.back(), PNG_FORMAT_RGB);
  *first = FirstFrameOfTheStage(frames);
  fs::remove_all(dir);
  ASSERT_EQ(rgb->size(), 3u * kWidth * kHeight);
  ASSERT_EQ(first->size(), rgb->size()) << "the stage's first frame";
}

const png_byte* At(const std::vector<png_byte>& rgb, int x, int y) {
  return &rgb[3 * (static_cast<size_t>(y) * kWidth + x)];
}

// The logo's gold, and its night blue ground.
bool Gold(const png_byte* p) { return p[0] > 200 && p[1] > 100 && p[2] < 150 && p[0] > p[2] + 80; }
bool NightBlue(const png_byte* p) { return p[2] >= p[0] + 15 && p[2] >= p[1] + 10 && p[2] < 140; }

// The logo fills the screen: its picture's columns and rows scaled to the screen's.
constexpr double kScaleX = double(kWidth) / kitwriter::kLogoWidth,
                 kScaleY = double(kHeight) / kitwriter::kLogoHeight;

using app_test::ColumnRun;
// The runs of screen columns that hold the name's gold, in the rows of its letters.
std::vector<ColumnRun> GoldColumns(const std::vector<png_byte>& rgb, size_t* gold) {
  const int top = static_cast<int>((kitwriter::kLogoTop - 6) * kScaleY),
            bottom = static_cast<int>((kitwriter::kLogoBaseline + 6) * kScaleY);
  *gold = 0;
  return app_test::ColumnRuns(0, kWidth, [&](int x) {
    int n = 0;
    for (int y = top; y < bottom; ++y) n += Gold(At(rgb, x, y)) ? 1 : 0;
    *gold += static_cast<size_t>(n);
    return n >= 3;
  });
}

TEST(Look, TheLogoWritesTheGamesNameLetterByLetter) {
  const fs::path dir = fs::temp_directory_path() / ("tavelin_look_logo_" + std::to_string(getpid()));
  std::string command;
  ASSERT_EQ(app_test::RunStandbyReplay(dir, 20, true, &command), 0) << command;
  // The logo's frames: most of the screen night blue. The letters written so far, frame by frame.
  std::vector<size_t> letters;
  std::vector<ColumnRun> whole;
  size_t most = 0;
  for (const fs::path& f : Frames(dir / "shots")) {
    const std::vector<png_byte> rgb = app_test::ReadPng(f, PNG_FORMAT_RGB);
    if (rgb.size() != 3u * kWidth * kHeight) continue;
    size_t blue = 0;
    for (int y = 0; y < kHeight; y += 4)
      for (int x = 0; x < kWidth; x += 4) blue += NightBlue(At(rgb, x, y)) ? 1 : 0;
    if (blue < (kWidth / 4) * (kHeight / 4) / 2) continue;
    size_t gold = 0;
    const std::vector<ColumnRun> runs = GoldColumns(rgb, &gold);
    letters.push_back(runs.size());
    if (gold > most) most = gold, whole = runs;
  }
  fs::remove_all(dir);
  ASSERT_GT(letters.size(), 30u) << "the logo's frames";
  // Whole, the name's seven letters stand apart, each where the logo writer put it.
  ASSERT_EQ(whole.size(), kitwriter::kLogoLetters);
  for (uint32_t i = 0; i < kitwriter::kLogoLetters; ++i) {
    const kitwriter::LogoSpan span = kitwriter::LogoLetterSpan(i);
    const double centre = (whole[i].left + whole[i].right) / 2.0;
    EXPECT_GE(centre, span.left * kScaleX) << "letter " << i;
    EXPECT_LE(centre, (span.right + 1) * kScaleX) << "letter " << i;
  }
  // Written one letter after the other: the logo shows fewer letters before it shows them all, and never
  // loses one while it is written.
  const auto first = std::find(letters.begin(), letters.end(), kitwriter::kLogoLetters);
  ASSERT_NE(first, letters.end());
  EXPECT_TRUE(std::any_of(letters.begin(), first, [](size_t n) { return n >= 1 && n <= 4; }));
  EXPECT_TRUE(std::is_sorted(std::find_if(letters.begin(), first, [](size_t n) { return n > 0; }), first));
}

// The flat squares of a frame, one a line, for a failure's message.
std::string Described(const std::vector<app_test::FlatSquare>& squares) {
  std::string text;
  for (const app_test::FlatSquare& q : squares)
    text += "a flat square from (" + std::to_string(q.left) + ", " + std::to_string(q.top) + ") to (" +
            std::to_string(q.right) + ", " + std::to_string(q.bottom) + ") in " + std::to_string(q.rgb[0]) +
            " " + std::to_string(q.rgb[1]) + " " + std::to_string(q.rgb[2]) + "\n";
  return text;
}
std::vector<app_test::FlatSquare> FlatSquares(const std::vector<png_byte>& rgb) {
  return app_test::FlatSquares(rgb, kWidth, kHeight, 3);
}

// The figure's skin as the stage's light leaves it (its hands): red and green close, blue
// below them; the curtain, the shirt and the hair are all far redder or darker.
bool Skin(const png_byte* p) { return std::abs(p[0] - p[1]) < 25 && p[0] > 90 && p[2] + 15 < p[0]; }
// The same skin seen through the see-through pillar's glass, which tints it green.
bool SkinBehindGlass(const png_byte* p) { return p[1] >= p[0] && p[1] > p[2] + 8 && p[0] > 90; }

TEST(Look, TheStageShowsAFigureAFlagAndAGlassPillarNotSquares) {
  const fs::path dir = fs::temp_directory_path() / ("tavelin_look_stage_" + std::to_string(getpid()));
  std::string command;
  ASSERT_EQ(app_test::RunStandbyReplay(dir, 60, true, &command), 0) << command;
  std::vector<png_byte> rgb, first;
  ASSERT_NO_FATAL_FAILURE(ReadStageShots(dir, &rgb, &first));
  // The first dancer stands in the middle at rest, its arms down along its body. Its head against the curtain
  // (all of what is not the curtain's crimson over the middle columns, hair and face alike) is round: from
  // its crown it widens row by row to its middle, then narrows again to the neck, where a head of boxes would
  // keep one width from its top to its bottom.
  const auto curtain = [](const png_byte* p) { return p[0] > p[1] + 45; };
  std::vector<int> widths;
  for (int y = 62; y < 180; ++y) {
    int n = 0;
    for (int x = 250; x < 390; ++x) n += curtain(At(rgb, x, y)) ? 0 : 1;
    widths.push_back(n);
  }
  const auto crown = std::find_if(widths.begin(), widths.end(), [](int n) { return n > 0; });
  ASSERT_NE(crown, widths.end()) << "the head";
  const auto widest = std::max_element(crown, std::min(crown + 60, widths.end()));
  ASSERT_GT(*widest, 25) << "the head";
  EXPECT_LT(*crown, *widest / 2) << "the crown is rounded";
  EXPECT_GT(widest - crown, 6) << "the head widens below its crown";
  EXPECT_TRUE(std::any_of(widest, std::min(widest + 50, widths.end()), [&](int n) {
    return n <= *widest * 55 / 100;
  })) << "and narrows to its neck";
  // At rest its arms hang down: the forearms and hands (skin, behind the pillar's glass or not) beside the
  // hips, left and right of the body, and none held out at shoulder height, where the figure's arms stood
  // level before.
  const auto hand = [&](int x, int y) { return Skin(At(rgb, x, y)) || SkinBehindGlass(At(rgb, x, y)); };
  int left = 0, right = 0, outLeft = 0, outRight = 0;
  for (int y = 200; y < 290; ++y) {
    for (int x = 200; x < 290; ++x) left += hand(x, y) ? 1 : 0;
    for (int x = 350; x < 450; ++x) right += hand(x, y) ? 1 : 0;
  }
  for (int y = 150; y < 200; ++y) {
    for (int x = 100; x < 230; ++x) outLeft += Skin(At(rgb, x, y)) ? 1 : 0;
    for (int x = 410; x < 540; ++x) outRight += Skin(At(rgb, x, y)) ? 1 : 0;
  }
  EXPECT_GT(left, 120) << "the right hand by the hips";
  EXPECT_GT(right, 120) << "the left hand by the hips";
  EXPECT_LT(outLeft, 60) << "no arm held out level";
  EXPECT_LT(outRight, 60) << "no arm held out level";
  // No flat square floats over the stage, with the menu up or in the stage's first frame. Painted over
  // the same frame, the squares that once stood for the flag (magenta, at the top right), the pillar (a
  // teal block) and the sun (pale yellow, or nearly black at its dimmest) are each found where they are.
  EXPECT_EQ(Described(FlatSquares(rgb)), "");
  EXPECT_EQ(Described(FlatSquares(first)), "");
  struct Painted {
    int left, top, side, height;
    png_byte rgb[3];
  };
  const Painted painted[] = {{560, 24, 40, 40, {255, 0, 255}},
                             {440, 250, 48, 64, {40, 140, 150}},
                             {120, 40, 28, 28, {250, 240, 160}},
                             {470, 110, 28, 28, {30, 24, 12}}};
  std::vector<png_byte> fixture = rgb;
  for (const Painted& q : painted)
    for (int y = q.top; y < q.top + q.height; ++y)
      for (int x = q.left; x < q.left + q.side; ++x)
        std::copy(q.rgb, q.rgb + 3, &fixture[3 * (static_cast<size_t>(y) * kWidth + x)]);
  const std::vector<app_test::FlatSquare> found = FlatSquares(fixture);
  EXPECT_EQ(found.size(), std::size(painted)) << Described(found);
  for (const Painted& q : painted)
    EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                            [&](const app_test::FlatSquare& f) {
                              return f.left == q.left && f.top == q.top && f.right == q.left + q.side - 1 &&
                                     f.bottom == q.top + q.height - 1;
                            }))
        << "the square painted at (" << q.left << ", " << q.top << ")";
  // The flag: its gold star on the field, within the field's bounds.
  int x0 = kWidth, x1 = 0, y0 = kHeight, y1 = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const png_byte* p = At(rgb, x, y);
      if (std::min(p[0], p[2]) > p[1] + 60)
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  ASSERT_LT(x0, x1) << "the flag's field";
  int star = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) star += Gold(At(rgb, x, y)) ? 1 : 0;
  EXPECT_GT(star, 30) << "the flag's star";
  // The pillar's glass: its aqua and the paler streaks on it, below the middle of the picture.
  int glass = 0, streaks = 0;
  for (int y = kHeight / 2; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const png_byte* p = At(first, x, y);
      if (std::min(p[1], p[2]) < p[0] + 60) continue;
      ++(p[0] > 50 ? streaks : glass);
    }
  EXPECT_GT(glass, 1000) << "the pillar's glass";
  EXPECT_GT(streaks, 300) << "the glass's streaks";
}

// A colour near a texture's colour as a bar draws it: under the bars' grey vertex colour, at half its
// brightness; channel by channel.
bool Near(const png_byte* p, uint32_t rgb, int by) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(p[c] - static_cast<int>((rgb >> (16 - 8 * c)) & 0xFF) / 2) > by) return false;
  return true;
}
// The pale parts of the gauges' textures (the frame, the digits) as a bar draws them.
bool Pale(const png_byte* p) {
  return std::min({p[0], p[1], p[2]}) > 95 &&
         std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 30;
}

// The program's frame by which the song's first move is judged: the trace's start of the song less the
// strap screen's 150 frames (which take no frames of the program's loop), and the first cue's window.
constexpr uint32_t kFirstMoveJudged = demo::kTraceSongStart - 150 + demo::kCues[0].start + demo::kCueFrames;

TEST(Look, EachPlayersGaugeShowsItsFrameNumberAndScore) {
  const fs::path dir = fs::temp_directory_path() / ("tavelin_look_gauges_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "shots");
  fs::create_directories(dir / "nand");
  // Into the song: the first player has scored, the last two never do.
  const std::string command =
      "env -u DISPLAY TAVELIN_DISC='" TAVELIN_DEMO_DISC "' TAVELIN_NAND='" + (dir / "nand").string() +
      "' TAVELIN_INPUT='" TAVELIN_DEMO_DISC "/input/dance_four.trace' TAVELIN_SCREENSHOT='" +
      (dir / "shots").string() + "' TAVELIN_FRAMES=" + std::to_string(kFirstMoveJudged + 30) +
      " SDL_AUDIODRIVER=dummy '" TAVELIN_APP "' >'" +
      (dir / "run.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<png_byte> rgb, first;
  ASSERT_NO_FATAL_FAILURE(ReadStageShots(dir, &rgb, &first));
  // The gauges' panels, four dancers and the stage, and no flat square among them.
  EXPECT_EQ(Described(FlatSquares(rgb)), "");
  for (int32_t p = 0; p < 4; ++p) {
    const int x0 = static_cast<int>(demo::kGaugeX * kWidth),
              x1 = static_cast<int>((demo::kGaugeX + demo::kGaugeWidth) * kWidth);
    const int y0 = static_cast<int>((demo::kGaugeY + demo::kGaugeStep * static_cast<float>(p)) * kHeight);
    const int y1 = y0 + static_cast<int>(demo::kGaugeHeight * kHeight);
    const int w = x1 - x0;
    // The frame: a pale line along the panel's top.
    int edge = 0;
    for (int y = y0 - 1; y <= y0 + 2; ++y) {
      int n = 0;
      for (int x = x0 + 3; x < x1 - 3; ++x) n += Pale(At(rgb, x, y)) ? 1 : 0;
      edge = std::max(edge, n);
    }
    EXPECT_GT(edge, (w - 6) * 7 / 10) << "player " << p + 1 << "'s frame";
    // "P" and the number in the player's colour, left of the bar; the digits of the score, white, right
    // of it.
    const uint32_t colour = tools::DancerPlayerColours(p).shirt;
    int label = 0, digits = 0;
    for (int y = y0 + 2; y < y1 - 2; ++y) {
      for (int x = x0; x < x0 + static_cast<int>(demo::kGaugeBarFrom * w); ++x)
        label += Near(At(rgb, x, y), colour, 30) ? 1 : 0;
      for (int x = x0 + static_cast<int>(demo::kGaugeDigitsFrom * w); x < x1 - 3; ++x)
        digits += Pale(At(rgb, x, y)) ? 1 : 0;
    }
    EXPECT_GT(label, 25) << "player " << p + 1 << "'s number";
    EXPECT_GT(digits, 15) << "player " << p + 1 << "'s score";
    // The bar: in the player's colour once it has scored, empty while it has not.
    int bar = 0, area = 0;
    const int inset = static_cast<int>(demo::kGaugeHeight * kHeight / 4) + 1;
    for (int y = y0 + inset; y < y1 - inset; ++y)
      for (int x = x0 + static_cast<int>(demo::kGaugeBarFrom * w);
           x < x0 + static_cast<int>(demo::kGaugeBarTo * w); ++x, ++area)
        bar += Near(At(rgb, x, y), colour, 35) ? 1 : 0;
    // One judged move fills its share of the bar, a move's points of the song's whole.
    if (p == 0) {
      EXPECT_GT(bar, area / static_cast<int>(2 * demo::kCueCount)) << "the first player's bar";
    } else if (p >= 2) {
      EXPECT_LT(bar, area / 20) << "player " << p + 1 << "'s bar";
    }
  }
}

}  // namespace
