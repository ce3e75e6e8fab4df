/*
 * Draws one bar as textured screen-space geometry. The render call turns the record's viewport
 * fractions into a rectangle and picks a builder from the pair of background and foreground
 * indices. The builder fills the scratch geometry shared by the effects and returns its point
 * count, where 0 means that nothing is drawn. The points are then moved from the screen into the
 * world, and the owner's material is dimmed for the draw and put back after it. Scratch object,
 * geometry and material are shared, so this order has to stay.
 */
#include "graphics/effects/GFXBars.h"

#include <cstddef>
#include <cstring>

#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATstruct.h"

namespace {

#define FIELD(field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(GFX_tdst_Bar_, field)), kind }
const GFX_tdst_Param_ kFloats[6] = {
    FIELD(f_X, GFX_Param_Float),      FIELD(f_Y, GFX_Param_Float),    FIELD(f_Width, GFX_Param_Float),
    FIELD(f_Height, GFX_Param_Float), FIELD(f_Fill, GFX_Param_Float), FIELD(f_Alpha, GFX_Param_Float),
};
const GFX_tdst_Param_ kInts[2] = {FIELD(l_Background, GFX_Param_Int32), FIELD(l_Foreground, GFX_Param_Int32)};
#undef FIELD

constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kBlendAlpha = 2;
constexpr uint32_t kLocalAlphaShift = 11;
constexpr uint32_t kLocalAlphaMask = 0x1Fu << kLocalAlphaShift;

uint32_t AlphaByte(float alpha) {
  // The negated test sends a NaN to 0 as well, so the conversion below sees only values between 0
  // and 1. It truncates: 0.5 gives 127.5 and then 127.
  if (!(alpha > 0.0f)) return 0;
  if (alpha >= 1.0f) return 255;
  return static_cast<uint32_t>(255.0f * alpha);
}

GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || o->pst_Base == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// The scratch object takes the owner's material.
void LendOwnerMaterial(const GFX_tdst_Bar_* bar) {
  GRO_tdst_Visu_* scratch = VisualOf(GFX_gpst_GO);
  if (scratch == nullptr) return;
  // A missing owner visual clears the scratch material instead of leaving the one lent before. The
  // pointer itself is shared, so levels dimmed through the owner are what the scratch draw sees.
  GRO_tdst_Visu_* owner = VisualOf(bar->pst_Owner);
  scratch->pst_Material = owner != nullptr ? owner->pst_Material : nullptr;
}

// Asks for the geometry of a builder and checks that the pair holds it.
bool Need(uint32_t points, uint32_t uvs, uint32_t elements, uint32_t triangles0) {
  GFX_NeedGeomEx(points, uvs, elements, triangles0, 1);
  // The counts are compared after the request, so a builder writes only into arrays of the size it
  // asked for. The element count is checked before element 0 is read.
  const GEO_tdst_Object_* g = GFX_gpst_Geo;
  return g != nullptr && GFX_pul_RLI != nullptr && static_cast<uint32_t>(g->l_NbPoints) == points &&
         static_cast<uint32_t>(g->l_NbUVs) == uvs && static_cast<uint32_t>(g->l_NbElements) == elements &&
         g->dst_Element[0].l_NbTriangles == triangles0;
}

void Point(uint32_t i, float x, float y) { GFX_pst_Points()[i] = {x, y, 1.0f}; }
void UV(uint32_t i, float u, float v) { GFX_pst_UVs()[i] = {u, v}; }
void SameIndices(GEO_tdst_IndexedTriangle_* t, uint32_t a, uint32_t b, uint32_t c) {
  GFX_SetTriangle(t, a, b, c, a, b, c);
}

// The alpha of one level: saved and scaled, or put back.
void ModifyMaterial(MAT_tdst_MultiTexture_* m, float alpha, uint8_t* save, uint32_t capacity, uint32_t* count,
                    bool restore) {
  // Saving and restoring run the same walk and pair up by position. This works because the filter
  // reads ul_Flags, which the loop leaves alone, and because the count runs on from one material
  // to the next.
  for (MAT_tdst_MTLevel_* l = m->pst_FirstLevel; l != nullptr; l = l->pst_NextLevel) {
    if (MAT_GetBlending(l->ul_Flags) != kBlendAlpha || (l->ul_Flags & MAT_Cul_LF_LocalAlpha) == 0) continue;
    if (*count >= capacity) return;
    uint32_t value;
    if (restore) {
      value = save[*count];
    } else {
      const uint32_t old = (l->ul_AdditionalFlags & kLocalAlphaMask) >> kLocalAlphaShift;
      save[*count] = static_cast<uint8_t>(old);
      // An old alpha of 20 at a bar alpha of 0.5 becomes 10; fractions are dropped, so 31 becomes
      // 15.
      value = static_cast<uint32_t>(alpha * static_cast<float>(old));
    }
    l->ul_AdditionalFlags =
        (l->ul_AdditionalFlags & ~kLocalAlphaMask) | ((value & 0x1Fu) << kLocalAlphaShift);
    ++*count;
  }
}

MAT_tdst_MultiTexture_* AsMultiTexture(GRO_tdst_Struct_* m) {
  return m != nullptr && m->i_Type == GRO_MaterialMultiTexture ? reinterpret_cast<MAT_tdst_MultiTexture_*>(m)
                                                               : nullptr;
}

}  // namespace

