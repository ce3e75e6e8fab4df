/*
 * Keeps a pool of drops and draws each as one triangle laid along its speed. Integer 10100 sets
 * the capacity, 10102 adds a drop, and 10103 and the floats then fill in the last drop of the
 * array. Those settings must follow the add before the next render, because removing a dead drop
 * moves the last one into its slot. The render moves, draws and ages the drops, and the effect
 * stays alive when none are left.
 */
#include "graphics/effects/GFXwater.h"

#include <cstddef>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "framework/MEMdyn.h"
#include "graphics/display/LIGHT.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"

namespace {

#define DROP(field) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(GFX_tdst_WaterDrop_, field)), GFX_Param_Own }
// The floats name fields of the newest drop, which the own setter writes.
const GFX_tdst_Param_ kFloats[4] = {DROP(f_Life), DROP(f_StartSize), DROP(f_EndSize), DROP(f_HalfWidth)};
#undef DROP
// The last two have no field behind them: the setter acts on 10102 and 10103 by number.
const GFX_tdst_Param_ kInts[4] = {
    {static_cast<uint16_t>(offsetof(GFX_tdst_Water_, ul_Capacity)), GFX_Param_Own},
    {static_cast<uint16_t>(offsetof(GFX_tdst_Water_, ul_Value)), GFX_Param_Int32},
    {0, GFX_Param_Own},
    {0, GFX_Param_Own},
};

GFX_tdst_WaterDrop_* Newest(GFX_tdst_Water_* w) {
  return w->ul_Count != 0 && w->dst_Drops != nullptr ? &w->dst_Drops[w->ul_Count - 1] : nullptr;
}

}  // namespace

void* GFX_Water2_Create(OBJ_tdst_GameObject_*) {
  return GFX_p_AllocZero(sizeof(GFX_tdst_Water_), "GFX_Water");
}

void GFX_Water2_Seti(void* data, int32_t number, void*, int32_t value) {
  auto* w = static_cast<GFX_tdst_Water_*>(data);
  switch (number) {
    case 10100:
      // The array is sized when the first drop is added, so a larger capacity set later would let
      // the count run past its end.
      if (w->dst_Drops != nullptr) return;
      if (value < 0) {
        GFX_RefuseParameter(number, "water capacity below 0");
        return;
      }
      w->ul_Capacity = static_cast<uint32_t>(value);
      return;
    case 10102:
      if (w->ul_Count < w->ul_Capacity) {
        if (w->dst_Drops == nullptr) {
          w->dst_Drops = static_cast<GFX_tdst_WaterDrop_*>(
              GFX_p_AllocZero(uint64_t{w->ul_Capacity} * sizeof(GFX_tdst_WaterDrop_), "GFX_Drops"));
          if (w->dst_Drops == nullptr) return;  // host: no memory, no drop
        }
        ++w->ul_Count;
      }
      // A full pool restarts its last drop instead of adding one. Only the age is reset, so a
      // reused slot keeps the sizes and colour of its former drop until they are set.
      if (GFX_tdst_WaterDrop_* d = Newest(w)) d->f_Age = 0.0f;
      return;
    case 10103:
      if (GFX_tdst_WaterDrop_* d = Newest(w)) d->ul_Color = static_cast<uint32_t>(value);
      return;
    default:
      return;
  }
}

void GFX_Water2_Setf(void* data, int32_t number, void*, float value) {
  GFX_tdst_WaterDrop_* d = Newest(static_cast<GFX_tdst_Water_*>(data));
  if (d == nullptr || number < 10000 || number > 10003) return;
  auto* bytes = reinterpret_cast<uint8_t*>(d) + kFloats[number - 10000].uw_Offset;
  *reinterpret_cast<float*>(bytes) = value;
}

