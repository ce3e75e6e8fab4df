#include "graphics/kit/TEXfile.h"

#include <cstring>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/Tools_LogMsg.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/MATSprite.h"
#include "graphics/kit/STRfont.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/kit/TEXprocedural.h"
#include "platform/host/bytes.h"

namespace {

// Set while one file is read: the file came from a load stream (no colour map, no pad bytes).
bool s_bSpeedForm = false;

// The picture files' field lists, little-endian.

// The 18-byte TGA header.
struct TgaHeader {
  uint8_t ucIdLength;
  uint8_t ucMapType;
  uint8_t ucImageType;
  uint16_t uwMapFirst;
  uint16_t uwMapLength;
  uint8_t ucMapBits;
  uint16_t uwOriginX, uwOriginY;
  uint16_t uwWidth, uwHeight;
  uint8_t ucBPP;
  uint8_t ucDescriptor;  // bits 0-3: alpha bits
};
constexpr uint32_t kTgaHeaderSize = 18;
TgaHeader ReadTgaHeader(const char* data) {
  host::ByteReader r(data, kTgaHeaderSize);
  TgaHeader h{};
  h.ucIdLength = r.U8();
  h.ucMapType = r.U8();
  h.ucImageType = r.U8();
  h.uwMapFirst = r.U16();
  h.uwMapLength = r.U16();
  h.ucMapBits = r.U8();
  h.uwOriginX = r.U16();
  h.uwOriginY = r.U16();
  h.uwWidth = r.U16();
  h.uwHeight = r.U16();
  h.ucBPP = r.U8();
  h.ucDescriptor = r.U8();
  return h;
}

// The fields of a BMP's file and information headers that are read (the first 30 bytes).
struct BmpHeader {
  uint32_t ulWidth;
  uint32_t ulHeight;
  uint16_t uwBitCount;
};
constexpr uint32_t kBmpHeaderSize = 30;
BmpHeader ReadBmpHeader(const char* data) {
  host::ByteReader r(data, kBmpHeaderSize);
  BmpHeader h{};
  r.Seek(18);
  h.ulWidth = r.U32();
  h.ulHeight = r.U32();
  r.Skip(2);  // planes
  h.uwBitCount = r.U16();
  return h;
}

// The OTX header: 20 bytes, 24 from version 3 (the level-of-detail bias).
struct OtxHeader {
  uint32_t ulVersion;
  uint32_t ulFormat;
  uint32_t ulWidth;
  uint32_t ulHeight;
  uint32_t ulLevels;  // low 16 bits
  float fLodBias;
};
OtxHeader ReadOtxHeader(const char* data, uint32_t size) {
  host::ByteReader r(data, size);
  OtxHeader h{};
  h.ulVersion = r.U32();
  h.ulFormat = r.U32();
  h.ulWidth = r.U32();
  h.ulHeight = r.U32();
  h.ulLevels = r.U32();
  h.fLodBias = h.ulVersion >= 3 ? r.F32() : -2.0f;
  return h;
}

// The procedural texture's 12-byte header; the type's own data follows at its header size.
struct ProceduralHeader {
  uint32_t ulHeaderSize;
  uint16_t uwFlags;  // bit 0: store
  uint16_t uwWidth;
  uint16_t uwHeight;
  uint16_t uwType;
};
ProceduralHeader ReadProceduralHeader(const char* data) {
  host::ByteReader r(data, 12);
  ProceduralHeader h{};
  h.ulHeaderSize = r.U32();
  h.uwFlags = r.U16();
  h.uwWidth = r.U16();
  h.uwHeight = r.U16();
  h.uwType = r.U16();
  return h;
}

bool InfoMode(const TEX_tdst_File_Desc_* d) { return (d->uw_DescFlags & TEX_Cuw_DF_Info) != 0; }

// A picture's bytes, refused (0) when they cannot be held in 32 bits.
uint32_t PictureBytes(uint32_t w, uint32_t h, uint32_t bpp) {
  const uint64_t n = static_cast<uint64_t>(w) * h * bpp / 8;
  return n > 0x7FFFFFFFu ? 0 : static_cast<uint32_t>(n);
}

// A new pixel buffer of `bytes`, replacing the one the description holds.
uint8_t* AllocBitmap(TEX_tdst_File_Desc_* d, uint32_t bytes) {
  _MEM_Free(d->p_Bitmap);
  d->p_Bitmap = _MEM_p_Alloc2(bytes, nullptr);
  d->ul_BitmapSize = d->p_Bitmap != nullptr ? bytes : 0;
  return static_cast<uint8_t*>(d->p_Bitmap);
}

// The picture read at `fileBpp` widened in place to the 32 bits the depth decision asked: 24-bit pixels
// of blue, green, red gain an opaque alpha byte; 16-bit ones (five bits each of blue, green and red, low
// first) get their channels scaled to eight bits, and their top bit as alpha when `topBitIsAlpha`.
bool WidenTo32(TEX_tdst_File_Desc_* d, uint8_t fileBpp, bool topBitIsAlpha = false) {
  if ((fileBpp != 24 && fileBpp != 16) || d->p_Bitmap == nullptr) return fileBpp == 32;
  const uint32_t count = static_cast<uint32_t>(d->uw_Width) * d->uw_Height;
  auto* out = static_cast<uint8_t*>(_MEM_p_Alloc2(count * 4u, nullptr));
  if (out == nullptr) return false;
  const auto* in = static_cast<const uint8_t*>(d->p_Bitmap);
  if (fileBpp == 24) {
    for (uint32_t i = 0; i < count; ++i) {
      out[4 * i] = in[3 * i], out[4 * i + 1] = in[3 * i + 1], out[4 * i + 2] = in[3 * i + 2], out[4 * i + 3] = 0xFF;
    }
  } else {
    auto eight = [](uint32_t five) { return static_cast<uint8_t>((five << 3) | (five >> 2)); };
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t w = host::ByteReader(in + 2 * i, 2).U16();
      out[4 * i] = eight(w & 0x1F);
      out[4 * i + 1] = eight((w >> 5) & 0x1F);
      out[4 * i + 2] = eight((w >> 10) & 0x1F);
      out[4 * i + 3] = !topBitIsAlpha || (w & 0x8000) != 0 ? 0xFF : 0x00;
    }
  }
  _MEM_Free(d->p_Bitmap);
  d->p_Bitmap = out;
  d->ul_BitmapSize = count * 4u;
  d->uc_BPP = 32;
  return true;
}

