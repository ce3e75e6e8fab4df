/*
 * Blows wind from source objects onto other objects. A source's Update turns game time into a
 * strength and direction through the wave and noise functions, and ComputeAttenuatedWindVector
 * fades the result with distance. An object reads its wind through the manager, either from one
 * fixed source or from up to two that a gradual scan of the registered sources has found. The
 * current winds hold counted references to their sources, while the manager's table holds plain
 * pointers, so a source takes itself out of the table when it is destroyed.
 */
#include "engine/physics/WIND.h"
#include "platform/host/hook_table.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/base/LOAref.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/DYN.h"
#include "framework/MEMdyn.h"
#include "platform/host/bytes.h"

namespace {

host::HookTable<WIND_tdst_Hooks_> g_hooksTable("wind");
// The table in force, or one whose slots are all empty.
const WIND_tdst_Hooks_& Hooks() { return g_hooksTable.InForce(); }

// Unsigned arithmetic lets the products wrap without undefined behaviour, and the mask leaves 31
// bits. The same number always gives the same hash, so the noise needs no stored state.
uint32_t Hash(int32_t n) {
  uint32_t x = static_cast<uint32_t>(n);
  x ^= x << 13;
  return (x * (x * x * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
}

float Length(const MATH_tdst_Vector_& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
bool IsNull(const MATH_tdst_Vector_& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The world centre of the object's bounding volume: a box's middle, a sphere's or cylinder's centre.
MATH_tdst_Vector_ Centre(const OBJ_tdst_GameObject_* o, float* radius, int* kind) {
  // The caller must have checked the bounding volume and the matrix for null.
  const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
  uint32_t w;
  // Two bit patterns in this field mark a sphere or cylinder. Both are NaN as floats and would
  // never compare equal, hence the test on the raw bits. For these shapes st_GMin holds the local
  // centre and st_GMax.x the radius.
  std::memcpy(&w, &bv->st_GMax.z, 4);
  MATH_tdst_Vector_ c;
  if (w == 0xFFFFFFFFu || w == 0xFFFFFFFEu) {
    MATH_TransformVertex(&c, o->pst_GlobalMatrix, &bv->st_GMin);
    *radius = bv->st_GMax.x;
    *kind = 1;
    return c;
  }
  // A box is only shifted by the object's position; the rotation is not applied to it.
  const MATH_tdst_Vector_& t = o->pst_GlobalMatrix->T;
  *radius = 0.0f;
  *kind = 0;
  return {t.x + 0.5f * (bv->st_GMin.x + bv->st_GMax.x), t.y + 0.5f * (bv->st_GMin.y + bv->st_GMax.y),
          t.z + 0.5f * (bv->st_GMin.z + bv->st_GMax.z)};
}

}  // namespace

void WIND_SetHooks(const WIND_tdst_Hooks_* hooks) { g_hooksTable.Install(hooks); }
const WIND_tdst_Hooks_* WIND_pst_GetHooks() { return g_hooksTable.Get(); }

// ---- Noise ------------------------------------------------------------------------------------------------

float PseudoRandom(int32_t n) { return static_cast<float>(Hash(n) / 2147483648.0); }
// The same hash mapped to the range -1 to 1; n = 0 gives about -0.282.
float Noise1D(int32_t n) { return static_cast<float>(1.0 - Hash(n) / 1073741824.0); }
float SmoothedNoise1D(int32_t n) {
  // The neighbours are found in unsigned arithmetic, so the ends of the 32-bit range wrap instead
  // of overflowing.
  return Noise1D(static_cast<int32_t>(static_cast<uint32_t>(n) - 1u)) / 4.0f + Noise1D(n) / 2.0f +
         Noise1D(static_cast<int32_t>(static_cast<uint32_t>(n) + 1u)) / 4.0f;
}
float InterpolatedNoise1D(float x) {
  // Host: x beyond the 32-bit range is held at its edge, so that the truncation stays defined.
  const float held = std::fmax(-2147483520.0f, std::fmin(2147483520.0f, std::isnan(x) ? 0.0f : x));
  int32_t i = static_cast<int32_t>(held);
  // The cast truncates towards zero, so negative values step down once more: -1.5 becomes -1, then
  // -2, with a fraction of 0.5.
  if (held < 0.0f) i = static_cast<int32_t>(static_cast<uint32_t>(i) - 1u);
  const float f = held - static_cast<float>(i);
  return SmoothedNoise1D(i) * (1.0f - f) + SmoothedNoise1D(static_cast<int32_t>(static_cast<uint32_t>(i) + 1u)) * f;
}

// A wave between 0 and 1 that rises over even cycles of x and falls over odd ones, so a full
// period takes 2. b bends the curve, c jitters the cycle lengths and e the heights. With all three
// 0, x = 0.25 gives 0.15625 and x = 1.25 gives 0.84375.
float Swave(float x, float b, float c, float e) {
  const float held = std::fmax(-2147483520.0f, std::fmin(2147483520.0f, std::isnan(x) ? 0.0f : x));
  const float fl = std::floor(held);
  // Cycle numbers wrap at 32 bits, as the hashes they feed do.
  auto step = [](int32_t k, int32_t by) { return static_cast<int32_t>(static_cast<uint32_t>(k) + static_cast<uint32_t>(by)); };
  int32_t i = static_cast<int32_t>(fl), j = step(i, 1);
  float f = held - fl;
  auto r17 = [](int32_t k) { return PseudoRandom(static_cast<int32_t>(static_cast<uint32_t>(k) * 17u)); };
  auto r97 = [](int32_t k) { return PseudoRandom(static_cast<int32_t>(static_cast<uint32_t>(k) * 97u)); };
  if (c != 0.0f) {
    // Each cycle boundary is moved by up to half of c. The offset depends on the boundary's number
    // alone, so two neighbouring cycles agree on where they meet.
    float s = c * (r17(i) - 0.5f), w = 1.0f + c * (r17(j) - 0.5f);
    // The point lies before the moved start and belongs to the previous cycle. With s = 0.2, f =
    // 0.1 becomes 1.1 in a cycle that ends at 1.2.
    if (f < s) {
      f += 1.0f;
      i = step(i, -1);
      j = step(j, -1);
      w = s + 1.0f;
      s = c * (r17(i) - 0.5f);
    } else if (f > w) {
      f -= 1.0f;
      i = step(i, 1);
      j = step(j, 1);
      s = w - 1.0f;
      w = 1.0f + c * (r17(j) - 0.5f);
    }
    // Host: a jitter so large that the cycle has no length gives its start.
    f = w != s ? (f - s) / (w - s) : 0.0f;
  }
  // Odd cycles run backwards. Swapping i and j as well keeps i on the low end and j on the high
  // end, so the height jitter below matches where two cycles join.
  if ((static_cast<uint32_t>(i) & 1u) != 0) {
    f = 1.0f - f;
    i = step(i, 1);
    j = step(j, -1);
  }
  // For b strictly between -1 and 1 the ends 0 and 1 stay fixed and only the middle moves: f = 0.5
  // becomes 1/3 for b = -0.5 and 2/3 for b = 0.5.
  if (b < 0.0f) {
    f = (b * f + f) / (b * f + 1.0f);
  } else if (b > 0.0f) {
    f = f / (b * f + 1.0f - b);
  }
  // Flattens the curve at both ends, so that rise and fall join without a kink.
  f = f * f * (3.0f - 2.0f * f);
  if (e != 0.0f) {
    // A lifts the low end and B lowers the high end. With e = 0.4 and random values of 0.5 and 1,
    // the wave runs from 0.1 to 0.8.
    const float A = e * r97(i) * 0.5f, B = e * r97(j) * 0.5f;
    f = A + f * (1.0f - A - B);
  }
  return f;
}

// ---- Sources ------------------------------------------------------------------------------------------------

CWindSource::CWindSource()
    : m_RefCount(1), m_pOwner(nullptr), m_InvMatrix{}, m_Wind{0, 0, 0}, m_LocalDirection{0, 1, 0},
      m_HalfWidth(10.0f), m_HalfHeight(10.0f), m_MinStrength(0.0f), m_MaxStrength(1.0f), m_AmplitudeJitter(0.0f),
      m_WaveShape(0.0f), m_PeriodJitter(0.0f), m_WaveFrequency(1.0f), m_NoiseAmplitude(0.0f),
      m_NoiseFrequency(1.0f), m_AttenuationStart(0.0f), m_Reach(0.0f), m_Strength(0.0f), m_NoOcclusion(0),
      m_Moving(0) {}

// The table holds no reference, so the entry must go before the memory does. The manager may
// already be closed.
CWindSource::~CWindSource() {
  if (CWindManager* m = CWindManager::GetInstance()) m->RemoveWindSource(this);
}

// The constructor's count of 1 belongs to the creator. The call that brings it to 0 deletes the
// source, so the caller must not use the pointer afterwards.
void CWindSource::DeleteRef() {
  if (m_RefCount > 0 && --m_RefCount == 0) delete this;
}

void CWindSource::Reset() {
  m_Strength = 0.0f;
  m_Wind = {0, 0, 0};
}

// For a source that is not marked as moving, this is where the inverse matrix is made; Update does
// not refresh it.
void CWindSource::Init(OBJ_tdst_GameObject_* owner) {
  m_pOwner = owner;
  UpdateInvMatrix();
  m_LocalDirection = {0, 1, 0};
}

// Returns the number of bytes read, or 0 on failure. Members are assigned only after every read
// has succeeded, so a failed load leaves the source as it was. Version 6 takes 4 + 40 + 8 + 4 + 4
// = 60 bytes.
uint32_t CWindSource::Load(const char* cursor, const char* end) {
  if (cursor == nullptr || end < cursor) return 0;
  host::ByteReader in(cursor, end);
  const uint32_t version = in.U32();
  if (!in.ok() || version > 6) return 0;
  float v[10];
  for (float& f : v) f = in.F32();
  float start = 0.0f, reach = 0.0f;
  if (version >= 1 && version <= 3) {
    // The older layouts hold extra values around start and reach, which must be stepped over for
    // the offset to come out right.
    in.Skip(8);
    start = in.F32();
    reach = in.F32();
    if (version >= 2) in.Skip(4);
    if (version == 3) in.Skip(8);
  } else if (version >= 4) {
    start = in.F32();
    reach = in.F32();
  }
  const uint32_t noOcclusion = version >= 5 ? in.U32() : 0;
  const uint32_t moving = version >= 6 ? in.U32() : 0;
  if (!in.ok()) return 0;
  m_MinStrength = v[0];
  m_MaxStrength = v[1];
  m_AmplitudeJitter = v[2];
  m_WaveShape = v[3];
  m_PeriodJitter = v[4];
  m_WaveFrequency = v[5];
  m_HalfWidth = v[6];
  m_HalfHeight = v[7];
  m_NoiseAmplitude = v[8];
  m_NoiseFrequency = v[9];
  m_AttenuationStart = start;
  m_Reach = reach;
  m_NoOcclusion = noOcclusion;
  m_Moving = moving;
  Reset();
  return static_cast<uint32_t>(in.offset());
}

void CWindSource::UpdateInvMatrix() {
  if (m_pOwner == nullptr || m_pOwner->pst_GlobalMatrix == nullptr) return;
  // Works on a copy without scale, so that local coordinates stay in world units and can be
  // compared with the reach and the half sizes. The owner's matrix is not touched.
  MATH_tdst_Matrix_ m = *m_pOwner->pst_GlobalMatrix;
  if (MATH_b_TestScaleType(&m)) {
    m.Sx = m.Sy = m.Sz = 0.0f;
    m.lType &= ~MATH_Ci_Scale;
  }
  MATH_InvertMatrix(&m_InvMatrix, &m);
}

float WIND_f_GameTime() {
  const CTimeManager* t = CTimeManager::GetInstance();
  // Microseconds become seconds in double precision before the narrowing to float; 2500000 gives
  // 2.5.
  return t != nullptr ? static_cast<float>(static_cast<double>(t->GetUnpausedFrameTime_s64()) * 1e-6) : 0.0f;
}

void CWindSource::Update() {
  if (m_pOwner == nullptr || m_pOwner->pst_GlobalMatrix == nullptr) return;
  if (m_Moving != 0) UpdateInvMatrix();
  const float t = WIND_f_GameTime();
  // A wave value of 0.25 between strengths 2 and 6 gives 3.
  m_Strength = m_MinStrength + (m_MaxStrength - m_MinStrength) * Swave(t * m_WaveFrequency, m_WaveShape, m_PeriodJitter, m_AmplitudeJitter);
  const float angle = InterpolatedNoise1D(t * m_NoiseFrequency) * m_NoiseAmplitude;
  // The noise swings the direction around the local Y axis within the XY plane; an angle of 0
  // blows straight along Y.
  m_LocalDirection = {std::sin(angle), std::cos(angle), 0.0f};
  MATH_tdst_Vector_ d;
  MATH_TransformVector(&d, m_pOwner->pst_GlobalMatrix, &m_LocalDirection);
  const float n = Length(d);
  // The owner's matrix may carry scale, which must not alter the strength.
  if (n > 0.0f) d = {d.x / n, d.y / n, d.z / n};
  m_Wind = {d.x * m_Strength, d.y * m_Strength, d.z * m_Strength};
}

// Tests the object's centre against a box in the source's space, from 0 to the reach along Y, then
// casts a ray back towards the source unless occlusion is turned off. The distance is the local Y
// and stays at its huge starting value when the answer is 0.
int32_t CWindSource::IsInSource(OBJ_tdst_GameObject_* object, float* distance) {
  if (distance != nullptr) *distance = 3.402822e38f;
  if (object == nullptr || object->pst_BV == nullptr || object->pst_GlobalMatrix == nullptr || m_pOwner == nullptr ||
      m_pOwner->pst_GlobalMatrix == nullptr)
    return 0;
  float radius = 0.0f;
  int kind = 0;
  const MATH_tdst_Vector_ c = Centre(object, &radius, &kind);
  MATH_tdst_Vector_ l;
  MATH_TransformVertex(&l, &m_InvMatrix, &c);
  // Written as a negated whole so that a NaN coordinate counts as outside.
  if (!(l.y >= 0.0f && l.y <= m_Reach && std::fabs(l.x) <= m_HalfWidth && std::fabs(l.z) <= m_HalfHeight)) return 0;
  int32_t inside = 1;
  if (m_NoOcclusion == 0) {
    const MATH_tdst_Matrix_* om = m_pOwner->pst_GlobalMatrix;
    const MATH_tdst_Vector_ J = om->J;
    float r;
    if (kind == 1) {
      r = 0.5f * radius;
    } else {
      const OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
      const float ax = std::fabs(J.x), ay = std::fabs(J.y), az = std::fabs(J.z);
      // Takes the box's extent along the world axis closest to the source's Y axis; ties go to z,
      // then y.
      const int axis = az >= ay && az >= ax ? 2 : (ay >= ax ? 1 : 0);
      const float extent = axis == 0 ? bv->st_GMax.x - bv->st_GMin.x
                           : axis == 1 ? bv->st_GMax.y - bv->st_GMin.y
                                       : bv->st_GMax.z - bv->st_GMin.z;
      r = 0.25f * extent;
    }
    const float jn = Length(J);
    const MATH_tdst_Vector_ back = jn > 0.0f ? MATH_tdst_Vector_{-J.x / jn, -J.y / jn, -J.z / jn} : MATH_tdst_Vector_{0, -1, 0};
    MATH_tdst_Vector_ from = c;
    float length = l.y;
    // The ray starts r nearer to the source than the centre, and its length shrinks to match:
    // radius 2 and l.y = 10 give a start 1 closer and a length of 9. An object nearer than r
    // starts at its centre, so the length never turns negative.
    if (!(l.y < r)) {
      from = {c.x + back.x * r, c.y + back.y * r, c.z + back.z * r};
      length = l.y - r;
    }
    // Starts as clear, so a cast that does not write it means no obstacle.
    int32_t free = 1;
    COL_ColMap_RayCast(object->pst_World, object, &from, &back, length, 0, 0, 0, &free, 0, 0, 0, 0, 0, nullptr, 0.0f,
                       0.0f, nullptr, 0, nullptr, 0, nullptr, nullptr);
    inside = free;
  }
  if (inside != 0 && distance != nullptr && l.y < *distance) *distance = l.y;
  return inside;
}

void ComputeAttenuatedWindVector(MATH_tdst_Vector_* out, float* factor, const CWindSource* source,
                                 const OBJ_tdst_GameObject_* object) {
  *out = source->m_Wind;
  float f = 1.0f;
  // A reach of 0 means no fading. The null check also protects the division by the wind's length.
  if (source->m_Reach != 0.0f && source->m_Reach >= source->m_AttenuationStart && !IsNull(source->m_Wind) &&
      source->m_pOwner != nullptr && source->m_pOwner->pst_GlobalMatrix != nullptr && object != nullptr &&
      object->pst_GlobalMatrix != nullptr) {
    const MATH_tdst_Vector_& a = object->pst_GlobalMatrix->T;
    const MATH_tdst_Vector_& o = source->m_pOwner->pst_GlobalMatrix->T;
    const float n = Length(source->m_Wind);
    // Distance from the source measured along the wind. With a start of 4 and a reach of 10, a
    // distance of 7 gives the factor 0.5; an object upwind gets the full wind.
    const float p = ((a.x - o.x) * source->m_Wind.x + (a.y - o.y) * source->m_Wind.y + (a.z - o.z) * source->m_Wind.z) / n;
    const float start = source->m_AttenuationStart, reach = source->m_Reach;
    // Testing the reach first keeps equal start and reach from dividing by zero.
    if (p > reach)
      f = 0.0f;
    else if (p > start)
      f = 1.0f - (p - start) / (reach - start);
    *out = {out->x * f, out->y * f, out->z * f};
  }
  if (factor != nullptr) *factor = f;
}

// ---- Current winds ------------------------------------------------------------------------------------------

CCurrentStaticWind::~CCurrentStaticWind() {
  if (m_pSource != nullptr) m_pSource->DeleteRef();
}

// Swaps the held reference for the source that the hook finds for m_pSourceObject. The pointer is
// cleared before the early return so that no released source stays behind.
void CCurrentStaticWind::Reinit() {
  if (m_pSource != nullptr) m_pSource->DeleteRef();
  m_pSource = nullptr;
  if (m_pSourceObject == nullptr || Hooks().pfnp_SourceOf == nullptr) return;
  m_pSource = Hooks().pfnp_SourceOf(m_pSourceObject);
  if (m_pSource != nullptr) m_pSource->AddRef();
}

// Does not check whether the object is inside the source; the link alone decides. Without a
// source, out is left unwritten.
int32_t CCurrentStaticWind::GetWind(MATH_tdst_Vector_* out, const OBJ_tdst_GameObject_* object) {
  if (m_pSource == nullptr) return 0;
  ComputeAttenuatedWindVector(out, nullptr, m_pSource, object);
  return 1;
}

uint32_t CCurrentStaticWind::Load(const char* cursor, const char* end) {
  if (cursor == nullptr || end < cursor) return 0;
  host::ByteReader in(cursor, end);
  in.U32();
  const uint32_t key = in.U32();
  // Data that is too short is consumed to its end.
  if (!in.ok()) return static_cast<uint32_t>(end - cursor);
  // A key with all bits set stands for no source object.
  if (key != 0xFFFFFFFFu && Hooks().pfnul_GameObjectCallback != nullptr)
    _LOA_MakeFileRef(key, reinterpret_cast<uintptr_t*>(&m_pSourceObject), Hooks().pfnul_GameObjectCallback,
                     LOA_C_MustExist);
  return 8;
}

CCurrentDynamicWind::~CCurrentDynamicWind() {
  for (CWindSource*& s : m_apSources)
    if (s != nullptr) s->DeleteRef();
}

void CCurrentDynamicWind::Reinit() {
  for (CWindSource*& s : m_apSources) {
    if (s != nullptr) s->DeleteRef();
    s = nullptr;
  }
  m_ScanIndex = 0;
}

void CCurrentDynamicWind::AddWindSource(CWindSource* source) {
  // A source already held is skipped, so each one is counted once and takes one slot.
  if (source == nullptr || m_apSources[0] == source || m_apSources[1] == source) return;
  // Slot 1 fills first, then slot 0. When both are taken, slot 0 is replaced: after A, B and C,
  // the slots hold C and A.
  int slot = m_apSources[1] == nullptr ? 1 : (m_apSources[0] == nullptr ? 0 : -1);
  if (slot < 0) {
    m_apSources[0]->DeleteRef();
    slot = 0;
  }
  m_apSources[slot] = source;
  source->AddRef();
}

void CCurrentDynamicWind::RemoveWindSource(CWindSource* source) {
  for (CWindSource*& s : m_apSources)
    if (s != nullptr && s == source) {
      s->DeleteRef();
      s = nullptr;
      return;
    }
}

int32_t CCurrentDynamicWind::GetWind(MATH_tdst_Vector_* out, const OBJ_tdst_GameObject_* object) {
  *out = {0, 0, 0};
  float total = 0.0f;
  int32_t any = 0;
  for (CWindSource* s : m_apSources) {
    if (s == nullptr) continue;
    MATH_tdst_Vector_ w;
    float f = 0.0f;
    ComputeAttenuatedWindVector(&w, &f, s, object);
    *out = {out->x + w.x, out->y + w.y, out->z + w.z};
    total += f;
    any = 1;
  }
  // Overlapping winds are averaged by their factors rather than piled up: two unfaded winds of 4
  // in the same direction give 4, not 8. A sum of factors up to 1 is left as it is.
  if (total > 1.0f) *out = {out->x / total, out->y / total, out->z / total};
  return any;
}

// ---- Manager ------------------------------------------------------------------------------------------------

CWindManager* CWindManager::sm_pInstance = nullptr;

CWindManager* CWindManager::CreateInstance() {
  if (sm_pInstance == nullptr) {
    sm_pInstance = new (std::nothrow) CWindManager();
    if (sm_pInstance != nullptr) TAB_Ptable_Init(&sm_pInstance->m_Sources, 4, 0.1f);
  }
  return sm_pInstance;
}

// The sources themselves are not deleted. Clearing the pointer lets their destructors skip the
// removal later.
void CWindManager::DestroyInstance() {
  if (sm_pInstance == nullptr) return;
  TAB_Ptable_Close(&sm_pInstance->m_Sources);
  delete sm_pInstance;
  sm_pInstance = nullptr;
}

void CWindManager::AddWindSource(CWindSource* source) {
  if (source == nullptr || TAB_ppv_Ptable_GetElemWithPointer(&m_Sources, source) != nullptr) return;
  // last is itself a usable slot, so the table is full only once next has passed it.
  if (m_Sources.base == nullptr || m_Sources.next > m_Sources.last) {
    const uint32_t used = m_Sources.count + m_Sources.holes;
    // Room for a tenth more plus one: 10 used slots give 12, and an empty table gives 1. If the
    // resize fails, the source is not registered.
    const uint32_t size = static_cast<uint32_t>(std::lround(1.1 * used)) + 1u;
    if (!TAB_Ptable_Resize(&m_Sources, size) || m_Sources.next > m_Sources.last) return;
  }
  *m_Sources.next++ = source;
  ++m_Sources.count;
}

void CWindManager::RemoveWindSource(CWindSource* source) { TAB_Ptable_RemoveElemWithPointer(&m_Sources, source); }

int32_t CWindManager::GetWind(OBJ_tdst_GameObject_* object, CCurrentWind* current, MATH_tdst_Vector_* out) {
  *out = {0, 0, 0};
  if (current == nullptr) return 0;
  if (current->GetType() == 1) return static_cast<CCurrentStaticWind*>(current)->GetWind(out, object);
  if (current->GetType() != 2) return 0;
  auto* dynamic = static_cast<CCurrentDynamicWind*>(current);
  const float now = WIND_f_GameTime();
  // Tests one source per new game time and object, which spreads the ray casts over time; further
  // calls at the same time reuse the slots. With many sources, entering or leaving one is noticed
  // only when its turn comes.
  if (now != dynamic->m_LastScan) {
    const uint32_t used = m_Sources.base != nullptr ? static_cast<uint32_t>(m_Sources.next - m_Sources.base) : 0;
    if (m_Sources.count != 0 && used != 0) {
      // Continues after the last slot tested and wraps round: with 3 used slots, index 2 leads to
      // 0. The count checked above guarantees a slot that is not a hole, so the search ends.
      uint32_t index = (dynamic->m_ScanIndex + 1) % used;
      while (TAB_b_IsAHole(m_Sources.base[index])) index = (index + 1) % used;
      dynamic->m_ScanIndex = index;
      auto* source = static_cast<CWindSource*>(m_Sources.base[index]);
      if (source->IsInSource(object, nullptr) != 0)
        dynamic->AddWindSource(source);
      else
        dynamic->RemoveWindSource(source);
    }
    dynamic->m_LastScan = now;
  }
  return dynamic->GetWind(out, object);
}

void WIND_InitWindManager() { CWindManager::CreateInstance(); }
void WIND_CloseWindManager() { CWindManager::DestroyInstance(); }
