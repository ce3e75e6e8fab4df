/*
 * Converts linear texture and palette data into the tiled, big-endian layouts of GX and keeps the
 * results in the tables of gs_st_Textures, addressed by index. GXI_l_Texture_Init must run first,
 * since it allocates the texture table. Direct-colour and compressed textures are complete after
 * loading; indexed ones get their texture object only when GXI_Set_Texture_Palette joins them to a
 * loaded palette. Replaced or unloaded buffers go to a locked list and are freed later by mark.
 * GXITexture is separate: it owns its buffers and does not use the tables.
 */
#include "graphics/gx/GXItexture.h"

#include <cstring>

#include "framework/MEMdyn.h"
#include "graphics/kit/TEXanim.h"
#include "platform/gx/gx.h"
#include "platform/host/bytes.h"
#include "platform/os/os_memory.h"
#include "platform/os/os_mutex.h"

// Entries either own their buffers (uc_OwnsData) or borrow those of another entry. With all counts
// at zero the tables are empty, and index checks reject everything.
GXI_tdst_TextureTables gs_st_Textures = {};
uint32_t g_bForceNoMipMap = 0;
// Holds the format of the palette converted last; each GXI_Palette_LoadData that reaches the
// conversion sets it again.
uint32_t g_palFormat = GX_TL_RGB565;

namespace {

uint32_t s_ulBigTlutName = 0;    // 16-colour palettes: names 16..19
uint32_t s_ulSmallTlutName = 0;  // 256-colour palettes: names 0..15

// Returns null for an index past the table, which also covers the time before initialisation, when
// the count is 0.
GXI_tdst_Texture* Entry(uint32_t index) {
  return index < gs_st_Textures.ul_TextureCount ? &gs_st_Textures.dst_Textures[index] : nullptr;
}

// Checks no range and frees nothing: the buffer pointers are simply wiped, so an owning entry must
// be freed or retired first or its memory is lost.
void ClearEntry(uint32_t index) {
  std::memset(&gs_st_Textures.dst_Textures[index], 0, sizeof(GXI_tdst_Texture));
  // 0 is a valid palette index, so "no palette" needs -1 after the memset.
  gs_st_Textures.dst_Textures[index].l_Palette = -1;
  gs_st_Textures.dul_BlendFlags[index] = 0;
}

// Frees at once, so it is meant for buffers that no queued draw can still read. Borrowed pointers
// are only dropped.
void FreeOwned(GXI_tdst_Texture* e) {
  if (e->uc_OwnsData) {
    _MEM_Free(e->p_Data);
    _MEM_Free(e->p_Mask);
  }
  e->p_Data = nullptr;
  e->p_Mask = nullptr;
}

// Texture memory let go of while the GPU may still read it. The background loader unloads textures in
// the middle of a frame, while the draws that frame queued with them are still to be drawn; their
// buffers are freed once a draw done has passed that frame (GXI_Texture_FreeRetired).
struct RetiredBuffers {
  uint8_t* p_Data;
  uint8_t* p_Mask;
};
// Guards the list, its count and its capacity, since textures can be unloaded on the loader's
// thread while another one frees.
OSMutex s_RetiredLock;
// The oldest buffers come first; marks count from the front, so the order must be kept.
RetiredBuffers* s_pRetired = nullptr;
uint32_t s_ulRetired = 0, s_ulRetiredCapacity = 0;

// Detaches the entry's own buffers from it and keeps them until the GPU is done with them.
void RetireOwned(GXI_tdst_Texture* e) {
  // An entry that borrows its data, or has none, has nothing to keep; FreeOwned then just clears
  // its pointers.
  if (!e->uc_OwnsData || (e->p_Data == nullptr && e->p_Mask == nullptr)) {
    FreeOwned(e);
    return;
  }
  OSLockMutex(&s_RetiredLock);
  bool kept = true;
  if (s_ulRetired == s_ulRetiredCapacity) {
    // The list starts with room for 32 and doubles: 32, 64, 128.
    const uint32_t capacity = s_ulRetiredCapacity == 0 ? 32 : s_ulRetiredCapacity * 2;
    auto* grown = static_cast<RetiredBuffers*>(_MEM_p_Realloc(s_pRetired, capacity * sizeof(RetiredBuffers)));
    // The pointer is replaced only on success, so a failed growth leaves the existing list usable.
    if (grown != nullptr) {
      s_pRetired = grown;
      s_ulRetiredCapacity = capacity;
    } else {
      kept = false;
    }
  }
  if (kept) s_pRetired[s_ulRetired++] = RetiredBuffers{e->p_Data, e->p_Mask};
  // Released before the fallback below, so that waiting for the GPU does not block other users of
  // the list.
  OSUnlockMutex(&s_RetiredLock);
  if (kept) {
    e->p_Data = nullptr;
    e->p_Mask = nullptr;
    return;
  }
  // No room to keep them: the GPU finishes what is queued now, and they go at once.
  GXDrawDone();
  FreeOwned(e);
}

uint8_t* AllocTexture(uint32_t size) {
  // Refuses an empty size and the all-ones value, so callers need only test the pointer.
  if (size == 0 || size == 0xFFFFFFFFu) return nullptr;
  auto* p = static_cast<uint8_t*>(_MEM_p_AllocAlign2(size, 32, "GXI_tex"));
  // The converters skip the padding of partly used tiles; clearing makes those texels 0 rather
  // than leftover memory.
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

// Four 2-bit indices of one byte in reverse order.
uint8_t ReverseIndices(uint8_t b) {
  // S3TC keeps the leftmost texel in the lowest bits, GX in the highest: 0x1B (indices 3, 2, 1, 0
  // from the low end) becomes 0xE4.
  return static_cast<uint8_t>((b & 3) << 6 | ((b >> 2) & 3) << 4 | ((b >> 4) & 3) << 2 | (b >> 6));
}

// RGB565 little-endian in, big-endian out, red scaled by 0.97 and truncated.
void ConvertColour(const uint8_t* in, uint8_t* out) {
  const uint32_t c = host::ByteReader(in, 2).U16();
  // Full red 31 becomes 30.07 and is cut to 30, so white 0xFFFF is written as the bytes F7 FF.
  float r = static_cast<float>(c >> 11) * 0.97f;
  float g = static_cast<float>((c >> 5) & 63);
  float b = static_cast<float>(c & 31);
  const uint32_t ri = r > 31.0f ? 31u : static_cast<uint32_t>(r);
  const uint32_t gi = g > 63.0f ? 63u : static_cast<uint32_t>(g);
  const uint32_t bi = b > 31.0f ? 31u : static_cast<uint32_t>(b);
  const uint32_t o = ri << 11 | gi << 5 | bi;
  out[0] = static_cast<uint8_t>(o >> 8);
  out[1] = static_cast<uint8_t>(o);
}

// A tile is 4x4 texels in 64 bytes: 32 bytes of alpha and red pairs, then 32 of green and blue
// pairs. With w = 8, texel (5, 2) lies in tile 1 with i = 9, so its alpha and red go to bytes 82
// and 83 and its green and blue to 114 and 115.
void ConvertRGBA8(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h) {
  const uint32_t tilesPerRow = (w + 3) / 4;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* t = src + (static_cast<size_t>(y) * w + x) * 4;  // blue, green, red, alpha
      uint8_t* tile = dst + (static_cast<size_t>(y / 4) * tilesPerRow + x / 4) * 64;
      const uint32_t i = (y % 4) * 4 + x % 4;
      tile[2 * i] = t[3];
      tile[2 * i + 1] = t[2];
      tile[32 + 2 * i] = t[1];
      tile[32 + 2 * i + 1] = t[0];
    }
  }
}

