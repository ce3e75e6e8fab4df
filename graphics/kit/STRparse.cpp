// Text parsing: the escape codes that set colour, position, size, marker and page of the letters that
// follow, break lines and insert global strings or special letters; the letter count a text needs; and
// the letters a text becomes. Every read stops at the text's terminating zero.
#include <bit>
#include <cstring>

#include "engine/base/MATHfloat.h"
#include "graphics/kit/STRstruct.h"

// Holds the result of the latest read only; the next escape code overwrites it.
STR_tdst_Format_ STR_sgst_Format = {0, 0};

namespace {

// The numbers STR_l_ReadFormat stores and Parser::Run switches on. kNone covers both text that is
// no escape (length 0) and an unknown code (length 1).
enum Kind : uint32_t {
  kNone = 0,
  kLine = 1,
  kMarker = 2,
  kColour = 3,
  kX = 4,
  kY = 5,
  kW = 6,
  kH = 7,
  kPage = 8,
  kPersistentPage = 9,
  kAscii = 10,
  kMargin = 11,
  kGlobal = 12,
  kSpecial = 13,
};

// The argument's characters up to the closing backslash (or the end of the text), and whether the
// backslash is there.
int32_t ArgumentLength(const char* a, bool* closed) {
  int32_t n = 0;
  while (a[n] != '\0' && a[n] != '\\') ++n;
  *closed = a[n] == '\\';
  return n;
}

// Stops at the first character that is not a digit, so "12x" gives 12 and an empty argument 0.
uint32_t ReadDecimal(const char* a) {
  uint32_t v = 0;
  for (; *a >= '0' && *a <= '9'; ++a) v = v * 10 + static_cast<uint32_t>(*a - '0');
  return v;
}

}  // namespace

// Leaves the value in STR_sgst_Format and returns how many characters lie between the last digit
// and the closing backslash, not the length of the argument. Beyond eight digits the leading ones
// are shifted out.
int32_t STR_l_ReadFormat_Hexa(const char* a) {
  uint32_t v = 0;
  for (;; ++a) {
    const char c = *a;
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<uint32_t>(c - 'A' + 10);
    else
      break;
    v = v << 4 | d;
  }
  STR_sgst_Format.ul_Value = v;
  bool closed;
  return ArgumentLength(a, &closed);
}

// Stores the float's bits, which Run turns back into a float. For "12.5" the value goes 1, 12,
// then 12 + 0.1 * 5. A minus sign ends the number at once, leaving 0.
int32_t STR_l_ReadFormat_Float(const char* a) {
  float v = 0.0f, scale = 0.0f;
  for (;; ++a) {
    const char c = *a;
    if (c == '.') {
      scale = 0.1f;
    } else if (c >= '0' && c <= '9') {
      if (scale == 0.0f) {
        v = v * 10.0f + static_cast<float>(c - '0');
      } else {
        v += scale * static_cast<float>(c - '0');
        scale *= 0.1f;
      }
    } else {
      break;
    }
  }
  STR_sgst_Format.ul_Value = std::bit_cast<uint32_t>(v);
  bool closed;
  return ArgumentLength(a, &closed);
}

int32_t STR_l_ReadFormat(const char* text) {
  STR_sgst_Format = {kNone, 0};
  if (text == nullptr || text[0] != '\\') return 0;
  const char code = text[1];
  bool closed = false;
  auto withArgument = [&](uint32_t kind, int which) {
    STR_sgst_Format.ul_Kind = kind;
    const char* a = text + 2;
    if (which == 0) STR_sgst_Format.ul_Value = ReadDecimal(a);
    if (which == 1) STR_l_ReadFormat_Hexa(a);
    if (which == 2) STR_l_ReadFormat_Float(a);
    // Measured again from the argument's start, so stray characters after the number are skipped
    // too. For "\p3\" the length is 2 + 1 + 1 = 4.
    const int32_t n = ArgumentLength(a, &closed);
    return 2 + n + (closed ? 1 : 0);
  };
  switch (code) {
    case 'n': STR_sgst_Format.ul_Kind = kLine; return 2;
    case 'm': return withArgument(kMarker, 0);
    case 'c': return withArgument(kColour, 1);
    case 'x': return withArgument(kX, 2);
    case 'y': return withArgument(kY, 2);
    case 'w': return withArgument(kW, 2);
    case 'h': return withArgument(kH, 2);
    case 'p': return withArgument(kPage, 0);
    case 'P': return withArgument(kPersistentPage, 0);
    case 'a': return withArgument(kAscii, 0);
    case '-': STR_sgst_Format.ul_Kind = kMargin; return 2;
    case 'd':
      STR_sgst_Format.ul_Kind = kGlobal;
      if (text[2] == '\0') return 2;
      // A character below '0' wraps to a huge number, which Run's range test rejects.
      STR_sgst_Format.ul_Value = static_cast<uint32_t>(text[2] - '0');
      return 3;
    case 'u': {
      STR_sgst_Format.ul_Kind = kSpecial;
      const char c = text[2];
      if (c == '\0') return 2;
      int32_t n = 3;
      // The low two bits of the character say how many more to skip: '1' (0x31) skips one, '3'
      // (0x33) two. The zero tests keep the length inside the text.
      if ((c & 1) != 0 && text[n] != '\0') ++n;
      if ((c & 2) != 0 && text[n] != '\0') ++n;
      return n;
    }
    // Only the backslash is consumed, so the character after an unknown code's backslash is read
    // next: "\z" shows "z".
    default: STR_sgst_Format.ul_Kind = kNone; return 1;
  }
}

