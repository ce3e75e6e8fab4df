// The font writer's font, read back the way the kit reads a font: its descriptor through the kit's
// descriptor reader, its picture as a TGA file (bottom row first). Each letter's rectangle must hold
// that letter's dots, accents included, and every Latin-1 letter must be drawn.
#include "tools/font/fontwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "graphics/kit/STRfont.h"

namespace {

using fonttool::kSheetHeight;
using fonttool::kSheetWidth;

constexpr uint32_t kTextureKey = 0x3D000600, kDescriptorKey = 0x3D000601;
constexpr size_t kStreamHeader = 4 + 32;  // the key and the trailer
constexpr size_t kTgaHeader = 18;

class FontWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet_ = fonttool::DrawLatin1();
    file_ = fonttool::FontTexture(kTextureKey, kDescriptorKey, sheet_);
    const std::string desc = fonttool::FontDescriptor(sheet_);
    std::memset(&font_, 0, sizeof font_);
    ASSERT_EQ(STR_b_LoadFontDescriptorBuffer(&font_, desc.data(), static_cast<uint32_t>(desc.size())), 1);
  }

  // Whether the texel at (u, v) of the file's picture is opaque: v = 0 is the picture's bottom row, the
  // first the TGA stores.
  bool Opaque(float u, float v) const {
    const auto x = static_cast<uint32_t>(std::floor(u * kSheetWidth));
    const auto row = static_cast<uint32_t>(std::floor(v * kSheetHeight));
    const size_t at = kStreamHeader + kTgaHeader + (static_cast<size_t>(row) * kSheetWidth + x) * 4 + 3;
    return at < file_.size() && static_cast<uint8_t>(file_[at]) == 0xFF;
  }

  // The opaque texels of a code's rectangle, as (column, row from the top) within it: its top is its
  // "bottom" v.
  std::set<std::pair<uint32_t, uint32_t>> Dots(uint32_t code) const {
    const STR_tdst_FontLetterDesc_& l = font_.ast_Letter[code - 32];
    std::set<std::pair<uint32_t, uint32_t>> dots;
    const auto w = static_cast<uint32_t>(std::lround((l.f_RightU - l.f_LeftU) * kSheetWidth));
    const auto h = static_cast<uint32_t>(std::lround((l.f_BottomV - l.f_TopV) * kSheetHeight));
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        if (Opaque(l.f_LeftU + (x + 0.5f) / kSheetWidth, l.f_BottomV - (y + 0.5f) / kSheetHeight))
          dots.insert({x, y});
    return dots;
  }

  fonttool::Sheet sheet_;
  std::string file_;
  STR_tdst_FontDesc_ font_;
};

TEST_F(FontWriterTest, TheTextureIsAFontTextureOfTheSheetsSize) {
  ASSERT_EQ(file_.size(), kStreamHeader + kTgaHeader + size_t{kSheetWidth} * kSheetHeight * 4);
  // The trailer's flags word carries the font flag, and its descriptor word the descriptor's key.
  const auto u16 = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(file_[at]) | static_cast<uint8_t>(file_[at + 1]) << 8);
  };
  EXPECT_NE(u16(4 + 4) & 0x40, 0);
  uint32_t desc = 0;
  std::memcpy(&desc, file_.data() + 4 + 16, 4);
  EXPECT_EQ(desc, kDescriptorKey);
}

TEST_F(FontWriterTest, EveryRectangleIsItsOwnCellOnTheSheet) {
  std::set<std::pair<float, float>> corners;
  for (uint32_t code = 32; code <= 255; ++code) {
    const STR_tdst_FontLetterDesc_& l = font_.ast_Letter[code - 32];
    EXPECT_LT(l.f_LeftU, l.f_RightU) << code;
    EXPECT_LT(l.f_TopV, l.f_BottomV) << code;
    EXPECT_GE(l.f_LeftU, 0.0f);
    EXPECT_LE(l.f_RightU, 1.0f);
    EXPECT_GE(l.f_TopV, 0.0f);
    EXPECT_LE(l.f_BottomV, 1.0f);
    EXPECT_TRUE(corners.insert({l.f_LeftU, l.f_TopV}).second) << code;
  }
}

// An accented letter is its base letter, seen in its rectangle, with the accent's dots above the
// letter's top (below its foot for the cedilla), and nothing of the base letter lost.
TEST_F(FontWriterTest, AccentedLettersAreTheirBaseLetterWithTheAccent) {
  struct Case {
    uint32_t code, base;
    bool below;
  };
  const Case cases[] = {{0xE9, 'e', false}, {0xC9, 'E', false}, {0xE8, 'e', false},
                        {0xF1, 'n', false}, {0xFC, 'u', false}, {0xE7, 'c', true},
                        {0xC7, 'C', true},  {0xE0, 'a', false}, {0xD6, 'O', false}};
  for (const Case& c : cases) {
    const auto accented = Dots(c.code), base = Dots(c.base);
    ASSERT_FALSE(base.empty()) << c.base;
    uint32_t top = 99, bottom = 0;
    for (const auto& d : base) top = std::min(top, d.second), bottom = std::max(bottom, d.second);
    size_t kept = 0, accent = 0;
    for (const auto& d : accented) {
      if (base.count(d) != 0)
        ++kept;
      else if (c.below ? d.second > bottom : d.second < top)
        ++accent;
      else
        ADD_FAILURE() << "code " << c.code << ": a dot at " << d.first << "," << d.second
                      << " is not its base's";
    }
    EXPECT_GE(accent, 2u) << c.code;
    EXPECT_EQ(kept, base.size()) << c.code;
  }
}

// What the seven languages' Latin texts use: printable ASCII and every letter from 0xC0 on.
TEST_F(FontWriterTest, EveryLetterIsDrawn) {
  for (uint32_t code = 33; code <= 255; ++code) {
    if (code >= 0x7F && code < 0xC0 && code != 0xA1 && code != 0xBF) continue;
    EXPECT_FALSE(Dots(code).empty()) << "code " << code;
  }
  // The inverted marks are the upright ones turned half a turn about the middle of the letter's box
  // (columns 1 to 5, rows 5 to 11 of the cell).
  for (const auto& [inverted, upright] : {std::pair<uint32_t, uint32_t>{0xA1, '!'}, {0xBF, '?'}}) {
    std::set<std::pair<uint32_t, uint32_t>> turned;
    for (const auto& d : Dots(upright)) turned.insert({6 - d.first, 16 - d.second});
    EXPECT_EQ(Dots(inverted), turned) << inverted;
  }
}

}  // namespace
