#include "graphics/kit/TEXworld.h"

#include <cstring>

#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/MATSprite.h"
#include "graphics/kit/STRfont.h"
#include "graphics/kit/TEXanim.h"
#include "graphics/kit/TEXdevice.h"
#include "graphics/kit/TEXfile.h"
#include "graphics/kit/TEXhardwareload.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/kit/TEXmanager.h"
#include "graphics/kit/TEXprocedural.h"

namespace {

// Widens a raw picture with palette (4 or 8 bits) to 32-bit words through its palette.
void WidenRawPalette(TEX_tdst_File_Desc_* d, const TEX_tdst_Palette_* palette) {
  if (d->p_Bitmap == nullptr || palette == nullptr || palette->pul_Color == nullptr) return;
  const uint32_t count = static_cast<uint32_t>(d->uw_Width) * d->uw_Height;
  const uint32_t colours = (palette->uc_Flags & TEX_Cuc_Pal_16From48) != 0 ? 16 : 256;
  // The depth decision has already set the depth the display gets (32): the raw picture's own depth is
  // told by its size, a byte a pixel or half of one (a 4-bit picture holds fewer bytes than pixels).
  if (count == 0 || d->ul_BitmapSize >= count * 4u || d->ul_BitmapSize < (count + 1) / 2) return;
  const bool four = d->ul_BitmapSize < count;
  auto* out = static_cast<uint32_t*>(_MEM_p_Alloc2(count * 4u, nullptr));
  if (out == nullptr) return;
  const auto* src = static_cast<const uint8_t*>(d->p_Bitmap);
  if (four)
    TEX_Convert_4To32(out, src, palette->pul_Color, colours, count);
  else
    TEX_Convert_8To32(out, src, palette->pul_Color, colours, count);
  _MEM_Free(d->p_Bitmap);
  d->p_Bitmap = out;
  d->ul_BitmapSize = count * 4u;
  d->uc_BPP = 32;
}

// The walk of one load: the descriptions, indexed by texture-list index as the depth decision reads them,
// and the textures still to load.
struct WorldWalk {
  TEX_tdst_Manager_* manager;
  TEX_tdst_File_Desc_* descs;
  int32_t* pending;
  uint32_t count;

