/*
 * Blends weighted vertex offsets over a copy of a mesh's positions and publishes that copy through
 * gpoMorphingVerticesBuffer. Load or the copying constructor fills the target and channel arrays,
 * which the modifier owns and Free releases. Apply moves the channel values by the timed cycles,
 * copies the mesh into st_Vertices, adds one or two neighbouring targets per active channel and
 * sets the global, which Unapply clears. The mesh itself is only read, so nothing in it has to be
 * restored. Both timed cycles run on the same f_Timer.
 */
#include "engine/modifiers/MDFmodifier_Morphing.h"

#include <cmath>
#include <new>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFstruct.h"
#include "graphics/kit/GEOobject.h"

GEO_VertexBuffer* gpoMorphingVerticesBuffer = nullptr;

namespace {

constexpr float kPi = 3.14159265359f;
// A channel's target list has room for at least this many targets (the morph keys write two).
constexpr uint32_t kMinListRoom = 4;
// The names of targets and channels: fixed fields, absent from pre-built binary streams, not kept.
constexpr uint32_t kNameLength = 64;

// The frame step, at most a thirtieth of a second (0.033 above 0.0333).
float CycleStep() {
  const CTimeManager* t = CTimeManager::GetInstance();
  // Without a time manager the step is 0 and the cycles stand still. A long frame of 0.1 s counts
  // as 0.033 s, so a hitch does not jump the cycle ahead.
  const float dt = t != nullptr ? t->GetDT() : 0.0f;
  return dt > 0.0333f ? 0.033f : dt;
}
float UnpausedTime() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? t->GetUnpausedFrameTime() : 0.0f;
}

void SkipName(MDF_Reader& r) {
  if (!LOA_detail::IsAbsent(LOA_eBinFlags_NotInBin)) r.Skip(kNameLength);
}

// Returns a zeroed list, or null when memory runs out. A count of 1 still gets room for 4 and a
// count of 6 gets 6, so the room can exceed the channel's ul_NbTargets.
uint32_t* NewList(uint32_t count) {
  const uint32_t room = count > kMinListRoom ? count : kMinListRoom;
  uint32_t* l = new (std::nothrow) uint32_t[room];
  if (l != nullptr)
    for (uint32_t i = 0; i < room; ++i) l[i] = 0;
  return l;
}

// Adds the target's offsets times the weight to the positions it lists (those inside the buffer).
void AddTarget(GEO_VertexBuffer* vb, const MDF_tdst_MorphTarget_& t, float weight) {
  // Reads back what the buffer holds now, so targets that share a vertex add up, as does an index
  // listed twice in one target.
  const uint32_t count = vb->GetNumPosition();
  MATH_tdst_Vector_ p;
  for (uint32_t k = 0; k < t.ul_NbVertices; ++k) {
    const uint32_t i = t.dul_Indices[k];
    if (i >= count) continue;
    vb->GetPositionCmpr(i, &p);
    const MATH_tdst_Vector_& o = t.dst_Offsets[k];
    if (weight == 1.0f) {
      p.x += o.x, p.y += o.y, p.z += o.z;
    } else {
      p.x += o.x * weight, p.y += o.y * weight, p.z += o.z * weight;
    }
    vb->SetPosition(i, p);
  }
}

}  // namespace

MDF_Morphing::MDF_Morphing(OBJ_tdst_GameObject_* owner, MDF_Morphing* source) : MDF_Modifier(owner) {
  if (source == nullptr) return;
  ul_Version = source->ul_Version;
  ul_NbVertices = source->ul_NbVertices;
  f_CyclePeriod = source->f_CyclePeriod;
  f_CycleOverlap = source->f_CycleOverlap;
  f_IntervalMin = source->f_IntervalMin;
  f_IntervalMax = source->f_IntervalMax;
  f_IntervalNoiseFrequency = source->f_IntervalNoiseFrequency;
  f_IntervalNoiseFactor = source->f_IntervalNoiseFactor;
  f_Timer = source->f_Timer;
  f_CurInterval = source->f_CurInterval;
  // A copy that fails halfway is dropped whole: the modifier stays valid with no channels, and
  // Apply then returns at once.
  if (!CopyArrays(*source)) Free();
}

MDF_Morphing::~MDF_Morphing() {
  // The global may still point at this modifier's own buffer, which dies with it.
  if (gpoMorphingVerticesBuffer == &st_Vertices) gpoMorphingVerticesBuffer = nullptr;
  Free();
}

