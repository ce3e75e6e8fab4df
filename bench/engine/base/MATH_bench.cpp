// The maths module against plain loops: matrix products (scaled and unscaled), vector transforms,
// matrix-to-quaternion, blends, and the table functions against the C++ library.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/MATH.h"

namespace {

// Runs each operation over one shared set of 1024 operands, with plain versions beside many of
// them as a baseline. D() builds the set on first use and initialises the maths module on the way,
// so a benchmark fetches its data before it calls the module. The plain product, transform and
// matrix conversion are first compared with the module bit for bit, and a mismatch skips the
// timing; the slerp and the library functions are timed without such a check. Results land in
// shared arrays that the benchmarks overwrite and do not read back as operands.
constexpr int kN = 1024;

struct Data {
  std::vector<MATH_tdst_Matrix_> a, b, dst;
  std::vector<MATH_tdst_Vector_> v, out;
  std::vector<MATH_tdst_Quaternion_> qa, qb, q;
  std::vector<float> x;
  Data() : a(kN), b(kN), dst(kN), v(kN), out(kN), qa(kN), qb(kN), q(kN), x(kN) {
    MATH_InitModule();
    for (int i = 0; i < kN; ++i) {
      // The constant 0.5 keeps the axis at least that long, so normalising never meets a null
      // vector.
      MATH_tdst_Vector_ axis{std::sin(i * 0.1f), std::cos(i * 0.3f), 0.5f};
      MATH_NormalizeEqualVector(&axis);
      for (MATH_tdst_Matrix_* m : {&a[i], &b[i], &dst[i]}) MATH_SetIdentityMatrix(m);
      // The angles run from 0 to 10.23 radians for a and from -0.5 to -20.96 for b, more than a
      // full turn each, so the operands are not all small rotations.
      MATH_MakeRotationMatrix_AxisAngle(&a[i], &axis, 0.01f * i, &qa[i], true);
      MATH_MakeRotationMatrix_AxisAngle(&b[i], &axis, -0.02f * i - 0.5f, &qb[i], true);
      MATH_tdst_Vector_ t{1.0f * i, 2.0f, -3.0f};
      MATH_SetTranslation(&a[i], &t);
      v[i] = {0.5f * i, -1.0f, 2.0f};
      // From 0.001 to 10.231: positive throughout for the square roots, and past one full period
      // for the sines.
      x[i] = 0.01f * static_cast<float>(i) + 0.001f;
    }
  }
};

Data& D() {
  static Data d;
  return d;
}

// --- Plain loops: the obvious scalar code of each operation's maths, with the same results (each
// anchor checks once per run that it gives the module's bits over the benchmark's operands, and the
// benchmark fails when it does not). ---

// r = x y as row-major 4x4 arrays.
inline void PlainMul44(float* r, const float* x, const float* y) {
  // r must not overlap x or y, because entries are written while later ones still read the
  // operands. For example r[6], row 1 and column 2, is x[4]*y[2] + x[5]*y[6] + x[6]*y[10] +
  // x[7]*y[14].
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      r[row * 4 + col] = x[row * 4] * y[col] + x[row * 4 + 1] * y[4 + col] + x[row * 4 + 2] * y[8 + col] +
                         x[row * 4 + 3] * y[12 + col];
}

// The matrix as a plain 4x4 array: rows times their scale words when it has a scale, fourth column
// (0, 0, 0, 1) then; w = 1 in every case.
inline void PlainFoldScale(float* x, const MATH_tdst_Matrix_* m) {
  // Relies on the sixteen floats from I.x lying in a row, each axis followed by its scale word and
  // T by w.
  const float* f = &m->I.x;
  for (int i = 0; i < 16; ++i) x[i] = f[i];
  // Sx = 2 turns the row (1, 0, 0) into (2, 0, 0) and clears its fourth entry. Without the scale
  // flag the fourth entries of the three rows are copied as they are stored and take part in the
  // product.
  if (m->lType & MATH_Ci_Scale) {
    const float s[3] = {m->Sx, m->Sy, m->Sz};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) x[row * 4 + col] *= s[row];
      x[row * 4 + 3] = 0.0f;
    }
  }
  x[15] = 1.0f;
}

