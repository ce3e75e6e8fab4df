/*
 * Drives an object's matrix, a material's alphas and a particle generator from clocks and noise.
 * Each modifier is filled by Load or copied from a source, and then works in pairs of calls: Apply
 * writes the current value, and the Unapply that follows undoes it or moves the clocks on for the
 * next Apply. The scale modifier borrows the owner's matrix and gives the old scale back, while
 * the animated object rebuilds the matrix from a stored base on each Apply. Material results go
 * through the global MAT_gst_DrawState, so they must be cleared after the draw. Time comes from
 * the frame step, the unpaused game time, or GAO_GetDT, which scales the frame step by an object's
 * time factor.
 */
#include "engine/modifiers/MDFmodifier_AnimatedGAO.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/kit/MATDraw.h"

namespace {

constexpr uint32_t kKilled = 0x4000000u;
// Longest father walk; a longer one loops.
constexpr int kMaxFathers = 64;

float FrameTime() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? t->GetDT() : 0.0f;
}
float GameTime() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? t->GetUnpausedFrameTime() : 0.0f;
}
float Noise(float x) { return g_PerlinNoiseMaker.noise1(x); }
// 0.5 noise + 0.5: the noise as a blend factor.
float Blend(float x) { return 0.5f * Noise(x) + 0.5f; }

// x - period x trunc(x / period); a period that is not above 0 leaves x (host: the console divided by it).
float Wrap(float x, float period) { return period > 0.0f ? x - period * std::trunc(x / period) : x; }

// Yields null unless the hierarchy flag is set and both pointers on the way to the father exist,
// so callers can walk upwards and stop at null.
OBJ_tdst_GameObject_* Father(const OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr ||
      o->pst_Base->pst_Hierarchy == nullptr)
    return nullptr;
  return o->pst_Base->pst_Hierarchy->pst_Father;
}

void ComputeLocal(OBJ_tdst_GameObject_* o) {
  if (MDF_ShellHooks().pfn_ComputeLocalWhenHie != nullptr) MDF_ShellHooks().pfn_ComputeLocalWhenHie(o);
}

// A matrix without the scale type bit has its scale taken as 1 on each axis instead of being
// measured.
void ScaleOf(MATH_tdst_Vector_* s, const MATH_tdst_Matrix_* m) {
  if ((m->lType & MATH_Ci_Scale) != 0)
    MATH_GetScale(s, m);
  else
    *s = {1.0f, 1.0f, 1.0f};
}

// Asks the shell hook first and falls back on the object's current global matrix. In that case the
// result points at the live matrix that Apply overwrites, so callers copy it at once and do not
// keep the pointer.
const MATH_tdst_Matrix_* InitialMatrix(OBJ_tdst_GameObject_* o) {
  if (o == nullptr) return nullptr;
  if (MDF_ShellHooks().pfnp_GetInitialAbsoluteMatrix != nullptr)
    if (const MATH_tdst_Matrix_* m = MDF_ShellHooks().pfnp_GetInitialAbsoluteMatrix(o)) return m;
  return o->pst_GlobalMatrix;
}

}  // namespace

// Frame step as the object feels it: 0 while the engine is stopped, otherwise the frame time
// multiplied by a time factor. With a frame of 0.02 s and a factor of 0.5 the result is 0.01 s.
float GAO_GetDT(OBJ_tdst_GameObject_* object) {
  const int32_t* running = MDF_ShellHooks().pb_EngineRunning;
  if (object == nullptr || running == nullptr || *running == 0) return 0.0f;
  float factor = 1.0f;
  bool found = false;
  OBJ_tdst_GameObject_* o = object;
  // The search starts at the object itself and climbs, so the nearest animated object with
  // extended data decides and those above it are ignored.
  for (int depth = 0; o != nullptr && depth < kMaxFathers; ++depth, o = Father(o)) {
    if ((o->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0 && (o->ul_IdentityFlags & OBJ_IdFlag_Extended) != 0 &&
        o->pst_Extended != nullptr) {
      factor = o->pst_Extended->f_TimeFactor;
      found = true;
      break;
    }
  }
  // Without an animated object in the chain the direct father's factor wins over the object's own;
  // if neither has extended data the factor stays 1.
  if (!found) {
    OBJ_tdst_GameObject_* f = Father(object);
    if (f != nullptr && f->pst_Extended != nullptr)
      factor = f->pst_Extended->f_TimeFactor;
    else if (object->pst_Extended != nullptr)
      factor = object->pst_Extended->f_TimeFactor;
  }
  return FrameTime() * factor;
}

// ---- Animated scale ----

MDF_AnimatedScale::MDF_AnimatedScale(OBJ_tdst_GameObject_* owner, MDF_AnimatedScale* source)
    : MDF_Modifier(owner) {
  if (source != nullptr) {
    st_Min = source->st_Min;
    st_Max = source->st_Max;
    st_Speed = source->st_Speed;
  }
  ul_Flags |= MDF_C_Modifier_ObjectPass;
}

// The first word is read only to move the cursor past it; the vectors must follow in this order.
uint32_t MDF_AnimatedScale::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32();
  r.Vec(&st_Min);
  r.Vec(&st_Max);
  r.Vec(&st_Speed);
  return r.Result();
}