void* GFX_Bar_Create(OBJ_tdst_GameObject_* owner) {
  auto* b = static_cast<GFX_tdst_Bar_*>(_MEM_p_Alloc(sizeof(GFX_tdst_Bar_), "GFX_Bar"));
  if (b == nullptr) return nullptr;
  std::memset(b, 0, sizeof *b);
  // With both indices at -1 the render call finds no builder, so a new bar stays invisible until
  // an index is set. A zeroed index would select sub-material 0.
  b->f_Alpha = 1.0f;
  b->l_Background = -1;
  b->l_Foreground = -1;
  b->pst_Owner = owner;
  return b;
}

uint32_t GFX_ul_Bar_GeomStandard(GFX_tdst_Bar_* bar, float x, float y, float w, float h) {
  LendOwnerMaterial(bar);
  if (!Need(8, 8, 2, 2)) return 0;
  // Need checks the triangles of element 0 alone; the filling's four are requested and checked
  // separately.
  GFX_NeedGeomExElem(1, 4);
  if (GFX_gpst_Geo->dst_Element[1].l_NbTriangles != 4) return 0;
  const float f = bar->f_Fill;
  Point(0, x, y + h);
  Point(1, x + w, y + h);
  Point(2, x, y);
  Point(3, x + w, y);
  // The filling grows from the y + h edge towards y, and its soft edge spans a tenth of the bar's
  // height. With y = 0, h = 100 and a fill of 0.25, points 6 and 7 lie at 85 and points 4 and 5 at
  // 75.
  Point(4, x, y + h * (1.0f - f));
  Point(5, x + w, y + h * (1.0f - f));
  Point(6, x, y + h * (1.1f - f));
  Point(7, x + w, y + h * (1.1f - f));
  const float uvs[8][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {f, 1}, {f, 0}, {f - 0.1f, 1}, {f - 0.1f, 0}};
  for (uint32_t i = 0; i < 8; ++i) UV(i, uvs[i][0], uvs[i][1]);
  GEO_tdst_ElementIndexedTriangles_* e = GFX_gpst_Geo->dst_Element;
  e[0].l_MaterialId = static_cast<int16_t>(bar->l_Background);
  SameIndices(&e[0].dst_Triangle[0], 0, 1, 2);
  SameIndices(&e[0].dst_Triangle[1], 1, 2, 3);
  e[1].l_MaterialId = static_cast<int16_t>(bar->l_Foreground);
  SameIndices(&e[1].dst_Triangle[0], 0, 1, 6);
  SameIndices(&e[1].dst_Triangle[1], 1, 6, 7);
  SameIndices(&e[1].dst_Triangle[2], 6, 7, 4);
  SameIndices(&e[1].dst_Triangle[3], 7, 4, 5);
  const uint32_t c = (AlphaByte(bar->f_Alpha) << 24) | kGrey;
  uint32_t* colours = GFX_pul_Colors();
  // Points 4 and 5 get alpha 0, which makes the filling fade out between 6-7 and 4-5.
  for (uint32_t i = 0; i < 8; ++i) colours[i] = (i == 4 || i == 5) ? kGrey : c;
  return 8;
}

