/*
 * Runs one spark emitter per frame and draws its sparks as camera-facing quads. GFX_i_Spark_Render
 * drives it all: it fits the arrays to the requested capacity, emits, moves the sparks, then turns
 * the streaks written by the update into scratch geometry. Emitting and updating write into slots
 * that must already exist, so the fitting comes first. The live sparks fill the first l_Live slots
 * without gaps. Setting the capacity only records a number; the memory follows at the next render.
 */
#include "graphics/effects/GFXspark.h"

#include <cstddef>
#include <cstring>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/LIGHT.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"
#include "platform/crt/crt.h"

namespace {

constexpr float kPi = 3.14159265f;

#define FIELD(field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(GFX_tdst_Spark_, field)), kind }
// The position gives the number: floats count from 9000 and integers from 9100. The type's row in
// GFXtypes.cpp states 11 and 3, so an added entry needs its count raised there too.
const GFX_tdst_Param_ kFloats[11] = {
    FIELD(f_Spread, GFX_Param_Float),       FIELD(f_SpeedMin, GFX_Param_Float),
    FIELD(f_SpeedMax, GFX_Param_Float),     FIELD(f_Drag, GFX_Param_Float),
    FIELD(f_MaxThickness, GFX_Param_Float), FIELD(f_LifeMin, GFX_Param_Float),
    FIELD(f_LifeMax, GFX_Param_Float),      FIELD(f_StreakScale, GFX_Param_Float),
    FIELD(f_Period, GFX_Param_Float),       FIELD(f_SecondMin, GFX_Param_Float),
    FIELD(f_SecondMax, GFX_Param_Float),
};
const GFX_tdst_Param_ kInts[3] = {FIELD(l_Capacity, GFX_Param_Own), FIELD(ul_Color, GFX_Param_Int32),
                                  FIELD(ul_Flags, GFX_Param_Int32)};
#undef FIELD

float DT() { return CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f; }

void Normalise(MATH_tdst_Vector_* v) {
  if (v->x != 0.0f || v->y != 0.0f || v->z != 0.0f) MATH_NormalizeEqualVector(v);
}

void FreeSlots(GFX_tdst_Spark_* s) {
  _MEM_Free(s->dst_Sparks);
  _MEM_Free(s->dst_Streaks);
  s->dst_Sparks = nullptr;
  s->dst_Streaks = nullptr;
  s->l_Allocated = 0;
}

// Fits the array to the capacity; false when there are no slots.
bool FitSlots(GFX_tdst_Spark_* s) {
  if (s->l_Capacity != s->l_Allocated) {
    if (s->l_Capacity <= 0) {
      FreeSlots(s);
    } else {
      // Taken in 64 bits so that a huge capacity cannot wrap to a small size; above 0x7FFFFFFF
      // bytes it counts as a failed allocation.
      const uint64_t bytes = uint64_t(s->l_Capacity) * sizeof(GFX_tdst_SparkOne_);
      void* grown = bytes > 0x7FFFFFFFu        ? nullptr
                    : s->dst_Sparks != nullptr ? _MEM_p_Realloc(s->dst_Sparks, static_cast<uint32_t>(bytes))
                                               : _MEM_p_Alloc(static_cast<uint32_t>(bytes), "GFX_Sparks");
      if (grown != nullptr) s->dst_Sparks = static_cast<GFX_tdst_SparkOne_*>(grown);
      auto* streaks = grown == nullptr
                          ? nullptr
                          : static_cast<GFX_tdst_SparkStreak_*>(GFX_p_AllocZero(
                                uint64_t(s->l_Capacity) * sizeof(GFX_tdst_SparkStreak_), "GFX_Streaks"));
      // Only here does l_Allocated take a capacity above 0, so after a failure the next render
      // tries again.
      if (streaks != nullptr) {
        _MEM_Free(s->dst_Streaks);
        s->dst_Streaks = streaks;
        s->l_Allocated = s->l_Capacity;
      }
      // Host: a capacity that cannot be allocated keeps the old slots (a grown spark array only has
      // room to spare).
    }
    if (s->l_Live > s->l_Allocated) s->l_Live = s->l_Allocated;
  }
  return s->l_Allocated != 0;
}

// The last live spark takes the slot of a dead one.
void Kill(GFX_tdst_Spark_* s, int32_t i) { s->dst_Sparks[i] = s->dst_Sparks[--s->l_Live]; }

}  // namespace