void MipmapWanted(TEX_tdst_File_Desc_* d) {
  if ((d->st_Tex.uw_Flags & TEX_Cuw_TF_Mipmap) != 0) d->uw_ExtraFlags |= TEX_Cuw_EF_Mipmap;
}

// Raw pixels: width x height x depth / 8 bytes from the data's start.
int32_t LoadRaw(const char* data, uint32_t size, TEX_tdst_File_Desc_* d) {
  if (InfoMode(d)) return 1;
  const uint32_t bytes = PictureBytes(d->uw_Width, d->uw_Height, d->uc_BPP);
  if (bytes == 0 || bytes > size) return 0;
  uint8_t* out = AllocBitmap(d, bytes);
  if (out == nullptr) return 0;
  std::memcpy(out, data, bytes);
  return 1;
}

}  // namespace

int32_t TEX_l_File_LoadTga(const char* data, uint32_t size, TEX_tdst_File_Desc_* d) {
  if (size < kTgaHeaderSize) return 0;
  const TgaHeader tga = ReadTgaHeader(data);
  const uint8_t type = tga.ucImageType;
  const uint16_t mapLength = tga.uwMapLength;
  const uint8_t mapBits = tga.ucMapBits;
  if (InfoMode(d)) {
    d->uw_Width = tga.uwWidth;
    d->uw_Height = tga.uwHeight;
    d->uc_BPP = tga.ucBPP;
    d->uw_PaletteLength = mapLength;
    d->uc_PaletteBPC = mapBits;
    MipmapWanted(d);
    return 1;
  }
  // Host: the depth decision may have raised a 16- or 24-bit picture to 32 bits; its pixels are read at
  // the file's own depth and then widened (read at 32 bits they would run past the file's pixels). A
  // 16-bit pixel's top bit is its alpha when the descriptor gives the picture an alpha bit.
  const uint8_t fileBpp = tga.ucBPP;
  if (d->uc_BPP == 32 && (fileBpp == 24 || fileBpp == 16)) {
    d->uc_BPP = fileBpp;
    const int32_t read = TEX_l_File_LoadTga(data, size, d);
    d->uc_BPP = 32;
    if (read == 0) return 0;
    d->uc_BPP = fileBpp;
    if (!WidenTo32(d, fileBpp, (tga.ucDescriptor & 0x0F) != 0)) {
      d->uc_BPP = 32;
      return 0;
    }
    return 1;
  }
  const uint32_t bytes = PictureBytes(d->uw_Width, d->uw_Height, d->uc_BPP);
  if (bytes == 0) return 0;
  uint64_t at = kTgaHeaderSize;
  if (!s_bSpeedForm) at += static_cast<uint64_t>(mapLength) * mapBits / 8;
  if (at > size) return 0;
  uint8_t* out = AllocBitmap(d, bytes);
  if (out == nullptr) return 0;
  const auto* in = reinterpret_cast<const uint8_t*>(data);
  if (type <= 8) {
    if (bytes > size - at) return 0;
    std::memcpy(out, in + at, bytes);
    return 1;
  }
  // Run-length packets: a count byte, then one pixel repeated or `count` pixels. The last pixel is cut
  // at the picture's end; a stream that ends before the picture is full is damaged.
  const uint32_t px = (d->uc_BPP + 7u) / 8u;
  uint32_t o = 0;
  uint64_t i = at;
  while (o < bytes) {
    if (i >= size) return 0;
    const uint8_t h = in[i++];
    const uint32_t count = (h & 0x7Fu) + 1;
    if ((h & 0x80) != 0) {
      if (size - i < px) return 0;
      for (uint32_t k = 0; k < count && o < bytes; ++k) {
        const uint32_t n = bytes - o < px ? bytes - o : px;
        std::memcpy(out + o, in + i, n);
        o += n;
      }
      i += px;
    } else {
      for (uint32_t k = 0; k < count && o < bytes; ++k) {
        if (size - i < px) return 0;
        const uint32_t n = bytes - o < px ? bytes - o : px;
        std::memcpy(out + o, in + i, n);
        o += n;
        i += px;
      }
    }
  }
  return 1;
}

