/*
 * Keeps the strings of a text object as back-to-back runs of letters in one shared pool, and
 * edits, measures, sizes and lays them out. Setting or inserting text resizes the run, which
 * shifts the runs behind it, then parses characters into the letters and lays them out unless the
 * string opts out. Colour, page, size and measuring calls first turn their range arguments into
 * real letter positions through the same two helpers. Font lookups depend on shared state: the
 * current material is a global, and the last page's font is cached in the text object, so both
 * must be set up before letters are parsed or sized.
 */
#include "graphics/kit/STRstruct.h"
#include "graphics/kit/STRrender.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/STRfont.h"

MAT_tdst_Material_* STR_gpst_TextMaterial = nullptr;
char STR_sgaac_Global[8][32] = {};
int32_t STR_gi_3DStringCount = 0;

namespace {

STR_tdst_Struct_* AsText(void* p) { return static_cast<STR_tdst_Struct_*>(p); }

// Returns null as soon as a link from game object to visual is absent, so callers can pass an
// object without a visual.
MAT_tdst_Material_* MaterialOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr ||
      o->pst_Base->pst_Visu == nullptr)
    return nullptr;
  return reinterpret_cast<MAT_tdst_Material_*>(static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu)->pst_Material);
}

// Must run before any font lookup for a new material: the cached font is keyed by page number
// alone, so a font of the previous material would otherwise be reused for the same page.
void Prepare(STR_tdst_Struct_* t, MAT_tdst_Material_* material) {
  STR_gpst_TextMaterial = material;
  t->w_Page = -1;
  t->pst_Font = nullptr;
}

// The font of a page of the text being worked on, cached per page.
STR_tdst_FontDesc_* PageFont(STR_tdst_Struct_* t, int32_t page) {
  // Pages taken from letters lie in 0..255, so the reset value -1 forces a lookup. A null result
  // is cached too, and a page without a font is not searched again while the page stays the same.
  if (t->w_Page != page) {
    t->w_Page = static_cast<int16_t>(page);
    t->pst_Font = STR_pst_GetFontDesc(STR_gpst_TextMaterial, page);
  }
  return t->pst_Font;
}

// The marker is a 4-bit number in bits 16 to 19; range arguments can search for it.
uint32_t Marker(const STR_tdst_Letter_& l) { return (l.ul_Flags >> STR_Cul_LF_MarkerShift) & 0xF; }
int32_t PageOf(const STR_tdst_Letter_& l) { return static_cast<int32_t>((l.ul_Flags >> STR_Cul_LF_PageShift) & 0xFF); }

}  // namespace

// Hooks text objects into the graphic-object table, with small adapters where the table's
// signatures differ, then starts with no fonts, empty global strings and no current material.
void STR_Init() {
  GRO_tdst_Interface_& row = GRO_gast_Interface[GRO_2DText];
  row.pfnp_CreateFromBuffer = [](GRO_tdst_Struct_* h, char** c, const char* e, WOR_tdst_World_* w, uint32_t v) {
    return static_cast<void*>(STR_p_CreateFromBuffer(h, c, e, w, v));
  };
  row.pfn_Destroy = [](void* t) { STR_Free(AsText(t)); };
  row.pfn_GetTexturesUsed = [](GRO_tdst_Struct_*, char* used, GRO_tdst_Struct_* material) {
    MAT_TestUsedForMat(reinterpret_cast<MAT_tdst_Material_*>(material), reinterpret_cast<uint8_t*>(used));
  };
  row.pfnl_HasSomethingToRender = STR_l_HasSomethingToRender;
  row.pfn_Render = STR_Render;
  row.pfn_Reinit = [](GRO_tdst_Struct_* t) { STR_Reinit(reinterpret_cast<STR_tdst_Struct_*>(t)); };
  STR_FontClose();
  std::memset(STR_sgaac_Global, 0, sizeof(STR_sgaac_Global));
  STR_gpst_TextMaterial = nullptr;
}

void STR_Close() {
  STR_gpst_TextMaterial = nullptr;
  STR_FontClose();
}

void STR_ReinitAll() {}
void STR_3DStringList_Clear() { STR_gi_3DStringCount = 0; }