void MDF_AnimatedScale::Apply(GEO_tdst_Object_*) {
  if (pst_GO == nullptr || pst_GO->pst_GlobalMatrix == nullptr) return;
  MATH_tdst_Matrix_* m = pst_GO->pst_GlobalMatrix;
  const float t = GameTime();
  // Each axis adds its own offset to the noise position, so equal speeds do not give the three
  // axes the same value. With a minimum of 1 and a maximum of 3, noise 0 blends to 0.5 and gives a
  // scale of 2.
  st_Current.x = st_Min.x + (st_Max.x - st_Min.x) * Blend(t * st_Speed.x + 6.11f);
  st_Current.y = st_Min.y + (st_Max.y - st_Min.y) * Blend(t * st_Speed.y + 22.0f);
  st_Current.z = st_Min.z + (st_Max.z - st_Min.z) * Blend(t * st_Speed.z + 16.34f);
  // The old scale must be read before MATH_SetScale replaces it, because Unapply has no other
  // source for it.
  ScaleOf(&st_Saved, m);
  MATH_SetScale(m, &st_Current);
  ComputeLocal(pst_GO);
}

// Relies on the st_Saved of the preceding Apply, so the two calls have to stay paired around the
// object's pass.
void MDF_AnimatedScale::Unapply(GEO_tdst_Object_*) {
  if (pst_GO == nullptr || pst_GO->pst_GlobalMatrix == nullptr) return;
  MATH_SetScale(pst_GO->pst_GlobalMatrix, &st_Saved);
}

// ---- Animated material ----

MDF_AnimatedMaterial::MDF_AnimatedMaterial(OBJ_tdst_GameObject_* owner, MDF_AnimatedMaterial* source)
    : MDF_Modifier(owner) {
  // Copies the settings but not f_Clock, so the copy runs on a clock of its own.
  if (source != nullptr) {
    ul_AnimFlags = source->ul_AnimFlags;
    ul_Kind = source->ul_Kind;
    ul_Layer = source->ul_Layer;
    std::memcpy(aul_Loaded, source->aul_Loaded, sizeof aul_Loaded);
    std::memcpy(af_Values, source->af_Values, sizeof af_Values);
    std::memcpy(auc_Bytes, source->auc_Bytes, sizeof auc_Bytes);
    ul_Kind5Word = source->ul_Kind5Word;
    f_Kind5Float = source->f_Kind5Float;
    f_TotalDuration = source->f_TotalDuration;
    if (source->ul_NbRecords != 0 && source->df_Records != nullptr) {
      df_Records = new (std::nothrow) float[5ull * source->ul_NbRecords];
      // The count is taken over only once the array exists, so a failed allocation does not leave
      // a count that promises records. Each record is five floats.
      if (df_Records != nullptr) {
        ul_NbRecords = source->ul_NbRecords;
        std::memcpy(df_Records, source->df_Records, sizeof(float) * 5u * ul_NbRecords);
      }
    }
  }
  ul_Flags = 0;
}

MDF_AnimatedMaterial::~MDF_AnimatedMaterial() { delete[] df_Records; }

uint32_t MDF_AnimatedMaterial::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32();
  ul_AnimFlags = r.U32();
  ul_Kind = r.U32();
  ul_Layer = r.U32();
  // Fields added by later versions are read only when the record has them; reading one too many
  // would shift everything after it.
  aul_Loaded[0] = version >= 2 ? r.U32() : 0u;
  aul_Loaded[1] = version >= 3 ? r.U32() : 0u;
  // Each kind fills only some of the values, so the rest are cleared and a second Load cannot keep
  // numbers from an earlier kind.
  std::memset(af_Values, 0, sizeof af_Values);
  auto floats = [&](uint32_t from, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) af_Values[from + i] = r.F32();
  };
  switch (ul_Kind) {
    case 0:
      floats(0, 7);
      if (version >= 4) floats(7, 2);
      break;
    case 1:
      floats(0, 3);
      // The bytes lie between the groups of floats, so this order of reads is the record's layout
      // and cannot be regrouped.
      if (version >= 1) {
        auc_Bytes[0] = r.U8();
        floats(3, 3);
        auc_Bytes[1] = r.U8();
      }
      if (version >= 4) floats(6, 2);
      break;
    case 2:
      floats(0, 7);
      break;
    case 3:
      floats(0, 5);
      break;
    case 4:
      floats(0, 4);
      if (version >= 4) floats(4, 2);
      break;
    case 5: {
      ul_Kind5Word = r.U32();
      f_Kind5Float = r.F32();
      const uint32_t count = r.U32();
      // The old array is freed and its pointer and count cleared before any early exit, so neither
      // a repeated Load nor the destructor can free it twice.
      delete[] df_Records;
      df_Records = nullptr;
      ul_NbRecords = 0;
      f_TotalDuration = 0.0f;
      // Fixed: the count was taken as it stood; it must fit in the payload's bytes.
      if (!r.Fits(count, 20)) break;
      if (count != 0) {
        df_Records = new (std::nothrow) float[5ull * count];
        if (df_Records == nullptr) return MDF_Cul_LoadFailed;
        ul_NbRecords = count;
        for (uint32_t i = 0; i < 5u * count; ++i) df_Records[i] = r.F32();
        // The first float of each record is its duration: two records starting with 1.5 and 0.5
        // give a total of 2.
        for (uint32_t i = 0; i < count; ++i) f_TotalDuration += df_Records[5u * i];
      }
      break;
    }
    default:
      break;
  }
  ul_Flags &= ~MDF_C_Modifier_ObjectPass;
  return r.Result();
}