int32_t TEX_l_File_LoadBmp(const char* data, uint32_t size, TEX_tdst_File_Desc_* d) {
  if (InfoMode(d)) {
    if (size < kBmpHeaderSize) return 0;
    const BmpHeader bmp = ReadBmpHeader(data);
    const uint32_t w = bmp.ulWidth;
    const uint32_t h = bmp.ulHeight;
    // Host: the description holds 16-bit sizes; a larger (or top-down, negative) picture is refused.
    if (w > 0xFFFF || h > 0xFFFF) return 0;
    d->uw_Width = static_cast<uint16_t>(w);
    d->uw_Height = static_cast<uint16_t>(h);
    d->uc_BPP = static_cast<uint8_t>(bmp.uwBitCount);
    MipmapWanted(d);
    return 1;
  }
  if (size >= kBmpHeaderSize && d->uc_BPP == 32 && ReadBmpHeader(data).uwBitCount == 24) {
    // Host: raised to 32 bits by the depth decision, as for TGA.
    d->uc_BPP = 24;
    const int32_t read = TEX_l_File_LoadBmp(data, size, d);
    if (read == 0 || !WidenTo32(d, 24)) {
      d->uc_BPP = 32;
      return 0;
    }
    return 1;
  }
  const uint8_t bpp = d->uc_BPP;
  if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  const uint32_t bytes = PictureBytes(d->uw_Width, d->uw_Height, bpp);
  if (bytes == 0 || size < 54 || bytes > size - 54) return 0;
  uint8_t* out = AllocBitmap(d, bytes);
  if (out == nullptr) return 0;
  std::memcpy(out, data + 54, bytes);
  return 1;
}

