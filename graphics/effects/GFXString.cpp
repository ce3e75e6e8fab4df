/*
 * Takes a snapshot of one string of a 2D text object and shows it for a limited time with a short
 * fade-in. Choosing a string lays its letters out as quads in fractions of the screen, with their
 * font UVs, in two arrays the effect owns. Rendering scales those quads to the current viewport,
 * converts them to world space and draws them, so later changes to the text do not show until a
 * string is chosen again.
 */
#include "graphics/effects/GFXString.h"

#include <cstddef>

#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/COLOR.h"
#include "graphics/display/GDInterface.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/STRfont.h"
#include "graphics/kit/STRstruct.h"

namespace {

const GFX_tdst_Param_ kInts[3] = {
    {static_cast<uint16_t>(offsetof(GFX_tdst_String_, ul_Count)), GFX_Param_Own},
    {static_cast<uint16_t>(offsetof(GFX_tdst_String_, ul_Color1)), GFX_Param_Int32},
    {static_cast<uint16_t>(offsetof(GFX_tdst_String_, ul_Color2)), GFX_Param_Int32},
};

// Returns null unless the object carries the visual flag, which is tested before pst_Visu is read.
GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || o->pst_Base == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// Clears the count together with the arrays, so a non-zero ul_Count means that both exist.
void FreeLetters(GFX_tdst_String_* s) {
  _MEM_Free(s->dst_Pos);
  _MEM_Free(s->dst_UV);
  s->dst_Pos = nullptr;
  s->dst_UV = nullptr;
  s->ul_Count = 0;
}

}  // namespace

// Refuses to create the effect, by returning null, unless the owner's visual is a 2D text.
void* GFX_Str_Create(OBJ_tdst_GameObject_* owner) {
  GRO_tdst_Visu_* v = VisualOf(owner);
  if (v == nullptr || v->pst_Object == nullptr || v->pst_Object->i_Type != GRO_2DText) return nullptr;
  auto* s = static_cast<GFX_tdst_String_*>(GFX_p_AllocZero(sizeof(GFX_tdst_String_), "GFX_String"));
  if (s == nullptr) return nullptr;
  s->ul_Color1 = 0xFFFFFFFFu;
  s->ul_Color2 = 0xFFFFFF00u;
  s->f_Life = 5.0f;
  s->pst_Text = owner;
  return s;
}

// Parameter 19100 carries the index of the string. The old letters are freed before the new string
// is checked, so a bad index or an empty string leaves the effect with nothing to draw; only a
// missing text keeps the old ones. The remaining life is not restarted.
void GFX_Str_Seti(void* data, int32_t number, void*, int32_t value) {
  auto* s = static_cast<GFX_tdst_String_*>(data);
  if (number != 19100) return;
  STR_tdst_Struct_* text = STR_pst_Get(s->pst_Text);
  if (text == nullptr) return;
  FreeLetters(s);
  STR_tdst_String_* str = STR_pst_GetString(text, value);
  const int32_t length = STR_l_GetLength(text, value);
  if (str == nullptr || length <= 0 || text->dst_Letter == nullptr) return;
  // Host: the letters must lie in the text's pool.
  if (uint64_t{str->uw_First} + static_cast<uint64_t>(length) > text->ul_NbLetters) return;
  const auto n = static_cast<uint32_t>(length);
  s->dst_Pos = static_cast<MATH_tdst_Vector_*>(
      GFX_p_AllocZero(uint64_t{n} * 4 * sizeof(MATH_tdst_Vector_), "GFX_StrPos"));
  s->dst_UV =
      static_cast<GEO_tdst_UV_*>(GFX_p_AllocZero(uint64_t{n} * 4 * sizeof(GEO_tdst_UV_), "GFX_StrUV"));
  if (s->dst_Pos == nullptr || s->dst_UV == nullptr) {
    FreeLetters(s);
    return;
  }
  // Set only after both allocations have succeeded, since rendering takes a non-zero count as
  // leave to read both arrays.
  s->ul_Count = n;
  // The text's reference screen; a zero size would divide by zero and is taken as one pixel.
  const float W = text->uw_SW != 0 ? static_cast<float>(text->uw_SW) : 1.0f;
  const float H = text->uw_SH != 0 ? static_cast<float>(text->uw_SH) : 1.0f;
  float px = str->st_Pivot.x, py = str->st_Pivot.y;
  // Shifts the starting point by the string's rectangle, which is in pixels and is first brought
  // to screen fractions. For a rectangle from 0 to 320 on a 640 wide screen, horizontal code 1
  // moves the text left by 0.25 and code 2 by 0.5. Vertical codes 4 and 8 work the same way on y.
  if ((str->uw_Flags & 0xF) != 0) {
    MATH_tdst_Vector_ mn, mx;
    STR_GetRectShort(text, value, 0, -1, &mn, &mx);
    mn.x /= W;
    mx.x /= W;
    mn.y /= H;
    mx.y /= H;
    const uint32_t h = str->uw_Flags & STR_Cuw_SF_HAlign, vv = str->uw_Flags & STR_Cuw_SF_VAlign;
    if (h == 1) px -= (mn.x + mx.x) / 2.0f;
    if (h == 2) px -= mx.x - mn.x;
    if (vv == 4) py -= (mn.y + mx.y) / 2.0f;
    if (vv == 8) py -= mx.y - mn.y;
  }
  GRO_tdst_Visu_* visual = VisualOf(s->pst_Text);
  auto* material = visual != nullptr ? reinterpret_cast<MAT_tdst_Material_*>(visual->pst_Material) : nullptr;
  for (uint32_t k = 0; k < n; ++k) {
    const STR_tdst_Letter_& l = text->dst_Letter[str->uw_First + k];
    // Letter offsets are pixels of the reference screen, while the pivot is already a fraction.
    // With a width of 640, a pivot of 0.5, an offset of 64 and a letter width of 32, left is 0.6
    // and right 0.65.
    const float left = px + static_cast<float>(l.w_X) / W, top = py + static_cast<float>(l.w_Y) / H;
    const float right = left + static_cast<float>(l.w_W) / W, bottom = top + static_cast<float>(l.w_H) / H;
    MATH_tdst_Vector_* q = s->dst_Pos + 4 * k;
    // Corners run top left, bottom left, bottom right, top right; the triangles and colours in
    // GFX_i_Str_Render depend on this order.
    q[0] = {left, top, 0.06f};
    q[1] = {left, bottom, 0.06f};
    q[2] = {right, bottom, 0.06f};
    q[3] = {right, top, 0.06f};
    const auto font = static_cast<int16_t>((l.ul_Flags >> STR_Cul_LF_PageShift) & 0xFF);
    // The font page is cached in the text itself, so the lookup runs only when the page changes or
    // no font is held. Afterwards the text keeps the page of the last letter handled.
    if (font != text->w_Page || text->pst_Font == nullptr) {
      text->w_Page = font;
      text->pst_Font = STR_pst_GetFontDesc(material, font);
    }
    float ua = 0, ub = 0, va = 0, vb = 0;
    if (text->pst_Font != nullptr) {
      const int32_t code = static_cast<int32_t>(l.ul_Flags & STR_Cul_LF_CodeMask);
      // The glyph table starts at character 32: code 65 reads entry 33, and codes below 32 fall
      // back to entry 0.
      const STR_tdst_FontLetterDesc_& g = text->pst_Font->ast_Letter[code < 32 ? 0 : code - 32];
      ua = g.f_LeftU;
      ub = g.f_RightU;
      va = g.f_TopV;
      vb = g.f_BottomV;
    }
    GEO_tdst_UV_* u = s->dst_UV + 4 * k;
    u[0] = {ua, vb};
    u[1] = {ua, va};
    u[2] = {ub, va};
    u[3] = {ub, vb};
  }
}