void MDF_AnimatedMaterial::Apply(GEO_tdst_Object_*) {
  if ((ul_Flags & MDF_C_Modifier_Paused) != 0) return;
  MAT_tdst_AnimatedMaterial_& state = MAT_gst_DrawState.st_AnimatedMaterial;
  const float dt = FrameTime();
  // Brings the clock back into the period when it is at 0, which counts as not started, or has run
  // past the end. With the phase flag it is taken from game time, so modifiers of equal period run
  // in step; without it the overshoot is kept, and a clock of 2.3 with a period of 2 becomes 0.3.
  auto wrap = [&](float period) {
    if (f_Clock == 0.0f || f_Clock > period)
      f_Clock = (ul_AnimFlags & MDF_Cul_AnimatedMaterial_Phase) != 0 ? Wrap(GameTime(), period)
                                                                     : Wrap(f_Clock, period);
  };
  switch (ul_Kind) {
    case 0:
    case 4:
      // The period sits at a different index in the two kinds: value 5 for kind 0 and value 3 for
      // kind 4.
      wrap(af_Values[ul_Kind == 0 ? 5 : 3]);
      state.ul_Flags |= 0x1;
      f_Clock += dt;
      break;
    case 1:
      state.ul_Flags |= 0x1;
      break;
    case 2: {
      const float v0 = af_Values[0], v1 = af_Values[1], v2 = af_Values[2];
      const float t1 = af_Values[3], t2 = af_Values[4], t3 = af_Values[5], period = af_Values[6];
      // The layer indexes auw_Alpha, so anything above 9 is refused. The negated comparison also
      // refuses a period that is not a number, which a plain "less than" would let through.
      if (ul_Layer > 9 || !(period >= dt)) break;
      wrap(period);
      float v;
      // Three ramps and a hold: 0 to v0 until t1, v0 to v1 until t2, v1 to v2 until t3, then v2 up
      // to the period. With v0 100, v1 200, t1 1 and t2 2, a clock of 1.5 gives 150. A branch is
      // reached only when its end time is above 0 and the clock has passed the start time or that
      // start is not above 0, so no divisor is 0.
      if (f_Clock < t1 && t1 > 0.0f)
        v = v0 * f_Clock / t1;
      else if (f_Clock < t2 && t2 > 0.0f)
        v = v0 + (v1 - v0) * (f_Clock - t1) / (t2 - t1);
      else if (f_Clock < t3 && t3 > 0.0f)
        v = v1 + (v2 - v1) * (f_Clock - t2) / (t3 - t2);
      else
        v = v2;
      // Only the low byte is kept, so a value of 256 wraps round to 0 and is not held at 255.
      state.auw_Alpha[ul_Layer] = static_cast<uint16_t>(MATH_l_FloatToInt(v) & 0xFF);
      state.ul_Flags |= 0x2;
      f_Clock += dt;
      break;
    }
    case 3: {
      if (ul_Layer > 9) break;
      const float v0 = af_Values[0], v1 = af_Values[1], scale = af_Values[2], offset = af_Values[3],
                  speed = af_Values[4];
      const float s = scale * Blend(GameTime() * speed + offset);
      const float base = static_cast<float>(MATH_l_FloatToInt(v0) & 0xFF);
      // Only the fraction of s is used, so a scale above 1 sweeps the range more than once. With
      // v0 50, v1 150 and s 1.25 the fraction 0.25 gives 75.
      state.auw_Alpha[ul_Layer] =
          static_cast<uint16_t>(MATH_l_FloatToInt(base + (s - std::floor(s)) * (v1 - v0)) & 0xFF);
      state.ul_Flags |= 0x2;
      break;
    }
    default:
      break;
  }
}

