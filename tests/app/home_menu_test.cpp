// The HOME menu in the frames of a replay: a player picks Japanese in the demo's menu, opens the HOME
// menu and closes it again. The frames show the Japanese letters of the stage's line, the menu drawn
// over a veil that darkens the paused game, the game's own texts gone while the menu shows, and back once
// it closes.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "png_frames.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 640, kHeight = 448;

typedef std::vector<png_byte> Rgb;

const png_byte* At(const Rgb& rgb, int x, int y) { return &rgb[3 * (static_cast<size_t>(y) * kWidth + x)]; }

struct Box {
  int x0, y0, x1, y1;
};

template <class Test>
int Count(const Rgb& rgb, Box b, Test test) {
  int n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) n += test(At(rgb, x, y)) ? 1 : 0;
  return n;
}

// The stage's line at the top (its yellow letters, dimmed or not) and the demo menu's panel low on the
// stage (its blue-violet inside and light blue frame, dimmed or not).
constexpr Box kTopLine{200, 24, 440, 64}, kMenuPanel{126, 348, 514, 442};
bool Yellow(const png_byte* p) { return p[0] > p[2] + 50 && p[1] > p[2] + 40 && p[1] * 10 > p[0] * 6; }
bool Bluish(const png_byte* p) { return p[2] > p[0] + 25 && p[2] > p[1] + 15; }
// The HOME menu's first button (its dark blue), and a strip at the left edge that no button covers.
constexpr Box kFirstButton{130, 122, 510, 160}, kLeftStrip{0, 0, 110, kHeight};
bool ButtonBlue(const png_byte* p) {
  return std::abs(p[0] - 40) < 14 && std::abs(p[1] - 50) < 14 && std::abs(p[2] - 100) < 14;
}

constexpr int kHomeOpens = 460, kHomeCloses = 520, kFrames = 560;

// The remote connects, A leaves the strap screen, the cross goes down to the language and six presses of
// A step through the languages to Japanese; then HOME opens the menu and HOME closes it. Each press is
// held six frames; the pointer points at the screen's middle.
void WriteTrace(const fs::path& file) {
  std::ofstream out(file);
  out << "tavelin-input 1\n20 0 0x0000 0 0 1 0 0\n";
  const auto press = [&](int frame, const char* buttons) {
    out << frame << " 0 " << buttons << " 0 0 1 0 0\n" << frame + 6 << " 0 0x0000 0 0 1 0 0\n";
  };
  press(120, "0x0800");
  press(230, "0x0004");
  for (int i = 0; i < 6; ++i) press(260 + 30 * i, "0x0800");
  press(kHomeOpens, "0x8000");
  press(kHomeCloses, "0x8000");
}
// The glyphs of a line: its yellow letters' runs of columns.
typedef app_test::ColumnRun Glyph;
std::vector<Glyph> Glyphs(const Rgb& rgb, Box b) {
  return app_test::ColumnRuns(b.x0, b.x1, [&](int x) {
    for (int y = b.y0; y < b.y1; ++y)
      if (Yellow(At(rgb, x, y))) return true;
    return false;
  });
}

// Pixels in which two glyphs differ, laid over each other at their left columns.
int Difference(const Rgb& rgb, Box b, Glyph g, Glyph h) {
  int n = 0;
  const int width = std::max(g.right - g.left, h.right - h.left) + 1;
  for (int y = b.y0; y < b.y1; ++y)
    for (int dx = 0; dx < width; ++dx) {
      const bool a = g.left + dx <= g.right && Yellow(At(rgb, g.left + dx, y));
      const bool c = h.left + dx <= h.right && Yellow(At(rgb, h.left + dx, y));
      n += a != c ? 1 : 0;
    }
  return n;
}

double Brightness(const Rgb& rgb, Box b) {
  double sum = 0.0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) sum += At(rgb, x, y)[0] + At(rgb, x, y)[1] + At(rgb, x, y)[2];
  return sum;
}

