// The font writer's fonts, read back the way the kit reads a font: its descriptor through the kit's
// descriptor reader, its picture as a TGA file (bottom row first). Each letter's rectangle must hold
// that letter's opaque texels, accents included, every Latin-1 letter must be drawn, and a wide letter
// fills the two cells of its pair.
#include "tools/font/fontwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "graphics/kit/STRfont.h"
#include "graphics/kit/TEXfile.h"

namespace {

using fonttool::kSheetHeight;
using fonttool::kSheetWidth;

constexpr uint32_t kTextureKey = 0x3D000600, kDescriptorKey = 0x3D000601;
constexpr size_t kStreamHeader = 4 + 32;  // the key and the trailer
constexpr size_t kTgaHeader = 18;

class FontWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(fonttool::BakeLatin1(&sheet_, &error)) << error;
    file_ = fonttool::FontTexture(kTextureKey, kDescriptorKey, sheet_);
    const std::string desc = fonttool::FontDescriptor(sheet_);
    std::memset(&font_, 0, sizeof font_);
    ASSERT_EQ(STR_b_LoadFontDescriptorBuffer(&font_, desc.data(), static_cast<uint32_t>(desc.size())), 1);
    // The texture reader takes the file for a picture of the sheet's size.
    TEX_tdst_File_Desc_ tex{};
    tex.uw_DescFlags = TEX_Cuw_DF_Info;
    ASSERT_EQ(
        TEX_l_File_ReadBuffer(kTextureKey, &tex, file_.data(), static_cast<uint32_t>(file_.size()), true), 1);
    EXPECT_EQ(tex.uw_Width, kSheetWidth);
    EXPECT_EQ(tex.uw_Height, kSheetHeight);
    TEX_File_FreeDescription(&tex);
    // Its pixels: run-length packets of 32-bit pixels, bottom row first.
    for (size_t at = kStreamHeader + kTgaHeader;
         at < file_.size() && pixels_.size() < size_t{kSheetWidth} * kSheetHeight * 4;) {
      const auto packet = static_cast<uint8_t>(file_[at++]);
      const size_t count = (packet & 0x7F) + 1u;
      for (size_t i = 0; i < count; ++i) {
        const size_t from = (packet & 0x80) != 0 ? at : at + 4 * i;
        for (size_t b = 0; b < 4 && from + b < file_.size(); ++b)
          pixels_.push_back(static_cast<uint8_t>(file_[from + b]));
      }
      at += (packet & 0x80) != 0 ? 4 : 4 * count;
    }
    ASSERT_EQ(pixels_.size(), size_t{kSheetWidth} * kSheetHeight * 4);
  }

  // Whether the texel at (u, v) of the file's picture is opaque: v = 0 is the picture's bottom row, the
  // first the TGA stores.
  bool Opaque(float u, float v) const {
    const auto x = static_cast<uint32_t>(std::floor(u * kSheetWidth));
    const auto row = static_cast<uint32_t>(std::floor(v * kSheetHeight));
    const size_t at = (static_cast<size_t>(row) * kSheetWidth + x) * 4 + 3;
    return at < pixels_.size() && pixels_[at] >= 0x80;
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
  std::vector<uint8_t> pixels_;
  STR_tdst_FontDesc_ font_;
};

TEST_F(FontWriterTest, TheTextureIsAFontTextureOfTheSheetsSize) {
  ASSERT_GT(file_.size(), kStreamHeader + kTgaHeader);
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

// An accented letter is its base letter, seen in its rectangle, with the accent's texels above the
// letter's top (below its foot for the cedilla), and (nearly) nothing of the base letter lost.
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
    }
    EXPECT_GE(accent, 4u) << c.code;
    EXPECT_GE(kept * 10, base.size() * 9) << c.code;
  }
}

// What the seven languages' Latin texts use: printable ASCII and every letter from 0xC0 on, with the
// inverted marks; the solid cell is opaque all over.
TEST_F(FontWriterTest, EveryLetterIsDrawn) {
  for (uint32_t code = 33; code <= 255; ++code) {
    if (code >= 0x7F && code < 0xC0 && code != 0xA1 && code != 0xBF) continue;
    EXPECT_FALSE(Dots(code).empty()) << "code " << code;
  }
  EXPECT_EQ(Dots(fonttool::kSolidCode).size(), size_t{fonttool::kCellWidth} * fonttool::kCellHeight);
  EXPECT_TRUE(Dots(' ').empty());
}

// A wide letter is drawn across the two cells of its pair, its left half in the even code's cell and its
// right half in the next; a pair past the letters given stays empty.
TEST(FontWriterWideTest, AWideLetterFillsBothCellsOfItsPair) {
  fonttool::Sheet sheet;
  std::string error;
  ASSERT_TRUE(fonttool::BakeWide(u"\u30c0\u65e5", &sheet, &error)) << error;
  const auto count = [&](uint32_t code) {
    size_t n = 0;
    for (uint32_t y = 0; y < fonttool::kCellHeight; ++y)
      for (uint32_t x = 0; x < fonttool::kCellWidth; ++x)
        n += sheet.Dot(fonttool::CellLeft(code) + x, fonttool::CellTop(code) + y) ? 1 : 0;
    return n;
  };
  for (uint32_t code : {0x80u, 0x81u, 0x82u, 0x83u}) EXPECT_GT(count(code), 10u) << code;
  EXPECT_EQ(count(0x84), 0u);
  EXPECT_EQ(fonttool::CellTop(0x80), fonttool::CellTop(0x81));
  EXPECT_EQ(fonttool::CellLeft(0x81), fonttool::CellLeft(0x80) + fonttool::kCellWidth);
}

}  // namespace