// The draw state is global, so whatever stays here would reach the next thing drawn with it. Apply
// stores at most 0xFF in an alpha, so 0xFFFF cannot be mistaken for one of its values.
void MDF_AnimatedMaterial::Unapply(GEO_tdst_Object_*) {
  MAT_tdst_AnimatedMaterial_& state = MAT_gst_DrawState.st_AnimatedMaterial;
  for (uint16_t& a : state.auw_Alpha) a = 0xFFFF;
  std::memset(state.af_Offset, 0, sizeof state.af_Offset);
  state.ul_Flags = 0;
}

// A clock of 0 makes the next Apply seed it again through its wrap step. Kinds 1 and 3 use no
// clock and have nothing to reset.
void MDF_AnimatedMaterial::Reinit() {
  if (ul_Kind == 0 || ul_Kind == 2 || ul_Kind == 4) f_Clock = 0.0f;
  if (ul_Kind == 5) af_Running[0] = af_Running[1] = 0.0f;
}

// ---- Animated particle firing ----

MDF_AnimatedPAG::MDF_AnimatedPAG(OBJ_tdst_GameObject_* owner, MDF_AnimatedPAG* source) : MDF_Modifier(owner) {
  if (source != nullptr) {
    ul_AnimFlags = source->ul_AnimFlags;
    f_DelayMin = source->f_DelayMin, f_DelayMax = source->f_DelayMax;
    f_ValueMin = source->f_ValueMin, f_ValueMax = source->f_ValueMax;
    f_PeriodMin = source->f_PeriodMin, f_PeriodMax = source->f_PeriodMax;
    pst_ParticleObject = source->pst_ParticleObject;
  }
  ul_Flags |= MDF_C_Modifier_ObjectPass;
}

uint32_t MDF_AnimatedPAG::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32();
  ul_AnimFlags = r.U32();
  f_DelayMin = r.F32(), f_DelayMax = r.F32();
  f_ValueMin = r.F32(), f_ValueMax = r.F32();
  f_PeriodMin = r.F32(), f_PeriodMax = r.F32();
  const uint32_t key = r.U32();
  // A truncated record is refused before the reference is made, so a key that was not fully read
  // is never handed over.
  if (!r.Ok()) return MDF_Cul_LoadFailed;
  MDF_MakeObjectRef(this, key, reinterpret_cast<uintptr_t*>(&pst_ParticleObject));
  return r.Result();
}

void MDF_AnimatedPAG::Apply(GEO_tdst_Object_*) {
  // This test uses the period already held, since a new one is drawn only further down. Reinit
  // supplies the first by setting f_PeriodMin; a period shorter than the frame does not fire.
  if (f_Period < FrameTime() || pst_ParticleObject == nullptr) return;
  PAG_tdst_Struct_* generator = PAG_pst_GetGameObjectParticleGenerator(pst_ParticleObject);
  if (generator == nullptr || (generator->ul_Flags & PAG_Flag_Budget) == 0) return;
  if (f_Clock == 0.0f || f_Clock > f_Period) {
    // One noise value serves all three draws, so the noisy settings rise and fall together: a
    // factor of 0.25 turns a delay range of 1 to 3 into 1.5 and a period range of 4 to 8 into 5.
    const float t = GameTime();
    const float f = Blend(t);
    f_Delay = (ul_AnimFlags & MDF_Cul_AnimatedPAG_NoisyDelay) != 0
                  ? f_DelayMin + (f_DelayMax - f_DelayMin) * f
                  : f_DelayMin;
    f_Value = (ul_AnimFlags & MDF_Cul_AnimatedPAG_NoisyValue) != 0
                  ? f_ValueMin + (f_ValueMax - f_ValueMin) * f
                  : f_ValueMin;
    f_Period = (ul_AnimFlags & MDF_Cul_AnimatedPAG_NoisyPeriod) != 0
                   ? f_PeriodMin + (f_PeriodMax - f_PeriodMin) * f
                   : f_PeriodMin;
    ul_Fired = 0;
    // The round is placed by game time and can begin partway through: at time 13 with a period of
    // 5 the clock starts at 3, and a delay of 2 then fires in this same call.
    f_Clock = f_Period > 0.0f ? t - f_Period * std::floor(t / f_Period) : 0.0f;
  }
  // ul_Fired limits the firing to one per round; without it each Apply after the delay would add
  // another generator.
  if (f_Clock > f_Delay && ul_Fired == 0) {
    ul_Fired = 1;
    const MATH_tdst_Vector_* at =
        pst_GO != nullptr && pst_GO->pst_GlobalMatrix != nullptr ? &pst_GO->pst_GlobalMatrix->T : nullptr;
    MATH_tdst_Vector_ origin = {0, 0, 0};
    l_LastGenerator = PAG_i_AddGenerator(generator, pst_ParticleObject, at != nullptr ? at : &origin, nullptr,
                                         nullptr, nullptr, nullptr, 0.0f);
  }
}

// The clock moves after Apply has used it, and it also moves when Apply returned early.
void MDF_AnimatedPAG::Unapply(GEO_tdst_Object_*) { f_Clock += FrameTime(); }

void MDF_AnimatedPAG::Reinit() {
  f_Delay = f_DelayMin;
  f_Value = f_ValueMin;
  f_Period = f_PeriodMin;
}