uint32_t GFX_ul_Bar_GeomFixedQuad(GFX_tdst_Bar_* bar, float x, float y, float w, float h) {
  LendOwnerMaterial(bar);
  if (!Need(4, 4, 1, 2)) return 0;
  Point(0, x, y);
  Point(1, x, y + h);
  Point(2, x + w, y);
  Point(3, x + w, y + h);
  UV(0, 0, 1);
  UV(1, 0, 0);
  UV(2, 1, 1);
  UV(3, 1, 0);
  GEO_tdst_ElementIndexedTriangles_* e = GFX_gpst_Geo->dst_Element;
  e[0].l_MaterialId = static_cast<int16_t>(bar->l_Background);
  SameIndices(&e[0].dst_Triangle[0], 0, 1, 2);
  SameIndices(&e[0].dst_Triangle[1], 1, 2, 3);
  const uint32_t c = (AlphaByte(bar->f_Alpha) << 24) | kGrey;
  for (uint32_t i = 0; i < 4; ++i) GFX_pul_Colors()[i] = c;
  return 4;
}

uint32_t GFX_ul_Bar_GeomScalableQuad(GFX_tdst_Bar_* bar, float x, float y, float w, float h) {
  LendOwnerMaterial(bar);
  if (!Need(4, 4, 1, 2)) return 0;
  const float f = bar->f_Fill;
  Point(0, x, y);
  Point(1, x, y + h);
  // Width and u are cut by the same factor, so the texture is uncovered rather than squeezed: w =
  // 200 with a fill of 0.25 ends 50 units from x at u = 0.25.
  Point(2, x + w * f, y);
  Point(3, x + w * f, y + h);
  UV(0, 0, 1);
  UV(1, 0, 0);
  UV(2, f, 1);
  UV(3, f, 0);
  GEO_tdst_ElementIndexedTriangles_* e = GFX_gpst_Geo->dst_Element;
  e[0].l_MaterialId = static_cast<int16_t>(bar->l_Foreground);
  SameIndices(&e[0].dst_Triangle[0], 0, 1, 2);
  SameIndices(&e[0].dst_Triangle[1], 1, 2, 3);
  const uint32_t c = (AlphaByte(bar->f_Alpha) << 24) | kGrey;
  for (uint32_t i = 0; i < 4; ++i) GFX_pul_Colors()[i] = c;
  return 4;
}

uint32_t GFX_ul_Bar_GeomSpecialBackground(GFX_tdst_Bar_* bar, float x, float y, float w, float h) {
  LendOwnerMaterial(bar);
  if (!Need(12, 12, 1, 10)) return 0;
  const float rows[6] = {0.0f, 0.05f, 0.3f, 0.7f, 0.95f, 1.0f};
  // These follow 0.8 - 0.6 x row, for example 0.8 - 0.6 x 0.3 = 0.62, so the texture runs evenly
  // along the strip although the rows are uneven. A changed row needs its v changed too.
  const float vs[6] = {0.8f, 0.77f, 0.62f, 0.38f, 0.23f, 0.2f};
  const uint32_t greys[6] = {0x000000, 0x3E3E3E, 0xFFFFFF, 0xFFFFFF, 0x3E3E3E, 0x000000};
  const uint32_t a = AlphaByte(bar->f_Alpha) << 24;
  for (uint32_t r = 0; r < 6; ++r) {
    Point(2 * r, x, y + rows[r] * h);
    Point(2 * r + 1, x + w, y + rows[r] * h);
    UV(2 * r, 0.2f, vs[r]);
    UV(2 * r + 1, 0.8f, vs[r]);
    GFX_pul_Colors()[2 * r] = GFX_pul_Colors()[2 * r + 1] = a | greys[r];
  }
  GEO_tdst_ElementIndexedTriangles_* e = GFX_gpst_Geo->dst_Element;
  e[0].l_MaterialId = static_cast<int16_t>(bar->l_Background);
  for (uint32_t b = 0; b < 5; ++b) {
    const uint32_t o = 2 * b;
    SameIndices(&e[0].dst_Triangle[2 * b], o + 1, o, o + 3);
    SameIndices(&e[0].dst_Triangle[2 * b + 1], o, o + 3, o + 2);
  }
  return 12;
}

