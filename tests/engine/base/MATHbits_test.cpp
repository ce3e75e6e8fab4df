// The vectorised and inlined maths against plain scalar references: random matrices of every type word,
// results compared bit for bit (animation and skinning replays depend on exact results).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/base/MATH.h"

namespace {

// --- Scalar references, one float at a time in the order the module defines. ---

void RefTransformVector(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* v) {
  // With no linear bit in the type word the rows are ignored and the vector is copied, even when
  // the rows hold other values. T is left to RefTransformVertex.
  if (!(m->lType & MATH_Ci_LinearMask)) {
    *dst = *v;
    return;
  }
  // The source is copied first so that dst may be the same vector as v.
  const MATH_tdst_Vector_ p = *v;
  if (!(m->lType & MATH_Ci_Scale)) {
    MATH_InitVector(dst, m->I.x * p.x + m->J.x * p.y + m->K.x * p.z, m->I.y * p.x + m->J.y * p.y + m->K.y * p.z,
                    m->I.z * p.x + m->J.z * p.y + m->K.z * p.z);
    return;
  }
  // The scale multiplies the component before the row entry does. Grouping it as p.x * (Sx * I.x)
  // could round differently in the last bit, which the bit comparison would report.
  const float sx = p.x * m->Sx, sy = p.y * m->Sy, sz = p.z * m->Sz;
  MATH_InitVector(dst, sx * m->I.x + sy * m->J.x + sz * m->K.x, sx * m->I.y + sy * m->J.y + sz * m->K.y,
                  sx * m->I.z + sy * m->J.z + sz * m->K.z);
}

// T is added whatever the type word says: a matrix of type 0 with T = (1, 2, 3) still moves the
// vertex by (1, 2, 3).
void RefTransformVertex(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* v) {
  RefTransformVector(dst, m, v);
  MATH_AddEqualVector(dst, &m->T);
}

void RefMul44(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* a, const MATH_tdst_Matrix_* b) {
  // Both operands are copied out as sixteen floats, each row followed by its fourth-column word,
  // so dst may overlap either of them. The four products are summed from left to right, and that
  // order fixes the rounding.
  float x[16], y[16], r[16];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      r[row * 4 + col] = x[row * 4] * y[col] + x[row * 4 + 1] * y[4 + col] + x[row * 4 + 2] * y[8 + col] +
                         x[row * 4 + 3] * y[12 + col];
  std::memcpy(dst, r, sizeof r);
}

// dst must be a different matrix from a and b: its type word is cleared first, while the operands'
// type words are still read afterwards.
void RefMulMatrixMatrix(MATH_tdst_Matrix_* dst, MATH_tdst_Matrix_* a, MATH_tdst_Matrix_* b) {
  dst->lType = 0;
  // One scaled operand is enough to send both through the plain 4x4 form.
  if ((a->lType | b->lType) & MATH_Ci_Scale) {
    MATH_tdst_Matrix_ a2{}, b2{};
    MATH_MakeOGLMatrix(&a2, a);
    MATH_MakeOGLMatrix(&b2, b);
    RefMul44(dst, &a2, &b2);
    MATH_tdst_Vector_ s;
    MATH_GetScaleFrom33Matrix(&s, dst);
    MATH_SetScale(dst, &s);
    // MATH_SetScale decides whether the row lengths count as a scale. If it sets no scale bit, the
    // rows stay as the product left them and are not divided.
    if (dst->lType & MATH_Ci_Scale) {
      MATH_tdst_Vector_ inv;
      MATH_InitVector(&inv, 1.0f / s.x, 1.0f / s.y, 1.0f / s.z);
      MATH_Scale33Matrix(dst, dst, &inv);
    }
  } else {
    // The fourth column must read 0, 0, 0, 1 before the 4x4 product. A leftover a->Sx of 5 would
    // add five times b's translation to row I. The operands are changed for the caller too, and
    // the test checks that.
    for (MATH_tdst_Matrix_* m : {a, b}) {
      m->Sx = m->Sy = m->Sz = 0.0f;
      m->w = 1.0f;
    }
    RefMul44(dst, a, b);
  }
  if ((a->lType | b->lType) & MATH_Ci_Rotation) dst->lType |= MATH_Ci_Rotation;
  // The rotation bit comes from the operands, but the translation bit is worked out from the T of
  // the product.
  MATH_UpdateTranslationType(dst);
}

void RefMatrixToQuaternion(MATH_tdst_Quaternion_* q, const MATH_tdst_Matrix_* m) {
  const MATH_tdst_Vector_ I = m->I, J = m->J, K = m->K;
  const float tr = I.x + J.y + K.z;
  // Each branch takes its root from a sum that is large in that case, so the division by r stays
  // well conditioned. The identity has trace 3: r = 2, f = 0.25 and w = 0.5 * 2 = 1.
  if (tr > 0.0f) {
    const float r = std::sqrt(1.0f + tr), f = 0.5f / r;
    *q = {(J.z - K.y) * f, (K.x - I.z) * f, (I.y - J.x) * f, 0.5f * r};
  } else if (I.x >= J.y && I.x >= K.z) {
    // A half-turn about X has the diagonal (1, -1, -1): r = sqrt(4) = 2, so x = 1. The >= tests
    // give ties to X before Y and Z.
    const float r = std::sqrt(1.0f + I.x - J.y - K.z), f = 0.5f / r;
    *q = {0.5f * r, (J.x + I.y) * f, (K.x + I.z) * f, (J.z - K.y) * f};
  } else if (J.y > I.x && J.y >= K.z) {
    const float r = std::sqrt(1.0f - I.x + J.y - K.z), f = 0.5f / r;
    *q = {(I.y + J.x) * f, 0.5f * r, (K.y + J.z) * f, (K.x - I.z) * f};
  } else {
    const float r = std::sqrt(1.0f - I.x - J.y + K.z), f = 0.5f / r;
    *q = {(I.z + K.x) * f, (J.z + K.y) * f, 0.5f * r, (I.y - J.x) * f};
  }
  // The random rows are not orthonormal, so the four terms do not form a unit quaternion until
  // this step.
  MATH_NormalizeQuaternion(q, q);
}

// --- Random inputs. ---

struct Gen {
  // The seed is fixed and each test builds its own Gen, so a reported case number leads back to
  // the same inputs on the next run.
  std::mt19937 rng{12345};
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  // A braced list is evaluated from left to right, so x, y and z are drawn in that order.
  MATH_tdst_Vector_ Vector(float r) { return {Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)}; }
  // Entries in [-1, 1] keep the quaternion's square roots real. Scale words either around 1 (within and
  // beyond the snap to no scale), small, or large; type words from every mix of the bits.
  MATH_tdst_Matrix_ Matrix() {
    static constexpr uint32_t kTypes[] = {0,
                                          MATH_Ci_Translation,
                                          MATH_Ci_Rotation,
                                          MATH_Ci_Rotation | MATH_Ci_Translation,
                                          MATH_Ci_Scale,
                                          MATH_Ci_Rotation | MATH_Ci_Scale,
                                          MATH_Ci_Rotation | MATH_Ci_Scale | MATH_Ci_Translation};
    MATH_tdst_Matrix_ m;
    m.I = Vector(1.0f);
    m.J = Vector(1.0f);
    m.K = Vector(1.0f);
    // T is filled even for type words without the translation bit, which exercises the
    // unconditional add in the vertex transform.
    m.T = Vector(100.0f);
    // One kind is drawn per matrix and shared by its three scale words.
    const int kind = static_cast<int>(rng() % 3);
    float* s[3] = {&m.Sx, &m.Sy, &m.Sz};
    for (float* f : s) *f = kind == 0 ? 1.0f + Uniform(-2e-4f, 2e-4f) : kind == 1 ? Uniform(0.0f, 0.01f) : Uniform(0.1f, 4.0f);
    m.w = Uniform(-1.0f, 2.0f);
    m.lType = kTypes[rng() % std::size(kTypes)];
    return m;
  }
};