// ---- Animated object ----

namespace {

MDF_tdst_Channel_* NewChannel(uint32_t kind) {
  auto* c = new (std::nothrow) MDF_tdst_Channel_;
  if (c == nullptr) return nullptr;
  // Clears everything first, so an unknown kind comes back zeroed. The cases then set periods and
  // end times to 1, because 0 would leave the clock unwrapped and the ramp without a length.
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  switch (kind) {
    case MDF_Cul_Channel_Ramp:
      c->st_Ramp.f_T2 = c->st_Ramp.f_Period = c->st_Ramp.f_Unused = 1.0f;
      break;
    case MDF_Cul_Channel_RandomRamp: {
      MDF_tdst_ChannelRandomRamp_& r = c->st_RandomRamp;
      r.st_Ramp.f_T2 = r.st_Ramp.f_Period = r.st_Ramp.f_Unused = 1.0f;
      r.f_AMax = r.f_BMax = 1.0f;
      for (float& f : r.af_Unused) f = 1.0f;
      break;
    }
    case MDF_Cul_Channel_Noise:
      c->st_Noise = {0.0f, 1.0f, 1.0f, 1.0f};
      break;
    case MDF_Cul_Channel_Pendulum:
      c->st_Pendulum.f_CycleTime = 1.0f;
      c->st_Pendulum.st_Rope.Init();
      c->st_Pendulum.st_Rope.f_Amplitude = 1.0f;
      break;
    default:
      break;
  }
  return c;
}

// Wraps the channel's clock, then reads the ramp at that point. It does not advance the clock;
// MDF_AnimatedGAO::Unapply does that.
float RampValue(MDF_tdst_ChannelRamp_& r, uint32_t mask, bool checkPeriod, float dt) {
  if (checkPeriod && r.f_Period < dt) return 0.0f;
  // A negative speed runs the clock backwards, and one period is added to bring it back: -0.1 with
  // a period of 2 becomes 1.9.
  if (r.f_Clock < 0.0f) r.f_Clock += r.f_Period;
  if (r.f_Clock == 0.0f || r.f_Clock > r.f_Period)
    r.f_Clock = (mask & MDF_Cul_AnimatedGAO_GameTime) != 0 ? Wrap(GameTime(), r.f_Period)
                                                           : Wrap(r.f_Clock, r.f_Period);
  const float c = r.f_Clock, a = r.f_A, b = r.f_B, t1 = r.f_T1, t2 = r.f_T2;
  // Host: a ramp ending at 0 divided by zero; it stays at A.
  if (t2 == 0.0f) return a;
  if (r.ul_PingPong == 0) {
    if (c < t1) return a;
    if (c > t2) return b;
    // The share of the way is clock over T2, counted from 0: with A 0, B 10 and T2 4, a clock of 2
    // gives 5.
    return a + (b - a) * c / t2;
  }
  if (c < t1 || c > t2) return a;
  // Ping-pong reaches B at half of T2 and is back at A at T2. With A 0, B 10 and T2 4, clocks of
  // 1, 2 and 3 give 5, 10 and 5.
  const float half = t2 * 0.5f;
  return c < half ? a + (b - a) * 2.0f * c / t2 : b + (a - b) * (c - half) / half;
}

}  // namespace