uint32_t GFX_ul_Bar_GeomDialogBoxBorder(GFX_tdst_Bar_* bar, float X, float Y, float W, float H) {
  LendOwnerMaterial(bar);
  if (!Need(16, 4, 1, 18)) return 0;
  float left = X + W * (0.5f - 0.5f * bar->f_Width);
  if (left < X) left = X;
  float top = Y + H * (0.5f - 0.5f * bar->f_Height);
  if (top < Y) top = Y;
  const float right = 2.0f * X + W - left, bottom = 2.0f * Y + H - top;
  // The border's thickness is a share of the viewport, not of the box. With X = 0, W = 640 and
  // f_Width = 0.5, the columns are 160, 192, 448 and 480.
  const float x1 = left + 0.05f * W, y1 = top + 0.066667f * H;
  const float xs[4] = {left, x1, (2.0f * X + W) - x1, right};
  const float ys[4] = {top, y1, (2.0f * Y + H) - y1, bottom};
  UV(0, 0, 1);
  UV(1, 1, 1);
  UV(2, 0, 0);
  UV(3, 1, 0);
  const uint32_t outer[4] = {0, 1, 1, 0}, inner[4] = {2, 3, 3, 2};
  const uint32_t a = AlphaByte(bar->f_Alpha);
  const uint32_t c = (a << 24) | kGrey;
  GEO_tdst_ElementIndexedTriangles_* e = GFX_gpst_Geo->dst_Element;
  e[0].l_MaterialId = static_cast<int16_t>(bar->l_Background);
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t col = 0; col < 4; ++col) {
      Point(4 * r + col, xs[col], ys[r]);
      GFX_pul_Colors()[4 * r + col] = c;
    }
  // The four inner points all get UV 3, so the centre cell repeats a single texture point; the
  // right and bottom cells mirror the left and top ones.
  auto uvOf = [&](uint32_t p) { return (p / 4 == 0 || p / 4 == 3) ? outer[p % 4] : inner[p % 4]; };
  uint32_t t = 0;
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t col = 0; col < 3; ++col) {
      const uint32_t pa = 4 * r + col, pb = pa + 1, pc = pa + 4, pd = pa + 5;
      GFX_SetTriangle(&e[0].dst_Triangle[t++], pa, pc, pb, uvOf(pa), uvOf(pc), uvOf(pb));
      GFX_SetTriangle(&e[0].dst_Triangle[t++], pc, pb, pd, uvOf(pc), uvOf(pb), uvOf(pd));
    }
  // The veil is asked for inside the builder, ahead of the box that the render call draws later,
  // and takes half the alpha: 255 gives 127.
  if (bar->l_Foreground == GFX_Cl_Bar_DialogWithVeil) {
    if (GDInterface* d = GDInterface::GetCurrent())
      d->DrawRectangle(0.0f, 0.0f, 1.0f, 1.0f, (a >> 1) << 24, 1);
  }
  return 16;
}

