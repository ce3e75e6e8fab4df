// The drawing steps that the effects share.
#include "graphics/effects/GFXdraw.h"

#include <cstring>

#include "engine/base/MATH.h"
#include "engine/base/Tools_LogMsg.h"
#include "framework/MEMdyn.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOobject.h"
#include "platform/crt/crt.h"

// Counts both refused parameters, which are also logged, and ignored ones, which are not.
uint32_t GFX_gul_RefusedParameters = 0;

// Without a display every field is 0, so callers that divide by the width or height must check
// first.
GFX_tdst_Viewport_ GFX_st_Viewport(const GDInterface* d) {
  GFX_tdst_Viewport_ v{};
  if (d == nullptr) return v;
  v.x0 = static_cast<float>(d->st_Camera.l_ViewportRealLeft);
  v.y0 = static_cast<float>(d->st_Camera.l_ViewportRealTop);
  v.w = d->st_Camera.f_Width;
  v.h = d->st_Camera.f_Height;
  v.x1 = v.x0 + v.w;
  v.y1 = v.y0 + v.h;
  return v;
}

// A draw of 0 gives a and a draw of 32767 gives b, so both ends can occur.
float GFX_f_Rand(float a, float b) { return a + (b - a) * static_cast<float>(crt::rand()) / 32767.0f; }

MATH_tdst_Vector_* GFX_pst_Points() { return GFX_gpst_Geo != nullptr ? GFX_gpst_Geo->dst_Point : nullptr; }
GEO_tdst_UV_* GFX_pst_UVs() { return GFX_gpst_Geo != nullptr ? GFX_gpst_Geo->dst_UV : nullptr; }
uint32_t* GFX_pul_Colors() { return GFX_pul_RLI != nullptr ? GFX_pul_RLI + 1 : nullptr; }

GEO_tdst_IndexedTriangle_* GFX_pst_Triangles(uint32_t element) {
  // Compared in 64 bits so that a large unsigned element number cannot turn negative and pass the
  // test.
  if (GFX_gpst_Geo == nullptr || static_cast<int64_t>(element) >= GFX_gpst_Geo->l_NbElements) return nullptr;
  return GFX_gpst_Geo->dst_Element[element].dst_Triangle;
}

// Indices are stored in 16 bits, so point 65536 would wrap to 0. For sprites of four points the
// last usable number is 16383.
void GFX_SetTriangle(GEO_tdst_IndexedTriangle_* t, uint32_t a, uint32_t b, uint32_t c, uint32_t ua,
                     uint32_t ub, uint32_t uc) {
  t->auw_Index[0] = static_cast<uint16_t>(a);
  t->auw_Index[1] = static_cast<uint16_t>(b);
  t->auw_Index[2] = static_cast<uint16_t>(c);
  t->auw_UV[0] = static_cast<uint16_t>(ua);
  t->auw_UV[1] = static_cast<uint16_t>(ub);
  t->auw_UV[2] = static_cast<uint16_t>(uc);
  t->ul_MaxFlags = 0;
  t->ul_SmoothingGroup = 0;
}

void GFX_SetSpriteUVs() {
  GEO_tdst_UV_* uv = GFX_pst_UVs();
  if (uv == nullptr) return;
  uv[0] = {0.0f, 0.0f};
  uv[1] = {1.0f, 0.0f};
  uv[2] = {1.0f, 1.0f};
  uv[3] = {0.0f, 1.0f};
}

