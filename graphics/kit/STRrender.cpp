/*
 * Turns a text record into textured quads and draws them, at most once per frame. The quads are
 * first counted per material page, which settles the fonts and the memory; a second pass over the
 * strings then places frames and letters, the effects recolour or move the finished quads, and the
 * batch goes to a draw function. The pivots are shared scratch values set anew for each string, so
 * a string must be set up, aligned and placed before the next one begins. Display state changed on
 * entry is put back before the return.
 */
#include "graphics/kit/STRrender.h"

#include <cmath>
#include <cstring>

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/CAM.h"
#include "graphics/display/COLOR.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/display/SOFT.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/STRfont.h"
#include "graphics/kit/STRstruct.h"
#include "platform/crt/crt.h"

// The whole-number pivots are in screen units and move the letters; the float pivots are fractions
// of the screen and move the frame quad.
int16_t STR_w_XPivot = 0, STR_w_YPivot = 0;
float STR_f_XFramePivot = 0.0f, STR_f_YFramePivot = 0.0f, STR_f_ZFramePivot = 0.0f;
// Shift that puts the first visible letter where the string's first letter would stand.
int16_t STR_w_LetterDX = 0, STR_w_LetterDY = 0;

namespace {

const STR_tdst_RenderOps_* s_pOps = nullptr;

// The result lies between 1 and STR_Cl_MaxPages; callers divide by it and use it to bound their
// page arrays, so it must not be 0.
int32_t PageCount(MAT_tdst_Material_* m) {
  if (m != nullptr && m->st_Id.i_Type == GRO_MaterialMulti) {
    const int32_t n = reinterpret_cast<MAT_tdst_Multi_*>(m)->l_NumberOfSubMaterials;
    return n <= 0 ? 1 : n > STR_Cl_MaxPages ? STR_Cl_MaxPages : n;
  }
  return 1;
}

int32_t PageOf(uint32_t flags) { return static_cast<int32_t>((flags >> 8) & 0xFF); }

// Codes below 32 share slot 0; 'A' (65) reads slot 33, as the font loader stored it.
const STR_tdst_FontLetterDesc_* Glyph(const STR_tdst_FontDesc_* f, uint32_t code) {
  return &f->ast_Letter[code < 32 ? 0 : code - 32];
}

// Sets the X pivot from the string's pivot, aligned on the bounds of the line that starts at `letter`.
void AlignLine(STR_tdst_Struct_* t, int32_t n, const STR_tdst_String_* s, int32_t letter, int32_t shiftX) {
  // Starts again from the string's own pivot, so the shift of one line does not add to the next.
  STR_w_XPivot = static_cast<int16_t>(s->st_Pivot.x * t->uw_SW);
  const uint32_t h = s->uw_Flags & STR_Cuw_SF_HAlign;
  if (h != 0) {
    int32_t mn = 0, mx = 0;
    STR_GetMinMaxOfLine(t, n, s->uw_FirstVisible, s->uw_NumberVisible, &mn, &mx, letter);
    // For a line from 10 to 110, alignment 1 moves the pivot by -60 and alignment 2 by -100.
    if (h == 1) STR_w_XPivot = static_cast<int16_t>(STR_w_XPivot - (mn + mx) / 2);
    if (h == 2) STR_w_XPivot = static_cast<int16_t>(STR_w_XPivot - (mx - mn));
  }
  STR_w_XPivot = static_cast<int16_t>(STR_w_XPivot + shiftX);
}

float Float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

}  // namespace

// Null brings back STR_DrawBatch, while a table without a draw function draws nothing. Only the
// pointer is kept, so the table must outlive its use.
void STR_SetRenderOps(const STR_tdst_RenderOps_* ops) { s_pOps = ops; }

