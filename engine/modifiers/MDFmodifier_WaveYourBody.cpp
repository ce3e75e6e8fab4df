#include "engine/modifiers/MDFmodifier_WaveYourBody.h"

#include <cmath>

#include "engine/base/MATH.h"
#include "engine/base/MATHfloat.h"
#include "engine/base/MATHvector.h"
#include "engine/base/RandomManager.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/GEOobject.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Host: the time manager's time is taken at the frame's update (its summed frame steps), not read from
// the running clock mid-frame, so that a replayed run draws the same waves.
float Now() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? static_cast<float>(static_cast<double>(t->m_GameTimeUs) * 1e-6) : 0.0f;
}
float FrameStep() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? t->GetDT() : 0.0f;
}
float UnpausedTime() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? t->GetUnpausedFrameTime() : 0.0f;
}

float Clamp(float v, float a, float b) {
  const float lo = a < b ? a : b, hi = a < b ? b : a;
  return v < lo ? lo : (v > hi ? hi : v);
}

// value + (maximum - value) x factor x (0.5 + 0.5 noise), kept between the value and its maximum.
float FollowNoise(const MDF_WaveYourBody::Noisy& n, float t, float offset) {
  const float k = 0.5f + 0.5f * g_PerlinNoiseMaker.noise1(t * n.f_NoiseFrequency + offset);
  return Clamp(n.f_Value + (n.f_Max - n.f_Value) * n.f_NoiseFactor * k, n.f_Value, n.f_Max);
}

// The first position index an element's triangles name, or -1 without indices.
int64_t FirstVertex(const GEO_tdst_ElementIndexedTriangles_& e) {
  if (e.st_IndexBuffer.GetBlock() == nullptr || e.st_IndexBuffer.GetVertexCount() == 0) return -1;
  return e.st_IndexBuffer.GetPositionIndex(0);
}

// The vertices the element filter selects: from the first vertex of the element of that sub-material to
// the first vertex of the next element (the end for the last one). False when no element has it.
bool FilterRange(const GEO_tdst_Object_* g, int32_t filter, uint32_t count, uint32_t* first, uint32_t* last) {
  if (g->dst_Element == nullptr) return false;
  for (int32_t e = 0; e < g->l_NbElements; ++e) {
    if (g->dst_Element[e].l_MaterialId != filter) continue;
    const int64_t a = FirstVertex(g->dst_Element[e]);
    if (a < 0) return false;
    int64_t b = count;
    if (e + 1 < g->l_NbElements) {
      const int64_t n = FirstVertex(g->dst_Element[e + 1]);
      if (n >= 0) b = n;
    }
    // Host: a range that the indices do not order or that passes the vertices is kept inside them.
    *first = static_cast<uint32_t>(a < count ? a : count);
    *last = static_cast<uint32_t>(b < count ? b : count);
    if (*last < *first) *last = *first;
    return true;
  }
  return false;
}

}  // namespace

MDF_WaveYourBody::MDF_WaveYourBody(OBJ_tdst_GameObject_* owner, MDF_WaveYourBody* source)
    : MDF_Modifier(owner) {
  if (source != nullptr) st = source->st;
}

uint32_t MDF_WaveYourBody::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t v = r.U32();
  st.ul_Flags = r.U32();
  st.f_Phase = r.F32();
  if (v < 32) st.ul_Flags |= MDF_Cul_Wave_Distance;
  auto noisy = [&](Noisy* n) {
    n->f_Value = r.F32();
    if (v > 25) {
      n->f_Max = r.F32();
      n->f_NoiseFactor = r.F32();
      n->f_NoiseFrequency = r.F32();
    } else {
      n->f_Max = n->f_Value;
      n->f_NoiseFactor = 1.0f;
      n->f_NoiseFrequency = 1.0f;
    }
  };
  noisy(&st.st_Amplitude);
  noisy(&st.st_Frequency);
  noisy(&st.st_Speed);
  st.l_ElementFilter = r.S32();
  if (v <= 24) st.l_ElementFilter = -1;
  if (v > 26) {
    st.f_SpeedLimit = r.F32();
    st.st_LastPosition = {0.0f, 0.0f, 0.0f};
  }
  if (v > 27) {
    st.f_Smoothing = r.F32();
    st.f_PrevAmplitude = st.st_Amplitude.f_Value;
  }
  if (v > 28) {
    st.st_Ripple.ul_Unused = r.U32();
    st.st_Ripple.f_Amplitude = r.F32();
    st.st_Ripple.f_Duration = r.F32();
    st.st_Ripple.f_CenterX = r.F32();
    st.st_Ripple.f_CenterY = r.F32();
    st.st_Ripple.f_MaxRadius = r.F32();
    st.st_Ripple.f_RingWidth = r.F32();
    st.st_Ripple.f_WaveNumber = r.F32();
  }
  if (v >= 30) st.f_FilePhase = r.F32();
  if (v > 30) r.U32();
  st.b_Restart = true;
  return r.Result();
}