// A followed by B with the type word: without scale the operands' fourth column is set to (0, 0, 0, 1)
// in place and multiplied as it stands; with one, the scale is folded into the rows, the product's row
// lengths (to four decimals) become its scale unless they are all near 0 or all near 1, and the rows are
// divided by them.
inline void PlainMulMatrixMatrix(MATH_tdst_Matrix_* dst, MATH_tdst_Matrix_* a, MATH_tdst_Matrix_* b) {
  // dst must be neither a nor b: its type is cleared before the operands' types are read, so a
  // shared matrix would lose its flags.
  dst->lType = 0;
  const uint32_t types = a->lType | b->lType;
  float* r = &dst->I.x;
  if (types & MATH_Ci_Scale) {
    float x[16], y[16];
    PlainFoldScale(x, a);
    PlainFoldScale(y, b);
    PlainMul44(r, x, y);
    float s[3];
    bool near0 = true, near1 = true;
    for (int row = 0; row < 3; ++row) {
      const float* v = r + row * 4;
      // k is never negative, so the second arm serves a length of zero. A length of 1.23456 gives
      // 12345.6, then 12346 and a scale of 1.2346.
      const float k = 10000.0f * std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      s[row] = static_cast<float>(MATH_l_FloatToInt(k > 0.0f ? k + 0.5f : k - 0.5f)) * 0.0001f;
      near0 = near0 && std::fabs(s[row]) <= 1e-4f;
      near1 = near1 && std::fabs(1.0f - s[row]) <= 1e-4f;
    }
    // A second pass, because near0 and near1 are known only once all three rows are measured.
    // Lengths (1, 2, 1) count as a scale, while (1, 1, 1) leave the rows undivided and the scale
    // words at 0.
    for (int row = 0; row < 3; ++row) {
      float* v = r + row * 4;
      if (near0 || near1) {
        v[3] = 0.0f;
      } else {
        // Zoom 2 times a plain rotation gives rows of length 2: inv is 0.5, the row returns to
        // unit length and the 2 goes into its scale word.
        const float inv = 1.0f / s[row];
        for (int col = 0; col < 3; ++col) v[col] *= inv;
        v[3] = s[row];
      }
    }
    if (!near0 && !near1) dst->lType |= MATH_Ci_Scale;
  } else {
    // This writes to the caller's matrices, which is why the operands are not const and why
    // ProductsAgree compares them too.
    for (MATH_tdst_Matrix_* m : {a, b}) {
      m->Sx = m->Sy = m->Sz = 0.0f;
      m->w = 1.0f;
    }
    PlainMul44(r, &a->I.x, &b->I.x);
  }
  // Rotation is inherited from either operand, but translation is judged from the product: moves
  // of 3 and -3 along one axis cancel and leave the flag off.
  if (types & MATH_Ci_Rotation) dst->lType |= MATH_Ci_Rotation;
  if (dst->T.x * dst->T.x + dst->T.y * dst->T.y + dst->T.z * dst->T.z != 0.0f) dst->lType |= MATH_Ci_Translation;
}

// A point through the matrix: a copy without a linear part, the rows (times the scale words when the
// type says so), then the translation.
inline MATH_tdst_Vector_ PlainTransformVertex(const MATH_tdst_Matrix_& m, const MATH_tdst_Vector_& p) {
  MATH_tdst_Vector_ r = p;
  if (m.lType & MATH_Ci_LinearMask) {
    float x = p.x, y = p.y, z = p.z;
    // The scale goes onto the components before the rows are applied. Scaling the rows first is
    // the same maths but may round differently, and the comparison is by bits.
    if (m.lType & MATH_Ci_Scale) x *= m.Sx, y *= m.Sy, z *= m.Sz;
    r = {x * m.I.x + y * m.J.x + z * m.K.x, x * m.I.y + y * m.J.y + z * m.K.y, x * m.I.z + y * m.J.z + z * m.K.z};
  }
  // Added whatever the type word says; the translation flag is not tested.
  return {r.x + m.T.x, r.y + m.T.y, r.z + m.T.z};
}

// The rotation's quaternion: from the trace when it is positive, else from the largest diagonal term
// (ties to the earlier axis), then normalised.
inline MATH_tdst_Quaternion_ PlainMatrixToQuaternion(const MATH_tdst_Matrix_& m) {
  const MATH_tdst_Vector_ &I = m.I, &J = m.J, &K = m.K;
  MATH_tdst_Quaternion_ q;
  // The scale words are not read, so the rows must be of unit length. A quarter turn about z has
  // trace 1: r is 1.4142, f is 0.3536, and both z and w come out as 0.7071.
  const float tr = I.x + J.y + K.z;
  if (tr > 0.0f) {
    const float r = std::sqrt(1.0f + tr), f = 0.5f / r;
    q = {(J.z - K.y) * f, (K.x - I.z) * f, (I.y - J.x) * f, 0.5f * r};
  } else if (I.x >= J.y && I.x >= K.z) {
    const float r = std::sqrt(1.0f + I.x - J.y - K.z), f = 0.5f / r;
    q = {0.5f * r, (J.x + I.y) * f, (K.x + I.z) * f, (J.z - K.y) * f};
  } else if (J.y > I.x && J.y >= K.z) {
    const float r = std::sqrt(1.0f - I.x + J.y - K.z), f = 0.5f / r;
    q = {(I.y + J.x) * f, 0.5f * r, (K.y + J.z) * f, (K.x - I.z) * f};
  } else {
    const float r = std::sqrt(1.0f - I.x - J.y + K.z), f = 0.5f / r;
    q = {(I.z + K.x) * f, (J.z + K.y) * f, 0.5f * r, (I.y - J.x) * f};
  }
  const float n = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x * n, q.y * n, q.z * n, q.w * n};
}