STR_tdst_Struct_* STR_pst_Create(uint32_t letters) {
  // Run starts and lengths are stored in 16 bits, so a pool above 65535 letters could not be
  // addressed.
  if (letters > 0xFFFF) return nullptr;
  auto* t = static_cast<STR_tdst_Struct_*>(_MEM_p_Alloc(sizeof(STR_tdst_Struct_), "STR"));
  if (t == nullptr) return nullptr;
  std::memset(t, 0, sizeof(*t));
  GRO_Struct_Init(&t->st_Id, GRO_2DText);
  t->ul_NbLetters = letters;
  if (letters != 0) {
    t->dst_Letter = static_cast<STR_tdst_Letter_*>(_MEM_p_Alloc(letters * sizeof(STR_tdst_Letter_), "STR"));
    if (t->dst_Letter != nullptr) std::memset(t->dst_Letter, 0, letters * sizeof(STR_tdst_Letter_));
  }
  t->dst_String = static_cast<STR_tdst_String_*>(_MEM_p_Alloc(STR_Cuc_MaxStrings * sizeof(STR_tdst_String_), "STR"));
  // A pool of zero letters legitimately has a null letter pointer; only a failed allocation of a
  // non-empty pool counts as an error, and then whatever was obtained is given back.
  if (t->dst_String == nullptr || (letters != 0 && t->dst_Letter == nullptr)) {
    _MEM_Free(t->dst_Letter);
    _MEM_Free(t->dst_String);
    _MEM_Free(t);
    return nullptr;
  }
  std::memset(t->dst_String, 0, STR_Cuc_MaxStrings * sizeof(STR_tdst_String_));
  t->uc_NbMaxStrings = STR_Cuc_MaxStrings;
  t->uc_NbMaxEffects = STR_Cuc_MaxEffects;
  t->w_Page = -1;
  t->ul_LastFrame = 0xFFFFFFFFu;  // never drawn
  // Default reference screen, the unit for letter sizes: a width of 0.25 becomes 160 units.
  t->uw_SW = 640;
  t->uw_SH = 480;
  return t;
}

STR_tdst_Struct_* STR_p_CreateFromBuffer(GRO_tdst_Struct_*, char** cursor, const char* end, WOR_tdst_World_*,
                                         uint32_t) {
  // The count takes four bytes, so a shorter remainder is refused before the cursor is touched.
  if (cursor == nullptr || *cursor == nullptr || end == nullptr || *cursor > end || end - *cursor < 4) return nullptr;
  const uint32_t letters = _LOA_ReadULong(cursor, end);
  return STR_pst_Create(letters);
}

// Drops one reference and releases the memory only when none is left. The address is removed from
// the file manager first, so it does not keep an entry for freed memory.
void STR_Free(STR_tdst_Struct_* t) {
  if (t == nullptr) return;
  if (--t->st_Id.l_NbRef > 0) return;
  if (BFManager* b = BFManager::GetInstance()) b->DeleteAddress(reinterpret_cast<uintptr_t>(t));
  _MEM_Free(t->dst_Letter);
  _MEM_Free(t->dst_String);
  _MEM_Free(t);
}

// Empties the strings and the effect list but leaves the letters in the pool. Run starts fall back
// to 0 and are rebuilt by the next length changes.
void STR_Reinit(STR_tdst_Struct_* t) {
  if (t == nullptr) return;
  std::memset(t->dst_String, 0, STR_Cuc_MaxStrings * sizeof(STR_tdst_String_));
  t->uc_NbEffects = 0;
}

int32_t STR_l_HasSomethingToRender(GRO_tdst_Visu_*, GEO_tdst_Object_**) { return 1; }

STR_tdst_Struct_* STR_pst_Get(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr ||
      o->pst_Base->pst_Visu == nullptr)
    return nullptr;
  GRO_tdst_Struct_* g = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu)->pst_Object;
  // The cast relies on the common header being the first member of the text object; the type check
  // must come before it.
  return g != nullptr && g->i_Type == GRO_2DText ? reinterpret_cast<STR_tdst_Struct_*>(g) : nullptr;
}

// The returned pointer stays good across length changes, because those move letters and not the
// string records.
STR_tdst_String_* STR_pst_GetString(STR_tdst_Struct_* t, int32_t n) {
  if (t == nullptr || t->dst_String == nullptr || n < 0 || n >= t->uc_NbMaxStrings) return nullptr;
  return &t->dst_String[n];
}

