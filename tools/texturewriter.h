// Writers of the texture files the engine reads: the 32-byte trailer, the file in archive form (data,
// then trailer; an OTX file opens with the archive's in-file header) or in load-stream form (key,
// trailer, data), and the payload of every kind: TGA plain and run-length encoded, BMP, OTX of every
// version and format with its mipmap levels, raw pixels, raw pictures with a palette, procedural and
// animated textures, sprite generators; and palette files of every size the reader takes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct TextureTrailer {
  uint8_t kind = 1;
  uint8_t format = 0x10;
  uint16_t flags = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t kept = 0;
  uint32_t fontDesc = 0;
  uint32_t mark = 0xFFFFFFFFu;
  uint32_t magic0 = 0xCAD01234u;
  uint32_t magic1 = 0x00FF00FFu;
  uint32_t magic2 = 0xC0DEC0DEu;
};

std::string TrailerBytes(const TextureTrailer& t);
// Archive form: the payload (an OTX payload behind a one-record in-file header), then the trailer.
std::string TextureFile(const TextureTrailer& t, std::string_view payload);
// Load-stream form: the key, the trailer, then the payload.
std::string TextureStreamFile(uint32_t key, const TextureTrailer& t, std::string_view payload);

// A TGA picture: the 18-byte header, the colour map bytes as given, then the pixels (run-length encoded
// with `rle`, image type 10, else type 2).
std::string TgaPayload(uint16_t width, uint16_t height, uint8_t bpp, std::string_view pixels, bool rle,
                       uint16_t mapLength = 0, uint8_t mapBits = 0, std::string_view colourMap = {});
// Run-length packets of `pixels`, `pixelBytes` a pixel: runs of two or more equal pixels repeat, other
// pixels go out as they are, at most 128 a packet.
std::string TgaRle(std::string_view pixels, uint32_t pixelBytes);
// A BMP picture: the 54-byte header and the pixels.
std::string BmpPayload(uint32_t width, uint32_t height, uint16_t bpp, std::string_view pixels);

struct OtxHeader {
  uint32_t version = 3;
  uint32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levels = 0;
  float lod = -2.0f;
  uint32_t paletteKey = 0;  // formats 1 and 2
  uint32_t trailing = 0;    // version 2 and later
};
// The OTX payload; `pixels` holds every level (and both planes of format 12).
std::string OtxPayload(const OtxHeader& h, std::string_view pixels);
// The byte count the reader expects for the levels of one plane.
uint32_t OtxLevelBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t levels);

std::string RawPalettePayload(uint32_t raw, uint32_t palette);
std::string RawPalettePayload(uint32_t raw, uint32_t palette, uint32_t alternative);
// A 12-byte header (its byte count 12 + the extra bytes' offset is 12), then `extra` for the type.
std::string ProceduralPayload(uint16_t flags, uint16_t width, uint16_t height, uint16_t type,
                              std::string_view extra = {});
struct AnimFrame {
  uint32_t key;
  uint16_t duration;
};
std::string AnimatedPayload(uint16_t value, const std::vector<AnimFrame>& frames, bool streamForm);

struct SpriteGenDesc {
  uint32_t id0 = 0xC0DE1999u, id1 = 0xC0DE2000u;
  uint32_t textureKey = 0xFFFFFFFFu;
  uint16_t flags = 0;
  int16_t textureId = -1;
  float size = 1.0f, normalOffset = 0.0f;
  uint32_t reserved0 = 0x80000000u;
  float jitter = 0.0f, sizeJitter = 0.0f, distanceFactor = 1.0f, maxStretch = 1.2f;
  uint32_t bumpKey = 0xFFFFFFFFu, bumpMap = 0;
  float reserved1 = 1.0f, normalJitter = 0.0f;
  uint32_t reserved2 = 0;
};
std::string SpriteGenPayload(const SpriteGenDesc& d);

// A palette file: each colour as `bytesPerColour` bytes, most significant first (3: the low three bytes
// of the word, written low byte first as the file stores c0, c1, c2), padded with zeros to `size` bytes
// when that is larger.
std::string PaletteFile(const std::vector<uint32_t>& colours, uint32_t bytesPerColour, uint32_t size = 0);

}  // namespace tools
