// Quaternions, matrix/quaternion conversions, blends and the compressed forms.
#include "engine/base/MATHmatrixAdvanced.h"

#include <cmath>

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrixRot.h"
#include "platform/host/byte_order.h"

namespace {
// Gives a NaN outside [-1, 1], so the callers here bound a cosine before passing it.
float Acos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }

// The blend pair of MATH_MatrixBlend, kept from its last newPair call (zero at start).
MATH_tdst_Quaternion_ s_BlendQ0;
MATH_tdst_Quaternion_ s_BlendQ1;
// 0 marks a pair too close to interpolate and makes MATH_Slerp return the first quaternion. It is
// also the start value: blending before a newPair call turns the zero quaternion into identity
// rows.
float s_BlendAngle;
float s_BlendInvSin;
}  // namespace

// dst may be src, since the factor is computed before the first store. src must not be zero: the
// factor would be infinite and the components NaN.
void MATH_NormalizeQuaternion(MATH_tdst_Quaternion_* dst, const MATH_tdst_Quaternion_* src) {
  const float r = fNormalInvSqrt(MATH_f_QuaternionDotProduct(src, src));
  dst->x = src->x * r;
  dst->y = src->y * r;
  dst->z = src->z * r;
  dst->w = src->w * r;
}

// Read as rotations of unit quaternions, the product applies b first and then a. dst must be
// neither a nor b, because x, y and z are stored while later lines still read the operands.
void MATH_MulQuaternion(MATH_tdst_Quaternion_* dst, const MATH_tdst_Quaternion_* a,
                        const MATH_tdst_Quaternion_* b) {
  dst->x = a->w * b->x + b->w * a->x + a->y * b->z - a->z * b->y;
  dst->y = a->w * b->y + b->w * a->y + a->z * b->x - a->x * b->z;
  dst->z = a->w * b->z + b->w * a->z + a->x * b->y - a->y * b->x;
  dst->w = a->w * b->w - (a->x * b->x + a->y * b->y + a->z * b->z);
}

// The caller supplies the angle between a and b and the reciprocal of its sine, so both can be
// reused for many values of t. dst may be a or b.
void MATH_Slerp(MATH_tdst_Quaternion_* dst, float t, const MATH_tdst_Quaternion_* a,
                const MATH_tdst_Quaternion_* b, float angle, float invSin) {
  if (angle == 0.0f) {
    *dst = *a;
    return;
  }
  const float fa = fNormalSin((1.0f - t) * angle) * invSin;
  const float fb = fNormalSin(t * angle) * invSin;
  const MATH_tdst_Quaternion_ qa = *a, qb = *b;
  dst->x = fa * qa.x + fb * qb.x;
  dst->y = fa * qa.y + fb * qb.y;
  dst->z = fa * qa.z + fb * qb.z;
  dst->w = fa * qa.w + fb * qb.w;
  // The weighted sum has unit length only when angle and invSin match the operands; callers may
  // pass fixed values instead.
  MATH_NormalizeQuaternion(dst, dst);
}

void MATH_QuaternionBlend(MATH_tdst_Quaternion_* dst, const MATH_tdst_Quaternion_* a,
                          MATH_tdst_Quaternion_* b, float t, bool shortest) {
  if (!shortest) {
    // Fixed weights of a quarter turn, whatever the real angle: about cos and sin of t times pi/2.
    MATH_Slerp(dst, t, a, b, 1.57f, 1.0f);
    return;
  }
  float d = MATH_f_QuaternionDotProduct(a, b);
  if (d < 0.0f) {
    // q and -q are the same rotation, so flipping the sign selects the shorter arc. This changes
    // the caller's b.
    MATH_NegQuaternion(b);
    d = -d;
  }
  // Rounding can push the product of two unit quaternions just past 1, where Acos gives a NaN.
  if (d > 1.0f) d = 1.0f;
  if (std::fabs(d - 1.0f) <= 1e-7f) {
    *dst = *a;
    return;
  }
  // The sine of acos d is sqrt(1 - d^2); the test above keeps this root away from zero.
  MATH_Slerp(dst, t, a, b, Acos(d), fNormalInvSqrt(1.0f - d * d));
}

