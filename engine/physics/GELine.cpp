/*
 * Answers geometric queries on one line segment and reads the segment from its record. The queries
 * work directly on the two vertices, so they see whatever Load or Move wrote last. Only the
 * Distance overload with a matrix transforms the vertices first, into temporaries. The normal is
 * loaded but plays no part in the queries.
 */
#include "engine/physics/GELine.h"

#include <cmath>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/physics/INTmain.h"

namespace {

constexpr float kSameEps = 0.1f;
// Joining is looser than equality: ends 1.5 apart along one axis are connected but not the same.
constexpr float kConnectedEps = 2.0f;

float PointToSegment(const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  MATH_tdst_Vector_ q;
  MATH_PointSegmentProjection(&q, &p, &a, &b);
  const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

GELine::GELine()
    : m_ulSubType(0),
      m_stVertex0{0.0f, 0.0f, 0.0f},
      m_stVertex1{0.0f, 0.0f, 0.0f},
      m_stNormal{0.0f, 0.0f, 1.0f},
      m_fValue(0.0f),
      m_ulExtra(0) {}

bool GELine::IsConnected(const GEObject* other) const {
  // Only lines exist, so another element is a line.
  const auto* o = static_cast<const GELine*>(other);
  const MATH_tdst_Vector_* mine[2] = {&m_stVertex0, &m_stVertex1};
  const MATH_tdst_Vector_* theirs[2] = {&o->m_stVertex0, &o->m_stVertex1};
  // All four pairings are tried, so two lines may meet start to start as well as end to start.
  for (const MATH_tdst_Vector_* a : mine)
    for (const MATH_tdst_Vector_* b : theirs)
      if (MATH_b_EqVectorWithEpsilon(a, b, kConnectedEps)) return true;
  return false;
}

float GELine::Distance(MATH_tdst_Vector_& point) const {
  return PointToSegment(point, m_stVertex0, m_stVertex1);
}

float GELine::Distance(MATH_tdst_Vector_& point, MATH_tdst_Matrix_& matrix) const {
  MATH_tdst_Vector_ a, b;
  MATH_TransformVertex(&a, &matrix, &m_stVertex0);
  MATH_TransformVertex(&b, &matrix, &m_stVertex1);
  return PointToSegment(point, a, b);
}

int32_t GELine::Intersect(COL_tdst_OBBox_* box) const {
  MATH_tdst_Vector_ v;
  // The segment is handed on as a start point and the full span to its other end.
  MATH_SubVector(&v, &m_stVertex1, &m_stVertex0);
  return INT_SegmentOBBox(&m_stVertex0, &v, box);
}

int32_t GELine::Intersect(COL_tdst_Plane_* plane, MATH_tdst_Vector_* point) const {
  MATH_tdst_Vector_ v;
  MATH_SubVector(&v, &m_stVertex1, &m_stVertex0);
  return INT_SegmentPlane(&m_stVertex0, &v, plane, point);
}

void GELine::GetCenter(MATH_tdst_Vector_& out) const {
  out.x = (m_stVertex0.x + m_stVertex1.x) * 0.5f;
  out.y = (m_stVertex0.y + m_stVertex1.y) * 0.5f;
  out.z = (m_stVertex0.z + m_stVertex1.z) * 0.5f;
}

bool GELine::operator==(const GEObject& other) const {
  if (other.GetType() != GetType()) return false;
  const auto& o = static_cast<const GELine&>(other);
  // Vertices are compared in order, so the same segment stored in reverse is not equal.
  return MATH_b_EqVectorWithEpsilon(&m_stVertex0, &o.m_stVertex0, kSameEps) &&
         MATH_b_EqVectorWithEpsilon(&m_stVertex1, &o.m_stVertex1, kSameEps);
}

uint32_t GELine::Load(char* buffer, const char* end) {
  // The 44 bytes are the header word, three vectors of 12 and a float. Both size checks precede
  // the first write to a member.
  if (buffer == nullptr || end == nullptr || end < buffer || end - buffer < GE_Cul_LineRecordSize) return 0;
  char* cursor = buffer;
  const uint32_t header = _LOA_ReadULong(&cursor, end);
  const bool extra = (header & GE_Cul_LineExtraFollows) != 0;
  if (extra && end - buffer < GE_Cul_LineRecordSizeExtra) return 0;
  // A header of 0x80000005 gives subtype 5 and announces the extra word.
  m_ulSubType = header & GE_Cul_LineSubTypeMask;
  _LOA_ReadVector(&cursor, end, &m_stVertex0);
  _LOA_ReadVector(&cursor, end, &m_stVertex1);
  _LOA_ReadVector(&cursor, end, &m_stNormal);
  m_fValue = _LOA_ReadFloat(&cursor, end);
  m_ulExtra = extra ? _LOA_ReadULong(&cursor, end) : 0u;
  return static_cast<uint32_t>(cursor - buffer);
}

void GELine::Move(MATH_tdst_Vector_& d0, MATH_tdst_Vector_& d1) {
  MATH_AddEqualVector(&m_stVertex0, &d0);
  MATH_AddEqualVector(&m_stVertex1, &d1);
}