// Returns -1 for an invalid string, which keeps it distinct from an empty one.
int32_t STR_l_GetLength(STR_tdst_Struct_* t, int32_t n) {
  const STR_tdst_String_* s = STR_pst_GetString(t, n);
  return s != nullptr ? s->uw_Number : -1;
}

// Turns a position argument into an index from 0 to the length, where the length means the end. -2
// gives the first visible letter; other values from -1 to -9, and those past the end, give the
// end.
int32_t STR_l_GetValidIndex(STR_tdst_Struct_* t, int32_t n, int32_t index) {
  const STR_tdst_String_* s = STR_pst_GetString(t, n);
  if (s == nullptr) return 0;
  if (index == -2) return s->uw_FirstVisible;
  // Values from -10 down search for a marker: -10 finds marker 0, -11 marker 1, up to -25 for
  // marker 15. For -11, -11 + 1 = -10, whose low four bits are 6. The result is the position just
  // after the marked letter, or the end if there is none.
  if (index < -9) {
    for (int32_t i = 0; i < s->uw_Number; ++i)
      if (((index + static_cast<int32_t>(Marker(t->dst_Letter[s->uw_First + i]))) & 0xF) == 6) return i + 1;
    return s->uw_Number;
  }
  if (index < 0 || index > s->uw_Number) return s->uw_Number;
  return index;
}

// Turns a count argument into a number of letters from an index already resolved by
// STR_l_GetValidIndex. Zero, the remaining negative values and counts that are too large all mean
// the rest of the string.
int32_t STR_l_GetValidNumber(STR_tdst_Struct_* t, int32_t n, int32_t index, int32_t count) {
  const STR_tdst_String_* s = STR_pst_GetString(t, n);
  if (s == nullptr) return 0;
  const int32_t left = s->uw_Number - index;
  // Up to the end of the visible window: with 5 letters visible from 2, index 3 gives 4.
  if (count == -2) {
    const int32_t end = s->uw_FirstVisible + s->uw_NumberVisible;
    return end > index ? end - index : 0;
  }
  // Same marker code as for positions, but the range stops before the marked letter.
  if (count < -9) {
    for (int32_t i = index; i < s->uw_Number; ++i)
      if (((count + static_cast<int32_t>(Marker(t->dst_Letter[s->uw_First + i]))) & 0xF) == 6) return i - index;
    return left;
  }
  if (count <= 0 || count > left) return left;
  return count;
}

// Resizes one run in place and keeps the runs after it packed behind it. Growth is limited only by
// the pool, so later strings lose their tail when space runs out. With runs of 10 and 20 letters,
// growing the first to 15 moves letters 10..29 to 15..34; in a pool of 32 only 17 of them fit and
// the second string is cut to 17.
void STR_ChangeStringLength(STR_tdst_Struct_* t, int32_t n, int32_t length) {
  STR_tdst_String_* s = STR_pst_GetString(t, n);
  if (s == nullptr || t->dst_Letter == nullptr || length < 0) return;
  const int32_t pool = static_cast<int32_t>(t->ul_NbLetters);
  const int32_t first = s->uw_First;
  if (length > pool - first) length = pool - first;
  if (length < 0) length = 0;
  const int32_t oldEnd = first + s->uw_Number;
  const int32_t newEnd = first + length;
  // The letters of the strings after this one, up to the last in use, move with the change.
  int32_t usedEnd = oldEnd;
  for (int32_t i = n + 1; i < t->uc_NbMaxStrings; ++i) {
    const STR_tdst_String_& o = t->dst_String[i];
    if (o.uw_Number != 0 && o.uw_First + o.uw_Number > usedEnd) usedEnd = o.uw_First + o.uw_Number;
  }
  const int32_t moved = usedEnd - oldEnd;
  const int32_t room = pool - newEnd;
  const int32_t keep = moved < room ? moved : room;
  // The ranges can overlap, hence memmove. It must precede the clearing below, which would
  // otherwise wipe letters still to be moved.
  if (keep > 0) std::memmove(&t->dst_Letter[newEnd], &t->dst_Letter[oldEnd], keep * sizeof(STR_tdst_Letter_));
  if (newEnd > oldEnd) {
    // The grown part: cleared (the following strings' letters have moved out of it).
    std::memset(&t->dst_Letter[oldEnd], 0, (newEnd - oldEnd) * sizeof(STR_tdst_Letter_));
  }
  s->uw_Number = static_cast<uint16_t>(length);
  // Any length change makes the whole string visible again, so a caller that wants a partial
  // window must set it afterwards.
  s->uw_FirstVisible = 0;
  s->uw_NumberVisible = static_cast<uint16_t>(length);
  int32_t next = newEnd;
  for (int32_t i = n + 1; i < t->uc_NbMaxStrings; ++i) {
    STR_tdst_String_& o = t->dst_String[i];
    // Starts are recomputed for empty strings as well, so they are correct when such a string
    // later receives text.
    o.uw_First = static_cast<uint16_t>(next);
    if (next + o.uw_Number > pool) {
      o.uw_Number = static_cast<uint16_t>(pool - next);
      if (o.uw_FirstVisible > o.uw_Number) o.uw_FirstVisible = o.uw_Number;
      if (o.uw_FirstVisible + o.uw_NumberVisible > o.uw_Number)
        o.uw_NumberVisible = static_cast<uint16_t>(o.uw_Number - o.uw_FirstVisible);
    }
    next += o.uw_Number;
  }
}