void* GFX_Spark_Create(OBJ_tdst_GameObject_*) {
  auto* s = static_cast<GFX_tdst_Spark_*>(GFX_p_AllocZero(sizeof(GFX_tdst_Spark_), "GFX_Spark"));
  if (s == nullptr) return nullptr;
  s->st_Dir = {0.0f, 0.0f, 1.0f};
  s->st_Gravity = {0.0f, 0.0f, -2.0f};
  s->f_SpeedMin = 2.0f;
  s->f_SpeedMax = 4.0f;
  s->f_Drag = 0.9f;
  s->f_MaxThickness = 2.0f;
  s->f_LifeMin = 1.0f;
  s->f_LifeMax = 2.0f;
  s->f_StreakScale = 1.0f;
  s->f_Period = 0.1f;
  s->ul_Color = 0xFFFFFFFFu;
  return s;
}

void GFX_Spark_Seti(void* data, int32_t number, void*, int32_t value) {
  if (number != 9100) return;
  if (value < 0) {
    GFX_RefuseParameter(number, "spark capacity below 0");
    return;
  }
  static_cast<GFX_tdst_Spark_*>(data)->l_Capacity = value;
}

void GFX_Spark_Generate(GFX_tdst_Spark_* s) {
  if ((s->ul_Flags & GFX_Cul_Spark_Stopped) != 0) return;
  // f_Debt is the time left until the next spark, and each spark adds a period. From 0 with dt
  // 0.25 and period 0.1 it runs -0.25, -0.15, -0.05, 0.05, which makes three sparks. While the
  // slots are full it keeps falling, so freed slots are soon refilled.
  s->f_Debt -= DT();
  while (s->f_Debt < 0.0f && s->l_Live < s->l_Capacity && s->l_Live < s->l_Allocated) {
    s->f_Debt += s->f_Period;
    const MATH_tdst_Vector_ z{0.0f, 0.0f, 1.0f}, y{0.0f, 1.0f, 0.0f};
    MATH_tdst_Vector_ side, up;
    MATH_CrossProduct(&side, &s->st_Dir, &z);
    // A direction along z, such as the default, has a zero cross product with z, so y serves
    // instead.
    if (side.x == 0.0f && side.y == 0.0f && side.z == 0.0f) MATH_CrossProduct(&side, &s->st_Dir, &y);
    MATH_CrossProduct(&up, &side, &s->st_Dir);
    Normalise(&side);
    Normalise(&up);
    GFX_tdst_SparkOne_& p = s->dst_Sparks[s->l_Live++];
    p.st_Pos = s->st_Pos;
    const float a = GFX_f_Rand(-s->f_Spread, s->f_Spread);
    const float b = 2.0f * kPi * static_cast<float>(crt::rand()) / 32767.0f;
    const float speed = GFX_f_Rand(s->f_SpeedMin, s->f_SpeedMax);
    const float sa = fOptSin(a), ca = fOptCos(a), sb = fOptSin(b), cb = fOptCos(b);
    // a tilts the spark off the axis and b turns it round the axis. side and up are unit vectors
    // but st_Dir is used as given, so it needs length 1 for the drawn speed to hold.
    p.st_Speed = {speed * (sa * cb * side.x + sa * sb * up.x + ca * s->st_Dir.x),
                  speed * (sa * cb * side.y + sa * sb * up.y + ca * s->st_Dir.y),
                  speed * (sa * cb * side.z + sa * sb * up.z + ca * s->st_Dir.z)};
    p.f_Life = GFX_f_Rand(s->f_LifeMin, s->f_LifeMax);
    p.f_FadeRate = 0.0f;
    p.ul_Flags = 0;
  }
  if ((s->ul_Flags & GFX_Cul_Spark_Burst) != 0 && s->l_Live >= s->l_Capacity)
    s->ul_Flags |= GFX_Cul_Spark_Stopped;
}

