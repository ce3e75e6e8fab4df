/*
 * Works out the listener's position, speed and axes on demand from the game objects set on the
 * microphone, reading them through the engine's hooks. Every reader starts from a default, so a
 * missing hook or an inactive object gives the origin, no speed or the fixed axes. The listener
 * point is shared state: SetRangeLimits sets it, GetPosition moves it in modes 1 and 3, and
 * ClearReference compares against it. The sound engine must be initialised before the instance is
 * created, because the constructor registers the listener and that call does nothing earlier.
 */
#include "engine/audio/Microphone.h"

#include "engine/audio/AudioHooks.h"
#include "engine/audio/RuloInterface.h"

CMicrophone* CMicrophone::m_Instance = nullptr;

namespace {

OBJ_tdst_GameObject_* MainActor(int32_t index) {
  return AudioHooks().pfn_GetMainActor != nullptr ? AudioHooks().pfn_GetMainActor(index) : nullptr;
}

// A t of 0 gives from and 1 gives to; t is not clamped, so values outside 0 to 1 land beyond the
// two points.
SAudioVector Lerp(const SAudioVector& from, const SAudioVector& to, float t) {
  return {from.x + t * (to.x - from.x), from.y + t * (to.y - from.y), from.z + t * (to.z - from.z)};
}

// On false, out keeps what the caller had in it.
bool Velocity(const OBJ_tdst_GameObject_* object, SAudioVector* out) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  if (object == nullptr || AudioHooks().pfn_GetObjectVelocity == nullptr ||
      !AudioHooks().pfn_GetObjectVelocity(object, v))
    return false;
  *out = {v[0], v[1], v[2]};
  return true;
}

// The game's position and first two axes of an active object; false when it gives none.
bool ObjectFrame(const OBJ_tdst_GameObject_* object, float t[3], float ax[3], float ay[3]) {
  return AUDIO_IsObjectActive(object) && AudioHooks().pfn_GetObjectMatrix != nullptr &&
         AudioHooks().pfn_GetObjectMatrix(object, t, ax, ay);
}

bool Axes(const OBJ_tdst_GameObject_* object, SAudioVector* x, SAudioVector* y) {
  float t[3];
  float ax[3];
  float ay[3];
  if (!ObjectFrame(object, t, ax, ay)) return false;
  *x = {ax[0], ax[1], ax[2]};
  *y = {ay[0], ay[1], ay[2]};
  return true;
}

}  // namespace

bool AUDIO_IsObjectActive(const OBJ_tdst_GameObject_* object) {
  // The unlocalized marker stands for no object at all, so it is turned away before the hook could
  // read it as one.
  return object != nullptr && object != K_Object_Unlocalized && AudioHooks().pfn_IsObjectActive != nullptr &&
         AudioHooks().pfn_IsObjectActive(object);
}

bool AUDIO_GetObjectPosition(const OBJ_tdst_GameObject_* object, SAudioVector* out) {
  *out = {};
  float t[3];
  float ax[3];
  float ay[3];
  if (!ObjectFrame(object, t, ax, ay)) return false;
  *out = {t[0], t[1], t[2]};
  return true;
}

void CMicrophone::CreateInstance() {
  if (m_Instance == nullptr) m_Instance = new CMicrophone;
}

void CMicrophone::DeleteInstance() {
  delete m_Instance;
  m_Instance = nullptr;
}

CMicrophone::CMicrophone() { CRuloInterface::CreateMicrophone(); }

void CMicrophone::SetPosition(OBJ_tdst_GameObject_* positionObject, OBJ_tdst_GameObject_* referenceObject,
                              float factor) {
  m_pPositionObject = positionObject;
  // The first main actor is looked up here, once; a later change of actor does not reach the
  // stored pointer.
  m_pReferenceObject = referenceObject != nullptr ? referenceObject : MainActor(0);
  m_fFactor = factor;
}