  // A texture that the walk needs and that is not loaded joins the pending list once; the walk reaches it
  // in the same call.
  void Append(int32_t index) {
    if (index < 0 || index >= TEX_Cl_MaxTextures || count >= static_cast<uint32_t>(TEX_Cl_MaxTextures))
      return;
    const TEX_tdst_Data_* t = TEX_List_GetTexture(index);
    if (t == nullptr || (t->ul_State & TEX_Cul_State_Loaded) != 0) return;
    for (uint32_t k = 0; k < count; ++k)
      if (pending[k] == index) return;
    pending[count++] = index;
  }
};

// An animated texture: its frames are textures of their own, loaded in this walk; the animated record is
// never sent.
void AddAnimatedFrames(WorldWalk& w, int32_t index, TEX_tdst_Data_* record, TEX_tdst_File_Desc_* d) {
  auto* frames = static_cast<TEX_tdst_File_AnimFrame_*>(d->st_Tex.p_KindData);
  const uint8_t n = frames != nullptr ? static_cast<uint8_t>(d->st_Tex.ul_FontDesc) : 0;
  d->st_Tex.p_KindData = nullptr;
  record->uw_Flags |= TEX_Cuw_DF_Animated;
  d->uw_DescFlags |= TEX_Cuw_DF_NotLoadedAlone;
  if (TEX_pst_Anim_Add(static_cast<int16_t>(index), n, static_cast<uint16_t>(d->st_Tex.ul_Magic0), frames) !=
      nullptr) {
    for (uint8_t f = 0; f < n; ++f) {
      const int16_t frame = TEX_w_List_AddTexture(frames[f].ul_Key, 0, 0);
      TEX_List_AddRefTexture(frame);
      frames[f].w_Index = frame;
      w.Append(frame);
    }
    if (n != 0) record->w_Raw = frames[0].w_Index;
  }
  TEX_List_SetTextureLoaded(index);
}

// A palettised texture is paired with the texture that carries its pixels; a palette record paired with a
// raw picture takes the raw picture's pixels, and a font's picture takes this texture as its alternative key.
void PairPalettised(WorldWalk& w, int32_t index, TEX_tdst_Data_* record, TEX_tdst_File_Desc_* d) {
  const bool otxPalettised = d->st_Tex.uc_Type == TEX_FP_OtxFile &&
                             (d->st_Tex.uc_Format == TEX_FF_8 || d->st_Tex.uc_Format == TEX_FF_4);
  if (d->st_Tex.uc_Type != TEX_FP_RawPal && !otxPalettised) return;
  const int16_t carrier = TEX_w_Manager_ChooseGoodInTex(w.manager, d, static_cast<int16_t>(index));
  if (d->st_Tex.uc_Type != TEX_FP_RawPal || carrier < 0 ||
      (d->ul_PairFlags & TEX_Cul_Pair_PaletteAndRaw) == 0)
    return;
  TEX_tdst_Data_* raw = TEX_List_GetTexture(carrier);
  // The raw picture's content read relies on its description (size and depth): read first.
  TEX_tdst_File_Desc_ pixels = {};
  if (raw == nullptr || TEX_l_File_GetInfo(raw->ul_Key, &pixels, 0) == 0 ||
      TEX_l_File_GetContent(raw->ul_Key, &pixels) == 0) {
    TEX_File_FreeDescription(&pixels);
    return;
  }
  if ((pixels.st_Tex.uw_Flags & TEX_Cuw_TF_Font) != 0) STR_FontAddAlternativeKey(raw->ul_Key, record->ul_Key);
  _MEM_Free(d->p_Bitmap);
  d->p_Bitmap = pixels.p_Bitmap;
  d->ul_BitmapSize = pixels.ul_BitmapSize;
  d->uw_Width = pixels.uw_Width;
  d->uw_Height = pixels.uw_Height;
  d->uc_BPP = pixels.uc_BPP;
  pixels.p_Bitmap = nullptr;
  TEX_File_FreeDescription(&pixels);
}

// 1. Descriptions, each kind registered where it belongs, and pairing.
void DescribePending(WorldWalk& w) {
  for (uint32_t i = 0; i < w.count; ++i) {
    const int32_t index = w.pending[i];
    TEX_tdst_Data_* record = TEX_List_GetTexture(index);
    TEX_tdst_File_Desc_* d = &w.descs[index];
    if (record == nullptr || TEX_l_File_GetInfo(record->ul_Key, d, 0) == 0) {
      w.pending[i] = -1;
      continue;
    }
    if (d->st_Tex.uc_Type == TEX_FP_SpriteGen) {
      // The record points at its generator and is never sent itself; the sprites' texture loads instead.
      auto* generator = static_cast<MAT_tdst_SpriteGen_*>(d->st_Tex.p_KindData);
      record->uw_Flags |= TEX_Cuw_DF_SpriteGen;
      record->p_Data = generator;
      d->uw_DescFlags |= TEX_Cuw_DF_NotLoadedAlone;
      if (generator != nullptr) w.Append(generator->w_TextureId);
      TEX_List_SetTextureLoaded(index);
      continue;
    }
    if (d->st_Tex.uc_Type == TEX_FP_Procedural) {
      // Its generator owns the pixels, at the size the file gives.
      record->w_Palette = static_cast<int16_t>(d->uw_Width);
      record->w_Raw = static_cast<int16_t>(d->uw_Height);
      TEX_Procedural_Add(static_cast<int16_t>(index), d->st_Tex.ul_FontDesc,
                         static_cast<uint16_t>(d->st_Tex.ul_Magic0), d->st_Tex.p_KindData);
      d->st_Tex.p_KindData = nullptr;
    } else if (d->st_Tex.uc_Type == TEX_FP_Animated) {
      AddAnimatedFrames(w, index, record, d);
      continue;
    }
    if ((w.manager->ul_Flags & TEX_Cul_Mgr_Mipmaps) == 0)
      d->st_Tex.uw_Flags &= static_cast<uint16_t>(~TEX_Cuw_TF_Mipmap);
    PairPalettised(w, index, record, d);
  }
}

// 2. Palette files, to the display: the indices of the palettes not loaded yet, then each one's file.
uint32_t LoadPaletteFiles(const TEX_tdst_Manager_* manager, int32_t* palettes) {
  TEX_tdst_Iterator_ it;
  TEX_List_StartEnumeratingNonLoadedPalettes(&it);
  uint32_t paletteCount = 0;
  while (TEX_tdst_Palette_* p = TEX_List_GetNextNonLoadedPalette(&it))
    if (paletteCount < static_cast<uint32_t>(TEX_Cl_MaxPalettes)) palettes[paletteCount++] = p->w_Index;
  const int32_t swap = (manager->ul_Flags & TEX_Cul_Mgr_SwapRB) != 0 ? 1 : 0;
  for (uint32_t i = 0; i < paletteCount; ++i) {
    TEX_tdst_Palette_* p = TEX_List_GetPalette(palettes[i]);
    if (p == nullptr || TEX_File_LoadPalette(p, swap) == 0) continue;
    TEX_List_SetPaletteLoaded(palettes[i]);
  }
  return paletteCount;
}

// 4. Raw pictures with palettes widened where the decision asks 32 bits, then the hardware load.
void SendTextures(GDInterface* display, const WorldWalk& w) {
  for (uint32_t i = 0; i < w.count; ++i) {
    const int32_t index = w.pending[i];
    if (index < 0) continue;
    TEX_tdst_Data_* record = TEX_List_GetTexture(index);
    TEX_tdst_File_Desc_* d = &w.descs[index];
    if (record == nullptr || (d->uw_DescFlags & TEX_Cuw_DF_NotLoadedAlone) != 0) continue;
    if (display != nullptr) {
      if ((d->st_Tex.uw_Flags & TEX_Cuw_TF_Store) != 0)
        ++display->ul_LoadedTextureCount2;
      else
        ++display->ul_LoadedTextureCount;
    }
    if (d->st_Tex.uc_Type == TEX_FP_RawPal) {
      if (d->p_Bitmap == nullptr) continue;
      WidenRawPalette(d, TEX_List_GetPalette(record->w_Palette));
    }
    TEX_Hardware_Load(display, record, d, index);
    TEX_List_SetTextureLoaded(index);
  }
}

// 5. Palettes to the display, and palettised textures bound to theirs.
void SendPalettes(GDInterface* display, const WorldWalk& w, const int32_t* palettes, uint32_t paletteCount) {
  for (uint32_t i = 0; i < paletteCount; ++i) {
    TEX_tdst_Palette_* p = TEX_List_GetPalette(palettes[i]);
    if (p == nullptr || p->pul_Color == nullptr) continue;
    if (display != nullptr) display->LoadPalette(p, static_cast<uint32_t>(palettes[i]));
    TEX_List_SetPaletteHWLoaded(palettes[i]);
  }
  for (uint32_t i = 0; i < w.count; ++i) {
    const int32_t index = w.pending[i];
    if (index < 0 || display == nullptr) continue;
    TEX_tdst_Data_* record = TEX_List_GetTexture(index);
    if (record == nullptr || w.descs[index].st_Tex.uc_Type != TEX_FP_OtxFile || record->w_Palette < 0 ||
        (w.descs[index].ul_PairFlags & TEX_Cul_Pair_Widen) != 0)
      continue;
    display->SetTexturePalette(static_cast<uint32_t>(index), static_cast<uint32_t>(index),
                               static_cast<uint32_t>(record->w_Palette), 0xFFFFFFFFu);
  }
}

// 6. Each animated texture shows its first frame, now in the display, until its first change.
void ShowFirstFrames(const WorldWalk& w) {
  if (TEX_gpfn_SetHardwareFrame == nullptr) return;
  for (uint32_t i = 0; i < w.count; ++i) {
    const TEX_tdst_Data_* record = w.pending[i] < 0 ? nullptr : TEX_List_GetTexture(w.pending[i]);
    if (record != nullptr && (record->uw_Flags & TEX_Cuw_DF_Animated) != 0 && record->w_Raw >= 0)
      TEX_gpfn_SetHardwareFrame(w.pending[i], record->w_Raw);
  }
}

int32_t HasNewTextures() { return TEX_List_HasNewTextures() ? 1 : 0; }
void AddRef(int16_t index) { TEX_List_AddRefTexture(index); }
void Destroy(int16_t index) { TEX_List_DestroyTexture(index); }

const GDI_tdst_TextureHooks_ kHooks = {HasNewTextures, TEX_LoadWorldTextures, TEX_Procedural_Reinit, AddRef,
                                       Destroy};

}  // namespace