int32_t GFX_Spark_Update(GFX_tdst_Spark_* s, GFX_tdst_SparkStreak_* out) {
  const float dt = DT();
  const MATH_tdst_Vector_& g = s->st_Gravity;
  int32_t i = 0;
  while (i < s->l_Live) {
    GFX_tdst_SparkOne_& p = s->dst_Sparks[i];
    p.f_Life -= dt;
    if (p.f_Life < 0.0f) {
      if ((s->ul_Flags & GFX_Cul_Spark_SecondLife) == 0 ||
          (p.ul_Flags & GFX_Cul_SparkOne_SecondLifeUsed) != 0) {
        // i stays: the former last spark now sits in this slot and still has to be updated.
        Kill(s, i);
        continue;
      }
      const float r = GFX_f_Rand(s->f_SecondMin, s->f_SecondMax);
      if (!(r > 0.0f)) {
        Kill(s, i);
        continue;
      }
      p.f_FadeRate = 1.0f / r;
      // Adding r instead of assigning it carries the overshoot over: -0.02 with r = 0.5 leaves
      // 0.48, which at a fade rate of 2 starts the fade at 0.96.
      p.f_Life += r;
      p.ul_Flags |= GFX_Cul_SparkOne_SecondLifeUsed;
    }
    float t = dt;
    // Steps of 1/60 s are taken while at least 1/30 s is left. A dt of 0.06 takes two and leaves
    // about 0.027 for the last step below, the only one the streak spans.
    while (t >= 1.0f / 30.0f) {
      p.st_Pos.x += p.st_Speed.x / 60.0f;
      p.st_Pos.y += p.st_Speed.y / 60.0f;
      p.st_Pos.z += p.st_Speed.z / 60.0f;
      p.st_Speed.x = (p.st_Speed.x + g.x / 60.0f) * s->f_Drag;
      p.st_Speed.y = (p.st_Speed.y + g.y / 60.0f) * s->f_Drag;
      p.st_Speed.z = (p.st_Speed.z + g.z / 60.0f) * s->f_Drag;
      t -= 1.0f / 60.0f;
    }
    GFX_tdst_SparkStreak_& k = out[i];
    k.st_A = p.st_Pos;
    p.st_Pos.x += p.st_Speed.x * t;
    p.st_Pos.y += p.st_Speed.y * t;
    p.st_Pos.z += p.st_Speed.z * t;
    k.st_B = p.st_Pos;
    p.st_Speed.x = (p.st_Speed.x + g.x * t) * s->f_Drag;
    p.st_Speed.y = (p.st_Speed.y + g.y * t) * s->f_Drag;
    p.st_Speed.z = (p.st_Speed.z + g.z * t) * s->f_Drag;
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, &k.st_A, &k.st_B);
    const float sc = s->f_StreakScale;
    // d runs from the new end back to the old one. The cases scale the streak to sc times its
    // length about the old end, the middle or the new end. With sc = 3 in the middle case h is 1,
    // so each end moves out by one length. Value 3 leaves both ends alone.
    switch (s->ul_Flags & GFX_Cul_Spark_Anchor) {
      case 0:
        k.st_B = {k.st_B.x + d.x * (1.0f - sc), k.st_B.y + d.y * (1.0f - sc), k.st_B.z + d.z * (1.0f - sc)};
        break;
      case 1: {
        const float h = (sc - 1.0f) / 2.0f;
        k.st_A = {k.st_A.x + d.x * h, k.st_A.y + d.y * h, k.st_A.z + d.z * h};
        k.st_B = {k.st_B.x - d.x * h, k.st_B.y - d.y * h, k.st_B.z - d.z * h};
        break;
      }
      case 2:
        k.st_A = {k.st_A.x + d.x * (sc - 1.0f), k.st_A.y + d.y * (sc - 1.0f), k.st_A.z + d.z * (sc - 1.0f)};
        break;
      default:
        break;
    }
    const float L = MATH_f_SqrNormVector(&d) * sc;
    // L is a squared length, so it is compared with the squared limit. At scale 1 and limit 2, a
    // streak 0.3 long is 0.3 thick and one 3 long is 2 thick.
    k.f_Thickness = L < s->f_MaxThickness * s->f_MaxThickness ? fNormalSqrt(L) : s->f_MaxThickness;
    k.ul_Color = (p.ul_Flags & GFX_Cul_SparkOne_SecondLifeUsed) != 0
                     ? LIGHT_ul_MulColor(s->ul_Color, GFX_f_Unit(p.f_Life * p.f_FadeRate))
                     : s->ul_Color;
    p.st_Speed.x = (p.st_Speed.x + g.x * dt) * s->f_Drag;
    p.st_Speed.y = (p.st_Speed.y + g.y * dt) * s->f_Drag;
    p.st_Speed.z = (p.st_Speed.z + g.z * dt) * s->f_Drag;
    ++i;
  }
  return s->l_Live;
}

