// Texture objects, colour tables and the decoding of the console's tiled texture formats. Texels and
// colour tables are in the console's byte order (big-endian 16-bit words).
#include <cstring>

#include "platform/gx/gx_state.h"
#include "platform/gx/gx_testing.h"

namespace gxhost {

// Sets the tile's size in texels and its bytes for a format, and leaves the outputs unset when it
// returns false, so callers must test the result first. Sizes are then counted in whole tiles: a
// 10 x 5 GX_TF_I8 image takes 2 x 2 tiles of 32 bytes, 128 in all.
bool TileOf(uint32_t format, uint32_t* tw, uint32_t* th, uint32_t* bytes) {
  switch (format) {
    case GX_TF_I4:
    case GX_TF_CI4:
    case GX_TF_CMPR:
    case GX_CTF_R4:
    case GX_CTF_Z4:
      *tw = 8, *th = 8, *bytes = 32;
      return true;
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_CI8:
    case GX_TF_Z8:
    case GX_CTF_RA4:
    case GX_CTF_A8:
    case GX_CTF_R8:
    case GX_CTF_G8:
    case GX_CTF_B8:
    case GX_CTF_Z8M:
    case GX_CTF_Z8L:
      *tw = 8, *th = 4, *bytes = 32;
      return true;
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    case GX_TF_CI14:
    case GX_TF_Z16:
    case GX_CTF_RA8:
    case GX_CTF_RG8:
    case GX_CTF_GB8:
    case GX_CTF_Z16L:
      *tw = 4, *th = 4, *bytes = 32;
      return true;
    case GX_TF_RGBA8:
    case GX_TF_Z24X8:
    case GX_CTF_YUVA8:
      *tw = 4, *th = 4, *bytes = 64;
      return true;
    default:
      return false;
  }
}

// Takes the word already in host order and widens each field to 0..255. Direct RGB565 and RGB5A3
// texels and the end colours of CMPR blocks go through here too, so a change to the scaling alters
// them all.
Rgba DecodeTlutEntry(uint16_t v, uint32_t fmt) {
  switch (fmt) {
    case GX_TL_IA8:
      return {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v),
              static_cast<uint8_t>(v >> 8)};
    case GX_TL_RGB565:
      return {static_cast<uint8_t>(((v >> 11) & 31) * 255 / 31),
              static_cast<uint8_t>(((v >> 5) & 63) * 255 / 63), static_cast<uint8_t>((v & 31) * 255 / 31),
              255};
    default:
      // The top bit picks the layout: set, the texel is opaque with 5 bits a colour; clear, it has
      // 3 bits of alpha and 4 bits a colour. So 0x3F00 gives alpha 3 * 255 / 7 = 109, red 255, and
      // no green or blue.
      if (v & 0x8000) {
        return {static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31),
                static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31), static_cast<uint8_t>((v & 31) * 255 / 31),
                255};
      }
      return {static_cast<uint8_t>(((v >> 8) & 15) * 17), static_cast<uint8_t>(((v >> 4) & 15) * 17),
              static_cast<uint8_t>((v & 15) * 17), static_cast<uint8_t>(((v >> 12) & 7) * 255 / 7)};
  }
}

