// The host GX's vertex side: primitives written with GXBegin ... GXEnd or held in display lists are one
// command stream in the console's byte order (big-endian); each draw command is decoded vertex by
// vertex (direct values or indices into the arrays) at its call, then transformed, lit, given its
// texture coordinates, clipped, projected, culled and queued for the rasteriser (at the next flush, on
// the host workers, for the primitives of triangles).
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/gx/gx_raster.h"
#include "platform/gx/gx_raster_span.h"
#include "platform/host/byte_order.h"
#include "platform/os/os_memory.h"

using namespace gxhost;

namespace gxhost {

namespace {

// A vertex after transform and lighting, before clipping: everything interpolates linearly here.
struct CVert {
  float clip[4];
  float c[2][4];
  float t[kMaxCoords][3];
};
constexpr int kCVertFloats = sizeof(CVert) / sizeof(float);

uint32_t TypeSize(uint32_t type) {
  switch (type) {
    case GX_U8:
    case GX_S8:
      return 1;
    case GX_U16:
    case GX_S16:
      return 2;
    default:
      return 4;
  }
}

uint32_t ColourSize(uint32_t type) {
  switch (type) {
    case GX_RGB565:
    case GX_RGBA4:
      return 2;
    case GX_RGB8:
    case GX_RGBA6:
      return 3;
    default:
      return 4;
  }
}

// Components and bytes of one attribute's value.
uint32_t Components(uint32_t attr, const AttrFmt& f) {
  if (attr == GX_VA_POS) return f.cnt == GX_POS_XY ? 2 : 3;
  if (attr == GX_VA_NRM) return f.cnt == GX_NRM_XYZ ? 3 : 9;
  return f.cnt == GX_TEX_S ? 1 : 2;
}

uint32_t ValueBytes(uint32_t attr, const AttrFmt& f) {
  if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) return ColourSize(f.type);
  return Components(attr, f) * TypeSize(f.type);
}

uint32_t IndexCount(uint32_t attr, const AttrFmt& f) {
  return attr == GX_VA_NRM && f.cnt == GX_NRM_NBT3 ? 3 : 1;
}

// Loads of a value's bytes in the stream's order (big-endian) or the host arrays' (little-endian).
template <bool kBig>
inline uint16_t Load16(const uint8_t* p) {
  return host::Load<2>(p, kBig ? host::Endian::kBig : host::Endian::kLittle);
}

template <bool kBig>
inline uint32_t Load32(const uint8_t* p) {
  return host::Load<4>(p, kBig ? host::Endian::kBig : host::Endian::kLittle);
}

template <uint32_t kType, bool kBig>
inline float ReadCompT(const uint8_t* p, float scale) {
  if constexpr (kType == GX_U8) {
    return p[0] * scale;
  } else if constexpr (kType == GX_S8) {
    return static_cast<int8_t>(p[0]) * scale;
  } else if constexpr (kType == GX_U16) {
    return Load16<kBig>(p) * scale;
  } else if constexpr (kType == GX_S16) {
    return static_cast<int16_t>(Load16<kBig>(p)) * scale;
  } else {
    const uint32_t bits = Load32<kBig>(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
}

template <uint32_t kType, bool kBig>
inline void ReadColourT(const uint8_t* p, float out[4]) {
  uint32_t v;
  if constexpr (kType == GX_RGB565) {
    v = Load16<kBig>(p);
    out[0] = ((v >> 11) & 31) * 255.0f / 31, out[1] = ((v >> 5) & 63) * 255.0f / 63,
    out[2] = (v & 31) * 255.0f / 31;
    out[3] = 255;
  } else if constexpr (kType == GX_RGB8 || kType == GX_RGBX8) {
    out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255;
  } else if constexpr (kType == GX_RGBA4) {
    v = Load16<kBig>(p);
    out[0] = ((v >> 12) & 15) * 17.0f, out[1] = ((v >> 8) & 15) * 17.0f, out[2] = ((v >> 4) & 15) * 17.0f;
    out[3] = (v & 15) * 17.0f;
  } else if constexpr (kType == GX_RGBA6) {
    v = host::Load<3>(p, host::Endian::kBig);
    for (int i = 0; i < 4; ++i) out[i] = ((v >> (18 - 6 * i)) & 63) * 255.0f / 63;
  } else if constexpr (!kBig) {
    // An array of colour words filled by the host: the word's top byte is red, as in the console's
    // memory.
    v = Load32<false>(p);
    out[0] = v >> 24, out[1] = (v >> 16) & 255, out[2] = (v >> 8) & 255, out[3] = v & 255;
  } else {
    out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = p[3];
  }
}

// Reads one attribute's value into its floats: `comps` components, or a colour's four.
using ReadFn = void (*)(const uint8_t* p, float scale, float* out);

template <uint32_t kType, bool kBig, uint32_t kComps>
void ReadComps(const uint8_t* p, float scale, float* out) {
  constexpr uint32_t ts = kType == GX_U8 || kType == GX_S8 ? 1 : (kType == GX_U16 || kType == GX_S16 ? 2 : 4);
  for (uint32_t i = 0; i < kComps; ++i) out[i] = ReadCompT<kType, kBig>(p + i * ts, scale);
}

template <uint32_t kType, bool kBig>
void ReadColourFn(const uint8_t* p, float, float* out) {
  ReadColourT<kType, kBig>(p, out);
}

template <bool kBig, uint32_t kComps>
ReadFn CompReader(uint32_t type) {
  switch (type) {
    case GX_U8:
      return ReadComps<GX_U8, kBig, kComps>;
    case GX_S8:
      return ReadComps<GX_S8, kBig, kComps>;
    case GX_U16:
      return ReadComps<GX_U16, kBig, kComps>;
    case GX_S16:
      return ReadComps<GX_S16, kBig, kComps>;
    default:
      return ReadComps<GX_F32, kBig, kComps>;
  }
}

template <bool kBig>
ReadFn ColourReader(uint32_t type) {
  switch (type) {
    case GX_RGB565:
      return ReadColourFn<GX_RGB565, kBig>;
    case GX_RGB8:
    case GX_RGBX8:
      return ReadColourFn<GX_RGB8, kBig>;
    case GX_RGBA4:
      return ReadColourFn<GX_RGBA4, kBig>;
    case GX_RGBA6:
      return ReadColourFn<GX_RGBA6, kBig>;
    default:
      return ReadColourFn<GX_RGBA8, kBig>;
  }
}

template <bool kBig>
ReadFn ReaderFor(uint32_t attr, uint32_t type, uint32_t comps) {
  if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) return ColourReader<kBig>(type);
  switch (comps) {
    case 1:
      return CompReader<kBig, 1>(type);
    case 2:
      return CompReader<kBig, 2>(type);
    default:
      return CompReader<kBig, 3>(type);
  }
}

// How far an array may be read: its given size, else to the end of the memory bank that holds it;
// 0 when it cannot be read at all.
uint64_t ArrayLimit(const ArrayDesc& a) {
  if (a.base == nullptr) return 0;
  if (a.bytes != 0) return a.bytes;
  const uintptr_t p = reinterpret_cast<uintptr_t>(a.base);
  if (OSHostIsInMEM1(a.base)) return OSHostGetMEM1Base() + OSGetPhysicalMem1Size() - p;
  if (OSHostIsInMEM2(a.base)) return OSHostGetMEM2Base() + OSGetPhysicalMem2Size() - p;
  return 0;
}

struct RawVertex {
  uint32_t pnIdx;
  uint32_t texIdx[kMaxCoords];
  float pos[3];
  float nrm[3];
  float clr[2][4];
  float tex[kMaxCoords][2];
};

// How one attribute of a vertex is read, worked out once per primitive from the descriptor and the
// format.
struct AttrOp {
  uint32_t attr;
  uint64_t limit;  // of an indexed attribute's array
  uint32_t desc;   // GX_DIRECT, GX_INDEX8 or GX_INDEX16; matrix indices are direct bytes
  uint32_t bytes;  // of the value
  uint32_t skip;   // bytes it takes in the stream
  uint32_t type, comps, ts;
  float scale;
  ReadFn read;          // of the value, in the stream's or the array's byte order
  const uint8_t* base;  // of an indexed attribute's array
  uint32_t stride;      // of that array
  uint32_t at;          // where the value goes in the vertex (floats from its position)
};

struct Layout {
  AttrOp op[GX_VA_TEX7 + 1];
  uint32_t count;
  RawVertex defaults;  // what a vertex holds where the stream gives nothing
};

void MakeLayout(uint32_t fmtIdx, Layout* l) {
  l->count = 0;
  RawVertex& d0 = l->defaults;
  d0.pnIdx = g.currentMtx;
  for (int i = 0; i < kMaxCoords; ++i) d0.texIdx[i] = g.texGen[i].mtx;
  d0.pos[0] = d0.pos[1] = d0.pos[2] = 0;
  d0.nrm[0] = d0.nrm[1] = 0, d0.nrm[2] = 1;
  for (auto& c : d0.clr) c[0] = c[1] = c[2] = c[3] = 255;
  for (auto& t : d0.tex) t[0] = t[1] = 0;
  for (uint32_t attr = 0; attr <= GX_VA_TEX7; ++attr) {
    const uint32_t d = g.desc[attr];
    if (d == GX_NONE) continue;
    AttrOp& o = l->op[l->count++];
    o.attr = attr, o.desc = attr <= GX_VA_TEX7MTXIDX ? static_cast<uint32_t>(GX_DIRECT) : d;
    if (attr <= GX_VA_TEX7MTXIDX) {
      o.bytes = o.skip = 1;
      continue;
    }
    const AttrFmt& f = g.fmt[fmtIdx][attr];
    o.bytes = ValueBytes(attr, f);
    o.skip = d == GX_DIRECT ? o.bytes : (d == GX_INDEX8 ? 1 : 2) * IndexCount(attr, f);
    o.type = f.type, o.ts = TypeSize(f.type);
    o.limit = d == GX_DIRECT ? 0 : ArrayLimit(g.arrays[attr]);
    o.base = g.arrays[attr].base, o.stride = g.arrays[attr].stride;
    o.comps = attr == GX_VA_NRM ? 3 : Components(attr, f);
    o.scale = 1.0f / static_cast<float>(1u << (f.frac & 31));
    if (attr == GX_VA_NRM) {
      // Fixed-point normals take the hardware's fraction (6 bits for s8, 14 for s16) unless the format
      // names its own, as the 8-bit meshes' format does (7 bits).
      o.scale = f.type == GX_S8    ? (f.frac != 0 ? o.scale : 1.0f / 64)
                : f.type == GX_S16 ? (f.frac != 0 ? o.scale : 1.0f / 16384)
                                   : 1.0f;
    }
    // Values in the stream are big-endian; those in arrays were written by the host.
    o.read =
        d == GX_DIRECT ? ReaderFor<true>(attr, o.type, o.comps) : ReaderFor<false>(attr, o.type, o.comps);
    const float* dst = attr == GX_VA_POS                          ? d0.pos
                       : attr == GX_VA_NRM                        ? d0.nrm
                       : attr == GX_VA_CLR0 || attr == GX_VA_CLR1 ? d0.clr[attr - GX_VA_CLR0]
                                                                  : d0.tex[attr - GX_VA_TEX0];
    o.at =
        static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(dst) - reinterpret_cast<const uint8_t*>(&d0));
  }
}

// Reads one vertex from the stream at p, which holds at least the layout's bytes.
inline __attribute__((always_inline)) void FetchVertex(const Layout& l, const uint8_t* p, RawVertex* v) {
  *v = l.defaults;
  for (uint32_t k = 0; k < l.count; ++k) {
    const AttrOp& o = l.op[k];
    const uint32_t attr = o.attr;
    const uint8_t* src = p;
    p += o.skip;
    if (attr <= GX_VA_TEX7MTXIDX) {
      if (attr == GX_VA_PNMTXIDX) {
        v->pnIdx = *src <= 27 ? *src : 0;
      } else {
        v->texIdx[attr - GX_VA_TEX0MTXIDX] = *src;
      }
      continue;
    }
    if (o.desc != GX_DIRECT) {
      const uint32_t index = o.desc == GX_INDEX8 ? src[0] : Load16<true>(src);
      // Index 0xFF / 0xFFFF skips the vertex's value on the console; the host reads it as absent.
      if ((o.desc == GX_INDEX8 && index == 0xFF) || (o.desc != GX_INDEX8 && index == 0xFFFF)) continue;
      const uint64_t off = static_cast<uint64_t>(index) * o.stride;
      if (off + o.bytes > o.limit) continue;
      src = o.base + off;
    }
    o.read(src, o.scale, reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(v) + o.at));
  }
}

