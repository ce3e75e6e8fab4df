// Attenuation from rolloff curves.
#include "sound/engine/data/RuloRolloff.h"

#include <cmath>
#include <cstring>

#include "sound/engine/data/RuloObjectFactory.h"

namespace Rulo {
namespace Private {

namespace {
tdstRollOffPoint PointAt(const uint8_t* curve, uint32_t index) {
  const uint32_t at = kRolloffHeadSize + ReadBE32(curve, 0) + index * 8;
  const uint32_t distanceBits = ReadBE32(curve, at);
  const uint32_t volumeBits = ReadBE32(curve, at + 4);
  tdstRollOffPoint point;
  std::memcpy(&point.distance, &distanceBits, 4);
  std::memcpy(&point.volume, &volumeBits, 4);
  return point;
}
}  // namespace

uint32_t BinarySearch(const tdstRollOffPoint* points, float x, uint32_t first, uint32_t last, uint32_t lastValid) {
  // The range shrinks at every step, so points out of order end the search instead of looping.
  while (first <= last) {
    const uint32_t mid = (first + last) / 2;
    if (x >= points[mid].distance) {
      if (mid + 1 > lastValid || x < points[mid + 1].distance) return mid;
      first = mid + 1;
    } else {
      if (mid == 0) return 0;
      last = mid - 1;
    }
  }
  return last < lastValid ? last : lastValid;
}

float ComputeVolumeAttenuationFromRolloff(float x, uint32_t rolloffId) {
  SND_ObjectManagerBase* manager = ObjManager();
  if (manager == nullptr) return 0.0f;
  DataLockGuard guard;
  const ObjectHandle<tdstRolloff> handle(manager->GetObjectHandle(rolloffId));
  const uint8_t* curve = reinterpret_cast<const uint8_t*>(handle.GetNativePtr());
  // An id may name an object of another kind; only a curve is read as one.
  if (!handle || curve == nullptr || (handle.GetUserData() & 0xF0000000u) != SND_AtomicType_Rolloff) return 0.0f;
  const uint32_t n = ReadBE32(curve, 4);
  if (n == 0) return 0.0f;
  const tdstRollOffPoint lastPoint = PointAt(curve, n - 1);
  if (x >= lastPoint.distance) return lastPoint.volume;
  const tdstRollOffPoint firstPoint = PointAt(curve, 0);
  // The console's search was not defined below the first point; the curve is flat there.
  if (!(x >= firstPoint.distance)) return firstPoint.volume;
  // Small curves are copied to the stack for the search; long ones are searched in place.
  constexpr uint32_t kLocalPoints = 64;
  tdstRollOffPoint local[kLocalPoints];
  uint32_t i;
  if (n <= kLocalPoints) {
    for (uint32_t k = 0; k < n; ++k) local[k] = PointAt(curve, k);
    i = BinarySearch(local, x, 0, n - 1, n - 1);
  } else {
    uint32_t lo = 0, hi = n - 1;
    i = 0;
    while (lo <= hi) {
      const uint32_t mid = (lo + hi) / 2;
      if (x >= PointAt(curve, mid).distance) {
        if (mid + 1 > n - 1 || x < PointAt(curve, mid + 1).distance) {
          i = mid;
          break;
        }
        lo = mid + 1;
      } else {
        if (mid == 0) break;
        hi = mid - 1;
      }
    }
  }
  if (i + 1 >= n) return lastPoint.volume;
  const tdstRollOffPoint a = PointAt(curve, i);
  const tdstRollOffPoint b = PointAt(curve, i + 1);
  const float dv = b.volume - a.volume;
  if (std::fabs(dv) < 0.001f) return a.volume;
  const float dd = b.distance - a.distance;
  if (std::fabs(dd) < 0.001f) return a.volume;
  const float s = dv / dd;
  return a.volume - s * a.distance + s * x;
}

}  // namespace Private
}  // namespace Rulo
