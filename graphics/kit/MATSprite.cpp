// Drawing a sprite generator: every point of a 32 x 32 grid per unit of texture space inside a
// triangle of the element becomes one sprite. Triangles are clipped to the view's side planes and cut
// into depth bands (full nearer than the near distance, fading out toward the far one), then scanned
// column by column. Host: reciprocals, square roots and sines are computed exactly instead of through
// the engine's tables, which moves sprites by rounding only.
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/MATSprite.h"
#include "graphics/kit/MATstruct.h"
#include "platform/crt/crt.h"

// Zero until a draw gets past its argument checks; FillTables then puts U and V within -0.05 to
// 0.05 and S within -0.5 to 0.5. The halves mirror each other, so entries k and 255 - k are equal.
float MAT_SPR_RandomTableU[256];
float MAT_SPR_RandomTableV[256];
float MAT_SPR_RandomTableS[256];

namespace {

const MAT_tdst_SpriteOps_* s_pOps = nullptr;

// Without a table of its own the draw hands its batch to the display device, which opens it, adds one
// sprite per request, then closes and draws it.
const MAT_tdst_SpriteOps_ kDisplayOps = {
    [](GDInterface* d, int32_t t, uint32_t f, uint32_t e, uint32_t c) {
      if (d != nullptr) d->SetTextureBlending(static_cast<uint32_t>(t), f, e, static_cast<int32_t>(c));
    },
    [](GDInterface* d) {
      if (d != nullptr) d->Request(GDI_Cul_Request_BeforeSprites, 0);
    },
    [](GDInterface* d, const MAT_tdst_Sprite_* sprite) {
      if (d != nullptr) d->Request(GDI_Cul_Request_AddSprite, reinterpret_cast<uintptr_t>(sprite));
    },
    [](GDInterface* d) {
      if (d != nullptr) d->Request(GDI_Cul_Request_AfterSprites, 0);
    },
};
// Asked again at each operation, so null in s_pOps brings the display device back. A table
// replaces the default as a whole: a null entry in it skips that operation and does not fall back
// to kDisplayOps.
const MAT_tdst_SpriteOps_* Ops() { return s_pOps != nullptr ? s_pOps : &kDisplayOps; }
bool s_bTables = false;

constexpr int32_t kGrid = 32;
// Attributes of a polygon vertex: position, fade, blue, green, red, alpha, U, V; then the distance.
enum { X, Y, Z, W, B, G, R, A, U, V, kAttributes, D = kAttributes, kFields };
using PV = float[kFields];
// Host: a pool with room to spare; a triangle that would need more is dropped instead of overrunning it.
constexpr int32_t kPool = 96;

// For the side planes a point p is inside while Dot(n, p) <= d; for the view plane Dot(n, p) - d
// is the depth in front of the eye.
struct Plane {
  MATH_tdst_Vector_ n;
  float d;
};

// MAT_RasterizeUV fills the surface, camera and plane fields once per draw. Triangle resets the
// pool and rewrites gradients, size and normal as it goes, while `count` runs on over the whole
// draw.
struct Work {
  GDInterface* display;
  const MAT_tdst_SpriteSurface_* s;
  uint32_t levelFlags;
  uint32_t blend;
  const MAT_tdst_SpriteGen_* g;
  float pool[kPool][kFields];
  int32_t used;
  float gradU[3];  // position per grid step in U
  float gradV[3];  // position per grid step in V
  float cell;
  float halfExtent;
  float cot;
  MATH_tdst_Vector_ camX, camY;
  Plane side[4];
  Plane view;
  MATH_tdst_Vector_ normal;  // of the triangle's first point
  int32_t count;
  bool overflow;
};

// Vertices are not freed singly: Triangle sets `used` back to 0, which ends the life of the
// pointers handed out for the triangle before. After a null the polygon being built is incomplete,
// so `overflow` must be checked before it is scanned.
float* NewVertex(Work& w) {
  if (w.used >= kPool) {
    w.overflow = true;
    return nullptr;
  }
  return w.pool[w.used++];
}

float Dot(const MATH_tdst_Vector_& a, const float* p) { return a.x * p[X] + a.y * p[Y] + a.z * p[Z]; }

// Takes 384 numbers from crt::rand, in the order U, V, S per entry; another order or count changes
// the sprite pattern and what later users of crt::rand receive.
void FillTables() {
  for (int i = 0; i < 128; ++i) {
    MAT_SPR_RandomTableU[i] = 0.1f * (static_cast<float>(crt::rand() & 0xFF) / 255.0f - 0.5f);
    MAT_SPR_RandomTableV[i] = 0.1f * (static_cast<float>(crt::rand() & 0xFF) / 255.0f - 0.5f);
    MAT_SPR_RandomTableS[i] = static_cast<float>(crt::rand() & 0xFF) / 255.0f - 0.5f;
  }
  for (int j = 0; j < 128; ++j) {
    MAT_SPR_RandomTableU[128 + j] = MAT_SPR_RandomTableU[127 - j];
    MAT_SPR_RandomTableV[128 + j] = MAT_SPR_RandomTableV[127 - j];
    MAT_SPR_RandomTableS[128 + j] = MAT_SPR_RandomTableS[127 - j];
  }
  s_bTables = true;
}

// Splits the polygon at `threshold` of the distance field: the part at most at it, and the part at or
// beyond it whose vertices strictly beyond take the fade of `slope`. Either output may be null.
void Clip(Work& w, float** in, int32_t n, float threshold, float slope, float** near, int32_t* nn, float** far,
          int32_t* nf) {
  *nn = 0;
  *nf = 0;
  // A vertex exactly at the threshold goes to both parts, and the strict tests below add no cut
  // beside it, so neither part gets a doubled point. They also keep q[D] - p[D] from being zero.
  for (int32_t i = 0; i < n; ++i) {
    float* p = in[i];
    float* q = in[(i + 1) % n];
    if (p[D] <= threshold && near != nullptr) near[(*nn)++] = p;
    if (p[D] >= threshold && far != nullptr) {
      // With threshold 2.5 and slope -1/13.5, a vertex at distance 9.25 gets 1 - 0.5 = 0.5 and one
      // at 16 gets 0. The write is to a shared vertex, but one strictly beyond belongs to the far
      // part alone.
      if (p[D] > threshold) p[W] = 1.0f - (threshold - p[D]) * slope;
      far[(*nf)++] = p;
    }
    if ((p[D] < threshold && q[D] > threshold) || (p[D] > threshold && q[D] < threshold)) {
      float* c = NewVertex(w);
      if (c == nullptr) return;
      const float t = (threshold - p[D]) / (q[D] - p[D]);
      for (int k = 0; k < kFields; ++k) c[k] = p[k] + (q[k] - p[k]) * t;
      // Interpolation can miss the threshold by rounding, so the exact value is stored. The fade
      // is 1 because it starts at the cut.
      c[D] = threshold;
      c[W] = 1.0f;
      if (near != nullptr) near[(*nn)++] = c;
      if (far != nullptr) far[(*nf)++] = c;
    }
  }
}

// The clamp precedes the cast because converting a negative or too large float to unsigned is
// undefined. Fractions are dropped: 229.55 gives 229.
uint32_t Channel(float f) { return f <= 0.0f ? 0u : f >= 255.0f ? 255u : static_cast<uint32_t>(f); }

// Visits the rows v with lo[V] <= v < hi[V]. For V from 2.3 to 5.0 these are 3 and 4; row 5 is
// left to the neighbour that starts there, so a shared edge does not give a sprite twice.
void Column(Work& w, int32_t u, const float* lo, const float* hi) {
  if (lo[V] > hi[V]) std::swap(lo, hi);
  int32_t v0 = static_cast<int32_t>(std::ceil(lo[V]));
  int32_t v1 = static_cast<int32_t>(std::ceil(hi[V]));  // rows below the upper point's V
  if ((w.levelFlags & MAT_Cul_LF_TileV) == 0) {
    if (v0 < 0) v0 = 0;
    if (v1 > kGrid) v1 = kGrid;
  }
  const float span = hi[V] - lo[V];
  if (span <= 0.0f) return;
  const MAT_tdst_SpriteGen_& g = *w.g;
  for (int32_t v = v0; v < v1; ++v) {
    const float t = (static_cast<float>(v) - lo[V]) / span;
    // Ends before D, whose index equals kAttributes: the clip distance has no use in the scan.
    float a[kAttributes];
    for (int k = 0; k < kAttributes; ++k) a[k] = lo[k] + (hi[k] - lo[k]) * t;
    // The cell alone picks the random values, so a sprite keeps its offset and size from one draw
    // to the next.
    const uint32_t k = MAT_ul_SpriteRandomIndex(u, v);
    const float ru = MAT_SPR_RandomTableU[k], rv = MAT_SPR_RandomTableV[k], rs = MAT_SPR_RandomTableS[k];
    MATH_tdst_Vector_ p;
    // Jitter shifts the point along the surface by up to 0.05 * f_Jitter grid steps per axis. The
    // absolute value of rv keeps the shift along the normal on one side, chosen by the sign of
    // f_NormalJitter.
    p.x = a[X] + w.gradU[0] * g.f_Jitter * ru + w.gradV[0] * g.f_Jitter * rv + w.normal.x * g.f_NormalJitter * std::fabs(rv);
    p.y = a[Y] + w.gradU[1] * g.f_Jitter * ru + w.gradV[1] * g.f_Jitter * rv + w.normal.y * g.f_NormalJitter * std::fabs(rv);
    p.z = a[Z] + w.gradU[2] * g.f_Jitter * ru + w.gradV[2] * g.f_Jitter * rv + w.normal.z * g.f_NormalJitter * std::fabs(rv);
    float l = w.halfExtent;
    if ((g.uw_Flags & MAT_Cuw_SPR_SizeFollowsFade) != 0) l *= a[W];
    // Triangle scales alpha to at most 229.55, so even an opaque point comes out at about 0.9 of
    // the size.
    if ((g.uw_Flags & MAT_Cuw_SPR_SizeFollowsAlpha) != 0) l *= a[A] / 255.0f;
    l *= 1.0f + g.f_SizeJitter * rs;
    if (l == 0.0f) continue;
    MAT_tdst_Sprite_ sp;
    sp.ul_Color = Channel(a[A]) << 24 | Channel(a[R]) << 16 | Channel(a[G]) << 8 | Channel(a[B]);
    float e0[3], e1[3];
    if ((g.uw_Flags & MAT_Cuw_SPR_SurfaceSprites) != 0) {
      // Here l counts grid steps: at 0.5 the sprite is as large as one grid cell and lies parallel
      // to the triangle.
      for (int i = 0; i < 3; ++i) {
        e0[i] = w.gradU[i];
        e1[i] = w.gradV[i];
      }
      // (A + B), (-A + B), (-A - B), (A - B)
      const float sa[4] = {1, -1, -1, 1}, sb[4] = {1, 1, -1, -1};
      for (int c = 0; c < 4; ++c)
        sp.ast_Corner[c] = {p.x + l * (sa[c] * e0[0] + sb[c] * e1[0]), p.y + l * (sa[c] * e0[1] + sb[c] * e1[1]),
                            p.z + l * (sa[c] * e0[2] + sb[c] * e1[2])};
    } else {
      const MATH_tdst_Vector_& cx = w.camX;
      const MATH_tdst_Vector_& cy = w.camY;
      // (-X - Y), (X - Y), (X + Y), (-X + Y)
      const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
      for (int c = 0; c < 4; ++c)
        sp.ast_Corner[c] = {p.x + l * (sx[c] * cx.x + sy[c] * cy.x), p.y + l * (sx[c] * cx.y + sy[c] * cy.y),
                            p.z + l * (sx[c] * cx.z + sy[c] * cy.z)};
    }
    // sp ends with this iteration, so an operation that keeps sprites must copy it.
    if (Ops()->pfn_AddSprite != nullptr) Ops()->pfn_AddSprite(w.display, &sp);
    ++w.count;
  }
}

// Needs a convex polygon, since the search for crossings stops at the second edge found. Columns
// follow the same half-open rule as the rows in Column.
void Scan(Work& w, float** poly, int32_t n) {
  if (n < 3) return;
  float lo = poly[0][U], hi = poly[0][U];
  for (int32_t i = 1; i < n; ++i) {
    lo = std::fmin(lo, poly[i][U]);
    hi = std::fmax(hi, poly[i][U]);
  }
  int32_t u0 = static_cast<int32_t>(std::ceil(lo));
  int32_t u1 = static_cast<int32_t>(std::ceil(hi));
  if ((w.levelFlags & MAT_Cul_LF_TileU) == 0) {
    if (u0 < 0) u0 = 0;
    if (u1 > kGrid) u1 = kGrid;
  }
  for (int32_t u = u0; u < u1; ++u) {
    const float fu = static_cast<float>(u);
    float pts[2][kAttributes];
    int found = 0;
    for (int32_t i = 0; i < n && found < 2; ++i) {
      const float* p = poly[i];
      const float* q = poly[(i + 1) % n];
      // An edge owns its lower U end and not its upper one, so a column through a vertex between
      // two edges meets it once. An edge of constant U never matches, which keeps the divisor
      // below from being zero.
      if (!((p[U] <= fu && fu < q[U]) || (q[U] <= fu && fu < p[U]))) continue;
      const float t = (fu - p[U]) / (q[U] - p[U]);
      for (int k = 0; k < kAttributes; ++k) pts[found][k] = p[k] + (q[k] - p[k]) * t;
      ++found;
    }
    if (found == 2) Column(w, u, pts[0], pts[1]);
  }
}

// The gradient per grid step along the axis `along` (the other axis held), of the attributes up to
// `count`; false for a triangle degenerate in texture space.
bool Gradient(const float* t[3], int along, int other, float* out, int count) {
  const float* s[3] = {t[0], t[1], t[2]};
  // Sorted by the held axis, the middle vertex is compared with the point q of the long edge at
  // the same held coordinate. For (along, other) at (0, 0), (0, 2) and (8, 4), f is 0.5, q lies at
  // (4, 2) and diff is 4, so `out` is the change over four steps divided by 4.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2 - i; ++j)
      if (s[j][other] > s[j + 1][other]) std::swap(s[j], s[j + 1]);
  // An extent that rounds to a single grid line counts as none: 1.6 and 2.4 both give 2, and the
  // triangle makes no sprites.
  if (std::lround(s[0][other]) == std::lround(s[2][other])) return false;
  const float range = s[2][other] - s[0][other];
  if (range == 0.0f) return false;
  const float f = (s[1][other] - s[0][other]) / range;
  float q[kFields];
  for (int k = 0; k < kFields; ++k) q[k] = s[0][k] + (s[2][k] - s[0][k]) * f;
  const float diff = q[along] - s[1][along];
  if (diff == 0.0f) return false;
  for (int k = 0; k < count; ++k) out[k] = (q[k] - s[1][k]) / diff;
  return true;
}

void Triangle(Work& w, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t t0, uint32_t t1, uint32_t t2) {
  const MAT_tdst_SpriteSurface_& s = *w.s;
  const MAT_tdst_SpriteGen_& g = *w.g;
  w.used = 0;
  w.overflow = false;
  const uint32_t pi[3] = {p0, p1, p2}, ti[3] = {t0, t1, t2};
  float* tri[3];
  uint32_t orColour = 0;
  for (int i = 0; i < 3; ++i) {
    if (pi[i] >= s.ul_NbPoints || ti[i] >= s.ul_NbUV) return;
    float* v = NewVertex(w);
    const MATH_tdst_Vector_& p = s.dst_Point[pi[i]];
    const MATH_tdst_Vector_& n = s.dst_Normal[pi[i]];
    const float push = 0.1f * g.f_NormalOffset;
    v[X] = p.x + n.x * push;
    v[Y] = p.y + n.y * push;
    v[Z] = p.z + n.z * push;
    v[W] = 1.0f;
    v[U] = s.df_UV[2 * ti[i]] * kGrid;
    v[V] = s.df_UV[2 * ti[i] + 1] * kGrid;
    const uint32_t c = s.dul_Color != nullptr ? s.dul_Color[pi[i]] : s.ul_ConstantColor;
    orColour |= c;
    const float ca = static_cast<float>(c >> 24), cr = static_cast<float>((c >> 16) & 0xFF);
    const float cg = static_cast<float>((c >> 8) & 0xFF), cb = static_cast<float>(c & 0xFF);
    // Maps 0..255 to 0.05..229.55. The distance fade takes the 0.05 off, scales and puts it back,
    // so a channel faded out entirely stays at 0.05 and is written as 0.
    v[A] = 0.9f * ca + 0.05f;
    if ((g.uw_Flags & MAT_Cuw_SPR_Premultiply) != 0 && w.blend >= 4) {
      const float k = 0.9f * (v[A] / 255.0f);
      v[R] = k * cr + 0.05f;
      v[G] = k * cg + 0.05f;
      v[B] = k * cb + 0.05f;
    } else {
      v[R] = 0.9f * cr + 0.05f;
      v[G] = 0.9f * cg + 0.05f;
      v[B] = 0.9f * cb + 0.05f;
    }
    v[D] = 0.0f;
    tri[i] = v;
  }
  // orColour joins the bits of the three vertices, so this holds when each of their colour
  // channels is below 4. The next line asks the same of alpha.
  if (w.blend >= 4 && (orColour & 0x00FCFCFCu) == 0) return;
  if ((orColour & 0xFC000000u) == 0 && (g.uw_Flags & 0x38) != 0) return;
  const float* t[3] = {tri[0], tri[1], tri[2]};
  float gv[kFields], gu[kFields];
  if (!Gradient(t, V, U, gv, 3) || !Gradient(t, U, V, gu, 3)) return;
  for (int k = 0; k < 3; ++k) {
    w.gradV[k] = gv[k];
    w.gradU[k] = gu[k];
  }
  const float cx = gu[1] * gv[2] - gu[2] * gv[1], cy = gu[2] * gv[0] - gu[0] * gv[2], cz = gu[0] * gv[1] - gu[1] * gv[0];
  // The cross product's length is the area of one grid cell, and `cell` the side of a square of
  // that area. Steps of 2 and 0.5 at right angles give cell 1 and stretch 2, which a limit of 1.2
  // refuses.
  const float cell = std::sqrt(std::sqrt(cx * cx + cy * cy + cz * cz));
  const float lu = gu[0] * gu[0] + gu[1] * gu[1] + gu[2] * gu[2];
  const float lv = gv[0] * gv[0] + gv[1] * gv[1] + gv[2] * gv[2];
  const float stretch = std::sqrt(std::fmax(lu, lv));
  if (stretch > g.f_MaxStretch * cell) return;
  w.cell = cell;
  const float base = 0.01f * g.f_Size;
  const bool absolute = (g.uw_Flags & MAT_Cuw_SPR_AbsoluteSize) != 0;
  // With f_Size 1 the half extent is 0.01 object units when absolute, otherwise 0.01 * 200 = 2
  // cells.
  w.halfExtent = absolute ? base : base * 200.0f * cell;
  w.normal = s.dst_Normal[p0];

  float* bufA[kPool];
  float* bufB[kPool];
  float** poly = bufA;
  int32_t n = 3;
  for (int i = 0; i < 3; ++i) poly[i] = tri[i];
  // Moves the side planes outward a little, so that grid points just outside the view still make
  // sprites.
  const float margin = absolute ? 0.1f * base + 0.03f * cell : 0.03f * base * cell;
  for (const Plane& pl : w.side) {
    for (int32_t i = 0; i < n; ++i) poly[i][D] = Dot(pl.n, poly[i]);
    // Clip writes its output while still reading its input, so the two must be different buffers.
    float** out = poly == bufA ? bufB : bufA;
    int32_t kept = 0, unused = 0;
    Clip(w, poly, n, pl.d + margin, 0.0f, out, &kept, nullptr, &unused);
    if (w.overflow || kept == 0) return;
    poly = out;
    n = kept;
  }
  float dmin = 1e30f, dmax = -1e30f;
  for (int32_t i = 0; i < n; ++i) {
    poly[i][D] = Dot(w.view.n, poly[i]) - w.view.d;
    dmin = std::fmin(dmin, poly[i][D]);
    dmax = std::fmax(dmax, poly[i][D]);
  }
  if (dmax < 0.01f) return;
  // Both distances grow with the cell and with a narrower view. A cell of 0.1 with cotangent and
  // factor 1 gives far = 16 and near = 2.5.
  const float far = 0.8f * 200.0f * cell * w.cot * g.f_DistanceFactor;
  const float nearD = 0.125f * 200.0f * cell * w.cot * g.f_DistanceFactor;
  if (dmin > far) return;
  if (dmin < 0.01f) {
    float** out = poly == bufA ? bufB : bufA;
    int32_t kept = 0, unused = 0;
    Clip(w, poly, n, 0.01f, 0.0f, nullptr, &unused, out, &kept);
    for (int32_t i = 0; i < kept; ++i) out[i][W] = 1.0f;
    poly = out;
    n = kept;
    dmin = 0.01f;
  }
  if (dmax > far) {
    float** out = poly == bufA ? bufB : bufA;
    int32_t kept = 0, unused = 0;
    Clip(w, poly, n, far, 0.0f, out, &kept, nullptr, &unused);
    poly = out;
    n = kept;
  }
  if (w.overflow) return;
  float upper = dmax > nearD ? far : nearD;
  // Runs at most twice, far band first. In the second pass `lower` is -1e17, so everything left
  // falls into the near band at full strength and no rest remains. A triangle wholly within nearD
  // starts with that pass.
  while (dmin <= upper && n >= 3) {
    const float lower = upper > nearD ? nearD : -1e17f;
    const float slope = lower > 0.0f ? -1.0f / (upper - lower) : 0.0f;
    float* bandBuf[kPool];
    float* restBuf[kPool];
    int32_t nb = 0, nr = 0;
    Clip(w, poly, n, lower, slope, restBuf, &nr, bandBuf, &nb);
    if (w.overflow) return;
    if ((g.uw_Flags & MAT_Cuw_SPR_FadeWithDistance) != 0) {
      for (int32_t i = 0; i < nb; ++i) {
        float* v = bandBuf[i];
        if (slope == 0.0f) v[W] = 1.0f;
        if (v[W] < 0.0f) v[W] = 0.0f;
        // Blend values below 4 fade through alpha; the others fade the colour channels and leave
        // alpha alone.
        if (w.blend < 4) {
          v[A] = (v[A] - 0.05f) * v[W] + 0.05f;
        } else {
          v[B] = (v[B] - 0.05f) * v[W] + 0.05f;
          v[G] = (v[G] - 0.05f) * v[W] + 0.05f;
          v[R] = (v[R] - 0.05f) * v[W] + 0.05f;
        }
      }
    } else if (slope == 0.0f) {
      for (int32_t i = 0; i < nb; ++i) bandBuf[i][W] = 1.0f;
    }
    Scan(w, bandBuf, nb);
    // The nearer part continues; its vertices are copies, so the fade just applied stays with this band.
    int32_t m = 0;
    for (int32_t i = 0; i < nr; ++i) {
      float* c = NewVertex(w);
      if (c == nullptr) return;
      std::memcpy(c, restBuf[i], sizeof(PV));
      c[W] = 1.0f;
      poly[m++] = c;
    }
    n = m;
    upper = lower;
  }
}

}  // namespace

