// The console's built-in (ROM) font, as the error screen reads it: a header with the cell and sheet
// sizes, a width table and 4-bit intensity sheets in GX's I4 tiles. The host's font is its own: a 5 x 7
// dot font drawn twice its size into 12 x 16 cells, printable ASCII; other characters show as '?'.
#pragma once

#include <cstdint>

constexpr uint16_t OS_FONT_ENCODE_ANSI = 0;
constexpr uint16_t OS_FONT_ENCODE_SJIS = 1;
// Bytes the caller gives OSInitFont for the ANSI font: more than the host's font needs.
constexpr uint32_t OS_FONT_SIZE_ANSI = 131360;

struct OSFontHeader {
  uint16_t fontType;
  uint16_t firstChar, lastChar, invalChar;
  uint16_t ascent, descent, width, leading;
  uint16_t cellWidth, cellHeight;
  uint32_t sheetSize;  // bytes of one sheet
  uint16_t sheetFormat;  // GX texture format (I4)
  uint16_t sheetNumCell, sheetNumRow;  // cells a row, rows a sheet
  uint16_t sheetWidth, sheetHeight;
  uint32_t widthTable;  // byte offsets from the header
  uint32_t sheetImage;
};

uint16_t OSGetFontEncode();
// Fills `fontData` (at least OS_FONT_SIZE_ANSI bytes, 32-byte aligned) with the font; 0 on a null buffer.
uint32_t OSInitFont(OSFontHeader* fontData);
// The sheet, cell position (pixels in the sheet) and width of the first character of `string`; returns
// the string past it. Nothing is read past the terminating zero.
const char* OSGetFontTexture(const char* string, void** image, int32_t* x, int32_t* y, int32_t* width);
const char* OSGetFontWidth(const char* string, int32_t* width);

// The host font's dot pattern of a character: 5 columns, bit 0 the top row of 7; '?' for characters
// outside printable ASCII. For the host's own text drawing (the Flash kit stand-in's text fields).
const uint8_t* OSHostFontGlyph(uint32_t character);