// Index data in tiles of tileW x tileH texels, 32 bytes a tile; rowBytes source bytes per tile row.
void ConvertIndexed(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, uint32_t tileW, uint32_t tileH,
                    uint32_t bitsPerTexel) {
  // Source rows are padded to whole bytes only: ten 4-bit texels take 5 bytes.
  const uint32_t stride = (w * bitsPerTexel + 7) / 8;
  const uint32_t tileRowBytes = tileW * bitsPerTexel / 8;
  const uint32_t tilesPerRow = (w + tileW - 1) / tileW;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t tx = 0; tx < tilesPerRow; ++tx) {
      const uint32_t start = tx * tileRowBytes;
      // The last tile of a row may be partly used. For that 5-byte row and 4-byte tile rows, the
      // second tile copies 1 byte and the rest keeps its zeros. The subtraction cannot wrap, as
      // each tile in the row starts inside it.
      const uint32_t n = stride - start < tileRowBytes ? stride - start : tileRowBytes;
      uint8_t* row =
          dst + (static_cast<size_t>(y / tileH) * tilesPerRow + tx) * 32 + (y % tileH) * tileRowBytes;
      std::memcpy(row, src + static_cast<size_t>(y) * stride + start, n);
    }
  }
}

// With mipmaps the filter blends between levels up to the given one; without them the sampler
// stays on level 0 and the bias is ignored.
void InitLod(GXTexObj* obj, bool mipmap, uint8_t levels, float bias) {
  if (mipmap) {
    GXInitTexObjLOD(obj, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, static_cast<float>(levels), bias, GX_TRUE, GX_TRUE,
                    GX_ANISO_1);
  } else {
    GXInitTexObjLOD(obj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  }
}

}  // namespace