// Copes with half-built arrays: the counts are set as soon as the outer arrays exist, and entries
// not reached hold null lists, which delete[] accepts. The reset at the end lets it run twice.
void MDF_Morphing::Free() {
  for (uint32_t i = 0; dst_Targets != nullptr && i < st_Morph.ul_NbTargets; ++i) {
    delete[] dst_Targets[i].dul_Indices;
    delete[] dst_Targets[i].dst_Offsets;
  }
  delete[] dst_Targets;
  dst_Targets = nullptr;
  for (uint32_t i = 0; st_Morph.pst_Channels != nullptr && i < st_Morph.ul_NbChannels; ++i)
    delete[] st_Morph.pst_Channels[i].pul_Targets;
  delete[] st_Morph.pst_Channels;
  st_Morph = {0, 0, nullptr};
}

// Expects empty arrays, since it overwrites the pointers without freeing them. On false the part
// already built stays in place for the caller to Free.
bool MDF_Morphing::CopyArrays(const MDF_Morphing& s) {
  const uint32_t targets = s.dst_Targets != nullptr ? s.st_Morph.ul_NbTargets : 0;
  const uint32_t channels = s.st_Morph.pst_Channels != nullptr ? s.st_Morph.ul_NbChannels : 0;
  if (targets != 0) {
    dst_Targets = new (std::nothrow) MDF_tdst_MorphTarget_[targets];
    if (dst_Targets == nullptr) return false;
    st_Morph.ul_NbTargets = targets;
    for (uint32_t i = 0; i < targets; ++i) {
      const MDF_tdst_MorphTarget_& from = s.dst_Targets[i];
      MDF_tdst_MorphTarget_& to = dst_Targets[i];
      const uint32_t n = from.ul_NbVertices;
      to.dul_Indices = new (std::nothrow) uint32_t[n > 0 ? n : 1];
      to.dst_Offsets = new (std::nothrow) MATH_tdst_Vector_[n > 0 ? n : 1];
      if (to.dul_Indices == nullptr || to.dst_Offsets == nullptr) return false;
      to.ul_NbVertices = n;
      for (uint32_t k = 0; k < n; ++k) {
        to.dul_Indices[k] = from.dul_Indices[k];
        to.dst_Offsets[k] = from.dst_Offsets[k];
      }
    }
  }
  if (channels != 0) {
    // The trailing () value-initialises the channels, so that Free meets null lists in those not
    // filled yet.
    st_Morph.pst_Channels = new (std::nothrow) EVE_tdst_MorphChannel_[channels]();
    if (st_Morph.pst_Channels == nullptr) return false;
    st_Morph.ul_NbChannels = channels;
    for (uint32_t i = 0; i < channels; ++i) {
      const EVE_tdst_MorphChannel_& from = s.st_Morph.pst_Channels[i];
      EVE_tdst_MorphChannel_& to = st_Morph.pst_Channels[i];
      to.f_Factor = from.f_Factor;
      to.f_Value = from.f_Value;
      const uint32_t n = from.pul_Targets != nullptr ? from.ul_NbTargets : 0;
      to.pul_Targets = NewList(n);
      if (to.pul_Targets == nullptr) return false;
      to.ul_NbTargets = n;
      for (uint32_t k = 0; k < n; ++k) to.pul_Targets[k] = from.pul_Targets[k];
    }
  }
  return true;
}

MDF_Morphing* MDF_Morphing::Get(OBJ_tdst_GameObject_* object) {
  return static_cast<MDF_Morphing*>(MDF_pst_GetByType(object, MDF_Cul_Type_Morphing, 1, 0));
}