void CMicrophone::GetPosition(SAudioVector* out) {
  *out = {};
  SAudioVector p;
  if (!AUDIO_GetObjectPosition(m_pPositionObject, &p)) return;
  SAudioVector r;
  switch (m_eMode) {
    case eMicro_Between:
      // Factor 0 is at the reference and 1 at the position object: reference x 0, position x 10
      // and factor 0.25 give x 2.5. With the reference inactive the origin stays.
      if (AUDIO_GetObjectPosition(m_pReferenceObject, &r)) {
        *out = Lerp(r, p, m_fFactor);
        m_ListenerPoint = *out;
      }
      break;
    case eMicro_OnObject:
      *out = p;
      break;
    case eMicro_Midpoint: {
      SAudioVector m;
      // Here the factor runs the other way, from the position object towards the midpoint.
      // Position x 0, reference x 4 and second actor x 8 give midpoint 6, and factor 0.5 gives x
      // 3. The listener point becomes the midpoint, not the result.
      if (AUDIO_GetObjectPosition(m_pReferenceObject, &r) && AUDIO_GetObjectPosition(MainActor(1), &m)) {
        m_ListenerPoint = Lerp(m, r, 0.5f);
        *out = Lerp(p, m_ListenerPoint, m_fFactor);
      }
      break;
    }
    default:
      break;
  }
}

void CMicrophone::GetSpeed(SAudioVector* out) const {
  *out = {};
  if (!AUDIO_IsObjectActive(m_pPositionObject)) return;
  if (m_eMode == eMicro_Between) {
    if (!AUDIO_IsObjectActive(m_pReferenceObject)) return;
    SAudioVector a;
    SAudioVector b;
    const bool hasA = Velocity(m_pPositionObject, &a);
    const bool hasB = Velocity(m_pReferenceObject, &b);
    // An object without a velocity counts as standing still but still takes its half: 4 and none
    // average to 2.
    SAudioVector sum{(hasA ? a.x : 0) + (hasB ? b.x : 0), (hasA ? a.y : 0) + (hasB ? b.y : 0),
                     (hasA ? a.z : 0) + (hasB ? b.z : 0)};
    *out = {0.5f * sum.x, 0.5f * sum.y, 0.5f * sum.z};
  } else if (m_eMode == eMicro_OnObject || m_eMode == eMicro_Midpoint) {
    Velocity(m_pPositionObject, out);
  }
}

void CMicrophone::GetNormal(SAudioVector* out) const {
  SAudioVector x;
  SAudioVector y;
  *out = Axes(m_pOrientationObject, &x, &y) ? SAudioVector{-y.x, -y.y, -y.z} : SAudioVector{0.0f, 1.0f, 0.0f};
}

void CMicrophone::GetTangeant(SAudioVector* out) const {
  SAudioVector x;
  SAudioVector y;
  *out = Axes(m_pOrientationObject, &x, &y) ? SAudioVector{-x.x, -x.y, -x.z} : SAudioVector{1.0f, 0.0f, 0.0f};
}

void CMicrophone::SetRangeLimits(const OBJ_tdst_GameObject_* object, float min, float max) {
  // A null object also works: the position call zeroes the point before it fails, which is how
  // ClearReference resets the limits.
  AUDIO_GetObjectPosition(object, &m_ListenerPoint);
  m_fMinDistance2 = min * min;
  m_fMaxDistance2 = max * max;
}

bool CMicrophone::IsCurrentRangeInterest(const SAudioVector* point) const {
  // Exact comparison, without tolerance: a point that differs in the last bit does not match.
  return point != nullptr && point->x == m_ListenerPoint.x && point->y == m_ListenerPoint.y &&
         point->z == m_ListenerPoint.z;
}

void CMicrophone::ClearReference(const OBJ_tdst_GameObject_* object) {
  if (object == nullptr) return;
  SAudioVector at;
  if (AUDIO_GetObjectPosition(object, &at) && IsCurrentRangeInterest(&at))
    SetRangeLimits(nullptr, 0.0f, 0.0f);
  // The main actor steps in unless it is itself the object going away; then the pointer becomes
  // null.
  if (m_pReferenceObject == object) m_pReferenceObject = MainActor(0) != object ? MainActor(0) : nullptr;
  if (m_pOrientationObject == object) m_pOrientationObject = MainActor(0) != object ? MainActor(0) : nullptr;
  // The position object has no stand-in: the listener goes back to the origin until a new one is set.
  if (m_pPositionObject == object) m_pPositionObject = nullptr;
}
