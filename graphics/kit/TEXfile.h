// Texture files of the archive, read into a texture description: first the description (size, depth,
// palette, kind), later the pixels. Every file ends with a 32-byte trailer naming its kind (TGA, BMP,
// the engine's OTX format, raw pixels, a raw picture with a separate palette, a procedural or animated
// texture, a sprite generator); in speed mode the stream's file is the key, the trailer, then the data.
// Palette files and the pixel conversions that expand palettised pictures to 32-bit colours live here
// too. Every size a file states is checked against its bytes: a damaged file is refused (0).
#pragma once

#include <cstdint>

#include "graphics/kit/TEXanim.h"

struct TEX_tdst_Palette_;

constexpr uint32_t TEX_Cul_TrailerSize = 32;
constexpr uint32_t TEX_Cul_TrailerMark = 0xFFFFFFFFu;
constexpr uint32_t TEX_Cul_Magic0 = 0xCAD01234u;
constexpr uint32_t TEX_Cul_Magic1 = 0x00FF00FFu;
constexpr uint32_t TEX_Cul_Magic2 = 0xC0DEC0DEu;

// Kinds (trailer byte 6).
constexpr uint8_t TEX_FP_TgaFile = 1;
constexpr uint8_t TEX_FP_BmpFile = 2;
constexpr uint8_t TEX_FP_JpgFile = 3;
constexpr uint8_t TEX_FP_SpriteGen = 4;
constexpr uint8_t TEX_FP_Procedural = 5;
constexpr uint8_t TEX_FP_RawFile = 6;
constexpr uint8_t TEX_FP_RawPal = 7;
constexpr uint8_t TEX_FP_Animated = 9;
constexpr uint8_t TEX_FP_OtxFile = 10;

// Texture flags (trailer bytes 4-5).
constexpr uint16_t TEX_Cuw_TF_Mipmap = 0x8;
constexpr uint16_t TEX_Cuw_TF_Font = 0x40;
constexpr uint16_t TEX_Cuw_TF_KeepPalette = 0x100;
constexpr uint16_t TEX_Cuw_TF_Store = 0x200;

// Mode flags of a description.
constexpr uint16_t TEX_Cuw_DF_Info = 0x1;
constexpr uint16_t TEX_Cuw_DF_Content = 0x2;
constexpr uint16_t TEX_Cuw_DF_TrailerOnly = 0x4;
constexpr uint16_t TEX_Cuw_DF_NotLoadedAlone = 0x10;
constexpr uint16_t TEX_Cuw_DF_Generated = 0x20;

// Extra flags of a description.
constexpr uint16_t TEX_Cuw_EF_Mipmap = 0x10;
constexpr uint16_t TEX_Cuw_EF_PointerOnly = 0x20;

// Format codes (trailer byte 7).
constexpr uint8_t TEX_FF_32 = 0x10;
constexpr uint8_t TEX_FF_24 = 0x20;
constexpr uint8_t TEX_FF_16 = 0x30;
constexpr uint8_t TEX_FF_16b = 0x31;
constexpr uint8_t TEX_FF_8 = 0x40;
constexpr uint8_t TEX_FF_4 = 0x50;
constexpr uint8_t TEX_FF_Block8 = 0x60;
constexpr uint8_t TEX_FF_Block16 = 0x70;
constexpr uint8_t TEX_FF_Block16b = 0x80;

// The fixed palettes of OTX formats 3, 4 and 8 to 11.
constexpr uint32_t TEX_Cul_OtxPalette3 = 0x24001BFEu;
constexpr uint32_t TEX_Cul_OtxPalette4 = 0x24001BFFu;
constexpr uint32_t TEX_Cul_OtxPalette8 = 0x24002029u;
constexpr uint32_t TEX_Cul_OtxPalette9 = 0x2400202Bu;
constexpr uint32_t TEX_Cul_OtxPalette10 = 0x24002028u;
constexpr uint32_t TEX_Cul_OtxPalette11 = 0x2400202Au;

// The trailer's fields in trailer order. After the kind's reader has run, the font-descriptor word and
// the first two magic words hold that kind's values (procedural: type, flags; animated: frame count and
// the header's value; raw picture with palette: raw, palette and alternative keys).
struct TEX_tdst_File_Tex_ {
  uint32_t ul_Mark;
  uint16_t uw_Flags;
  uint8_t uc_Type;
  uint8_t uc_Format;
  uint16_t uw_Width;
  uint16_t uw_Height;
  uint32_t ul_Kept;
  uint32_t ul_FontDesc;
  uint32_t ul_Magic0;
  uint32_t ul_Magic1;
  uint32_t ul_Magic2;
  // Host: what the kind's reader made (procedural state, the animated frames, the sprite generator); the
  // console kept the address in one of the 32-bit words above.
  void* p_KindData;
};