uint32_t GFX_ul_Bar_ModifyMaterials(GFX_tdst_Bar_* bar, uint8_t* save, uint32_t capacity, bool restore) {
  uint32_t count = 0;
  // At full alpha there is nothing to scale, and the restoring call leaves here too; the bar's
  // alpha must therefore not change between the two calls.
  if (bar->f_Alpha >= 1.0f) return 0;
  GRO_tdst_Visu_* v = VisualOf(bar->pst_Owner);
  if (v == nullptr || v->pst_Material == nullptr) return 0;
  GRO_tdst_Struct_* m = v->pst_Material;
  if (m->i_Type == GRO_MaterialMulti) {
    const auto* multi = reinterpret_cast<MAT_tdst_Multi_*>(m);
    const int32_t n = multi->l_NumberOfSubMaterials;
    if (n <= 0 || multi->dpst_SubMaterial == nullptr) return 0;
    const int32_t a = bar->l_Background, b = bar->l_Foreground;
    // The -1 and the negative styles stay out, as a negative remainder would index before the
    // array. Indices past the end wrap: 7 with 4 sub-materials selects 3.
    if (a > 0) {
      if (auto* mt = AsMultiTexture(reinterpret_cast<GRO_tdst_Struct_*>(multi->dpst_SubMaterial[a % n])))
        ModifyMaterial(mt, bar->f_Alpha, save, capacity, &count, restore);
    }
    // The same index twice would save the already lowered alpha as the original and scale it
    // again.
    if (b > 0 && b != a) {
      if (auto* mt = AsMultiTexture(reinterpret_cast<GRO_tdst_Struct_*>(multi->dpst_SubMaterial[b % n])))
        ModifyMaterial(mt, bar->f_Alpha, save, capacity, &count, restore);
    }
  } else if (MAT_tdst_MultiTexture_* mt = AsMultiTexture(m)) {
    ModifyMaterial(mt, bar->f_Alpha, save, capacity, &count, restore);
  }
  return count;
}

int32_t GFX_i_Bar_Render(GFX_tdst_List_* node) {
  auto* bar = static_cast<GFX_tdst_Bar_*>(node->data);
  GDInterface* d = GDInterface::GetCurrent();
  if (d == nullptr) return 1;
  const GFX_tdst_Viewport_ vp = GFX_st_Viewport(d);
  const float x = vp.x0 + bar->f_X * vp.w, y = vp.y0 + bar->f_Y * vp.h;
  const float w = bar->f_Width * vp.w, h = bar->f_Height * vp.h;
  const int32_t A = bar->l_Background, B = bar->l_Foreground;
  uint32_t points = 0;
  // Background 2 with foreground 5 gives the vertical gauge, background 2 with -1 the fixed quad,
  // and -1 with foreground 5 the horizontal gauge. The box builder is passed the viewport because
  // it centres itself and ignores f_X and f_Y.
  if (A != -1) {
    if (B == GFX_Cl_Bar_SpecialBackground)
      points = GFX_ul_Bar_GeomSpecialBackground(bar, x, y, w, h);
    else if (B == GFX_Cl_Bar_DialogWithVeil || B == GFX_Cl_Bar_Dialog)
      points = GFX_ul_Bar_GeomDialogBoxBorder(bar, vp.x0, vp.y0, vp.w, vp.h);
    else if (B != -1)
      points = GFX_ul_Bar_GeomStandard(bar, x, y, w, h);
    else
      points = GFX_ul_Bar_GeomFixedQuad(bar, x, y, w, h);
  } else if (B != -1) {
    points = GFX_ul_Bar_GeomScalableQuad(bar, x, y, w, h);
  }
  if (points == 0) return 1;

  const uint32_t cameraFlags = d->st_Camera.ul_Flags;
  d->st_Camera.ul_Flags &= ~CAM_Cul_Flags_Perspective;
  GFX_ScreenToWorld(d, points);
  d->st_Camera.ul_Flags = cameraFlags;

  uint8_t save[4] = {};
  const uint32_t changed = GFX_ul_Bar_ModifyMaterials(bar, save, 4, false);
  // The alphas go back right after the draw call, so the draw must not be put off: a later one
  // would read the restored material.
  d->ul_ObjectDrawFlags |= GEO_C_ODF_DrawAtOnce | GDI_Cul_ODF_DrawNow;
  GFX_DrawScratch(0x01000000u | 0x4000u | 0x100u | 0x20u, 0x800u);
  if (changed != 0) GFX_ul_Bar_ModifyMaterials(bar, save, 4, true);
  return 1;
}

void GFX_Bar_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Bar_Create;
  row->pfni_Render = &GFX_i_Bar_Render;
  row->pst_Floats = kFloats;
  row->pst_Ints = kInts;
}
