/*
 * Keeps the registry of textures and palettes in two fixed tables inside one global list. An add
 * call finds a shared record by key or claims the lowest free one, and queues a new shared record
 * by key until it is loaded. References are counted in the state word above three status bits, and
 * dropping the last one unloads or dequeues the record and frees its slot. A palettised texture
 * holds references on its palette and its pixel record, so destroying it releases those as well.
 * TEX_List_Init must run before records can be added.
 */
#include "graphics/kit/TEXlist.h"

#include <cstring>

#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/TEXanim.h"
#include "graphics/kit/TEXdevice.h"

TEX_tdst_List_ TEX_gst_GlobalTexList = {};

namespace {

TEX_tdst_List_& L() { return TEX_gst_GlobalTexList; }

// Ascending unsigned keys; a new record goes before the first record of greater key.
int CompareTextures(const TAB_tdst_LListElem_* a, const TAB_tdst_LListElem_* b) {
  // Never answers 0. Private records can repeat a key, and equal keys give 1, which places the
  // first argument after the second.
  const uint32_t ka = static_cast<const TEX_tdst_Data_*>(a->data)->ul_Key;
  const uint32_t kb = static_cast<const TEX_tdst_Data_*>(b->data)->ul_Key;
  return ka < kb ? -1 : 1;
}
int ComparePalettes(const TAB_tdst_LListElem_* a, const TAB_tdst_LListElem_* b) {
  const uint32_t ka = static_cast<const TEX_tdst_Palette_*>(a->data)->ul_Key;
  const uint32_t kb = static_cast<const TEX_tdst_Palette_*>(b->data)->ul_Key;
  return ka < kb ? -1 : 1;
}

bool Used(uint32_t state) { return (state & TEX_Cul_State_Used) != 0; }

// Returns max when no free record is left, which the add functions read as a full table. Starting
// at `from` is enough because the first-free index is kept at the lowest free slot, so everything
// below it is in use.
template <typename Record>
int32_t NextFree(const Record* records, int32_t from, int32_t max) {
  int32_t i = from;
  while (i < max && Used(records[i].ul_State)) ++i;
  return i;
}

// An installed operations table takes precedence: if it has no unload entry, nothing is called,
// and the display object is used only when there is no table at all.
void UnloadTextureFromDevice(int32_t index) {
  const TEX_tdst_DeviceOps_* ops = TEX_GetDeviceOps();
  GDInterface* d = GDInterface::pst_Instance;
  if (ops != nullptr) {
    if (ops->pfn_UnloadTexture != nullptr) ops->pfn_UnloadTexture(d, index);
  } else if (d != nullptr) {
    d->UnloadTexture(static_cast<uint32_t>(index));
  }
}
void UnloadPaletteFromDevice(int32_t index) {
  const TEX_tdst_DeviceOps_* ops = TEX_GetDeviceOps();
  GDInterface* d = GDInterface::pst_Instance;
  if (ops != nullptr) {
    if (ops->pfn_UnloadPalette != nullptr) ops->pfn_UnloadPalette(d, index);
  } else if (d != nullptr) {
    d->UnloadPalette(static_cast<uint32_t>(index));
  }
}

void DestroyTextureRecord(int32_t index);

}  // namespace

// The memset forgets any tables from before, so TEX_List_Free has to come before a second call. It
// also sets both first-free indices to 0, matching the empty tables.
void TEX_List_Init() {
  TEX_tdst_List_& l = L();
  std::memset(&l, 0, sizeof(l));
  l.l_NumberMaxOfTextures = TEX_Cl_MaxTextures;
  l.l_NumberMaxOfPalettes = TEX_Cl_MaxPalettes;
  const uint32_t tbytes = sizeof(TEX_tdst_Data_) * TEX_Cl_MaxTextures;
  const uint32_t pbytes = sizeof(TEX_tdst_Palette_) * TEX_Cl_MaxPalettes;
  l.dst_Texture = static_cast<TEX_tdst_Data_*>(_MEM_p_Alloc2(tbytes, nullptr));
  l.dst_Palette = static_cast<TEX_tdst_Palette_*>(_MEM_p_Alloc2(pbytes, nullptr));
  if (l.dst_Texture == nullptr || l.dst_Palette == nullptr) {
    // Host: without tables the list stays empty and every addition fails.
    _MEM_Free(l.dst_Texture);
    _MEM_Free(l.dst_Palette);
    l.dst_Texture = nullptr;
    l.dst_Palette = nullptr;
    // With maxima of 0 the index checks fail and the search loops never touch the null tables.
    l.l_NumberMaxOfTextures = 0;
    l.l_NumberMaxOfPalettes = 0;
  } else {
    std::memset(l.dst_Texture, 0, tbytes);
    std::memset(l.dst_Palette, 0, pbytes);
  }
  TAB_LList_Init(&l.st_NonLoadedTextures, CompareTextures, 0);
  TAB_LList_Init(&l.st_NonLoadedPalettes, ComparePalettes, 0);
  TEX_InstallDisplayHooks();
}