void MulRow(const float (*m)[4], const float in[4], float out[3], int rows) {
  for (int r = 0; r < rows; ++r)
    out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + m[r][3] * in[3];
}

// The lit value of one channel: rgb (n = 3) or alpha (n = 1).
void Light(const GXLightObj* lights, const ChanCtrl& cc, const float* matIn, const float* ambIn,
           const float eyePos[3], const float eyeNrm[3], int first, int n, float* out) {
  if (!cc.enable) {
    for (int i = 0; i < n; ++i) out[i] = matIn[first + i];
    return;
  }
  float sum[4];
  for (int i = 0; i < n; ++i) sum[i] = ambIn[first + i] / 255.0f;
  for (int l = 0; l < 8; ++l) {
    if ((cc.lightMask & (1u << l)) == 0) continue;
    const GXLightObj& lt = lights[l];
    float ld[3] = {lt.pos[0] - eyePos[0], lt.pos[1] - eyePos[1], lt.pos[2] - eyePos[2]};
    const float dist2 = ld[0] * ld[0] + ld[1] * ld[1] + ld[2] * ld[2];
    const float dist = std::sqrt(dist2);
    if (dist > 0) ld[0] /= dist, ld[1] /= dist, ld[2] /= dist;
    const float nl = ld[0] * eyeNrm[0] + ld[1] * eyeNrm[1] + ld[2] * eyeNrm[2];
    float diffuse = 1.0f;
    if (cc.diffFn == GX_DF_SIGN) diffuse = nl;
    if (cc.diffFn == GX_DF_CLAMP) diffuse = nl > 0 ? nl : 0;
    float atten = 1.0f;
    if (cc.attnFn == GX_AF_SPOT) {
      // The direction is stored reversed, so the cosine of the angle off the beam is ld . dir.
      const float cosA = ld[0] * lt.dir[0] + ld[1] * lt.dir[1] + ld[2] * lt.dir[2];
      float aa = lt.a[0] + lt.a[1] * cosA + lt.a[2] * cosA * cosA;
      if (aa < 0) aa = 0;
      const float kk = lt.k[0] + lt.k[1] * dist + lt.k[2] * dist2;
      atten = kk > 0 ? aa / kk : 0;
    } else if (cc.attnFn == GX_AF_SPEC) {
      float c = 0;
      if (nl > 0) {
        c = eyeNrm[0] * lt.dir[0] + eyeNrm[1] * lt.dir[1] + eyeNrm[2] * lt.dir[2];
        if (c < 0) c = 0;
      }
      const float aa = lt.a[0] + lt.a[1] * c + lt.a[2] * c * c;
      const float kk = lt.k[0] + lt.k[1] * c + lt.k[2] * c * c;
      atten = kk > 0 ? aa / kk : 0;
      if (atten < 0) atten = 0;
    }
    const uint8_t lc[4] = {lt.color.r, lt.color.g, lt.color.b, lt.color.a};
    for (int i = 0; i < n; ++i) sum[i] += diffuse * atten * lc[first + i] / 255.0f;
  }
  for (int i = 0; i < n; ++i) {
    const float s = sum[i] < 0 ? 0 : (sum[i] > 1 ? 1 : sum[i]);
    out[i] = matIn[first + i] * s;
  }
}