// Turns DXT1 blocks into CMPR tiles, which group four 8-byte blocks as 2x2. It returns false
// before writing anything if the source is too short; the destination size is the caller's duty.
bool GXI_Texture_Load_S3TC(const uint8_t* source, uint32_t sourceSize, uint8_t* destination, uint32_t width,
                           uint32_t height) {
  const uint32_t blocksPerRow = width / 4, blockRows = height / 4;
  if (static_cast<uint64_t>(blocksPerRow) * blockRows * 8 > sourceSize) return false;
  const uint32_t tilesPerRow = (width + 7) / 8;
  // Only whole pairs of block columns are written: width 12 has three columns, and the third keeps
  // what the destination held.
  const uint32_t pairs = width / 8;
  for (uint32_t by = 0; by < blockRows; ++by) {
    for (uint32_t bx = 0; bx < pairs * 2; ++bx) {
      const uint8_t* in = source + (static_cast<size_t>(by) * blocksPerRow + bx) * 8;
      // Block (3, 1) falls in tile 1 as sub-block 1 * 2 + 1 = 3, at byte 32 + 24 = 56.
      uint8_t* out = destination + (static_cast<size_t>(by / 2) * tilesPerRow + bx / 2) * 32 +
                     ((by % 2) * 2 + bx % 2) * 8;
      ConvertColour(in, out);
      ConvertColour(in + 2, out + 2);
      for (uint32_t i = 0; i < 4; ++i) out[4 + i] = ReverseIndices(in[4 + i]);
    }
  }
  return true;
}

int32_t GXI_l_Texture_Init(GXInterface*, uint32_t count, uint32_t) {
  // Lets the texture animation code switch frames through GXI_SetAnimatedTexture without calling
  // GX itself.
  TEX_gpfn_SetHardwareFrame = GXI_SetAnimatedTexture;
  // Initialising again drops every texture and palette, so the old tables do not leak.
  GXI_Texture_UnloadAll(nullptr);
  if (count == 0) count = 1;
  auto* table =
      static_cast<GXI_tdst_Texture*>(_MEM_p_AllocAlign2(count * sizeof(GXI_tdst_Texture), 32, "GXI_tex"));
  auto* flags = static_cast<uint32_t*>(_MEM_p_Alloc2((count + 1) * sizeof(uint32_t), "GXI_tex"));
  if (table == nullptr || flags == nullptr) {
    _MEM_Free(table);
    _MEM_Free(flags);
    return 0;
  }
  gs_st_Textures.dst_Textures = table;
  gs_st_Textures.dul_BlendFlags = flags;
  gs_st_Textures.ul_TextureCount = count;
  std::memset(flags, 0, (count + 1) * sizeof(uint32_t));
  // Needs both arrays in place, because ClearEntry writes to the blend flags as well.
  for (uint32_t i = 0; i < count; ++i) ClearEntry(i);
  return 1;
}