// Replaces the whole string. The run is resized first, and the parser is then limited to the
// length actually obtained, which may be shorter than the text when the pool is full.
void STR_SetStringOf(STR_tdst_Struct_* t, MAT_tdst_Material_* material, int32_t n, const char* chars) {
  STR_tdst_String_* s = STR_pst_GetString(t, n);
  if (s == nullptr || chars == nullptr) return;
  Prepare(t, material);
  STR_ChangeStringLength(t, n, STR_l_GetStringLength(chars));
  if (s->uw_Number != 0) STR_ParseString(t, &t->dst_Letter[s->uw_First], chars, s->uw_Number, 0.05f, 0.05f, 0xFFFFFFFFu);
  if ((s->uw_Flags & STR_Cuw_SF_NoAutoLayout) == 0) STR_RecomputePos(t, n, 0, -1);
  s->uw_FirstVisible = 0;
  s->uw_NumberVisible = s->uw_Number;
}

void STR_InsertStringOf(STR_tdst_Struct_* t, MAT_tdst_Material_* material, int32_t n, int32_t position,
                        const char* chars) {
  STR_tdst_String_* s = STR_pst_GetString(t, n);
  if (s == nullptr || chars == nullptr || t->dst_Letter == nullptr) return;
  Prepare(t, material);
  const int32_t add = STR_l_GetStringLength(chars);
  if (add == 0) return;
  // Resolved before the resize, which changes both the end and the visible window that special
  // positions refer to.
  const int32_t pos = STR_l_GetValidIndex(t, n, position);
  const int32_t old = s->uw_Number;
  STR_ChangeStringLength(t, n, old + add);
  // The pool may grant less than was asked; the shift and the parser use this amount.
  const int32_t grown = s->uw_Number - old;
  if (grown <= 0) return;
  STR_tdst_Letter_* base = &t->dst_Letter[s->uw_First];
  // Opens the gap: inserting 3 letters at 2 in a string of 5 moves letters 2..4 to 5..7.
  if (old - pos > 0) std::memmove(&base[pos + grown], &base[pos], (old - pos) * sizeof(STR_tdst_Letter_));
  if (old == 0)
    STR_ParseString(t, &base[pos], chars, grown, 0.05f, 0.05f, 0xFFFFFFFFu);
  else if (pos < old)
    STR_ParseString(t, &base[pos], chars, grown, 0.0f, 0.0f, base[pos + grown].ul_Color);
  else
    STR_ParseString(t, &base[pos], chars, grown, 0.0f, 0.0f, base[old - 1].ul_Color);
  if ((s->uw_Flags & STR_Cuw_SF_NoAutoLayout) == 0) STR_RecomputePos(t, n, 0, -1);
}

void STR_SetString(OBJ_tdst_GameObject_* o, int32_t n, const char* text) {
  STR_SetStringOf(STR_pst_Get(o), MaterialOf(o), n, text);
}

