/*
 * Draws the simple and the complex flare, a second kind of flare as a card turned to the camera,
 * and a sun made of rays. Flares and sun can test samples against the scene's depth and turn the
 * result into brightness over time; the card has no such test. A flare's test can run ahead of its
 * render call, which then reads the stored bit. The sun's rays are computed in advance and kept,
 * while the brightness of its eight octants is updated as it renders. Shapes are built in shared
 * scratch geometry, so one is drawn before the next is built.
 */
#include "graphics/effects/GFXFlare.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/LIGHT.h"
#include "graphics/display/SOFT.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"

namespace {

using V = MATH_tdst_Vector_;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr uint32_t kRequestReadPixel = 27;
// Lighting off and depth comparison off for the lights; both faces drawn.
constexpr uint32_t kLightClear = 0x1000000 | 0x100 | 0x20;
constexpr uint32_t kCardClear = 0x100 | 0x20;
constexpr uint32_t kBothFaces = 0x800;

V Add(const V& a, const V& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V Sub(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Mul(const V& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(const V& a, const V& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The unit vector along v; false for a zero vector.
bool Unit(const V& v, V* out) {
  const float n = std::sqrt(Dot(v, v));
  // On failure the output keeps its old value; SunPoint relies on that by presetting a zero
  // direction.
  if (!(n > 0.0f)) return false;
  *out = Mul(v, 1.0f / n);
  return true;
}

float DT() { return CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f; }

// The screen tests' bounds: the camera's viewport within the screen.
struct Bounds {
  float left, right, top, bottom;
  bool On(float x, float y) const { return left <= x && x <= right && top <= y && y <= bottom; }
};
Bounds ScreenBounds(const GDInterface* d) {
  const CAM_tdst_Camera_& c = d->st_Camera;
  const float x = static_cast<float>(c.l_ViewportRealLeft), y = static_cast<float>(c.l_ViewportRealTop);
  const float w = std::trunc(c.f_Width), h = std::trunc(c.f_Height);
  const float sw = static_cast<float>(d->l_Width), sh = static_cast<float>(d->l_Height);
  return {x > 0.0f ? x : 0.0f, x + w < sw ? x + w : sw, y > 0.0f ? y : 0.0f, y + h < sh ? y + h : sh};
}

V CameraSpace(const GDInterface* d, const V& world) {
  V c;
  MATH_TransformVertex(&c, &d->st_Camera.st_InverseMatrix, &world);
  return c;
}

V Screen(const GDInterface* d, const V& camera) {
  V s;
  SOFT_Project(&s, &camera, 1, &d->st_Camera);
  return s;
}

// The scene's camera-space depth under a projected point, through the display's read-pixel request. The
// projection counts y up from the screen's bottom, as the request does: the point goes as it is.
float DepthAt(GDInterface* d, const V& screen) {
  V p = {screen.x, screen.y, 0.0f};
  // The answer comes back through this global. It is cleared first, so that a request that writes
  // nothing reads as depth 0 and hides a light in front of the camera.
  GFXF_f_depth = 0.0f;
  d->Request(kRequestReadPixel, reinterpret_cast<uintptr_t>(&p));
  return GFXF_f_depth;
}

// Whether a camera-space sample is on screen and the light's depth z lies in front of the scene there.
bool SampleVisible(GDInterface* d, const Bounds& b, const V& sample, float z) {
  const V s = Screen(d, sample);
  // The screen test comes first, so a point outside the viewport is not sent to the depth request.
  return b.On(s.x, s.y) && z <= DepthAt(d, s);
}

// The light's absolute position: its own, or an offset from the owner's world position.
V Absolute(const GFX_tdst_List_* node, const V& pos) {
  if (node != nullptr && (node->flags & GFX_Cuw_Flag_RelativeToOwner) != 0 && node->owner != nullptr &&
      node->owner->pst_GlobalMatrix != nullptr)
    return Add(pos, node->owner->pst_GlobalMatrix->T);
  return pos;
}

bool OwnerInView(const GFX_tdst_List_* node) { return node->owner == nullptr || node->owner->uc_InView != 0; }

// A sprite quad of the shared geometry, corners c - a - b, c + a - b, c + a + b, c - a + b.
void DrawQuad(const V& c, const V& a, const V& b, uint32_t colour, int32_t material, uint32_t clear) {
  GFX_NeedGeom(4, 4, 2, 1);
  if (!GFX_b_ScratchHolds(4, 4, 2)) return;
  V* p = GFX_pst_Points();
  p[0] = Sub(Sub(c, a), b);
  p[1] = Sub(Add(c, a), b);
  p[2] = Add(Add(c, a), b);
  p[3] = Add(Sub(c, a), b);
  GFX_SetSpriteUVs();
  GEO_tdst_IndexedTriangle_* t = GFX_pst_Triangles();
  GFX_SetTriangle(&t[0], 0, 1, 2, 0, 1, 2);
  GFX_SetTriangle(&t[1], 2, 3, 0, 2, 3, 0);
  uint32_t* colours = GFX_pul_Colors();
  for (int i = 0; i < 4; ++i) colours[i] = colour;
  GFX_SetMaterialIndex(0, material);
  GFX_DrawScratch(clear, kBothFaces);
}

// Returns 1 for hidden and 0 for visible. Some paths also set the hidden bit and clear the
// intensity, which makes the render call hide the light at once instead of fading it.
int32_t FlareTestDepth(GFX_tdst_List_* node, GFX_tdst_Flare_* f) {
  GDInterface* d = GDInterface::GetCurrent();
  const V a = Absolute(node, f->st_Pos);
  if ((f->ul_Flags & GFX_Cul_Flare_NoMoveCheck) == 0) {
    const V moved = Sub(f->st_LastPos, a);
    f->st_LastPos = a;
    // The limit applies to the squared distance, so a move of more than about 0.45 units since the
    // last test hides the light. The new position is already stored, and a single jump thus hides
    // it for one test.
    if (Dot(moved, moved) > 0.2f) {
      f->ul_Flags |= GFX_Cul_Flare_Hidden;
      f->f_Intensity = 0.0f;
      return 1;
    }
  } else {
    f->st_LastPos = a;
  }
  if (d == nullptr) return 1;
  // The offset shifts the point where the scene is sampled, while the depth compared with the
  // scene comes from the position without the offset.
  V s = CameraSpace(d, Add(a, f->st_Offset));
  if (s.z < 0.0f) {
    f->ul_Flags |= GFX_Cul_Flare_Hidden;
    f->f_Intensity = 0.0f;
    return 1;
  }
  const float z = CameraSpace(d, a).z;
  const Bounds b = ScreenBounds(d);
  const uint32_t mode = f->ul_Flags & GFX_Cul_Flare_SampleMask;
  if (mode == 0) {
    if (!SampleVisible(d, b, s, z)) return 1;
    f->f_Visible = 1.0f;
    return 0;
  }
  // Steps and not positions: each is added to the sample before it. The four visit the corners of
  // a square reaching half the radius each way, and the nine run back and forth through a 3 x 3
  // grid whose fifth point is the undisturbed sample.
  static const float kFour[4][2] = {{-0.5f, -0.5f}, {1, 0}, {0, 1}, {-1, 0}};
  static const float kNine[9][2] = {{-1, -1}, {1, 0}, {1, 0}, {0, 1}, {-1, 0}, {-1, 0}, {0, 1}, {1, 0}, {1, 0}};
  const bool four = mode == 0x100;
  const float(*steps)[2] = four ? kFour : kNine;
  const int n = four ? 4 : 9;
  const float share = four ? 0.25f : 0.1111f;
  f->f_Visible = 0.0f;
  for (int i = 0; i < n; ++i) {
    // The radius is in camera space, so with perspective the samples close up on the screen as the
    // light moves away.
    s.x += f->f_TestRadius * steps[i][0];
    s.y += f->f_TestRadius * steps[i][1];
    if (SampleVisible(d, b, s, z)) f->f_Visible += share;
  }
  return f->f_Visible == 0.0f ? 1 : 0;
}

uint32_t Blend(uint32_t from, uint32_t to, float t) { return LIGHT_ul_Interpol2Colors(from, to, t); }

// ---- Parameters ----
#define FLARE(field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(GFX_tdst_Flare_, field)), kind }
#define SIMPLE(field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(GFX_tdst_SimpleFlare_, field)), kind }
#define COMPLEX(field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(GFX_tdst_ComplexFlare_, field)), kind }
#define GHOSTS(array, kind)                                                                              \
  COMPLEX(array[0], kind), COMPLEX(array[1], kind), COMPLEX(array[2], kind), COMPLEX(array[3], kind), \
      COMPLEX(array[4], kind), COMPLEX(array[5], kind), COMPLEX(array[6], kind), COMPLEX(array[7], kind), \
      COMPLEX(array[8], kind)
// The offsets of the common fields serve both flare records, which requires GFX_tdst_Flare_ to lie
// at the start of each.
const GFX_tdst_Param_ kFlareFloats[3] = {FLARE(f_Size, GFX_Param_Float), FLARE(f_FadeTime, GFX_Param_Float),
                                         FLARE(f_TestRadius, GFX_Param_Float)};
const GFX_tdst_Param_ kFlareInts[4] = {FLARE(ul_Flags, GFX_Param_Own), FLARE(l_Material, GFX_Param_Int32),
                                       SIMPLE(ul_Color, GFX_Param_Int32),
                                       SIMPLE(ul_HiddenColor, GFX_Param_Int32)};
const GFX_tdst_Param_ kComplexFloats[21] = {FLARE(f_Size, GFX_Param_Float), FLARE(f_FadeTime, GFX_Param_Float),
                                            FLARE(f_TestRadius, GFX_Param_Float),
                                            GHOSTS(af_GhostPos, GFX_Param_Float),
                                            GHOSTS(af_GhostSize, GFX_Param_Float)};
const GFX_tdst_Param_ kComplexInts[20] = {FLARE(ul_Flags, GFX_Param_Own), FLARE(l_Material, GFX_Param_Int32),
                                          GHOSTS(al_GhostMaterial, GFX_Param_Int32),
                                          GHOSTS(aul_GhostColor, GFX_Param_Int32)};
#undef GHOSTS
#undef COMPLEX
#undef SIMPLE
#undef FLARE
#define FIELD(type, field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(type, field)), kind }
const GFX_tdst_Param_ kAnotherFloats[3] = {FIELD(GFX_tdst_AnotherFlare_, f_Width, GFX_Param_Float),
                                           FIELD(GFX_tdst_AnotherFlare_, f_StretchLimit, GFX_Param_Float),
                                           FIELD(GFX_tdst_AnotherFlare_, f_Height, GFX_Param_Float)};
const GFX_tdst_Param_ kAnotherInts[3] = {FIELD(GFX_tdst_AnotherFlare_, l_Spare1, GFX_Param_Int32),
                                         FIELD(GFX_tdst_AnotherFlare_, ul_Color, GFX_Param_Int32),
                                         FIELD(GFX_tdst_AnotherFlare_, l_Spare2, GFX_Param_Int32)};
#define SUNF(field) FIELD(GFX_tdst_Sun_, field, GFX_Param_Float)
const GFX_tdst_Param_ kSunFloats[14] = {
    SUNF(f_LongSpread),      SUNF(f_LongLengthMin),  SUNF(f_LongLengthMax),   SUNF(f_LongWidthMin),
    SUNF(f_LongWidthMax),    SUNF(f_ShortSpread),    SUNF(f_ShortLengthMin),  SUNF(f_ShortLengthMax),
    SUNF(f_ShortWidthMin),   SUNF(f_ShortWidthMax),  SUNF(f_Reach),           SUNF(f_SampleRadius),
    SUNF(f_SmoothingTime),   SUNF(f_FarDistance)};
#undef SUNF
const GFX_tdst_Param_ kSunInts[5] = {
    FIELD(GFX_tdst_Sun_, l_NbRays, GFX_Param_Own), FIELD(GFX_tdst_Sun_, l_NbRays, GFX_Param_Int32),
    FIELD(GFX_tdst_Sun_, ul_Color, GFX_Param_Int32), FIELD(GFX_tdst_Sun_, ul_Flags, GFX_Param_Int32),
    FIELD(GFX_tdst_Sun_, uc_Hide, GFX_Param_Int8)};
#undef FIELD

// Parameter 4100: a 16-bit store at the flag word's place, which on the console's big-endian layout
// replaces the upper half (the state bits). The complex bit stays what the record is.
void FlareSeti(void* data, int32_t number, void*, int32_t value) {
  if (number != 4100) return;
  auto* f = static_cast<GFX_tdst_Flare_*>(data);
  // The bit tells the render call which record it has. A parameter that set it on a simple flare
  // would have the ghost arrays read beyond the allocation.
  const uint32_t complex = f->ul_Flags & GFX_Cul_Flare_Complex;
  f->ul_Flags = (f->ul_Flags & 0xFFFFu) | (static_cast<uint32_t>(value) & 0xFFFFu) << 16;
  f->ul_Flags = (f->ul_Flags & ~GFX_Cul_Flare_Complex) | complex;
}

void* CreateSimple(OBJ_tdst_GameObject_*) { return GFX_Flare_Create(0); }
void* CreateComplex(OBJ_tdst_GameObject_*) { return GFX_Flare_Create(1); }
void* CreateSun(OBJ_tdst_GameObject_*) { return GFX_Sun_Create(); }

// The sun's drawn point: its own with flag 0x4, else at the far distance along its direction.
V SunPoint(const GDInterface* d, const GFX_tdst_Sun_* sun) {
  if ((sun->ul_Flags & GFX_Cul_Sun_WorldPoint) != 0) return sun->st_Pos;
  const V& eye = d->st_Camera.st_Matrix.T;
  // With the sun's position on the eye, Unit fails, the direction stays zero and the point falls
  // on the eye itself.
  V dir = {0.0f, 0.0f, 0.0f};
  Unit(Sub(sun->st_Pos, eye), &dir);
  return Add(eye, Mul(dir, sun->f_FarDistance));
}

}  // namespace

// ---- Flares ----

void* GFX_Flare_Create(int32_t complex) {
  const uint64_t bytes = complex != 0 ? sizeof(GFX_tdst_ComplexFlare_) : sizeof(GFX_tdst_SimpleFlare_);
  auto* f = static_cast<GFX_tdst_Flare_*>(GFX_p_AllocZero(bytes, "GFX_Flare"));
  if (f == nullptr) return nullptr;
  f->f_Size = 0.5f;
  f->ul_Flags = 0x0100000Eu | (complex != 0 ? GFX_Cul_Flare_Complex : 0u);
  f->f_FadeTime = 3.0f;
  if (complex == 0) {
    // The hidden colour is left at 0, so a simple flare that blends by intensity fades towards 0.
    reinterpret_cast<GFX_tdst_SimpleFlare_*>(f)->ul_Color = 0xFFFFFFFFu;
    return f;
  }
  // The four tables are parallel: entry i of each describes ghost i. Positions are shares of the
  // line built in the render call, where -0.15 lies beyond the light on the outer side.
  static const float kPos[9] = {-0.15f, 0.0f, 0.25f, 0.4f, 0.5f, 0.625f, 0.7f, 0.8f, 1.0f};
  static const float kSize[9] = {0.06f, 0.15f, 0.3f, 0.07f, 0.06f, 0.11f, 0.03f, 0.06f, 0.04f};
  static const int32_t kMaterial[9] = {3, 2, 1, 3, 0, 4, 4, 4, 4};
  static const uint32_t kColor[9] = {0xFF009999, 0xFF006666, 0xFF005050, 0xFF005050, 0xFF005050,
                                     0xFF008080, 0xFF009999, 0xFF006666, 0xFF003333};
  auto* c = reinterpret_cast<GFX_tdst_ComplexFlare_*>(f);
  for (int i = 0; i < GFX_Cl_FlareGhosts; ++i) {
    c->af_GhostPos[i] = kPos[i];
    c->af_GhostSize[i] = kSize[i];
    c->al_GhostMaterial[i] = kMaterial[i];
    c->aul_GhostColor[i] = kColor[i];
  }
  return f;
}

uint32_t* GFX_pul_FlareFlags(void* record) {
  return record != nullptr ? &static_cast<GFX_tdst_Flare_*>(record)->ul_Flags : nullptr;
}

int32_t GFX_i_Flare_TestDepth(GFX_tdst_List_* node) {
  if (node == nullptr || node->data == nullptr) return 1;
  return FlareTestDepth(node, static_cast<GFX_tdst_Flare_*>(node->data));
}

void GFX_Flare_Test(GFX_tdst_List_* node) {
  if (node == nullptr || node->data == nullptr) return;
  auto* f = static_cast<GFX_tdst_Flare_*>(node->data);
  // When the owner is out of view the old bit stays; the render call makes the same check and
  // leaves before reading it.
  if ((f->ul_Flags & GFX_Cul_Flare_DepthTest) == 0 || !OwnerInView(node)) return;
  f->ul_Flags &= ~GFX_Cul_Flare_HiddenAtTest;
  if (FlareTestDepth(node, f) != 0) f->ul_Flags |= GFX_Cul_Flare_HiddenAtTest;
}

int32_t GFX_Flare_Render(GFX_tdst_List_* node) {
  auto* f = static_cast<GFX_tdst_Flare_*>(node->data);
  GDInterface* d = GDInterface::GetCurrent();
  if (f == nullptr || d == nullptr) return 1;
  if (!OwnerInView(node)) {
    f->ul_Flags |= GFX_Cul_Flare_Hidden;
    f->f_Intensity = 0.0f;
    return 1;
  }
  const V a = Absolute(node, f->st_Pos);
  if ((f->ul_Flags & GFX_Cul_Flare_DepthTest) != 0) {
    // With the display's test flag set, the render call uses the bit left by GFX_Flare_Test, which
    // therefore has to run first; otherwise it tests here.
    const bool deferred = (d->ul_DisplayFlags & GDI_Cul_DF_EffectTest) != 0;
    const bool hidden =
        deferred ? (f->ul_Flags & GFX_Cul_Flare_HiddenAtTest) != 0 : FlareTestDepth(node, f) != 0;
    if (hidden) {
      // The first hidden frame starts the fade at 1, and later ones take off DT / f_FadeTime: with
      // 3 seconds and 0.1 s frames, 1 becomes about 0.967. If the depth test set the bit itself,
      // the intensity is already 0 and there is no fade.
      if ((f->ul_Flags & GFX_Cul_Flare_Hidden) == 0) {
        f->ul_Flags |= GFX_Cul_Flare_Hidden;
        f->f_Intensity = f->f_FadeTime != 0.0f ? 1.0f : 0.0f;
      } else {
        // A fade time of 0 hides at once rather than dividing by it. The fade stops at 0: a flare that
        // stays hidden keeps an intensity of 0 instead of falling further below it every frame.
        f->f_Intensity = f->f_FadeTime != 0.0f ? f->f_Intensity - DT() / f->f_FadeTime : 0.0f;
        if (!(f->f_Intensity > 0.0f)) f->f_Intensity = 0.0f;
      }
      if (!(f->f_Intensity > 0.0f)) {
        // A dying flare is deleted once its fade has ended. The function returns at once and does
        // not touch the record after this call.
        if ((f->ul_Flags & GFX_Cul_Flare_Dying) != 0) GFX_Del(GFX_ppst_CurrentList, node->id);
        return 1;
      }
    } else if ((f->ul_Flags & GFX_Cul_Flare_Hidden) != 0) {
      // Coming back into sight has no fade: the intensity jumps to 1.
      f->ul_Flags &= ~GFX_Cul_Flare_Hidden;
      f->f_Intensity = 1.0f;
    }
  } else {
    f->ul_Flags &= ~GFX_Cul_Flare_Hidden;
    f->f_Intensity = 1.0f;
  }

  float s = f->f_Size * 0.2f;
  if ((f->ul_Flags & GFX_Cul_Flare_SizeByIntensity) != 0) s *= f->f_Intensity;
  const MATH_tdst_Matrix_& cam = d->st_Camera.st_Matrix;
  const V dist = Sub(Add(a, f->st_Offset), cam.T);
  const float depth = Dot(dist, cam.K);
  // A light on or behind the camera's plane has no place on the plane in front of it.
  if (!(depth > 0.0f)) return 1;
  // Dividing by the depth puts the light on the plane at distance 1 before the camera, in the same
  // place on the screen: 2 right, 1 up and 4 ahead becomes 0.5, 0.25 and 1. Its size on the screen
  // then does not shrink with distance.
  const V c = Add(cam.T, Mul(dist, 1.0f / depth));
  // This brings perspective back for the size: f_Size 0.5 gives s = 0.1, and at depth 4 it becomes
  // 0.025.
  if ((f->ul_Flags & GFX_Cul_Flare_SizeByDepth) != 0) s /= depth;
  const V ax = Mul(cam.I, s), by = Mul(cam.J, s);
  // Full strength keeps the plain colour; a fading flare is blended only if its flag asks for it.
  const bool full = f->f_Intensity == 1.0f || (f->ul_Flags & GFX_Cul_Flare_ColorByIntensity) == 0;
  const float t = GFX_f_Unit(f->f_Intensity);
  if ((f->ul_Flags & GFX_Cul_Flare_Complex) == 0) {
    const auto* simple = reinterpret_cast<const GFX_tdst_SimpleFlare_*>(f);
    DrawQuad(c, ax, by, full ? simple->ul_Color : Blend(simple->ul_HiddenColor, simple->ul_Color, t),
             f->l_Material, kLightClear);
    return 1;
  }
  const auto* cx = reinterpret_cast<const GFX_tdst_ComplexFlare_*>(f);
  // Twice the way from the light to the middle of the view plane, so a ghost at 0.5 lies on the
  // middle and one at 1 is mirrored through it.
  const V axis = Mul(Sub(Add(cam.T, cam.K), c), 2.0f);
  for (int i = 0; i < GFX_Cl_FlareGhosts; ++i) {
    const V centre = Add(c, Mul(axis, cx->af_GhostPos[i]));
    const uint32_t colour = full ? cx->aul_GhostColor[i] : Blend(0, cx->aul_GhostColor[i], t);
    DrawQuad(centre, Mul(ax, cx->af_GhostSize[i]), Mul(by, cx->af_GhostSize[i]), colour, cx->al_GhostMaterial[i],
             kLightClear);
  }
  return 1;
}

// ---- The other flare ----

void* GFX_AnotherFlare_Create(OBJ_tdst_GameObject_* owner) {
  auto* f = static_cast<GFX_tdst_AnotherFlare_*>(GFX_p_AllocZero(sizeof(GFX_tdst_AnotherFlare_), "GFX_Flare"));
  if (f == nullptr) return nullptr;
  f->st_Axis = {0.0f, -1.0f, 0.0f};
  if (owner != nullptr && owner->pst_GlobalMatrix != nullptr) {
    // Position and axis are taken from the owner once; later moves of the owner do not reach the
    // card.
    f->st_Pos = owner->pst_GlobalMatrix->T;
    f->st_Axis = Mul(owner->pst_GlobalMatrix->J, -1.0f);
  }
  f->f_Width = 1.0f;
  f->f_StretchLimit = 0.8f;
  f->ul_Color = 0xFFFFFFFFu;
  return f;
}

int32_t GFX_i_AnotherFlare_Render(GFX_tdst_List_* node) {
  auto* f = static_cast<GFX_tdst_AnotherFlare_*>(node->data);
  GDInterface* d = GDInterface::GetCurrent();
  if (f == nullptr || d == nullptr || !OwnerInView(node)) return 1;
  V n, side;
  // The camera on the card, or looking along its axis, leaves no direction to face.
  if (!Unit(Sub(f->st_Pos, d->st_Camera.st_Matrix.T), &n) || !Unit(Cross(f->st_Axis, n), &side)) return 1;
  const V w = Mul(side, f->f_Width);
  V u = Cross(f->st_Axis, w);
  V v = Mul(u, -1.0f);
  // n runs from the camera to the card. For a unit axis the factor is 0 when the axis points at
  // the camera, 1 when seen from the side and 2 when it points away; the limit, 0.8 after create,
  // caps the stretch.
  float k = 1.0f + Dot(f->st_Axis, n);
  if (k > f->f_StretchLimit) k = f->f_StretchLimit;
  const V h = Mul(f->st_Axis, k * f->f_Height), g = Mul(f->st_Axis, k * f->f_Width);
  // The corner that leans away from the camera is drawn out along the axis. For the other,
  // subtracting h cancels the shift in c and leaves it beside st_Pos.
  if (Dot(u, n) > 0.0f) {
    u = Add(u, g);
    v = Sub(v, h);
  } else {
    v = Add(v, g);
    u = Sub(u, h);
  }
  const V c = Add(f->st_Pos, h);
  GFX_NeedGeom(4, 4, 2, 1);
  if (!GFX_b_ScratchHolds(4, 4, 2)) return 1;
  V* p = GFX_pst_Points();
  p[0] = Add(c, w);
  p[1] = Add(c, u);
  p[2] = Sub(c, w);
  p[3] = Add(c, v);
  GFX_SetSpriteUVs();
  GEO_tdst_IndexedTriangle_* t = GFX_pst_Triangles();
  GFX_SetTriangle(&t[0], 0, 1, 2, 0, 1, 2);
  GFX_SetTriangle(&t[1], 2, 3, 0, 2, 3, 0);
  uint32_t* colours = GFX_pul_Colors();
  for (int i = 0; i < 4; ++i) colours[i] = f->ul_Color;
  GFX_SetMaterialIndex(0, 0);
  GFX_DrawScratch(kCardClear, kBothFaces);
  return 1;
}

// ---- The sun ----

void* GFX_Sun_Create() {
  auto* s = static_cast<GFX_tdst_Sun_*>(GFX_p_AllocZero(sizeof(GFX_tdst_Sun_), "GFX_Sun"));
  if (s == nullptr) return nullptr;
  s->f_LongSpread = 0.2f;
  s->f_LongLengthMin = 10.0f, s->f_LongLengthMax = 15.0f;
  s->f_LongWidthMin = 1.0f, s->f_LongWidthMax = 2.0f;
  s->f_ShortSpread = 0.2f;
  s->f_ShortLengthMin = 2.0f, s->f_ShortLengthMax = 4.0f;
  s->f_ShortWidthMin = 2.0f, s->f_ShortWidthMax = 3.0f;
  s->f_Reach = 3.0f;
  s->f_SampleRadius = 1.0f;
  s->f_SmoothingTime = 0.1f;
  s->f_FarDistance = 10.0f;
  s->l_NbRays = 32;
  s->ul_Flags = GFX_Cul_Sun_WorldPoint | GFX_Cul_Sun_Occlusion;
  // With the occlusion flag the octants start dark and come up through the smoothing; without it
  // they start at full brightness.
  for (float& o : s->af_Octant) o = (s->ul_Flags & GFX_Cul_Sun_Occlusion) != 0 ? 0.0f : 1.0f;
  // The rays are picked from the ranges set above, so this has to come after them.
  GFX_Sun_ComputeRay(s);
  return s;
}

void GFX_Sun_Seti(void* data, int32_t number, void*, int32_t) {
  // The render call uses the rays computed earlier, so a new count, spread, length or width shows
  // only after this parameter; f_Reach is read at each draw and needs no recompute.
  if (number == 18100) GFX_Sun_ComputeRay(static_cast<GFX_tdst_Sun_*>(data));
}

void GFX_Sun_ComputeRay(GFX_tdst_Sun_* sun) {
  // Rays come in pairs of one long and one short, so an odd count is rounded down: 33 gives 32.
  int32_t count = sun->l_NbRays & ~1;
  count = count < 0 ? 0 : (count > GFX_Cl_SunMaxRays ? GFX_Cl_SunMaxRays : count);
  const int32_t pairs = count / 2;
  sun->l_NbRaysComputed = count;
  if (pairs == 0) return;
  // 32 rays make 16 pairs, 22.5 degrees apart; each ray is then turned by a random amount within
  // its spread.
  const float step = 2.0f * kPi / static_cast<float>(pairs);
  float base = 0.0f;
  for (int32_t j = 0; j < pairs; ++j, base += step) {
    for (int r = 0; r < 2; ++r) {
      GFX_tdst_SunRay_& ray = sun->ast_Rays[2 * j + r];
      const bool lng = r == 0;
      const float spread = lng ? sun->f_LongSpread : sun->f_ShortSpread;
      float angle = base + GFX_f_Rand(-spread, spread);
      if (angle < 0.0f) angle += 2.0f * kPi;
      ray.f_Length = lng ? GFX_f_Rand(sun->f_LongLengthMin, sun->f_LongLengthMax)
                         : GFX_f_Rand(sun->f_ShortLengthMin, sun->f_ShortLengthMax);
      ray.f_HalfWidth = lng ? GFX_f_Rand(sun->f_LongWidthMin, sun->f_LongWidthMax)
                            : GFX_f_Rand(sun->f_ShortWidthMin, sun->f_ShortWidthMax);
      // The angle in eighths of a turn: 1.0 rad gives 1.27, which is octant 1 with a fraction of
      // 0.27 towards octant 2.
      const float h = angle / (kPi / 4.0f);
      // A spread beyond all reason must not reach an integer out of range.
      const int64_t whole = std::isfinite(h) && h > -1e9f && h < 1e9f ? static_cast<int64_t>(h) : 0;
      // A spread past a full turn leaves the angle below 0 even after the turn added: its octant wraps
      // into 0..7 as well.
      ray.uc_Octant = static_cast<uint8_t>((whole % 8 + 8) % 8);
      ray.uc_NextOctant = static_cast<uint8_t>((ray.uc_Octant + 1) % 8);
      ray.f_Fraction = h - static_cast<float>(ray.uc_Octant);
      // The sine table is read with 1024 entries per turn: 1.0 rad rounds to entry 163. The double
      // remainder keeps a negative angle inside the table, and the cosine is read a quarter turn,
      // 256 entries, further on.
      const float turns = std::isfinite(angle) ? angle * 1024.0f / (2.0f * kPi) : 0.0f;
      const int64_t index = (static_cast<int64_t>(std::lround(turns)) % 1024 + 1024) % 1024;
      ray.f_Sin = MATH_gf_TableSin[index];
      ray.f_Cos = MATH_gf_TableSin[(index + 256) % 1024];
    }
  }
}

void GFX_Sun_UpdateRayLum(GFX_tdst_Sun_* sun) {
  GDInterface* d = GDInterface::GetCurrent();
  if (d == nullptr) return;
  const V p = SunPoint(d, sun);
  V c = CameraSpace(d, p);
  // Moves the last result to the upper half and starts again from 0, which stands for visible;
  // hidden samples set their bits. Bits 0 to 7 are the octants and bit 8 is the sun's own point.
  sun->ul_OctantMask <<= 16;
  // A sun on or behind the camera's plane counts as wholly hidden; the flag makes the render call
  // leave early.
  if (c.z <= 0.0f) {
    sun->ul_OctantMask |= 0x1FF;
    sun->ul_Flags |= GFX_Cul_Sun_Behind;
    return;
  }
  sun->ul_Flags &= ~GFX_Cul_Sun_Behind;
  const Bounds b = ScreenBounds(d);
  const float z = c.z;
  if (!SampleVisible(d, b, c, z)) sun->ul_OctantMask |= 0x100;
  // Steps again, each added to the last sample: they go round a ring of (1, 0), (0.7, 0.7), (0, 1)
  // and so on, one point per 45 degrees. The order matches the octants in GFX_Sun_ComputeRay.
  static const float kRing[8][2] = {{1, 0},       {-0.3f, 0.7f},  {-0.7f, 0.3f}, {-0.7f, -0.3f},
                                    {-0.3f, -0.7f}, {0.3f, -0.7f}, {0.7f, -0.3f}, {0.7f, 0.3f}};
  for (int k = 0; k < 8; ++k) {
    c.x += sun->f_SampleRadius * kRing[k][0];
    c.y += sun->f_SampleRadius * kRing[k][1];
    if (!SampleVisible(d, b, c, z)) sun->ul_OctantMask |= 1u << k;
  }
}

int32_t GFX_Sun_Render(GFX_tdst_List_* node) {
  auto* sun = static_cast<GFX_tdst_Sun_*>(node->data);
  GDInterface* d = GDInterface::GetCurrent();
  if (sun == nullptr || d == nullptr) return 1;
  if (sun->uc_Hide != 0)
    sun->ul_OctantMask = (sun->ul_OctantMask << 16) | 0x1FF;
  else if ((sun->ul_Flags & GFX_Cul_Sun_Occlusion) != 0)
    GFX_Sun_UpdateRayLum(sun);
  if ((sun->ul_Flags & GFX_Cul_Sun_Behind) != 0) return 1;
  const V p = SunPoint(d, sun);
  const uint32_t mask = sun->ul_OctantMask;
  // The index wraps, so octant 0 has octant 7 as a neighbour: j = -1 becomes 7.
  auto v = [mask](int j) { return (mask >> ((j + 8) % 8) & 1u) == 0 ? 1.0f : 0.0f; };
  const float f = (mask & 0x100) != 0 ? 0.5f : 1.0f;
  const V moved = Sub(sun->st_Pos, sun->st_PrevPos);
  const float distance = std::sqrt(Dot(moved, moved));
  const uint32_t low = mask & 0xFF;
  const float dt = DT();
  // The number of parts the gap to the target is cut into. Smoothing of 0.1 s in a 0.02 s frame
  // gives 5, so a fifth of the gap is closed. If the sun moved while partly covered, the distance
  // sets the pace instead: half a sample radius gives 2.
  const float rate = distance == 0.0f || low == 0 || low == 0xFF
                         ? (dt > 0.0f ? sun->f_SmoothingTime / dt : INFINITY)
                         : sun->f_SampleRadius / distance;
  sun->st_PrevPos = sun->st_Pos;
  uint32_t octant[8];
  bool any = false;
  for (int k = 0; k < 8; ++k) {
    // The octant's own sample weighs half and each neighbour a quarter: hidden itself between two
    // visible neighbours, an octant gets 0.5 of f.
    const float target = f * 0.25f * (2.0f * v(k) + v(k - 1) + v(k + 1));
    float& b = sun->af_Octant[k];
    // A rate of 0 or below reaches the target at once; no frame time leaves the brightness still.
    if (!(rate > 0.0f))
      b = target;
    else if (std::isfinite(rate))
      b += (target - b) / rate;
    // A rate below 1 steps past the target, and this holds the result within 0 to 1.
    b = GFX_f_Unit(b);
    octant[k] = Blend(0, sun->ul_Color, b);
    any |= octant[k] != 0;
  }
  const int32_t count = sun->l_NbRaysComputed;
  if (!any || count <= 0) return 1;
  GFX_NeedGeom(3 * static_cast<uint32_t>(count), 3, static_cast<uint32_t>(count), 1);
  if (!GFX_b_ScratchHolds(3 * static_cast<uint32_t>(count), 3, static_cast<uint32_t>(count))) return 1;
  GEO_tdst_UV_* uv = GFX_pst_UVs();
  uv[0] = {0.5f, 0.0f};
  uv[1] = {0.0f, 1.0f};
  uv[2] = {1.0f, 1.0f};
  V* points = GFX_pst_Points();
  uint32_t* colours = GFX_pul_Colors();
  GEO_tdst_IndexedTriangle_* tri = GFX_pst_Triangles();
  const MATH_tdst_Matrix_& cam = d->st_Camera.st_Matrix;
  uint32_t drawn = 0;
  for (int32_t i = 0; i < count; ++i) {
    const GFX_tdst_SunRay_& r = sun->ast_Rays[i];
    const uint32_t colour = Blend(octant[r.uc_Octant], octant[r.uc_NextOctant], GFX_f_Unit(r.f_Fraction));
    if (colour == 0) continue;
    const V dir = Add(Mul(cam.I, r.f_Cos), Mul(cam.J, r.f_Sin));
    const V nrm = Sub(Mul(cam.I, r.f_Sin), Mul(cam.J, r.f_Cos));
    const V q = Add(p, Mul(dir, r.f_Length * sun->f_Reach));
    const uint32_t k = 3 * drawn;
    // The tip lies behind the sun's point and the base beyond it: a length of 10 with a reach of 3
    // runs from -10 to 30 along the direction, so the rays cross at the sun.
    points[k] = Sub(p, Mul(dir, r.f_Length));
    points[k + 1] = Sub(q, Mul(nrm, r.f_HalfWidth));
    points[k + 2] = Add(q, Mul(nrm, r.f_HalfWidth));
    colours[k] = colours[k + 1] = colours[k + 2] = colour;
    GFX_SetTriangle(&tri[drawn], k, k + 1, k + 2, 0, 1, 2);
    ++drawn;
  }
  if (drawn == 0) return 1;
  // The geometry was sized for all computed rays. Dark ones were skipped, so the triangles at the
  // end are unset and the lowered count keeps them from being drawn.
  GFX_gpst_Geo->dst_Element[0].l_NbTriangles = static_cast<uint16_t>(drawn);
  GFX_DrawScratch(kLightClear, kBothFaces);
  return 1;
}

// ---- The type table ----

void GFX_Flare_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &CreateSimple;
  row->pfni_Render = &GFX_Flare_Render;
  row->pfn_Seti = &FlareSeti;
  row->pst_Floats = kFlareFloats;
  row->pst_Ints = kFlareInts;
}

void GFX_ComplexFlare_FillType(GFX_tdst_Type_* row) {
  // Both flare types share the render call, which tells the records apart by the complex bit; the
  // creators and parameter tables differ.
  row->pfnp_Create = &CreateComplex;
  row->pfni_Render = &GFX_Flare_Render;
  row->pfn_Seti = &FlareSeti;
  row->pst_Floats = kComplexFloats;
  row->pst_Ints = kComplexInts;
}

// No setter is given: neither table has a row of the Own kind.
void GFX_AnotherFlare_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_AnotherFlare_Create;
  row->pfni_Render = &GFX_i_AnotherFlare_Render;
  row->pst_Floats = kAnotherFloats;
  row->pst_Ints = kAnotherInts;
}

void GFX_Sun_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &CreateSun;
  row->pfni_Render = &GFX_Sun_Render;
  row->pfn_Seti = &GFX_Sun_Seti;
  row->pst_Floats = kSunFloats;
  row->pst_Ints = kSunInts;
}