TEST(HomeMenu, ShowsOverTheDarkenedGameWithoutItsTextsInTheChosenLanguage) {
  const fs::path dir = fs::temp_directory_path() / ("tavelin_home_menu_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "shots");
  fs::create_directories(dir / "nand");
  WriteTrace(dir / "home.trace");
  const std::string command =
      "env -u DISPLAY TAVELIN_DISC='" TAVELIN_DEMO_DISC "' TAVELIN_NAND='" + (dir / "nand").string() +
      "' TAVELIN_INPUT='" + (dir / "home.trace").string() + "' TAVELIN_SCREENSHOT='" +
      (dir / "shots").string() + "' TAVELIN_FRAMES=" + std::to_string(kFrames) +
      " SDL_AUDIODRIVER=dummy '" TAVELIN_APP "' >'" + (dir / "run.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir / "shots"))
    if (e.path().extension() == ".png") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  // A frame shown again unchanged is written once: the menu, which stands still, is one frame or a few.
  std::vector<Rgb> frames;
  for (const fs::path& f : files) frames.push_back(app_test::ReadPng(f, PNG_FORMAT_RGB));
  fs::remove_all(dir);
  const size_t area =
      static_cast<size_t>(kFirstButton.x1 - kFirstButton.x0) * (kFirstButton.y1 - kFirstButton.y0);
  const auto menu = [&](const Rgb& rgb) {
    return rgb.size() == 3u * kWidth * kHeight &&
           Count(rgb, kFirstButton, ButtonBlue) * 2 > static_cast<int>(area);
  };
  const auto first = std::find_if(frames.begin(), frames.end(), menu);
  ASSERT_NE(first, frames.end()) << "the HOME menu in the frames";
  ASSERT_NE(first, frames.begin());
  const auto last = std::find_if_not(first, frames.end(), menu);
  ASSERT_NE(last, frames.end()) << "the game after the menu";
  const Rgb& before = *(first - 1);
  const Rgb& shown = *first;
  // Closing draws the frozen picture once more without the menu; the game's frames follow.
  const Rgb& after = frames.back();
  ASSERT_EQ(before.size(), shown.size());
  ASSERT_EQ(after.size(), shown.size());

  // Before the menu, the stage's line is in Japanese: the letter A and seven wide letters ("Aボタンで
  // ダンス"), each wider than a Latin letter's cell and unlike each other but for the two ン, where
  // letters the font lacks would be narrow question marks all alike.
  const std::vector<Glyph> glyphs = Glyphs(before, kTopLine);
  ASSERT_EQ(glyphs.size(), 8u) << "the top line's letters";
  EXPECT_LE(glyphs[0].right - glyphs[0].left, 12) << "the Latin A";
  int distinct = 0;
  for (size_t i = 1; i < glyphs.size(); ++i) {
    EXPECT_GE(glyphs[i].right - glyphs[i].left, 14) << "wide letter " << i;
    bool alike = false;
    for (size_t j = 1; j < i && !alike; ++j) alike = Difference(before, kTopLine, glyphs[i], glyphs[j]) < 20;
    distinct += alike ? 0 : 1;
  }
  EXPECT_EQ(distinct, 6) << "the wide letters' shapes";

  // The veil: the paused game at the left edge, where the menu draws nothing of its own, is darker under
  // the menu than just before it (the veil's alpha is 150 of 255), and no pixel brighter.
  EXPECT_LT(Brightness(shown, kLeftStrip), 0.5 * Brightness(before, kLeftStrip));
  EXPECT_GT(Brightness(shown, kLeftStrip), 0.3 * Brightness(before, kLeftStrip));
  int brighter = 0;
  for (int y = kLeftStrip.y0; y < kLeftStrip.y1; ++y)
    for (int x = kLeftStrip.x0; x < kLeftStrip.x1; ++x) {
      const png_byte *p = At(shown, x, y), *q = At(before, x, y);
      brighter += p[0] + p[1] + p[2] > q[0] + q[1] + q[2] + 12 ? 1 : 0;
    }
  EXPECT_LT(brighter, 50) << "pixels brighter under the veil";

  // The game's texts: the top line and the demo menu's panel show before and after the menu, and
  // neither shows, not even dimmed, while the menu does.
  EXPECT_GT(Count(before, kTopLine, Yellow), 300);
  EXPECT_GT(Count(before, kMenuPanel, Bluish), 10000);
  EXPECT_EQ(Count(shown, kTopLine, Yellow), 0) << "the top line under the menu";
  EXPECT_LT(Count(shown, kMenuPanel, Bluish), 100) << "the demo menu's panel under the menu";
  EXPECT_GT(Count(after, kTopLine, Yellow), 300) << "the top line once the menu closed";
  EXPECT_GT(Count(after, kMenuPanel, Bluish), 10000) << "the demo menu once the menu closed";
}

}  // namespace
