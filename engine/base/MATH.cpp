// Module start of the maths module: lookup tables, constant matrix and vectors, Perlin gradient tables, and
// the geometric solvers.
#include "engine/base/MATH.h"

#include <cmath>

#include "platform/crt/crt.h"

// Builds at start-up what the rest of the maths module reads: mantissa tables for the fOpt
// functions, a sine table, constant vectors and a matrix, and the gradient and permutation tables
// behind the two noise functions. MATH_InitModule fills them in one pass, so the fOpt functions
// and the noise need it to run first. The geometric solvers at the end use none of the tables.
// They build on each other: the 3D parabola projection reduces to the 2D one, which reduces to a
// cubic equation.
uint32_t MATH_gl_TableRacine[2048];
uint32_t MATH_gl_TableInverse[1024];
uint32_t MATH_gl_TableInverseRacine[2048];
float MATH_gf_TableSin[1024];
float MATH_gf_1024by2Pi;

MATH_tdst_Matrix_ MATH_gst_IdentityMatrix;
MATH_tdst_Vector_ MATH_gst_IdentityVector;
MATH_tdst_Vector_ MATH_gst_BaseVectorI;
MATH_tdst_Vector_ MATH_gst_BaseVectorJ;
MATH_tdst_Vector_ MATH_gst_BaseVectorK;
MATH_tdst_Vector_ MATH_gst_NulVector;

CPerlinNoise g_PerlinNoiseMaker;

float CPerlinNoise::noise1(float x) const {
  const float t = x + 4096.0f;
  // Written as a negated range test so that a NaN fails it too; the cast below is undefined
  // outside the int32 range.
  if (!(t > -2147483520.0f && t < 2147483520.0f)) return 0.0f;
  const int32_t cell = static_cast<int32_t>(t);
  const int32_t b0 = cell & (B - 1), b1 = (b0 + 1) & (B - 1);
  const float r0 = t - static_cast<float>(cell), r1 = r0 - 1.0f;
  const float s = r0 * r0 * (3.0f - 2.0f * r0);
  const float u = r0 * g1[p[b0]], v = r1 * g1[p[b1]];
  return u + s * (v - u);
}

float CPerlinNoise::noise2(const float vec[2]) const {
  const float tx = vec[0] + 4096.0f, ty = vec[1] + 4096.0f;
  if (!(tx > -2147483520.0f && tx < 2147483520.0f && ty > -2147483520.0f && ty < 2147483520.0f)) return 0.0f;
  const int32_t cx = static_cast<int32_t>(tx), cy = static_cast<int32_t>(ty);
  const int32_t bx0 = cx & (B - 1), bx1 = (bx0 + 1) & (B - 1), by0 = cy & (B - 1), by1 = (by0 + 1) & (B - 1);
  const float rx0 = tx - static_cast<float>(cx), rx1 = rx0 - 1.0f;
  const float ry0 = ty - static_cast<float>(cy), ry1 = ry0 - 1.0f;
  const int32_t i = p[bx0], j = p[bx1];
  // i and by0 each reach 255, so the sum can reach 510; the repeated second half of p makes
  // another mask unnecessary.
  const int32_t b00 = p[i + by0], b10 = p[j + by0], b01 = p[i + by1], b11 = p[j + by1];
  const float sx = rx0 * rx0 * (3.0f - 2.0f * rx0), sy = ry0 * ry0 * (3.0f - 2.0f * ry0);
  const auto at = [this](int32_t k, float rx, float ry) { return rx * g2[k][0] + ry * g2[k][1]; };
  float u = at(b00, rx0, ry0), v = at(b10, rx1, ry0);
  const float a = u + sx * (v - u);
  u = at(b01, rx0, ry1);
  v = at(b11, rx1, ry1);
  const float b = u + sx * (v - u);
  return a + sy * (b - a);
}

namespace {
uint32_t Mantissa(float f) { return std::bit_cast<uint32_t>(f) & 0x7FFFFFu; }
// Lower edge of bucket i of the 1024 that ten mantissa bits distinguish.
float OnePlus(int i) { return 1.0f + static_cast<float>(i) / 1024.0f; }
}  // namespace