// The state `s` is the live state or an instanced draw's copy of it (same member names); pm and nm
// the vertex's position and normal matrices; clr0, when given, stands for the vertex's colour 0.
template <class S>
void TransformVertexWith(const S& s, const RawVertex& v, const float (*pm)[4], const float (*nm)[3], CVert* o,
                         const float* clr0 = nullptr) {
  const float in[4] = {v.pos[0], v.pos[1], v.pos[2], 1.0f};
  float eye[3];
  MulRow(pm, in, eye, 3);
  const float* p = s.proj;
  if (s.projType == GX_PERSPECTIVE) {
    o->clip[0] = p[0] * eye[0] + p[1] * eye[2];
    o->clip[1] = p[2] * eye[1] + p[3] * eye[2];
    o->clip[2] = p[4] * eye[2] + p[5];
    o->clip[3] = -eye[2];
  } else {
    o->clip[0] = p[0] * eye[0] + p[1];
    o->clip[1] = p[2] * eye[1] + p[3];
    o->clip[2] = p[4] * eye[2] + p[5];
    o->clip[3] = 1.0f;
  }
  // The eye-space normal serves the lit channels alone (generated coordinates take the vertex's own).
  float nrm[3] = {0, 0, 1};
  bool needNormal = false;
  for (int ch = 0; ch < 2 && ch < s.numChans; ++ch)
    needNormal = needNormal || s.chan[ch].enable || s.chan[ch + 2].enable;
  if (needNormal) {
    for (int r = 0; r < 3; ++r) nrm[r] = nm[r][0] * v.nrm[0] + nm[r][1] * v.nrm[1] + nm[r][2] * v.nrm[2];
    const float len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
    if (len > 0) nrm[0] /= len, nrm[1] /= len, nrm[2] /= len;
  }
  for (int ch = 0; ch < 2; ++ch) {
    if (ch >= s.numChans) {
      o->c[ch][0] = o->c[ch][1] = o->c[ch][2] = o->c[ch][3] = 0;
      continue;
    }
    const ChanCtrl& cc = s.chan[ch];
    const ChanCtrl& ac = s.chan[ch + 2];
    const float regMat[4] = {static_cast<float>(s.mat[ch].r), static_cast<float>(s.mat[ch].g),
                             static_cast<float>(s.mat[ch].b), static_cast<float>(s.mat[ch].a)};
    const float regAmb[4] = {static_cast<float>(s.amb[ch].r), static_cast<float>(s.amb[ch].g),
                             static_cast<float>(s.amb[ch].b), static_cast<float>(s.amb[ch].a)};
    const float* vtx = ch == 0 && clr0 != nullptr ? clr0 : v.clr[ch];
    Light(s.lights, cc, cc.matSrc == GX_SRC_VTX ? vtx : regMat, cc.ambSrc == GX_SRC_VTX ? vtx : regAmb, eye,
          nrm, 0, 3, o->c[ch]);
    Light(s.lights, ac, ac.matSrc == GX_SRC_VTX ? vtx : regMat, ac.ambSrc == GX_SRC_VTX ? vtx : regAmb, eye,
          nrm, 3, 1, &o->c[ch][3]);
  }
  for (int i = 0; i < s.numTexGens; ++i) {
    const TexGen& tg = s.texGen[i];
    float src[4] = {0, 0, 1, 1};
    if (tg.src == GX_TG_POS) {
      src[0] = v.pos[0], src[1] = v.pos[1], src[2] = v.pos[2];
    } else if (tg.src == GX_TG_NRM || tg.src == GX_TG_BINRM || tg.src == GX_TG_TANGENT) {
      src[0] = v.nrm[0], src[1] = v.nrm[1], src[2] = v.nrm[2];
    } else if (tg.src >= GX_TG_TEX0 && tg.src <= GX_TG_TEX7) {
      src[0] = v.tex[tg.src - GX_TG_TEX0][0], src[1] = v.tex[tg.src - GX_TG_TEX0][1];
    } else if (tg.src >= GX_TG_TEXCOORD0 && tg.src <= GX_TG_TEXCOORD6) {
      const int from = static_cast<int>(tg.src - GX_TG_TEXCOORD0);
      if (from < i) src[0] = o->t[from][0], src[1] = o->t[from][1], src[2] = o->t[from][2];
    } else if (tg.src == GX_TG_COLOR0 || tg.src == GX_TG_COLOR1) {
      const float* c = o->c[tg.src - GX_TG_COLOR0];
      src[0] = c[0] / 255.0f, src[1] = c[1] / 255.0f;
    }
    float* t = o->t[i];
    if (tg.type == GX_TG_MTX3x4 || tg.type == GX_TG_MTX2x4) {
      const uint32_t id = v.texIdx[i];
      if (id >= GX_IDENTITY || id > 61) {
        t[0] = src[0], t[1] = src[1], t[2] = tg.type == GX_TG_MTX3x4 ? src[2] : 1.0f;
      } else {
        MulRow(&s.posMtx[id], src, t, tg.type == GX_TG_MTX3x4 ? 3 : 2);
        if (tg.type == GX_TG_MTX2x4) t[2] = 1.0f;
      }
    } else {
      // Bump and colour-driven generations pass their source through.
      t[0] = src[0], t[1] = src[1], t[2] = 1.0f;
    }
    if (tg.normalize) {
      const float len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
      if (len > 0) t[0] /= len, t[1] /= len, t[2] /= len;
    }
    if (tg.postMtx != GX_PTIDENTITY && tg.postMtx >= GX_PTTEXMTX0 && tg.postMtx - GX_PTTEXMTX0 <= 61) {
      const float in2[4] = {t[0], t[1], t[2], 1.0f};
      MulRow(&s.postMtx[tg.postMtx - GX_PTTEXMTX0], in2, t, 3);
    }
  }
}

void TransformVertex(const RawVertex& v, CVert* o) {
  TransformVertexWith(g, v, &g.posMtx[v.pnIdx], &g.nrmMtx[v.pnIdx], o);
}

void Lerp(const CVert& a, const CVert& b, float t, CVert* o) {
  const float* pa = reinterpret_cast<const float*>(&a);
  const float* pb = reinterpret_cast<const float*>(&b);
  float* po = reinterpret_cast<float*>(o);
  for (int i = 0; i < kCVertFloats; ++i) po[i] = pa[i] + (pb[i] - pa[i]) * t;
}

// Distance of a vertex inside a clip plane (>= 0 inside). The x and y planes lie well outside the
// viewport (a guard band), so that the scissor, not the clipper, cuts what lies beside the screen.
constexpr float kGuard = 8.0f;
float PlaneDist(const CVert& v, int plane) {
  const float* c = v.clip;
  switch (plane) {
    case 0:
      return c[2] + c[3];  // near: depth -w
    case 1:
      return -c[2];  // far: depth 0
    case 2:
      return kGuard * c[3] - c[0];
    case 3:
      return kGuard * c[3] + c[0];
    case 4:
      return kGuard * c[3] - c[1];
    default:
      return kGuard * c[3] + c[1];
  }
}

template <class S>
void ToScreenWith(const S& st, const CVert& v, SVert* s) {
  const float w = v.clip[3];
  const float iw = 1.0f / w;
  const float* vp = st.viewport;
  s->x = vp[0] + vp[2] * 0.5f * (1.0f + v.clip[0] * iw);
  s->y = vp[1] + vp[3] * 0.5f * (1.0f - v.clip[1] * iw);
  float z = vp[5] + (v.clip[2] * iw) * (vp[5] - vp[4]);
  z = z * st.zScale + st.zOffset;
  s->z = z < 0 ? 0 : (z > 1 ? 1 : z);
  s->invw = st.projType == GX_PERSPECTIVE ? iw : 1.0f;
  s->eye = 1.0f;
  const float k = s->invw;
  for (int ch = 0; ch < 2; ++ch)
    for (int i = 0; i < 4; ++i) s->c[ch][i] = v.c[ch][i] * k;
  for (int t = 0; t < st.numTexGens; ++t)
    for (int i = 0; i < 3; ++i) s->t[t][i] = v.t[t][i] * k;
}

void ToScreen(const CVert& v, SVert* s) { ToScreenWith(g, v, s); }

bool CulledBy(uint32_t cull, const SVert& a, const SVert& b, const SVert& c) {
  const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  switch (cull) {
    case GX_CULL_FRONT:
      return area > 0;  // clockwise on the screen faces the viewer
    case GX_CULL_BACK:
      return area < 0;
    case GX_CULL_ALL:
      return true;
    default:
      return false;
  }
}

// Clips a triangle, culls it and hands what is left to `out` as screen triangles.
template <class S, class Out>
void EmitTriangleWith(const S& st, const CVert& a, const CVert& b, const CVert& c, Out&& out_) {
  CVert bufA[12], bufB[12];
  CVert* in = bufA;
  CVert* out = bufB;
  in[0] = a, in[1] = b, in[2] = c;
  int n = 3;
  bool inside = true;
  for (int plane = 0; plane < 6 && inside; ++plane) {
    bool allIn = true;
    for (int i = 0; i < n; ++i) allIn = allIn && PlaneDist(in[i], plane) >= 0;
    if (allIn) continue;
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const CVert& p = in[i];
      const CVert& q = in[(i + 1) % n];
      const float dp = PlaneDist(p, plane), dq = PlaneDist(q, plane);
      if (dp >= 0) out[m++] = p;
      if ((dp >= 0) != (dq >= 0) && m < 12) Lerp(p, q, dp / (dp - dq), &out[m++]);
    }
    n = m;
    CVert* t = in;
    in = out;
    out = t;
    inside = n >= 3;
  }
  if (!inside) return;
  SVert s[12];
  for (int i = 0; i < n; ++i) ToScreenWith(st, in[i], &s[i]);
  if (CulledBy(st.cull, s[0], s[1], s[2])) return;
  for (int i = 1; i + 1 < n; ++i) out_(s[0], s[i], s[i + 1]);
}

