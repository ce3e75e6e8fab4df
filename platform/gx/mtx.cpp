// The matrix and vector library in single precision.
#include "platform/gx/mtx.h"

#include <cmath>
#include <cstring>

// Builds, combines and applies float matrices and vectors as plain data, with no shared state.
// Matrices multiply column vectors from the left, so in a product a x b the transform b acts
// first. The two inverse functions share one 3 x 3 solver, and the camera and axis rotations rest
// on the vector functions at the end. Results that could overwrite their own inputs are worked out
// in a local or temporary first.
void PSMTXIdentity(Mtx m) {
  std::memset(m, 0, sizeof(Mtx));
  m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

void PSMTXCopy(const Mtx src, Mtx dst) {
  if (src != dst) std::memmove(dst, src, sizeof(Mtx));
}

void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab) {
  Mtx t;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      // A 3 x 4 matrix has an implied last row 0 0 0 1, so a's translation enters column 3 alone.
      // With pure x translations of 5 in a and 2 in b, t[0][3] = 1 * 2 + 5 = 7.
      t[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + (c == 3 ? a[r][3] : 0.0f);
    }
  }
  std::memcpy(ab, t, sizeof(Mtx));
}

void PSMTXTranspose(const Mtx src, Mtx xpose) {
  Mtx t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t[r][c] = src[c][r];
  // The translation has no place in a 3 x 4 transpose and is dropped.
  t[0][3] = t[1][3] = t[2][3] = 0.0f;
  std::memcpy(xpose, t, sizeof(Mtx));
}

namespace {

// The inverse of the 3 x 3 part (as rows) and its determinant.
float Inverse33(const Mtx m, float inv[3][3]) {
  const float det = m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  // Only an exact zero counts as singular. inv is then unwritten, so callers must test the result
  // before reading it.
  if (det == 0.0f) return 0.0f;
  const float k = 1.0f / det;
  // Each entry is a cofactor from the transposed position, divided by the determinant. For the
  // diagonal 2, 4, 5, det is 40 and inv[0][0] = 20 / 40 = 0.5.
  inv[0][0] = (m[1][1] * m[2][2] - m[2][1] * m[1][2]) * k;
  inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
  inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
  inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
  inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
  inv[1][2] = (m[1][0] * m[0][2] - m[0][0] * m[1][2]) * k;
  inv[2][0] = (m[1][0] * m[2][1] - m[2][0] * m[1][1]) * k;
  inv[2][1] = (m[2][0] * m[0][1] - m[0][0] * m[2][1]) * k;
  inv[2][2] = (m[0][0] * m[1][1] - m[1][0] * m[0][1]) * k;
  return det;
}

}  // namespace

uint32_t PSMTXInverse(const Mtx src, Mtx inv) {
  float i[3][3];
  if (Inverse33(src, i) == 0.0f) return 0;
  Mtx t;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) t[r][c] = i[r][c];
    // Undoes the translation in the inverted axes: x' = 2x + 6 becomes x = 0.5x' - 3.
    t[r][3] = -(i[r][0] * src[0][3] + i[r][1] * src[1][3] + i[r][2] * src[2][3]);
  }
  std::memcpy(inv, t, sizeof(Mtx));
  return 1;
}

uint32_t PSMTXInvXpose(const Mtx src, Mtx invX) {
  float i[3][3];
  if (Inverse33(src, i) == 0.0f) return 0;
  for (int r = 0; r < 3; ++r) {
    // Swapped indices transpose the inverse. Writing straight to invX is fine even when it is src,
    // since Inverse33 has finished reading.
    for (int c = 0; c < 3; ++c) invX[r][c] = i[c][r];
    invX[r][3] = 0.0f;
  }
  return 1;
}

void PSMTXMultVec(const Mtx m, const Vec* s, Vec* d) {
  // The copy lets d be s; otherwise the new x would feed into y and z.
  const Vec v = *s;
  d->x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3];
  d->y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3];
  d->z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3];
}