void MDF_WaveYourBody::Reinit() {
  st.f_StartTime = Now();
  st.f_CurAmplitude = st.f_PrevAmplitude = st.st_Amplitude.f_Value;
  st.f_CurFrequency = st.st_Frequency.f_Value;
  st.f_CurSpeed = st.st_Speed.f_Value;
  st.st_LastPosition = {0.0f, 0.0f, 0.0f};
  st.b_Restart = true;
  st.f_RandomPhase = RandomManager::Instance()->RandFloat(RandomManager::Local, 0.0f, kTwoPi);
}

namespace {

using Params = MDF_WaveYourBody::Params;

// 1 within 30 units of the camera, 0 from 55 on.
float DistanceWeight(const Params& st, const GDInterface* d, const MATH_tdst_Vector_& owner) {
  float a = 1.0f;
  if ((st.ul_Flags & MDF_Cul_Wave_Distance) != 0) {
    MATH_tdst_Vector_ to;
    MATH_SubVector(&to, &d->st_Camera.st_Matrix.T, &owner);
    a = Clamp((MATH_f_SqrNormVector(&to) - 3025.0f) / -2125.0f, 0.0f, 1.0f);
  }
  return a;
}

// This frame's amplitude, frequency and speed: their noise where the wave has it, the amplitude weighted.
void FollowValues(Params& st, float weight) {
  if ((st.ul_Flags & MDF_Cul_Wave_Noise) != 0) {
    const float t = UnpausedTime();
    st.f_CurAmplitude = FollowNoise(st.st_Amplitude, t, 0.0f);
    st.f_CurFrequency = FollowNoise(st.st_Frequency, t, 77.33f);
    st.f_CurSpeed = FollowNoise(st.st_Speed, t, 177.66f);
  } else {
    st.f_CurAmplitude = st.st_Amplitude.f_Value;
  }
  st.f_CurAmplitude *= weight;
}

void AdvanceRipple(Params& st, float now) {
  if (st.b_Restart) {
    st.f_StartTime = now;
    st.b_Restart = false;
  }
  // Fixed: a ripple duration of 0 divided by it; the ripple stands at its end.
  const float spent = now - st.f_StartTime;
  if (st.st_Ripple.f_Duration > 0.0f && spent < st.st_Ripple.f_Duration) {
    st.f_RippleProgress = spent / st.st_Ripple.f_Duration;
  } else {
    st.f_RippleProgress = 1.0f;
    st.f_StartTime = now;
  }
}

// The faster the owner moves towards the speed limit, the smaller the amplitude, smoothed over frames.
void LimitBySpeed(Params& st, const MATH_tdst_Vector_& owner) {
  MATH_tdst_Vector_ moved;
  MATH_SubVector(&moved, &owner, &st.st_LastPosition);
  const float step = FrameStep();
  const float limit = st.f_SpeedLimit;
  const float v = Clamp(MATH_f_NormVector(&moved) / (step != 0.0f ? step : 1.0f / 30.0f), 0.0f, limit);
  st.f_CurAmplitude =
      st.f_Smoothing * st.f_CurAmplitude * (limit - v) / limit + (1.0f - st.f_Smoothing) * st.f_PrevAmplitude;
  st.f_PrevAmplitude = st.f_CurAmplitude;
  st.st_LastPosition = owner;
}

// Each vertex of the range moved along the axis (0 x, 1 y, 2 z) by sines of its other coordinates, or
// circling around it.
void MoveAlongAxis(const Params& st, const GEO_VertexBuffer& in, GEO_VertexBuffer* out, uint32_t first,
                   uint32_t last, uint32_t axis) {
  const bool twoSines = (st.ul_Flags & MDF_Cul_Wave_TwoSines) != 0;
  const bool byAlpha = (st.ul_Flags & MDF_Cul_Wave_ColorAlpha) != 0 && in.GetNumColor() != 0;
  const bool invert = (st.ul_Flags & MDF_Cul_Wave_InvertAlpha) != 0;
  const float f = st.f_CurFrequency, phase = st.f_Phase;
  auto g = [f, phase](float u) { return fOptSin(u * f + phase); };
  auto c = [f, phase](float u) { return fOptCos(u * f + phase); };
  MATH_tdst_Vector_ p;
  for (uint32_t i = first; i < last; ++i) {
    in.GetPositionCmpr(i, &p);
    float w = st.f_CurAmplitude;
    if (byAlpha && i < in.GetNumColor()) {
      uint32_t colour = 0;
      in.GetColorCmpr(i, &colour);
      const float alpha = static_cast<float>(colour >> 24) / 256.0f;
      w *= invert ? 1.0f - alpha : alpha;
    }
    const MATH_tdst_Vector_ o = p;
    switch (axis) {
      case 0:
        if (twoSines) {
          p.x += w * g(o.y) + w * g(o.z);
        } else {
          p.y += w * g(o.x);
          p.z += w * c(o.x);
        }
        break;
      case 1:
        if (twoSines) {
          p.y += w * g(o.x) + w * g(o.z);
        } else {
          p.x += w * g(o.y);
          p.z += w * c(o.y);
        }
        break;
      default:
        if (twoSines) {
          p.z += w * g(o.y) + w * g(o.x);
        } else {
          p.x += w * g(o.z);
          p.y += w * c(o.z);
        }
        break;
    }
    out->SetPosition(i, p);
  }
}

// Each vertex of the range lifted by the ring that travels out from the ripple's centre.
void MoveByRipple(const Params& st, const GEO_VertexBuffer& in, GEO_VertexBuffer* out, uint32_t first,
                  uint32_t last) {
  const MDF_WaveYourBody::Ripple& rp = st.st_Ripple;
  const float r = st.f_RippleProgress * rp.f_MaxRadius;
  MATH_tdst_Vector_ p;
  for (uint32_t i = first; i < last; ++i) {
    in.GetPositionCmpr(i, &p);
    const float dx = p.x - rp.f_CenterX, dy = p.y - rp.f_CenterY;
    const float dist = std::sqrt(dx * dx + dy * dy);
    const float e = std::fabs(dist - r);
    // Fixed: a ring width of 0 divided by it; every vertex off the ring then moves fully.
    float k;
    if (e < rp.f_RingWidth)
      k = 0.0f;
    else if (e > 1.5f * rp.f_RingWidth || rp.f_RingWidth <= 0.0f)
      k = 1.0f;
    else
      k = 2.0f * e / rp.f_RingWidth - 2.0f;
    p.z += rp.f_Amplitude * std::cos(rp.f_WaveNumber * (r - dist)) * k;
    out->SetPosition(i, p);
  }
}

}  // namespace