// The scratch geometry must already be sized for sprite n, as only null pointers are checked here.
// Sprite 3 fills points 12 to 15 and triangles 6 and 7.
void GFX_SetSprite(uint32_t n, const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b,
                   float s, uint32_t colour) {
  MATH_tdst_Vector_* points = GFX_pst_Points();
  uint32_t* colours = GFX_pul_Colors();
  GEO_tdst_IndexedTriangle_* tri = GFX_pst_Triangles();
  if (points == nullptr || colours == nullptr || tri == nullptr) return;
  const uint32_t k = 4 * n;
  points[k + 0] = {p.x + s * a.x + s * b.x, p.y + s * a.y + s * b.y, p.z + s * a.z + s * b.z};
  points[k + 1] = {p.x + s * a.x - s * b.x, p.y + s * a.y - s * b.y, p.z + s * a.z - s * b.z};
  points[k + 2] = {p.x - s * a.x - s * b.x, p.y - s * a.y - s * b.y, p.z - s * a.z - s * b.z};
  points[k + 3] = {p.x - s * a.x + s * b.x, p.y - s * a.y + s * b.y, p.z - s * a.z + s * b.z};
  for (uint32_t j = 0; j < 4; ++j) colours[k + j] = colour;
  // Both triangles share the diagonal from k to k + 2. The coordinate indices are 0 to 3 for every
  // sprite, so one call of GFX_SetSpriteUVs serves them all.
  GFX_SetTriangle(&tri[2 * n], k, k + 1, k + 2, 0, 1, 2);
  GFX_SetTriangle(&tri[2 * n + 1], k, k + 2, k + 3, 0, 2, 3);
}

void GFX_SetMaterialIndex(int32_t element, int32_t index) {
  if (GFX_gpst_Geo == nullptr || element >= GFX_gpst_Geo->l_NbElements) return;
  GFX_gpst_Geo->dst_Element[element].l_MaterialId = static_cast<int16_t>(index);
}

void GFX_ScreenToWorld(GDInterface* d, uint32_t n) {
  MATH_tdst_Vector_* p = GFX_pst_Points();
  if (d == nullptr || p == nullptr) return;
  for (uint32_t i = 0; i < n; ++i) {
    // Copied first because the result is written over the same point that is being read.
    const MATH_tdst_Vector_ screen = p[i];
    CAM_2Dto3D(&d->st_Camera, &p[i], &screen);
  }
}

void GFX_DrawScratch(uint32_t clear, uint32_t set) {
  GDInterface* d = GDInterface::GetCurrent();
  if (d == nullptr || GFX_gpst_GO == nullptr || GFX_gpst_Geo == nullptr) return;
  const uint32_t saved = d->ul_DrawMask;
  // A bit in both masks ends up set, as `set` is applied last. The old mask is put back below even
  // when the geometry has no render function.
  d->ul_DrawMask = (saved & ~clear) | set;
  if (auto render = GRO_pst_Interface(&GFX_gpst_Geo->st_Id)->pfn_Render) render(GFX_gpst_GO);
  d->ul_DrawMask = saved;
}

bool GFX_b_EngineRunning() {
  const GFX_tdst_ShellHooks_* h = GFX_pst_GetShellHooks();
  return h != nullptr && h->pfnb_EngineRunning != nullptr && h->pfnb_EngineRunning() != 0;
}

void GFX_RefuseParameter(int32_t number, const char* why) {
  ++GFX_gul_RefusedParameters;
  LOG_Msg(0, 2, "GFX: parameter %d refused: %s\n", static_cast<int>(number), why);
}

void GFX_IgnoreParameter(int32_t) { ++GFX_gul_RefusedParameters; }

void* GFX_p_AllocZero(uint64_t bytes, const char* tag) {
  // The size is checked in 64 bits before it is narrowed for the allocator, so an oversized
  // product is refused instead of being cut to a small block.
  if (bytes == 0 || bytes > 0x7FFFFFFFu) return nullptr;
  void* p = _MEM_p_Alloc(static_cast<uint32_t>(bytes), tag);
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(bytes));
  return p;
}

// The colour table may be larger than asked, but points, coordinates and triangles must match
// exactly. The element count is tested before element 0 is read.
bool GFX_b_ScratchHolds(uint32_t points, uint32_t uvs, uint32_t triangles) {
  const GEO_tdst_Object_* g = GFX_gpst_Geo;
  return g != nullptr && GFX_pul_RLI != nullptr && GFX_ul_MaxRLI >= points &&
         static_cast<uint32_t>(g->l_NbPoints) == points && static_cast<uint32_t>(g->l_NbUVs) == uvs &&
         g->l_NbElements > 0 && g->dst_Element[0].l_NbTriangles == triangles;
}
