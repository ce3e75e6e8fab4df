/*
 * Packs line records into byte strings, loads them into lines and checks what the line then
 * reports. Record builds the bytes, LoadBasic loads the one segment that most tests share, and the
 * tests go on to distance, comparison, movement and intersection. Loading comes first in each
 * test, because the geometry under test is whatever Load took from the record.
 */
#include "engine/physics/GELine.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrix.h"
#include "engine/physics/GEDynLine.h"
#include "engine/physics/INTmain.h"
#include "platform/host/bytes.h"

namespace {

using V = MATH_tdst_Vector_;

// A line record as the archive stores it (little-endian).
std::string Record(uint32_t header, const V& a, const V& b, const V& n, float value, bool extra,
                   uint32_t word) {
  host::ByteBuffer out;
  out.U32LE(header);
  for (const V* v : {&a, &b, &n}) {
    out.F32LE(v->x);
    out.F32LE(v->y);
    out.F32LE(v->z);
  }
  out.F32LE(value);
  // The fixed part is 4 + 9 * 4 + 4 = 44 bytes, and this word makes it 48, the two sizes Load is
  // expected to return.
  if (extra) out.U32LE(word);
  return out.data();
}

class LineTest : public ::testing::Test {
 protected:
  // Loads a line from (0,0,0) to (10,0,0) with normal (0,1,0) into `line`.
  uint32_t LoadBasic(GELine* line, uint32_t header = 3) {
    std::string r = Record(header, {0, 0, 0}, {10, 0, 0}, {0, 1, 0}, 0.5f, false, 0);
    return line->Load(r.data(), r.data() + r.size());
  }
};

TEST_F(LineTest, TheHeaderGivesTheSubTypeAndSaysWhetherTheExtraWordFollows) {
  // Bit 31 of the header announces the extra word and the low 30 bits are the sub type. 0x40000005
  // has only bit 30 set above the 5, so it reads 44 bytes and still gives 5.
  struct Case {
    uint32_t header;
    bool extra;
    uint32_t subType, read, extraWord;
  } cases[] = {
      {0xC0000005u, true, 5, 48, 0xABCD},
      {0x40000005u, false, 5, 44, 0},
      {0x3FFFFFFFu, false, 0x3FFFFFFF, 44, 0},
  };
  for (const Case& c : cases) {
    GELine line;
    std::string r = Record(c.header, {1, 2, 3}, {4, 5, 6}, {0, 0, -1}, 2.5f, c.extra, 0xABCD);
    r += "tail";  // the next record's bytes are not read
    EXPECT_EQ(line.Load(r.data(), r.data() + r.size()), c.read) << std::hex << c.header;
    EXPECT_EQ(line.GetSubType(), c.subType);
    EXPECT_EQ(line.GetExtra(), c.extraWord);
    EXPECT_EQ(line.GetValue(), 2.5f);
    V* v;
    line.GetVertice(1, &v);
    EXPECT_EQ(v->y, 5.0f);
    line.GetNormal(&v);
    EXPECT_EQ(v->z, -1.0f);
  }
}

TEST_F(LineTest, AShortRecordIsRefusedAndLeavesTheLineAsItWas) {
  const std::string full = Record(0x80000007u, {1, 1, 1}, {2, 2, 2}, {1, 0, 0}, 1.0f, true, 9);
  // 43 is one byte short of the fixed part. 44 and 47 cover it, but header 0x80000007 promises an
  // extra word, so anything under 48 is refused.
  for (size_t size : {size_t{0}, size_t{43}, size_t{44}, size_t{47}}) {
    GELine line;
    std::string r = full.substr(0, size);
    EXPECT_EQ(line.Load(r.data(), r.data() + r.size()), 0u) << size;
    EXPECT_EQ(line.GetSubType(), 0u);
    V* n;
    line.GetNormal(&n);
    EXPECT_EQ(n->z, 1.0f);  // the constructed normal
  }
}

TEST_F(LineTest, DistanceIsToTheNearestPointOfTheSegment) {
  GELine line;
  ASSERT_EQ(LoadBasic(&line), 44u);
  // Beyond an end the nearest point is that end: (13,4,0) lies 3 across and 4 up from (10,0,0),
  // which gives 5.
  struct Case {
    V p;
    float want;
  } cases[] = {{{5, 3, 0}, 3.0f}, {{13, 4, 0}, 5.0f}, {{-3, 0, 4}, 5.0f}, {{10, 0, 0}, 0.0f}};
  for (const Case& c : cases) {
    V p = c.p;
    EXPECT_FLOAT_EQ(line.Distance(p), c.want) << c.p.x;
  }
  // Through a matrix: the segment moved up by 2.
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  m.T = {0, 0, 2};
  V p = {5, 0, 0};
  EXPECT_FLOAT_EQ(line.Distance(p, m), 2.0f);
}

TEST_F(LineTest, EqualityAndConnectionCompareTheEndsWithinTheirMargins) {
  GELine a, b, c;
  LoadBasic(&a);
  // The sub type, normal and value differ from those of `a` too, yet the lines are equal, so only
  // the ends count. Offsets of 0.05 and 0.09 pass, 0.2 does not.
  std::string r = Record(1, {0.05f, 0, 0}, {10, 0.09f, 0}, {0, 0, 1}, 0, false, 0);
  b.Load(r.data(), r.data() + r.size());
  EXPECT_TRUE(static_cast<const GEObject&>(a) == b);
  r = Record(1, {0.2f, 0, 0}, {10, 0, 0}, {0, 0, 1}, 0, false, 0);
  c.Load(r.data(), r.data() + r.size());
  EXPECT_FALSE(static_cast<const GEObject&>(a) == c);

  struct Case {
    V start;
    bool connected;
  } cases[] = {
      {{11.5f, 0, 0}, true}, {{12.5f, 0, 0}, false}, {{-1.5f, 1.5f, -1.5f}, true}, {{5, 0, 0}, false}};
  // The margin applies to each axis: (-1.5,1.5,-1.5) is about 2.6 from the origin but connects,
  // while 2.5 along X alone does not. (5,0,0) lies on the segment but near neither end.
  for (const Case& k : cases) {
    GELine other;
    r = Record(1, k.start, {k.start.x + 20, 30, 0}, {0, 0, 1}, 0, false, 0);
    other.Load(r.data(), r.data() + r.size());
    EXPECT_EQ(a.IsConnected(&other), k.connected) << k.start.x;
  }
}

TEST_F(LineTest, ADynamicLineReturnsToItsLoadedPlaceAndAFixedOneDoesNot) {
  GELine fixed;
  GEDynLine dynamic;
  ASSERT_EQ(LoadBasic(&fixed), 44u);
  ASSERT_EQ(LoadBasic(&dynamic), 44u);
  EXPECT_EQ(fixed.GetSaveType(), 1u);
  EXPECT_EQ(dynamic.GetSaveType(), 2u);
  EXPECT_EQ(dynamic.GetType(), 1u);
  V d0 = {1, 1, 1}, d1 = {0, 0, 5};
  for (GELine* l : {&fixed, static_cast<GELine*>(&dynamic)}) {
    // The start moves by d0 and the end by d1, so the end's z shows 5 where Reinit restores
    // nothing and 0 where it does.
    l->Move(d0, d1);
    l->Reinit();
  }
  V* v;
  fixed.GetVertice(1, &v);
  EXPECT_EQ(v->z, 5.0f);
  dynamic.GetVertice(1, &v);
  EXPECT_EQ(v->z, 0.0f);
  dynamic.GetVertice(0, &v);
  EXPECT_EQ(v->x, 0.0f);
  dynamic.GetInitNormal(&v);
  EXPECT_EQ(v->y, 1.0f);
  V centre;
  dynamic.GetCenter(centre);
  EXPECT_EQ(centre.x, 5.0f);
}

TEST_F(LineTest, IntersectionsRunAlongTheSegment) {
  GELine line;
  LoadBasic(&line);
  // Raised to y = 3, this box with extents of 1 comes no lower than y = 2 and misses the segment
  // on y = 0.
  COL_tdst_OBBox_ box = {{5, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}};
  EXPECT_EQ(line.Intersect(&box), 1);
  box.st_Center = {5, 3, 0};
  EXPECT_EQ(line.Intersect(&box), 0);
  // A square crossing the segment at x = 4.
  COL_tdst_Plane_ plane = {{4, -1, -1}, {1, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  V hit = {};
  EXPECT_EQ(line.Intersect(&plane, &hit), 1);
  EXPECT_FLOAT_EQ(hit.x, 4.0f);
}

}  // namespace
