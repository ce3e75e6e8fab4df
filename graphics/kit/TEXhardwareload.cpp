/*
 * Takes one texture from its description to the display. Pixels come from a blank buffer for
 * generated textures, from the memory cache when it holds a fitting copy, or else from the
 * archive. Manager flags then adjust the description before an installed device operation, or
 * failing that the display object, receives it. The record is marked as in the display only after
 * the load call, and last comes the choice between caching the buffers and freeing them.
 */
#include "graphics/kit/TEXhardwareload.h"

#include <cstring>

#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/TEXdevice.h"
#include "graphics/kit/TEXfile.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/kit/TEXmanager.h"

void TEX_Hardware_Load(GDInterface* display, TEX_tdst_Data_* record, TEX_tdst_File_Desc_* d, int32_t index) {
  TEX_tdst_Manager_ none = {TEX_Cul_Mgr_Default};
  TEX_tdst_Manager_* m = TEX_pst_GetManager(display);
  if (m == nullptr) m = &none;
  const bool generated = (d->uw_DescFlags & TEX_Cuw_DF_Generated) != 0;
  TEX_tdst_File_Desc_* cached = nullptr;
  if (generated) {
    // The product is taken in 64 bits, since two 16-bit sides and a depth can exceed 32. A 256 by
    // 128 picture at 16 bits gives 65536 bytes.
    const uint64_t bytes = static_cast<uint64_t>(d->uw_Width) * d->uw_Height * d->uc_BPP / 8;
    _MEM_Free(d->p_Bitmap);
    d->p_Bitmap = bytes != 0 && bytes <= 0x7FFFFFFF ? _MEM_p_Alloc2(static_cast<uint32_t>(bytes), nullptr) : nullptr;
    d->ul_BitmapSize = d->p_Bitmap != nullptr ? static_cast<uint32_t>(bytes) : 0;
    if (d->p_Bitmap != nullptr) std::memset(d->p_Bitmap, 0, d->ul_BitmapSize);
  } else if (TEX_tdst_File_Desc_* c = TEX_pst_Memory_FindTexture(record->ul_Key)) {
    if (c->uw_Width == d->uw_Width && c->uw_Height == d->uw_Height && (m->ul_Flags & TEX_Cul_Mgr_NoCacheReuse) == 0)
      cached = c;
    else
      TEX_l_Memory_DeleteTexture(record->ul_Key);
  }
  // The pixels stay in the description's buffer and the record merely points at it, so this path
  // neither frees them nor marks the record as in the display.
  if ((d->uw_ExtraFlags & TEX_Cuw_EF_PointerOnly) != 0) {
    record->p_Data = d->p_Bitmap;
    record->uw_Flags = d->uw_ExtraFlags;
    return;
  }
  TEX_tdst_File_Desc_* use = cached != nullptr ? cached : d;
  if (cached == nullptr && !generated) {
    if (d->st_Tex.uc_Type != TEX_FP_RawPal && TEX_l_File_GetContent(record->ul_Key, d) == 0) return;
    // Only freshly read pixels are swapped: a description cached below was swapped before it was
    // stored, and a second swap would undo the first.
    if ((m->ul_Flags & TEX_Cul_Mgr_SwapRB) != 0 && d->uc_BPP == 32 && d->p_Bitmap != nullptr)
      TEX_Convert_32SwapRB(static_cast<uint32_t*>(d->p_Bitmap), d->ul_BitmapSize / 4);
  }
  // These two kinds are left out because a palettised pair keeps its palette and pixel-record
  // indices in the same two fields.
  if (use->st_Tex.uc_Type != TEX_FP_RawPal && use->st_Tex.uc_Type != TEX_FP_OtxFile) {
    record->w_Palette = static_cast<int16_t>(use->uw_Width);
    record->w_Raw = static_cast<int16_t>(use->uw_Height);
  }
  if ((m->ul_Flags & TEX_Cul_Mgr_Mipmaps) == 0) use->st_Tex.uw_Flags &= static_cast<uint16_t>(~TEX_Cuw_TF_Mipmap);
  if ((use->st_Tex.uw_Flags & TEX_Cuw_TF_Store) != 0 && (m->ul_Flags & TEX_Cul_Mgr_StoreTextures) != 0) {
    int32_t stored = 0;
    const TEX_tdst_DeviceOps_* ops = TEX_GetDeviceOps();
    if (ops != nullptr && ops->pfn_StoreTexture != nullptr)
      stored = ops->pfn_StoreTexture(display, record, use, index);
    else if (display != nullptr)
      stored = display->StoreTexture(record, use, static_cast<uint32_t>(index));
    // A result of 0 falls through to the ordinary load.
    if (stored != 0) return;
  }
  const TEX_tdst_DeviceOps_* ops = TEX_GetDeviceOps();
  if (ops != nullptr && ops->pfn_LoadTexture != nullptr)
    ops->pfn_LoadTexture(display, record, use, index);
  else if (display != nullptr)
    display->LoadTexture(record, use, static_cast<uint32_t>(index));
  TEX_List_SetTextureHWLoaded(index);
  // Cached buffers belong to the cache and must outlive this call.
  if (cached != nullptr) return;
  // A nonzero result means the cache now keeps the buffers, so they must not be freed here.
  if (!generated && TEX_l_Memory_AddTexture(record->ul_Key, d) != 0) return;
  TEX_File_FreeDescription(d);
}