// Expects a unit quaternion; each row is the image of one axis. A quarter turn about z (z = w =
// 0.7071) gives I = (0,1,0), J = (-1,0,0), K = (0,0,1).
void MATH_SetRotationRowsFromQuaternion(MATH_tdst_Matrix_* m, const MATH_tdst_Quaternion_* q) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  MATH_InitVector(&m->I, 1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * z * w,
                  2.0f * x * z - 2.0f * y * w);
  MATH_InitVector(&m->J, 2.0f * x * y - 2.0f * z * w, 1.0f - 2.0f * x * x - 2.0f * z * z,
                  2.0f * y * z + 2.0f * x * w);
  MATH_InitVector(&m->K, 2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w,
                  1.0f - 2.0f * x * x - 2.0f * y * y);
}

void MATH_ConvertQuaternionToMatrix(MATH_tdst_Matrix_* m, const MATH_tdst_Quaternion_* q) {
  MATH_SetRotationRowsFromQuaternion(m, q);
  m->Sx = m->Sy = m->Sz = 0.0f;
  // The scale bit must go together with the scale words: left set, MATH_TransformVector would
  // multiply by the zeros. Translation is kept.
  m->lType = (m->lType & ~MATH_Ci_Scale) | MATH_Ci_Rotation;
}

// Only a newPair call reads a and b; later calls reuse the stored pair and just vary t.
// Interleaving two pairs therefore needs newPair at every switch.
void MATH_MatrixBlend(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* a, const MATH_tdst_Matrix_* b, float t,
                      bool newPair) {
  if (newPair) {
    MATH_ConvertMatrixToQuaternion(&s_BlendQ0, a);
    MATH_ConvertMatrixToQuaternion(&s_BlendQ1, b);
    float d = MATH_f_QuaternionDotProduct(&s_BlendQ0, &s_BlendQ1);
    if (d < 0.0f) {
      MATH_NegQuaternion(&s_BlendQ1);
      d = -d;
    }
    // Nearly equal rotations would divide by a sine close to zero, so they are held at the first
    // one.
    if (std::fabs(d) < 0.99999988f) {
      s_BlendAngle = Acos(d);
      s_BlendInvSin = fNormalInvSqrt(1.0f - d * d);
    } else {
      s_BlendAngle = 0.0f;
      s_BlendInvSin = 0.0f;
    }
  }
  dst->lType |= MATH_Ci_Rotation;
  MATH_tdst_Quaternion_ q;
  MATH_Slerp(&q, t, &s_BlendQ0, &s_BlendQ1, s_BlendAngle, s_BlendInvSin);
  MATH_ConvertQuaternionToMatrix(dst, &q);
}

// Turns a towards b by the fraction t of their angle while the length runs linearly: lengths 2 and
// 4 at t = 0.25 give 2.5. If one vector is null, the other keeps its direction and only its length
// is blended. dst may be pa or pb.
void MATH_VectorBlendRotate(const MATH_tdst_Vector_* pa, const MATH_tdst_Vector_* pb, float t,
                            MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* axis) {
  const MATH_tdst_Vector_ a = *pa, b = *pb;
  t = MATH_f_FloatLimit(t, 0.0f, 1.0f);
  const bool aNull = MATH_b_NulVectorWithEpsilon(&a, 1e-7f);
  const bool bNull = MATH_b_NulVectorWithEpsilon(&b, 1e-7f);
  bool rotate = true;
  if (aNull) {
    *dst = b;
    rotate = false;
  }
  if (bNull) {
    *dst = a;
    rotate = false;
  }
  MATH_tdst_Vector_ n;
  if (rotate) {
    MATH_CrossProduct(&n, &a, &b);
    if (MATH_b_NulVectorWithEpsilon(&n, 1e-4f)) {
      if (MATH_f_DotProduct(&a, &b) > 0.0f) {
        *dst = a;
        rotate = false;
      } else if (axis) {
        n = *axis;
      } else {
        MATH_CrossProduct(&n, &a, &MATH_gst_BaseVectorI);
        // a lies along I, so J supplies the second direction.
        if (MATH_b_NulVectorWithEpsilon(&n, 1e-3f)) MATH_CrossProduct(&n, &a, &MATH_gst_BaseVectorJ);
      }
    }
  }
  if (rotate) {
    MATH_NormalizeEqualVector(&n);
    MATH_tdst_Vector_ ua = a, ub = b, c;
    MATH_NormalizeEqualVector(&ua);
    MATH_NormalizeEqualVector(&ub);
    const float d = MATH_f_DotProduct(&ua, &ub);
    float theta = d >= 1.0f ? 0.0f : (d <= -1.0f ? 3.14159265f : Acos(d));
    MATH_CrossProduct(&c, &ua, &ub);
    float m = MATH_f_NormVector(&c);
    // theta from the arc cosine has no sign; it becomes negative when the turn from a to b runs
    // against n, as it can with a supplied axis.
    if (MATH_f_DotProduct(&c, &n) < 0.0f) m = -m;
    if (m < 0.0f) theta = -theta;
    MATH_tdst_Matrix_ r;
    MATH_SetIdentityMatrix(&r);
    MATH_MakeRotationMatrix_AxisAngle(&r, &n, t * theta, nullptr, true);
    MATH_TransformVector(dst, &r, &a);
  }
  if (!MATH_b_NulVectorWithEpsilon(dst, 1e-7f)) {
    const float length = (1.0f - t) * MATH_f_NormVector(&a) + t * MATH_f_NormVector(&b);
    MATH_NormalizeEqualVector(dst);
    MATH_ScaleEqualVector(dst, length);
  } else {
    *dst = a;
  }
}