void STR_DrawBatch(GDInterface* d, STR_tdst_Struct_*, MAT_tdst_Material_* material, const STR_tdst_QuadBatch_* b) {
  if (d == nullptr || b == nullptr || b->ul_NbQuads == 0 || b->ul_NbElements == 0) return;
  // Host: a geometric object of the draw's own stands for the effects' shared scratch geometry; it lives
  // for this draw only.
  GEO_tdst_Object_* geo = GEO_pst_Create(0, 0, static_cast<int32_t>(b->ul_NbElements), 0, 0, 0, 0);
  if (geo == nullptr) return;
  const uint32_t quads = b->ul_NbQuads;
  GEO_VertexBuffer& vb = geo->st_VertexBuffer;
  // Four positions and texture coordinates per quad, but one colour, which the index buffer
  // repeats for its corners.
  vb.CreateWithoutConstColor(GEO_VertexBuffer::Usage_Default, 4 * quads, 0, quads, 4 * quads, 0);
  vb.Lock();
  for (uint32_t q = 0; q < quads; ++q) {
    const STR_tdst_Quad_& quad = b->dst_Quad[q];
    for (uint32_t i = 0; i < 4; ++i) {
      vb.SetPosition(4 * q + i, quad.ast_Vertex[i]);
      vb.SetTexCoord0(4 * q + i, GEO_tdst_UV_{quad.af_UV[i][0], quad.af_UV[i][1]});
    }
    vb.SetColor(q, quad.ul_Color);
  }
  vb.Unlock();
  // Two triangles that share corners 0 and 2: quad 1 uses vertices 4, 5, 6 and 4, 6, 7.
  static constexpr uint32_t kCorners[6] = {0, 1, 2, 0, 2, 3};
  for (uint32_t e = 0; e < b->ul_NbElements; ++e) {
    GEO_tdst_ElementIndexedTriangles_& el = geo->dst_Element[e];
    el.l_MaterialId = static_cast<int16_t>(b->al_ElementPage[e < static_cast<uint32_t>(STR_Cl_MaxPages) ? e : 0]);
    uint32_t count = 0;
    // Counted first because the index buffer is created at its final size. An element without
    // quads is left without a buffer.
    for (uint32_t q = 0; q < quads; ++q) count += b->dst_Quad[q].l_Element == static_cast<int32_t>(e) ? 1 : 0;
    if (count == 0 || !el.st_IndexBuffer.Create(GEO_IndexBuffer::Usage_Mem2, 6 * count, vb, 0, 0)) continue;
    el.st_IndexBuffer.Lock();
    uint32_t v = 0;
    for (uint32_t q = 0; q < quads; ++q) {
      if (b->dst_Quad[q].l_Element != static_cast<int32_t>(e)) continue;
      for (uint32_t k : kCorners) {
        el.st_IndexBuffer.SetPositionIndex(v, 4 * q + k);
        el.st_IndexBuffer.SetTexCoord0Index(v, 4 * q + k);
        el.st_IndexBuffer.SetColorIndex(v, q);
        ++v;
      }
    }
    el.st_IndexBuffer.SyncVertexFormat(vb);
  }
  // The private text object: an unlit visual carrying the geometry and the text's material, at the
  // camera (the quads are in camera space).
  MATH_tdst_Matrix_ placement;
  MATH_SetIdentityMatrix(&placement);
  GRO_tdst_Visu_ visual{};
  visual.pst_Object = &geo->st_Id;
  visual.pst_Material = material != nullptr ? &material->st_Id : nullptr;
  visual.ul_DrawMask = 0x800;  // never culled
  visual.w_TextureIndex = -1;
  OBJ_tdst_BasicParts_ base{};
  base.pst_Visu = &visual;
  OBJ_tdst_GameObject_ object{};
  object.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
  object.pst_GlobalMatrix = &placement;
  object.pst_Base = &base;
  // Saved so that the display does not keep pointers to the local object and to the geometry freed
  // below.
  OBJ_tdst_GameObject_* const savedObject = d->pst_CurrentObject;
  GRO_tdst_Struct_* const savedGeometry = d->pst_CurrentGraphicObject;
  const uint32_t savedMask = d->ul_DrawMask;
  d->ul_DrawMask |= 0x8;  // drawn
  GEO_Render(&object);
  d->ul_DrawMask = savedMask;
  d->pst_CurrentObject = savedObject;
  d->pst_CurrentGraphicObject = savedGeometry;
  // The visual is a local that began with this pointer null, so whatever the draw attached would
  // be lost with it.
  _MEM_Free(visual.pul_Occlusion);
  GEO_FreeObject(geo);
}