namespace {

// The parse, writing letters when given somewhere to write them, else counting.
struct Parser {
  Parser(STR_tdst_Letter_* letters, int32_t room) : out(letters), max(room) {}
  STR_tdst_Letter_* out;
  int32_t max;
  int32_t count = 0;
  bool previousEndsLine = true;  // no previous letter
  float x = 0, y = 0, w = 0, h = 0;
  uint32_t colour = 0;
  uint32_t page = 0, persistentPage = 0, marker = 0;
  bool margin = false, absolute = false;
  float refW = 1.0f, refH = 1.0f;

  // Counting has no limit, as there is no array to fill.
  bool Full() const { return out != nullptr && count >= max; }
  void Emit(uint32_t code, uint32_t extra = 0) {
    if (Full()) return;
    if (out != nullptr) {
      STR_tdst_Letter_& l = out[count];
      l.ul_Flags = (code & 0xFF) | (page & 0xFF) << STR_Cul_LF_PageShift | (marker & 0xF) << STR_Cul_LF_MarkerShift |
                   (margin ? STR_Cul_LF_Margin : 0) | (absolute ? STR_Cul_LF_AbsoluteX : 0) | extra;
      // As the console stored them: converted to a saturated 32-bit integer, then its low half.
      l.w_X = static_cast<int16_t>(MATH_l_FloatToInt(x * refW));
      l.w_Y = static_cast<int16_t>(MATH_l_FloatToInt(y * refH));
      l.w_W = static_cast<int16_t>(MATH_l_FloatToInt(w * refW));
      l.w_H = static_cast<int16_t>(MATH_l_FloatToInt(h * refH));
      l.ul_Color = colour;
    }
    ++count;
    previousEndsLine = (extra & STR_Cul_LF_EndOfLine) != 0;
    // Marker and margin apply to one letter, and a page set by \p lasts for one; colour, position
    // and size stay until changed.
    marker = 0;
    margin = false;
    page = persistentPage;
  }
  void LineBreak() {
    // A break marks the letter before it; with none on the line, a space is written to carry the
    // mark. So "a", two breaks and "b" make three letters: "a" with the mark, a marked space, "b".
    if (!previousEndsLine) {
      if (out != nullptr && count > 0) out[count - 1].ul_Flags |= STR_Cul_LF_EndOfLine;
      previousEndsLine = true;
    } else {
      Emit(' ', STR_Cul_LF_EndOfLine);
    }
  }
  void Run(const char* s) {
    while (*s != '\0' && !Full()) {
      const char c = *s;
      if (c == '\r') {
        ++s;
        continue;
      }
      if (c == '\n') {
        LineBreak();
        ++s;
        continue;
      }
      if (c != '\\') {
        Emit(static_cast<uint8_t>(c));
        ++s;
        continue;
      }
      const int32_t len = STR_l_ReadFormat(s);
      // Taken before the next escape code can overwrite the shared result.
      const uint32_t v = STR_sgst_Format.ul_Value;
      const float f = std::bit_cast<float>(v);
      switch (STR_sgst_Format.ul_Kind) {
        case kLine: LineBreak(); break;
        case kMarker: marker = v; break;
        case kColour: colour = v; break;
        case kX:
          x = f;
          absolute = true;
          break;
        case kY: y = f; break;
        case kW: w = f; break;
        case kH: h = f; break;
        case kPage: page = v; break;
        case kPersistentPage: page = persistentPage = v; break;
        // Writes a character that has a meaning of its own: "\a92\" gives a backslash.
        case kAscii: Emit(v & 0xFF); break;
        case kMargin: margin = true; break;
        case kGlobal:
          if (v < 8) {
            const char* g = STR_sgaac_Global[v];
            // Characters are written as they are, without reading escapes, and a string that fills
            // its 32 characters needs no terminating zero.
            for (int i = 0; i < 32 && g[i] != '\0'; ++i) Emit(static_cast<uint8_t>(g[i]));
          }
          break;
        case kSpecial: Emit(0xF7); break;
        default: break;
      }
      s += len;
    }
  }
};

}  // namespace

int32_t STR_l_GetStringLength(const char* chars) {
  if (chars == nullptr) return 0;
  // The same parser counts and writes, so both agree as long as the global strings do not change
  // in between.
  Parser p(nullptr, 0);
  p.Run(chars);
  return p.count;
}

int32_t STR_ParseString(STR_tdst_Struct_* text, STR_tdst_Letter_* letters, const char* chars, int32_t maxLetters,
                        float width, float height, uint32_t colour) {
  if (letters == nullptr || chars == nullptr || maxLetters <= 0) return 0;
  Parser p(letters, maxLetters);
  p.w = width;
  p.h = height;
  p.colour = colour;
  // Positions and sizes are fractions of the screen: without a record, a width of 0.5 becomes 320
  // and a height of 0.25 becomes 120.
  p.refW = text != nullptr ? text->uw_SW : 640.0f;
  p.refH = text != nullptr ? text->uw_SH : 480.0f;
  p.Run(chars);
  return p.count;
}