void TEX_InstallDisplayHooks() { GDI_SetTextureHooks(&kHooks); }

void TEX_LoadWorldTextures(GDInterface* display, WOR_tdst_World_*) {
  TEX_tdst_Manager_ none = {TEX_Cul_Mgr_Default};
  TEX_tdst_Manager_* manager = TEX_pst_GetManager(display);
  if (manager == nullptr) manager = &none;

  const uint32_t tableBytes = static_cast<uint32_t>(sizeof(TEX_tdst_File_Desc_)) * TEX_Cl_MaxTextures;
  auto* descs = static_cast<TEX_tdst_File_Desc_*>(_MEM_p_Alloc(tableBytes, "TEX_WorldDescs"));
  auto* pending = static_cast<int32_t*>(_MEM_p_Alloc(4u * TEX_Cl_MaxTextures, "TEX_WorldPending"));
  if (descs == nullptr || pending == nullptr) {
    _MEM_Free(descs);
    _MEM_Free(pending);
    return;
  }
  std::memset(descs, 0, tableBytes);
  WorldWalk w{manager, descs, pending, 0};
  TEX_tdst_Iterator_ it;
  TEX_List_StartEnumeratingNonLoadedTextures(&it);
  while (TEX_tdst_Data_* record = TEX_List_GetNextNonLoadedTexture(&it)) w.Append(record->w_Index);
  DescribePending(w);
  int32_t palettes[TEX_Cl_MaxPalettes];
  const uint32_t paletteCount = LoadPaletteFiles(manager, palettes);
  // 3. The depth decision, by class.
  TEX_Manager_ComputeCompression(manager, descs, TEX_Cl_MaxTextures, 0);
  TEX_Manager_ComputeCompression(manager, descs, TEX_Cl_MaxTextures, 1);
  SendTextures(display, w);
  SendPalettes(display, w, palettes, paletteCount);
  ShowFirstFrames(w);
  // Host: palette colours stay with their records (the display keeps its own converted copy); they are
  // freed with the palette.
  for (uint32_t i = 0; i < w.count; ++i)
    if (pending[i] >= 0) TEX_File_FreeDescription(&descs[pending[i]]);
  TEX_Procedural_AfterLoad(display);
  STR_FontResolveAlternativeKey();
  TEX_List_ResetNewTextureStatus();
  _MEM_Free(descs);
  _MEM_Free(pending);
}
