// The maths module against plain loops: matrix products (scaled and unscaled), vector transforms,
// matrix-to-quaternion, blends, and the table functions against the C++ library.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/base/MATH.h"

namespace {

constexpr int kN = 1024;

struct Data {
  std::vector<MATH_tdst_Matrix_> a, b, dst;
  std::vector<MATH_tdst_Vector_> v, out;
  std::vector<MATH_tdst_Quaternion_> qa, qb, q;
  std::vector<float> x;
  Data() : a(kN), b(kN), dst(kN), v(kN), out(kN), qa(kN), qb(kN), q(kN), x(kN) {
    MATH_InitModule();
    for (int i = 0; i < kN; ++i) {
      MATH_tdst_Vector_ axis{std::sin(i * 0.1f), std::cos(i * 0.3f), 0.5f};
      MATH_NormalizeEqualVector(&axis);
      for (MATH_tdst_Matrix_* m : {&a[i], &b[i], &dst[i]}) MATH_SetIdentityMatrix(m);
      MATH_MakeRotationMatrix_AxisAngle(&a[i], &axis, 0.01f * i, &qa[i], true);
      MATH_MakeRotationMatrix_AxisAngle(&b[i], &axis, -0.02f * i - 0.5f, &qb[i], true);
      MATH_tdst_Vector_ t{1.0f * i, 2.0f, -3.0f};
      MATH_SetTranslation(&a[i], &t);
      v[i] = {0.5f * i, -1.0f, 2.0f};
      x[i] = 0.01f * static_cast<float>(i) + 0.001f;
    }
  }
};

Data& D() {
  static Data d;
  return d;
}

// A plain row-major 4x4 product with no type word.
void PlainMul44(float* r, const float* x, const float* y) {
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      r[row * 4 + col] = x[row * 4] * y[col] + x[row * 4 + 1] * y[4 + col] + x[row * 4 + 2] * y[8 + col] +
                         x[row * 4 + 3] * y[12 + col];
}

void BM_MulMatrixMatrix_Unscaled(benchmark::State& s) {
  Data& d = D();
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) MATH_MulMatrixMatrix(&d.dst[i], &d.a[i], &d.b[i]);
  benchmark::DoNotOptimize(d.dst.data());
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_MulMatrixMatrix_Unscaled);

void BM_MulMatrixMatrix_Scaled(benchmark::State& s) {
  Data& d = D();
  std::vector<MATH_tdst_Matrix_> scaled = d.a;
  for (MATH_tdst_Matrix_& m : scaled) MATH_SetZoom(&m, 2.0f);
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) MATH_MulMatrixMatrix(&d.dst[i], &scaled[i], &d.b[i]);
  benchmark::DoNotOptimize(d.dst.data());
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_MulMatrixMatrix_Scaled);

void BM_PlainMul44(benchmark::State& s) {
  Data& d = D();
  for (auto _ : s)
    for (int i = 0; i < kN; ++i)
      PlainMul44(reinterpret_cast<float*>(&d.dst[i]), reinterpret_cast<const float*>(&d.a[i]),
                 reinterpret_cast<const float*>(&d.b[i]));
  benchmark::DoNotOptimize(d.dst.data());
  s.SetItemsProcessed(s.iterations() * kN);
}
BENCHMARK(BM_PlainMul44);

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
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) {
      const MATH_tdst_Matrix_& m = d.a[i & 63];
      const MATH_tdst_Vector_& p = d.v[i];
      d.out[i] = {p.x * m.I.x + p.y * m.J.x + p.z * m.K.x + m.T.x,
                  p.x * m.I.y + p.y * m.J.y + p.z * m.K.y + m.T.y,
                  p.x * m.I.z + p.y * m.J.z + p.z * m.K.z + m.T.z};
    }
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

// The textbook trace-only conversion (valid for these matrices), for scale.
void BM_PlainMatrixToQuaternion(benchmark::State& s) {
  Data& d = D();
  for (auto _ : s)
    for (int i = 0; i < kN; ++i) {
      const MATH_tdst_Matrix_& m = d.a[i];
      const float r = std::sqrt(std::fabs(1.0f + m.I.x + m.J.y + m.K.z)), f = 0.5f / r;
      d.q[i] = {(m.J.z - m.K.y) * f, (m.K.x - m.I.z) * f, (m.I.y - m.J.x) * f, 0.5f * r};
    }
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
      float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w, sign = 1.0f;
      if (c < 0) c = -c, sign = -1.0f;
      const float th = std::acos(std::fmin(c, 1.0f)), is = 1.0f / std::sin(th);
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