// Refills the modifier from the stream, whose version decides which fields are there: the cycle
// fields from 2, the interval fields from 3, a block of 12 bytes per vertex, skipped here, from 4.
// Old arrays go first, so a reload does not leak them. After a failure the part already built
// stays until the next Load or the destructor frees it.
uint32_t MDF_Morphing::Load(char* cursor, const char* end) {
  Free();
  MDF_Reader r(cursor, end);
  ul_Version = r.U32();
  r.U32();
  ul_NbVertices = r.U32();
  if (ul_Version > 3 && r.Fits(ul_NbVertices, 12)) r.Skip(ul_NbVertices * 12u);
  const uint32_t targets = r.U32();
  const uint32_t channels = r.U32();
  // Cleared first, so that a stream too old to hold these fields leaves both cycles off instead of
  // keeping earlier values.
  f_CyclePeriod = f_CycleOverlap = 0.0f;
  f_IntervalMin = f_IntervalMax = f_IntervalNoiseFrequency = f_IntervalNoiseFactor = 0.0f;
  if (ul_Version >= 2) {
    f_CyclePeriod = r.F32();
    f_CycleOverlap = r.F32();
    if (ul_Version > 2) {
      f_IntervalMin = r.F32();
      f_IntervalMax = r.F32();
      f_IntervalNoiseFrequency = r.F32();
      f_IntervalNoiseFactor = r.F32();
    }
  }
  // Every target takes at least its count word, every channel its count, factor and value.
  if (!r.Fits(targets, 4) || !r.Fits(channels, 12)) return MDF_Cul_LoadFailed;
  if (targets != 0) {
    dst_Targets = new (std::nothrow) MDF_tdst_MorphTarget_[targets];
    if (dst_Targets == nullptr) return MDF_Cul_LoadFailed;
    st_Morph.ul_NbTargets = targets;
  }
  for (uint32_t i = 0; i < targets && r.Ok(); ++i) {
    MDF_tdst_MorphTarget_& t = dst_Targets[i];
    const uint32_t n = r.U32();
    SkipName(r);
    // 16 bytes per vertex: a 4-byte index and a 12-byte offset. Checked before allocating, so that
    // a corrupt count cannot ask for a huge array.
    if (!r.Fits(n, 16)) break;
    t.dul_Indices = new (std::nothrow) uint32_t[n > 0 ? n : 1];
    t.dst_Offsets = new (std::nothrow) MATH_tdst_Vector_[n > 0 ? n : 1];
    if (t.dul_Indices == nullptr || t.dst_Offsets == nullptr) return MDF_Cul_LoadFailed;
    // Set only once both arrays exist, so the count never promises entries that are not there. The
    // stream holds the whole index list first, then the offsets.
    t.ul_NbVertices = n;
    for (uint32_t k = 0; k < n; ++k) t.dul_Indices[k] = r.U32();
    for (uint32_t k = 0; k < n; ++k) r.Vec(&t.dst_Offsets[k]);
  }
  if (channels != 0 && r.Ok()) {
    st_Morph.pst_Channels = new (std::nothrow) EVE_tdst_MorphChannel_[channels]();
    if (st_Morph.pst_Channels == nullptr) return MDF_Cul_LoadFailed;
    st_Morph.ul_NbChannels = channels;
  }
  for (uint32_t i = 0; i < channels && r.Ok(); ++i) {
    EVE_tdst_MorphChannel_& c = st_Morph.pst_Channels[i];
    const uint32_t n = r.U32();
    c.f_Factor = r.F32();
    c.f_Value = r.F32();
    SkipName(r);
    if (!r.Fits(n, 4)) break;
    c.pul_Targets = NewList(n);
    if (c.pul_Targets == nullptr) return MDF_Cul_LoadFailed;
    c.ul_NbTargets = n;
    for (uint32_t k = 0; k < n; ++k) c.pul_Targets[k] = r.U32();
  }
  return r.Result();
}