int32_t GXI_Texture_Load(GXInterface*, const GXI_tdst_TextureDesc* d, uint32_t index) {
  GXI_tdst_Texture* e = Entry(index);
  if (e == nullptr || d == nullptr) return 0;
  // Must come before ClearEntry, which wipes the pointers and the ownership flag. The old texture
  // is gone even if the new one is then refused.
  RetireOwned(e);
  ClearEntry(index);
  const uint32_t w = d->w_Width, h = d->w_Height;
  if (w == 0 || h == 0 || d->p_Data == nullptr) return 0;
  // Set before any allocation, so that FreeOwned on the failure paths really frees the buffers.
  e->uc_OwnsData = 1;
  e->w_Width = static_cast<uint16_t>(w);
  e->w_Height = static_cast<uint16_t>(h);
  const bool dxt1 = d->uc_SourceFormat == GXI_Cuc_SourceDXT1;
  const uint64_t texels = static_cast<uint64_t>(w) * h;
  uint8_t levels = 0;
  bool mipmap = false;
  if (d->uc_BitsPerPixel == 32 && !dxt1) {
    if (texels * 4 > d->ul_DataSize) return 0;
    e->p_Data = AllocTexture(GXGetTexBufferSize(e->w_Width, e->w_Height, GX_TF_RGBA8, GX_FALSE, 0));
    if (e->p_Data == nullptr) return 0;
    ConvertRGBA8(d->p_Data, e->p_Data, w, h);
    e->ul_Format = GX_TF_RGBA8;
  } else if (dxt1) {
    if (d->uc_MipmapLevels != 0 && d->f_LodBias >= -1.5f && !g_bForceNoMipMap) {
      uint8_t fit = 0;
      // Counts the halvings while both sides exceed 16: 128x64 goes to 64x32 and 32x16, so at most
      // 2 extra levels are used, whatever the descriptor asks for.
      for (uint32_t sw = w, sh = h; sw > 16 && sh > 16; sw /= 2, sh /= 2) ++fit;
      levels = d->uc_MipmapLevels < fit ? d->uc_MipmapLevels : fit;
    }
    mipmap = levels != 0;
    // Level 0 and the mask must be in the data before anything is allocated for them.
    const uint64_t level0 = static_cast<uint64_t>(w / 4) * (h / 4) * 8;
    if (level0 > d->ul_DataSize || (d->p_Mask != nullptr && level0 > d->ul_MaskSize)) return 0;
    const uint32_t size = GXGetTexBufferSize(e->w_Width, e->w_Height, GX_TF_CMPR, mipmap, levels);
    e->p_Data = AllocTexture(size);
    if (e->p_Data == nullptr) return 0;
    uint64_t srcAt = 0, dstAt = 0;
    for (uint32_t level = 0, lw = w, lh = h; level <= levels && lw != 0 && lh != 0;
         ++level, lw /= 2, lh /= 2) {
      // Both offsets advance by the level's GX size, so the source levels must lie at that
      // spacing: 2048 bytes for 64x64, then 512 for 32x32.
      const uint32_t step =
          GXGetTexBufferSize(static_cast<uint16_t>(lw), static_cast<uint16_t>(lh), GX_TF_CMPR, GX_FALSE, 0);
      // The offset is tested first because the remaining size is an unsigned subtraction that
      // would wrap. The second test keeps the level inside the buffer.
      if (srcAt > d->ul_DataSize || dstAt + step > size ||
          !GXI_Texture_Load_S3TC(d->p_Data + srcAt, static_cast<uint32_t>(d->ul_DataSize - srcAt),
                                 e->p_Data + dstAt, lw, lh)) {
        // Freed directly rather than retired: no draw has used these buffers yet.
        FreeOwned(e);
        ClearEntry(index);
        return 0;
      }
      srcAt += step;
      dstAt += step;
    }
    if (d->p_Mask != nullptr) {
      // The mask has the size of level 0 and no mipmaps of its own.
      e->p_Mask = AllocTexture(GXGetTexBufferSize(e->w_Width, e->w_Height, GX_TF_CMPR, GX_FALSE, 0));
      if (e->p_Mask == nullptr || !GXI_Texture_Load_S3TC(d->p_Mask, d->ul_MaskSize, e->p_Mask, w, h)) {
        FreeOwned(e);
        ClearEntry(index);
        return 0;
      }
      DCFlushRange(e->p_Mask, GXGetTexBufferSize(e->w_Width, e->w_Height, GX_TF_CMPR, GX_FALSE, 0));
    }
    DCFlushRange(e->p_Data, size);
    e->ul_Format = GX_TF_CMPR;
  } else if (d->uc_BitsPerPixel == 4 || d->uc_BitsPerPixel == 8) {
    const bool c4 = d->uc_BitsPerPixel == 4;
    const uint64_t stride = c4 ? (w + 1) / 2 : w;
    if (stride * h > d->ul_DataSize) return 0;
    const uint32_t fmt = c4 ? GX_TF_C4 : GX_TF_C8;
    const uint32_t size = GXGetTexBufferSize(e->w_Width, e->w_Height, fmt, GX_FALSE, 0);
    e->p_Data = AllocTexture(size);
    if (e->p_Data == nullptr) return 0;
    // Both index formats fill 32-byte tiles: 8x8 texels at 4 bits, 8x4 at 8 bits.
    ConvertIndexed(d->p_Data, e->p_Data, w, h, 8, c4 ? 8 : 4, c4 ? 4 : 8);
    DCFlushRange(e->p_Data, size);
    e->ul_Format = c4 ? 0 : 1;
    e->ul_CIFormat = fmt;
    return 1;  // the texture object comes with the palette
  } else {
    // An unknown depth is damaged data: refused rather than resetting the console.
    ClearEntry(index);
    return 0;
  }
  if (e->ul_Format == GX_TF_RGBA8)
    DCFlushRange(e->p_Data, GXGetTexBufferSize(e->w_Width, e->w_Height, GX_TF_RGBA8, GX_FALSE, 0));
  e->uc_Mipmap = mipmap ? 1 : 0;
  GXInitTexObj(&e->st_TexObj, e->p_Data, e->w_Width, e->w_Height, static_cast<GXTexFmt>(e->ul_Format),
               GX_CLAMP, GX_CLAMP, mipmap ? GX_TRUE : GX_FALSE);
  InitLod(&e->st_TexObj, mipmap, levels, d->f_LodBias);
  if (e->p_Mask != nullptr) {
    GXInitTexObj(&e->st_MaskObj, e->p_Mask, e->w_Width, e->w_Height, static_cast<GXTexFmt>(e->ul_Format),
                 GX_CLAMP, GX_CLAMP, GX_FALSE);
    InitLod(&e->st_MaskObj, false, 0, 0.0f);
  }
  // Reports the number of levels used back through the const pointer, so the descriptor must be a
  // writable object. Indexed textures return earlier and leave it alone.
  const_cast<GXI_tdst_TextureDesc*>(d)->uc_MipmapLevels = levels;
  return 1;
}

void GXI_Texture_Unload(GXInterface*, uint32_t index) {
  GXI_tdst_Texture* e = Entry(index);
  if (e == nullptr) return;
  // Retires before clearing, for the same reason as in GXI_Texture_Load.
  RetireOwned(e);
  ClearEntry(index);
}

// Take the mark before waiting for a draw done: buffers retired during the wait lie behind it and
// survive the matching GXI_Texture_FreeRetired.
uint32_t GXI_Texture_RetiredMark() {
  OSLockMutex(&s_RetiredLock);
  const uint32_t mark = s_ulRetired;
  OSUnlockMutex(&s_RetiredLock);
  return mark;
}