namespace {

// Decodes one texel of an 8-byte block of 4 x 4: two RGB565 end colours, then one byte of 2-bit
// indices for each row. x and y must be 0..3, within the block and not the tile.
Rgba Cmpr(const uint8_t* block, uint32_t x, uint32_t y) {
  host::ByteReader colours(block, 4, host::Endian::kBig);
  const uint16_t c0 = colours.U16(), c1 = colours.U16();
  const Rgba a = DecodeTlutEntry(c0, GX_TL_RGB565), b = DecodeTlutEntry(c1, GX_TL_RGB565);
  // The leftmost texel has the top two bits: a row byte of 0x1B gives indices 0, 1, 2, 3 from left
  // to right.
  const uint32_t idx = (block[4 + y] >> (6 - 2 * x)) & 3;
  switch (idx) {
    case 0:
      return a;
    case 1:
      return b;
    case 2:
      // The order of the raw colour words selects the palette. With c0 > c1, indices 2 and 3 are
      // blends at one and two thirds: reds of 255 and 0 give 170 and 85. Otherwise, equal words
      // included, index 2 is the midpoint and index 3 is transparent black.
      if (c0 > c1) {
        return {static_cast<uint8_t>((2 * a.r + b.r) / 3), static_cast<uint8_t>((2 * a.g + b.g) / 3),
                static_cast<uint8_t>((2 * a.b + b.b) / 3), 255};
      }
      return {static_cast<uint8_t>((a.r + b.r) / 2), static_cast<uint8_t>((a.g + b.g) / 2),
              static_cast<uint8_t>((a.b + b.b) / 2), 255};
    default:
      if (c0 > c1) {
        return {static_cast<uint8_t>((a.r + 2 * b.r) / 3), static_cast<uint8_t>((a.g + 2 * b.g) / 3),
                static_cast<uint8_t>((a.b + 2 * b.b) / 3), 255};
      }
      return {0, 0, 0, 0};
  }
}

inline Rgba Grey(uint8_t i, uint8_t a) { return {i, i, i, a}; }

}  // namespace

// Writes w * h texels to `out` row by row, without the tiles' padding. `data` must hold every
// whole tile, including those only partly inside the image, and `tlut` must be in host order, as
// GXLoadTlut stores it. Returns false, with `out` untouched, only for a format TileOf does not
// know.
bool DecodeTexture(const uint8_t* data, uint32_t w, uint32_t h, uint32_t fmt, const uint16_t* tlut,
                   uint32_t tlutFmt, uint32_t tlutCount, Rgba* out) {
  uint32_t tw, th, tb;
  if (!TileOf(fmt, &tw, &th, &tb)) return false;
  const uint32_t tilesX = (w + tw - 1) / tw, tilesY = (h + th - 1) / th;
  auto ci = [&](uint32_t index) -> Rgba {
    // With no table, or an index past its end, the texel becomes transparent black and nothing
    // outside the table is read.
    if (tlut == nullptr || index >= tlutCount) return {0, 0, 0, 0};
    return DecodeTlutEntry(tlut[index], tlutFmt);
  };
  for (uint32_t ty = 0; ty < tilesY; ++ty) {
    for (uint32_t tx = 0; tx < tilesX; ++tx) {
      const uint8_t* tile = data + (static_cast<size_t>(ty) * tilesX + tx) * tb;
      for (uint32_t iy = 0; iy < th; ++iy) {
        for (uint32_t ix = 0; ix < tw; ++ix) {
          const uint32_t x = tx * tw + ix, y = ty * th + iy;
          // Edge tiles are stored whole, so their texels beyond the image are passed over;
          // written, those past the right edge would land in the next row of `out`.
          if (x >= w || y >= h) continue;
          const uint32_t i = iy * tw + ix;
          Rgba c;
          switch (fmt) {
            case GX_TF_I4:
            case GX_CTF_R4:
            case GX_CTF_Z4: {
              // The high nibble is the left texel: byte 0xA3 gives 10 * 17 = 170, then 3 * 17 =
              // 51.
              const uint8_t n = (tile[i / 2] >> ((i & 1) ? 0 : 4)) & 15;
              c = Grey(static_cast<uint8_t>(n * 17), static_cast<uint8_t>(n * 17));
              break;
            }
            case GX_TF_CI4:
              c = ci((tile[i / 2] >> ((i & 1) ? 0 : 4)) & 15);
              break;
            case GX_TF_I8:
            case GX_TF_Z8:
            case GX_CTF_A8:
            case GX_CTF_R8:
            case GX_CTF_G8:
            case GX_CTF_B8:
            case GX_CTF_Z8M:
            case GX_CTF_Z8L:
              c = Grey(tile[i], tile[i]);
              break;
            case GX_TF_IA4:
            case GX_CTF_RA4:
              // Intensity is the low nibble and alpha the high one: 0xF8 gives intensity 136 and
              // alpha 255.
              c = Grey(static_cast<uint8_t>((tile[i] & 15) * 17), static_cast<uint8_t>((tile[i] >> 4) * 17));
              break;
            case GX_TF_CI8:
              c = ci(tile[i]);
              break;
            case GX_TF_IA8:
            case GX_TF_Z16:
            case GX_CTF_RA8:
            case GX_CTF_RG8:
            case GX_CTF_GB8:
            case GX_CTF_Z16L:
              // The first byte of each pair goes to alpha, the second to red, green and blue
              // alike.
              c = Grey(tile[2 * i + 1], tile[2 * i]);
              break;
            case GX_TF_RGB565:
              c = DecodeTlutEntry(host::ByteReader(tile + 2 * i, 2, host::Endian::kBig).U16(), GX_TL_RGB565);
              break;
            case GX_TF_RGB5A3:
              c = DecodeTlutEntry(host::ByteReader(tile + 2 * i, 2, host::Endian::kBig).U16(), GX_TL_RGB5A3);
              break;
            case GX_TF_CI14:
              // Only the low 14 bits are the index; the top two are masked off so they cannot push
              // it past the table.
              c = ci(host::ByteReader(tile + 2 * i, 2, host::Endian::kBig).U16() & 0x3FFF);
              break;
            case GX_TF_CMPR: {
              // An 8 x 8 tile holds four blocks, left to right and then down: ix = 5, iy = 2 falls
              // in block 1, and ix = 3, iy = 6 in block 2.
              const uint32_t sub = (iy / 4) * 2 + ix / 4;
              c = Cmpr(tile + sub * 8, ix & 3, iy & 3);
              break;
            }
            default:  // RGBA8 and its layouts: alpha-red pairs, then green-blue pairs
              // The 64-byte tile is two halves of 32 bytes: texel 5 has alpha at byte 10, red at
              // 11, green at 42 and blue at 43.
              c = {tile[2 * i + 1], tile[32 + 2 * i], tile[32 + 2 * i + 1], tile[2 * i]};
              break;
          }
          out[static_cast<size_t>(y) * w + x] = c;
        }
      }
    }
  }
  return true;
}

}  // namespace gxhost