void TEX_List_Free() {
  TEX_tdst_List_& l = L();
  if (l.dst_Palette != nullptr) {
    for (int32_t i = 0; i < l.l_NumberMaxOfPalettes; ++i) {
      if (Used(l.dst_Palette[i].ul_State)) _MEM_Free(l.dst_Palette[i].pul_Color);
    }
  }
  for (TAB_tdst_LListElem_* e = l.st_NonLoadedTextures.head; e != nullptr;) {
    // The successor is read first, because the element may be gone once its record has been
    // removed from the list.
    TAB_tdst_LListElem_* n = e->next;
    TAB_LList_RemoveElementWithPtr(&l.st_NonLoadedTextures, e->data);
    e = n;
  }
  for (TAB_tdst_LListElem_* e = l.st_NonLoadedPalettes.head; e != nullptr;) {
    TAB_tdst_LListElem_* n = e->next;
    TAB_LList_RemoveElementWithPtr(&l.st_NonLoadedPalettes, e->data);
    e = n;
  }
  _MEM_Free(l.dst_Texture);
  _MEM_Free(l.dst_Palette);
  // Zeroed maxima and null tables make later lookups find nothing and later additions return -1
  // until the list is started again.
  std::memset(&l, 0, sizeof(l));
}

// True only for a record in use whose stored index agrees with its slot. Negative indices such as
// the -1 for none fail the first test, so callers can pass them unchecked.
bool TEX_List_IsTextureIndexValid(int32_t index) {
  const TEX_tdst_List_& l = L();
  return index >= 0 && index < l.l_NumberMaxOfTextures && l.dst_Texture != nullptr &&
         l.dst_Texture[index].w_Index == index && Used(l.dst_Texture[index].ul_State);
}

bool TEX_List_IsPaletteIndexValid(int32_t index) {
  const TEX_tdst_List_& l = L();
  return index >= 0 && index < l.l_NumberMaxOfPalettes && l.dst_Palette != nullptr &&
         l.dst_Palette[index].w_Index == index && Used(l.dst_Palette[index].ul_State);
}

TEX_tdst_Data_* TEX_List_GetTexture(int32_t index) {
  return TEX_List_IsTextureIndexValid(index) ? &L().dst_Texture[index] : nullptr;
}

TEX_tdst_Palette_* TEX_List_GetPalette(int32_t index) {
  return TEX_List_IsPaletteIndexValid(index) ? &L().dst_Palette[index] : nullptr;
}

// Scans in index order and includes private records, so when a key occurs more than once the
// lowest index wins.
TEX_tdst_Data_* TEX_pst_List_FindTexture(uint32_t key) {
  TEX_tdst_List_& l = L();
  for (int32_t i = 0; i < l.l_NumberMaxOfTextures; ++i) {
    TEX_tdst_Data_& d = l.dst_Texture[i];
    if (Used(d.ul_State) && d.ul_Key == key) return &d;
  }
  return nullptr;
}