void MDF_Morphing::Apply(GEO_tdst_Object_* geometry) {
  const uint32_t channels = st_Morph.pst_Channels != nullptr ? st_Morph.ul_NbChannels : 0;
  if (channels == 0 || ul_NbVertices == 0) return;
  EVE_tdst_MorphChannel_* ch = st_Morph.pst_Channels;

  // Automatic cycle: the channels rise one after the other in the first half period and fall one after
  // the other in the second. Fixed: an overlap of -1 divided by 0; the cycle is skipped then.
  const float s = f_CycleOverlap;
  if (f_CyclePeriod > 0.0f && s + 1.0f != 0.0f) {
    f_Timer += CycleStep();
    if (f_Timer > f_CyclePeriod) f_Timer -= f_CyclePeriod;
    const float n = static_cast<float>(channels);
    float w = f_Timer * 2.0f * n / f_CyclePeriod;
    // Eases from 0 at x = -s to 1 at x = 1. With s = 1, S(0) is 0.5, so a channel is half risen
    // when the one before it is full.
    auto S = [s](float x) { return 0.5f + 0.5f * std::sin(kPi * (x + s) / (s + 1.0f) - kPi / 2.0f); };
    // w runs from 0 to 2n over the period, one unit per channel. With 2 channels, a period of 4 s,
    // s = 0 and the timer at 1 s, w is 1: channel 0 is at 1 and channel 1 still at 0.
    if (w <= n) {
      for (uint32_t i = 0; i < channels; ++i, w -= 1.0f)
        ch[i].f_Value = w >= 1.0f ? 1.0f : (w <= -s ? 0.0f : S(w));
    } else {
      w -= n;
      for (uint32_t i = 0; i < channels && w > -s; ++i, w -= 1.0f)
        ch[i].f_Value = w >= 1.0f ? 0.0f : 1.0f - S(w);
      // When the last channel's fall nears its end, channel 0 already rises for the next period.
      // With s = 1 it reaches S(0) = 0.5 at the wrap, the value with which the rising half begins.
      if (channels >= 2 && w >= -s) ch[0].f_Value = S(w);
    }
  }

  // Tested after the cycle, so the channel values advance even when there is no mesh to deform.
  if (geometry == nullptr || geometry->st_Id.i_Type != GRO_Geometric) return;
  const GEO_VertexBuffer& in = geometry->st_VertexBuffer;
  // Host: the buffer holds every position of the geometry, whatever the payload's vertex count says, so
  // the draw never reads past it; targets move only the vertices it holds.
  const uint32_t count = in.GetNumPosition();
  if (count == 0) return;
  st_Vertices.CreateWithoutConstColor(GEO_VertexBuffer::Usage_Default, count, 0, 0, 0, 0);
  if (st_Vertices.GetNumPosition() != count) return;
  st_Vertices.Lock();
  MATH_tdst_Vector_ p;
  // Starts again from the mesh's own positions on every call, so offsets do not pile up from frame
  // to frame.
  for (uint32_t i = 0; i < count; ++i) {
    in.GetPositionCmpr(i, &p);
    st_Vertices.SetPosition(i, p);
  }

  const uint32_t targets = dst_Targets != nullptr ? st_Morph.ul_NbTargets : 0;
  for (uint32_t c = 0; c < channels; ++c) {
    EVE_tdst_MorphChannel_& k = ch[c];
    if (k.ul_NbTargets == 0 || k.pul_Targets == nullptr || k.f_Factor == 0.0f || k.f_Value == 0.0f) continue;
    const float listed = static_cast<float>(k.ul_NbTargets);
    if (c == 0 && f_IntervalMin > 0.0f) {
      f_Timer += CycleStep();
      if (f_CurInterval == 0.0f) f_CurInterval = f_IntervalMin;
      // Runs the value through the whole list once per interval: with 4 targets, an interval of 2
      // s and the timer at 0.5 s it is 1. Past the end the surplus time is kept and noise shifts
      // the next interval, held between the minimum and maximum.
      k.f_Value = listed * f_Timer / f_CurInterval;
      if (k.f_Value > listed) {
        f_Timer -= f_CurInterval;
        f_CurInterval += (f_IntervalMax - f_IntervalMin) *
                         g_PerlinNoiseMaker.noise1(UnpausedTime() * f_IntervalNoiseFrequency) *
                         f_IntervalNoiseFactor;
        if (f_CurInterval < f_IntervalMin) f_CurInterval = f_IntervalMin;
        if (f_CurInterval > f_IntervalMax) f_CurInterval = f_IntervalMax;
        k.f_Value -= listed;
      }
    }
    // The point on the list: between the last valid target before the value's integer part and the
    // first valid one at or after it.
    const float whole = std::trunc(k.f_Value);
    // j is the target being approached, n the valid one before it, and -1 means none. Entries that
    // name no existing target are passed over.
    int64_t j = -1, n = -1, lastValid = -1;
    for (uint32_t pos = 0; pos < k.ul_NbTargets; ++pos) {
      if (k.pul_Targets[pos] >= targets) continue;
      lastValid = pos;
      if (static_cast<float>(pos) >= whole) {
        j = pos;
        break;
      }
      n = pos;
    }
    if (lastValid < 0) continue;
    float o;
    // The value lies past the last valid target, which then counts in full. n is that same target
    // here, but the rest is 0, so it is not added twice.
    if (j < 0) {
      j = lastValid;
      o = 1.0f;
    } else {
      // With three valid targets and a value of 1.25, n is 0, j is 1 and o is 0.25: a quarter of
      // target 1 and three quarters of target 0. At 0.5 there is no n, so half of target 0 is
      // added to the plain mesh.
      o = (k.f_Value - static_cast<float>(n) - 1.0f) / static_cast<float>(j - n);
    }
    AddTarget(&st_Vertices, dst_Targets[k.pul_Targets[j]], o * k.f_Factor);
    const float rest = (1.0f - o) * k.f_Factor;
    if (n >= 0 && rest > 0.0f) AddTarget(&st_Vertices, dst_Targets[k.pul_Targets[n]], rest);
  }
  st_Vertices.Unlock();
  // Published last, once the buffer is filled and unlocked; the early returns above leave the
  // global as it was.
  gpoMorphingVerticesBuffer = &st_Vertices;
}

void MDF_Morphing::Unapply(GEO_tdst_Object_*) { gpoMorphingVerticesBuffer = nullptr; }