// fOptSqrt indexes with the lowest exponent bit above ten mantissa bits. The biased exponent of
// 1.0 is 127, which is odd, so even powers of two land in the upper half (sqrt m) and odd powers
// in the lower half (sqrt 2m). For 4.0 the index is 1024, the entry 0 and the result 2.0.
void MATH_CreateSqrtTable() {
  for (int i = 0; i < 1024; ++i) {
    MATH_gl_TableRacine[i] = Mantissa(fNormalSqrt(2.0f * OnePlus(i)));
    MATH_gl_TableRacine[1024 + i] = Mantissa(fNormalSqrt(OnePlus(i)));
  }
}

void MATH_CreateInvTable() {
  // 1/1 has mantissa 0 but lies one exponent above the other reciprocals, which fall in (0.5, 1).
  // The entry therefore carries 1 into the exponent that fOptInv adds it to.
  MATH_gl_TableInverse[0] = 0x800000;
  for (int i = 1; i < 1024; ++i) MATH_gl_TableInverse[i] = Mantissa(1.0f / OnePlus(i));
}

void MATH_CreateInvSqrtTable() {
  for (int i = 0; i < 1024; ++i) {
    const float root = fNormalSqrt(OnePlus(i));
    MATH_gl_TableInverseRacine[i] = Mantissa(1.41421356f / root) + 0x800000u;
    MATH_gl_TableInverseRacine[1024 + i] = Mantissa(2.0f / root);
  }
  // At i = 0 the loop stored the mantissa of 2.0, which is 0; the set exponent bit restores the
  // carry into the next power of two.
  MATH_gl_TableInverseRacine[1024] = 0x800000;
}

// One full turn in 1024 steps. Entry 256 is the sine of a quarter turn, the offset fOptCos adds to
// read cosines from the same table.
void MATH_CreateTrigTables() {
  const float step = 0.0061359233f;
  for (int i = 0; i < 1024; ++i) {
    const float angle = step * static_cast<float>(i);
    MATH_gf_TableSin[i] = static_cast<float>(std::sin(static_cast<double>(angle)));
  }
}

namespace {

// (rand() mod 512 - 256) / 256: in [-1, 255/256].
float PerlinRandom() { return static_cast<float>(crt::rand() % 512 - 256) / 256.0f; }

// The tables depend on the exact order of the rand() calls: per cell one for g1, two for g2 and
// three for g3, then the shuffle. Adding or moving a call changes all the noise that follows.
void InitPerlinTables(CPerlinNoise* n) {
  constexpr int B = CPerlinNoise::B;
  for (int i = 0; i < B; ++i) {
    n->p[i] = i;
    n->g1[i] = PerlinRandom();
    for (float& g : n->g2[i]) g = PerlinRandom();
    const float s2 = Quor::GetFastSqrt(n->g2[i][0] * n->g2[i][0] + n->g2[i][1] * n->g2[i][1]);
    n->g2[i][0] /= s2;
    n->g2[i][1] /= s2;
    for (float& g : n->g3[i]) g = PerlinRandom();
    const float s3 =
        Quor::GetFastSqrt(n->g3[i][0] * n->g3[i][0] + n->g3[i][1] * n->g3[i][1] + n->g3[i][2] * n->g3[i][2]);
    n->g3[i][0] /= s3;
    n->g3[i][1] /= s3;
    n->g3[i][2] /= s3;
  }
  // Swapping entries keeps p a permutation of 0 to 255, so a lookup through p stays a valid
  // gradient index.
  for (int i = B - 1; i > 0; --i) {
    const int j = crt::rand() % B;
    const int32_t k = n->p[i];
    n->p[i] = n->p[j];
    n->p[j] = k;
  }
  // Must run upward: the last two passes read entries 256 and 257, which the first two passes
  // wrote, and so fill 512 and 513.
  for (int i = 0; i < B + 2; ++i) {
    n->p[B + i] = n->p[i];
    n->g1[B + i] = n->g1[i];
    n->g2[B + i][0] = n->g2[i][0];
    n->g2[B + i][1] = n->g2[i][1];
    for (int k = 0; k < 3; ++k) n->g3[B + i][k] = n->g3[i][k];
  }
}

}  // namespace

