#include "engine/physics/GELine.h"

#include "platform/host/bytes.h"

namespace {
MATH_tdst_Vector_ Vec(host::ByteReader& r) {
  MATH_tdst_Vector_ v;
  v.x = r.F32LE();
  v.y = r.F32LE();
  v.z = r.F32LE();
  return v;
}
}  // namespace

uint32_t GELine::Load(const char* buffer, const char* end) {
  if (buffer == nullptr || end == nullptr || end < buffer) return 0;
  host::ByteReader r(buffer, end);
  const uint32_t header = r.U32LE();
  const MATH_tdst_Vector_ v0 = Vec(r), v1 = Vec(r), n = Vec(r);
  const float value = r.F32LE();
  const uint32_t extra = (header & kExtraFollows) != 0 ? r.U32LE() : 0;
  if (r.failed()) return 0;
  m_ulSubType = header & kSubTypeMask;
  m_stVertex0 = v0;
  m_stVertex1 = v1;
  m_stNormal = n;
  m_fValue = value;
  m_ulExtra = extra;
  return static_cast<uint32_t>(r.offset());
}

void GEDynLine::Reinit() {
  m_stVertex0 = m_stInitVertex0;
  m_stVertex1 = m_stInitVertex1;
  m_stNormal = m_stInitNormal;
}

uint32_t GEDynLine::Load(const char* buffer, const char* end) {
  const uint32_t used = GELine::Load(buffer, end);
  if (used == 0) return 0;
  m_stInitVertex0 = m_stVertex0;
  m_stInitVertex1 = m_stVertex1;
  m_stInitNormal = m_stNormal;
  return used;
}