// A new record starts with no references, and finding an existing one adds none, so the caller
// counts its own use with TEX_List_AddRefTexture. Private additions skip the search, the
// new-texture mark and the loading queue, and get a record of their own even for a known key.
int16_t TEX_w_List_AddTexture(uint32_t key, int32_t, int32_t isPrivate) {
  if (key == 0xFFFFFFFFu) return -1;
  TEX_tdst_List_& l = L();
  if (!isPrivate) {
    // Set before the search, so asking for a texture that is already known raises the mark too.
    l.b_NewTextures = 1;
    if (TEX_tdst_Data_* d = TEX_pst_List_FindTexture(key)) return d->w_Index;
  }
  const int32_t i = l.l_FirstFreeTexture;
  // Every record in use: no texture (the callers treat -1 as none).
  if (l.dst_Texture == nullptr || i >= l.l_NumberMaxOfTextures) return -1;
  TEX_tdst_Data_& d = l.dst_Texture[i];
  // The slot may hold the remains of a destroyed record, such as its flags and Loaded bit, which
  // must not pass to the new one.
  std::memset(&d, 0, sizeof(d));
  d.ul_Key = key;
  d.w_Index = static_cast<int16_t>(i);
  d.w_Palette = -1;
  d.w_Raw = -1;
  d.ul_State = TEX_Cul_State_Used;
  if (!isPrivate) TAB_LList_InsertElementWithPtr(&l.st_NonLoadedTextures, &d);
  ++l.l_NumberOfTextures;
  l.l_FirstFreeTexture = NextFree(l.dst_Texture, i + 1, l.l_NumberMaxOfTextures);
  return static_cast<int16_t>(i);
}

// Works like the texture version, with a search by key for shared palettes and no reference given
// to the caller, but raises no new-texture mark.
int16_t TEX_w_List_AddPalette(uint32_t key, int32_t isPrivate) {
  if (key == 0xFFFFFFFFu) return -1;
  TEX_tdst_List_& l = L();
  if (!isPrivate) {
    for (int32_t i = 0; i < l.l_NumberMaxOfPalettes; ++i) {
      TEX_tdst_Palette_& p = l.dst_Palette[i];
      if (Used(p.ul_State) && p.ul_Key == key) return p.w_Index;
    }
  }
  const int32_t i = l.l_FirstFreePalette;
  if (l.dst_Palette == nullptr || i >= l.l_NumberMaxOfPalettes) return -1;
  TEX_tdst_Palette_& p = l.dst_Palette[i];
  std::memset(&p, 0, sizeof(p));
  p.ul_Key = key;
  p.w_Index = static_cast<int16_t>(i);
  p.ul_State = TEX_Cul_State_Used;
  if (!isPrivate) TAB_LList_InsertElementWithPtr(&l.st_NonLoadedPalettes, &p);
  ++l.l_NumberOfPalettes;
  l.l_FirstFreePalette = NextFree(l.dst_Palette, i + 1, l.l_NumberMaxOfPalettes);
  return static_cast<int16_t>(i);
}

// The count starts at bit 3, so adding 8 leaves the status bits alone: a used record goes from 4
// to 12, and 12 shifted right by 3 is one reference.
void TEX_List_AddRefTexture(int32_t index) {
  if (TEX_tdst_Data_* d = TEX_List_GetTexture(index)) d->ul_State += TEX_Cul_State_OneRef;
}

void TEX_List_AddRefPalette(int32_t index) {
  if (TEX_tdst_Palette_* p = TEX_List_GetPalette(index)) p->ul_State += TEX_Cul_State_OneRef;
}

namespace {

// Expects a valid index whose references have already been dropped. The device is told while the
// record still counts as in use, so the index remains valid during that call.
void DestroyTextureRecord(int32_t index) {
  TEX_tdst_List_& l = L();
  TEX_tdst_Data_& d = l.dst_Texture[index];
  // Keeps the first-free index at the lowest free slot, which NextFree relies on.
  if (index < l.l_FirstFreeTexture) l.l_FirstFreeTexture = index;
  if ((d.ul_State & TEX_Cul_State_InDisplay) != 0)
    UnloadTextureFromDevice(index);
  else
    TAB_LList_RemoveElementWithPtr(&l.st_NonLoadedTextures, &d);
  d.ul_State &= ~TEX_Cul_State_InDisplay;
  if ((d.uw_Flags & TEX_Cuw_DF_Animated) != 0) TEX_pst_Anim_Remove(static_cast<int16_t>(index));
  // Out of use before the pair's references are dropped, so a pair that holds its own pixels is not
  // destroyed a second time through its pixel record.
  d.ul_State &= ~TEX_Cul_State_Used;
  --l.l_NumberOfTextures;
  // Gives back the references taken by TEX_List_SetPaletteUsed and TEX_List_SetRawUsed. An index
  // of -1 is ignored by the destroy functions, and a pair holding its own pixels has no other
  // pixel record to release.
  if ((d.uw_Flags & TEX_Cuw_DF_Palettised) != 0) {
    d.uw_Flags &= static_cast<uint16_t>(~TEX_Cuw_DF_Palettised);
    TEX_List_DestroyPalette(d.w_Palette);
    if (d.w_Raw != index) TEX_List_DestroyTexture(d.w_Raw);
  }
}

}  // namespace

