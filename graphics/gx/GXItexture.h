// The device-side texture and palette tables: one GX texture object per engine texture index and one
// TLUT object per palette index, with the pixel data converted into GX's tiled formats at load.
#pragma once

#include <cstdint>

#include "platform/gx/gx.h"

class GXInterface;

// The engine's neutral texture description (the fields the device reads). Sizes bound every read of the
// pixel and mask data.
struct GXI_tdst_TextureDesc {
  uint16_t w_Width;
  uint16_t w_Height;
  uint8_t uc_BitsPerPixel;  // 4, 8 or 32
  uint8_t uc_SourceFormat;  // GXI_Cuc_SourceDXT1 for DXT1 blocks
  uint8_t uc_MipmapLevels;  // rewritten by the load
  float f_LodBias;
  const uint8_t* p_Data;
  uint32_t ul_DataSize;
  const uint8_t* p_Mask;  // may be null
  uint32_t ul_MaskSize;
};
constexpr uint8_t GXI_Cuc_SourceDXT1 = 0x60;

// The engine's palette: flags 0x1 = 16 colours (else 256), 0x2 = colours with alpha; 4-byte entries.
struct GXI_tdst_Palette {
  uint32_t ul_Flags;
  const uint8_t* p_Colours;
  uint32_t ul_ColourCount;
};

struct GXI_tdst_Texture {
  GXTexObj st_TexObj;
  GXTexObj st_MaskObj;
  uint8_t* p_Mask;
  uint32_t ul_Format;    // GX format: 6 RGBA8, 14 CMPR, 0/1 plain index data, 15 once palettised
  uint32_t ul_CIFormat;  // GX_TF_C4 or GX_TF_C8
  uint32_t ul_WrapS, ul_WrapT;
  uint16_t w_Width, w_Height;
  int32_t l_Palette;
  uint8_t* p_Data;
  uint8_t uc_OwnsData;
  uint8_t uc_Mipmap;
};

struct GXI_tdst_PaletteEntry {
  GXTlutObj st_Tlut;
  uint8_t* p_Data;
  uint32_t ul_Name;
};

struct GXI_tdst_TextureTables {
  uint32_t ul_TextureCount;
  GXI_tdst_Texture* dst_Textures;
  uint32_t* dul_BlendFlags;  // ul_TextureCount + 1 words
  uint32_t ul_PaletteCount;
  GXI_tdst_PaletteEntry* dst_Palettes;
};
extern GXI_tdst_TextureTables gs_st_Textures;
extern uint32_t g_bForceNoMipMap;
extern uint32_t g_palFormat;

// Results of the loads: 1 done, 0 refused (index outside the table, damaged or unsupported data, or no
// memory); a refused load leaves the entry empty.
int32_t GXI_l_Texture_Init(GXInterface* device, uint32_t count, uint32_t palettes);
int32_t GXI_Texture_Load(GXInterface* device, const GXI_tdst_TextureDesc* description, uint32_t index);
// Unloading (and loading over) an entry detaches its buffers at once but frees them only once the GPU
// has drawn what was queued until then: the frame may still draw with them.
void GXI_Texture_Unload(GXInterface* device, uint32_t index);
// The buffers let go of so far, as a mark taken before a draw done; once that draw done has passed,
// GXI_Texture_FreeRetired(mark) frees them (those let go of later stay for the next one).
uint32_t GXI_Texture_RetiredMark();
void GXI_Texture_FreeRetired(uint32_t mark);
// Waits for the GPU and frees every entry's buffers, the let-go ones too.
void GXI_Texture_UnloadAll(GXInterface* device);
int32_t GXI_Palette_Load(GXInterface* device, const GXI_tdst_Palette* palette, uint32_t index);
int32_t GXI_Palette_LoadData(const GXI_tdst_Palette* palette, uint32_t index, uint32_t count);
void GXI_Palette_Unload(GXInterface* device, uint32_t index);
// Makes `texture` a colour-index texture over the index data of `alternate` (or `source` when -1) with
// `palette`; nothing when the palette is -1 or any index is outside its table.
void GXI_Set_Texture_Palette(GXInterface* device, int32_t texture, int32_t source, int32_t palette,
                             int32_t alternate);
void GXI_SetAnimatedTexture(int32_t destination, int32_t source);
// Re-tiles `width` x `height` DXT1 blocks from `source` (at least `sourceSize` bytes) into CMPR tiles;
// false when the source is too short.
bool GXI_Texture_Load_S3TC(const uint8_t* source, uint32_t sourceSize, uint8_t* destination, uint32_t width,
                           uint32_t height);

// A texture the device makes itself: a converted DXT1 or 8-bit image, the 4-bit shadow target or an
// RGBA8 render target. Owns its pixel and TLUT data.
class GXITexture {
 public:
  static constexpr uint32_t Cul_FormatDXT1 = 96;
  static constexpr uint32_t Cul_FormatIndexed8 = 64;
  // A custom image of `dataSize` bytes; `palette` is 256 (red, green, blue, alpha) entries for the
  // 8-bit format. Unknown formats and data shorter than the image give an empty texture.
  GXITexture(uint32_t width, uint32_t height, const uint8_t* data, uint32_t dataSize, uint32_t format,
             const uint8_t* palette);
  // The shadow target: 4-bit intensities indexing a grey ramp.
  GXITexture(uint32_t width, uint32_t height);
  // An RGBA8 render target.
  GXITexture(uint32_t width, uint32_t height, bool flag);
  ~GXITexture();
  GXITexture(const GXITexture&) = delete;
  GXITexture& operator=(const GXITexture&) = delete;

  // Loads the TLUT (name 0) when there is one and the texture into map 0.
  void Apply();
  // Copies the EFB from (0, 0) at the texture's size as 4-bit intensities, clearing the EFB.
  void CopyFromFB();

  GXTexObj st_TexObj = {};
  GXTlutObj st_Tlut = {};
  uint8_t* p_Data = nullptr;
  uint8_t* p_TlutData = nullptr;
};

// Re-uploads the texels of a loaded texture in place: RGBA8 from 4-byte (alpha, red, green, blue) texels,
// or 8-bit index data into its C8 tiles. `size` bytes of source; false (nothing changed) when the entry
// holds no data of that kind or the source is shorter than the image.
bool GXI_ReloadTexture(const uint8_t* data, uint32_t size, uint32_t index);
bool GXI_ReloadTexture2(const uint8_t* data, uint32_t size, uint32_t index);