namespace {

struct OtxFormat {
  uint8_t bpp;
  uint8_t code;  // 0: the trailer's stays
  uint32_t palette;  // 0: none, 1: key in the file, else the fixed key
};
constexpr OtxFormat kOtx[13] = {
    {32, 0, 0},
    {8, 0, 1},
    {4, 0, 1},
    {8, 0, TEX_Cul_OtxPalette3},
    {8, 0, TEX_Cul_OtxPalette4},
    {4, TEX_FF_Block8, 0},
    {8, TEX_FF_Block16, 0},
    {8, TEX_FF_Block16b, 0},
    {4, 0, TEX_Cul_OtxPalette8},
    {4, 0, TEX_Cul_OtxPalette9},
    {8, 0, TEX_Cul_OtxPalette10},
    {4, 0, TEX_Cul_OtxPalette11},
    {4, TEX_FF_Block8, 0},
};

// Bytes of the full-size level and the smaller ones; 0 when they do not fit 32 bits.
uint32_t OtxDataSize(uint32_t format, uint32_t w, uint32_t h, uint32_t levels) {
  const OtxFormat& f = kOtx[format];
  uint64_t total;
  double perPixel;
  if (format == 5 || format == 12) {
    total = static_cast<uint64_t>(w / 4) * (h / 4) * 8;
    perPixel = 0.5;
  } else if (format == 6 || format == 7) {
    total = static_cast<uint64_t>(w / 4) * (h / 4) * 16;
    perPixel = 1.0;
  } else {
    total = static_cast<uint64_t>(w) * h * f.bpp / 8;
    perPixel = format == 0 ? 4.0 : f.bpp / 8.0;
  }
  uint64_t lw = w, lh = h;
  for (uint32_t i = 0; i < levels && total <= 0xFFFFFFFFu; ++i) {
    if (lw > 8) lw /= 2;
    if (lh > 8) lh /= 2;
    total = static_cast<uint64_t>(static_cast<double>(total) + static_cast<double>(lw * lh) * perPixel);
  }
  return total > 0x7FFFFFFFu ? 0 : static_cast<uint32_t>(total);
}

}  // namespace

int32_t TEX_l_File_LoadOTX(const char* data, uint32_t size, TEX_tdst_File_Desc_* d) {
  if (size < 4) return 0;
  const OtxHeader otx = ReadOtxHeader(data, size);
  const uint32_t version = otx.ulVersion;
  if (version == 0) return 1;
  uint32_t at = version >= 3 ? 24 : 20;
  if (size < at) return 0;
  const uint32_t format = otx.ulFormat;
  const uint32_t w = otx.ulWidth;
  const uint32_t h = otx.ulHeight;
  const uint32_t levels = otx.ulLevels & 0xFFFF;
  const float lod = otx.fLodBias;
  if (format > 12) return 1;
  if (w > 0xFFFF || h > 0xFFFF) return 0;
  const OtxFormat& f = kOtx[format];
  uint32_t paletteKey = f.palette;
  if (f.palette == 1) {
    if (size - at < 4) return 0;
    paletteKey = host::ByteReader(data + at, 4).U32();
    at += 4;
  }
  if (InfoMode(d)) {
    d->uw_Width = static_cast<uint16_t>(w);
    d->uw_Height = static_cast<uint16_t>(h);
    d->uc_BPP = f.bpp;
    if (f.code != 0) d->st_Tex.uc_Format = f.code;
    if (paletteKey != 0) {
      d->uc_PaletteBPC = 32;
      d->uw_PaletteLength = 0;
      d->l_Palette = static_cast<int32_t>(paletteKey);
      d->l_Alternative = -1;
      d->l_Raw = -1;
    }
    return 1;
  }
  // The pixels must be those the description was read for.
  if (w != d->uw_Width || h != d->uw_Height) return 0;
  const uint32_t bytes = OtxDataSize(format, w, h, levels);
  if (bytes == 0) return 0;
  const uint32_t planes = format == 12 ? 2 : 1;
  if (static_cast<uint64_t>(bytes) * planes > size - at) return 0;
  uint8_t* out = AllocBitmap(d, bytes);
  if (out == nullptr) return 0;
  std::memcpy(out, data + at, bytes);
  if (planes == 2) {
    _MEM_Free(d->p_Bitmap2);
    d->p_Bitmap2 = _MEM_p_Alloc2(bytes, nullptr);
    d->ul_Bitmap2Size = d->p_Bitmap2 != nullptr ? bytes : 0;
    if (d->p_Bitmap2 == nullptr) return 0;
    std::memcpy(d->p_Bitmap2, data + at + bytes, bytes);
  }
  d->uc_NbMipmaps = static_cast<uint8_t>(levels);
  d->f_LodBias = (format == 5 || format == 12) ? lod : 0.0f;
  return 1;
}

int32_t TEX_l_File_LoadRawPalette(const char* data, uint32_t size, TEX_tdst_File_Desc_* d) {
  uint32_t raw = 0xFFFFFFFFu, pal = 0xFFFFFFFFu, alt = 0xFFFFFFFFu;
  if (size == 8 || size == 12) {
    // The raw picture's key, the palette's key and, in the 12-byte form, the alternative's key.
    host::ByteReader r(data, size);
    raw = r.U32();
    pal = r.U32();
    if (size == 12) alt = r.U32();
  }
  d->st_Tex.ul_FontDesc = raw;
  d->st_Tex.ul_Magic0 = pal;
  d->st_Tex.ul_Magic1 = alt;
  return 1;
}