// Lines and points become screen-aligned quads of the set width (in sixths of a pixel).
void EmitQuad(const CVert& a, const CVert& b, bool point) {
  if (a.clip[3] <= 0 || b.clip[3] <= 0 || PlaneDist(a, 0) < 0 || PlaneDist(b, 0) < 0) return;
  SVert sa, sb;
  ToScreen(a, &sa);
  ToScreen(b, &sb);
  const float half = (point ? g.pointSize : g.lineWidth) / 12.0f;
  SVert q[4] = {sa, sa, sb, sb};
  if (point) {
    q[0].x -= half, q[0].y -= half, q[1].x += half, q[1].y -= half;
    q[2].x += half, q[2].y += half, q[3].x -= half, q[3].y += half;
  } else {
    const float dx = sb.x - sa.x, dy = sb.y - sa.y;
    // The console widens a line across its minor axis.
    if (std::fabs(dx) >= std::fabs(dy)) {
      q[0].y -= half, q[1].y += half, q[2].y += half, q[3].y -= half;
    } else {
      q[0].x -= half, q[1].x += half, q[2].x += half, q[3].x -= half;
    }
  }
  SubmitTriangle(q[0], q[1], q[2]);
  SubmitTriangle(q[0], q[2], q[3]);
}

// The planes a vertex lies outside (or cannot be told inside: not a number), one bit each.
uint32_t Outcode(const CVert& v) {
  uint32_t code = 0;
  for (int plane = 0; plane < 6; ++plane) code |= (PlaneDist(v, plane) >= 0 ? 0u : 1u) << plane;
  return code;
}

// The vertices of a line or point primitive after transform.
HostVec<CVert> gVerts;

constexpr uint32_t kVertsPerJob = 256;

struct TransformJob {
  Layout layout;
  const uint8_t* data;
  uint32_t vsize, count;
};

// Reads and transforms vertices [range * kVertsPerJob, ...) of a primitive.
void TransformRange(void* ctx, int range) {
  const TransformJob& j = *static_cast<const TransformJob*>(ctx);
  const uint32_t begin = static_cast<uint32_t>(range) * kVertsPerJob;
  const uint32_t end = begin + kVertsPerJob < j.count ? begin + kVertsPerJob : j.count;
  for (uint32_t i = begin; i < end; ++i) {
    RawVertex raw;
    FetchVertex(j.layout, j.data + static_cast<size_t>(i) * j.vsize, &raw);
    TransformVertex(raw, &gVerts[i]);
  }
}

// Queues a primitive of quads, triangles, a strip or a fan, made into triangles at the next flush.
void DeferPrimitive(uint32_t fmt, uint32_t type, uint32_t count, const uint8_t* data, uint32_t vsize);
}  // namespace

uint32_t VertexSize(uint32_t fmt) {
  uint32_t size = 0;
  for (uint32_t attr = 0; attr <= GX_VA_TEX7; ++attr) {
    const uint32_t d = g.desc[attr];
    if (d == GX_NONE) continue;
    if (attr <= GX_VA_TEX7MTXIDX) {
      size += 1;
    } else if (d == GX_DIRECT) {
      size += ValueBytes(attr, g.fmt[fmt & 7][attr]);
    } else {
      size += (d == GX_INDEX8 ? 1 : 2) * IndexCount(attr, g.fmt[fmt & 7][attr]);
    }
  }
  return size;
}

uint32_t RunPrimitive(uint8_t opcode, uint16_t count, const uint8_t* data, uint32_t size) {
  const uint32_t fmt = opcode & 7;
  const uint32_t type = opcode & 0xF8;
  const uint32_t vsize = VertexSize(fmt);
  const uint64_t need = static_cast<uint64_t>(vsize) * count;
  if (need > size) return UINT32_MAX;
  switch (type) {
    case GX_QUADS:
    case 0x88:  // the second quads opcode
      DeferPrimitive(fmt, GX_QUADS, count, data, vsize);
      return static_cast<uint32_t>(need);
    case GX_TRIANGLES:
    case GX_TRIANGLESTRIP:
    case GX_TRIANGLEFAN:
      DeferPrimitive(fmt, type, count, data, vsize);
      return static_cast<uint32_t>(need);
    default:
      break;
  }
  gVerts.Reserve(count);
  gVerts.size = count;
  TransformJob job;
  MakeLayout(fmt, &job.layout);
  job.data = data, job.vsize = vsize, job.count = count;
  // Every vertex is read and transformed on its own, so a long primitive shares them among the host
  // workers by ranges, unless they draw for the drawing thread meanwhile.
  const int ranges = static_cast<int>((count + kVertsPerJob - 1) / kVertsPerJob);
  if (count >= 4 * kVertsPerJob && !FifoAsync()) {
    ParallelFor(ranges, TransformRange, &job);
  } else {
    for (int r = 0; r < ranges; ++r) TransformRange(&job, r);
  }
  const CVert* v = gVerts.data;
  switch (type) {
    case GX_LINES:
      for (uint32_t i = 0; i + 1 < count; i += 2) EmitQuad(v[i], v[i + 1], false);
      break;
    case GX_LINESTRIP:
      for (uint32_t i = 1; i < count; ++i) EmitQuad(v[i - 1], v[i], false);
      break;
    case GX_POINTS:
      for (uint32_t i = 0; i < count; ++i) EmitQuad(v[i], v[i], true);
      break;
    default:
      break;
  }
  return static_cast<uint32_t>(need);
}

// ---- Instanced draws ------------------------------------------------------------------------------------

namespace {

using raster::Tri;
using raster::TriRun;

// What the vertex side reads of the state, copied when an instanced draw is queued: the draw is expanded
// at the next flush, after later calls may have changed the live state. The names are the state's, so
// the templated vertex functions take either.
struct VState {
  float posMtx[64][4];
  float nrmMtx[32][3];
  float postMtx[64][4];
  float proj[6];
  uint32_t projType;
  float viewport[6];
  float zScale, zOffset;
  uint32_t cull;
  uint8_t numChans, numTexGens;
  ChanCtrl chan[4];
  GXColor amb[2], mat[2];
  GXLightObj lights[8];
  TexGen texGen[kMaxCoords];
};

// Copies what the vertex side reads of the live state.
void TakeVState(VState* s) {
  std::memcpy(s->posMtx, g.posMtx, sizeof s->posMtx);
  std::memcpy(s->nrmMtx, g.nrmMtx, sizeof s->nrmMtx);
  std::memcpy(s->postMtx, g.postMtx, sizeof s->postMtx);
  std::memcpy(s->proj, g.proj, sizeof s->proj);
  s->projType = g.projType;
  std::memcpy(s->viewport, g.viewport, sizeof s->viewport);
  s->zScale = g.zScale, s->zOffset = g.zOffset, s->cull = g.cull;
  s->numChans = g.numChans, s->numTexGens = g.numTexGens;
  std::memcpy(s->chan, g.chan, sizeof s->chan);
  std::memcpy(s->amb, g.amb, sizeof s->amb);
  std::memcpy(s->mat, g.mat, sizeof s->mat);
  std::memcpy(s->lights, g.lights, sizeof s->lights);
  std::memcpy(s->texGen, g.texGen, sizeof s->texGen);
}

// Whether a copy holds what the live state holds, the position matrices (the likeliest to differ) first.
bool SameVState(const VState& s) {
  return std::memcmp(s.posMtx, g.posMtx, sizeof s.posMtx) == 0 &&
         std::memcmp(s.nrmMtx, g.nrmMtx, sizeof s.nrmMtx) == 0 &&
         std::memcmp(s.postMtx, g.postMtx, sizeof s.postMtx) == 0 &&
         std::memcmp(s.proj, g.proj, sizeof s.proj) == 0 && s.projType == g.projType &&
         std::memcmp(s.viewport, g.viewport, sizeof s.viewport) == 0 &&
         std::memcmp(&s.zScale, &g.zScale, sizeof s.zScale) == 0 &&
         std::memcmp(&s.zOffset, &g.zOffset, sizeof s.zOffset) == 0 && s.cull == g.cull &&
         s.numChans == g.numChans && s.numTexGens == g.numTexGens &&
         std::memcmp(s.chan, g.chan, sizeof s.chan) == 0 && std::memcmp(s.amb, g.amb, sizeof s.amb) == 0 &&
         std::memcmp(s.mat, g.mat, sizeof s.mat) == 0 &&
         std::memcmp(s.lights, g.lights, sizeof s.lights) == 0 &&
         std::memcmp(s.texGen, g.texGen, sizeof s.texGen) == 0;
}

struct InstBatch {
  uint32_t at;     // the triangle queue's length when it was queued: it draws after those triangles
  uint32_t state;  // its pixel state
  VState vs;
  float pos[3][4];  // the current position matrix, which each instance's transform is applied before
  float nrm[3][3];
  uint32_t firstVert, vertCount;  // in gInstVerts
  uint32_t firstIdx, triCount;    // triples in gInstIdx
  uint32_t firstInst, instCount;  // in gInstances
  uint32_t firstJob, jobCount;
  uint32_t seq;  // its place among the queued runs
};

struct InstJob {
  uint32_t batch, first, count;  // instances [first, first + count) of the batch
};

// The slot of the FIFO being drawn: its batches and their vertices, indices and instances, and (below)
// its deferred primitives.
HostVec<InstBatch> gBatches;
HostVec<RawVertex> gInstVerts;
HostVec<uint32_t> gInstIdx;
HostVec<GXHostInstance> gInstances;
HostVec<InstJob> gJobs;
HostVec<HostVec<Tri>> gJobTris;  // each job's triangles; kept from flush to flush for their storage
HostVec<TriRun> gRuns;
bool gInstOpen = false;  // between GXHostBeginInstances and the instanced call

struct VState;
struct DefPrim;
// What a slot of the FIFO holds of the runs: filled by the caller, then drawn as the drawing side's
// vectors (swapped with them while the slot is drawn).
struct RunQueue {
  HostVec<InstBatch> batches;
  HostVec<RawVertex> instVerts;
  HostVec<uint32_t> instIdx;
  HostVec<GXHostInstance> instances;
  HostVec<VState> vstates;
  HostVec<RawVertex> defVerts;
  HostVec<DefPrim> defPrims;
  uint32_t instTriangles = 0;  // what the queued batches may draw, for the queue's bound
  uint32_t defTriangles = 0;   // what the queued primitives may draw
  uint32_t runSeq = 0;         // the next run's place among the queued runs
};
RunQueue gRunQueues[kFifoSlots];
// The slot the caller fills.
inline RunQueue& Fill() { return gRunQueues[gFillSlot]; }

constexpr uint32_t kInstancesPerJob = 64;

// A 3 x 4 product a * b, b's fourth row taken as (0, 0, 0, 1).
void Mul34(const float (*a)[4], const float (*b)[4], float (*out)[4]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
    out[r][3] += a[r][3];
  }
}