void STR_AddSprite(GDInterface* display, STR_tdst_QuadBatch_* b, uint32_t quad, uint32_t colour,
                   const STR_tdst_FontLetterDesc_* g, int32_t element, float left, float top, float right,
                   float bottom, float depth) {
  // The slot is chosen by the caller. A slot beyond the batch is ignored, so a count that is too
  // low loses quads instead of writing past the array.
  if (b == nullptr || quad >= b->ul_MaxQuads) return;
  STR_tdst_Quad_& q = b->dst_Quad[quad];
  const float corners[4][2] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
  // Depth 0 lies at 0.06 and depth 1 at 0.07.
  const float z = 0.06f + 0.01f * depth;
  for (int i = 0; i < 4; ++i) {
    q.af_Screen[i][0] = corners[i][0];
    q.af_Screen[i][1] = corners[i][1];
    const MATH_tdst_Vector_ in = {corners[i][0], corners[i][1], z};
    // Without a display the vertices keep their screen positions.
    if (display != nullptr)
      CAM_2Dto3DCamera2(&display->st_Camera, &q.ast_Vertex[i], &in);
    else
      q.ast_Vertex[i] = in;
  }
  const float lu = g != nullptr ? g->f_LeftU : 0.0f, ru = g != nullptr ? g->f_RightU : 0.0f;
  const float tv = g != nullptr ? g->f_TopV : 0.0f, bv = g != nullptr ? g->f_BottomV : 0.0f;
  // Same order as the corners: (left, top) takes the bottom V and (left, bottom) the top V.
  // Changing one list without the other would flip or twist the glyph.
  const float uv[4][2] = {{lu, bv}, {lu, tv}, {ru, tv}, {ru, bv}};
  std::memcpy(q.af_UV, uv, sizeof uv);
  q.ul_Color = colour;
  q.l_Element = element;
  if (quad + 1 > b->ul_NbQuads) b->ul_NbQuads = quad + 1;
}

// Needs the pivots already set from the string, since it subtracts from them. The bounds are
// measured only when the frame is to be kept or the text is aligned vertically.
void STR_ComputeFrame(STR_tdst_Struct_* t, int32_t n, STR_tdst_String_* s) {
  const uint32_t v = s->uw_Flags & STR_Cuw_SF_VAlign;
  if ((s->uw_Flags & STR_Cuw_SF_KeepFrame) != 0 || v != 0) {
    MATH_tdst_Vector_ mn, mx;
    STR_GetRectShort(t, n, 0, 0, &mn, &mx);
    if ((s->uw_Flags & STR_Cuw_SF_KeepFrame) != 0) {
      // Stored as a fraction of the screen: 64 on a width of 640 becomes 0.1.
      s->f_FrameLeft = mn.x / t->uw_SW;
      s->f_FrameRight = mx.x / t->uw_SW;
      s->f_FrameTop = mn.y / t->uw_SH;
      s->f_FrameBottom = mx.y / t->uw_SH;
    }
    // For bounds from 100 to 140, alignment 4 moves the pivot by -120 and alignment 8 by -40.
    if (v == 4) STR_w_YPivot = static_cast<int16_t>(STR_w_YPivot - static_cast<int32_t>((mn.y + mx.y) / 2));
    if (v == 8) STR_w_YPivot = static_cast<int16_t>(STR_w_YPivot - static_cast<int32_t>(mx.y - mn.y));
  }
  // The frame quad has its own pivot, so it needs the same alignment as the letters, here in
  // fractions: a frame from 0.1 to 0.5 moves by -0.3 when centred.
  if ((s->uw_Flags & STR_Cuw_SF_FrameQuad) != 0) {
    const uint32_t h = s->uw_Flags & STR_Cuw_SF_HAlign;
    if (h == 1) STR_f_XFramePivot -= (s->f_FrameLeft + s->f_FrameRight) / 2;
    if (h == 2) STR_f_XFramePivot -= s->f_FrameRight - s->f_FrameLeft;
    if (v == 4) STR_f_YFramePivot -= (s->f_FrameTop + s->f_FrameBottom) / 2;
    if (v == 8) STR_f_YFramePivot -= s->f_FrameBottom - s->f_FrameTop;
  }
}