void MATH_InitModule() {
  crt::srand(1);
  // Table steps per radian: pi/2 becomes 256.
  MATH_gf_1024by2Pi = 162.97466f;
  MATH_CreateInvSqrtTable();
  MATH_CreateInvTable();
  MATH_CreateSqrtTable();
  MATH_CreateTrigTables();
  MATH_SetIdentityMatrix(&MATH_gst_IdentityMatrix);
  // With no linear bit in the type word, MATH_TransformVector returns its input without using the
  // rows.
  MATH_gst_IdentityMatrix.lType = 0;
  MATH_InitVector(&MATH_gst_IdentityVector, 1.0f, 1.0f, 1.0f);
  MATH_InitVector(&MATH_gst_BaseVectorI, 1.0f, 0.0f, 0.0f);
  MATH_InitVector(&MATH_gst_BaseVectorJ, 0.0f, 1.0f, 0.0f);
  MATH_InitVector(&MATH_gst_BaseVectorK, 0.0f, 0.0f, 1.0f);
  MATH_InitVector(&MATH_gst_NulVector, 0.0f, 0.0f, 0.0f);
  InitPerlinTables(&g_PerlinNoiseMaker);
}

// Substituting x = y - a/3 leaves y^3 + 3 p y + 2 q = 0, and the sign of D = p^3 + q^2 decides the
// number of real roots. For x^3 - 7x + 6, D is about -3.7 and the roots come out as 2, 1, -3. With
// fewer than three roots the spare components repeat a root.
int MATH_i_SolveCubicEquation(float a, float b, float c, MATH_tdst_Vector_* roots) {
  const float p = (b - a * a / 3.0f) / 3.0f;
  const float q = ((2.0f / 27.0f) * a * a * a - a * b / 3.0f + c) / 2.0f;
  const float D = p * p * p + q * q;
  int count;
  if (std::fabs(D) < 1e-5f) {
    if (std::fabs(q) < 1e-5f) {
      MATH_InitVector(roots, 0.0f, 0.0f, 0.0f);
      count = 1;
    } else {
      const float u = fNormalCbrt(-q);
      MATH_InitVector(roots, 2.0f * u, -u, -u);
      count = 2;
    }
  } else if (D < 0.0f) {
    // D < 0 implies p < 0 and q^2 < -p^3, so both roots have positive arguments and the cosine
    // stays inside [-1, 1].
    const float theta =
        static_cast<float>(std::acos(static_cast<double>(-q / Quor::GetFastSqrt(-(p * p * p))))) / 3.0f;
    const float r = 2.0f * Quor::GetFastSqrt(-p);
    MATH_InitVector(roots, r * fNormalCos(theta), -r * fNormalCos(theta + 1.0472f),
                    -r * fNormalCos(theta - 1.0472f));
    count = 3;
  } else {
    const float s = Quor::GetFastSqrt(D);
    const float root = fNormalCbrt(s - q) - fNormalCbrt(s + q);
    MATH_InitVector(roots, root, root, root);
    count = 1;
  }
  const float shift = a / 3.0f;
  roots->x -= shift;
  roots->y -= shift;
  roots->z -= shift;
  return count;
}