// Keeps the pointer and no copy, so the table must outlive the draws that use it.
void MAT_SetSpriteOps(const MAT_tdst_SpriteOps_* ops) { s_pOps = ops; }

uint32_t MAT_ul_SpriteRandomIndex(int32_t u, int32_t v) {
  const uint32_t uu = static_cast<uint32_t>(u), vv = static_cast<uint32_t>(v);
  // Cell (5, 3) gives 3 + 32 + 2 + 1 = 38, and 38 xor 5 is 35. Unsigned arithmetic keeps the
  // negative cells of tiled surfaces well defined, and the masks hold the index within the 256
  // entries.
  return ((vv + (1u << (uu & 15)) + ((uu >> 1) & 15) + ((uu >> 2) & 7)) & 0xFFu) ^ (uu & 0xFFu);
}

int32_t MAT_RasterizeUV(GDInterface* display, const MAT_tdst_SpriteSurface_* s, const MAT_tdst_MTLevel_* level,
                        const MAT_tdst_SpriteGen_* g) {
  if (s == nullptr || level == nullptr || g == nullptr || s->dst_Normal == nullptr || s->dst_Point == nullptr ||
      s->df_UV == nullptr || s->duw_Triangles == nullptr)
    return 0;
  static Work w;  // one draw at a time, on the main thread
  std::memset(&w, 0, sizeof(w));
  w.display = display;
  w.s = s;
  w.g = g;
  w.levelFlags = level->ul_Flags;
  w.blend = MAT_GetBlending(level->ul_Flags);
  // Half the field of view through the engine's sine table, the cotangent through its reciprocal table.
  const float h = 0.5f * s->f_FieldOfView;
  // 1024 steps make a full turn: a view of pi/2 gives h = pi/4 and index 128. The cosine is the
  // sine 256 steps further on.
  const uint32_t index = static_cast<uint32_t>(MATH_l_RoundFloat(h * 1024.0f / (2.0f * std::numbers::pi_v<float>)));
  const float sh = MATH_gf_TableSin[index & 1023u], ch = MATH_gf_TableSin[(index + 256u) & 1023u];
  // A sine of 0 leaves the cotangent 0, which puts the far distance at 0, so Triangle draws
  // nothing.
  w.cot = sh != 0.0f ? ch * fOptInv(sh) : 0.0f;
  const MATH_tdst_Matrix_& m = s->st_ObjectToCamera;
  // The camera's axes in object space: the first column negated and the second column.
  w.camX = {-m.I.x, -m.J.x, -m.K.x};
  w.camY = {m.I.y, m.J.y, m.K.y};
  MATH_tdst_Matrix_ inv;
  MATH_InvertMatrix(&inv, &m);
  const MATH_tdst_Vector_ origin = {0.0f, 0.0f, 0.0f};
  MATH_tdst_Vector_ eye;
  MATH_TransformVertex(&eye, &inv, &origin);
  const MATH_tdst_Vector_ dirs[5] = {{0, -ch, -sh}, {0, ch, -sh}, {-ch, 0, -sh}, {ch, 0, -sh}, {0, 0, 1}};
  // Subtracting the eye from a transformed direction removes the matrix's translation. The planes
  // pass through the eye, so d is the dot product there.
  for (int i = 0; i < 5; ++i) {
    MATH_tdst_Vector_ img;
    MATH_TransformVertex(&img, &inv, &dirs[i]);
    Plane p;
    p.n = {img.x - eye.x, img.y - eye.y, img.z - eye.z};
    p.d = p.n.x * eye.x + p.n.y * eye.y + p.n.z * eye.z;
    if (i < 4)
      w.side[i] = p;
    else
      w.view = p;
  }
  if (Ops()->pfn_SetTextureBlending != nullptr)
    Ops()->pfn_SetTextureBlending(display, g->w_TextureId, level->ul_Flags, level->ul_ExtendedFlags, 0);
  if (Ops()->pfn_BeginBatch != nullptr) Ops()->pfn_BeginBatch(display);
  if (!s_bTables) FillTables();
  const uint32_t stride = s->b_UVIndicesArePoints ? 3 : 6;
  for (uint32_t t = 0; t < s->ul_NbTriangles; ++t) {
    const uint16_t* i = s->duw_Triangles + t * stride;
    if (s->b_UVIndicesArePoints)
      Triangle(w, i[0], i[1], i[2], i[0], i[1], i[2]);
    else
      Triangle(w, i[0], i[1], i[2], i[3], i[4], i[5]);
  }
  if (Ops()->pfn_EndBatch != nullptr) Ops()->pfn_EndBatch(display);
  return w.count;
}