int32_t TEX_l_File_LoadProcedural(const char* data, uint32_t size, TEX_tdst_File_Desc_* d) {
  // The pixels are made at hardware load; a content read keeps what the description read made.
  if (!InfoMode(d)) return 1;
  uint32_t w = 128, h = 128, type = 0, flags = 0;
  const char* payload = data;
  uint32_t left = 0;
  if (size > 0) {
    if (size < 12) return 0;
    const ProceduralHeader procedural = ReadProceduralHeader(data);
    const uint32_t header = procedural.ulHeaderSize;
    if (header < 12 || header > size) return 0;
    flags = procedural.uwFlags;
    w = procedural.uwWidth;
    h = procedural.uwHeight;
    type = procedural.uwType;
    payload = data + header;
    left = size - header;
  }
  if (type >= TEX_Cl_ProceduralTypes) return 0;
  if ((flags & 1) != 0) d->st_Tex.uw_Flags |= TEX_Cuw_TF_Store;
  d->uw_Width = static_cast<uint16_t>(w);
  d->uw_Height = static_cast<uint16_t>(h);
  d->uc_BPP = 32;
  d->uw_DescFlags |= TEX_Cuw_DF_Generated;
  d->st_Tex.ul_FontDesc = type;
  d->st_Tex.ul_Magic0 = flags;
  d->st_Tex.p_KindData = TEX_p_Procedural_Load(type, payload, left, w, h);
  return 1;
}

int32_t TEX_l_File_LoadAnimated(const char* data, uint32_t size, TEX_tdst_File_Desc_* d) {
  if (!InfoMode(d)) return 1;
  d->uw_DescFlags |= TEX_Cuw_DF_Generated;
  d->st_Tex.ul_FontDesc = 0;
  d->st_Tex.p_KindData = nullptr;
  if (size == 0) return 1;
  const uint32_t headSize = s_bSpeedForm ? 7 : 8;
  const uint32_t frameSize = s_bSpeedForm ? 6 : 8;
  if (size < headSize) return 0;
  // The head: a word not read, the animation's value, the frame count (and a pad byte when not speed form).
  host::ByteReader head(data, headSize);
  head.Skip(4);
  const uint16_t value = head.U16();
  const uint8_t count = head.U8();
  if (static_cast<uint64_t>(count) * frameSize > size - headSize) return 0;
  d->st_Tex.ul_Magic0 = value;
  if (count == 0) return 1;
  auto* frames = static_cast<TEX_tdst_File_AnimFrame_*>(_MEM_p_Alloc2(count * sizeof(TEX_tdst_File_AnimFrame_), nullptr));
  if (frames == nullptr) return 0;
  // A frame: the texture's key and its duration (and two pad bytes when not speed form).
  for (uint32_t i = 0; i < count; ++i) {
    host::ByteReader frame(data + headSize + i * frameSize, frameSize);
    frames[i].ul_Key = frame.U32();
    frames[i].w_Duration = frame.S16();
    frames[i].w_Index = -1;
  }
  d->st_Tex.ul_FontDesc = count;
  d->st_Tex.p_KindData = frames;
  return 1;
}

void TEX_File_DevelopParams(TEX_tdst_File_Desc_* d) {
  d->uw_Width = d->st_Tex.uw_Width;
  d->uw_Height = d->st_Tex.uw_Height;
  switch (d->st_Tex.uc_Format) {
    case TEX_FF_32: d->uc_BPP = 32; break;
    case TEX_FF_24: d->uc_BPP = 24; break;
    case TEX_FF_16:
    case TEX_FF_16b: d->uc_BPP = 16; break;
    case TEX_FF_8: d->uc_BPP = 8; break;
    case TEX_FF_4: d->uc_BPP = 4; break;
    default: break;
  }
}