// Returns 0 once the life has run out and 1 otherwise. Without letters it returns before the
// countdown, so the life is not used up while no string is set.
int32_t GFX_i_Str_Render(GFX_tdst_List_* node) {
  auto* s = static_cast<GFX_tdst_String_*>(node->data);
  if (s->ul_Count == 0) return 1;
  s->f_Life -= CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f;
  if (s->f_Life < 0.0f) return 0;
  // The fade-in covers the first 0.2 s of the 5 s life: at 4.9 s left the factor is 0.5, at 4.8 s
  // it reaches 1 and stays there. There is no fade at the end.
  const float f = s->f_Life > 4.8f ? 5.0f * (5.0f - s->f_Life) : 1.0f;
  const uint32_t a = COLOR_ul_Blend(0, s->ul_Color1, GFX_f_Unit(f)),
                 b = COLOR_ul_Blend(0, s->ul_Color2, GFX_f_Unit(f));
  const uint32_t n = s->ul_Count;
  GDInterface* d = GDInterface::GetCurrent();
  GFX_NeedGeom(4 * n, 4 * n, 2 * n, 1);
  // Corner indices are 16-bit, so 0x10000 corners, or 16384 letters, is the most that can be
  // drawn. The life has already been counted down by then, so an undrawn string still expires.
  if (d == nullptr || 4 * n > 0x10000u || !GFX_b_ScratchHolds(4 * n, 4 * n, 2 * n)) return 1;
  const GFX_tdst_Viewport_ v = GFX_st_Viewport(d);
  MATH_tdst_Vector_* p = GFX_pst_Points();
  GEO_tdst_UV_* uv = GFX_pst_UVs();
  GEO_tdst_IndexedTriangle_* tri = GFX_pst_Triangles();
  uint32_t* colours = GFX_pul_Colors();
  for (uint32_t i = 0; i < 4 * n; ++i) {
    uv[i] = s->dst_UV[i];
    // The stored fractions are scaled by the viewport on every draw, so a change of its size needs
    // no new layout.
    p[i] = {v.x0 + s->dst_Pos[i].x * v.w, v.y0 + s->dst_Pos[i].y * v.h, s->dst_Pos[i].z};
  }
  for (uint32_t k = 0; k < n; ++k) {
    // Each letter has its own four UVs, so the UV indices equal the corner indices.
    GFX_SetTriangle(&tri[2 * k], 4 * k, 4 * k + 1, 4 * k + 2, 4 * k, 4 * k + 1, 4 * k + 2);
    GFX_SetTriangle(&tri[2 * k + 1], 4 * k + 2, 4 * k + 3, 4 * k, 4 * k + 2, 4 * k + 3, 4 * k);
    // Corners 0 and 3 are the top ones, so the first colour runs into the second from top to
    // bottom.
    colours[4 * k] = a;
    colours[4 * k + 1] = b;
    colours[4 * k + 2] = b;
    colours[4 * k + 3] = a;
  }
  // Must follow the loop that writes the viewport positions and come before the draw.
  GFX_ScreenToWorld(d, 4 * n);
  GFX_SetMaterialIndex(0, 0);
  GFX_DrawScratch(0x120, 0x800);
  return 1;
}

// The text object is only borrowed through pst_Text, so just the letter arrays are released.
void GFX_Str_Destroy(GFX_tdst_List_* node) { FreeLetters(static_cast<GFX_tdst_String_*>(node->data)); }

void GFX_Str_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Str_Create;
  row->pfni_Render = &GFX_i_Str_Render;
  row->pfn_Destroy = &GFX_Str_Destroy;
  row->pfn_Seti = &GFX_Str_Seti;
  row->pst_Ints = kInts;
}