// Adds a screen triangle to a run's buffer unless it cannot be drawn.
void PushTri(HostVec<Tri>& out, const SVert& x, const SVert& y, const SVert& z, uint32_t state) {
  if (!Drawable(x, y, z)) return;
  if (out.size == out.cap) out.Reserve(out.size + 1);
  Tri& t = out.data[out.size++];
  t.v[0] = x, t.v[1] = y, t.v[2] = z;
  t.state = state;
}

void ExpandJob(void*, int index) {
  const InstJob& job = gJobs[static_cast<uint32_t>(index)];
  const InstBatch& b = gBatches[job.batch];
  HostVec<Tri>& out = gJobTris[static_cast<uint32_t>(index)];
  out.Clear();
  out.Reserve(job.count * b.triCount);
  const RawVertex* verts = gInstVerts.data + b.firstVert;
  const uint32_t* idx = gInstIdx.data + b.firstIdx;
  // Off the stack: a console thread's stack may be small.
  static thread_local CVert cv[kMaxInstanceVerts];
  static thread_local SVert sv[kMaxInstanceVerts];
  static thread_local uint8_t codes[kMaxInstanceVerts];
  // The normal matrix matters only to lit channels and to coordinates generated from normals.
  bool needNormal = false;
  for (int ch = 0; ch < 2 && ch < b.vs.numChans; ++ch)
    needNormal = needNormal || b.vs.chan[ch].enable || b.vs.chan[ch + 2].enable;
  for (int t = 0; t < b.vs.numTexGens; ++t)
    needNormal = needNormal || b.vs.texGen[t].src == GX_TG_NRM || b.vs.texGen[t].src == GX_TG_BINRM ||
                 b.vs.texGen[t].src == GX_TG_TANGENT;
  for (uint32_t i = job.first; i < job.first + job.count; ++i) {
    const GXHostInstance& inst = gInstances[b.firstInst + i];
    float pm[3][4];
    Mul34(b.pos, inst.mtx, pm);
    float nm[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (needNormal) {
      Mtx x;
      if (PSMTXInvXpose(inst.mtx, x) == 0) PSMTXIdentity(x);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          nm[r][c] = b.nrm[r][0] * x[0][c] + b.nrm[r][1] * x[1][c] + b.nrm[r][2] * x[2][c];
    }
    const float colour[4] = {
        static_cast<float>(inst.color >> 24), static_cast<float>((inst.color >> 16) & 255),
        static_cast<float>((inst.color >> 8) & 255), static_cast<float>(inst.color & 255)};
    for (uint32_t k = 0; k < b.vertCount; ++k) {
      TransformVertexWith(b.vs, verts[k], pm, nm, &cv[k], colour);
      codes[k] = static_cast<uint8_t>(Outcode(cv[k]));
      if (codes[k] == 0) ToScreenWith(b.vs, cv[k], &sv[k]);
    }
    auto put = [&](const SVert& x, const SVert& y, const SVert& z) { PushTri(out, x, y, z, b.state); };
    for (uint32_t t = 0; t < b.triCount; ++t) {
      const uint32_t i0 = idx[3 * t], i1 = idx[3 * t + 1], i2 = idx[3 * t + 2];
      if ((codes[i0] | codes[i1] | codes[i2]) != 0) {
        EmitTriangleWith(b.vs, cv[i0], cv[i1], cv[i2], put);
      } else if (!CulledBy(b.vs.cull, sv[i0], sv[i1], sv[i2])) {
        put(sv[i0], sv[i1], sv[i2]);
      }
    }
  }
}

// Reads the triangle primitives of a display list into the batch's vertices and triples; false when the
// list is damaged or holds more vertices than an instance may.
bool ReadInstancedList(const uint8_t* p, uint32_t size, InstBatch* b) {
  uint32_t at = 0;
  while (at < size) {
    const uint8_t op = p[at++];
    if (op >= 0x80 && op < 0xC0) {
      if (size - at < 2) return false;
      const uint16_t count = host::ByteReader(p + at, 2, host::Endian::kBig).U16();
      at += 2;
      const uint32_t fmt = op & 7, type = op & 0xF8;
      const uint32_t vsize = VertexSize(fmt);
      if (static_cast<uint64_t>(vsize) * count > size - at) return false;
      const bool triangles = type == GX_QUADS || type == 0x88 || type == GX_TRIANGLES ||
                             type == GX_TRIANGLESTRIP || type == GX_TRIANGLEFAN;
      if (triangles && count > 0) {
        if (b->vertCount + count > kMaxInstanceVerts) return false;
        Layout layout;
        MakeLayout(fmt, &layout);
        const uint32_t base = b->vertCount;
        for (uint32_t i = 0; i < count; ++i) {
          RawVertex v;
          FetchVertex(layout, p + at + static_cast<size_t>(i) * vsize, &v);
          Fill().instVerts.Push(v);
        }
        b->vertCount += count;
        auto tri = [&](uint32_t i0, uint32_t i1, uint32_t i2) {
          HostVec<uint32_t>& idx = Fill().instIdx;
          idx.Push(base + i0), idx.Push(base + i1), idx.Push(base + i2);
          ++b->triCount;
        };
        switch (type) {
          case GX_QUADS:
          case 0x88:
            for (uint32_t i = 0; i + 3 < count; i += 4) tri(i, i + 1, i + 2), tri(i, i + 2, i + 3);
            break;
          case GX_TRIANGLES:
            for (uint32_t i = 0; i + 2 < count; i += 3) tri(i, i + 1, i + 2);
            break;
          case GX_TRIANGLESTRIP:
            for (uint32_t i = 2; i < count; ++i) (i & 1) == 0 ? tri(i - 2, i - 1, i) : tri(i - 1, i - 2, i);
            break;
          default:
            for (uint32_t i = 2; i < count; ++i) tri(0, i - 1, i);
            break;
        }
      }
      at += vsize * count;
      continue;
    }
    uint32_t skip = 0;
    switch (op) {
      case 0x00:
      case 0x48:
        break;
      case 0x08:
        skip = 5;
        break;
      case 0x10:
        if (size - at < 4) return false;
        skip = 4 + 4 * ((host::ByteReader(p + at, 4, host::Endian::kBig).U32() >> 16) + 1);
        break;
      case 0x20:
      case 0x28:
      case 0x30:
      case 0x38:
      case 0x61:
        skip = 4;
        break;
      case 0x40:
        skip = 8;
        break;
      default:
        return false;
    }
    if (size - at < skip) return false;
    at += skip;
  }
  return true;
}

// ---- Deferred primitives ---------------------------------------------------------------------------------

// Primitives of quads, triangles, strips and fans are read on the caller, whose arrays and lists may change
// once the call returns, and made into triangles at the next flush on the host workers, each primitive with
// the copy of the vertex state it was drawn with: the transform, lighting, clipping and culling that the
// console's graphics chip does while its processor goes on. Their triangles are the same, in the same order,
// as if each had been made at its call.

struct DefPrim {
  uint32_t at;                // drawn after the queue's first `at` triangles
  uint32_t seq;               // its place among the queued runs, instanced or not
  uint32_t state;             // its pixel state
  uint32_t vstate;            // its vertex state in gVStates
  uint32_t type;              // GX_QUADS, GX_TRIANGLES, GX_TRIANGLESTRIP or GX_TRIANGLEFAN
  uint32_t firstVert, count;  // in gDefVerts
};

// Units [u0, u1) of a primitive: its quads, the triangles of a list, or the triangles of a strip or fan.
struct DefSlice {
  uint32_t prim, u0, u1;
};

// Slices of primitives queued one after the other at one place in the queue: one run of triangles.
struct DefJob {
  uint32_t firstSlice, slices;
  uint32_t at, seq;  // its first primitive's
};

HostVec<VState> gVStates;
HostVec<RawVertex> gDefVerts;
HostVec<DefPrim> gDefPrims;
HostVec<DefSlice> gDefSlices;
HostVec<DefJob> gDefJobs;
HostVec<HostVec<Tri>> gDefTris;  // each job's triangles; kept from flush to flush for their storage

// The queue is drawn early when its vertices grow this many, as when its triangles do.
constexpr uint32_t kMaxDeferredVerts = 1u << 18;
// A slice's vertices stay in the cache while its triangles are made from them; a job's slices are
// enough work to be worth handing to a worker.
constexpr uint32_t kSliceVerts = 252;
constexpr uint32_t kJobVerts = 512;

uint32_t UnitsOf(uint32_t type, uint32_t count) {
  if (type == GX_QUADS) return count / 4;
  if (type == GX_TRIANGLES) return count / 3;
  return count >= 3 ? count - 2 : 0;
}

uint32_t UnitsPerSlice(uint32_t type) {
  if (type == GX_QUADS) return kSliceVerts / 4;
  if (type == GX_TRIANGLES) return kSliceVerts / 3;
  return kSliceVerts - 2;
}

uint32_t SliceVerts(uint32_t type, uint32_t units) {
  if (type == GX_QUADS) return 4 * units;
  if (type == GX_TRIANGLES) return 3 * units;
  return units + 2;
}

// The queue's copy of the current vertex state, taken afresh when a state call has changed it.
uint32_t CurrentVState() {
  HostVec<VState>& states = Fill().vstates;
  if (states.size != 0 && !gVertexDirty.load(std::memory_order_relaxed)) return states.size - 1;
  gVertexDirty.store(false, std::memory_order_relaxed);
  if (states.size != 0 && SameVState(states[states.size - 1])) return states.size - 1;
  states.Reserve(states.size + 1);
  TakeVState(&states.data[states.size]);
  return states.size++;
}

void DeferPrimitive(uint32_t fmt, uint32_t type, uint32_t count, const uint8_t* data, uint32_t vsize) {
  const uint32_t units = UnitsOf(type, count);
  if (units == 0) return;
  const uint32_t tris = type == GX_QUADS ? 2 * units : units;
  // The queue is drawn first when the primitive could take it past its bounds: drawn in two flushes or
  // one, the pixels are the same.
  if (static_cast<uint64_t>(raster::QueuedTriangles()) + raster::QueuedRunTriangles() + tris >=
          raster::kMaxQueuedTriangles ||
      Fill().defVerts.size + count > kMaxDeferredVerts)
    FlushRaster();
  RunQueue& q = Fill();
  Layout layout;
  MakeLayout(fmt, &layout);
  const uint32_t first = q.defVerts.size;
  q.defVerts.Reserve(first + count);
  RawVertex* v = q.defVerts.data + first;
  for (uint32_t i = 0; i < count; ++i) FetchVertex(layout, data + static_cast<size_t>(i) * vsize, &v[i]);
  q.defVerts.size = first + count;
  DefPrim p;
  p.at = raster::QueuedTriangles();
  p.seq = q.runSeq++;
  p.state = CurrentPixelState();
  p.vstate = CurrentVState();
  p.type = type;
  p.firstVert = first, p.count = count;
  q.defPrims.Push(p);
  q.defTriangles += tris;
}

// Splits the queued primitives into slices and the slices into jobs, in queue order; a job never spans
// a triangle queued alone or an instanced draw.
void MakeDefJobs() {
  gDefSlices.Clear();
  gDefJobs.Clear();
  uint32_t jobVerts = 0, lastSeq = 0;
  for (uint32_t pi = 0; pi < gDefPrims.size; ++pi) {
    const DefPrim& p = gDefPrims[pi];
    const uint32_t units = UnitsOf(p.type, p.count), per = UnitsPerSlice(p.type);
    for (uint32_t u0 = 0; u0 < units; u0 += per) {
      const uint32_t u1 = units - u0 < per ? units : u0 + per;
      const uint32_t verts = SliceVerts(p.type, u1 - u0);
      const bool joins = gDefJobs.size != 0 && jobVerts + verts <= kJobVerts &&
                         gDefJobs[gDefJobs.size - 1].at == p.at && (p.seq == lastSeq || p.seq == lastSeq + 1);
      if (!joins) gDefJobs.Push(DefJob{gDefSlices.size, 0, p.at, p.seq}), jobVerts = 0;
      gDefSlices.Push(DefSlice{pi, u0, u1});
      ++gDefJobs[gDefJobs.size - 1].slices;
      jobVerts += verts;
      lastSeq = p.seq;
    }
  }
}

// Makes a slice's triangles: its vertices transformed once into arrays of their own, then its triangles,
// clipped and culled, in their order.
void DrawSlice(const DefSlice& sl, HostVec<Tri>& out) {
  // Off the stack: with one worker this runs on the console thread, whose stack may be small.
  static thread_local CVert cv[kSliceVerts];
  static thread_local SVert sv[kSliceVerts];
  static thread_local uint8_t codes[kSliceVerts];
  const DefPrim& p = gDefPrims[sl.prim];
  const VState& vs = gVStates[p.vstate];
  const RawVertex* rv = gDefVerts.data + p.firstVert;
  auto make = [&](uint32_t slot, uint32_t i) {
    const RawVertex& r = rv[i];
    TransformVertexWith(vs, r, &vs.posMtx[r.pnIdx], &vs.nrmMtx[r.pnIdx], &cv[slot]);
    codes[slot] = static_cast<uint8_t>(Outcode(cv[slot]));
    if (codes[slot] == 0) ToScreenWith(vs, cv[slot], &sv[slot]);
  };
  auto put = [&](const SVert& x, const SVert& y, const SVert& z) { PushTri(out, x, y, z, p.state); };
  auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
    if ((codes[a] | codes[b] | codes[c]) != 0) {
      EmitTriangleWith(vs, cv[a], cv[b], cv[c], put);
    } else if (!CulledBy(vs.cull, sv[a], sv[b], sv[c])) {
      put(sv[a], sv[b], sv[c]);
    }
  };
  const uint32_t u0 = sl.u0, u1 = sl.u1;
  switch (p.type) {
    case GX_QUADS: {
      const uint32_t n = 4 * (u1 - u0);
      for (uint32_t k = 0; k < n; ++k) make(k, 4 * u0 + k);
      for (uint32_t k = 0; k < n; k += 4) tri(k, k + 1, k + 2), tri(k, k + 2, k + 3);
      break;
    }
    case GX_TRIANGLES: {
      const uint32_t n = 3 * (u1 - u0);
      for (uint32_t k = 0; k < n; ++k) make(k, 3 * u0 + k);
      for (uint32_t k = 0; k < n; k += 3) tri(k, k + 1, k + 2);
      break;
    }
    case GX_TRIANGLESTRIP: {
      // Slot k holds vertex u0 + k; triangle t ends on vertex t + 2, and every other one turns.
      for (uint32_t k = 0; k < u1 - u0 + 2; ++k) make(k, u0 + k);
      for (uint32_t t = u0; t < u1; ++t) {
        const uint32_t s = t + 2 - u0;
        if (((t + 2) & 1) == 0) {
          tri(s - 2, s - 1, s);
        } else {
          tri(s - 1, s - 2, s);
        }
      }
      break;
    }
    default: {
      // A fan: slot 0 holds its first vertex, slot k vertex u0 + k.
      make(0, 0);
      for (uint32_t k = 1; k < u1 - u0 + 2; ++k) make(k, u0 + k);
      for (uint32_t t = u0; t < u1; ++t) tri(0, t + 1 - u0, t + 2 - u0);
      break;
    }
  }
}

