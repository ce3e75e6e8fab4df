// The console's matrix and vector library. Matrices are 3 x 4 (rotation and scale in the first three
// columns, translation in the fourth) applied to column vectors; 4 x 4 ones are projections. The
// console had paired-single (PS) and C versions of each call with the same results; on the host both
// names run one single-precision body.
#pragma once

#include <cstdint>

typedef float Mtx[3][4];
typedef float Mtx33[3][3];
typedef float Mtx44[4][4];
typedef float (*MtxPtr)[4];

struct Vec {
  float x, y, z;
};
typedef Vec* VecPtr;
struct Quaternion {
  float x, y, z, w;
};

// ---- 3 x 4 matrices --------------------------------------------------------------------------------
void PSMTXIdentity(Mtx m);
void PSMTXCopy(const Mtx src, Mtx dst);
// ab = a x b; ab may be a or b.
void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab);
void PSMTXTranspose(const Mtx src, Mtx xpose);
// Returns 0 (and leaves inv) when the matrix cannot be inverted.
uint32_t PSMTXInverse(const Mtx src, Mtx inv);
// The inverse transpose of the 3 x 3 part, translation 0: the normal matrix. 0 when singular.
uint32_t PSMTXInvXpose(const Mtx src, Mtx invX);
void PSMTXMultVec(const Mtx m, const Vec* src, Vec* dst);
// Rotation and scale only.
void PSMTXMultVecSR(const Mtx m, const Vec* src, Vec* dst);
void PSMTXTrans(Mtx m, float x, float y, float z);
void PSMTXScale(Mtx m, float x, float y, float z);
// Rotation about axis 'x', 'y' or 'z' (either case) by `rad`.
void PSMTXRotRad(Mtx m, char axis, float rad);
void PSMTXRotAxisRad(Mtx m, const Vec* axis, float rad);
void C_MTXLookAt(Mtx m, const Vec* camPos, const Vec* camUp, const Vec* target);
// Texture projections: map eye space to texture space.
void C_MTXLightPerspective(Mtx m, float fovY, float aspect, float scaleS, float scaleT, float transS,
                           float transT);
void C_MTXLightOrtho(Mtx m, float t, float b, float l, float r, float scaleS, float scaleT, float transS,
                     float transT);

// ---- 4 x 4 matrices (projections) --------------------------------------------------------------------
void PSMTX44Identity(Mtx44 m);
void PSMTX44Copy(const Mtx44 src, Mtx44 dst);
void PSMTX44Concat(const Mtx44 a, const Mtx44 b, Mtx44 ab);
// GX projections map eye z in [-near, -far] to clip depth [-w, 0].
void C_MTXFrustum(Mtx44 m, float t, float b, float l, float r, float n, float f);
void C_MTXPerspective(Mtx44 m, float fovY, float aspect, float n, float f);
void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f);

// ---- Vectors ---------------------------------------------------------------------------------------------
void PSVECAdd(const Vec* a, const Vec* b, Vec* ab);
void PSVECSubtract(const Vec* a, const Vec* b, Vec* ab);
void PSVECScale(const Vec* src, Vec* dst, float scale);
// A zero vector stays zero.
void PSVECNormalize(const Vec* src, Vec* unit);
float PSVECMag(const Vec* v);
float PSVECSquareMag(const Vec* v);
float PSVECDotProduct(const Vec* a, const Vec* b);
void PSVECCrossProduct(const Vec* a, const Vec* b, Vec* axb);
float PSVECDistance(const Vec* a, const Vec* b);

// The SDK's generic names.
inline void MTXIdentity(Mtx m) { PSMTXIdentity(m); }
inline void MTXCopy(const Mtx s, Mtx d) { PSMTXCopy(s, d); }
inline void MTXConcat(const Mtx a, const Mtx b, Mtx ab) { PSMTXConcat(a, b, ab); }
inline void MTXTranspose(const Mtx s, Mtx x) { PSMTXTranspose(s, x); }
inline uint32_t MTXInverse(const Mtx s, Mtx i) { return PSMTXInverse(s, i); }
inline uint32_t MTXInvXpose(const Mtx s, Mtx i) { return PSMTXInvXpose(s, i); }
inline void MTXMultVec(const Mtx m, const Vec* s, Vec* d) { PSMTXMultVec(m, s, d); }
inline void MTXMultVecSR(const Mtx m, const Vec* s, Vec* d) { PSMTXMultVecSR(m, s, d); }
inline void MTXTrans(Mtx m, float x, float y, float z) { PSMTXTrans(m, x, y, z); }
inline void MTXScale(Mtx m, float x, float y, float z) { PSMTXScale(m, x, y, z); }
inline void MTXRotRad(Mtx m, char axis, float rad) { PSMTXRotRad(m, axis, rad); }
inline void MTXLookAt(Mtx m, const Vec* p, const Vec* up, const Vec* t) { C_MTXLookAt(m, p, up, t); }
inline void MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f) {
  C_MTXOrtho(m, t, b, l, r, n, f);
}
inline void MTXPerspective(Mtx44 m, float fovY, float a, float n, float f) {
  C_MTXPerspective(m, fovY, a, n, f);
}
inline void MTXFrustum(Mtx44 m, float t, float b, float l, float r, float n, float f) {
  C_MTXFrustum(m, t, b, l, r, n, f);
}
inline void MTX44Identity(Mtx44 m) { PSMTX44Identity(m); }
inline void MTX44Copy(const Mtx44 s, Mtx44 d) { PSMTX44Copy(s, d); }
inline void MTX44Concat(const Mtx44 a, const Mtx44 b, Mtx44 ab) { PSMTX44Concat(a, b, ab); }
inline void VECAdd(const Vec* a, const Vec* b, Vec* ab) { PSVECAdd(a, b, ab); }
inline void VECSubtract(const Vec* a, const Vec* b, Vec* ab) { PSVECSubtract(a, b, ab); }
inline void VECScale(const Vec* s, Vec* d, float k) { PSVECScale(s, d, k); }
inline void VECNormalize(const Vec* s, Vec* u) { PSVECNormalize(s, u); }
inline float VECMag(const Vec* v) { return PSVECMag(v); }
inline float VECSquareMag(const Vec* v) { return PSVECSquareMag(v); }
inline float VECDotProduct(const Vec* a, const Vec* b) { return PSVECDotProduct(a, b); }
inline void VECCrossProduct(const Vec* a, const Vec* b, Vec* axb) { PSVECCrossProduct(a, b, axb); }