using namespace gxhost;

bool GXHostDecodeTexture(const void* data, uint32_t width, uint32_t height, uint32_t format,
                         const uint16_t* tlut, uint32_t tlutFmt, uint32_t tlutCount, uint8_t* rgbaOut) {
  return DecodeTexture(static_cast<const uint8_t*>(data), width, height, format, tlut, tlutFmt, tlutCount,
                       reinterpret_cast<Rgba*>(rgbaOut));
}

void GXInitTexObj(GXTexObj* obj, void* data, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap) {
  // Clears the fields not set below, among them the colour-index flag and table name, so an object
  // used before for a colour-index texture can be set up again as a plain one.
  std::memset(obj, 0, sizeof *obj);
  obj->data = data;
  obj->width = width;
  obj->height = height;
  obj->format = format;
  obj->wrapS = wrapS;
  obj->wrapT = wrapT;
  obj->mipmap = mipmap;
  obj->minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
  obj->magFilter = GX_LINEAR;
  // Level 10 is the 1 x 1 level of a 1024-texel side, so a full chain is never cut short by this
  // limit.
  obj->maxLod = mipmap ? 10.0f : 0.0f;
  obj->edgeLod = 1;
}

void GXInitTexObjCI(GXTexObj* obj, void* data, uint16_t width, uint16_t height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap, uint32_t tlutName) {
  // Must come first, since it clears the whole object and would wipe the two fields set after it.
  GXInitTexObj(obj, data, width, height, static_cast<GXTexFmt>(format), wrapS, wrapT, mipmap);
  obj->colourIndexed = 1;
  obj->tlut = tlutName;
}

void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, GXBool biasClamp, GXBool edgeLod, GXAnisotropy maxAniso) {
  obj->minFilter = minFilter;
  obj->magFilter = magFilter;
  obj->minLod = minLod;
  obj->maxLod = maxLod;
  obj->lodBias = lodBias;
  obj->biasClamp = biasClamp;
  obj->edgeLod = edgeLod;
  obj->maxAniso = maxAniso;
}