// Fixed point with 1024 steps per unit: 1536 becomes 1.5.
void MATH_UncompressAbsoluteVector(MATH_tdst_Vector_* dst, const MATH_tdst_CompressedVector_* cv) {
  MATH_InitVector(dst, cv->x / 1024.0f, cv->y / 1024.0f, cv->z / 1024.0f);
}

// Adds a difference, so dst must already hold the vector it is relative to.
void MATH_UncompressRelativeVector(MATH_tdst_Vector_* dst, const MATH_tdst_CompressedVector_* cv) {
  dst->x += cv->x / 1024.0f;
  dst->y += cv->y / 1024.0f;
  dst->z += cv->z / 1024.0f;
}

// In this and the next two functions s goes to the axis in the function's name, and a and b to the
// other two in x, y, z order.
void MATH_UltraUncompressXVector(MATH_tdst_Vector_* dst, const MATH_tdst_UltraCompressedVector_* uv) {
  dst->x += uv->s / 1024.0f;
  dst->y += uv->a / 1024.0f;
  dst->z += uv->b / 1024.0f;
}

void MATH_UltraUncompressYVector(MATH_tdst_Vector_* dst, const MATH_tdst_UltraCompressedVector_* uv) {
  dst->x += uv->a / 1024.0f;
  dst->y += uv->s / 1024.0f;
  dst->z += uv->b / 1024.0f;
}

void MATH_UltraUncompressZVector(MATH_tdst_Vector_* dst, const MATH_tdst_UltraCompressedVector_* uv) {
  dst->x += uv->a / 1024.0f;
  dst->y += uv->b / 1024.0f;
  dst->z += uv->s / 1024.0f;
}

void MATH_UncompressUnitQuaternion(MATH_tdst_Quaternion_* q, const MATH_tdst_CompressedQuaternion_* cq) {
  q->x = cq->x / 32767.0f;
  q->y = cq->y / 32767.0f;
  q->z = cq->z / 32767.0f;
  const float s = q->x * q->x + q->y * q->y + q->z * q->z;
  // w is not stored and is rebuilt as the non-negative root; rounding can bring s to 1 or more,
  // which gives 0 rather than the root of a negative number.
  q->w = s < 1.0f ? fNormalSqrt(1.0f - s) : 0.0f;
}

void MATH_CompressUnitQuaternion(MATH_tdst_CompressedQuaternion_* cq, const MATH_tdst_Quaternion_* q) {
  MATH_tdst_Quaternion_ c = *q;
  // The sign of w would be lost, so the equivalent quaternion with w >= 0 is stored. The negation
  // works on a copy.
  if (q->w < 0.0f) MATH_NegQuaternion(&c);
  cq->x = static_cast<int16_t>(MATH_l_FloatToInt(32767.0f * c.x + 0.5f));
  cq->y = static_cast<int16_t>(MATH_l_FloatToInt(32767.0f * c.y + 0.5f));
  cq->z = static_cast<int16_t>(MATH_l_FloatToInt(32767.0f * c.z + 0.5f));
}

// Three fields of ten bits hold components in steps of about 1/723 around 511, and the top two
// bits say where they go. The XOR pattern reaches each index once: i = 2 puts a, b, c into z, w, x
// and the rebuilt d into y.
void MATH_tdst_CompressedQuaternion10_::Get(MATH_tdst_Quaternion_* q) const {
  const double k = 0.00138377;
  const float a = static_cast<float>(static_cast<double>(static_cast<int32_t>((ul >> 20) & 0x3FF) - 511) * k);
  const float b = static_cast<float>(static_cast<double>(static_cast<int32_t>((ul >> 10) & 0x3FF) - 511) * k);
  const float c = static_cast<float>(static_cast<double>(static_cast<int32_t>(ul & 0x3FF) - 511) * k);
  const float d = fNormalSqrt(1.0f - a * a - b * b - c * c);
  float* out[4] = {&q->x, &q->y, &q->z, &q->w};
  const uint32_t i = ul >> 30;
  *out[i] = a;
  *out[i ^ 1] = b;
  *out[i ^ 2] = c;
  *out[i ^ 3] = d;
}