void MDF_WaveYourBody::Apply(GEO_tdst_Object_* geometry) {
  if ((ul_Flags & MDF_C_Modifier_Paused) != 0) return;
  GDInterface* d = GDInterface::GetCurrent();
  if (d == nullptr) return;
  const MATH_tdst_Vector_ owner = pst_GO != nullptr && pst_GO->pst_GlobalMatrix != nullptr
                                      ? pst_GO->pst_GlobalMatrix->T
                                      : MATH_tdst_Vector_{};

  const float a = DistanceWeight(st, d, owner);
  if (a <= 0.0f) return;
  FollowValues(st, a);

  const float now = Now();
  st.f_Phase = 30.0f * st.f_CurSpeed * (now - st.f_StartTime) +
               ((st.ul_Flags & MDF_Cul_Wave_RandomPhase) != 0 ? st.f_RandomPhase : st.f_FilePhase);

  const bool ripple = (st.ul_Flags & MDF_Cul_Wave_Ripple) != 0;
  if (ripple) AdvanceRipple(st, now);
  if (st.f_SpeedLimit > 0.0f) LimitBySpeed(st, owner);

  const uint32_t axis = (st.ul_Flags & MDF_Cul_Wave_X) != 0   ? 0u
                        : (st.ul_Flags & MDF_Cul_Wave_Y) != 0 ? 1u
                        : (st.ul_Flags & MDF_Cul_Wave_Z) != 0 ? 2u
                                                              : 3u;
  // Nothing to move: the geometry draws its own positions.
  if (axis == 3 && !ripple) return;

  GEO_VertexBuffer* out = d->pst_ScratchVertexBuffer;
  if (geometry == nullptr || geometry->st_Id.i_Type != GRO_Geometric || out == nullptr) return;
  const GEO_VertexBuffer& in = geometry->st_VertexBuffer;
  const uint32_t count = in.GetNumPosition();
  if (count == 0) return;
  out->CreateWithoutConstColor(GEO_VertexBuffer::Usage_Default, count, 0, 0, 0, 0);
  if (out->GetNumPosition() != count) return;
  out->Lock();
  uint32_t first = 0, last = count;
  if (st.l_ElementFilter != -1 && !FilterRange(geometry, st.l_ElementFilter, count, &first, &last))
    first = last;
  // The vertices outside the range keep their own places.
  MATH_tdst_Vector_ p;
  if (first != 0 || last != count)
    for (uint32_t i = 0; i < count; ++i) {
      in.GetPositionCmpr(i, &p);
      out->SetPosition(i, p);
    }
  if (axis != 3) {
    MoveAlongAxis(st, in, out, first, last, axis);
    d->ul_ScratchVertexBufferInUse = 1;
  }
  if (ripple) {
    MoveByRipple(st, in, out, first, last);
    d->ul_ScratchVertexBufferInUse = 1;
  }
  out->Unlock();
}