// Job `index` of a flush's expansion: the instanced draws' jobs, then the deferred primitives'.
void ExpandAnyJob(void*, int index) {
  const uint32_t i = static_cast<uint32_t>(index);
  if (i < gJobs.size) {
    ExpandJob(nullptr, index);
    return;
  }
  const DefJob& job = gDefJobs[i - gJobs.size];
  HostVec<Tri>& out = gDefTris[i - gJobs.size];
  out.Clear();
  for (uint32_t k = 0; k < job.slices; ++k) DrawSlice(gDefSlices[job.firstSlice + k], out);
}

}  // namespace

namespace raster {

uint32_t QueuedRunTriangles() { return Fill().instTriangles + Fill().defTriangles; }

namespace {

void SwapRuns(RunQueue& q) {
  std::swap(gBatches, q.batches);
  std::swap(gInstVerts, q.instVerts);
  std::swap(gInstIdx, q.instIdx);
  std::swap(gInstances, q.instances);
  std::swap(gVStates, q.vstates);
  std::swap(gDefVerts, q.defVerts);
  std::swap(gDefPrims, q.defPrims);
}

void Empty(RunQueue& q) {
  q.batches.Clear();
  q.instVerts.Clear();
  q.instIdx.Clear();
  q.instances.Clear();
  q.vstates.Clear();
  q.defVerts.Clear();
  q.defPrims.Clear();
  q.instTriangles = q.defTriangles = q.runSeq = 0;
}

}  // namespace

const TriRun* ExpandRuns(uint32_t slot, uint32_t* runCount) {
  // The slot's runs are drawn as the drawing side's vectors until ClearRuns.
  SwapRuns(gRunQueues[slot]);
  *runCount = 0;
  if (gBatches.size == 0 && gDefPrims.size == 0) return nullptr;
  gJobs.Clear();
  for (uint32_t b = 0; b < gBatches.size; ++b) {
    InstBatch& batch = gBatches[b];
    batch.firstJob = gJobs.size;
    for (uint32_t i = 0; i < batch.instCount; i += kInstancesPerJob)
      gJobs.Push(
          InstJob{b, i, batch.instCount - i < kInstancesPerJob ? batch.instCount - i : kInstancesPerJob});
    batch.jobCount = gJobs.size - batch.firstJob;
  }
  while (gJobTris.size < gJobs.size) gJobTris.Push(HostVec<Tri>{});
  MakeDefJobs();
  while (gDefTris.size < gDefJobs.size) gDefTris.Push(HostVec<Tri>{});
  // One batch for both kinds of work.
  FlushParallelFor(static_cast<int>(gJobs.size + gDefJobs.size), ExpandAnyJob, nullptr);
  // The instanced draws' runs and the deferred primitives' in the order they were queued.
  gRuns.Clear();
  uint32_t b = 0, d = 0;
  while (b < gBatches.size || d < gDefJobs.size) {
    if (d >= gDefJobs.size || (b < gBatches.size && gBatches[b].seq < gDefJobs[d].seq)) {
      for (uint32_t j = 0; j < gBatches[b].jobCount; ++j) {
        const HostVec<Tri>& tris = gJobTris[gBatches[b].firstJob + j];
        if (tris.size != 0) gRuns.Push(TriRun{gBatches[b].at, tris.data, tris.size});
      }
      ++b;
    } else {
      const HostVec<Tri>& tris = gDefTris[d];
      if (tris.size != 0) gRuns.Push(TriRun{gDefJobs[d].at, tris.data, tris.size});
      ++d;
    }
  }
  *runCount = gRuns.size;
  return gRuns.data;
}

void ClearRuns(uint32_t slot) {
  RunQueue& q = gRunQueues[slot];
  gRuns.Clear();
  SwapRuns(q);
  Empty(q);
}

void DropRuns() {
  Empty(Fill());
  gVertexDirty = true;
}

}  // namespace raster

}  // namespace gxhost