int32_t TEX_l_File_ReadBuffer(uint32_t key, TEX_tdst_File_Desc_* d, const char* data, uint32_t size,
                              bool speedForm) {
  const char* trailer;
  const char* payload;
  uint32_t left;
  if (data == nullptr) return 0;
  if (speedForm) {
    if (size < 4 + TEX_Cul_TrailerSize) return 0;
    trailer = data + 4;
    payload = data + 4 + TEX_Cul_TrailerSize;
    left = size - 4 - TEX_Cul_TrailerSize;
  } else {
    if (size < TEX_Cul_TrailerSize) return 0;
    trailer = data + size - TEX_Cul_TrailerSize;
    payload = data;
    left = size - TEX_Cul_TrailerSize;
  }
  TEX_tdst_File_Tex_ t = {};
  host::ByteReader r(trailer, TEX_Cul_TrailerSize);
  t.ul_Mark = r.U32();
  t.uw_Flags = r.U16();
  t.uc_Type = r.U8();
  t.uc_Format = r.U8();
  t.uw_Width = r.U16();
  t.uw_Height = r.U16();
  t.ul_Kept = r.U32();
  t.ul_FontDesc = r.U32();
  t.ul_Magic0 = r.U32();
  t.ul_Magic1 = r.U32();
  t.ul_Magic2 = r.U32();
  if (t.ul_Mark != TEX_Cul_TrailerMark) return 0;
  if (t.uc_Type == TEX_FP_OtxFile && !speedForm) {
    // Host: the archive header's bytes are taken off the data size too, so no reader runs past the data.
    const uint32_t header = HEAderBFFile::GetHeaderSize(payload, left);
    if (header > left) return 0;
    payload += header;
    left -= header;
  }
  if ((t.uw_Flags & 7) == 4 && (t.uw_Flags & (TEX_Cuw_TF_Store | TEX_Cuw_TF_Font)) == 0) t.uw_Flags = 6;
  if (t.ul_Magic0 != TEX_Cul_Magic0 || t.ul_Magic1 != TEX_Cul_Magic1 || t.ul_Magic2 != TEX_Cul_Magic2) return 0;

  const bool info = InfoMode(d);
  if (info) {
    t.p_KindData = nullptr;
    d->st_Tex = t;
  } else {
    // A content read relies on the description an earlier read made: the file must still be that kind.
    if (t.uc_Type != d->st_Tex.uc_Type) return 0;
  }
  const uint8_t kind = t.uc_Type;
  if (kind == TEX_FP_SpriteGen || kind == TEX_FP_Procedural || kind == TEX_FP_RawPal || kind == TEX_FP_Animated ||
      kind == TEX_FP_OtxFile)
    d->uw_DescFlags &= static_cast<uint16_t>(~TEX_Cuw_DF_TrailerOnly);
  if (info) {
    TEX_File_DevelopParams(d);
    if ((d->uw_DescFlags & TEX_Cuw_DF_TrailerOnly) != 0) return 1;
  }

  s_bSpeedForm = speedForm;
  int32_t result = 0;
  switch (kind) {
    case TEX_FP_TgaFile: result = TEX_l_File_LoadTga(payload, left, d); break;
    case TEX_FP_BmpFile: result = TEX_l_File_LoadBmp(payload, left, d); break;
    case TEX_FP_JpgFile:
      LOG_Msg(0, 3, "Texture [%08X]: JPEG textures are no longer supported", key);
      break;
    case TEX_FP_SpriteGen: {
      MAT_tdst_SpriteGen_* g = MAT_pst_SpriteGen_Load(key, payload, left);
      if (g != nullptr) {
        d->st_Tex.p_KindData = g;
        result = 1;
      }
      break;
    }
    case TEX_FP_Procedural: result = TEX_l_File_LoadProcedural(payload, left, d); break;
    case TEX_FP_RawFile: result = LoadRaw(payload, left, d); break;
    case TEX_FP_RawPal: result = TEX_l_File_LoadRawPalette(payload, left, d); break;
    case TEX_FP_Animated: result = TEX_l_File_LoadAnimated(payload, left, d); break;
    case TEX_FP_OtxFile: result = TEX_l_File_LoadOTX(payload, left, d); break;
    default: break;
  }
  s_bSpeedForm = false;
  if (result != 0 && !info && (t.uw_Flags & TEX_Cuw_TF_Font) != 0) STR_AddFont(key, d);
  return result;
}