// Drops one reference and destroys the record when no outside one remains. A count of 0 is left
// alone, since subtracting would wrap the state word.
void TEX_List_DestroyTexture(int32_t index) {
  TEX_tdst_Data_* d = TEX_List_GetTexture(index);
  if (d == nullptr || TEX_List_GetRefCount(d->ul_State) == 0) return;
  d->ul_State -= TEX_Cul_State_OneRef;
  const uint32_t refs = TEX_List_GetRefCount(d->ul_State);
  // A pair that holds its own pixels also references itself, so its count would never reach 0
  // unaided. With one outside user the state is 20 (two references plus Used); the drop gives 12,
  // the self reference goes too, and 4 remains for the destruction.
  const bool selfPair = refs == 1 && (d->uw_Flags & TEX_Cuw_DF_Palettised) != 0 && d->w_Raw == index;
  if (refs == 0 || selfPair) {
    if (selfPair) d->ul_State -= TEX_Cul_State_OneRef;  // its own reference goes with it
    DestroyTextureRecord(index);
  }
}

// Drops one reference; the last one unloads or dequeues the palette and returns its slot. Colours
// are freed only when the record is flagged as their owner.
void TEX_List_DestroyPalette(int32_t index) {
  TEX_tdst_Palette_* p = TEX_List_GetPalette(index);
  if (p == nullptr || TEX_List_GetRefCount(p->ul_State) == 0) return;
  p->ul_State -= TEX_Cul_State_OneRef;
  if (TEX_List_GetRefCount(p->ul_State) != 0) return;
  TEX_tdst_List_& l = L();
  if (index < l.l_FirstFreePalette) l.l_FirstFreePalette = index;
  if ((p->ul_State & TEX_Cul_State_InDisplay) != 0)
    UnloadPaletteFromDevice(index);
  else
    TAB_LList_RemoveElementWithPtr(&l.st_NonLoadedPalettes, p);
  if ((p->uc_Flags & TEX_Cuc_Pal_OwnsData) != 0) {
    _MEM_Free(p->pul_Color);
    p->pul_Color = nullptr;
  }
  p->ul_State &= ~(TEX_Cul_State_Used | TEX_Cul_State_InDisplay);
  --l.l_NumberOfPalettes;
}

// The record keeps its index and references and returns to the loading queue, so it can be sent
// again. The InDisplay test prevents a record that never left the queue from being inserted twice.
void TEX_List_UnloadFromHardware(int32_t index) {
  TEX_tdst_Data_* d = TEX_List_GetTexture(index);
  if (d == nullptr || (d->ul_State & TEX_Cul_State_InDisplay) == 0) return;
  UnloadTextureFromDevice(index);
  d->ul_State &= ~TEX_Cul_State_InDisplay;
  TAB_LList_InsertElementWithPtr(&L().st_NonLoadedTextures, d);
}

// The reference is counted only while the texture is not yet marked Loaded, so a later reload can
// set the palette again without raising the count. On a first load this must therefore come before
// TEX_List_SetTextureLoaded.
void TEX_List_SetPaletteUsed(int32_t texture, int32_t palette) {
  TEX_tdst_Data_* d = TEX_List_GetTexture(texture);
  if (d == nullptr || !TEX_List_IsPaletteIndexValid(palette)) return;
  d->w_Palette = static_cast<int16_t>(palette);
  if ((d->ul_State & TEX_Cul_State_Loaded) == 0) TEX_List_AddRefPalette(palette);
}