// Comparing bytes is stricter than ==: 0.0 and -0.0 differ, while two NaNs with the same bits
// match.
bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

TEST(MathBits, TransformsMatchTheScalarReference) {
  Gen g;
  for (int i = 0; i < 20000; ++i) {
    const MATH_tdst_Matrix_ m = g.Matrix();
    const MATH_tdst_Vector_ v = g.Vector(50.0f);
    MATH_tdst_Vector_ got, want;
    MATH_TransformVector(&got, &m, &v);
    RefTransformVector(&want, &m, &v);
    ASSERT_TRUE(SameBits(&got, &want, sizeof got)) << "vector, case " << i;
    MATH_TransformVertex(&got, &m, &v);
    RefTransformVertex(&want, &m, &v);
    ASSERT_TRUE(SameBits(&got, &want, sizeof got)) << "vertex, case " << i;
    // In place: dst is the source vector.
    got = v;
    // want still holds the vertex result from the out-of-place call, so the same bits are expected
    // here.
    MATH_TransformVertex(&got, &m, &got);
    ASSERT_TRUE(SameBits(&got, &want, sizeof got)) << "vertex in place, case " << i;
    MATH_TransformVectorNoScale(&got, &m, &v);
    // The expected value comes from a copy whose type word is changed: a type of scale alone
    // becomes rotation alone, so the reference applies the rows and skips the scale words. A
    // translation-only type is left alone and copies the vector.
    MATH_tdst_Matrix_ unscaled = m;
    // Any linear bit means the rows apply, never the scale words.
    if (unscaled.lType & MATH_Ci_LinearMask) unscaled.lType = (unscaled.lType & ~MATH_Ci_Scale) | MATH_Ci_Rotation;
    RefTransformVector(&want, &unscaled, &v);
    ASSERT_TRUE(SameBits(&got, &want, sizeof got)) << "vector without scale, case " << i;
  }
}

TEST(MathBits, ProductsMatchTheScalarReference) {
  Gen g;
  for (int i = 0; i < 20000; ++i) {
    // Each side needs its own operands because both products may write to them. got and want start
    // from the same random matrix, so bytes that neither product writes still compare equal.
    MATH_tdst_Matrix_ a = g.Matrix(), b = g.Matrix(), ra = a, rb = b, got = g.Matrix(), want = got;
    MATH_MulMatrixMatrix(&got, &a, &b);
    RefMulMatrixMatrix(&want, &ra, &rb);
    ASSERT_TRUE(SameBits(&got, &want, sizeof got)) << "product, case " << i;
    // The unscaled product clears its operands' fourth column in place, as the reference does.
    ASSERT_TRUE(SameBits(&a, &ra, sizeof a)) << "operand a, case " << i;
    ASSERT_TRUE(SameBits(&b, &rb, sizeof b)) << "operand b, case " << i;
  }
}

TEST(MathBits, MatrixToQuaternionMatchesTheScalarReference) {
  Gen g;
  for (int i = 0; i < 20000; ++i) {
    const MATH_tdst_Matrix_ m = g.Matrix();
    MATH_tdst_Quaternion_ got, want;
    MATH_ConvertMatrixToQuaternion(&got, &m);
    RefMatrixToQuaternion(&want, &m);
    ASSERT_TRUE(SameBits(&got, &want, sizeof got)) << "case " << i;
  }
}

}  // namespace