namespace {

// The byte counts a palette file may have.
bool PaletteSize(uint32_t n) { return n == 48 || n == 64 || n == 256 || n == 768 || n == 1024 || n == 2176; }

// Reads the file of the key into the archive's temporary buffer: in speed mode the stream's next file
// whose leading key is the key. Null when the archive cannot give it.
const char* ReadArchiveFile(uint32_t key, uint32_t* size, bool* speedForm, bool texture) {
  *size = 0;
  *speedForm = false;
  BFManager* m = BFManager::GetInstance();
  if (m == nullptr || !m->IsFileValid(key)) return nullptr;
  BFArchive* a = m->GetDefaultBF();
  if (a == nullptr) return nullptr;
  const bool speed = LOA_IsBinaryData();
  const bool checks = LOA_g_OverrideKeyChecks;
  LOA_OverrideCurrentKey(key);
  LOA_OverrideKeyChecks(true);
  const char* data = nullptr;
  uint32_t len = 0;
  // A file in stream form opens with its key and the trailer's mark. Streaming reads the stream's next
  // file each time, until the key's; a read by key gives the file itself, in whichever form it was
  // stored (the world texture loader reads by key once the world's stream is done).
  bool keyed = false;
  while (true) {
    data = a->ReadFileTmp(key, &len, true, false);
    if (data == nullptr) break;
    host::ByteReader head(data, len);
    const uint32_t fileKey = head.U32();
    keyed =
        len >= 4 && fileKey == key &&
        (texture ? len < 4 + TEX_Cul_TrailerSize || head.U32() == TEX_Cul_TrailerMark : PaletteSize(len - 4));
    if (!speed || keyed || BIG_gi_ReadMode != 2) break;
  }
  LOA_OverrideCurrentKey(0xFFFFFFFFu);
  LOA_OverrideKeyChecks(checks);
  if (data == nullptr) return nullptr;
  *size = len;
  *speedForm = keyed;
  return data;
}

}  // namespace

int32_t TEX_l_File_Read(uint32_t key, TEX_tdst_File_Desc_* d) {
  if (InfoMode(d)) {
    const uint16_t mode = d->uw_DescFlags;
    std::memset(d, 0, sizeof(*d));
    d->uw_DescFlags = mode;
  }
  uint32_t size = 0;
  bool speed = false;
  const char* data = ReadArchiveFile(key, &size, &speed, true);
  if (data == nullptr) return 0;
  return TEX_l_File_ReadBuffer(key, d, data, size, speed);
}

int32_t TEX_l_File_GetInfo(uint32_t key, TEX_tdst_File_Desc_* d, int32_t trailerOnly) {
  d->uw_DescFlags = static_cast<uint16_t>((d->uw_DescFlags | TEX_Cuw_DF_Info) & ~TEX_Cuw_DF_Content);
  if (trailerOnly != 0)
    d->uw_DescFlags |= TEX_Cuw_DF_TrailerOnly;
  else
    d->uw_DescFlags &= static_cast<uint16_t>(~TEX_Cuw_DF_TrailerOnly);
  return TEX_l_File_Read(key, d);
}

int32_t TEX_l_File_GetContent(uint32_t key, TEX_tdst_File_Desc_* d) {
  d->uw_DescFlags = TEX_Cuw_DF_Content;
  return TEX_l_File_Read(key, d);
}

void TEX_File_FreeDescription(TEX_tdst_File_Desc_* d) {
  if (d->uw_PaletteLength != 0) _MEM_Free(d->p_Palette);
  _MEM_Free(d->p_Bitmap);
  _MEM_Free(d->p_Bitmap2);
  d->p_Palette = nullptr;
  d->p_Bitmap = nullptr;
  d->p_Bitmap2 = nullptr;
  d->ul_PaletteSize = 0;
  d->ul_BitmapSize = 0;
  d->ul_Bitmap2Size = 0;
}

int32_t TEX_l_MemoryNeeded(const TEX_tdst_File_Desc_* d) {
  uint32_t n = PictureBytes(d->uw_Width, d->uw_Height, d->uc_BPP);
  if ((d->st_Tex.uw_Flags & TEX_Cuw_TF_Mipmap) == 0) return static_cast<int32_t>(n);
  uint64_t total = n;
  uint32_t m = d->uw_Width < d->uw_Height ? d->uw_Width : d->uw_Height;
  while (m > 1) {
    m /= 2;
    n /= 4;
    total += n;
  }
  while (n > 4) {
    n /= 2;
    total += n;
  }
  return total > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(total);
}