using gxhost::raster::kMaxQueuedTriangles;

GXHostInstance* GXHostBeginInstances(uint32_t count) {
  if (count == 0) return nullptr;
  Lock().lock();                   // released by the instanced call: the caller fills the instances under it
  if (gInstOpen) Lock().unlock();  // an earlier begin without its call: its room is reused
  gInstOpen = true;
  HostVec<GXHostInstance>& instances = Fill().instances;
  instances.Reserve(instances.size + count);
  return instances.data + instances.size;
}

void GXHostCallDisplayListInstanced(const void* list, uint32_t size, uint32_t count) {
  // Another thread waits here until the caller that began the draw has ended it.
  Guard lock(Lock());
  if (!gInstOpen) return;
  gInstOpen = false;
  GX_TRACE("GXHostCallDisplayListInstanced %u %u", size, count);
  if (list != nullptr && count != 0 && count <= Fill().instances.cap - Fill().instances.size) {
    InstBatch b;
    b.firstVert = Fill().instVerts.size, b.vertCount = 0;
    b.firstIdx = Fill().instIdx.size, b.triCount = 0;
    if (!ReadInstancedList(static_cast<const uint8_t*>(list), size, &b) || b.triCount == 0) {
      Fill().instVerts.size = b.firstVert;
      Fill().instIdx.size = b.firstIdx;
    } else {
      // The queue is drawn early when it grows long, as for single triangles.
      const uint64_t more = static_cast<uint64_t>(count) * b.triCount;
      const uint64_t queued = gxhost::raster::QueuedTriangles() + gxhost::raster::QueuedRunTriangles();
      if (queued + more >= kMaxQueuedTriangles && queued != 0) {
        // The batch's vertices stay: they are read past the flush, which keeps only its own.
        RawVertex* keep = static_cast<RawVertex*>(HostAlloc(sizeof(RawVertex) * b.vertCount));
        uint32_t* keepIdx = static_cast<uint32_t*>(HostAlloc(sizeof(uint32_t) * 3 * b.triCount));
        GXHostInstance* keepInst = static_cast<GXHostInstance*>(HostAlloc(sizeof(GXHostInstance) * count));
        std::memcpy(keep, Fill().instVerts.data + b.firstVert, sizeof(RawVertex) * b.vertCount);
        std::memcpy(keepIdx, Fill().instIdx.data + b.firstIdx, sizeof(uint32_t) * 3 * b.triCount);
        std::memcpy(keepInst, Fill().instances.data + Fill().instances.size, sizeof(GXHostInstance) * count);
        Fill().instVerts.size = b.firstVert, Fill().instIdx.size = b.firstIdx;
        FlushRaster();
        Fill().instVerts.Reserve(b.vertCount), Fill().instIdx.Reserve(3 * b.triCount),
            Fill().instances.Reserve(count);
        b.firstVert = 0, b.firstIdx = 0;
        std::memcpy(Fill().instVerts.data, keep, sizeof(RawVertex) * b.vertCount);
        std::memcpy(Fill().instIdx.data, keepIdx, sizeof(uint32_t) * 3 * b.triCount);
        std::memcpy(Fill().instances.data, keepInst, sizeof(GXHostInstance) * count);
        Fill().instVerts.size = b.vertCount, Fill().instIdx.size = 3 * b.triCount;
        HostFree(keep), HostFree(keepIdx), HostFree(keepInst);
      }
      b.at = gxhost::raster::QueuedTriangles();
      b.state = CurrentPixelState();
      TakeVState(&b.vs);
      const uint32_t m = g.currentMtx < 64 ? g.currentMtx : 0;
      std::memcpy(b.pos, g.posMtx[m], sizeof b.pos);
      const uint32_t n = m < 30 ? m : 0;
      std::memcpy(b.nrm, g.nrmMtx[n], sizeof b.nrm);
      b.firstInst = Fill().instances.size, b.instCount = count;
      b.firstJob = b.jobCount = 0;
      b.seq = Fill().runSeq++;
      Fill().instances.size += count;
      Fill().instTriangles += static_cast<uint32_t>(more);
      Fill().batches.Push(b);
    }
  }
  Lock().unlock();
}

