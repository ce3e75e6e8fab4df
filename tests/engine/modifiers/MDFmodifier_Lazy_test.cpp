/*
 * Exercises three modifiers on small object hierarchies: the lazy follower, the bone blend and
 * twist, and the mechanical bone chain. Each test builds its payload with the mdfwriter helpers,
 * loads it onto an Object, sets the clock, applies the modifier and reads the global matrices
 * back. An applied lazy modifier joins a static list and alters its object until
 * MDF_Lazy::UnapplyAll puts the computed place back, so frames are written as move, apply, check,
 * unapply. The mechanical chain instead finds its bones through the owner's skeleton table and
 * compares the display's frame counter between calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/anim/ANI.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/base/TAB.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_BoneMeca.h"
#include "engine/modifiers/MDFmodifier_BoneRefine.h"
#include "graphics/display/GDInterface.h"
#include "secondary_fixture.h"
#include "tools/mdfwriter.h"

namespace {

using secondary_test::Object;

class Lazy : public secondary_test::Scene {
 protected:
  // The unapply list hangs on a static pointer shared by all tests, so it is emptied before the
  // scene behind its entries is torn down.
  void TearDown() override {
    MDF_Lazy::UnapplyAll();
    Scene::TearDown();
  }
  // Loads a chain of one modifier, which is why the result can be cast straight to MDF_Lazy. The
  // result is null when the payload is refused.
  static MDF_Lazy* Make(Object& o, const tools::MdfLazyDesc& d) {
    return static_cast<MDF_Lazy*>(o.Load(tools::MdfChain({{3, 0, 8, tools::MdfLazyPayload(d)}})));
  }
};

// The object starts at the origin and moves to x = 2, so the drawn x is 2 times the weight. With
// factor 0.5 each started step of 1/300 s leaves 0.75 of the lag: 1/30 s is 10 steps and x is
// about 1.887, 0.011 s is 3.3 steps rounded up to 4 and x is about 1.367. Factor 0 follows at
// once, factors of 1 and above stay put, and a zero frame time takes no step.
TEST_F(Lazy, TheObjectFollowsItsPlaceByTheWeightOfFactorAndFrameTime) {
  struct Case {
    float factor, dt, w;
  } cases[] = {
      {0.0f, 1.0f / 30, 1.0f},
      {1.0f, 1.0f / 30, 0.0f},
      {3.0f, 1.0f / 30, 0.0f},
      {0.5f, 1.0f / 30, 1.0f - std::pow(0.75f, 10.0f)},
      {0.5f, 0.011f, 1.0f - std::pow(0.75f, 4.0f)},  // 4 steps of 1/300 s cover 0.011 s
      {0.5f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.factor << " " << c.dt);
    Object o;
    tools::MdfLazyDesc d;
    d.factor = c.factor;
    d.flags = MDF_Cul_Lazy_Translation;
    MDF_Lazy* m = Make(o, d);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ul_Flags & MDF_C_Modifier_ObjectPass, MDF_C_Modifier_ObjectPass);
    clock_.SetDT(c.dt);
    // The move comes after the load, so the lazy point still holds the origin and there is a lag
    // to measure.
    o.At({2, 0, 0});
    MDF_ApplyAllGao(&o.o, MDF_C_Modifier_ObjectPass);
    EXPECT_NEAR(o.m[0].T.x, 2.0f * c.w, 1e-5f);
    MDF_ApplyAllGao(&o.o, MDF_C_Modifier_ObjectPass);  // applied once until the unapply
    EXPECT_NEAR(o.m[0].T.x, 2.0f * c.w, 1e-5f);
    MDF_Lazy::UnapplyAll();
    EXPECT_FLOAT_EQ(o.m[0].T.x, 2.0f);  // the computed place comes back for the next frame
    EXPECT_EQ(MDF_Lazy::p_FirsToUnapply, nullptr);
    // The flag word must equal the loaded one again; a mark left over from the apply would make
    // the next frame's apply do nothing.
    EXPECT_EQ(m->ul_LazyFlags, MDF_Cul_Lazy_Translation);
  }
}

// Only the hand is applied. It needs its father's lagged place, so the arm is applied first and
// enters the list first; the hand is then put in front of it, which gives the order hand, arm.
TEST_F(Lazy, AChainOfLazyBonesLagsFromTheRootAndHandsItsFactorDown) {
  Object root, arm, hand;
  arm.HangUnder(&root, {0, 0, 1});
  hand.HangUnder(&arm, {0, 0, 1});
  tools::MdfLazyDesc top;
  top.factor = 0.0f;
  top.flags = MDF_Cul_Lazy_Translation;
  MDF_Lazy* a = Make(arm, top);
  tools::MdfLazyDesc low;
  low.factor = 0.9f;
  low.flags = MDF_Cul_Lazy_Translation | MDF_Cul_Lazy_UpperFactor;
  MDF_Lazy* h = Make(hand, low);
  clock_.SetDT(1.0f / 30);
  root.At({1, 0, 0});
  MDF_ApplyAllGao(&hand.o, MDF_C_Modifier_ObjectPass);  // the hand's apply runs the arm's first
  EXPECT_EQ(MDF_Lazy::p_FirsToUnapply, h);
  EXPECT_EQ(h->p_NextToUnapply, a);
  // With its own 0.9 the hand would trail behind x = 1. The borrowed factor lasts for the frame
  // only, and the unapply below must bring 0.9 back.
  EXPECT_FLOAT_EQ(h->f_Factor, 0.0f);  // the arm's factor: the hand follows at once too
  EXPECT_NEAR(hand.m[0].T.x, 1.0f, 1e-5f);
  MDF_Lazy::UnapplyAll();
  EXPECT_FLOAT_EQ(h->f_Factor, 0.9f);
}

// Seen from the father at x = 1 the lazy point is (-1, 0, -1). The limit cuts x to -0.25, leaving
// a length of sqrt(1.0625), about 1.031; scaling back to length 1 gives x = -0.2425, which is
// 0.7575 in the world. The limit therefore comes before the length is restored, and the final
// offset is a little inside the bound.
TEST_F(Lazy, LimitsHoldThePendulumInTheFathersFrameAndFrictionIsClamped) {
  Object father, child;
  child.HangUnder(&father, {0, 0, -1});
  tools::MdfLazyDesc d;
  d.factor = 0.0f;
  d.flags = MDF_Cul_Lazy_Pendulum | MDF_Cul_Lazy_Limit;
  d.minimum = {-0.25f, -0.25f, -2.0f};
  d.maximum = {0.25f, 0.25f, 2.0f};
  MDF_Lazy* m = Make(child, d);
  // The lazy point stays where the child was while the father moves away along x.
  m->f_Factor = 1.0f;
  father.At({1, 0, 0});
  MDF_ApplyAllGao(&child.o, MDF_C_Modifier_ObjectPass);
  // Held 0.25 behind the father's frame, then put back at distance 1 from the father.
  const MATH_tdst_Vector_& p = child.m[0].T;
  EXPECT_NEAR(p.x, 1.0f - 0.25f / std::sqrt(1.0f + 0.0625f), 1e-4f);
  EXPECT_NEAR(std::sqrt((p.x - 1) * (p.x - 1) + p.y * p.y + p.z * p.z), 1.0f, 1e-4f);
  MDF_Lazy::UnapplyAll();

  Object spinner;
  tools::MdfLazyDesc r;
  r.flags = MDF_Cul_Lazy_Rotation;
  r.friction = 150.0f;
  MDF_Lazy* s = Make(spinner, r);
  MDF_ApplyAllGao(&spinner.o, MDF_C_Modifier_ObjectPass);
  // The clamp to 1..99 is written into the field itself for as long as the modifier is applied, so
  // the unapply has to restore the loaded value, even one out of range.
  EXPECT_FLOAT_EQ(s->f_Friction, 99.0f);
  MDF_Lazy::UnapplyAll();
  EXPECT_FLOAT_EQ(s->f_Friction, 150.0f);
  s->f_Friction = -3.0f;
  MDF_ApplyAllGao(&spinner.o, MDF_C_Modifier_ObjectPass);
  EXPECT_FLOAT_EQ(s->f_Friction, 1.0f);
}

// A velocity taken as distance over frame time would turn infinite or NaN here, and it would stay
// in the modifier for later frames. Gravity must not act either, hence the z of 0.
TEST_F(Lazy, TheSemiMechanicalModelSkipsAFrameTimeOfZero) {
  Object father, child;
  child.HangUnder(&father, {0, 0, -1});
  tools::MdfLazyDesc d;
  d.factor = 5.0f;
  d.gravity = -1.0f;
  d.friction = 0.9f;
  d.flags = MDF_Cul_Lazy_SemiMechanical;
  MDF_Lazy* m = Make(child, d);
  clock_.SetDT(0.0f);
  father.At({1, 0, 0});
  MDF_ApplyAllGao(&child.o, MDF_C_Modifier_ObjectPass);
  EXPECT_TRUE(std::isfinite(m->st_PointVelocity.x));
  EXPECT_FLOAT_EQ(m->st_PointVelocity.z, 0.0f);
  // Without this unapply the next call would count as the same frame and be ignored.
  MDF_Lazy::UnapplyAll();
  clock_.SetDT(1.0f / 30);
  MDF_ApplyAllGao(&child.o, MDF_C_Modifier_ObjectPass);
  EXPECT_GT(m->st_PointVelocity.x, 0.0f);  // pulled toward the father's new place
  EXPECT_NEAR(std::sqrt((child.m[0].T.x - 1) * (child.m[0].T.x - 1) + child.m[0].T.z * child.m[0].T.z), 1.0f,
              1e-4f);
}

// Entry a was applied first, so it sits behind b in the list. Destroying it must unlink it from
// the tail, or the next UnapplyAll would walk into freed memory.
TEST_F(Lazy, ALazyModifierFreedBeforeTheUnapplyLeavesTheList) {
  Object a, b;
  tools::MdfLazyDesc d;
  d.flags = MDF_Cul_Lazy_Translation;
  Make(a, d);
  MDF_Lazy* kept = Make(b, d);
  MDF_ApplyAllGao(&a.o, MDF_C_Modifier_ObjectPass);
  MDF_ApplyAllGao(&b.o, MDF_C_Modifier_ObjectPass);
  MDF_Modifier_DestroyList(a.x.pst_Modifiers);
  // The chain has just been freed, so the object must not keep pointing at it.
  a.x.pst_Modifiers = nullptr;
  EXPECT_EQ(MDF_Lazy::p_FirsToUnapply, kept);
  EXPECT_EQ(kept->p_NextToUnapply, nullptr);
}

using BoneRefine = secondary_test::Scene;

// Grandfather, father and bone stand at z = 1, 3 and 4. Mode 0 moves the bone to the father's 3,
// mode 1 to the grandfather's 1.
TEST_F(BoneRefine, BlendEndsAtTheFatherAndTwistAtTheGrandfather) {
  for (uint32_t mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    Object grand, father, bone;
    grand.At({0, 0, 1});
    father.HangUnder(&grand, {0, 0, 2});
    MATH_MakeRotationMatrix_ZAxis(&father.link.st_LocalMatrix, 1.0f, false);
    bone.HangUnder(&father, {0, 0, 1});
    auto* m = static_cast<MDF_BoneRefine*>(
        bone.Load(tools::MdfChain({{8, 0, 8, tools::MdfBoneRefinePayload(mode, 0.5f)}})));
    ASSERT_NE(m, nullptr);
    m->Apply(nullptr);
    EXPECT_FLOAT_EQ(bone.m[0].T.z, mode == 0 ? 3.0f : 1.0f);
    // Scaling the quaternion's z part is not the same as halving the angle: sin(0.5) is 0.479,
    // half of it is 0.240, and twice its arcsine is 0.484 radians instead of 0.5.
    if (mode != 0) {
      // The father's turn of 1 radian about Z, its quaternion's z part scaled by the factor.
      EXPECT_NEAR(std::atan2(bone.m[0].I.y, bone.m[0].I.x), 2.0f * std::asin(0.5f * std::sin(0.5f)), 1e-4f);
    }
  }
}

// Gives the owner an animated skeleton whose bones are listed in a table; a chain entry is an
// index into that table, in the order the test adds the objects.
class BoneMeca : public secondary_test::Scene {
 protected:
  void SetUp() override {
    Scene::SetUp();
    TAB_PFtable_Init(&bones_, 4, 0.1f);
    group_.pst_AllObjects = &bones_;
    anim_.pst_Skeleton = &group_;
    owner_.o.ul_IdentityFlags |= OBJ_IdFlag_Anim;
    owner_.base.pst_Visu = &anim_;
    display_ = new GDInterface();
    saved_ = GDInterface::pst_Instance;
    GDInterface::pst_Instance = display_;
  }
  void TearDown() override {
    // The shared display pointer is put back before the display it pointed to is deleted.
    GDInterface::pst_Instance = saved_;
    delete display_;
    TAB_PFtable_Close(&bones_);
    Scene::TearDown();
  }
  // The counter moves on after the apply, so successive calls see successive numbers. A gap
  // between two numbers is what the modifier takes for a skipped frame.
  void Frame(MDF_Modifier* m) {
    Tick();
    m->Apply(nullptr);
    ++display_->ul_FrameCounter;
  }
  Object owner_;
  ANI_st_GameObjectAnim_ anim_{};
  OBJ_tdst_Group_ group_{};
  TAB_tdst_PFtable_ bones_{};
  GDInterface* display_ = nullptr;
  GDInterface* saved_ = nullptr;
};

// The arrays hold 16 chain entries and 8 ellipsoids. Entries past the end each overwrite the last
// slot: of 100 to 119, slot 14 keeps 114 and slot 15 ends with 119, and ellipsoid slot 7 ends with
// carrier 9.
TEST_F(BoneMeca, LongListsKeepTheirLastEntryInTheLastSlot) {
  tools::MdfBoneMecaDesc d;
  for (uint32_t i = 0; i < 20; ++i) d.chain.push_back(100 + i);
  for (uint32_t i = 0; i < 10; ++i) d.ellipsoids.push_back({i, {1, 1, 1}, {}});
  auto* m =
      static_cast<MDF_BoneMeca*>(owner_.Load(tools::MdfChain({{4, 0, 8, tools::MdfBoneMecaPayload(d)}})));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ul_NbChain, 16u);
  EXPECT_EQ(m->aul_Chain[15], 119u);
  EXPECT_EQ(m->aul_Chain[14], 114u);
  EXPECT_EQ(m->ul_NbEllipsoids, 8u);
  EXPECT_EQ(m->ast_Ellipsoids[7].ul_Carrier, 9u);
  // A count the bytes cannot hold cuts the chain.
  std::string cut = tools::MdfBoneMecaPayload(d);
  cut[8] = '\x7f';
  Object other;
  EXPECT_EQ(other.Load(tools::MdfChain({{4, 0, 8, cut}})), nullptr);
}

// The tip is index 1 in the table and the first chain entry, so its velocity is slot 0.
TEST_F(BoneMeca, ABoneFallsHeldAtItsLengthAndASkippedFrameResetsTheVelocity) {
  Object root, tip;
  tip.HangUnder(&root, {1, 0, 0});
  TAB_PFtable_AddElemWithDataAndResize(&bones_, &root.o, 0);
  TAB_PFtable_AddElemWithDataAndResize(&bones_, &tip.o, 0);
  tools::MdfBoneMecaDesc d;
  d.chain = {1, 7};  // the second entry names no bone: it is left out
  d.gravityStep = -0.2f;
  d.damping = 0.99f;
  auto* m =
      static_cast<MDF_BoneMeca*>(owner_.Load(tools::MdfChain({{4, 0, 8, tools::MdfBoneMecaPayload(d)}})));
  ASSERT_NE(m, nullptr);
  display_->ul_FrameCounter = 5;
  Frame(m);  // the first frame is a skipped one: no step
  EXPECT_FLOAT_EQ(tip.m[0].T.x, 1.0f);
  for (int i = 0; i < 120; ++i) Frame(m);
  EXPECT_LT(tip.m[0].T.z, -0.5f);  // swung down under the root
  const MATH_tdst_Vector_& t = tip.m[0].T;
  EXPECT_NEAR(std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z), 1.0f, 0.05f);
  EXPECT_FLOAT_EQ(root.m[0].T.z, 0.0f);  // a father outside the chain never moves
  EXPECT_NE(m->ast_Velocity[0].z, 0.0f);
  // The last step saw 125 and the counter now stands at 126; adding 3 makes the next call see 129.
  // That gap must clear the velocity and leave the tip where it was.
  display_->ul_FrameCounter += 3;
  const MATH_tdst_Vector_ before = tip.m[0].T;
  m->Apply(nullptr);
  EXPECT_EQ(m->ast_Velocity[0].z, 0.0f);
  EXPECT_NEAR(tip.m[0].T.z, before.z, 1e-5f);
}

// The ball has radius 0.5 about (1, 0, -0.6), and the gizmo is the identity, so the offset is
// already in world space. The tip starts 0.6 from the centre, 0.1 outside the surface, and falls
// onto it; 0.02 of sinking is tolerated.
TEST_F(BoneMeca, AnEllipsoidOnAGizmoPushesTheBoneOut) {
  Object root, tip;
  tip.HangUnder(&root, {1, 0, 0});
  TAB_PFtable_AddElemWithDataAndResize(&bones_, &root.o, 0);
  TAB_PFtable_AddElemWithDataAndResize(&bones_, &tip.o, 0);
  MATH_tdst_Matrix_ gizmo;
  MATH_SetIdentityMatrix(&gizmo);
  OBJ_tdst_GizmoSet_ set{};
  set.l_NbGizmos = 1;
  set.p_Gizmos = &gizmo;
  owner_.o.ul_IdentityFlags |= OBJ_IdFlag_Gizmos;
  owner_.base.pst_AddMatrix = &set;
  tools::MdfBoneMecaDesc d;
  d.chain = {1};
  d.gravityStep = -0.2f;
  d.damping = 0.99f;
  d.ellipsoids = {{0, {0.5f, 0.5f, 0.5f}, {1, 0, -0.6f}}};  // a ball just under the tip
  auto* m =
      static_cast<MDF_BoneMeca*>(owner_.Load(tools::MdfChain({{4, 0, 8, tools::MdfBoneMecaPayload(d)}})));
  for (int i = 0; i < 60; ++i) Frame(m);
  const MATH_tdst_Vector_& t = tip.m[0].T;
  const float dx = t.x - 1, dz = t.z + 0.6f;
  EXPECT_GE(std::sqrt(dx * dx + t.y * t.y + dz * dz), 0.5f - 0.02f);
}

}  // namespace

namespace {

TEST_F(Lazy, ARotationLagsBehindASuddenTurnAndCatchesUp) {
  Object o;
  tools::MdfLazyDesc d;
  d.flags = MDF_Cul_Lazy_Rotation;
  d.factor = 20.0f;
  d.friction = 30.0f;
  MDF_Lazy* m = Make(o, d);
  ASSERT_NE(m, nullptr);
  clock_.SetDT(1.0f / 60);
  // Turned a quarter about X at once: its Z axis goes to -Y.
  MATH_MakeRotationMatrix_XAxis(&o.m[0], 1.5707964f, false);
  std::vector<float> z;
  for (int frame = 0; frame < 120; ++frame) {
    // The full turn is written anew each frame, as an animation would do, so the lag comes only
    // from the rotation kept in the modifier.
    MATH_MakeRotationMatrix_XAxis(&o.m[0], 1.5707964f, false);
    MDF_ApplyAllGao(&o.o, MDF_C_Modifier_ObjectPass);
    z.push_back(o.m[0].K.z);  // 0 when it has followed, 1 when it has not moved
    MDF_Lazy::UnapplyAll();
  }
  EXPECT_GT(z[0], 0.9f);
  for (size_t i = 1; i < z.size(); ++i) ASSERT_LT(z[i], z[i - 1]) << i;  // turning after it all along
  // K.z is the cosine of the angle turned so far, so below 0.5 means more than 60 of the 90
  // degrees after 2 seconds.
  EXPECT_LT(z[119], 0.5f);
}

}  // namespace