// Follows the same counting rule as the palette. Here `raw` may be the texture itself, which
// creates the self reference that TEX_List_DestroyTexture allows for.
void TEX_List_SetRawUsed(int32_t texture, int32_t raw) {
  TEX_tdst_Data_* d = TEX_List_GetTexture(texture);
  if (d == nullptr || !TEX_List_IsTextureIndexValid(raw)) return;
  d->w_Raw = static_cast<int16_t>(raw);
  if ((d->ul_State & TEX_Cul_State_Loaded) == 0) TEX_List_AddRefTexture(raw);
}

void TEX_List_SetTextureLoaded(int32_t index) {
  if (TEX_tdst_Data_* d = TEX_List_GetTexture(index)) d->ul_State |= TEX_Cul_State_Loaded;
}

void TEX_List_SetPaletteLoaded(int32_t index) {
  if (TEX_tdst_Palette_* p = TEX_List_GetPalette(index)) p->ul_State |= TEX_Cul_State_Loaded;
}

// The bit and the queue must change together, because destruction uses the bit to choose between
// unloading from the device and removing from the queue.
void TEX_List_SetTextureHWLoaded(int32_t index) {
  TEX_tdst_Data_* d = TEX_List_GetTexture(index);
  if (d == nullptr) return;
  d->ul_State |= TEX_Cul_State_InDisplay;
  TAB_LList_RemoveElementWithPtr(&L().st_NonLoadedTextures, d);
}

void TEX_List_SetPaletteHWLoaded(int32_t index) {
  TEX_tdst_Palette_* p = TEX_List_GetPalette(index);
  if (p == nullptr) return;
  p->ul_State |= TEX_Cul_State_InDisplay;
  TAB_LList_RemoveElementWithPtr(&L().st_NonLoadedPalettes, p);
}

void TEX_List_StartEnumeratingTextures(TEX_tdst_Iterator_* iterator) {
  iterator->w_Position = 0;
  iterator->pst_Element = nullptr;
}

// Walks the table by index and returns null at the end. The position moves on before the record is
// returned, so the caller may destroy that record and continue.
TEX_tdst_Data_* TEX_List_GetNextTexture(TEX_tdst_Iterator_* iterator) {
  TEX_tdst_List_& l = L();
  while (iterator->w_Position < l.l_NumberMaxOfTextures) {
    TEX_tdst_Data_& d = l.dst_Texture[iterator->w_Position++];
    if (Used(d.ul_State)) return &d;
  }
  return nullptr;
}

void TEX_List_StartEnumeratingNonLoadedTextures(TEX_tdst_Iterator_* iterator) {
  iterator->w_Position = 0;
  iterator->pst_Element = L().st_NonLoadedTextures.head;
}

// Steps to the next element before returning, so the caller can mark the returned record as in the
// display, which dequeues it, and carry on. The element after it has to stay queued until the next
// call.
TEX_tdst_Data_* TEX_List_GetNextNonLoadedTexture(TEX_tdst_Iterator_* iterator) {
  TAB_tdst_LListElem_* e = iterator->pst_Element;
  if (e == nullptr) return nullptr;
  iterator->pst_Element = e->next;
  return static_cast<TEX_tdst_Data_*>(e->data);
}

void TEX_List_StartEnumeratingNonLoadedPalettes(TEX_tdst_Iterator_* iterator) {
  iterator->w_Position = 0;
  iterator->pst_Element = L().st_NonLoadedPalettes.head;
}

TEX_tdst_Palette_* TEX_List_GetNextNonLoadedPalette(TEX_tdst_Iterator_* iterator) {
  TAB_tdst_LListElem_* e = iterator->pst_Element;
  if (e == nullptr) return nullptr;
  iterator->pst_Element = e->next;
  return static_cast<TEX_tdst_Palette_*>(e->data);
}

// Stays true after a shared texture request until TEX_List_ResetNewTextureStatus clears it or the
// list is started or freed.
bool TEX_List_HasNewTextures() { return L().b_NewTextures != 0; }
void TEX_List_ResetNewTextureStatus() { L().b_NewTextures = 0; }