void STR_InsertString(OBJ_tdst_GameObject_* o, int32_t n, int32_t position, const char* text) {
  STR_InsertStringOf(STR_pst_Get(o), MaterialOf(o), n, position, text);
}

void STR_InsertFloat(OBJ_tdst_GameObject_* o, int32_t n, int32_t position, float value, int32_t decimals) {
  char format[8] = "%.0f";
  // Overwrites the precision digit, so 3 decimals give "%.3f". The clamp to 0..9 keeps it a single
  // character.
  format[2] = static_cast<char>('0' + (decimals < 0 ? 0 : decimals > 9 ? 9 : decimals));
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  STR_InsertString(o, n, position, text);
}

void STR_InsertInt(OBJ_tdst_GameObject_* o, int32_t n, int32_t position, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  STR_InsertString(o, n, position, text);
}

int32_t STR_i_GlobalLength(int32_t i) {
  // The bound keeps the scan inside the slot when all 32 characters are used.
  return i >= 0 && i < 8 ? static_cast<int32_t>(strnlen(STR_sgaac_Global[i], 32)) : 0;
}

// Gives the slot itself, not a copy, so later changes to it show through the pointer.
const char* STR_sz_GlobalGet(int32_t i) { return i >= 0 && i < 8 ? STR_sgaac_Global[i] : nullptr; }

void STR_SetPivot(STR_tdst_Struct_* t, int32_t n, const MATH_tdst_Vector_* pivot) {
  if (STR_tdst_String_* s = STR_pst_GetString(t, n); s != nullptr && pivot != nullptr) s->st_Pivot = *pivot;
}

// Replaces all flags at once and does not lay the string out again; to change one flag, start from
// STR_ul_GetFlag.
void STR_SetFlag(STR_tdst_Struct_* t, int32_t n, uint32_t flags) {
  if (STR_tdst_String_* s = STR_pst_GetString(t, n)) s->uw_Flags = static_cast<uint16_t>(flags);
}

uint32_t STR_ul_GetFlag(STR_tdst_Struct_* t, int32_t n) {
  const STR_tdst_String_* s = STR_pst_GetString(t, n);
  return s != nullptr ? s->uw_Flags : 0;
}

void STR_SetColor(STR_tdst_Struct_* t, int32_t n, int32_t first, int32_t count, uint32_t colour) {
  const STR_tdst_String_* s = STR_pst_GetString(t, n);
  if (s == nullptr || t->dst_Letter == nullptr) return;
  const int32_t a = STR_l_GetValidIndex(t, n, first);
  const int32_t c = STR_l_GetValidNumber(t, n, a, count);
  for (int32_t i = a; i < a + c; ++i) t->dst_Letter[s->uw_First + i].ul_Color = colour;
}

// Moves letters to another page, optionally by their current one: a negative filter takes all,
// 0..255 only letters on that page, and 256 upwards all but page filter - 256, so 258 spares page
// 2. Sizes and positions are left alone.
void STR_ChangePage(STR_tdst_Struct_* t, int32_t n, int32_t first, int32_t count, int32_t page, int32_t filter) {
  const STR_tdst_String_* s = STR_pst_GetString(t, n);
  if (s == nullptr || t->dst_Letter == nullptr || filter >= 512) return;
  const int32_t a = STR_l_GetValidIndex(t, n, first);
  const int32_t c = STR_l_GetValidNumber(t, n, a, count);
  for (int32_t i = a; i < a + c; ++i) {
    STR_tdst_Letter_& l = t->dst_Letter[s->uw_First + i];
    if (filter >= 0 && filter < 256 && PageOf(l) != filter) continue;
    if (filter >= 256 && PageOf(l) == filter - 256) continue;
    l.ul_Flags = (l.ul_Flags & ~0xFF00u) | (static_cast<uint32_t>(page) & 0xFF) << STR_Cul_LF_PageShift;
  }
}