// ---- Immediate primitives ------------------------------------------------------------------------------

namespace {

uint8_t gPrimOpcode = 0;
uint16_t gPrimCount = 0;

void Grow(uint32_t n) {
  uint32_t cap = g.primCap ? g.primCap : 4096;
  while (cap < g.primLen + n) cap *= 2;
  uint8_t* b = static_cast<uint8_t*>(HostAlloc(cap));
  if (g.primLen) std::memcpy(b, g.primBuf, g.primLen);
  HostFree(g.primBuf);
  g.primBuf = b;
  g.primCap = cap;
}

// Where the next n bytes of vertex data go: the display list being recorded or the primitive's
// buffer; null outside GXBegin ... GXEnd or when the list is full.
inline uint8_t* Room(uint32_t n) {
  if (!g.inBegin) return nullptr;
  if (g.dlRecording) {
    if (g.dlLen + n > g.dlSize) {
      g.dlOverflow = true;
      return nullptr;
    }
    uint8_t* p = g.dlBase + g.dlLen;
    g.dlLen += n;
    return p;
  }
  if (g.primLen + n > g.primCap) Grow(n);
  uint8_t* p = g.primBuf + g.primLen;
  g.primLen += n;
  return p;
}

inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

void Put8(uint8_t v) {
  if (uint8_t* p = Room(1)) *p = v;
}
void Put16(uint16_t v) {
  if (uint8_t* p = Room(2)) host::ByteWriter(p, 2).U16BE(v);
}
void Put32(uint32_t v) {
  if (uint8_t* p = Room(4)) host::ByteWriter(p, 4).U32BE(v);
}
void PutF(float f) { Put32(Bits(f)); }
// Several values of one call, written together.
void PutF3(float a, float b, float c) {
  if (uint8_t* p = Room(12)) {
    host::ByteWriter w(p, 12);
    w.F32BE(a), w.F32BE(b), w.F32BE(c);
  }
}
void PutF2(float a, float b) {
  if (uint8_t* p = Room(8)) {
    host::ByteWriter w(p, 8);
    w.F32BE(a), w.F32BE(b);
  }
}
void Put16x3(uint16_t a, uint16_t b, uint16_t c) {
  if (uint8_t* p = Room(6)) {
    host::ByteWriter w(p, 6);
    w.U16BE(a), w.U16BE(b), w.U16BE(c);
  }
}
void Put16x2(uint16_t a, uint16_t b) {
  if (uint8_t* p = Room(4)) {
    host::ByteWriter w(p, 4);
    w.U16BE(a), w.U16BE(b);
  }
}
void Put8x3(uint8_t a, uint8_t b, uint8_t c) {
  if (uint8_t* p = Room(3)) p[0] = a, p[1] = b, p[2] = c;
}

}  // namespace

void GXBegin(GXPrimitive type, GXVtxFmt fmt, uint16_t count) {
  Lock().lock();  // released by GXEnd: the vertex calls between belong to this caller
  GX_TRACE("GXBegin %u %u %u", type, fmt, count);
  if (g.inBegin) Lock().unlock();  // a GXBegin without its GXEnd: the earlier one is dropped
  gPrimOpcode = static_cast<uint8_t>((type & 0xF8) | (fmt & 7));
  gPrimCount = count;
  g.inBegin = true;
  g.primLen = 0;
  if (g.dlRecording) {
    Put8(gPrimOpcode);
    Put16(count);
  }
}

void GXEnd() {
  if (!g.inBegin) return;
  g.inBegin = false;
  if (!g.dlRecording) RunPrimitive(gPrimOpcode, gPrimCount, g.primBuf, g.primLen);
  Lock().unlock();
}

void GXMatrixIndex1x8(uint8_t index) { Put8(index); }
void GXPosition3f32(float x, float y, float z) { PutF3(x, y, z); }
void GXPosition2f32(float x, float y) { PutF2(x, y); }
void GXPosition3s16(int16_t x, int16_t y, int16_t z) {
  Put16x3(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
}
void GXPosition2s16(int16_t x, int16_t y) { Put16x2(static_cast<uint16_t>(x), static_cast<uint16_t>(y)); }
void GXPosition3u16(uint16_t x, uint16_t y, uint16_t z) { Put16x3(x, y, z); }
void GXPosition3s8(int8_t x, int8_t y, int8_t z) {
  Put8x3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(z));
}
void GXPosition3u8(uint8_t x, uint8_t y, uint8_t z) { Put8x3(x, y, z); }
void GXPosition1x8(uint8_t index) { Put8(index); }
void GXPosition1x16(uint16_t index) { Put16(index); }
void GXNormal3f32(float x, float y, float z) { PutF3(x, y, z); }
void GXNormal3s16(int16_t x, int16_t y, int16_t z) {
  Put16x3(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
}
void GXNormal3s8(int8_t x, int8_t y, int8_t z) {
  Put8x3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(z));
}
void GXNormal1x8(uint8_t index) { Put8(index); }
void GXNormal1x16(uint16_t index) { Put16(index); }
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Put32((uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8) | a);
}
void GXColor3u8(uint8_t r, uint8_t g, uint8_t b) { Put8x3(r, g, b); }
void GXColor1u32(uint32_t rgba) { Put32(rgba); }
void GXColor1u16(uint16_t c) { Put16(c); }
void GXColor1x8(uint8_t index) { Put8(index); }
void GXColor1x16(uint16_t index) { Put16(index); }
void GXTexCoord2f32(float s, float t) { PutF2(s, t); }
void GXTexCoord1f32(float s) { PutF(s); }
void GXTexCoord2s16(int16_t s, int16_t t) { Put16x2(static_cast<uint16_t>(s), static_cast<uint16_t>(t)); }
void GXTexCoord2u16(uint16_t s, uint16_t t) { Put16x2(s, t); }
void GXTexCoord2s8(int8_t s, int8_t t) { Put8(static_cast<uint8_t>(s)), Put8(static_cast<uint8_t>(t)); }
void GXTexCoord2u8(uint8_t s, uint8_t t) { Put8(s), Put8(t); }
void GXTexCoord1x8(uint8_t index) { Put8(index); }
void GXTexCoord1x16(uint16_t index) { Put16(index); }

// ---- Display lists -------------------------------------------------------------------------------------

void GXBeginDisplayList(void* list, uint32_t size) {
  Guard lock(Lock());
  GX_TRACE("GXBeginDisplayList %u", size);
  g.dlBase = static_cast<uint8_t*>(list);
  g.dlSize = list != nullptr ? size : 0;
  g.dlLen = 0;
  g.dlOverflow = false;
  g.dlRecording = true;
}

uint32_t GXEndDisplayList() {
  Guard lock(Lock());
  GX_TRACE("GXEndDisplayList");
  if (!g.dlRecording) return 0;
  g.dlRecording = false;
  while (!g.dlOverflow && (g.dlLen & 31) != 0) {
    if (g.dlLen >= g.dlSize) {
      g.dlOverflow = true;
      break;
    }
    g.dlBase[g.dlLen++] = 0;
  }
  return g.dlOverflow ? 0 : g.dlLen;
}

void GXCallDisplayList(const void* list, uint32_t size) {
  Guard lock(Lock());
  GX_TRACE("GXCallDisplayList %u", size);
  if (list == nullptr) return;
  const uint8_t* p = static_cast<const uint8_t*>(list);
  uint32_t at = 0;
  while (at < size) {
    const uint8_t op = p[at++];
    uint32_t skip = 0;
    if (op >= 0x80 && op < 0xC0) {
      if (size - at < 2) return;
      const uint16_t count = host::ByteReader(p + at, 2, host::Endian::kBig).U16();
      at += 2;
      const uint32_t used = RunPrimitive(op, count, p + at, size - at);
      if (used == UINT32_MAX) return;
      at += used;
      continue;
    }
    switch (op) {
      case 0x00:  // no-op
      case 0x48:  // invalidate the vertex cache
        break;
      case 0x08:  // command-processor register: address byte and value
        skip = 5;
        break;
      case 0x10: {  // transform-unit registers: count - 1 and address, then the values
        if (size - at < 4) return;
        skip = 4 + 4 * ((host::ByteReader(p + at, 4, host::Endian::kBig).U32() >> 16) + 1);
        break;
      }
      case 0x20:
      case 0x28:
      case 0x30:
      case 0x38:  // indexed transform-unit loads
      case 0x61:  // pixel-engine register
        skip = 4;
        break;
      case 0x40:  // a call from a list: the console does not nest lists
        skip = 8;
        break;
      default:
        return;  // not a command: the list is damaged from here
    }
    if (size - at < skip) return;
    at += skip;
  }
}