// Gives the channel's value for this frame, or 0 for a missing channel or an index out of range.
// Ramp clocks are not stepped here, but the pendulum's rope is, so a second call in the same frame
// would move the pendulum again.
float GAO_ModifierAnimatedGAO_GetValue(MDF_AnimatedGAO* m, MDF_tdst_Channel_* channel, uint32_t index) {
  if (m == nullptr || channel == nullptr || index >= MDF_Cl_AnimatedGAO_NbChannels) return 0.0f;
  const float dt = GAO_GetDT(m->pst_GO) * m->f_Speed;
  const float t = GameTime();
  switch (m->aul_Kind[index]) {
    case MDF_Cul_Channel_RandomRamp: {
      MDF_tdst_ChannelRandomRamp_& r = channel->st_RandomRamp;
      if (r.st_Ramp.f_Period < dt) return 0.0f;
      if (r.st_Ramp.f_Clock < 0.0f) r.st_Ramp.f_Clock += r.st_Ramp.f_Period;
      // Has to run before RampValue, which wraps the clock and so removes the sign that a new
      // round began. The offsets 177 and 354 read the noise at distant places, so T1, B and A do
      // not follow one another.
      if (r.st_Ramp.f_Clock == 0.0f || r.st_Ramp.f_Clock > r.st_Ramp.f_Period) {
        r.st_Ramp.f_T1 = r.f_T1Min + (r.f_T1Max - r.f_T1Min) * Blend(t);
        r.st_Ramp.f_B = r.f_BMin + (r.f_BMax - r.f_BMin) * Blend(t + 177.0f);
        r.st_Ramp.f_A = r.f_AMin + (r.f_AMax - r.f_AMin) * Blend(t + 354.0f);
      }
      return RampValue(r.st_Ramp, m->ul_Mask, false, dt);
    }
    case MDF_Cul_Channel_Ramp:
      return RampValue(channel->st_Ramp, m->ul_Mask, true, dt);
    case MDF_Cul_Channel_Noise: {
      const MDF_tdst_ChannelNoise_& n = channel->st_Noise;
      const float frame = FrameTime();
      // Dividing the object's step by the frame time leaves its bare time factor: 0.01 over 0.02
      // gives 0.5. A frame time of 0 would divide by zero, so the factor is then 1.
      const float k = frame != 0.0f ? GAO_GetDT(m->pst_GO) / frame : 1.0f;
      const float x = 6.11f * static_cast<float>(index) + t * n.f_Speed * m->f_Speed * k;
      float v = n.f_A + (n.f_B - n.f_A) * n.f_Scale * Blend(x);
      // A scale above 1 can push the value past B, hence the limits. They expect A not to exceed
      // B; with A above B the second test turns any value into A.
      if (v > n.f_B) v = n.f_B;
      if (v < n.f_A) v = n.f_A;
      return v;
    }
    case MDF_Cul_Channel_Pendulum: {
      MDF_tdst_ChannelPendulum_& p = channel->st_Pendulum;
      if (p.f_CycleTime < dt) return 0.0f;
      p.st_Rope.Apply((m->ul_Mask & MDF_Cul_AnimatedGAO_GameTime) != 0 ? -std::fabs(p.f_PhaseOffset)
                                                                       : std::fabs(dt));
      return p.st_Rope.f_Value;
    }
    default:
      return 0.0f;
  }
}

// The copy gets channels of its own, because each destructor deletes the ones it holds. They are
// copied byte for byte, running clocks included. The source's base matrix is not taken over; Load,
// Refresh or Reinit has to set one before Apply gives a useful placement.
MDF_AnimatedGAO::MDF_AnimatedGAO(OBJ_tdst_GameObject_* owner, MDF_AnimatedGAO* source) : MDF_Modifier(owner) {
  MATH_SetIdentityMatrix(&st_Base);
  if (source != nullptr) {
    ul_Mask = source->ul_Mask;
    pst_Reference = source->pst_Reference;
    st_Vector = source->st_Vector;
    f_Speed = source->f_Speed;
    for (uint32_t i = 0; i < MDF_Cl_AnimatedGAO_NbChannels; ++i) {
      aul_Kind[i] = source->aul_Kind[i];
      if (source->apst_Channel[i] == nullptr) continue;
      apst_Channel[i] = new (std::nothrow) MDF_tdst_Channel_;
      if (apst_Channel[i] != nullptr)
        std::memcpy(static_cast<void*>(apst_Channel[i]), source->apst_Channel[i], sizeof(MDF_tdst_Channel_));
    }
  }
  ul_Flags |= MDF_C_Modifier_ObjectPass;
}

// Puts the owner back where the animation found it. Without the b_BaseSet test an owner whose base
// was never fetched would be overwritten with the identity matrix.
MDF_AnimatedGAO::~MDF_AnimatedGAO() {
  if (b_BaseSet && pst_GO != nullptr && pst_GO->pst_GlobalMatrix != nullptr)
    MATH_CopyMatrix(pst_GO->pst_GlobalMatrix, &st_Base);
  for (MDF_tdst_Channel_*& c : apst_Channel) {
    delete c;
    c = nullptr;
  }
}