uint32_t STR_RenderText(GDInterface* d, STR_tdst_Struct_* t, MAT_tdst_Material_* material) {
  if (t == nullptr || t->dst_String == nullptr) return 0;
  const uint32_t frame = d != nullptr ? d->ul_FrameCounter : 0;
  // A second call in the same frame returns 0, which also keeps the effects from advancing twice.
  if (t->ul_LastFrame == frame) return 0;
  t->ul_LastFrame = frame;
  if (d != nullptr && d->l_Width > 0 && d->l_Height > 0) {
    // Pivots and letter bounds are scaled by this size, so it is refreshed before anything is
    // measured. A display without a size leaves the former values.
    t->uw_SW = static_cast<uint16_t>(d->l_Width);
    t->uw_SH = static_cast<uint16_t>(d->l_Height);
  }
  uint32_t savedDisplay = 0, savedDraw = 0;
  if (d != nullptr) {
    MATH_tdst_Matrix_ identity;
    MATH_SetIdentityMatrix(&identity);
    d->SetViewMatrix(&identity);
    // The per-object draw flags: draw at once (a blended font must not be queued on the transparent
    // list, which would draw it with the scene's matrices, if ever: the batch lives for this call only).
    // The draw mask: no depth test (the letters go over whatever is drawn), no fog, no culling.
    savedDisplay = d->ul_ObjectDrawFlags;
    savedDraw = d->ul_DrawMask;
    d->ul_ObjectDrawFlags |= GEO_C_ODF_DrawAtOnce;
    d->ul_DrawMask &= ~(0x10120u | 0x01000000u | 0x4000u);
    d->ul_DrawMask |= 0x800;
    if ((d->ul_ObjectDrawFlags & GDI_Cul_ODF_ScreenSpace) == 0) d->ul_ObjectDrawFlags |= 0x200;
    SOFT_MatrixStack_PopAll(&d->st_MatrixStack);
  }
  STR_gpst_TextMaterial = material;
  t->w_Page = -1;
  t->pst_Font = nullptr;

  const int32_t pages = PageCount(material);
  uint32_t perPage[STR_Cl_MaxPages] = {};
  for (int32_t n = 0; n < t->uc_NbMaxStrings; ++n) {
    const STR_tdst_String_& s = t->dst_String[n];
    if ((s.uw_Flags & STR_Cuw_SF_Hidden) != 0 || t->dst_Letter == nullptr) continue;
    // Both limits count: with first visible 2, 10 visible and 5 letters, letters 2, 3 and 4 are
    // taken. The placing pass uses the same limits, so its letters fit the memory reserved here.
    for (int32_t i = s.uw_FirstVisible; i < s.uw_FirstVisible + s.uw_NumberVisible && i < s.uw_Number; ++i)
      ++perPage[PageOf(t->dst_Letter[s.uw_First + i].ul_Flags) % pages];
    // Counted even when the string shows no letters, though the placing pass skips such a string,
    // so the total is an upper bound.
    if ((s.uw_Flags & STR_Cuw_SF_FrameQuad) != 0) ++perPage[static_cast<int32_t>((s.ul_Frame >> 8) & 0xFF) % pages];
  }
  STR_tdst_FontDesc_* fonts[STR_Cl_MaxPages] = {};
  int32_t element[STR_Cl_MaxPages];
  STR_tdst_QuadBatch_ b = {};
  uint32_t total = 0;
  for (int32_t p = 0; p < pages; ++p) {
    element[p] = -1;
    if (perPage[p] == 0) continue;
    fonts[p] = STR_pst_GetFontDesc(material, p);
    if (fonts[p] == nullptr) continue;
    // Elements are numbered without gaps: if pages 0 and 3 are in use, they become elements 0 and
    // 1.
    element[p] = static_cast<int32_t>(b.ul_NbElements);
    b.al_ElementPage[b.ul_NbElements++] = p;
    total += perPage[p];
  }
  // A page's new entry may move the font table and leave the entries found before it behind: once every
  // page has its entry, they are found again where the table now is.
  for (int32_t p = 0; p < pages; ++p)
    if (fonts[p] != nullptr) fonts[p] = STR_pst_GetFontDesc(material, p);
  uint32_t made = 0;
  if (total != 0) {
    b.dst_Quad = static_cast<STR_tdst_Quad_*>(_MEM_p_Alloc(total * sizeof(STR_tdst_Quad_), "STR_quads"));
    b.dl_QuadOfLetter = t->ul_NbLetters != 0
                            ? static_cast<int32_t*>(_MEM_p_Alloc(t->ul_NbLetters * sizeof(int32_t), "STR_quads"))
                            : nullptr;
    // If either array is missing nothing is drawn, but the code below still frees the other and
    // restores the display.
    if (b.dst_Quad != nullptr && (t->ul_NbLetters == 0 || b.dl_QuadOfLetter != nullptr)) {
      b.ul_MaxQuads = total;
      // -1 marks a letter without a quad, because it is hidden, out of the visible range or on a
      // page without a font; effects pass over it.
      for (uint32_t i = 0; i < t->ul_NbLetters; ++i) b.dl_QuadOfLetter[i] = -1;
      const float refW = t->uw_SW, refH = t->uw_SH;
      for (int32_t n = 0; n < t->uc_NbMaxStrings; ++n) {
        STR_tdst_String_& s = t->dst_String[n];
        if ((s.uw_Flags & STR_Cuw_SF_Hidden) != 0 || s.uw_NumberVisible == 0) continue;
        const STR_tdst_Letter_* l = &t->dst_Letter[s.uw_First];
        STR_f_XFramePivot = s.st_Pivot.x;
        STR_f_YFramePivot = s.st_Pivot.y;
        STR_f_ZFramePivot = s.st_Pivot.z;
        STR_w_XPivot = static_cast<int16_t>(s.st_Pivot.x * refW);
        STR_w_YPivot = static_cast<int16_t>(s.st_Pivot.y * refH);
        // Must follow the pivots above, which it adjusts, and precede the frame and letters, which
        // use the result.
        STR_ComputeFrame(t, n, &s);
        const int32_t fv = s.uw_FirstVisible;
        // With the first letter at 10 and the first visible one at 50, the shift is -40.
        STR_w_LetterDX = static_cast<int16_t>(fv != 0 ? l[0].w_X - l[fv].w_X : 0);
        STR_w_LetterDY = static_cast<int16_t>(fv != 0 ? l[0].w_Y - l[fv].w_Y : 0);
        if ((s.uw_Flags & STR_Cuw_SF_HAlign) != 0) {
          const int16_t y = STR_w_YPivot;
          // Passes no shift, because the letter shift is added for the first line after the frame.
          AlignLine(t, n, &s, fv, 0);
          STR_w_YPivot = y;
        }
        if ((s.uw_Flags & STR_Cuw_SF_FrameQuad) != 0) {
          const int32_t page = static_cast<int32_t>((s.ul_Frame >> 8) & 0xFF) % pages;
          // The frame takes its quad before the string's letters, and an element's triangles keep
          // that order, so letters on the same page are drawn after it.
          if (fonts[page] != nullptr) {
            const float m = s.f_FrameMargin;
            STR_AddSprite(d, &b, made++, s.ul_FrameColor, Glyph(fonts[page], s.ul_Frame & 0xFF), element[page],
                          (s.f_FrameLeft + STR_f_XFramePivot - m) * refW, (1.0f - (s.f_FrameTop + STR_f_YFramePivot - m)) * refH,
                          (s.f_FrameRight + STR_f_XFramePivot + m) * refW,
                          (1.0f - (s.f_FrameBottom + STR_f_YFramePivot + m)) * refH, STR_f_ZFramePivot);
          }
        }
        STR_w_XPivot = static_cast<int16_t>(STR_w_XPivot + STR_w_LetterDX);
        STR_w_YPivot = static_cast<int16_t>(STR_w_YPivot + STR_w_LetterDY);
        for (int32_t i = fv; i < fv + s.uw_NumberVisible && i < s.uw_Number; ++i) {
          const STR_tdst_Letter_& c = l[i];
          const int32_t page = PageOf(c.ul_Flags) % pages;
          if (fonts[page] == nullptr) continue;
          // In an aligned string a letter at X 0 starts a new line, which has its own bounds. The
          // pivot is rebuilt from scratch there, so the letter shift must be passed in again.
          if (c.w_X == 0 && i != fv && (s.uw_Flags & STR_Cuw_SF_HAlign) != 0) AlignLine(t, n, &s, i, STR_w_LetterDX);
          // The flags move a letter back by half its width or by its full width: 10 or 20 for a
          // width of 20. The next line does the same with the height.
          const int32_t xo = (c.ul_Flags & 0x01000000u) != 0 ? c.w_W / 2 : (c.ul_Flags & 0x04000000u) != 0 ? c.w_W : 0;
          const int32_t yo = (c.ul_Flags & 0x02000000u) != 0 ? c.w_H / 2 : (c.ul_Flags & 0x08000000u) != 0 ? c.w_H : 0;
          float left = static_cast<float>(c.w_X + STR_w_XPivot - xo);
          // Screen Y here runs opposite to letter Y: on a height of 480, a letter at 100 has its
          // top at 380, and its bottom lies lower by its height.
          const float top = refH - static_cast<float>(c.w_Y + STR_w_YPivot - yo);
          float right = left + c.w_W;
          const float bottom = top - c.w_H;
          // The divisor is -0.43, so both edges move outwards. A letter 100 wide gains 13 on the
          // left (6 / 0.43 = 13.95, cut off) and 2 on the right.
          left += std::trunc(0.06f * c.w_W / (0.07f - 0.5f));
          right -= std::trunc(0.01f * c.w_W / (0.07f - 0.5f));
          b.dl_QuadOfLetter[s.uw_First + i] = static_cast<int32_t>(made);
          STR_AddSprite(d, &b, made++, c.ul_Color, Glyph(fonts[page], c.ul_Flags & STR_Cul_LF_CodeMask),
                        element[page], left, top, right, bottom, STR_f_ZFramePivot);
        }
      }
      // Effects need the finished quads and the letter map, and must run before the draw. They do
      // not advance on a frame where the text has no quads to make.
      STR_Effect_TreatAll(t, &b);
      if (s_pOps != nullptr && s_pOps->pfn_DrawBatch != nullptr)
        s_pOps->pfn_DrawBatch(d, t, material, &b);
      else if (s_pOps == nullptr)
        STR_DrawBatch(d, t, material, &b);
    }
    _MEM_Free(b.dst_Quad);
    _MEM_Free(b.dl_QuadOfLetter);
  }
  if (d != nullptr) {
    // The saved flags return even when nothing was drawn, since this block stands outside the quad
    // building.
    d->ul_ObjectDrawFlags = savedDisplay;
    d->ul_DrawMask = savedDraw;
    SOFT_MatrixStack_UnPopAll(&d->st_MatrixStack);
    // The scene's view matrix comes back with the stack: whatever draws next (the after pass's last
    // object is followed by the clears and the interface) must not inherit the screen-space identity.
    if (d->st_MatrixStack.pst_CurrentMatrix != nullptr) d->SetViewMatrix(d->st_MatrixStack.pst_CurrentMatrix);
  }
  return made;
}