// Stricter than comparing floats: 0.0 and -0.0 count as different.
bool SameBits(const void* x, const void* y, size_t n) { return std::memcmp(x, y, n) == 0; }

// The anchor of a product benchmark gives the module's result and leaves the operands as it does.
bool ProductsAgree(const std::vector<MATH_tdst_Matrix_>& as, const std::vector<MATH_tdst_Matrix_>& bs) {
  for (size_t i = 0; i < as.size(); ++i) {
    // Each function gets its own copies, since a product may write to its operands, and both
    // results start zeroed so that words left unwritten compare equal. bs must be at least as long
    // as as.
    MATH_tdst_Matrix_ a1 = as[i], b1 = bs[i], a2 = as[i], b2 = bs[i], d1{}, d2{};
    MATH_MulMatrixMatrix(&d1, &a1, &b1);
    PlainMulMatrixMatrix(&d2, &a2, &b2);
    if (!SameBits(&d1, &d2, sizeof d1) || !SameBits(&a1, &a2, sizeof a1) || !SameBits(&b1, &b2, sizeof b1))
      return false;
  }
  return true;
}

std::vector<MATH_tdst_Matrix_> Scaled() {
  // Works on a copy, so the shared matrices stay unscaled for the other benchmarks.
  std::vector<MATH_tdst_Matrix_> scaled = D().a;
  for (MATH_tdst_Matrix_& m : scaled) MATH_SetZoom(&m, 2.0f);
  return scaled;
}

void BM_MulMatrixMatrix_Unscaled(benchmark::State& s) {
  Data& d = D();
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) MATH_MulMatrixMatrix(&d.dst[i], &d.a[i], &d.b[i]);
  benchmark::DoNotOptimize(d.dst.data());
  // Counts single products, so the reported rate is per operation and not per pass of 1024.
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_MulMatrixMatrix_Unscaled);

void BM_PlainMulMatrixMatrix_Unscaled(benchmark::State& s) {
  Data& d = D();
  // Static because the library may call this function several times while it settles on an
  // iteration count; the check runs once, outside the timed loop. After SkipWithError the loop
  // body is not entered.
  static const bool agree = ProductsAgree(d.a, d.b);
  if (!agree) s.SkipWithError("the plain product differs from the module's");
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) PlainMulMatrixMatrix(&d.dst[i], &d.a[i], &d.b[i]);
  benchmark::DoNotOptimize(d.dst.data());
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_PlainMulMatrixMatrix_Unscaled);

void BM_MulMatrixMatrix_Scaled(benchmark::State& s) {
  Data& d = D();
  // Rebuilt on every call, before timing starts, and with the same values each time, so the single
  // check below holds for later calls.
  std::vector<MATH_tdst_Matrix_> scaled = Scaled();
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) MATH_MulMatrixMatrix(&d.dst[i], &scaled[i], &d.b[i]);
  benchmark::DoNotOptimize(d.dst.data());
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_MulMatrixMatrix_Scaled);

void BM_PlainMulMatrixMatrix_Scaled(benchmark::State& s) {
  Data& d = D();
  std::vector<MATH_tdst_Matrix_> scaled = Scaled();
  static const bool agree = ProductsAgree(scaled, d.b);
  if (!agree) s.SkipWithError("the plain product differs from the module's");
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) PlainMulMatrixMatrix(&d.dst[i], &scaled[i], &d.b[i]);
  benchmark::DoNotOptimize(d.dst.data());
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_PlainMulMatrixMatrix_Scaled);

void BM_TransformVertex(benchmark::State& s) {
  Data& d = D();
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) MATH_TransformVertex(&d.out[i], &d.a[i & 63], &d.v[i]);
  benchmark::DoNotOptimize(d.out.data());
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_TransformVertex);

void BM_PlainTransformVertex(benchmark::State& s) {
  Data& d = D();
  // Uses the same pairs as the timed loop: the matrix index wraps at 64, so point 70 goes through
  // matrix 6.
  static const bool agree = [&d] {
    for (int i = 0; i < kN; ++i) {
      MATH_tdst_Vector_ got;
      MATH_TransformVertex(&got, &d.a[i & 63], &d.v[i]);
      const MATH_tdst_Vector_ want = PlainTransformVertex(d.a[i & 63], d.v[i]);
      if (!SameBits(&got, &want, sizeof got)) return false;
    }
    return true;
  }();
  if (!agree) s.SkipWithError("the plain transform differs from the module's");
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) d.out[i] = PlainTransformVertex(d.a[i & 63], d.v[i]);
  benchmark::DoNotOptimize(d.out.data());
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_PlainTransformVertex);