uint32_t MDF_AnimatedGAO::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32();
  ul_Mask = r.U32();
  uint32_t reference = 0;
  if (version > 1) {
    reference = r.U32();
    r.Vec(&st_Vector);
  }
  f_Speed = version >= 3 ? r.F32() : 1.0f;
  for (uint32_t i = 0; i < MDF_Cl_AnimatedGAO_NbChannels && r.Ok(); ++i) {
    // Only channels whose mask bit is set have a payload, stored in index order, so a skipped
    // channel must not consume any bytes.
    if ((ul_Mask & MDF_ul_AnimatedGAO_ChannelBit(i)) == 0) continue;
    const uint32_t kind = r.U32();
    // A kind this reader does not know has a payload of unknown length: the record cannot be read.
    if (kind > MDF_Cul_Channel_Pendulum) return MDF_Cul_LoadFailed;
    delete apst_Channel[i];
    apst_Channel[i] = NewChannel(kind);
    aul_Kind[i] = kind;
    MDF_tdst_Channel_* c = apst_Channel[i];
    if (c == nullptr) return MDF_Cul_LoadFailed;
    // Wipes the defaults of NewChannel, as the record brings its own values. Fields it does not
    // bring, such as a ramp's clock, start at 0, which makes the first evaluation seed the clock.
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    switch (kind) {
      case MDF_Cul_Channel_Ramp: {
        MDF_tdst_ChannelRamp_& p = c->st_Ramp;
        p.f_A = r.F32(), p.f_B = r.F32(), p.f_T1 = r.F32(), p.f_T2 = r.F32(), p.f_Period = r.F32(),
        p.f_Unused = r.F32();
        p.ul_PingPong = r.U32();
        break;
      }
      case MDF_Cul_Channel_RandomRamp: {
        MDF_tdst_ChannelRandomRamp_& p = c->st_RandomRamp;
        p.f_AMin = r.F32(), p.f_AMax = r.F32(), p.f_BMin = r.F32(), p.f_BMax = r.F32();
        p.f_T1Min = r.F32(), p.f_T1Max = r.F32();
        p.st_Ramp.f_T2 = r.F32(), p.st_Ramp.f_Period = r.F32();
        p.st_Ramp.f_Unused = r.F32(), p.af_Unused[0] = r.F32();
        p.st_Ramp.ul_PingPong = r.U32();
        break;
      }
      case MDF_Cul_Channel_Noise: {
        MDF_tdst_ChannelNoise_& p = c->st_Noise;
        p.f_A = r.F32(), p.f_B = r.F32(), p.f_Scale = r.F32(), p.f_Speed = r.F32();
        break;
      }
      default: {
        MDF_tdst_ChannelPendulum_& p = c->st_Pendulum;
        p.st_Rope.Init();
        p.st_Rope.f_Amplitude = r.F32();
        // The record holds the amplitude in radians and the rope also wants it in degrees: 0.5
        // becomes about 28.65.
        p.st_Rope.f_AmplitudeDeg = p.st_Rope.f_Amplitude * (180.0f / 3.14159265f);
        p.f_CycleTime = r.F32();
        p.f_PhaseOffset = version >= 1 ? r.F32() : 0.0f;
        p.ul_QuarterCycle = r.U32();
        break;
      }
    }
  }
  if (!r.Ok()) return MDF_Cul_LoadFailed;
  MDF_MakeObjectRef(this, reference, reinterpret_cast<uintptr_t*>(&pst_Reference));
  // The reference is only named now, so it is not resolved: the base is the owner's initial matrix.
  if ((ul_Mask & MDF_Cul_AnimatedGAO_BaseFromReference) != 0 && pst_Reference != nullptr &&
      pst_Reference->pst_GlobalMatrix != nullptr)
    MATH_CopyMatrix(&st_Base, pst_Reference->pst_GlobalMatrix);
  else if (const MATH_tdst_Matrix_* m = InitialMatrix(pst_GO))
    MATH_CopyMatrix(&st_Base, m);
  b_BaseSet = pst_GO != nullptr;
  ul_Flags |= MDF_C_Modifier_ObjectPass;
  return r.Result();
}

// Creates channels that are still missing, with the defaults of their kind, and leaves existing
// ones alone. The base is fetched again only for an owner that carries the initial matrix flag.
void MDF_AnimatedGAO::Refresh() {
  for (uint32_t i = 0; i < MDF_Cl_AnimatedGAO_NbChannels; ++i)
    if (apst_Channel[i] == nullptr) apst_Channel[i] = NewChannel(aul_Kind[i]);
  if (pst_GO != nullptr && (pst_GO->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) != 0)
    if (const MATH_tdst_Matrix_* m = InitialMatrix(pst_GO)) {
      MATH_CopyMatrix(&st_Base, m);
      b_BaseSet = true;
    }
}

void MDF_AnimatedGAO::Reinit() {
  // Comes first so that channels enabled since the last call exist before the loop below resets
  // them.
  Refresh();
  if (const MATH_tdst_Matrix_* m = InitialMatrix(pst_GO)) {
    MATH_CopyMatrix(&st_Base, m);
    b_BaseSet = true;
  }
  const float dt = GAO_GetDT(pst_GO);
  for (uint32_t i = 0; i < MDF_Cl_AnimatedGAO_NbChannels; ++i) {
    if ((ul_Mask & MDF_ul_AnimatedGAO_ChannelBit(i)) == 0 || apst_Channel[i] == nullptr) continue;
    // A clock of 0 counts as not started, so the next evaluation places the ramp anew.
    if (aul_Kind[i] == MDF_Cul_Channel_Ramp) apst_Channel[i]->st_Ramp.f_Clock = 0.0f;
    if (aul_Kind[i] == MDF_Cul_Channel_Pendulum) {
      MDF_tdst_ChannelPendulum_& p = apst_Channel[i]->st_Pendulum;
      if (!(p.f_CycleTime >= dt)) continue;
      p.st_Rope.ReInit();
      // The rope is started with a quarter or a half of the cycle: a cycle of 2 gives 0.5 with the
      // quarter setting and 1 without it.
      p.st_Rope.Start(1.0f, 0.0f, 0.0f, p.f_CycleTime * (p.ul_QuarterCycle != 0 ? 0.25f : 0.5f));
    }
  }
}