struct TEX_tdst_File_Desc_ {
  uint16_t uw_DescFlags;
  uint16_t uw_ExtraFlags;
  uint16_t uw_Width;
  uint16_t uw_Height;
  uint8_t uc_BPP;
  uint8_t uc_PaletteBPC;
  uint16_t uw_PaletteLength;
  void* p_Palette;
  void* p_Bitmap;
  void* p_Bitmap2;
  // Host: the sizes of the three buffers, so that every later use is bounded.
  uint32_t ul_PaletteSize;
  uint32_t ul_BitmapSize;
  uint32_t ul_Bitmap2Size;
  int32_t l_Alternative;
  int32_t l_Raw;
  int32_t l_Palette;
  uint32_t ul_PairFlags;
  TEX_tdst_File_Tex_ st_Tex;
  uint8_t uc_NbMipmaps;
  float f_LodBias;
};

// 1 on success, 0 on failure.
int32_t TEX_l_File_GetInfo(uint32_t key, TEX_tdst_File_Desc_* desc, int32_t trailerOnly);
int32_t TEX_l_File_GetContent(uint32_t key, TEX_tdst_File_Desc_* desc);
int32_t TEX_l_File_Read(uint32_t key, TEX_tdst_File_Desc_* desc);
// The same reading over a file already in memory: `size` bytes as the archive (or, with speed form,
// the load stream with its leading key) gives them. The fuzz target and the texture tools use it.
int32_t TEX_l_File_ReadBuffer(uint32_t key, TEX_tdst_File_Desc_* desc, const char* data, uint32_t size,
                              bool speedForm);
void TEX_File_FreeDescription(TEX_tdst_File_Desc_* desc);
void TEX_File_DevelopParams(TEX_tdst_File_Desc_* desc);
int32_t TEX_l_MemoryNeeded(const TEX_tdst_File_Desc_* desc);

// The kinds' readers, over `size` bytes of data.
int32_t TEX_l_File_LoadTga(const char* data, uint32_t size, TEX_tdst_File_Desc_* desc);
int32_t TEX_l_File_LoadBmp(const char* data, uint32_t size, TEX_tdst_File_Desc_* desc);
int32_t TEX_l_File_LoadOTX(const char* data, uint32_t size, TEX_tdst_File_Desc_* desc);
int32_t TEX_l_File_LoadRawPalette(const char* data, uint32_t size, TEX_tdst_File_Desc_* desc);
int32_t TEX_l_File_LoadProcedural(const char* data, uint32_t size, TEX_tdst_File_Desc_* desc);
int32_t TEX_l_File_LoadAnimated(const char* data, uint32_t size, TEX_tdst_File_Desc_* desc);

// Loads the palette file of the record's key into the record; 1, or 0 for an unknown key or a refused
// size. The buffer form reads `size` bytes already in memory.
int32_t TEX_File_LoadPalette(TEX_tdst_Palette_* palette, int32_t swapRedBlue);
int32_t TEX_File_LoadPaletteBuffer(TEX_tdst_Palette_* palette, const char* data, uint32_t size,
                                   int32_t swapRedBlue);

// Pixel conversions to 32-bit words; a missing palette or a count of 0 converts nothing. `paletteCount`
// bounds the palette: an index outside it gives 0. 4-bit sources give two pixels a byte, high nibble
// first.
void TEX_Convert_8To32(uint32_t* destination, const uint8_t* source, const uint32_t* palette,
                       uint32_t paletteCount, uint32_t count);
void TEX_Convert_8To32SwapRB(uint32_t* destination, const uint8_t* source, const uint32_t* palette,
                             uint32_t paletteCount, uint32_t count);
void TEX_Convert_4To32(uint32_t* destination, const uint8_t* source, const uint32_t* palette,
                       uint32_t paletteCount, uint32_t count);
void TEX_Convert_4To32SwapRB(uint32_t* destination, const uint8_t* source, const uint32_t* palette,
                             uint32_t paletteCount, uint32_t count);
void TEX_Convert_32SwapRB(uint32_t* pixels, uint32_t count);
