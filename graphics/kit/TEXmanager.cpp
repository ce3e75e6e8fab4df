/*
 * Settles, from the manager's flag word, how a texture description changes before its pixels are
 * sent. Pairing comes first: it swaps the raw and palette keys of a description for list indices
 * and marks the list records. The depth decision then walks the texture list and edits only the
 * depth field, so no pixel is converted here.
 */
#include "graphics/kit/TEXmanager.h"

#include "graphics/kit/TEXfile.h"
#include "graphics/kit/TEXlist.h"

namespace {

bool Complete(const TEX_tdst_Manager_* m) {
  // All three bits of the mask are needed: 0x3000 is not complete, the default 0x7105 is.
  return (m->ul_Flags & TEX_Cul_Mgr_PaletteComplete) == TEX_Cul_Mgr_PaletteComplete;
}

void KeepPalette(const TEX_tdst_File_Desc_* d, int32_t palette) {
  if ((d->st_Tex.uw_Flags & TEX_Cuw_TF_KeepPalette) == 0) return;
  if (TEX_tdst_Palette_* p = TEX_List_GetPalette(palette)) p->uc_Flags |= TEX_Cuc_Pal_Kept | TEX_Cuc_Pal_OwnsData;
}

}  // namespace

void TEX_Manager_Init(TEX_tdst_Manager_* manager) { manager->ul_Flags = TEX_Cul_Mgr_Default; }

void TEX_Manager_ComputeCompression(TEX_tdst_Manager_* manager, TEX_tdst_File_Desc_* descriptions, int32_t count,
                                    int32_t textureClass) {
  TEX_tdst_Iterator_ it;
  TEX_List_StartEnumeratingTextures(&it);
  while (TEX_tdst_Data_* t = TEX_List_GetNextTexture(&it)) {
    if (t->w_Index < 0 || t->w_Index >= count) continue;
    TEX_tdst_File_Desc_& d = descriptions[t->w_Index];
    if ((d.uw_DescFlags & TEX_Cuw_DF_NotLoadedAlone) != 0) continue;
    // Both the file and the manager must ask for storing; without the manager's bit, class 1
    // matches nothing.
    const bool stored = (d.st_Tex.uw_Flags & TEX_Cuw_TF_Store) != 0 && (manager->ul_Flags & TEX_Cul_Mgr_StoreTextures) != 0;
    if (stored != (textureClass == 1)) continue;
    // The default flags 0x7105 hold neither accept bit, so 24-bit and 16-bit textures become 32.
    // Raw pictures of 4 or 8 bits do so whatever the flags.
    if ((d.uc_BPP == 24 && (manager->ul_Flags & TEX_Cul_Mgr_Accept24) == 0) ||
        (d.uc_BPP == 16 && (manager->ul_Flags & TEX_Cul_Mgr_Accept16) == 0) ||
        ((d.uc_BPP == 8 || d.uc_BPP == 4) && d.st_Tex.uc_Type == TEX_FP_RawPal))
      d.uc_BPP = 32;
  }
}

int16_t TEX_w_Manager_ChooseGoodInTex(TEX_tdst_Manager_* manager, TEX_tdst_File_Desc_* d, int16_t index) {
  const bool complete = Complete(manager);
  if (d->st_Tex.uc_Type == TEX_FP_RawPal) {
    const uint32_t raw = d->st_Tex.ul_FontDesc;
    const uint32_t pal = d->st_Tex.ul_Magic0;
    const uint32_t alt = d->st_Tex.ul_Magic1;
    // 0xFFFFFFFF means no key. When raw and palette are both present, the alternative is taken
    // only if it exists and the manager is not complete.
    if (raw != 0xFFFFFFFFu && pal != 0xFFFFFFFFu && (alt == 0xFFFFFFFFu || complete)) {
      const int16_t p = TEX_w_List_AddPalette(pal, 0);
      const int16_t r = TEX_w_List_AddTexture(raw, 0, 1);
      TEX_List_SetPaletteUsed(index, p);
      TEX_List_SetRawUsed(index, r);
      if (TEX_tdst_Data_* t = TEX_List_GetTexture(index); t != nullptr && p != -1 && r != -1)
        t->uw_Flags |= TEX_Cuw_DF_Palettised;
      d->ul_PairFlags = complete ? TEX_Cul_Pair_PaletteAndRaw : TEX_Cul_Pair_PaletteAndRaw | TEX_Cul_Pair_Widen;
      KeepPalette(d, p);
      // These fields now hold list indices, so a second call would misread them as keys. A failed
      // addition, -1, becomes 0xFFFFFFFF, the no-key value.
      d->st_Tex.ul_FontDesc = static_cast<uint32_t>(static_cast<int32_t>(r));
      d->st_Tex.ul_Magic0 = static_cast<uint32_t>(static_cast<int32_t>(p));
      return r;
    }
    int16_t a = -1;
    if (alt != 0xFFFFFFFFu) a = TEX_w_List_AddTexture(alt, 0, 0);
    d->ul_PairFlags = TEX_Cul_Pair_Alternative;
    return a;
  }
  if (d->st_Tex.uc_Type == TEX_FP_OtxFile && (d->st_Tex.uc_Format == TEX_FF_8 || d->st_Tex.uc_Format == TEX_FF_4)) {
    // The file holds its own indexed pixels, so the texture is recorded as its own raw picture.
    const int16_t p = TEX_w_List_AddPalette(static_cast<uint32_t>(d->l_Palette), 0);
    TEX_List_SetPaletteUsed(index, p);
    TEX_List_SetRawUsed(index, index);
    if (TEX_tdst_Data_* t = TEX_List_GetTexture(index); t != nullptr && p != -1) t->uw_Flags |= TEX_Cuw_DF_Palettised;
    if (!complete) d->ul_PairFlags |= TEX_Cul_Pair_Widen;
    KeepPalette(d, p);
    return index;
  }
  return -1;
}

bool g_bUseTextureMemoryCache = false;

void TEX_Memory_Init(uint32_t) {}
void TEX_Memory_Close() {}
int32_t TEX_l_Memory_AddTexture(uint32_t, TEX_tdst_File_Desc_*) { return 0; }
int32_t TEX_l_Memory_DeleteTexture(uint32_t) { return 1; }
TEX_tdst_File_Desc_* TEX_pst_Memory_FindTexture(uint32_t) { return nullptr; }