// Leaves out the largest component, so the others are at most 1/sqrt 2 in size and fit the field
// range. On a tie for largest w is left out; the range still holds, as two equal largest
// components cannot exceed 1/sqrt 2 either.
void MATH_tdst_CompressedQuaternion10_::Set(const MATH_tdst_Quaternion_* q) {
  MATH_tdst_Quaternion_ n;
  MATH_NormalizeQuaternion(&n, q);
  const float ax = std::fabs(q->x), ay = std::fabs(q->y), az = std::fabs(q->z), aw = std::fabs(q->w);
  int dropped = 3;
  if (ax > ay && ax > az && ax > aw)
    dropped = 0;
  else if (ay > ax && ay > az && ay > aw)
    dropped = 1;
  else if (az > ax && az > ay && az > aw)
    dropped = 2;
  const float comp[4] = {q->x, q->y, q->z, q->w};
  // Get takes the positive root for the missing component, so that component has to be positive
  // here.
  if (comp[dropped] < 0.0f) MATH_NegQuaternion(&n);
  float v[3];
  uint32_t i = 0;
  // The order of v mirrors the index pattern in Get; the two must change together.
  switch (dropped) {
    case 0:
      i = 3, v[0] = n.w, v[1] = n.z, v[2] = n.y;
      break;
    case 1:
      i = 2, v[0] = n.z, v[1] = n.w, v[2] = n.x;
      break;
    case 2:
      i = 1, v[0] = n.y, v[1] = n.x, v[2] = n.w;
      break;
    default:
      i = 0, v[0] = n.x, v[1] = n.y, v[2] = n.z;
      break;
  }
  uint32_t word = i << 30;
  for (int j = 0; j < 3; ++j) {
    // The sum is positive for components in range, so truncation rounds to nearest. 0 is stored as
    // 511 and decodes to exactly 0.
    const int32_t e = MATH_l_FloatToInt(722.66313f * v[j] + 511.0f + 0.5f);
    word |= (static_cast<uint32_t>(e) & 0x3FFu) << (20 - 10 * j);
  }
  ul = word;
}

// Sign and magnitude, not two's complement: the top bit of the first byte is the sign and the
// other 23 bits the size, so FF FF FF is about -1.
void MATH_24ToFloat(float& f, const unsigned char* p) {
  const uint32_t n = host::Load<3>(p, host::Endian::kBig) & 0x7FFFFFu;
  f = static_cast<float>(n) * static_cast<float>(1.0 / 8388607.0);
  if (p[0] & 0x80) f = -f;
}

// -32768 gives exactly -1, while 32767 stays just below 1.
void MATH_16ToFloat(float& f, short s) { f = static_cast<float>(s) * (1.0f / 32768.0f); }

// The cast to signed char is needed because the signedness of plain char depends on the platform.
// 127 maps to about 1.
void MATH_8ToFloat(float& f, char c) { f = static_cast<float>(static_cast<signed char>(c)) * 0.0078740157f; }

// All four components are stored in this and the two forms below, and none of them renormalises
// the result.
void MATH_tdst_CompressedQuaternion24_::Get(MATH_tdst_Quaternion_* q) const {
  MATH_24ToFloat(q->x, x);
  MATH_24ToFloat(q->y, y);
  MATH_24ToFloat(q->z, z);
  MATH_24ToFloat(q->w, w);
}

void MATH_tdst_CompressedQuaternion16_::Get(MATH_tdst_Quaternion_* q) const {
  MATH_16ToFloat(q->x, x);
  MATH_16ToFloat(q->y, y);
  MATH_16ToFloat(q->z, z);
  MATH_16ToFloat(q->w, w);
}

void MATH_tdst_CompressedQuaternion8_::Get(MATH_tdst_Quaternion_* q) const {
  MATH_8ToFloat(q->x, static_cast<char>(x));
  MATH_8ToFloat(q->y, static_cast<char>(y));
  MATH_8ToFloat(q->z, static_cast<char>(z));
  MATH_8ToFloat(q->w, static_cast<char>(w));
}