int32_t GFX_i_Water2_Render(GFX_tdst_List_* node) {
  auto* w = static_cast<GFX_tdst_Water_*>(node->data);
  const uint32_t n = w->ul_Count;
  if (n == 0) return 1;
  const float dt = CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f;
  GFX_NeedGeom(3 * n, 3, n, 1);
  // When the scratch geometry cannot hold the triangles, the drops still move and age.
  const bool draw = GFX_b_ScratchHolds(3 * n, 3, n) && 3 * n <= 0x10000u;
  if (draw) {
    GFX_pst_UVs()[0] = {0.0f, 0.0f};
    GFX_pst_UVs()[1] = {1.0f, 0.0f};
    GFX_pst_UVs()[2] = {1.0f, 1.0f};
  }
  uint32_t k = 0;  // triangles written
  for (uint32_t i = 0; i < w->ul_Count;) {
    GFX_tdst_WaterDrop_& d = w->dst_Drops[i];
    // A drop without a life is at its end at once.
    const float t = d.f_Life > 0.0f ? d.f_Age / d.f_Life : 1.0f;
    const uint32_t colour = LIGHT_ul_Interpol2Colors(d.ul_Color, 0, GFX_f_Unit(t));
    d.st_Pos.x += d.st_Speed.x * dt;
    d.st_Pos.y += d.st_Speed.y * dt;
    const float size = d.f_StartSize + t * (d.f_EndSize - d.f_StartSize);
    const float speed = MATH_f_NormVector(&d.st_Speed);
    // Without speed the streak has no direction and no length.
    MATH_tdst_Vector_ u{0.0f, 0.0f, 0.0f};
    // u points against the motion and is size long: speed (3, 4, 0) with size 10 gives (-6, -8,
    // 0).
    if (speed != 0.0f) MATH_ScaleVector(&u, &d.st_Speed, -size / speed);
    const MATH_tdst_Vector_ up{0.0f, 0.0f, 1.0f};
    MATH_tdst_Vector_ s;
    MATH_CrossProduct(&s, &u, &up);
    // Until here s is as long as the horizontal part of u, so f_HalfWidth acts as a fraction of
    // the streak's length, not as a width in world units.
    MATH_ScaleEqualVector(&s, d.f_HalfWidth);
    if (draw) {
      MATH_tdst_Vector_* p = GFX_pst_Points() + 3 * k;
      p[0] = {d.st_Pos.x - u.x / 2 + s.x, d.st_Pos.y - u.y / 2 + s.y, d.st_Pos.z - u.z / 2 + s.z};
      MATH_AddVector(&p[1], &p[0], &u);
      MATH_SubVector(&p[2], &p[1], &s);
      GFX_SetTriangle(&GFX_pst_Triangles()[k], 3 * k, 3 * k + 1, 3 * k + 2, 0, 1, 2);
      for (uint32_t j = 0; j < 3; ++j) GFX_pul_Colors()[3 * k + j] = colour;
    }
    ++k;
    d.f_Age += dt;
    if (d.f_Age > d.f_Life) {
      // The last drop fills the gap and is handled next at the same i. Each of the n drops thus
      // gets one triangle, the dying ones too, which matches the room asked for above.
      d = w->dst_Drops[--w->ul_Count];
      continue;
    }
    ++i;
  }
  if (draw) {
    GFX_SetMaterialIndex(0, 0);
    GFX_DrawScratch(0, 0x800);
  }
  return 1;
}

void GFX_Water2_Destroy(GFX_tdst_List_* node) {
  auto* w = static_cast<GFX_tdst_Water_*>(node->data);
  _MEM_Free(w->dst_Drops);
  w->dst_Drops = nullptr;
  w->ul_Count = 0;
}

void GFX_Water2_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Water2_Create;
  row->pfni_Render = &GFX_i_Water2_Render;
  row->pfn_Destroy = &GFX_Water2_Destroy;
  row->pfn_Seti = &GFX_Water2_Seti;
  row->pfn_Setf = &GFX_Water2_Setf;
  row->pst_Floats = kFloats;
  row->pst_Ints = kInts;
}