void MDF_AnimatedGAO::Apply(GEO_tdst_Object_*) {
  OBJ_tdst_GameObject_* o = pst_GO;
  if (o == nullptr || o->pst_GlobalMatrix == nullptr || (o->ul_StatusAndControlFlags & kKilled) != 0) return;
  MATH_tdst_Matrix_* m = o->pst_GlobalMatrix;
  // Starting from the base each time keeps the offsets from piling up from frame to frame.
  // Anything else written to the owner's matrix since the last Apply is lost here.
  MATH_CopyMatrix(m, &st_Base);
  float v[MDF_Cl_AnimatedGAO_NbChannels] = {};
  bool on[MDF_Cl_AnimatedGAO_NbChannels] = {};
  for (uint32_t i = 0; i < MDF_Cl_AnimatedGAO_NbChannels; ++i) {
    on[i] = (ul_Mask & MDF_ul_AnimatedGAO_ChannelBit(i)) != 0;
    if (on[i]) v[i] = GAO_ModifierAnimatedGAO_GetValue(this, apst_Channel[i], i);
  }
  // The enabled angles are gathered in one matrix in the order X, Y, Z and then combined with the
  // base. Matrix products depend on their order, so swapping the steps changes the pose.
  if ((ul_Mask & MDF_Cul_AnimatedGAO_Rotation) != 0) {
    MATH_tdst_Matrix_ r, axis, turned;
    MATH_SetIdentityMatrix(&r);
    if (on[0]) MATH_MakeRotationMatrix_XAxis(&r, v[0], true);
    if (on[1]) {
      MATH_MakeRotationMatrix_YAxis(&axis, v[1], true);
      // The product goes to a third matrix and is copied back, because r is one of the factors and
      // must not be overwritten while it is being read.
      MATH_MulMatrixMatrix(&turned, &axis, &r);
      MATH_CopyMatrix(&r, &turned);
    }
    if (on[2]) {
      MATH_MakeRotationMatrix_ZAxis(&axis, v[2], true);
      MATH_MulMatrixMatrix(&turned, &axis, &r);
      MATH_CopyMatrix(&r, &turned);
    }
    MATH_tdst_Matrix_ base = st_Base;
    MATH_MulMatrixMatrix(m, &r, &base);
  }
  if ((ul_Mask & MDF_Cul_AnimatedGAO_Translation) != 0) {
    const float x = on[3] ? v[3] : 0.0f, y = on[4] ? v[4] : 0.0f, z = on[5] ? v[5] : 0.0f;
    const MATH_tdst_Matrix_& b = st_Base;
    m->T.x = b.T.x + x * b.I.x + y * b.J.x + z * b.K.x;
    m->T.y = b.T.y + x * b.I.y + y * b.J.y + z * b.K.y;
    m->T.z = b.T.z + x * b.I.z + y * b.J.z + z * b.K.z;
    m->lType |= MATH_Ci_Translation;
  }
  // Stands after the rotation because that product rewrites the matrix. Channels multiply the base
  // scale, so a base of 2 and a value of 1.5 give 3, and an axis without a channel keeps its base
  // scale.
  if ((ul_Mask & MDF_Cul_AnimatedGAO_Scale) != 0) {
    MATH_tdst_Vector_ s;
    ScaleOf(&s, &st_Base);
    if (on[6]) s.x *= v[6];
    if (on[7]) s.y *= v[7];
    if (on[8]) s.z *= v[8];
    MATH_SetScale(m, &s);
  }
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Base) != 0 && (o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0) {
    OBJ_tdst_GameObject_* father = Father(o);
    if (father != nullptr && father->pst_GlobalMatrix != nullptr) {
      // Both factors are copied first, since m is a factor as well as the destination.
      MATH_tdst_Matrix_ own = *m, fm = *father->pst_GlobalMatrix;
      MATH_MulMatrixMatrix(m, &own, &fm);
    }
  }
  ComputeLocal(o);
}

// Leaves the matrix as it is, since the next Apply starts from the base again, and only moves the
// ramp clocks by the object's step times f_Speed. Noise channels follow game time and pendulums
// were stepped during evaluation, so neither is touched.
void MDF_AnimatedGAO::Unapply(GEO_tdst_Object_*) {
  if (pst_GO == nullptr || (pst_GO->ul_StatusAndControlFlags & kKilled) != 0) return;
  const float step = GAO_GetDT(pst_GO) * f_Speed;
  for (uint32_t i = 0; i < MDF_Cl_AnimatedGAO_NbChannels; ++i) {
    if ((ul_Mask & MDF_ul_AnimatedGAO_ChannelBit(i)) == 0 || apst_Channel[i] == nullptr) continue;
    if (aul_Kind[i] == MDF_Cul_Channel_Ramp) apst_Channel[i]->st_Ramp.f_Clock += step;
    if (aul_Kind[i] == MDF_Cul_Channel_RandomRamp) apst_Channel[i]->st_RandomRamp.st_Ramp.f_Clock += step;
  }
}