// Setting the derivative of the squared distance to zero gives a cubic without a square term,
// hence the 0 for a. The return value is the number of solutions, or 0 for the nearly flat case,
// where the curve is taken as the line y = b.
int MATH_PointParabolProjection2D(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* p, float a, float b) {
  if (std::fabs(a) < 1e-9f) {
    MATH_InitVector(out, p->x, b, 0.0f);
    return 0;
  }
  const float c = 1.0f / a;
  const float e = c / 2.0f;
  const float f = e + b - p->y;
  MATH_tdst_Vector_ roots;
  const int count = MATH_i_SolveCubicEquation(0.0f, c * f, -e * c * p->x, &roots);
  float x = roots.x;
  if (count > 1) {
    // Stationary points include local maxima, so the distances decide. For (0, 3) and y = x^2, x =
    // 0 has squared distance 9 and x = +-1.58 has 2.75.
    auto dist = [&](float r) {
      const float dx = r - p->x, dy = a * r * r + b - p->y;
      return dx * dx + dy * dy;
    };
    const float dx = dist(roots.x), dy = dist(roots.y), dz = dist(roots.z);
    if (dx < dy && dx < dz)
      x = roots.x;
    else if (dy < dz)
      x = roots.y;
    else
      x = roots.z;
  }
  MATH_InitVector(out, x, a * x * x + b, 0.0f);
  return count;
}

void MATH_PointParabolProjection3D(MATH_tdst_Vector_* out, MATH_tdst_Vector_* tangent,
                                   const MATH_tdst_Vector_* p, const MATH_tdst_Vector_* A,
                                   const MATH_tdst_Vector_* B, const MATH_tdst_Vector_* apex, float dist) {
  MATH_tdst_Vector_ u, v;
  MATH_SubVector(&u, A, apex);
  MATH_NormalizeEqualVector(&u);
  MATH_SubVector(&v, B, apex);
  MATH_NormalizeEqualVector(&v);

  MATH_tdst_Matrix_ frame;
  MATH_SetIdentityMatrix(&frame);
  MATH_SubVector(&frame.I, &v, &u);
  MATH_NormalizeEqualVector(&frame.I);
  MATH_AddVector(&frame.J, &v, &u);
  MATH_NormalizeEqualVector(&frame.J);
  MATH_CrossProduct(&frame.K, &frame.I, &frame.J);
  frame.T = *apex;
  frame.lType = MATH_Ci_Translation | MATH_Ci_Rotation;

  MATH_tdst_Vector_ a2, b2, la, lb, lp;
  MATH_AddScaleVector(&a2, apex, &u, dist);
  MATH_AddScaleVector(&b2, apex, &v, dist);
  MATH_VertexGlobalToLocal(&la, &frame, &a2);
  MATH_VertexGlobalToLocal(&lb, &frame, &b2);
  MATH_VertexGlobalToLocal(&lp, &frame, p);
  // In this frame the arc's ends are (-h, k) and (h, k) with the apex at the origin. y = pa x^2 +
  // pb passes through both, and its slope k/h at x = h points along the line from the apex.
  const float h = lb.x, k = lb.y;
  const float pa = k / (2.0f * h * h), pb = k / 2.0f;
  MATH_tdst_Vector_ local;
  MATH_PointParabolProjection2D(&local, &lp, pa, pb);
  MATH_tdst_Vector_ localTangent;
  MATH_InitVector(&localTangent, 1.0f, 2.0f * pa * local.x, 0.0f);
  MATH_VertexLocalToGlobal(out, &frame, &local);
  MATH_VectorLocalToGlobal(tangent, &frame, &localTangent);
}

float MATH_PointSegmentProjection(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* p,
                                  const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b) {
  MATH_tdst_Vector_ d, ap;
  MATH_SubVector(&d, b, a);
  MATH_NormalizeEqualVector(&d);
  MATH_SubVector(&ap, p, a);
  // Copies, because out may be the same vector as a or b and is written before the ends are last
  // used.
  const MATH_tdst_Vector_ start = *a, end = *b;
  MATH_AddScaleVector(out, &start, &d, MATH_f_DotProduct(&ap, &d));
  MATH_tdst_Vector_ oa, bo, ba;
  MATH_SubVector(&oa, out, &start);
  MATH_SubVector(&bo, &end, out);
  // A negative product means the foot lies beyond one end. With a = (0,0,0), b = (2,0,0), p =
  // (3,1,0) the foot is (3,0,0), the product -3, and out becomes b.
  if (MATH_f_DotProduct(&oa, &bo) < 0.0f) {
    MATH_SubVector(&ba, &end, &start);
    *out = MATH_f_DotProduct(&oa, &ba) < 0.0f ? start : end;
  }
  return 0.0f;
}
