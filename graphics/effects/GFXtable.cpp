/*
 * Builds a grid of coloured rectangles in viewport coordinates and draws it in one call. The
 * setter and the render both hold the row and column counts to 8, the size of the arrays they
 * index. The render lays the cells out row by row, then converts the points to world space, which
 * has to happen before the draw. It keeps no state between frames and never ends the effect by
 * itself.
 */
#include "graphics/effects/GFXtable.h"

#include <cstddef>

#include "graphics/display/GDInterface.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"

namespace {

#define FIELD(field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(GFX_tdst_Table_, field)), kind }
// The position gives the number, from 7100 on: rows and columns are 7101 and 7102, the colours
// 7103 to 7110.
const GFX_tdst_Param_ kInts[11] = {
    FIELD(uw_Value, GFX_Param_Int16),      FIELD(uc_Rows, GFX_Param_Own),
    FIELD(uc_Cols, GFX_Param_Own),         FIELD(aul_Colors[0], GFX_Param_Int32),
    FIELD(aul_Colors[1], GFX_Param_Int32), FIELD(aul_Colors[2], GFX_Param_Int32),
    FIELD(aul_Colors[3], GFX_Param_Int32), FIELD(aul_Colors[4], GFX_Param_Int32),
    FIELD(aul_Colors[5], GFX_Param_Int32), FIELD(aul_Colors[6], GFX_Param_Int32),
    FIELD(aul_Colors[7], GFX_Param_Int32),
};
#undef FIELD

}  // namespace

void* GFX_Table_Create(OBJ_tdst_GameObject_*) {
  auto* t = static_cast<GFX_tdst_Table_*>(GFX_p_AllocZero(sizeof(GFX_tdst_Table_), "GFX_Table"));
  if (t == nullptr) return nullptr;
  t->uc_Rows = 8;
  t->uc_Cols = 8;
  for (int i = 0; i < 8; ++i) {
    t->aul_Colors[i] = 0xFFFFFFFFu;
    t->af_Heights[i] = 0.1f;
    t->af_Widths[i] = 0.1f;
  }
  return t;
}

// Both counts share this setter, as field already points at the byte to write. The range check
// must precede the narrowing cast, which would turn 264 into 8.
void GFX_Table_Seti(void* data, int32_t number, void* field, int32_t value) {
  // The counts index the eight heights, widths and cell rows.
  if (value < 0 || value > 8) {
    GFX_RefuseParameter(number, "table rows and columns are 0 to 8");
    return;
  }
  (void)data;
  *static_cast<uint8_t*>(field) = static_cast<uint8_t>(value);
}

int32_t GFX_i_Table_Render(GFX_tdst_List_* node) {
  auto* t = static_cast<GFX_tdst_Table_*>(node->data);
  const uint32_t r = t->uc_Rows <= 8 ? t->uc_Rows : 8, c = t->uc_Cols <= 8 ? t->uc_Cols : 8;
  if (r * c == 0) return 1;
  GDInterface* d = GDInterface::GetCurrent();
  const uint32_t n = r * c;
  GFX_NeedGeom(4 * n, 4, 2 * n, 1);
  if (d == nullptr || !GFX_b_ScratchHolds(4 * n, 4, 2 * n)) return 1;
  GEO_tdst_UV_* uv = GFX_pst_UVs();
  uv[0] = {0.0f, 0.0f};
  uv[1] = {1.0f, 0.0f};
  uv[2] = {1.0f, 1.0f};
  uv[3] = {0.0f, 1.0f};
  const GFX_tdst_Viewport_ v = GFX_st_Viewport(d);
  MATH_tdst_Vector_* p = GFX_pst_Points();
  GEO_tdst_IndexedTriangle_* tri = GFX_pst_Triangles();
  uint32_t* colours = GFX_pul_Colors();
  // With v.y0 = 0, v.h = 480, f_Top = 0.25 and heights of 0.1, the rows start at 120, 168, 216 and
  // so on.
  float y = v.y0 + t->f_Top * v.h;
  uint32_t k = 0;
  for (uint32_t i = 0; i < r; ++i) {
    const float h = t->af_Heights[i] * v.h;
    float x = v.x0 + t->f_Left * v.w;
    for (uint32_t j = 0; j < c; ++j, ++k) {
      const float w = t->af_Widths[j] * v.w;
      p[4 * k + 0] = {x, y, t->f_Depth};
      p[4 * k + 1] = {x + w, y, t->f_Depth};
      p[4 * k + 2] = {x + w, y + h, t->f_Depth};
      p[4 * k + 3] = {x, y + h, t->f_Depth};
      GFX_SetTriangle(&tri[2 * k], 4 * k, 4 * k + 1, 4 * k + 2, 0, 1, 2);
      GFX_SetTriangle(&tri[2 * k + 1], 4 * k + 2, 4 * k + 3, 4 * k, 2, 3, 0);
      // The mask keeps any cell value inside the eight colours: -1 becomes 255 and then 7, and 9
      // becomes 1.
      const uint32_t colour = t->aul_Colors[static_cast<uint8_t>(t->ac_Cells[i][j]) & 7u];
      for (uint32_t q = 0; q < 4; ++q) colours[4 * k + q] = colour;
      x += w;
    }
    y += h;
  }
  GFX_ScreenToWorld(d, 4 * n);
  GFX_SetMaterialIndex(0, 0);
  GFX_DrawScratch(0x120, 0x800);
  return 1;
}

void GFX_Table_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Table_Create;
  row->pfni_Render = &GFX_i_Table_Render;
  row->pfn_Seti = &GFX_Table_Seti;
  row->pst_Ints = kInts;
}