// Frees the first `mark` pairs and moves the rest to the front: with mark 3 and five pairs, two
// remain. Freeing shifts the positions, so an older mark no longer names the same buffers.
void GXI_Texture_FreeRetired(uint32_t mark) {
  OSLockMutex(&s_RetiredLock);
  // The clamp lets 0xFFFFFFFF mean everything.
  const uint32_t n = mark < s_ulRetired ? mark : s_ulRetired;
  for (uint32_t i = 0; i < n; ++i) {
    _MEM_Free(s_pRetired[i].p_Data);
    _MEM_Free(s_pRetired[i].p_Mask);
  }
  if (n != 0) std::memmove(s_pRetired, s_pRetired + n, (s_ulRetired - n) * sizeof(RetiredBuffers));
  s_ulRetired -= n;
  if (s_ulRetired == 0) {
    _MEM_Free(s_pRetired);
    s_pRetired = nullptr;
    s_ulRetiredCapacity = 0;
  }
  OSUnlockMutex(&s_RetiredLock);
}

void GXI_Texture_UnloadAll(GXInterface*) {
  // Once the GPU has finished, nothing reads the buffers any more, so the retired list and the
  // entries can be freed directly.
  GXDrawDone();
  GXI_Texture_FreeRetired(0xFFFFFFFFu);
  // The entries' buffers go before the table that holds their pointers. Borrowed data is skipped
  // and freed through its owner.
  for (uint32_t i = gs_st_Textures.ul_TextureCount; i-- > 0;) FreeOwned(&gs_st_Textures.dst_Textures[i]);
  for (uint32_t i = gs_st_Textures.ul_PaletteCount; i-- > 0;)
    _MEM_Free(gs_st_Textures.dst_Palettes[i].p_Data);
  _MEM_Free(gs_st_Textures.dst_Textures);
  _MEM_Free(gs_st_Textures.dst_Palettes);
  _MEM_Free(gs_st_Textures.dul_BlendFlags);
  // Zero counts make later lookups fail instead of reaching the freed tables.
  gs_st_Textures = {};
}

// Converts `count` four-byte colours into a TLUT, growing the table if needed. It does not choose
// a TLUT name; GXI_Palette_Load does that.
int32_t GXI_Palette_LoadData(const GXI_tdst_Palette* palette, uint32_t index, uint32_t count) {
  if (palette == nullptr || palette->p_Colours == nullptr || count > palette->ul_ColourCount || count == 0)
    return 0;
  if (index >= gs_st_Textures.ul_PaletteCount) {
    // The first palette makes room for 256 when its index fits; otherwise the table ends 16 past
    // the index, so index 300 gives 316 entries. Growth moves the table, so pointers to entries do
    // not outlast this call.
    const uint32_t grown = gs_st_Textures.ul_PaletteCount == 0 && index < 256 ? 256 : index + 16;
    auto* table =
        static_cast<GXI_tdst_PaletteEntry*>(_MEM_p_Alloc2(grown * sizeof(GXI_tdst_PaletteEntry), "GXI_pal"));
    if (table == nullptr) return 0;
    std::memset(table, 0, grown * sizeof(GXI_tdst_PaletteEntry));
    if (gs_st_Textures.dst_Palettes != nullptr) {
      std::memcpy(table, gs_st_Textures.dst_Palettes,
                  gs_st_Textures.ul_PaletteCount * sizeof(GXI_tdst_PaletteEntry));
    }
    // Only the old table is freed; the copied entries still own their colour data.
    _MEM_Free(gs_st_Textures.dst_Palettes);
    gs_st_Textures.dst_Palettes = table;
    gs_st_Textures.ul_PaletteCount = grown;
  }
  GXI_tdst_PaletteEntry* p = &gs_st_Textures.dst_Palettes[index];
  g_palFormat = (palette->ul_Flags & 2) ? GX_TL_RGB5A3 : GX_TL_RGB565;
  _MEM_Free(p->p_Data);
  p->p_Data = static_cast<uint8_t*>(_MEM_p_AllocAlign2(count * 2, 32, "GXI_pal"));
  // A failed allocation leaves p_Data null, and GXI_Set_Texture_Palette then refuses this palette.
  if (p->p_Data == nullptr) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* c = palette->p_Colours + 4 * i;
    uint32_t v;
    if (g_palFormat == GX_TL_RGB5A3) {
      // Three bits of alpha leave the top bit clear, which in RGB5A3 selects 4-bit colours with
      // alpha: bytes 10 20 30 FF (hex) give 0x7321.
      v = static_cast<uint32_t>((c[3] >> 5) << 12 | (c[2] >> 4) << 8 | (c[1] >> 4) << 4 | c[0] >> 4);
    } else {
      v = static_cast<uint32_t>((c[1] >> 3) << 11 | (c[2] >> 2) << 5 | c[3] >> 3);
    }
    // Written high byte first, as GX reads TLUT entries, whatever the byte order of the CPU.
    p->p_Data[2 * i] = static_cast<uint8_t>(v >> 8);
    p->p_Data[2 * i + 1] = static_cast<uint8_t>(v);
  }
  DCFlushRange(p->p_Data, count * 2);
  GXInitTlutObj(&p->st_Tlut, p->p_Data, static_cast<GXTlutFmt>(g_palFormat), static_cast<uint16_t>(count));
  return 1;
}