int32_t GFX_i_Spark_Render(GFX_tdst_List_* node) {
  auto* s = static_cast<GFX_tdst_Spark_*>(node->data);
  // Without slots the effect waits for a capacity; it does not end.
  if (!FitSlots(s)) return 1;
  // Read before emitting, since Generate can set the flag: the effect ends only in a frame that
  // starts stopped and is left without sparks.
  const bool emitting = (s->ul_Flags & GFX_Cul_Spark_Stopped) == 0;
  if (emitting) GFX_Spark_Generate(s);
  GFX_tdst_SparkStreak_* streaks = s->dst_Streaks;
  const int32_t n = GFX_Spark_Update(s, streaks);
  if (!emitting && n == 0) return 0;
  GDInterface* d = GDInterface::GetCurrent();
  // At most 16383 streaks are drawn, which makes 65532 vertices; beyond that the sparks live on
  // unseen.
  const auto count = static_cast<uint32_t>(n);
  // An owner out of view hides the streaks; the sparks still moved.
  if ((node->owner != nullptr && node->owner->uc_InView == 0) || d == nullptr || count == 0 || count > 16383)
    return 1;
  GFX_NeedGeom(4 * count, 4, 2 * count, 1);
  if (GFX_b_ScratchHolds(4 * count, 4, 2 * count)) {
    GEO_tdst_UV_* uv = GFX_pst_UVs();
    uv[0] = {0.0f, 0.0f};
    uv[1] = {1.0f, 0.0f};
    uv[2] = {1.0f, 1.0f};
    uv[3] = {0.0f, 1.0f};
    const MATH_tdst_Vector_& cam = d->st_Camera.st_Matrix.T;
    MATH_tdst_Vector_* p = GFX_pst_Points();
    GEO_tdst_IndexedTriangle_* tri = GFX_pst_Triangles();
    for (uint32_t i = 0; i < count; ++i) {
      const GFX_tdst_SparkStreak_& k = streaks[i];
      MATH_tdst_Vector_ ab, bc, side;
      MATH_SubVector(&ab, &k.st_B, &k.st_A);
      MATH_SubVector(&bc, &k.st_B, &cam);
      // side is square to both the streak and the line of sight, which turns the quad to the
      // camera. A streak without length, or one pointing at the camera, gives zero and its quad
      // collapses.
      MATH_CrossProduct(&side, &ab, &bc);
      Normalise(&side);
      MATH_ScaleEqualVector(&side, k.f_Thickness / 2.0f);
      MATH_AddVector(&p[4 * i], &k.st_A, &side);
      MATH_AddVector(&p[4 * i + 1], &k.st_B, &side);
      MATH_SubVector(&p[4 * i + 2], &k.st_B, &side);
      MATH_SubVector(&p[4 * i + 3], &k.st_A, &side);
      for (uint32_t j = 0; j < 4; ++j) GFX_pul_Colors()[4 * i + j] = k.ul_Color;
      GFX_SetTriangle(&tri[2 * i], 4 * i, 4 * i + 1, 4 * i + 2, 0, 1, 2);
      GFX_SetTriangle(&tri[2 * i + 1], 4 * i + 2, 4 * i + 3, 4 * i, 2, 3, 0);
    }
    GFX_SetMaterialIndex(0, 0);
    GFX_DrawScratch(0x20 | 0x100, 0x800);
  }
  return 1;
}

void GFX_Spark_Destroy(GFX_tdst_List_* node) {
  auto* s = static_cast<GFX_tdst_Spark_*>(node->data);
  FreeSlots(s);
}

void GFX_Spark_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Spark_Create;
  row->pfni_Render = &GFX_i_Spark_Render;
  row->pfn_Destroy = &GFX_Spark_Destroy;
  row->pfn_Seti = &GFX_Spark_Seti;
  row->pst_Floats = kFloats;
  row->pst_Ints = kInts;
}
