// The texture manager of a display device: which record carries a palettised texture's pixels and
// palette (the pairing), which pixel depths the display takes as they are (others are widened to 32
// bits), and whether a texture goes to the display by LoadTexture or StoreTexture.
#pragma once

#include <cstdint>

struct TEX_tdst_File_Desc_;

constexpr uint32_t TEX_Cul_Mgr_NoCacheReuse = 0x2;
constexpr uint32_t TEX_Cul_Mgr_Mipmaps = 0x8;
constexpr uint32_t TEX_Cul_Mgr_Accept24 = 0x200;
constexpr uint32_t TEX_Cul_Mgr_Accept16 = 0x400;
constexpr uint32_t TEX_Cul_Mgr_PaletteComplete = 0x7000;
constexpr uint32_t TEX_Cul_Mgr_SwapRB = 0x100000;
constexpr uint32_t TEX_Cul_Mgr_StoreTextures = 0x200000;
constexpr uint32_t TEX_Cul_Mgr_KeepPalettes = 0x800000;
constexpr uint32_t TEX_Cul_Mgr_Default = 0x7105;

// Pairing flags of a description.
constexpr uint32_t TEX_Cul_Pair_PaletteAndRaw = 0x1;
constexpr uint32_t TEX_Cul_Pair_Alternative = 0x2;
constexpr uint32_t TEX_Cul_Pair_Widen = 0x4;

struct TEX_tdst_Manager_ {
  uint32_t ul_Flags;
};

void TEX_Manager_Init(TEX_tdst_Manager_* manager);
// `descriptions` is indexed by texture-list index; class 1 is the textures the display stores.
void TEX_Manager_ComputeCompression(TEX_tdst_Manager_* manager, TEX_tdst_File_Desc_* descriptions, int32_t count,
                                    int32_t textureClass);
// The index of the record that carries the pixels, or -1.
int16_t TEX_w_Manager_ChooseGoodInTex(TEX_tdst_Manager_* manager, TEX_tdst_File_Desc_* desc, int16_t index);

// The memory cache of texture descriptions. It is off in this system (nothing turns it on): every
// operation does nothing, an addition keeps nothing (0), a deletion reports 1 and a search finds nothing.
extern bool g_bUseTextureMemoryCache;
void TEX_Memory_Init(uint32_t budget);
void TEX_Memory_Close();
int32_t TEX_l_Memory_AddTexture(uint32_t key, TEX_tdst_File_Desc_* desc);
int32_t TEX_l_Memory_DeleteTexture(uint32_t key);
TEX_tdst_File_Desc_* TEX_pst_Memory_FindTexture(uint32_t key);
