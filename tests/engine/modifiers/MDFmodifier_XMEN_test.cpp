/*
 * Drives bone trails frame by frame and checks the counts, positions and queue that result. A
 * trail is made from a written payload, queued by its Apply and drawn by the one pass that empties
 * the queue, and a drawn frame records a sample per bone in a ring whose length is two to the
 * exponent. The tests move the owner between frames, then read the ring or the mesh built from it.
 * The queue and its pointer are static and outlive a test, so the pointer is set back to zero
 * before each one.
 */
#include "engine/modifiers/MDFmodifier_XMEN.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDF.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/GEOobject.h"
#include "tests/engine/modifiers/test_clock.h"
#include "tools/mdfwriter.h"

namespace {

// An owner whose bones are a plain gizmo array of matrices.
struct Owner {
  OBJ_tdst_GameObject_ o{};
  MATH_tdst_Matrix_ m{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_GizmoSet_ gizmos{};
  MATH_tdst_Matrix_ bones[2]{};
  // The object points into this same struct, so an Owner must stay where it was built; a copy
  // would still refer to the first one's matrices.
  Owner() {
    MATH_SetIdentityMatrix(&m);
    for (MATH_tdst_Matrix_& b : bones) MATH_SetIdentityMatrix(&b);
    o.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Gizmos;
    o.pst_GlobalMatrix = &m;
    o.pst_Base = &base;
    base.pst_AddMatrix = &gizmos;
    gizmos.l_NbGizmos = 2;
    gizmos.p_Gizmos = bones;
  }
};

// A display that notes the trail switch at each object it is asked to draw.
struct Display : GDInterface {
  std::vector<uint32_t> switches;
  void BeforeDrawObject() override { switches.push_back(ul_TrailSwitch); }
};

class Trails : public ::testing::Test {
 protected:
  void SetUp() override {
    savedClock_ = modifier_test::StartClock(clock_, 1.0f / 60.0f);
    GDInterface::SetCurrent(&display_);
    MATH_SetIdentityMatrix(&display_.st_Camera.st_Matrix);
    MATH_SetIdentityMatrix(&display_.st_Camera.st_InverseMatrix);
    MDF_XMEN::XMEN_STACK_PTR = 0;
  }
  void TearDown() override {
    // The trails go first, while the display and the clock they ran under are still in place.
    for (MDF_XMEN* m : made_) MDF_Modifier_Destroy(m);
    GDInterface::SetCurrent(nullptr);
    CTimeManager::sm_pInstance = savedClock_;
  }
  MDF_XMEN* Make(const tools::MdfTrailDesc& d) {
    auto* m = static_cast<MDF_XMEN*>(MDF_pst_Modifier_Create(&owner_.o, MDF_Cul_Type_XMEN, nullptr));
    // Handing the trail to made_ before the load means TearDown destroys it even when the load
    // fails.
    made_.push_back(m);
    std::string p = tools::MdfTrailPayload(d);
    // Load returns the number of bytes it took, so equality with the payload size shows that
    // nothing was left unread.
    EXPECT_EQ(m->Load(p.data(), p.data() + p.size()), p.size());
    return m;
  }
  static tools::MdfTrailDesc TwoBones(uint32_t flags) {
    tools::MdfTrailDesc d;
    d.flags = flags | MDF_Cul_XMEN_Identity;
    d.bones = {{0, 2.0f}, {1, 1.0f}};
    return d;
  }
  // One frame: the owner is drawn (queueing its trails), then the world render draws them all.
  int32_t Frame(std::initializer_list<MDF_XMEN*> queued) {
    for (MDF_XMEN* m : queued) m->Apply(nullptr);
    return GAO_ModifierXMEN_DRAW_ALL();
  }
  CTimeManager clock_;
  CTimeManager* savedClock_ = nullptr;
  Display display_;
  Owner owner_;
  std::vector<MDF_XMEN*> made_;
};

// The expected counts are one ribbon's, although two bones are loaded. With exponent 3 a ribbon
// has 8 samples: 8 x 2 = 16 vertices, and 7 gaps x 2 = 14 triangles. Smoothing gives a sample four
// slots, hence 8 x 4 x 2 = 64 vertices and 7 x 4 x 2 = 56 triangles.
TEST_F(Trails, EachBoneDrawsTwoVerticesPerSampleOrEightWhenSmoothed) {
  struct Case {
    uint32_t flags, exponent, vertices, triangles;
  } cases[] = {
      {0, 3, 16, 14}, {MDF_Cul_XMEN_Smooth, 3, 64, 56}, {0, 5, 64, 62}, {MDF_Cul_XMEN_Smooth, 5, 256, 248},
      {0, 2, 8, 6},
  };
  for (const Case& c : cases) {
    tools::MdfTrailDesc d = TwoBones(c.flags);
    d.exponent = c.exponent;
    MDF_XMEN* m = Make(d);
    EXPECT_EQ(Frame({m}), 1);
    EXPECT_EQ(m->ul_LastVertices, c.vertices) << c.flags << " " << c.exponent;
    EXPECT_EQ(m->ul_LastTriangles, c.triangles) << c.flags << " " << c.exponent;
    ASSERT_NE(m->pst_Mesh, nullptr);
    EXPECT_EQ(m->pst_Mesh->st_VertexBuffer.GetNumPosition(), c.vertices);
    EXPECT_EQ(m->pst_Mesh->dst_Element[0].st_IndexBuffer.GetVertexCount(), 3 * c.triangles);
  }
}

TEST_F(Trails, SmoothingKeepsTheEndsAndAStraightPathStraightAndInOrder) {
  tools::MdfTrailDesc d = TwoBones(MDF_Cul_XMEN_Smooth);
  d.bones = {{0, 1.0f}};
  d.exponent = 2;
  MDF_XMEN* m = Make(d);
  for (int i = 0; i < 6; ++i) {
    owner_.m.T.x = static_cast<float>(i);
    Frame({m});
  }
  // The ring holds the last four places, x = 2 to 5, oldest first; the mesh has four slots per sample.
  const GEO_VertexBuffer& vb = m->pst_Mesh->st_VertexBuffer;
  // Exponent 2 gives 4 samples, and 4 samples x 4 slots x 2 edge vertices = 32.
  ASSERT_EQ(vb.GetNumPosition(), 32u);
  auto point = [&](uint32_t v) {
    const auto* f = reinterpret_cast<const float*>(vb.GetData(GEO_VB_Position) + v * vb.GetStride(GEO_VB_Position));
    return MATH_tdst_Vector_{f[0], f[1], f[2]};
  };
  EXPECT_FLOAT_EQ(point(0).x, 2.0f);
  // The newest of the four samples begins at slot 3 x 4 = 12, so its first vertex is 24. The loop
  // below stops there too, and the slots after it are not examined.
  EXPECT_FLOAT_EQ(point(2 * 12).x, 5.0f);
  float last = 2.0f;
  for (uint32_t slot = 0; slot <= 12; ++slot) {
    const MATH_tdst_Vector_ a = point(2 * slot), b = point(2 * slot + 1);
    EXPECT_FLOAT_EQ(a.y, 0.0f) << slot;
    EXPECT_FLOAT_EQ(a.z, 0.0f) << slot;
    EXPECT_FLOAT_EQ(b.z, 1.0f) << slot;
    // The small tolerance absorbs rounding in the interpolation; a real step backwards along the
    // path still fails.
    EXPECT_GE(a.x, last - 1e-5f) << slot;
    last = a.x;
  }
}

TEST_F(Trails, TheRibbonRunsFromTheBoneAlongItsAxisOrIsCentredOnIt) {
  // Through the owner's matrix the bone lands at x = 10 + 1 = 11 and z = 3. Width 2 along K then
  // spans z 3 to 5, and centring moves both ends down by 1, to 2 and 4.
  owner_.bones[0].T = {1, 2, 3};
  owner_.m.T = {10, 0, 0};
  struct Case {
    uint32_t flags;
    MATH_tdst_Vector_ a, b;
  } cases[] = {
      {0, {11, 2, 3}, {11, 2, 5}},                       // mode 0: the bone's K axis, width 2
      {MDF_Cul_XMEN_Centred, {11, 2, 2}, {11, 2, 4}},   // half the width on either side
  };
  for (const Case& c : cases) {
    MDF_XMEN* m = Make(TwoBones(c.flags));
    Frame({m});
    const GAO_tdst_XMEN_Chhlaahhh_Memory_* s = m->Sample(0, 0);
    EXPECT_FLOAT_EQ(s->st_A.x, c.a.x);
    EXPECT_FLOAT_EQ(s->st_A.z, c.a.z);
    EXPECT_FLOAT_EQ(s->st_B.x, c.b.x);
    EXPECT_FLOAT_EQ(s->st_B.z, c.b.z);
  }
}

TEST_F(Trails, ATrailNotDrawnLastFrameCollapsesOntoOnePointAndGrowsAgain) {
  MDF_XMEN* m = Make(TwoBones(0));
  for (int i = 0; i < 4; ++i) {
    owner_.m.T.x = static_cast<float>(i);
    Frame({m});
  }
  const uint32_t n = m->ul_NbSamples();
  EXPECT_NE(m->Sample(0, 1)->st_A.x, m->Sample(0, 2)->st_A.x);
  Frame({});  // not queued: not drawn this frame
  owner_.m.T.x = 50;
  Frame({m});
  const GAO_tdst_XMEN_Chhlaahhh_Memory_ first = *m->Sample(0, 0);
  EXPECT_FLOAT_EQ(first.st_A.x, 50);
  // Every sample of both bones must take the new place, or a ribbon would stretch from the old
  // positions all the way to 50.
  for (uint32_t b = 0; b < 2; ++b)
    for (uint32_t i = 0; i < n; ++i) EXPECT_FLOAT_EQ(m->Sample(b, i)->st_A.x, first.st_A.x) << b << " " << i;
  // The ring restarts at slot 0, so 51 overwrites sample 0 and 52 sample 1, while sample 2 still
  // holds the collapsed 50.
  EXPECT_EQ(m->ul_WriteIndex, 0u);
  owner_.m.T.x = 51;
  Frame({m});
  owner_.m.T.x = 52;
  Frame({m});
  EXPECT_FLOAT_EQ(m->Sample(0, 0)->st_A.x, 51);
  EXPECT_FLOAT_EQ(m->Sample(0, 1)->st_A.x, 52);
  EXPECT_FLOAT_EQ(m->Sample(0, 2)->st_A.x, 50);
}

TEST_F(Trails, TheQueueDrawsEachTrailOnceAndItsHundredTwentyNinthTakesTheFirstSlot) {
  MDF_XMEN* a = Make(TwoBones(0));
  EXPECT_EQ(Frame({a, a}), 1);

  std::vector<MDF_XMEN*> many;
  for (uint32_t i = 0; i < MDF_Cul_XMEN_StackSize + 1; ++i) many.push_back(Make(TwoBones(0)));
  for (MDF_XMEN* m : many) m->Apply(nullptr);
  // The extra trail replaces the one in slot 0 and the pointer stays at the limit, so the pass
  // draws StackSize trails although one more was applied.
  EXPECT_EQ(MDF_XMEN::XMEN_STACK_PTR, MDF_Cul_XMEN_StackSize);
  EXPECT_EQ(MDF_XMEN::p_XMEN_STACK[0], many.back());
  EXPECT_EQ(GAO_ModifierXMEN_DRAW_ALL(), static_cast<int32_t>(MDF_Cul_XMEN_StackSize));
  EXPECT_EQ(MDF_XMEN::XMEN_STACK_PTR, 0u);

  // A destroyed trail leaves no slot behind.
  many[5]->Apply(nullptr);
  // Taken out of made_ first, or TearDown would destroy it a second time.
  made_.erase(std::find(made_.begin(), made_.end(), many[5]));
  MDF_Modifier_Destroy(many[5]);
  EXPECT_EQ(GAO_ModifierXMEN_DRAW_ALL(), 0);
}

// The renderer's trail switch is on while each bone's ribbon draws, and off again after the pass.
TEST_F(Trails, TheTrailSwitchIsOnWhileTheRibbonsDraw) {
  MDF_XMEN* m = Make(TwoBones(0));
  EXPECT_EQ(Frame({m}), 1);
  // A trail with two bones asks for two draws, hence two entries, while the pass still counts it
  // as one trail.
  EXPECT_EQ(display_.switches, (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(display_.ul_TrailSwitch, 0u);
}

TEST_F(Trails, PayloadVersionsFlagsAndTheExponentAreReadAndHeldInRange) {
  // The exponent is read from version 5 on and held between 2 and 5, so 7 becomes 5 and both 1 and
  // 0 become 2. The older versions ignore the 9 given here and get 3, with scrolling turned on.
  struct Case {
    uint32_t version, exponent, expectExponent;
    bool scroll;
  } cases[] = {{6, 3, 3, false}, {5, 7, 5, false}, {5, 1, 2, false}, {5, 0, 2, false}, {4, 9, 3, true},
               {0, 9, 3, true}};
  for (const Case& c : cases) {
    tools::MdfTrailDesc d = TwoBones(0x41);
    d.version = c.version;
    d.exponent = c.exponent;
    d.mode = 5;
    d.period = 0.25f;
    d.offset = {1, 2, 3};
    MDF_XMEN* m = Make(d);
    EXPECT_EQ(m->ul_HistoryExponent, c.expectExponent) << c.version << " " << c.exponent;
    EXPECT_EQ(m->ul_XmenFlags & (MDF_Cul_XMEN_Cleared | MDF_Cul_XMEN_Loaded | MDF_Cul_XMEN_Smooth),
              MDF_Cul_XMEN_Loaded | MDF_Cul_XMEN_Smooth);
    EXPECT_EQ((m->ul_XmenFlags & MDF_Cul_XMEN_Scroll) != 0, c.scroll);
    EXPECT_EQ(m->l_Mode, c.version >= 1 ? 5 : 0);
    EXPECT_FLOAT_EQ(m->st_Offset.z, c.version >= 4 ? 3.0f : 0.0f);
    EXPECT_EQ(m->ul_NbBones, 2u);
    EXPECT_EQ(m->dst_Bones[1].ul_Bone, 1u);
  }
}

TEST_F(Trails, ABoneCountTheBytesCannotHoldOrAShortPayloadIsRefused) {
  tools::MdfTrailDesc d = TwoBones(0);
  // The bytes hold two bones only, so the count has to be compared with what is left in the
  // payload.
  d.boneCount = 0x10000000;
  std::string p = tools::MdfTrailPayload(d);
  // Created by hand because Make expects the load to succeed.
  auto* m = static_cast<MDF_XMEN*>(MDF_pst_Modifier_Create(&owner_.o, MDF_Cul_Type_XMEN, nullptr));
  made_.push_back(m);
  EXPECT_EQ(m->Load(p.data(), p.data() + p.size()), MDF_Cul_LoadFailed);
  p = tools::MdfTrailPayload(TwoBones(0));
  for (size_t cut : {size_t{4}, size_t{13}, p.size() - 1}) EXPECT_EQ(m->Load(p.data(), p.data() + cut), MDF_Cul_LoadFailed);
  EXPECT_EQ(m->ul_NbBones, 0u);
}

TEST_F(Trails, ACopyHasItsOwnBonesAndHistory) {
  MDF_XMEN* m = Make(TwoBones(MDF_Cul_XMEN_Smooth));
  // Bone 1 is moved off the origin so that its sample has x = 4, which an empty history in the
  // copy would not match.
  owner_.bones[1].T = {4, 4, 4};
  Frame({m});
  auto* c = static_cast<MDF_XMEN*>(MDF_pst_Modifier_Create(&owner_.o, MDF_Cul_Type_XMEN, m));
  made_.push_back(c);
  ASSERT_EQ(c->ul_NbBones, 2u);
  // Separate arrays let either trail advance or be destroyed without touching the other's.
  EXPECT_NE(c->dst_Bones, m->dst_Bones);
  EXPECT_NE(c->dst_History, m->dst_History);
  EXPECT_FLOAT_EQ(c->Sample(1, 0)->st_A.x, m->Sample(1, 0)->st_A.x);
  EXPECT_EQ(c->ul_XmenFlags, m->ul_XmenFlags);
}

}  // namespace