int32_t TEX_File_LoadPaletteBuffer(TEX_tdst_Palette_* palette, const char* data, uint32_t size,
                                   int32_t swapRedBlue) {
  uint32_t colours, bytesPer;
  uint8_t flags;
  switch (size) {
    case 48: colours = 16, bytesPer = 3, flags = TEX_Cuc_Pal_16From48; break;
    case 64:
    case 256: colours = 16, bytesPer = 4, flags = TEX_Cuc_Pal_16Colours; break;
    case 768: colours = 256, bytesPer = 3, flags = 0; break;
    case 1024:
    case 2176: colours = 256, bytesPer = 4, flags = TEX_Cuc_Pal_32Bits; break;
    default: palette->uc_Flags |= TEX_Cuc_Pal_BadSize; return 0;
  }
  auto* out = static_cast<uint32_t*>(_MEM_p_Alloc2(colours * 4, nullptr));
  if (out == nullptr) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < colours; ++i) {
    const uint8_t* c = b + i * bytesPer;
    if (bytesPer == 3) {
      out[i] = 0xFF000000u | host::Load<3>(c, swapRedBlue ? host::Endian::kBig : host::Endian::kLittle);
    } else {
      const uint32_t word = host::Load<4>(c, host::Endian::kBig);
      out[i] = swapRedBlue ? (word << 24 | word >> 8) : word;  // the last byte moves to the top
    }
  }
  if ((palette->uc_Flags & TEX_Cuc_Pal_OwnsData) != 0) _MEM_Free(palette->pul_Color);
  palette->pul_Color = out;
  palette->uc_Flags = static_cast<uint8_t>(flags | TEX_Cuc_Pal_Kept | TEX_Cuc_Pal_OwnsData);
  return 1;
}

int32_t TEX_File_LoadPalette(TEX_tdst_Palette_* palette, int32_t swapRedBlue) {
  BFManager* m = BFManager::GetInstance();
  if (m == nullptr || !m->IsFileValid(palette->ul_Key)) {
    LOG_Msg(0, 3, "XXXXTrying to load inexisting palette [%08X]", palette->ul_Key);
    return 0;
  }
  uint32_t size = 0;
  bool speed = false;
  const char* data = ReadArchiveFile(palette->ul_Key, &size, &speed, false);
  if (data == nullptr) return 0;
  if (speed) {
    data += 4;
    size -= 4;
  }
  return TEX_File_LoadPaletteBuffer(palette, data, size, swapRedBlue);
}

namespace {

uint32_t SwapRB(uint32_t c) { return (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16; }

template <bool Swap>
void Convert8(uint32_t* dst, const uint8_t* src, const uint32_t* pal, uint32_t palCount, uint32_t count) {
  if (pal == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t c = src[i] < palCount ? pal[src[i]] : 0;
    dst[i] = Swap ? SwapRB(c) : c;
  }
}

template <bool Swap>
void Convert4(uint32_t* dst, const uint8_t* src, const uint32_t* pal, uint32_t palCount, uint32_t count) {
  if (pal == nullptr) return;
  for (uint32_t i = 0; i < count; i += 2) {
    const uint8_t b = src[i / 2];
    const uint32_t hi = b >> 4, lo = b & 0xFu;
    const uint32_t c0 = hi < palCount ? pal[hi] : 0;
    const uint32_t c1 = lo < palCount ? pal[lo] : 0;
    dst[i] = Swap ? SwapRB(c0) : c0;
    if (i + 1 < count) dst[i + 1] = Swap ? SwapRB(c1) : c1;
  }
}

}  // namespace

void TEX_Convert_8To32(uint32_t* d, const uint8_t* s, const uint32_t* p, uint32_t pc, uint32_t n) {
  Convert8<false>(d, s, p, pc, n);
}
void TEX_Convert_8To32SwapRB(uint32_t* d, const uint8_t* s, const uint32_t* p, uint32_t pc, uint32_t n) {
  Convert8<true>(d, s, p, pc, n);
}
void TEX_Convert_4To32(uint32_t* d, const uint8_t* s, const uint32_t* p, uint32_t pc, uint32_t n) {
  Convert4<false>(d, s, p, pc, n);
}
void TEX_Convert_4To32SwapRB(uint32_t* d, const uint8_t* s, const uint32_t* p, uint32_t pc, uint32_t n) {
  Convert4<true>(d, s, p, pc, n);
}
void TEX_Convert_32SwapRB(uint32_t* pixels, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) pixels[i] = SwapRB(pixels[i]);
}