int32_t GXI_Palette_Load(GXInterface*, const GXI_tdst_Palette* palette, uint32_t index) {
  if (palette == nullptr) return 0;
  const bool small = (palette->ul_Flags & 1) != 0;
  if (!GXI_Palette_LoadData(palette, index, small ? 16 : 256)) return 0;
  uint32_t name;
  if (small) {
    // The counter moves before use, so the first four small palettes get names 17, 18, 19 and 16
    // and the fifth gets 17 again. A name therefore does not identify one palette.
    s_ulBigTlutName = (s_ulBigTlutName + 1) % 4;
    name = GX_BIGTLUT0 + s_ulBigTlutName;
  } else {
    s_ulSmallTlutName = (s_ulSmallTlutName + 1) % 16;
    name = s_ulSmallTlutName;
  }
  gs_st_Textures.dst_Palettes[index].ul_Name = name;
  return 1;
}

void GXI_Palette_Unload(GXInterface*, uint32_t index) {
  if (index >= gs_st_Textures.ul_PaletteCount) return;
  _MEM_Free(gs_st_Textures.dst_Palettes[index].p_Data);
  // The slot stays in the table, but its null p_Data makes GXI_Set_Texture_Palette refuse it.
  std::memset(&gs_st_Textures.dst_Palettes[index], 0, sizeof(GXI_tdst_PaletteEntry));
}

