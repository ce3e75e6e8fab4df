// Event objects of collision maps and collision objects: their line elements read from the file, found
// through the object, turned with a matrix and put back.
#include "engine/physics/COLevent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/base/MATHmatrix.h"
#include "engine/physics/COL.h"
#include "engine/physics/GELine.h"
#include "tests/engine/physics/col_fixture.h"

namespace {

using V = MATH_tdst_Vector_;

class ColEvents : public ::testing::Test {
 protected:
  // An object whose map holds one sphere carrying a dynamic line from (1, 0, 0) to (2, 0, 0), normal x.
  void SetUp() override {
    COL_AllocColMap(&object_.o);
    COL_ColMap_AddCob(&object_.o, COL_C_Zone_Sphere, nullptr, nullptr, nullptr);
    const std::string e = tools::ColEventObjects({{2, 0, false, 0, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, 0},
                                                  {1, 0, false, 0, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, 0}});
    bool ok = false;
    EvtObj_Load(&object_.map()->dpst_Cob[0]->pst_EventObject, e.data(), e.data() + e.size(), &ok);
    ASSERT_TRUE(ok);
  }
  GELine* Line(uint32_t i) {
    return static_cast<GELine*>(COL_pst_GetEventObject(&object_.o)->apst_Elements[i]);
  }
  V Vertex(uint32_t line, uint32_t i) {
    V* v;
    Line(line)->GetVertice(i, &v);
    return *v;
  }
  framework_test::FrameworkScope framework_;
  col_test::Object object_{OBJ_IdFlag_ColMap};
};

TEST_F(ColEvents, TheObjectsEventObjectsAreThoseOfItsFirstCollisionObjectUnlessTheMapHasItsOwn) {
  EXPECT_EQ(COL_pst_GetEventObject(&object_.o), object_.map()->dpst_Cob[0]->pst_EventObject);
  object_.map()->uc_Flags = 1;
  EXPECT_EQ(COL_pst_GetEventObject(&object_.o), nullptr) << "the map's own, which it has not";
  object_.map()->uc_Flags = 0;
  object_.o.ul_IdentityFlags &= ~OBJ_IdFlag_ColMap;
  EXPECT_EQ(COL_pst_GetEventObject(&object_.o), nullptr);
}

TEST_F(ColEvents, FlippingTurnsDynamicLinesFromTheirLoadedPlaceByTheMatrixAxisNearestTheVertical) {
  struct Case {
    const char* what;
    V i, j, k;
    V v0;  // where vertex 0, loaded at (1, 0, 0), goes about the point (0, 0, 0)
  };
  const Case cases[] = {
      {"identity: reinitialised", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {"X up: +pi/2 about Y", {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, -1}},
      {"X down: -pi/2 about Y", {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {"Z down: pi about X", {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
      {"Y up: -pi/2 about X", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
  };
  const V centre{0, 0, 0};
  for (const Case& c : cases) {
    MATH_tdst_Matrix_ m;
    MATH_SetIdentityMatrix(&m);
    m.I = c.i;
    m.J = c.j;
    m.K = c.k;
    m.lType |= MATH_Ci_Rotation;
    EvtObj_FlipForZOnTop(&object_.o, &m, &centre);
    const V v = Vertex(0, 0);
    EXPECT_NEAR(v.x, c.v0.x, 1e-5f) << c.what;
    EXPECT_NEAR(v.y, c.v0.y, 1e-5f) << c.what;
    EXPECT_NEAR(v.z, c.v0.z, 1e-5f) << c.what;
    const V fixed = Vertex(1, 0);
    EXPECT_FLOAT_EQ(fixed.x, 1.0f) << "a fixed line stays: " << c.what;
  }
  // Z down: the normal x stays x under a turn about X; X up turns it to -z.
  MATH_tdst_Matrix_ up;
  MATH_SetIdentityMatrix(&up);
  up.I = {0, 0, 1};
  up.K = {-1, 0, 0};
  up.lType |= MATH_Ci_Rotation;
  EvtObj_FlipForZOnTop(&object_.o, &up, &centre);
  V* n;
  Line(0)->GetNormal(&n);
  EXPECT_NEAR(n->z, -1.0f, 1e-5f);
}

TEST_F(ColEvents, RotatingTwiceIsRotatingOnceAndReinitialisingPutsLinesBack) {
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  m.T = {0, 0, 5};
  m.lType |= MATH_Ci_Translation;
  EvtObj_Rotate(&object_.o, &m);
  EvtObj_Rotate(&object_.o, &m);
  EXPECT_FLOAT_EQ(Vertex(0, 1).z, 5.0f);
  EXPECT_FLOAT_EQ(Vertex(1, 1).z, 0.0f);
  COL_Reinit(&object_.o);
  EXPECT_FLOAT_EQ(Vertex(0, 1).z, 0.0f);
}

TEST(ColEventFile, LineHeadersAndKindsAreReadAsTheRecordSays) {
  framework_test::FrameworkScope framework;
  // Bits 31 and 30 with 5 below: sub type 5 and the extra word; bit 30 alone: no extra word. Kind 9 has
  // no element and no record.
  std::string e = tools::ColEventObjects(
      {{1, 5, true, 77, {}, {}, {}, 0}, {9, 0, false, 0, {}, {}, {}, 0}, {2, 5, false, 0, {}, {}, {}, 3.5f}});
  e[8 + 3] |= 0x40;              // first record's header: bit 30 as well
  e[8 + 48 + 4 + 4 + 3] = 0x40;  // third record's header: bit 30 alone
  COL_tdst_EventObject_* events = nullptr;
  bool ok = false;
  const uint32_t used = EvtObj_Load(&events, e.data(), e.data() + e.size(), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(used, e.size());
  ASSERT_EQ(events->ul_NbElements, 3u);
  auto* first = static_cast<GELine*>(events->apst_Elements[0]);
  EXPECT_EQ(first->GetSubType(), 5u);
  EXPECT_EQ(first->GetExtra(), 77u);
  EXPECT_EQ(events->apst_Elements[1], nullptr);
  auto* third = static_cast<GELine*>(events->apst_Elements[2]);
  EXPECT_EQ(third->GetSubType(), 5u);
  EXPECT_EQ(third->GetExtra(), 0u);
  EXPECT_FLOAT_EQ(third->GetValue(), 3.5f);
  EvtObj_Clean(events);
  EXPECT_EQ(events->ul_NbElements, 0u);
  _MEM_Free(events);

  const std::string none = tools::ColEventObjects({});
  EXPECT_EQ(EvtObj_Load(&events, none.data(), none.data() + none.size(), &ok), 4u);
  EXPECT_EQ(events, nullptr);
  std::string huge = none;
  huge[3] = 0x10;
  EvtObj_Load(&events, huge.data(), huge.data() + huge.size(), &ok);
  EXPECT_FALSE(ok) << "a count the data cannot hold";
  EXPECT_EQ(events, nullptr);
}

}  // namespace