// Bounding box in layout units, without the pivot. An empty range or invalid string gives a zero
// box.
void STR_GetRectShort(STR_tdst_Struct_* t, int32_t n, int32_t first, int32_t count, MATH_tdst_Vector_* min,
                      MATH_tdst_Vector_* max) {
  *min = {0, 0, 0};
  *max = {0, 0, 0};
  const STR_tdst_String_* s = STR_pst_GetString(t, n);
  if (s == nullptr || t->dst_Letter == nullptr) return;
  const int32_t a = STR_l_GetValidIndex(t, n, first);
  const int32_t c = STR_l_GetValidNumber(t, n, a, count);
  for (int32_t i = a; i < a + c; ++i) {
    const STR_tdst_Letter_& l = t->dst_Letter[s->uw_First + i];
    const float x0 = l.w_X, y0 = l.w_Y, x1 = static_cast<float>(l.w_X + l.w_W), y1 = static_cast<float>(l.w_Y + l.w_H);
    // The first letter seeds the box; growing it from zero would always include the origin.
    if (i == a) {
      *min = {x0, y0, 0};
      *max = {x1, y1, 0};
      continue;
    }
    if (x0 < min->x) min->x = x0;
    if (y0 < min->y) min->y = y0;
    if (x1 > max->x) max->x = x1;
    if (y1 > max->y) max->y = y1;
  }
}

// Horizontal extent of a line, scanned forward from `letter`, which counts from the start of the
// string.
void STR_GetMinMaxOfLine(STR_tdst_Struct_* t, int32_t n, int32_t first, int32_t count, int32_t* min, int32_t* max,
                         int32_t letter) {
  *min = 0;
  *max = 0;
  const STR_tdst_String_* s = STR_pst_GetString(t, n);
  if (s == nullptr || t->dst_Letter == nullptr) return;
  const int32_t a = STR_l_GetValidIndex(t, n, first);
  const int32_t c = STR_l_GetValidNumber(t, n, a, count);
  bool any = false;
  for (int32_t i = letter < a ? a : letter; i < a + c; ++i) {
    const STR_tdst_Letter_& l = t->dst_Letter[s->uw_First + i];
    // A letter at x 0 is taken as the start of the next line, so this works for lines laid out
    // from x 0.
    if (i != letter && l.w_X == 0) break;
    const int32_t x1 = l.w_X + l.w_W;
    if (!any || l.w_X < *min) *min = l.w_X;
    if (!any || x1 > *max) *max = x1;
    any = true;
  }
}

// Walks a pen over the letters using their stored sizes. The stored position of `first` is the
// origin, and later lines return to its x. `first` must be a real index here; special values are
// resolved by the callers.
void STR_RecomputePos(STR_tdst_Struct_* t, int32_t n, int32_t first, int32_t count) {
  const STR_tdst_String_* s = STR_pst_GetString(t, n);
  if (s == nullptr || t->dst_Letter == nullptr || s->uw_Number == 0) return;
  if (first < 0 || first >= s->uw_Number) return;
  const int32_t last = count < 0 || first + count > s->uw_Number ? s->uw_Number : first + count;
  STR_tdst_Letter_* l = &t->dst_Letter[s->uw_First];
  const int32_t x0 = l[first].w_X, y0 = l[first].w_Y;
  int32_t penX = x0, penY = y0, bottom = y0;
  // Forget the cached font, since the current material may have changed since it was looked up.
  t->w_Page = -1;
  t->pst_Font = nullptr;
  const bool metrics = (s->uw_Flags & STR_Cuw_SF_Metrics) != 0;
  bool seenAbsolute = false;
  int32_t lineHeight = l[first].w_H;
  bool lineStart = true;
  for (int32_t i = first; i < last; ++i) {
    STR_tdst_Letter_& c = l[i];
    // In metrics mode a letter whose page has no font keeps its position and takes no room.
    if (metrics && PageFont(t, PageOf(c)) == nullptr) continue;
    // Margin letters hang left of the text with a gap of 4 and do not move the pen: at x0 = 0, a
    // width of 16 gives x = -20.
    if ((c.ul_Flags & STR_Cul_LF_Margin) != 0) {
      c.w_X = static_cast<int16_t>(x0 - c.w_W - 4);
      c.w_Y = static_cast<int16_t>(penY);
      continue;
    }
    if (!metrics && (c.ul_Flags & STR_Cul_LF_AbsoluteX) != 0) {
      // Only the first such letter of the pass moves the pen to its stored x; later ones follow on
      // from the pen.
      if (!seenAbsolute) {
        seenAbsolute = true;
        penX = c.w_X;
      }
      c.w_X = static_cast<int16_t>(penX);
      c.w_Y = static_cast<int16_t>(penY);
      penX += c.w_W;
    } else {
      if (lineStart) lineHeight = c.w_H;
      c.w_X = static_cast<int16_t>(penX);
      c.w_Y = static_cast<int16_t>(penY);
      // Centres a letter from a page other than 0 against the line's first letter: height 12 in a
      // line of 20 is lowered by 4.
      if (!metrics && c.w_H != lineHeight && PageOf(c) != 0) c.w_Y = static_cast<int16_t>(c.w_Y + (lineHeight - c.w_H + 1) / 2);
      penX += c.w_W;
    }
    lineStart = false;
    if (c.w_Y + c.w_H > bottom) bottom = c.w_Y + c.w_H;
    // The next line starts under the lowest letter so far, plus 2 units outside metrics mode:
    // 20-unit letters at y 0 put it at 22, or at 20 with metrics.
    if ((c.ul_Flags & STR_Cul_LF_EndOfLine) != 0) {
      penX = x0;
      penY = metrics ? bottom : bottom + 2;
      lineStart = true;
    }
  }
}