// For directions, which a translation must not move.
void PSMTXMultVecSR(const Mtx m, const Vec* s, Vec* d) {
  const Vec v = *s;
  d->x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z;
  d->y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z;
  d->z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z;
}

void PSMTXTrans(Mtx m, float x, float y, float z) {
  PSMTXIdentity(m);
  m[0][3] = x;
  m[1][3] = y;
  m[2][3] = z;
}

void PSMTXScale(Mtx m, float x, float y, float z) {
  std::memset(m, 0, sizeof(Mtx));
  m[0][0] = x;
  m[1][1] = y;
  m[2][2] = z;
}

void PSMTXRotRad(Mtx m, char axis, float rad) {
  const float s = std::sin(rad), c = std::cos(rad);
  PSMTXIdentity(m);
  switch (axis) {
    case 'x':
    case 'X':
      // A positive angle turns y towards z; the other cases turn z towards x and x towards y.
      m[1][1] = c, m[1][2] = -s, m[2][1] = s, m[2][2] = c;
      break;
    case 'y':
    case 'Y':
      m[0][0] = c, m[0][2] = s, m[2][0] = -s, m[2][2] = c;
      break;
    case 'z':
    case 'Z':
      m[0][0] = c, m[0][1] = -s, m[1][0] = s, m[1][1] = c;
      break;
    // Any other letter leaves the identity.
    default:
      break;
  }
}

void PSMTXRotAxisRad(Mtx m, const Vec* axis, float rad) {
  Vec a;
  // The formula below needs a unit axis. A zero axis stays zero and gives c times the identity,
  // not a rotation.
  PSVECNormalize(axis, &a);
  const float s = std::sin(rad), c = std::cos(rad), t = 1.0f - c;
  m[0][0] = t * a.x * a.x + c, m[0][1] = t * a.x * a.y - s * a.z, m[0][2] = t * a.x * a.z + s * a.y;
  m[1][0] = t * a.x * a.y + s * a.z, m[1][1] = t * a.y * a.y + c, m[1][2] = t * a.y * a.z - s * a.x;
  m[2][0] = t * a.x * a.z - s * a.y, m[2][1] = t * a.y * a.z + s * a.x, m[2][2] = t * a.z * a.z + c;
  m[0][3] = m[1][3] = m[2][3] = 0.0f;
}

void C_MTXLookAt(Mtx m, const Vec* camPos, const Vec* camUp, const Vec* target) {
  Vec look, right, up;
  // Points from the target back to the camera, so the view looks down negative z.
  PSVECSubtract(camPos, target, &look);
  PSVECNormalize(&look, &look);
  // camUp must not be parallel to look, or right and up both come out zero.
  PSVECCrossProduct(camUp, &look, &right);
  PSVECNormalize(&right, &right);
  PSVECCrossProduct(&look, &right, &up);
  const Vec rows[3] = {right, up, look};
  for (int r = 0; r < 3; ++r) {
    m[r][0] = rows[r].x, m[r][1] = rows[r].y, m[r][2] = rows[r].z;
    // Moves the camera to the origin: from (0, 0, 10) looking at the origin, m[2][3] is -10.
    m[r][3] = -PSVECDotProduct(camPos, &rows[r]);
  }
}

void C_MTXLightPerspective(Mtx m, float fovY, float aspect, float scaleS, float scaleT, float transS,
                           float transT) {
  const float cot = 1.0f / std::tan(fovY * 0.5f * 3.14159265f / 180.0f);
  std::memset(m, 0, sizeof(Mtx));
  // The offset sits in the z column because the third row yields -z as divisor: -transS * z / -z
  // leaves +transS.
  m[0][0] = cot / aspect * scaleS, m[0][2] = -transS;
  m[1][1] = cot * scaleT, m[1][2] = -transT;
  m[2][2] = -1.0f;
}