void GXInitTexObjData(GXTexObj* obj, void* data) { obj->data = data; }
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT) {
  obj->wrapS = wrapS;
  obj->wrapT = wrapT;
}
void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter) {
  obj->minFilter = minFilter;
  obj->magFilter = magFilter;
}
void GXInitTexObjTlut(GXTexObj* obj, uint32_t tlutName) { obj->tlut = tlutName; }

void* GXGetTexObjData(const GXTexObj* obj) { return obj->data; }
uint16_t GXGetTexObjWidth(const GXTexObj* obj) { return obj->width; }
uint16_t GXGetTexObjHeight(const GXTexObj* obj) { return obj->height; }
GXTexFmt GXGetTexObjFmt(const GXTexObj* obj) { return obj->format; }
GXTexWrapMode GXGetTexObjWrapS(const GXTexObj* obj) { return obj->wrapS; }
GXTexWrapMode GXGetTexObjWrapT(const GXTexObj* obj) { return obj->wrapT; }
GXBool GXGetTexObjMipMap(const GXTexObj* obj) { return obj->mipmap; }
uint32_t GXGetTexObjTlut(const GXTexObj* obj) { return obj->tlut; }

void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map) {
  Guard lock(Lock());
  GX_TRACE("GXLoadTexObj %u %ux%u %u", map, obj->width, obj->height, obj->format);

  gPixelDirty = true;
  if (map >= kMaxMaps) return;
  // The map keeps its own copy of the object, so later changes through the GXInitTexObj calls
  // reach it only when the object is loaded again. The texels are not copied, just their address.
  g.maps[map] = *obj;
  g.mapLoaded[map] = 1;
}

void GXInitTlutObj(GXTlutObj* tlut, void* data, GXTlutFmt format, uint16_t count) {
  tlut->data = data;
  tlut->format = format;
  tlut->count = count;
}

void GXLoadTlut(const GXTlutObj* tlut, uint32_t name) {
  Guard lock(Lock());
  GX_TRACE("GXLoadTlut %u %u %u", name, tlut->format, tlut->count);
  if (name >= GX_MAX_TLUT) return;
  // The table is copied now, as into the console's texture memory: what is queued draws with the old one.
  FlushRaster();
  // At most 256 entries are kept. A table of 300 is recorded as 256, and DecodeTexture makes
  // higher indices transparent.
  const uint32_t n = tlut->count > 256 ? 256 : tlut->count;
  host::ByteReader entries(tlut->data, tlut->data != nullptr ? size_t{n} * 2 : 0, host::Endian::kBig);
  // All 256 places are written, so nothing of a longer table loaded earlier under this name
  // remains past the new end.
  for (uint32_t i = 0; i < 256; ++i) g.tlut[name][i] = i < n ? entries.U16() : 0;
  g.tlutFmt[name] = tlut->format;
  g.tlutCount[name] = n;
  // Raised on each load, even when the new table equals the old one.
  ++g.tlutGeneration[name];
}

void* GXGetTlutObjData(const GXTlutObj* tlut) { return tlut->data; }
GXTlutFmt GXGetTlutObjFmt(const GXTlutObj* tlut) { return tlut->format; }
uint16_t GXGetTlutObjNumEntries(const GXTlutObj* tlut) { return tlut->count; }

// Adds up the levels in whole tiles, and returns 0 for a format TileOf does not know.
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod) {
  uint32_t tw, th, tb;
  if (!TileOf(format, &tw, &th, &tb)) return 0;
  uint64_t total = 0;
  uint32_t w = width, h = height;
  const uint32_t levels = mipmap ? maxLod + 1u : 1u;
  for (uint32_t level = 0; level < levels; ++level) {
    // Each level takes at least one tile: an 8 x 8 GX_TF_I8 texture with levels down to 1 x 1
    // takes 64 + 32 + 32 + 32 = 160 bytes.
    total += static_cast<uint64_t>((w + tw - 1) / tw) * ((h + th - 1) / th) * tb;
    // Nothing follows the 1 x 1 level, so a larger maxLod adds no bytes.
    if (w == 1 && h == 1) break;
    // Each side halves, rounding down, and stops at 1, so 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1.
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  // The largest 16-bit sides can need more than 32 bits of size, so the sum is kept in 64 bits and
  // capped here, where a plain cast would wrap to a small number.
  return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}