void STR_SetSizeOf(STR_tdst_Struct_* t, MAT_tdst_Material_* material, int32_t n, int32_t first, int32_t count,
                   const MATH_tdst_Vector_* size) {
  STR_tdst_String_* s = STR_pst_GetString(t, n);
  if (s == nullptr || size == nullptr || t->dst_Letter == nullptr) return;
  Prepare(t, material);
  const int32_t a = STR_l_GetValidIndex(t, n, first);
  const int32_t c = STR_l_GetValidNumber(t, n, a, count);
  const GDInterface* d = GDInterface::pst_Instance;
  const float refW = t->uw_SW, refH = t->uw_SH;
  for (int32_t i = a; i < a + c; ++i) {
    STR_tdst_Letter_& l = t->dst_Letter[s->uw_First + i];
    const STR_tdst_FontDesc_* f = PageFont(t, PageOf(l));
    const uint32_t code = l.ul_Flags & STR_Cul_LF_CodeMask;
    // Glyph tables start at the space character, code 32; lower codes use its entry.
    const STR_tdst_FontLetterDesc_* g = f != nullptr ? &f->ast_Letter[code < 32 ? 0 : code - 32] : nullptr;
    const float glyphW = g != nullptr ? (g->f_RightU - g->f_LeftU) + g->f_Metric1 + g->f_Metric2 : 0.0f;
    const float glyphH = g != nullptr ? g->f_BottomV - g->f_TopV : 0.0f;
    // Fractions of the reference screen. Without a positive y the height follows the glyph: on 640
    // by 480, x = 0.25 with a glyph twice as tall as wide gives 160 by 240.
    if (size->x >= 0.0f) {
      const float w = size->x * refW;
      float h;
      if (size->y > 0.0f)
        h = size->y * refH;
      else if (g != nullptr && glyphW != 0.0f)
        h = size->x * glyphH / glyphW * refH;
      else
        h = w;
      l.w_W = static_cast<int16_t>(w);
      l.w_H = static_cast<int16_t>(h);
    } else if (d != nullptr && g != nullptr) {
      // A negative x scales the glyph's texel size by the display relative to 640 by 480, and y is
      // ignored: 16 texels at -1 on a display 1280 wide become 32. Without a display or font the
      // letter keeps its size.
      const float k = -size->x;
      l.w_W = static_cast<int16_t>(std::trunc(0.5f + glyphW * f->uw_TextureWidth * static_cast<float>(d->l_Width) / 640.0f * k));
      l.w_H = static_cast<int16_t>(std::trunc(0.5f + glyphH * f->uw_TextureHeight * static_cast<float>(d->l_Height) / 480.0f * k));
    }
  }
  // Runs to the end of the string, because new widths shift the letters after the resized range
  // too.
  if ((s->uw_Flags & STR_Cuw_SF_NoAutoLayout) == 0 && c > 0) STR_RecomputePos(t, n, a, -1);
}

void STR_SetSize(OBJ_tdst_GameObject_* o, int32_t n, int32_t first, int32_t count, const MATH_tdst_Vector_* size) {
  STR_SetSizeOf(STR_pst_Get(o), MaterialOf(o), n, first, count, size);
}