void C_MTXLightOrtho(Mtx m, float t, float b, float l, float r, float scaleS, float scaleT, float transS,
                     float transT) {
  std::memset(m, 0, sizeof(Mtx));
  // Maps l to transS - scaleS and r to transS + scaleS, so 0.5 for both gives 0 to 1.
  m[0][0] = 2.0f / (r - l) * scaleS, m[0][3] = -(r + l) / (r - l) * scaleS + transS;
  m[1][1] = 2.0f / (t - b) * scaleT, m[1][3] = -(t + b) / (t - b) * scaleT + transT;
  // The divisor is a constant 1, so there is no perspective.
  m[2][3] = 1.0f;
}

void PSMTX44Identity(Mtx44 m) {
  std::memset(m, 0, sizeof(Mtx44));
  m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
}

void PSMTX44Copy(const Mtx44 src, Mtx44 dst) {
  if (src != dst) std::memmove(dst, src, sizeof(Mtx44));
}

void PSMTX44Concat(const Mtx44 a, const Mtx44 b, Mtx44 ab) {
  Mtx44 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      t[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
  std::memcpy(ab, t, sizeof(Mtx44));
}

void C_MTXFrustum(Mtx44 m, float t, float b, float l, float r, float n, float f) {
  std::memset(m, 0, sizeof(Mtx44));
  m[0][0] = 2.0f * n / (r - l), m[0][2] = (r + l) / (r - l);
  m[1][1] = 2.0f * n / (t - b), m[1][2] = (t + b) / (t - b);
  // With n = 1 and f = 11 the row is -0.1 and -1.1: z = -1 gives -1 over w = 1, and z = -11 gives
  // 0.
  m[2][2] = -n / (f - n), m[2][3] = -(f * n) / (f - n);
  m[3][2] = -1.0f;
}

void C_MTXPerspective(Mtx44 m, float fovY, float aspect, float n, float f) {
  // fovY is the full vertical angle in degrees; 90 gives cot = 1.
  const float cot = 1.0f / std::tan(fovY * 0.5f * 3.14159265f / 180.0f);
  std::memset(m, 0, sizeof(Mtx44));
  m[0][0] = cot / aspect;
  m[1][1] = cot;
  m[2][2] = -n / (f - n), m[2][3] = -(f * n) / (f - n);
  m[3][2] = -1.0f;
}

void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f) {
  std::memset(m, 0, sizeof(Mtx44));
  m[0][0] = 2.0f / (r - l), m[0][3] = -(r + l) / (r - l);
  m[1][1] = 2.0f / (t - b), m[1][3] = -(t + b) / (t - b);
  // w stays 1 here, so depth is linear: -1 at z = -n and 0 at z = -f.
  m[2][2] = -1.0f / (f - n), m[2][3] = -f / (f - n);
  m[3][3] = 1.0f;
}

// The whole result is built before it is stored, so ab may be a or b.
void PSVECAdd(const Vec* a, const Vec* b, Vec* ab) { *ab = {a->x + b->x, a->y + b->y, a->z + b->z}; }
void PSVECSubtract(const Vec* a, const Vec* b, Vec* ab) { *ab = {a->x - b->x, a->y - b->y, a->z - b->z}; }
void PSVECScale(const Vec* s, Vec* d, float k) { *d = {s->x * k, s->y * k, s->z * k}; }
float PSVECSquareMag(const Vec* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
float PSVECMag(const Vec* v) { return std::sqrt(PSVECSquareMag(v)); }
float PSVECDotProduct(const Vec* a, const Vec* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

void PSVECNormalize(const Vec* s, Vec* u) {
  const float m = PSVECMag(s);
  // Avoids dividing by zero.
  if (m == 0.0f) {
    *u = {0.0f, 0.0f, 0.0f};
    return;
  }
  PSVECScale(s, u, 1.0f / m);
}

void PSVECCrossProduct(const Vec* a, const Vec* b, Vec* axb) {
  *axb = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

float PSVECDistance(const Vec* a, const Vec* b) {
  Vec d;
  PSVECSubtract(a, b, &d);
  return PSVECMag(&d);
}