// Builds a texture object from the index data of one entry and a palette. The data comes from
// `source`, or from `alternate` unless that is -1, and the result goes into `texture`, which may
// be the same entry. Unsuitable arguments leave everything unchanged.
void GXI_Set_Texture_Palette(GXInterface*, int32_t texture, int32_t source, int32_t palette,
                             int32_t alternate) {
  if (palette < 0 || static_cast<uint32_t>(palette) >= gs_st_Textures.ul_PaletteCount) return;
  const int32_t from = alternate == -1 ? source : alternate;
  if (texture < 0 || from < 0) return;
  GXI_tdst_Texture* e = Entry(static_cast<uint32_t>(texture));
  GXI_tdst_Texture* s = Entry(static_cast<uint32_t>(from));
  const GXI_tdst_PaletteEntry& p = gs_st_Textures.dst_Palettes[palette];
  if (e == nullptr || s == nullptr || p.p_Data == nullptr) return;
  // The source's index format decides how the data is read; only index data can take a palette.
  if (s->ul_CIFormat != GX_TF_C4 && s->ul_CIFormat != GX_TF_C8) return;
  uint8_t* data = s->p_Data != nullptr ? s->p_Data : static_cast<uint8_t*>(GXGetTexObjData(&s->st_TexObj));
  if (data == nullptr) return;
  // Only the entry that loaded a buffer frees it: taking over another entry's data drops this one's own.
  if (e != s && e->uc_OwnsData && e->p_Data != data) FreeOwned(e);
  // From here the entry borrows its data, which lasts only as long as the owner keeps it. An entry
  // that uses its own data keeps its ownership flag.
  if (e != s) e->uc_OwnsData = 0;
  e->p_Data = data;
  e->w_Width = s->w_Width;
  e->w_Height = s->w_Height;
  e->ul_CIFormat = s->ul_CIFormat;
  e->ul_WrapS = s->ul_WrapS;
  e->ul_WrapT = s->ul_WrapT;
  e->l_Palette = palette;
  e->ul_Format = 15;
  e->uc_Mipmap = 0;
  gs_st_Textures.dul_BlendFlags[texture] = 0;
  // Takes the palette's ul_Name, which GXI_Palette_Load must have assigned beforehand.
  GXInitTexObjCI(&e->st_TexObj, data, e->w_Width, e->w_Height, static_cast<GXCITexFmt>(e->ul_CIFormat),
                 static_cast<GXTexWrapMode>(e->ul_WrapS), static_cast<GXTexWrapMode>(e->ul_WrapT), GX_FALSE,
                 p.ul_Name);
  GXInitTexObjLOD(&e->st_TexObj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

void GXI_SetAnimatedTexture(int32_t destination, int32_t source) {
  if (destination < 0 || source < 0) return;
  GXI_tdst_Texture* d = Entry(static_cast<uint32_t>(destination));
  GXI_tdst_Texture* s = Entry(static_cast<uint32_t>(source));
  if (d == nullptr || s == nullptr) return;
  if (d->p_Data == nullptr) {
    // Host: an animated texture's own index is never loaded, only its frames are, so its entry has no
    // texture object to point at a frame's data: it takes the frame's whole entry (format, size, palette)
    // without owning the data, and follows the next frames' data from then on.
    if (s->p_Data == nullptr) return;
    *d = *s;
    d->uc_OwnsData = 0;
    return;
  }
  // Only the image address changes; size, format and filter stay those of the destination, so the
  // frames must match it.
  GXInitTexObjData(&d->st_TexObj, s->p_Data);
  if (d->p_Mask != nullptr) GXInitTexObjData(&d->st_MaskObj, s->p_Mask);
}

namespace {

// 1024 is the largest texture side GX supports.
uint16_t Clamp16(uint32_t v) { return static_cast<uint16_t>(v > 1024 ? 1024 : v); }

uint8_t* AllocTlut(uint32_t entries) {
  auto* p = static_cast<uint8_t*>(_MEM_p_AllocAlign2(entries * 2, 32, "GXI_tlut"));
  if (p != nullptr) std::memset(p, 0, entries * 2);
  return p;
}

// A palette of `entries` colours and a texture of `size` bytes, both or neither (false: none is kept).
bool AllocPaletted(uint8_t*& tlut, uint8_t*& data, uint32_t entries, uint32_t size) {
  tlut = AllocTlut(entries);
  data = AllocTexture(size);
  if (tlut != nullptr && data != nullptr) return true;
  _MEM_Free(tlut);
  _MEM_Free(data);
  tlut = data = nullptr;
  return false;
}

void Put16(uint8_t* at, uint32_t v) { host::ByteWriter(at, 2).U16BE(static_cast<uint16_t>(v)); }

// The eight 2-bit fields of a 16-bit value in reverse order.
uint32_t ReverseFields16(uint32_t v) {
  uint32_t r = 0;
  for (uint32_t i = 0; i < 8; ++i) r |= ((v >> (2 * i)) & 3) << (2 * (7 - i));
  return r;
}

}  // namespace

GXITexture::GXITexture(uint32_t width, uint32_t height, const uint8_t* data, uint32_t dataSize,
                       uint32_t format, const uint8_t* palette) {
  const uint16_t w = Clamp16(width), h = Clamp16(height);
  // Sizes above 1024 are refused here, because cutting them would no longer match the row length
  // of the data. The other constructors have no source data and accept the clamped size.
  if (w == 0 || h == 0 || data == nullptr || w != width || h != height) return;
  if (format == Cul_FormatDXT1) {
    const uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
    if (static_cast<uint64_t>(bw) * bh * 8 > dataSize) return;
    const uint32_t size = GXGetTexBufferSize(w, h, GX_TF_CMPR, GX_FALSE, 0);
    p_Data = AllocTexture(size);
    if (p_Data == nullptr) return;
    const uint32_t tilesPerRow = (w + 7) / 8;
    for (uint32_t by = 0; by < bh; ++by) {
      for (uint32_t bx = 0; bx < bw; ++bx) {
        const uint8_t* in = data + (static_cast<size_t>(by) * bw + bx) * 8;
        uint8_t* out =
            p_Data + (static_cast<size_t>(by / 2) * tilesPerRow + bx / 2) * 32 + ((by % 2) * 2 + bx % 2) * 8;
        // The two colours are copied as they are, so they must already be big-endian, unlike the
        // input of GXI_Texture_Load_S3TC.
        std::memcpy(out, in, 4);
        host::ByteReader indices(in + 4, 4, host::Endian::kBig);
        // Reversing all 16 bits' fields also swaps the bytes, so each pair of index rows is
        // expected in swapped order in the source.
        Put16(out + 4, ReverseFields16(indices.U16()));
        Put16(out + 6, ReverseFields16(indices.U16()));
      }
    }
    DCFlushRange(p_Data, size);
    GXInitTexObj(&st_TexObj, p_Data, w, h, GX_TF_CMPR, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&st_TexObj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  } else if (format == Cul_FormatIndexed8) {
    // The palette's length is not passed: the caller must supply 256 colours of 4 bytes, 1024
    // bytes in all.
    if (palette == nullptr || static_cast<uint64_t>(w) * h > dataSize) return;
    const uint32_t size = GXGetTexBufferSize(w, h, GX_TF_C8, GX_FALSE, 0);
    if (!AllocPaletted(p_TlutData, p_Data, 256, size)) return;
    for (uint32_t i = 0; i < 256; ++i) {
      const uint8_t* c = palette + 4 * i;  // red, green, blue, alpha
      Put16(p_TlutData + 2 * i,
            static_cast<uint32_t>((c[3] >> 5) << 12 | (c[0] >> 4) << 8 | (c[1] >> 4) << 4 | c[2] >> 4));
    }
    DCFlushRange(p_TlutData, 512);
    GXInitTlutObj(&st_Tlut, p_TlutData, GX_TL_RGB5A3, 256);
    ConvertIndexed(data, p_Data, w, h, 8, 4, 8);
    DCFlushRange(p_Data, size);
    GXInitTexObjCI(&st_TexObj, p_Data, w, h, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 0);
    GXInitTexObjLOD(&st_TexObj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  }
}

// Makes a 4-bit indexed texture with a grey ramp as its palette. CopyFromFB writes 4-bit
// intensities in the same 8x8 tile layout, so each copied intensity then serves as an index into
// the ramp.
GXITexture::GXITexture(uint32_t width, uint32_t height) {
  const uint16_t w = Clamp16(width), h = Clamp16(height);
  if (w == 0 || h == 0) return;
  const uint32_t size = GXGetTexBufferSize(w, h, GX_TF_C4, GX_FALSE, 0);
  if (!AllocPaletted(p_TlutData, p_Data, 16, size)) return;
  for (uint32_t k = 0; k < 16; ++k) {
    // Entries 0 and 1 are both 0, 14 and 15 both 255, and those between rise evenly: k = 7 gives
    // 255 * 6 / 13 = 117.
    const uint32_t grey = k == 0 ? 0 : k == 15 ? 255 : 255 * (k - 1) / 13;
    // Alpha and intensity get the same value, so dark texels are also transparent.
    Put16(p_TlutData + 2 * k, grey << 8 | grey);
  }
  DCFlushRange(p_TlutData, 32);
  GXInitTlutObj(&st_Tlut, p_TlutData, GX_TL_IA8, 16);
  GXInitTexObjCI(&st_TexObj, p_Data, w, h, GX_TF_C4, GX_CLAMP, GX_CLAMP, GX_FALSE, 0);
}

// The unnamed bool only selects this overload, which makes an RGBA8 texture without a palette.
GXITexture::GXITexture(uint32_t width, uint32_t height, bool) {
  const uint16_t w = Clamp16(width), h = Clamp16(height);
  if (w == 0 || h == 0) return;
  const uint32_t size = GXGetTexBufferSize(w, h, GX_TF_RGBA8, GX_FALSE, 0);
  p_Data = AllocTexture(size);
  if (p_Data == nullptr) return;
  GXInitTexObj(&st_TexObj, p_Data, w, h, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
}

GXITexture::~GXITexture() {
  // A copy from the frame into it is written before its memory goes.
  if (p_Data != nullptr)
    GXHostReleaseMemory(p_Data,
                        GXGetTexBufferSize(st_TexObj.width, st_TexObj.height, GX_TF_RGBA8, GX_FALSE, 0));
  _MEM_Free(p_TlutData);
  _MEM_Free(p_Data);
}

void GXITexture::Apply() {
  if (p_Data == nullptr) return;
  // The constructors give their indexed textures TLUT name 0, so the palette goes to GX_TLUT0.
  // Palettes from GXI_Palette_Load can be given that slot too, and this load replaces its
  // contents.
  if (p_TlutData != nullptr) GXLoadTlut(&st_Tlut, GX_TLUT0);
  GXLoadTexObj(&st_TexObj, GX_TEXMAP0);
}

void GXITexture::CopyFromFB() {
  if (p_Data == nullptr) return;
  GXSetTexCopySrc(0, 0, st_TexObj.width, st_TexObj.height);
  GXSetTexCopyDst(st_TexObj.width, st_TexObj.height, GX_TF_I4, GX_FALSE);
  // GX_TRUE also clears the copied area of the frame buffer, so the picture must be drawn again if
  // it is still needed.
  GXCopyTex(p_Data, GX_TRUE);
  // Holds back later drawing until the pixel pipeline has finished the copy.
  GXPixModeSync();
}

// Overwrites the texels of a loaded RGBA8 entry in place, so the buffer and its address stay the
// same. Returns false, changing nothing, for another format or too little data.
bool GXI_ReloadTexture(const uint8_t* data, uint32_t size, uint32_t index) {
  GXI_tdst_Texture* e = Entry(index);
  if (e == nullptr || data == nullptr || e->p_Data == nullptr || e->ul_Format != GX_TF_RGBA8) return false;
  const uint32_t w = e->w_Width, h = e->w_Height;
  if (static_cast<uint64_t>(w) * h * 4 > size) return false;
  const uint32_t tilesPerRow = (w + 3) / 4;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* t = data + (static_cast<size_t>(y) * w + x) * 4;
      uint8_t* tile = e->p_Data + (static_cast<size_t>(y / 4) * tilesPerRow + x / 4) * 64;
      const uint32_t i = (y % 4) * 4 + x % 4;
      // The source order here is alpha, red, green, blue, the reverse of what ConvertRGBA8 takes.
      tile[2 * i] = t[0];
      tile[2 * i + 1] = t[1];
      tile[32 + 2 * i] = t[2];
      tile[32 + 2 * i + 1] = t[3];
    }
  }
  DCFlushRange(e->p_Data, GXGetTexBufferSize(e->w_Width, e->w_Height, GX_TF_RGBA8, e->uc_Mipmap, 0));
  GXInitTexObjData(&e->st_TexObj, e->p_Data);
  return true;
}

// Replaces the indices of an 8-bit entry and leaves its palette alone; 4-bit entries are refused.
// Entries that borrow this buffer show the new indices too.
bool GXI_ReloadTexture2(const uint8_t* data, uint32_t size, uint32_t index) {
  GXI_tdst_Texture* e = Entry(index);
  if (e == nullptr || data == nullptr || e->p_Data == nullptr || e->ul_CIFormat != GX_TF_C8) return false;
  if (static_cast<uint64_t>(e->w_Width) * e->w_Height > size) return false;
  ConvertIndexed(data, e->p_Data, e->w_Width, e->w_Height, 8, 4, 8);
  DCFlushRange(e->p_Data, GXGetTexBufferSize(e->w_Width, e->w_Height, GX_TF_C8, GX_FALSE, 0));
  GXInitTexObjData(&e->st_TexObj, e->p_Data);
  return true;
}