void BM_ConvertMatrixToQuaternion(benchmark::State& s) {
  Data& d = D();
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) MATH_ConvertMatrixToQuaternion(&d.q[i], &d.a[i]);
  benchmark::DoNotOptimize(d.q.data());
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_ConvertMatrixToQuaternion);

void BM_PlainMatrixToQuaternion(benchmark::State& s) {
  Data& d = D();
  // The operands reach both kinds of branch: the trace is 1 + 2 cos(angle), which is negative for
  // i from about 210 to 418 and again from about 838.
  static const bool agree = [&d] {
    for (int i = 0; i < kN; ++i) {
      MATH_tdst_Quaternion_ got;
      MATH_ConvertMatrixToQuaternion(&got, &d.a[i]);
      const MATH_tdst_Quaternion_ want = PlainMatrixToQuaternion(d.a[i]);
      if (!SameBits(&got, &want, sizeof got)) return false;
    }
    return true;
  }();
  if (!agree) s.SkipWithError("the plain conversion differs from the module's");
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) d.q[i] = PlainMatrixToQuaternion(d.a[i]);
  benchmark::DoNotOptimize(d.q.data());
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_PlainMatrixToQuaternion);

void BM_QuaternionBlendShortest(benchmark::State& s) {
  Data& d = D();
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) MATH_QuaternionBlend(&d.q[i], &d.qa[i], &d.qb[i], 0.3f, true);
  benchmark::DoNotOptimize(d.q.data());
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_QuaternionBlendShortest);

void BM_PlainSlerp(benchmark::State& s) {
  Data& d = D();
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) {
      const MATH_tdst_Quaternion_ &a = d.qa[i], &b = d.qb[i];
      // c is the cosine of the angle between the two quaternions. A negative one means the longer
      // way round, so b's weight is negated to take the shorter arc.
      float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w, sign = 1.0f;
      if (c < 0) c = -c, sign = -1.0f;
      // fmin keeps acos in its domain when rounding lifts c above 1. sin(th) is a divisor, so the
      // two quaternions must not coincide.
      const float th = std::acos(std::fmin(c, 1.0f)), is = 1.0f / std::sin(th);
      // The weights for t = 0.3: at th = 1 they are 0.766 for a and 0.351 for b.
      const float fa = std::sin(0.7f * th) * is, fb = sign * std::sin(0.3f * th) * is;
      d.q[i] = {fa * a.x + fb * b.x, fa * a.y + fb * b.y, fa * a.z + fb * b.z, fa * a.w + fb * b.w};
    }
  benchmark::DoNotOptimize(d.q.data());
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_PlainSlerp);

void BM_MatrixBlend(benchmark::State& s) {
  Data& d = D();
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) MATH_MatrixBlend(&d.dst[i], &d.a[i], &d.b[i], 0.4f, true);
  benchmark::DoNotOptimize(d.dst.data());
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_MatrixBlend);

void BM_fOptSin(benchmark::State& s) {
  Data& d = D();
  for (auto _ : s) {
    // The sum makes every result count, so no call can be dropped; the same addition is in the
    // library version, which leaves the function as the difference.
    float sum = 0;
    for (int i = 0; i < kN; ++i) sum += fOptSin(d.x[i]);
    benchmark::DoNotOptimize(sum);
  }
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_fOptSin);

void BM_StdSin(benchmark::State& s) {
  Data& d = D();
  for (auto _ : s) {
    float sum = 0;
    // A float argument selects the single-precision overload, so both sides work at the same
    // width.
    for (int i = 0; i < kN; ++i) sum += std::sin(d.x[i]);
    benchmark::DoNotOptimize(sum);
  }
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_StdSin);

void BM_fOptSqrt(benchmark::State& s) {
  Data& d = D();
  for (auto _ : s) {
    float sum = 0;
    for (int i = 0; i < kN; ++i) sum += fOptSqrt(d.x[i]);
    benchmark::DoNotOptimize(sum);
  }
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_fOptSqrt);

void BM_StdSqrt(benchmark::State& s) {
  Data& d = D();
  for (auto _ : s) {
    float sum = 0;
    for (int i = 0; i < kN; ++i) sum += std::sqrt(d.x[i]);
    benchmark::DoNotOptimize(sum);
  }
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_StdSqrt);

}  // namespace