void STR_Render(OBJ_tdst_GameObject_* o) {
  STR_tdst_Struct_* t = STR_pst_Get(o);
  if (t == nullptr) return;
  // A record implies an object with a visual, so the chain is followed without tests.
  auto* v = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
  STR_RenderText(GDInterface::pst_Instance, t, reinterpret_cast<MAT_tdst_Material_*>(v->pst_Material));
}

namespace {

// The quads of an effect's letters.
template <typename F>
void ForQuads(STR_tdst_Struct_* t, STR_tdst_QuadBatch_* b, const STR_tdst_Effect_& e, F f) {
  const STR_tdst_String_* s = STR_pst_GetString(t, static_cast<int32_t>(e.ul_String));
  const int32_t a = STR_l_GetValidIndex(t, static_cast<int32_t>(e.ul_String), e.l_First);
  const int32_t c = STR_l_GetValidNumber(t, static_cast<int32_t>(e.ul_String), a, e.l_Number);
  for (int32_t i = a; i < a + c; ++i) {
    // The map is indexed over the letters of the whole text, hence the string's first letter is
    // added.
    const int32_t q = b->dl_QuadOfLetter != nullptr ? b->dl_QuadOfLetter[s->uw_First + i] : -1;
    if (q >= 0 && static_cast<uint32_t>(q) < b->ul_NbQuads) f(b->dst_Quad[q]);
  }
}

// 1 when the effect has ended.
int32_t Treat(STR_tdst_Struct_* t, STR_tdst_QuadBatch_* b, STR_tdst_Effect_& e) {
  const STR_tdst_String_* s = STR_pst_GetString(t, static_cast<int32_t>(e.ul_String));
  // An effect whose string no longer exists counts as ended and is removed.
  if (s == nullptr) return 1;
  // The effect pauses: its time does not advance while the string is hidden or has effects turned
  // off.
  if ((s->uw_Flags & (STR_Cuw_SF_Hidden | STR_Cuw_SF_NoEffects)) != 0) return 0;
  const CTimeManager* tm = CTimeManager::GetInstance();
  const float dt = tm != nullptr ? tm->GetDT() : 0.0f;
  float p[5];
  // The parameters are raw 32-bit words read as floats here; cases that need a colour go back to
  // the raw word.
  for (int i = 0; i < 5; ++i) p[i] = Float(e.aul_P[i]);
  auto store = [&](int i, float v) { std::memcpy(&e.aul_P[i], &v, 4); };
  switch (e.ul_Flags & 0xFF) {
    case 1: {
      // Elapsed time over duration: 0.5 of 2 gives 0.25, and a duration of 0 goes straight to 1.
      // Quads are rebuilt from the letters on each draw, so the letters' own colours return once
      // the effect is removed.
      const float k = p[0] != 0.0f ? p[1] / p[0] : 1.0f;
      ForQuads(t, b, e, [&](STR_tdst_Quad_& q) { q.ul_Color = COLOR_ul_Blend(q.ul_Color, 0, k); });
      store(1, p[1] + dt);
      return p[1] + dt >= p[0];
    }
    case 2: {
      const bool phase = (e.ul_Flags & 0x1000000u) != 0;
      uint32_t colour = phase ? e.aul_P[2] : e.aul_P[3];
      if ((e.ul_Flags & 0x10000u) != 0 && p[0] != 0.0f) {
        // The weight is 0.5 at both ends of the period and 0 in the middle: with period 2, time 0
        // gives 2 * 0.25 and time 1 gives 0. Both phases meet at the half mix, so the colour does
        // not jump when the phase flips.
        const float tt = (p[1] - p[0] / 2) / p[0];
        const float k = 2 * tt * tt;
        colour = COLOR_ul_Blend(e.aul_P[2], e.aul_P[3], phase ? 1 - k : k);
      }
      ForQuads(t, b, e, [&](STR_tdst_Quad_& q) { q.ul_Color = colour; });
      float next = p[1] + dt;
      if (next >= p[0]) {
        next = 0.0f;
        // Flips between the two colours; this effect does not end by itself.
        e.ul_Flags ^= 0x1000000u;
      }
      store(1, next);
      return 0;
    }
    case 3: {
      float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
      // The bounds of the affected letters must be complete before the second pass can place each
      // one between them.
      ForQuads(t, b, e, [&](STR_tdst_Quad_& q) {
        for (auto& v : q.af_Screen) {
          x0 = std::fmin(x0, v[0]);
          x1 = std::fmax(x1, v[0]);
          y0 = std::fmin(y0, v[1]);
          y1 = std::fmax(y1, v[1]);
        }
      });
      const float w = x1 - x0, h = y1 - y0;
      ForQuads(t, b, e, [&](STR_tdst_Quad_& q) {
        const float cx = (q.af_Screen[0][0] + q.af_Screen[2][0]) / 2, cy = (q.af_Screen[0][1] + q.af_Screen[2][1]) / 2;
        // Placed by the quad's centre, so two letters of equal width side by side take 0.25 and
        // 0.75. A box without width or height uses 0 and avoids the division.
        const float hx = w > 0 ? (cx - x0) / w : 0.0f, vy = h > 0 ? (cy - y0) / h : 0.0f;
        const uint32_t a = COLOR_ul_Blend(e.aul_P[0], e.aul_P[1], hx), c = COLOR_ul_Blend(e.aul_P[3], e.aul_P[2], hx);
        q.ul_Color = COLOR_ul_Blend(a, c, vy);
      });
      return 0;
    }
    case 4: {
      const float k = p[0] != 0.0f ? p[1] / p[0] : 1.0f;
      const uint32_t colour = COLOR_ul_Blend(e.aul_P[2], e.aul_P[3], k);
      ForQuads(t, b, e, [&](STR_tdst_Quad_& q) { q.ul_Color = colour; });
      store(1, p[1] + dt);
      return p[1] + dt >= p[0];
    }
    case 5: {
      // The time left, which also scales the height by its square, so the movement dies out
      // towards the end.
      const float left = p[3] - p[4];
      ForQuads(t, b, e, [&](STR_tdst_Quad_& q) {
        const float cx = (q.af_Screen[0][0] + q.af_Screen[2][0]) / 2;
        const float angle = p[2] * cx + left * p[1];
        // The table holds one turn in 1024 steps and the mask wraps the index: a quarter turn
        // backwards is -256, which becomes 768.
        const float sine = MATH_gf_TableSin[static_cast<uint32_t>(std::lround(angle * 1024.0f / 6.2831855f)) & 1023u];
        const float dy = p[0] * left * left * std::fabs(sine);
        // Both sets of positions move together: STR_DrawBatch draws the vertices, while effects
        // later in the list measure the screen corners.
        for (auto& v : q.af_Screen) v[1] -= dy;
        for (auto& v : q.ast_Vertex) v.y -= dy;
      });
      store(4, p[4] + dt);
      return p[4] + dt >= p[3];
    }
    case 6: {
      // Strength falls with the square of the time left: halfway through it is 0.25.
      const float k0 = p[2] != 0.0f ? 1 - p[3] / p[2] : 0.0f;
      const float k = k0 * k0;
      ForQuads(t, b, e, [&](STR_tdst_Quad_& q) {
        // One random offset between -p[0] and p[0] per letter, shared by its corners, so the
        // letter moves without changing shape.
        const float rx = (static_cast<float>(crt::rand()) / crt::kRandMax * 2 - 1) * p[0];
        const float ry = (static_cast<float>(crt::rand()) / crt::kRandMax * 2 - 1) * p[1];
        for (auto& v : q.af_Screen) {
          v[0] += k * rx;
          v[1] -= k * ry;
        }
        for (auto& v : q.ast_Vertex) {
          v.x += k * rx;
          v.y -= k * ry;
        }
      });
      store(3, p[3] + dt);
      return p[3] + dt >= p[2];
    }
    // An unknown kind is reported as ended, so it leaves the list.
    default: return 1;
  }
}

}  // namespace

void STR_Effect_TreatAll(STR_tdst_Struct_* t, STR_tdst_QuadBatch_* b) {
  if (t == nullptr) return;
  for (int32_t i = 0; i < t->uc_NbEffects && i < STR_Cuc_MaxEffects;) {
    if (Treat(t, b, t->ast_Effect[i]) != 0) {
      // The last effect fills the gap and the index stays, so it is treated next: when the first
      // of three ends, the third takes slot 0. This changes the order of the remaining effects,
      // which matters where two of them colour the same letters.
      t->ast_Effect[i] = t->ast_Effect[t->uc_NbEffects - 1];
      --t->uc_NbEffects;
    } else {
      ++i;
    }
  }
}
