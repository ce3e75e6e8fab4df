#include "tools/font/fontwriter.h"

#include <cstring>

#include "platform/os/os_font.h"

namespace fonttool {

namespace {

// A base letter's dots stand from this row of its cell (its 7 rows end at row 11); an accent stands two
// rows above a capital and just above a small letter's x-height; the cedilla hangs below row 11.
constexpr uint32_t kBaseRow = 5, kBaseColumn = 1;
constexpr uint32_t kCapitalAccentRow = 2, kSmallAccentRow = 4, kCedillaRow = 12;

enum class Accent { kNone, kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla, kSlash };

// Accent patterns, five columns wide, "X" a dot; the ring is three rows tall and starts a row higher.
const char* const kGrave[] = {".X...", "..X.."};
const char* const kAcute[] = {"...X.", "..X.."};
const char* const kCircumflex[] = {"..X..", ".X.X."};
const char* const kTilde[] = {".XX.X", "X..X."};
const char* const kDiaeresis[] = {".X.X."};
const char* const kRing[] = {"..X..", ".X.X.", "..X.."};
const char* const kCedilla[] = {"..X..", ".XX.."};

// Signs drawn whole, seven rows of five columns.
struct Drawn {
  uint32_t code;
  const char* rows[7];
};
const Drawn kDrawn[] = {
    {0xAB, {".....", "..X.X", ".X.X.", "X.X..", ".X.X.", "..X.X", "....."}},  // left guillemet
    {0xBB, {".....", "X.X..", ".X.X.", "..X.X", ".X.X.", "X.X..", "....."}},  // right guillemet
    {0xB0, {"..X..", ".X.X.", "..X..", ".....", ".....", ".....", "....."}},  // degree
    {0xB7, {".....", ".....", ".....", "..X..", ".....", ".....", "....."}},  // middle dot
    {0xD7, {".....", "X...X", ".X.X.", "..X..", ".X.X.", "X...X", "....."}},  // multiplication
    {0xF7, {".....", "..X..", ".....", "XXXXX", ".....", "..X..", "....."}},  // division
    {0xDF, {".XX..", "X..X.", "X.X..", "X..X.", "X...X", "X.XX.", "X...."}},  // sharp s
    {0xC6, {".XXXX", "X.X..", "X.X..", "XXXX.", "X.X..", "X.X..", "X.XXX"}},  // AE
    {0xE6, {".....", ".....", "XX.X.", "..X.X", ".XXXX", "X.X..", ".X.XX"}},  // ae
};

// The letters of codes 0xC0 to 0xFF: the base letter (0: drawn whole or nothing) and its accent.
struct Composed {
  char base;
  Accent accent;
};
constexpr Composed kLetters[32] = {
    {'A', Accent::kGrave},      {'A', Accent::kAcute}, {'A', Accent::kCircumflex}, {'A', Accent::kTilde},
    {'A', Accent::kDiaeresis},  {'A', Accent::kRing},  {0, Accent::kNone},         {'C', Accent::kCedilla},
    {'E', Accent::kGrave},      {'E', Accent::kAcute}, {'E', Accent::kCircumflex}, {'E', Accent::kDiaeresis},
    {'I', Accent::kGrave},      {'I', Accent::kAcute}, {'I', Accent::kCircumflex}, {'I', Accent::kDiaeresis},
    {'D', Accent::kNone},       {'N', Accent::kTilde}, {'O', Accent::kGrave},      {'O', Accent::kAcute},
    {'O', Accent::kCircumflex}, {'O', Accent::kTilde}, {'O', Accent::kDiaeresis},  {0, Accent::kNone},
    {'O', Accent::kSlash},      {'U', Accent::kGrave}, {'U', Accent::kAcute},      {'U', Accent::kCircumflex},
    {'U', Accent::kDiaeresis},  {'Y', Accent::kAcute}, {'P', Accent::kNone},       {0, Accent::kNone},
};

void Set(Sheet* s, uint32_t x, uint32_t y) {
  if (x < kSheetWidth && y < kSheetHeight) s->dots[y * kSheetWidth + x] = 1;
}

void Pattern(Sheet* s, uint32_t code, const char* const* rows, uint32_t count, uint32_t top) {
  for (uint32_t r = 0; r < count; ++r)
    for (uint32_t c = 0; c < 5 && rows[r][c] != '\0'; ++c)
      if (rows[r][c] == 'X') Set(s, CellLeft(code) + kBaseColumn + c, CellTop(code) + top + r);
}

// The host dot font's letter, from row `fromRow` of its 7 (a small accented i loses its dot).
void Base(Sheet* s, uint32_t code, uint32_t character, uint32_t fromRow = 0) {
  const uint8_t* glyph = OSHostFontGlyph(character);
  for (uint32_t c = 0; c < 5; ++c)
    for (uint32_t r = fromRow; r < 7; ++r)
      if ((glyph[c] >> r & 1) != 0) Set(s, CellLeft(code) + kBaseColumn + c, CellTop(code) + kBaseRow + r);
}

void AddAccent(Sheet* s, uint32_t code, Accent accent, bool small) {
  const uint32_t top = small ? kSmallAccentRow : kCapitalAccentRow;
  switch (accent) {
    case Accent::kNone:
      break;
    case Accent::kGrave:
      Pattern(s, code, kGrave, 2, top);
      break;
    case Accent::kAcute:
      Pattern(s, code, kAcute, 2, top);
      break;
    case Accent::kCircumflex:
      Pattern(s, code, kCircumflex, 2, top);
      break;
    case Accent::kTilde:
      Pattern(s, code, kTilde, 2, top);
      break;
    case Accent::kDiaeresis:
      Pattern(s, code, kDiaeresis, 1, top + 1);
      break;
    case Accent::kRing:
      Pattern(s, code, kRing, 3, top - 1);
      break;
    case Accent::kCedilla:
      Pattern(s, code, kCedilla, 2, kCedillaRow);
      break;
    case Accent::kSlash:
      // A stroke from the letter's top right to its bottom left, over its x-height when small.
      for (uint32_t i = 0; i < (small ? 5u : 7u); ++i)
        Set(s, CellLeft(code) + kBaseColumn + 4 - (i * 4) / (small ? 4u : 6u),
            CellTop(code) + kBaseRow + (small ? 2 : 0) + i);
      break;
  }
}

void DrawCode(Sheet* s, uint32_t code) {
  for (const Drawn& d : kDrawn)
    if (d.code == code) return Pattern(s, code, d.rows, 7, kBaseRow);
  if (code < 0x7F) return Base(s, code, code);
  if (code == kSolidCode) {
    // The solid cell: the backing quad text objects draw behind a string.
    for (uint32_t y = 0; y < kCellHeight; ++y)
      for (uint32_t x = 0; x < kCellWidth; ++x) Set(s, CellLeft(code) + x, CellTop(code) + y);
    return;
  }
  if (code == 0xA1 || code == 0xBF) {
    // The inverted marks: the upright mark turned half a turn.
    const uint8_t* glyph = OSHostFontGlyph(code == 0xA1 ? '!' : '?');
    for (uint32_t c = 0; c < 5; ++c)
      for (uint32_t r = 0; r < 7; ++r)
        if ((glyph[c] >> r & 1) != 0)
          Set(s, CellLeft(code) + kBaseColumn + 4 - c, CellTop(code) + kBaseRow + 6 - r);
    return;
  }
  if (code >= 0xC0) {
    const bool small = code >= 0xE0;
    Composed letter = kLetters[code & 0x1F];
    if (code == 0xF0) letter = {'d', Accent::kNone};
    if (code == 0xFF) letter = {'y', Accent::kDiaeresis};
    if (letter.base == 0) return;
    const char base =
        small && letter.base >= 'A' && letter.base <= 'Z' ? static_cast<char>(letter.base + 32) : letter.base;
    Base(s, code, static_cast<unsigned char>(base),
         small && letter.accent != Accent::kNone && letter.accent != Accent::kCedilla &&
                 letter.accent != Accent::kSlash
             ? 2
             : 0);
    AddAccent(s, code, letter.accent, small);
    return;
  }
  // Control codes and the no-break space stay empty; the other signs show as the question mark.
  if (code > 0xA0) Base(s, code, '?');
}

}  // namespace

uint32_t CellLeft(uint32_t code) { return ((code - kFirstCode) % kCellsPerRow) * kCellWidth; }
uint32_t CellTop(uint32_t code) { return ((code - kFirstCode) / kCellsPerRow) * kCellHeight; }

Sheet DrawLatin1() {
  Sheet s;
  s.dots.assign(static_cast<size_t>(kSheetWidth) * kSheetHeight, 0);
  s.glyphs.reserve(kLastCode - kFirstCode + 1);
  for (uint32_t code = kFirstCode; code <= kLastCode; ++code) {
    DrawCode(&s, code);
    // v grows upwards from the picture's bottom row, and the text draw puts a glyph's "bottom" v on its
    // letter's top edge and its "top" v on the lower one: the cell's top row has the larger v, "bottom".
    const float left = static_cast<float>(CellLeft(code)) / kSheetWidth;
    const float right = static_cast<float>(CellLeft(code) + kCellWidth) / kSheetWidth;
    const float upper = 1.0f - static_cast<float>(CellTop(code)) / kSheetHeight;
    const float lower = 1.0f - static_cast<float>(CellTop(code) + kCellHeight) / kSheetHeight;
    s.glyphs.push_back({code, left, lower, right, upper});
  }
  return s;
}

std::string FontTexture(uint32_t key, uint32_t descriptorKey, const Sheet& sheet) {
  std::string pixels;
  pixels.reserve(static_cast<size_t>(kSheetWidth) * kSheetHeight * 4);
  // A TGA stores its bottom row first; the kit takes the rows in that order, the first at v = 0.
  for (uint32_t row = kSheetHeight; row-- > 0;)
    for (uint32_t x = 0; x < kSheetWidth; ++x) {
      const char alpha = sheet.Dot(x, row) ? static_cast<char>(0xFF) : 0;
      pixels.append(3, static_cast<char>(0xFF));  // blue, green, red
      pixels += alpha;
    }
  tools::TextureTrailer t;
  t.kind = 1;  // TGA
  t.format = 0x10;
  t.flags = 0x40;  // a font
  t.width = static_cast<uint16_t>(kSheetWidth);
  t.height = static_cast<uint16_t>(kSheetHeight);
  t.fontDesc = descriptorKey;
  return tools::TextureStreamFile(key, t, tools::TgaPayload(kSheetWidth, kSheetHeight, 32, pixels, false));
}

std::string FontDescriptor(const Sheet& sheet) { return tools::FontDescriptorFile(sheet.glyphs, {}, false); }

}  // namespace fonttool
