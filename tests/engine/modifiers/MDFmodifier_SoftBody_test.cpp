/*
 * Tests the soft-body modifier from its payload bytes through binding, single solver stages,
 * collisions and tearing. A test usually builds an Owner, loads a described payload onto it and
 * calls Reinit, which binds the points to the translations of the owner's gizmo matrices. From
 * then on the gizmos are the simulated positions, so tests place points and read results through
 * Owner::At. A point's motion is the difference between its position and st_OldPos, which is why
 * many tests set both. Stages called without Apply need st_InvOwner set by hand. The fixture swaps
 * in its own global clock and shell hooks and puts the former ones back.
 */
#include "engine/modifiers/MDFmodifier_SoftBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFmodifier_SoftBodyColl.h"
#include "engine/modifiers/MDFmodifier_SoftBody_testing.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEO_SKIN.h"
#include "graphics/kit/GEOobject.h"
#include "tests/engine/modifiers/test_clock.h"
#include "tools/mdfwriter.h"

namespace {

constexpr float kTol = 1e-4f;

MATH_tdst_Matrix_ Identity() {
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  return m;
}

// An object whose gizmos the points drive; gizmo i starts at (0, 0, -i spacing).
struct Owner {
  OBJ_tdst_GameObject_ go{};
  MATH_tdst_Matrix_ global = Identity();
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_GizmoSet_ gizmos{};
  std::vector<MATH_tdst_Matrix_> matrices;

  // The object points at its own members and at the vector's storage, so an Owner must not be
  // copied and its matrices must not be resized. With n = 0 it has no gizmos at all.
  explicit Owner(uint32_t n, float spacing = 0.25f) : matrices(n, Identity()) {
    for (uint32_t i = 0; i < n; ++i) matrices[i].T = {0.0f, 0.0f, -static_cast<float>(i) * spacing};
    go.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Gizmos;
    go.pst_GlobalMatrix = &global;
    go.pst_Base = &base;
    base.pst_AddMatrix = &gizmos;
    gizmos.l_NbGizmos = static_cast<int32_t>(n);
    gizmos.p_Gizmos = matrices.data();
  }
  // Goes through the gizmo set and not the vector, so it follows p_Gizmos when a test swaps the
  // array. The index is not checked.
  MATH_tdst_Vector_& At(uint32_t i) { return static_cast<MATH_tdst_Matrix_*>(gizmos.p_Gizmos)[i].T; }
};

class SoftBody : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installs clock_ as the global time manager and returns the former one, which TearDown
    // restores. Tests change the frame time through clock_.SetDT.
    savedClock_ = modifier_test::StartClock(clock_, 1.0f / 60.0f);
    // The shell's running state is tied to running_, so a test stops the game by writing 0 there.
    savedHooks_ = modifier_test::StartShell(hooks_, running_);
  }
  void TearDown() override {
    CTimeManager::sm_pInstance = savedClock_;
    MDF_SetShellHooks(savedHooks_);
  }

  // A body loaded from the payload of the description onto the owner; null when the load fails.
  static MDF_SoftBody* Load(Owner& owner, const tools::MdfSoftBodyDesc& d, uint32_t* read = nullptr) {
    std::string bytes = tools::MdfSoftBodyPayload(d);
    auto* b = new MDF_SoftBody(&owner.go, nullptr);
    // The byte string dies when this function returns while the body lives on, so the body can
    // keep only copies of what it reads.
    const uint32_t n = b->Load(bytes.data(), bytes.data() + bytes.size());
    // Set before the failure check, so a caller sees the failure code even when the result is
    // null.
    if (read != nullptr) *read = n;
    if (n == MDF_Cul_LoadFailed) {
      delete b;
      return nullptr;
    }
    // The caller owns the body and deletes it, before the Owner it is bound to goes out of scope.
    return b;
  }

  CTimeManager clock_;
  CTimeManager* savedClock_ = nullptr;
  MDF_tdst_ShellHooks_ hooks_{};
  const MDF_tdst_ShellHooks_* savedHooks_ = nullptr;
  int32_t running_ = 1;
};

// ---- Payload ----

TEST_F(SoftBody, PayloadVersionsReadTheirFields) {
  Owner owner(4);
  {
    tools::MdfSoftBodyDesc d = tools::MdfSoftBodyRope(3, 0.25f);
    d.version = 0;
    uint32_t read = 0;
    MDF_SoftBody* b = Load(owner, d, &read);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(read, 8u) << "a version-0 payload is the ignored word and the version";
    EXPECT_EQ(b->ul_NbPoints, 0u);
    // Nothing beyond the version was read, so these are the constructor's defaults.
    EXPECT_EQ(b->st_Gravity.z, -30.0f);
    EXPECT_EQ(b->ul_OuterIterations, 2u);
    delete b;
  }
  {
    tools::MdfSoftBodyDesc d = tools::MdfSoftBodyRope(3, 0.25f);
    d.version = 9;
    // Values unlike the defaults, so the checks below can tell a discarded field from a loaded
    // one.
    d.tearing = {9, 9, 9, 9, 9, 9};
    d.maxDisplacement = 0.4f;
    d.displacementSmoothing = 0.5f;
    d.bones = {7};
    d.planes = {{0, 0, 1, -1}};
    uint32_t read = 0;
    MDF_SoftBody* b = Load(owner, d, &read);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(read, tools::MdfSoftBodyPayload(d).size());
    EXPECT_EQ(b->ul_NbPoints, 3u);
    EXPECT_EQ(b->ul_NbLinks, 2u);
    EXPECT_EQ(b->dst_Links[1].f_RestLength, 0.25f);
    EXPECT_EQ(b->dst_Planes[0].f_D, -1.0f);
    EXPECT_EQ(b->dst_Bones[0].l_Channel, 7);
    EXPECT_EQ(b->f_TearingLength, 6.0f) << "the file's tearing floats are discarded";
    EXPECT_EQ(b->f_StartSpeed, 1.5f);
    EXPECT_EQ(b->f_Acceleration, 3.0f);
    // The smoothed limit starts at the maximum itself, although a smoothing of 0.5 is set.
    EXPECT_EQ(b->f_SmoothedDisplacement, 0.4f);
    EXPECT_EQ(b->pst_Working, &owner.go);
    delete b;
  }
}

// The chain in the object file makes a soft body of type 18, applied around the whole object.
TEST_F(SoftBody, TheChainMakesASoftBody) {
  Owner owner(3);
  OBJ_tdst_ExtraParts_ extra{};
  // The modifier list hangs on the extended part, so both the flag and the pointer are needed.
  owner.go.ul_IdentityFlags |= OBJ_IdFlag_Extended;
  owner.go.pst_Extended = &extra;
  const std::string payload = tools::MdfSoftBodyPayload(tools::MdfSoftBodyRope(3, 0.25f));
  std::string bytes = tools::MdfChain({{MDF_Cul_Type_SoftBody, 0, 8, payload}}, false);
  EXPECT_EQ(MDF_ul_Modifier_Load(&extra.pst_Modifiers, bytes.data(), bytes.data() + bytes.size(), 0, &owner.go),
            bytes.size());
  // Gives null if the chain made another kind of modifier, which the next line catches.
  auto* b = dynamic_cast<MDF_SoftBody*>(extra.pst_Modifiers);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->ul_NbPoints, 3u);
  EXPECT_NE(b->ul_Flags & MDF_C_Modifier_ObjectPass, 0u);
  // Reinitialises through the object's modifier list instead of calling the body directly, and the
  // binding checked below shows that the call arrived.
  MDF_Reinit(&owner.go);
  EXPECT_EQ(b->dst_Points[1].pst_Pos, &owner.At(1));
  MDF_Modifier_DestroyList(extra.pst_Modifiers);
}

TEST_F(SoftBody, PartnersComeFromVersionFourAndAreRangeChecked) {
  Owner owner(4);
  tools::MdfSoftBodyDesc d = tools::MdfSoftBodyRope(4, 0.25f);
  d.points[1].flags = d.points[2].flags = 0x2;
  d.points[1].partner = 2;
  d.points[2].partner = 1;
  // Marked as paired, but its partner index lies outside the four points. The flag has to be
  // dropped along with the partner, so the paired count is 2 and not 3.
  d.points[3].flags = 0x2;
  d.points[3].partner = 99;  // names no point
  MDF_SoftBody* b = Load(owner, d);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->dst_Points[1].pst_Partner, &b->dst_Points[2]);
  EXPECT_EQ(b->dst_Points[2].pst_Partner, &b->dst_Points[1]);
  EXPECT_EQ(b->dst_Points[3].pst_Partner, nullptr);
  EXPECT_EQ(b->dst_Points[3].ul_Flags & SB_Cul_Point_Paired, 0u);
  EXPECT_EQ(b->ul_NbPaired, 2u);
  delete b;

  // The points still carry the paired flag in this version, yet without partner indices none of
  // them counts as paired.
  d.version = 3;
  b = Load(owner, d);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->dst_Points[1].pst_Partner, nullptr) << "no partner index before version 4";
  EXPECT_EQ(b->ul_NbPaired, 0u);
  delete b;
}

TEST_F(SoftBody, LinksNamingMissingPointsAreDropped) {
  Owner owner(3);
  tools::MdfSoftBodyDesc d = tools::MdfSoftBodyRope(3, 0.25f);
  // With three points, index 3 is the first one out of range.
  d.links.push_back({1, 3, 1.0f});
  // The largest unsigned index, which would slip past a check made on a signed value, where it
  // reads as -1.
  d.links.push_back({0xFFFFFFFFu, 0, 1.0f});
  MDF_SoftBody* b = Load(owner, d);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->ul_NbLinks, 2u);
  b->Reinit();
  // Steps the body so that the two remaining links are really used after the others were dropped.
  for (int i = 0; i < 10; ++i) b->Apply(nullptr);
  delete b;
}

TEST_F(SoftBody, CutOrOversizedPayloadsFail) {
  Owner owner(3);
  const std::string whole = tools::MdfSoftBodyPayload(tools::MdfSoftBodyRope(3, 0.25f));
  // The cut at 6 falls inside the version word, and the last one leaves out a single byte.
  for (size_t cut : {size_t{6}, size_t{40}, whole.size() - 1}) {
    std::string bytes = whole.substr(0, cut);
    // A body on the stack is also destroyed after its failed load, so the destructor has to cope
    // with a partly read state.
    MDF_SoftBody b(&owner.go, nullptr);
    EXPECT_EQ(b.Load(bytes.data(), bytes.data() + bytes.size()), MDF_Cul_LoadFailed) << cut;
  }
  std::string huge = whole;
  // Two bytes of 0xFF make the count at least 65535, far more points than the remaining bytes can
  // hold, so the load must fail and not read past the end.
  huge[4 * 5] = '\xFF';  // the point count's top byte
  huge[4 * 5 + 1] = '\xFF';
  MDF_SoftBody b(&owner.go, nullptr);
  EXPECT_EQ(b.Load(huge.data(), huge.data() + huge.size()), MDF_Cul_LoadFailed);
}

// ---- Binding and Reinit ----

TEST_F(SoftBody, PointsDriveTheirGizmosAndAMissingOneIsFixed) {
  Owner owner(3);
  tools::MdfSoftBodyDesc d = tools::MdfSoftBodyRope(4, 0.25f);  // point 3 names gizmo 3, which is missing
  MDF_SoftBody* b = Load(owner, d);
  ASSERT_NE(b, nullptr);
  b->Reinit();
  EXPECT_EQ(b->dst_Points[2].pst_Pos, &owner.At(2));
  // A point without a gizmo has nothing to move, so it is fixed and the rest of the rope goes on
  // working.
  EXPECT_NE(b->dst_Points[3].ul_Flags & SB_Cul_Point_Fixed, 0u);
  for (int i = 0; i < 30; ++i) b->Apply(nullptr);
  // Gizmo 2 starts at -0.5, so this fails only if the point has risen. The links may hold it close
  // to where it began.
  EXPECT_LT(owner.At(2).z, -0.5f + kTol) << "the free points fall";
  EXPECT_TRUE(std::isfinite(owner.At(2).z));
  delete b;
}

TEST_F(SoftBody, GroupMembersMissingARankAreFixed) {
  // No gizmos here: the points are bound to the global matrices of the group's members instead, by
  // rank.
  Owner owner(0);
  std::vector<OBJ_tdst_GameObject_> members(2);
  std::vector<MATH_tdst_Matrix_> matrices(2, Identity());
  TAB_tdst_PFelem_ elems[3] = {};
  for (int i = 0; i < 2; ++i) {
    members[i].pst_GlobalMatrix = &matrices[i];
    matrices[i].T = {0, 0, -0.25f * static_cast<float>(i)};
    elems[i].p = &members[i];
  }
  // An empty slot in the middle of use: the marker is not an object and must not be followed.
  elems[2].p = TAB_Cp_Hole;
  TAB_tdst_PFtable_ table{};
  table.base = elems;
  // next is one past the used elements, so the hole counts as rank 2 and is looked at.
  table.next = elems + 3;
  table.last = elems + 2;
  OBJ_tdst_Group_ group{&table, 0, 1};
  MDF_SoftBody* b = Load(owner, tools::MdfSoftBodyRope(3, 0.25f));
  ASSERT_NE(b, nullptr);
  // Set by hand, and the pointers are then updated directly, without Reinit.
  b->pst_CurGroup = &group;
  EXPECT_EQ(GAO_ModifierSoftBody_UpdatePointers(b), 1);
  EXPECT_EQ(b->dst_Points[1].pst_Pos, &matrices[1].T);
  EXPECT_NE(b->dst_Points[2].ul_Flags & SB_Cul_Point_Fixed, 0u) << "a hole at the rank";
  delete b;
}

TEST_F(SoftBody, ReallocatedGizmosAreBoundAgain) {
  Owner owner(3);
  MDF_SoftBody* b = Load(owner, tools::MdfSoftBodyRope(3, 0.25f));
  ASSERT_NE(b, nullptr);
  b->Reinit();
  b->Apply(nullptr);
  // Copied after the first step, so the new array continues from the current positions. The old
  // vector stays alive, which lets the test see whether anything still writes to it.
  std::vector<MATH_tdst_Matrix_> moved = owner.matrices;
  const std::vector<MATH_tdst_Matrix_> before = owner.matrices;
  owner.gizmos.p_Gizmos = moved.data();
  // The step has to notice the changed p_Gizmos and bind the points again before it moves them.
  b->Apply(nullptr);
  EXPECT_EQ(b->dst_Points[2].pst_Pos, &moved[2].T);
  EXPECT_EQ(owner.matrices[2].T.z, before[2].T.z) << "the old array is not written";
  delete b;
}

TEST_F(SoftBody, ReinitPreparesTheSeam) {
  Owner owner(6);
  tools::MdfSoftBodyDesc d = tools::MdfSoftBodyRope(6, 0.25f);
  // Pairs (1, 2) and (3, 4), gizmos at z -0.25 .. -1: the pair (1, 2) is the highest.
  for (uint32_t i = 1; i <= 4; ++i) {
    d.points[i].flags = 0x2;
    // Odd points name the next one and even points the one before: 1 with 2, 3 with 4.
    d.points[i].partner = i % 2 == 1 ? i + 1 : i - 1;
  }
  MDF_SoftBody* b = Load(owner, d);
  ASSERT_NE(b, nullptr);
  b->Reinit();
  EXPECT_EQ(b->ul_HasPairs, 1u);
  ASSERT_EQ(b->vpst_Pairs.size(), 4u);
  // Point 1 is at z -0.25 and its partner at -0.5, above the pair at -0.75 and -1, so the tear
  // begins there.
  EXPECT_EQ(b->pst_TearingPoint, &b->dst_Points[1]);
  // Compared as a whole: the paired flag is replaced by the fixed one, not joined to it. Both
  // points nevertheless stay in vpst_Pairs, which holds four entries sorted from lowest to
  // highest.
  EXPECT_EQ(b->dst_Points[1].ul_Flags, SB_Cul_Point_Fixed);
  EXPECT_EQ(b->dst_Points[2].ul_Flags, SB_Cul_Point_Fixed);
  EXPECT_EQ(b->dst_Points[3].ul_Flags, SB_Cul_Point_Paired);
  EXPECT_EQ(b->dst_Points[4].ul_Flags, SB_Cul_Point_Paired);
  for (size_t i = 1; i < b->vpst_Pairs.size(); ++i)
    EXPECT_LE(b->vpst_Pairs[i - 1]->f_RestHeight, b->vpst_Pairs[i]->f_RestHeight);
  // A second Reinit gives the former tearing pair back to the seam before preparing it again.
  b->Reinit();
  EXPECT_EQ(b->pst_TearingPoint, &b->dst_Points[1]);
  EXPECT_EQ(b->dst_Points[3].ul_Flags, SB_Cul_Point_Paired);
  delete b;

  b = Load(owner, tools::MdfSoftBodyRope(6, 0.25f));
  // An arbitrary marker value that a reset of the tearing state would overwrite.
  b->f_CurrentSpeed = 7.0f;
  b->Reinit();
  EXPECT_EQ(b->f_CurrentSpeed, 7.0f) << "no seam: the tearing state is left alone";
  EXPECT_EQ(b->pst_TearingPoint, nullptr);
  delete b;
}

// The skin's bind matrices hold the negated rest places: copied and negated once, however many Reinits.
TEST_F(SoftBody, SkinRestPlacesAreSetOnce) {
  // Two gizmos but only one bind record below, so gizmo 0 takes its place from the skin and gizmo
  // 1 has to use its own.
  Owner owner(2);
  GEO_tdst_PonderationList_ list{};
  list.st_FlashedMatrix = Identity();
  list.st_FlashedMatrix.T = {-1.0f, -2.0f, 3.0f};
  GEO_tdst_PonderationList_* lists[1] = {&list};
  GEO_tdst_ObjectPonderation_ skin{};
  skin.NumberPdrtLists = 1;
  skin.pp_PdrtLst = lists;
  GEO_tdst_Object_ geo{};
  geo.st_Id.i_Type = GRO_Geometric;
  geo.p_SKN_Objectponderation = &skin;
  GRO_tdst_Visu_ visu{};
  visu.pst_Object = &geo.st_Id;
  owner.base.pst_Visu = &visu;
  // The body finds the skin through the object's visual, which counts only with this flag set.
  owner.go.ul_IdentityFlags |= OBJ_IdFlag_Visual;
  owner.At(1) = {0.5f, 0.0f, -0.25f};
  MDF_SoftBody* b = Load(owner, tools::MdfSoftBodyRope(2, 0.25f));
  ASSERT_NE(b, nullptr);
  // Repeated because the negation must happen once only: a second one would take gizmo 1 from x
  // -0.5 back to 0.5 on the next round.
  for (int i = 0; i < 3; ++i) {
    b->Reinit();
    EXPECT_FLOAT_EQ(owner.At(0).x, 1.0f) << i;
    EXPECT_FLOAT_EQ(owner.At(0).y, 2.0f);
    EXPECT_FLOAT_EQ(owner.At(0).z, -3.0f);
    EXPECT_FLOAT_EQ(owner.At(1).x, -0.5f) << "no record: negated, once";
  }
  delete b;
}

TEST_F(SoftBody, ACopyTakesTheParametersAndItsOwnPoints) {
  Owner owner(6);
  // The copy needs an object with geometry, as the empty case at the end shows, though the
  // geometry carries no skin here.
  GEO_tdst_Object_ geo{};
  geo.st_Id.i_Type = GRO_Geometric;
  GRO_tdst_Visu_ visu{};
  visu.pst_Object = &geo.st_Id;
  owner.base.pst_Visu = &visu;
  owner.go.ul_IdentityFlags |= OBJ_IdFlag_Visual;
  tools::MdfSoftBodyDesc d = tools::MdfSoftBodyRope(6, 0.25f);
  d.points[1].flags = d.points[2].flags = 0x2;
  d.points[1].partner = 2;
  d.points[2].partner = 1;
  d.follow = 0.5f;
  d.bones = {4};
  d.staticFriction = 0.25f;
  MDF_SoftBody* b = Load(owner, d);
  ASSERT_NE(b, nullptr);
  // Run on the source first, so that it has a tearing point for the copy to translate.
  b->Reinit();
  MDF_SoftBody copy(&owner.go, b);
  EXPECT_EQ(copy.ul_NbPoints, 6u);
  EXPECT_NE(copy.dst_Points, b->dst_Points);
  // Partner and tearing pointers must lead into the copy's own array. Taken over unchanged, they
  // would dangle once the source is deleted.
  EXPECT_EQ(copy.dst_Points[1].pst_Partner, &copy.dst_Points[2]);
  EXPECT_EQ(copy.pst_TearingPoint, &copy.dst_Points[1]);
  EXPECT_EQ(copy.f_StaticFriction, 0.25f);
  EXPECT_EQ(copy.f_FollowFactor, 0.0f) << "a copy starts without follow";
  EXPECT_EQ(copy.dst_Bones[0].l_Channel, 4);
  EXPECT_EQ(copy.dst_Bones[0].pst_Object, nullptr);

  Owner plain(2);  // no geometry: nothing is copied
  MDF_SoftBody empty(&plain.go, b);
  EXPECT_EQ(empty.ul_NbPoints, 0u);
  EXPECT_EQ(empty.dst_Points, nullptr);
  // A body without points must take both calls with its arrays null.
  empty.Reinit();
  empty.Apply(nullptr);
  // The copy outlives its source here and is destroyed at the end of the scope, so the two must
  // not share any array.
  delete b;
}

// ---- The step ----

// From rest a free point falls by g h^2 in its first step, h the clamped frame time.
TEST_F(SoftBody, TheStepIsTheClampedFrameTime) {
  // A frame time of 0 is raised to 0.005 and 0.1 is cut to 1/30, while 0.02 lies in between and
  // passes unchanged.
  struct Case {
    float dt, step;
  } cases[] = {{0.0f, 0.005f}, {0.1f, 0.0333333f}, {0.02f, 0.02f}};
  for (const Case& c : cases) {
    Owner owner(1);
    tools::MdfSoftBodyDesc d;
    d.points = {{0, 0}};
    MDF_SoftBody* b = Load(owner, d);
    b->Reinit();
    clock_.SetDT(c.dt);
    b->Apply(nullptr);
    EXPECT_NEAR(b->f_SmoothedStep, c.step, 1e-6f) << c.dt;
    // The default gravity is 30, so a step of 0.02 gives a fall of 30 x 0.0004 = 0.012.
    EXPECT_NEAR(-owner.At(0).z, 30.0f * c.step * c.step, 1e-6f) << c.dt;
    delete b;
  }
  // With smoothing 0.5 the step moves half-way from 1/30 towards the frame time.
  Owner owner(1);
  tools::MdfSoftBodyDesc d;
  d.points = {{0, 0}};
  d.stepSmoothing = 0.5f;
  MDF_SoftBody* b = Load(owner, d);
  b->Reinit();
  clock_.SetDT(0.01f);
  b->Apply(nullptr);
  // Half-way between 0.01 and 0.03333 is about 0.02167.
  EXPECT_NEAR(b->f_SmoothedStep, 0.5f * (0.01f + 1.0f / 30.0f), 1e-6f);
  delete b;
}

TEST_F(SoftBody, LinkRelaxationRestoresTheRestLength) {
  Owner owner(3);
  tools::MdfSoftBodyDesc d;
  d.points = {{0, 0}, {0, 1}, {0x1, 2}};
  // The last link joins point 2 to itself and so has length 0; the link count set below decides
  // when it takes part.
  d.links = {{0, 1, 1.0f}, {1, 2, 0.5f}, {2, 2, 1.0f}};
  MDF_SoftBody* b = Load(owner, d);
  b->Reinit();
  // A single pass, so the expected places can be worked out by hand.
  b->ul_LinkIterations = 1;
  // Placed after Reinit, which has by now bound the points to these gizmos.
  owner.At(0) = {0, 0, 0};
  owner.At(1) = {3, 0, 0};
  owner.At(2) = {3, 2, 0};
  // Lowering the count leaves the later links in the array but out of the pass.
  b->ul_NbLinks = 1;
  GAO_ModifierSoftBody_Normalize(b);
  // The link is 3 long and should be 1. The excess of 2 is split evenly, so the ends go from 0 and
  // 3 to 1 and 2.
  EXPECT_NEAR(owner.At(0).x, 1.0f, kTol) << "two free ends share the correction";
  EXPECT_NEAR(owner.At(1).x, 2.0f, kTol);
  b->ul_NbLinks = 2;
  b->dst_Links[0].f_RestLength = 1.0f;
  owner.At(1) = {3, 0, 0};
  // Puts point 0 one unit from point 1, so the first link is already at rest and only the second
  // one acts.
  owner.At(0) = {2, 0, 0};
  GAO_ModifierSoftBody_Normalize(b);
  EXPECT_NEAR(owner.At(2).y, 2.0f, kTol) << "the fixed end stays";
  // Point 2 is fixed at y 2 and the rest length is 0.5, so the free end moves from 0 all the way
  // to 1.5.
  EXPECT_NEAR(owner.At(1).y, 1.5f, kTol) << "the free end takes the whole correction of the last link";
  b->ul_NbLinks = 3;  // a link of length 0 is skipped
  GAO_ModifierSoftBody_Normalize(b);
  // The direction of a link of length 0 would come from a division by 0, and the result would
  // spread to the point's position.
  EXPECT_TRUE(std::isfinite(owner.At(2).x));
  delete b;
}

TEST_F(SoftBody, ALinkBetweenFixedPointsMovesNeither) {
  Owner owner(2);
  tools::MdfSoftBodyDesc d;
  d.points = {{0x1, 0}, {0x1, 1}};
  d.links = {{0, 1, 5.0f}};
  MDF_SoftBody* b = Load(owner, d);
  b->Reinit();
  GAO_ModifierSoftBody_Normalize(b);
  // The ends are 0.25 apart and the link asks for 5. With neither end free, the error simply
  // remains.
  EXPECT_EQ(owner.At(1).z, -0.25f);
  delete b;
}

TEST_F(SoftBody, PlanesPushOutWithFriction) {
  Owner owner(2);
  tools::MdfSoftBodyDesc d;
  d.points = {{0, 0}, {0, 1}};
  // A normal along z and distance 0: points have to stay at z 0 or above.
  d.planes = {{0, 0, 1, 0}};
  MDF_SoftBody* b = Load(owner, d);
  b->Reinit();
  owner.At(0) = {0, 0, 0};  // on the plane: not pushed, no friction
  // Gives the point a step of 1 along x, which friction would shorten if touching the plane
  // counted as being pushed.
  b->dst_Points[0].st_OldPos = {-1, 0, 0};
  owner.At(1) = {1, 0, -0.5f};  // sliding along x
  b->dst_Points[1].st_OldPos = {0, 0, -0.5f};
  GAO_ModifierSoftBody_CollisionPlanes(b);
  EXPECT_EQ(b->dst_Points[0].st_OldPos.x, -1.0f);
  EXPECT_NEAR(owner.At(1).z, 0.0f, kTol);
  // Friction works on the old position: the step of 1 becomes 0.95, so the old x moves from 0 to
  // 0.05 while the new x is left alone.
  EXPECT_NEAR(b->dst_Points[1].st_OldPos.x, 0.05f, kTol) << "a sliding point keeps 95% of its step";
  delete b;
}

TEST_F(SoftBody, AFastPointKeepsTheLimitedStep) {
  Owner owner(1);
  tools::MdfSoftBodyDesc d;
  d.points = {{0, 0}};
  d.reference = 0;
  MDF_SoftBody* b = Load(owner, d);
  b->Reinit();
  OBJ_tdst_GameObject_ reference{};
  b->pst_Reference = &reference;
  b->l_Channel = 1;
  b->f_FollowFactor = 1.0f;
  b->f_MaxDisplacement = 0.5f;
  // The previous matrix equals the present one, so the working object adds no motion and only the
  // limit acts.
  b->st_PrevWorking = owner.global;
  owner.At(0) = {2, 0, 0};
  b->dst_Points[0].st_OldPos = {0, 0, 0};
  // The inverse has to match the owner's matrix. It is set here because the stage is called on its
  // own.
  MATH_SetIdentityMatrix(&b->st_InvOwner);
  GAO_ModifierSoftBody_AccumulateForces(b);
  // Step of 2 against a limit of 0.5: r^2 / |d| = 0.125.
  EXPECT_NEAR(owner.At(0).x - b->dst_Points[0].st_OldPos.x, 0.125f, kTol);
  // A jump of the working object by more than 1 unit gives no inertia.
  owner.global.T = {5, 0, 0};
  b->f_FollowFactor = 0.0f;
  // High enough to keep the limit out of the second half, where only inertia is in question.
  b->f_MaxDisplacement = 100.0f;
  // Taken before the call, since the check is that the step comes out unchanged even though the
  // object went from 0 to 5.
  const MATH_tdst_Vector_ step = {owner.At(0).x - b->dst_Points[0].st_OldPos.x, 0, 0};
  MATH_InvertMatrix(&b->st_InvOwner, &owner.global);
  GAO_ModifierSoftBody_AccumulateForces(b);
  EXPECT_NEAR(owner.At(0).x - b->dst_Points[0].st_OldPos.x, step.x, kTol);
  delete b;
}

TEST_F(SoftBody, NoiseForceNeedsARange) {
  Owner owner(2);
  tools::MdfSoftBodyDesc d = tools::MdfSoftBodyRope(2, 0.25f);
  // The two vectors are the ends of the force range. Equal ends leave nothing for the noise to
  // choose between.
  d.windScale = d.maxForce = {1, 1, 1};
  MDF_SoftBody* b = Load(owner, d);
  b->Reinit();
  // Just below 512, where the noise offset wraps: 511.9 + 0.3 = 512.2 becomes 0.2.
  b->f_NoiseOffsetU = 511.9f;
  GAO_ModifierSoftBody_UpdateWind(b, 0.25f);
  EXPECT_EQ(b->f_NoiseOffsetU, 511.9f) << "equal ends: no force and still offsets";
  EXPECT_EQ(b->dst_Points[1].st_WindForce.x, 0.0f);
  b->st_MaxForce = {3, 1, 1};
  GAO_ModifierSoftBody_UpdateWind(b, 0.25f);  // speed 1.2 x 0.25 = 0.3
  // The looser tolerance allows for the coarser spacing of floats near 512.
  EXPECT_NEAR(b->f_NoiseOffsetU, 0.2f, 1e-3f);
  EXPECT_GE(b->dst_Points[1].st_WindForce.x, 1.0f);
  // Noise picks a value between the two ends, so only the range from 1 to 3 can be checked.
  EXPECT_LE(b->dst_Points[1].st_WindForce.x, 3.0f);
  EXPECT_EQ(b->dst_Points[0].st_WindForce.x, 0.0f) << "a fixed point gets no wind";
  delete b;
}

// A swinging rope under a noise force, 300 frames with a moving owner: two runs give the same bits.
std::vector<float> Trace(SoftBody* test, CTimeManager* clock) {
  (void)test;
  // A new owner and body for every run, so that nothing of the first run's state can reach the
  // second.
  Owner owner(8);
  tools::MdfSoftBodyDesc d = tools::MdfSoftBodyRope(8, 0.25f);
  d.windScale = {-2, -1, 0};
  d.maxForce = {4, 1, 0};
  // The fourth number is the lowest allowed distance along the normal, so this keeps points at x
  // -0.3 or more.
  d.planes = {{1, 0, 0, -0.3f}};
  std::string bytes = tools::MdfSoftBodyPayload(d);
  MDF_SoftBody b(&owner.go, nullptr);
  b.Load(bytes.data(), bytes.data() + bytes.size());
  b.Reinit();
  std::vector<float> trace;
  for (int f = 0; f < 300; ++f) {
    // Every seventh frame is twice as long, so repeatability is also tested while the step
    // changes.
    clock->SetDT(f % 7 == 0 ? 1.0f / 30.0f : 1.0f / 60.0f);
    owner.global.T.x = 0.5f * std::sin(0.05f * static_cast<float>(f));
    b.Apply(nullptr);
    // Eight points with three coordinates make 24 floats a frame, the stride that the test below
    // relies on.
    for (uint32_t i = 0; i < 8; ++i) {
      trace.push_back(owner.At(i).x);
      trace.push_back(owner.At(i).y);
      trace.push_back(owner.At(i).z);
    }
  }
  return trace;
}

TEST_F(SoftBody, ThreeHundredFramesAreRepeatable) {
  const std::vector<float> a = Trace(this, &clock_), b = Trace(this, &clock_);
  ASSERT_EQ(a.size(), b.size());
  // Compares bits and not values, so even a difference between 0 and -0 counts. Equal NaNs would
  // pass, which is why finiteness is checked afterwards.
  EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
  bool moved = false;
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_TRUE(std::isfinite(a[i]));
    // Index i % 24 is the same coordinate in the first frame, so one change at any later time is
    // enough.
    moved = moved || a[i] != a[i % 24];
  }
  EXPECT_TRUE(moved);
  // The links hold the rope together and the plane keeps it on its side.
  for (size_t i = a.size() - 24; i < a.size(); i += 3) EXPECT_GE(a[i], -0.3f - 1e-3f);
}

TEST_F(SoftBody, APausedOrStoppedBodyDoesNotStep) {
  Owner owner(2);
  MDF_SoftBody* b = Load(owner, tools::MdfSoftBodyRope(2, 0.25f));
  b->Reinit();
  // The shell's state and the modifier's own pause flag are tried one after the other, since
  // either alone has to stop the step.
  running_ = 0;
  b->Apply(nullptr);
  b->Apply(nullptr);
  EXPECT_EQ(owner.At(1).z, -0.25f);
  running_ = 1;
  b->SetFlagsOn(MDF_C_Modifier_Paused);
  b->Apply(nullptr);
  b->Apply(nullptr);
  EXPECT_EQ(owner.At(1).z, -0.25f);
  delete b;
}

TEST_F(SoftBody, BoneEllipsoidsPushOutEvenWithoutObjectCollisions) {
  Owner owner(2);
  tools::MdfSoftBodyDesc d;
  // This flag turns off collisions with game objects; the ellipsoids of bones are expected to push
  // regardless.
  d.flags = SB_Cul_NoObjectCollisions;
  d.points = {{0, 0}, {0, 1}};
  MDF_SoftBody* b = Load(owner, d);
  b->Reinit();
  OBJ_tdst_GameObject_ bone{};
  MATH_tdst_Matrix_ boneMatrix = Identity();
  boneMatrix.T = {10, 0, 0};
  OBJ_tdst_ExtraParts_ extra{};
  MDF_SoftBodyColl shape(&bone);
  shape.ul_Type = MDF_Cul_Type_SoftBodyColl;
  // The long radius lies along x and the bone is at x 10, so the surface on that axis is at 12.
  shape.st_Radius = {2, 1, 1};
  shape.st_Offset = {0, 0, 0};
  extra.pst_Modifiers = &shape;
  bone.ul_IdentityFlags = OBJ_IdFlag_Extended;
  bone.pst_Extended = &extra;
  bone.pst_GlobalMatrix = &boneMatrix;
  CSoftBodyBoneConstraint bc{0, &bone};
  b->ul_NbBones = 1;
  // The array is handed to the body and not freed here. The count must be set with it, since it
  // tells the stage how many bones to read.
  b->dst_Bones = new CSoftBodyBoneConstraint[1]{bc};
  owner.At(0) = {11, 0, 0};  // inside, half-way along the long axis
  // At the centre there is no direction to push in, so the point has to be left where it is.
  owner.At(1) = {10, 0, 0};  // at the centre: not moved
  MATH_SetIdentityMatrix(&b->st_InvOwner);
  GAO_ModifierSoftBody_SatisfyConstraints(b);
  EXPECT_NEAR(owner.At(0).x, 12.0f, kTol);
  EXPECT_EQ(owner.At(1).x, 10.0f);
  delete b;
}

// ---- Collisions with game objects ----

class SoftBodyCollide : public SoftBody {
 protected:
  // Loads a body with one free point and no links, planes or bones, so that a change of position
  // can only come from the collision call under test.
  void SetUp() override {
    SoftBody::SetUp();
    tools::MdfSoftBodyDesc d;
    d.points = {{0, 0}};
    body_ = Load(owner_, d);
    body_->Reinit();
    MATH_SetIdentityMatrix(&body_->st_InvOwner);
  }
  // The body goes first, while the fixture's clock and hooks are still in place.
  void TearDown() override {
    delete body_;
    SoftBody::TearDown();
  }
  MATH_tdst_Vector_& P() { return owner_.At(0); }
  // Makes the old position equal to the new one, so the point starts without any motion of its
  // own.
  void Put(float x, float y, float z) {
    P() = {x, y, z};
    body_->dst_Points[0].st_OldPos = P();
  }
  Owner owner_{1};
  MDF_SoftBody* body_ = nullptr;
};

TEST_F(SoftBodyCollide, SpherePushesToItsSurfaceAndStopsThePoint) {
  INT_tdst_Sphere_ s{{0, 0, 0}, 2.0f};
  Put(0, 0, 0);
  EXPECT_EQ(GAO_ModifierSoftBody_CollideSphere(body_, &s), 0) << "at the centre: not moved";
  Put(1, 0, 0);
  // Gives the point a false motion along y. After the push the old position must no longer carry
  // it, or the point would shoot along the surface.
  body_->dst_Points[0].st_OldPos = {0, 5, 0};
  EXPECT_EQ(GAO_ModifierSoftBody_CollideSphere(body_, &s), 1);
  EXPECT_NEAR(P().x, 2.0f, kTol);
  EXPECT_EQ(body_->dst_Points[0].st_OldPos.y, 0.0f);
}

TEST_F(SoftBodyCollide, BoxPushesThroughTheNearestFace) {
  // The point leaves through the face that is nearest: at (0.9, 0.5, 0) the x face is 0.1 away and
  // the y face 0.5, so x becomes 1 and the rest stays.
  struct Case {
    MATH_tdst_Vector_ p, expected;
  } cases[] = {
      {{0.9f, 0.5f, 0}, {1, 0.5f, 0}},
      {{0, 0, 0}, {-1, 0, 0}},  // ties: the first choice
      {{0, -0.95f, 0.2f}, {0, -1, 0.2f}},
      {{0.1f, 0.2f, 0.97f}, {0.1f, 0.2f, 1}},
      {{0.5f, 0.5f, 1.5f}, {0.5f, 0.5f, 1.5f}},  // outside
  };
  const MATH_tdst_Matrix_ m = Identity();
  const MATH_tdst_Vector_ mn{-1, -1, -1}, mx{1, 1, 1};
  for (const Case& c : cases) {
    Put(c.p.x, c.p.y, c.p.z);
    GAO_ModifierSoftBody_CollideBox(body_, &m, &mn, &mx);
    EXPECT_NEAR(P().x, c.expected.x, kTol) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_NEAR(P().y, c.expected.y, kTol);
    EXPECT_NEAR(P().z, c.expected.z, kTol);
  }
}

TEST_F(SoftBodyCollide, CylinderPushesSidewaysUpOrDown) {
  // The cylinder reaches from z -1 to 1 about its centre, as the third case shows by leaving
  // through the bottom at -1.
  const COL_tdst_Cylinder_ c{{0, 0, 0}, 1.0f, 1.0f};
  struct Case {
    MATH_tdst_Vector_ p, expected;
  } cases[] = {
      {{0.5f, 0, 0.5f}, {1, 0, 0.5f}},   // side and top both 0.5: sideways
      {{0, 0.2f, 0.9f}, {0, 0.2f, 1}},   // nearer the top
      {{0, 0.1f, -0.95f}, {0, 0.1f, -1}},
      {{0, 0, 1.5f}, {0, 0, 1.5f}},      // above
  };
  for (const Case& k : cases) {
    Put(k.p.x, k.p.y, k.p.z);
    GAO_ModifierSoftBody_CollideCylinder(body_, &c);
    EXPECT_NEAR(P().x, k.expected.x, kTol) << k.p.x << " " << k.p.y << " " << k.p.z;
    EXPECT_NEAR(P().y, k.expected.y, kTol);
    EXPECT_NEAR(P().z, k.expected.z, kTol);
  }
}

TEST_F(SoftBodyCollide, TrianglesCatchPointsJustBehindThem) {
  // A triangle in the plane z = 0 that contains the origin, so the points below differ only in
  // their depth.
  const MATH_tdst_Vector_ v[3] = {{-1, -1, 0}, {2, -1, 0}, {-1, 2, 0}};
  const MATH_tdst_Vector_ n[1] = {{0, 0, 1}};
  const COL_tdst_IndexedTriangle_ t[1] = {{{0, 1, 2}, {-1, -1, -1}}};
  const MATH_tdst_Matrix_ m = Identity();
  // Too far behind the face to count as having just passed through it. The reach lies between 0.1,
  // which is caught below, and this 0.25.
  Put(0, 0, -0.25f);
  EXPECT_EQ(GAO_ModifierSoftBody_CollideTriangles(body_, &m, 1, nullptr, t, v, n), 0);
  EXPECT_EQ(P().z, -0.25f);
  Put(0, 0, -0.1f);
  EXPECT_EQ(GAO_ModifierSoftBody_CollideTriangles(body_, &m, 1, nullptr, t, v, n), 1);
  EXPECT_NEAR(P().z, 0.0f, kTol);
  Put(0, 0, 0.1f);  // in front
  EXPECT_EQ(GAO_ModifierSoftBody_CollideTriangles(body_, &m, 1, nullptr, t, v, n), 0);
}

// A collision object near the body: its map of spheres, the capability bit and the broad test.
struct Obstacle {
  OBJ_tdst_GameObject_ go{};
  MATH_tdst_Matrix_ global = Identity();
  OBJ_tdst_BoundingVolume_ bv{};
  OBJ_tdst_ExtraParts_ extra{};
  COL_tdst_Base_ col{};
  COL_tdst_ColMap_ map{};
  std::vector<INT_tdst_Sphere_> spheres;
  std::vector<COL_tdst_Cylinder_> cylinders;
  std::vector<COL_tdst_Mathematical_> maths;
  std::vector<COL_tdst_Cob_> cobs;
  std::vector<COL_tdst_Cob_*> cobPtrs;

  // Kinds of collision objects in order: 's' a unit sphere at x = 1, 'c' a cylinder about the origin.
  explicit Obstacle(const std::string& kinds) {
    // The shapes are referred to by address, so both vectors need their full capacity before the
    // first push_back; growing later would leave p_Shape dangling.
    spheres.reserve(kinds.size());
    cylinders.reserve(kinds.size());
    maths.resize(kinds.size());
    cobs.resize(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
      if (kinds[i] == 's') {
        spheres.push_back({{1, 0, 0}, 1.0f});
        maths[i].p_Shape = &spheres.back();
        cobs[i].uc_Type = COL_C_Zone_Sphere;
      } else {
        cylinders.push_back({{0, 0, 0}, 1.0f, 1.0f});
        maths[i].p_Shape = &cylinders.back();
        cobs[i].uc_Type = COL_C_Zone_Cylinder;
      }
      cobs[i].p_Data = &maths[i];
    }
    // Addresses are taken only now, when cobs has its final size.
    for (COL_tdst_Cob_& c : cobs) cobPtrs.push_back(&c);
    map.uc_NbCob = static_cast<uint8_t>(kinds.size());
    // Sets the bits of the eight objects that can count, so they are active unless a test clears
    // them.
    map.uc_Activation = 0xFF;
    map.dpst_Cob = cobPtrs.data();
    col.pst_ColMap = &map;
    extra.pst_Col = &col;
    // The bit that lets soft bodies collide with this object. Tests clear it to see the object
    // ignored.
    extra.uw_FlagsA = 0x8000;
    bv.st_GMin = {-5, -5, -5};
    bv.st_GMax = {5, 5, 5};
    go.ul_IdentityFlags = OBJ_IdFlag_ColMap | OBJ_IdFlag_Extended;
    go.pst_GlobalMatrix = &global;
    go.pst_BV = &bv;
    go.pst_Extended = &extra;
  }
};

TEST_F(SoftBodyCollide, OnlyObjectsThatAllowSoftBodiesAreCollided) {
  OBJ_tdst_BoundingVolume_ bv{};
  // The broad test compares this small box with the obstacle's, which reaches 5 units each way, so
  // an obstacle moved to x 20 is clearly apart.
  bv.st_GMin = {-0.1f, -0.1f, -0.1f};
  bv.st_GMax = {0.1f, 0.1f, 0.1f};
  owner_.go.pst_BV = &bv;
  Obstacle o("s");
  // Inside the unit sphere at x 1. The way out leads from the centre through the point, to x 0.
  Put(0.5f, 0, 0);
  o.extra.uw_FlagsA = 0;
  EXPECT_EQ(GAO_ModifierSoftBody_CollideGao(body_, &o.go), 0);
  EXPECT_EQ(P().x, 0.5f);
  o.extra.uw_FlagsA = 0x8000;
  o.global.T = {20, 0, 0};  // out of the broad test
  EXPECT_EQ(GAO_ModifierSoftBody_CollideGao(body_, &o.go), 0);
  o.global.T = {0, 0, 0};
  EXPECT_EQ(GAO_ModifierSoftBody_CollideGao(body_, &o.go), 1);
  EXPECT_NEAR(P().x, 0.0f, kTol);

  // Through the detection list, which names the last collided object.
  OBJ_tdst_ExtraParts_ extra{};
  COL_tdst_Base_ col{};
  // The first entry is an odd address that cannot be read and the second is the owner itself. The
  // walk has to pass over both to reach the obstacle.
  OBJ_tdst_GameObject_* entries[3] = {reinterpret_cast<OBJ_tdst_GameObject_*>(uintptr_t{0x1001}), &owner_.go, &o.go};
  COL_tdst_DetectionList_ list{entries, 3};
  col.pst_DetectionList = &list;
  extra.pst_Col = &col;
  owner_.go.ul_IdentityFlags |= OBJ_IdFlag_Extended;
  owner_.go.pst_Extended = &extra;
  Put(0.5f, 0, 0);
  GAO_ModifierSoftBody_Collision(body_);
  EXPECT_EQ(body_->pst_LastCollided, &o.go);
}

TEST_F(SoftBodyCollide, OnlyTheFirstEightCollisionObjectsCount) {
  // Zero bounds at the origin lie inside the obstacle's box, so the broad test lets the call
  // through.
  OBJ_tdst_BoundingVolume_ bv{};
  owner_.go.pst_BV = &bv;
  Obstacle o("ccccccccs");  // the sphere is ninth
  o.map.uc_Activation = 0;  // no cylinder either
  // The ninth sphere would push this point to x 0 if it were tried, so an unmoved point shows the
  // limit of eight.
  Put(0.5f, 0, 0);
  EXPECT_EQ(GAO_ModifierSoftBody_CollideGao(body_, &o.go), 0);
  EXPECT_EQ(P().x, 0.5f);
}

TEST_F(SoftBodyCollide, ASeamStopsAtTheFirstCylinder) {
  OBJ_tdst_BoundingVolume_ bv{};
  owner_.go.pst_BV = &bv;
  Obstacle o("scs");
  // The index counts spheres only, so this is the third letter of the string. Its centre at z 3
  // puts it well above the cylinder, which ends at 1.
  o.spheres[1].st_Center = {0, 0, 3};
  // Set by hand: the body has no pairs, but the collision code takes this as the sign of a seam.
  body_->ul_HasPairs = 1;
  Put(0.5f, 0, 0);
  EXPECT_EQ(GAO_ModifierSoftBody_CollideGao(body_, &o.go), 0) << "even though the first sphere moved it";
  EXPECT_NEAR(P().x, 0.0f, kTol);
  // Inside the last sphere only, 0.5 from its centre, so it would be moved if the cylinder did not
  // end the search.
  Put(0, 0, 2.5f);
  EXPECT_EQ(GAO_ModifierSoftBody_CollideGao(body_, &o.go), 0);
  EXPECT_EQ(P().z, 2.5f) << "the sphere after the cylinder is not tried";
}

// ---- Tearing ----

TEST_F(SoftBody, ATearStartedByTheTestHookRunsDownTheSeam) {
  constexpr uint32_t kPairs = 4;
  Owner owner(2 * kPairs + 1);
  tools::MdfSoftBodyDesc d;
  // Point 0 is fixed and uses the last gizmo, number 8, which leaves gizmos 0 to 7 for the pairs.
  // Point numbers are therefore one above gizmo numbers, hence the + 1 in the partner index.
  d.points.push_back({0x1, 2 * kPairs});
  for (uint32_t k = 0; k < kPairs; ++k)
    for (uint32_t s = 0; s < 2; ++s) d.points.push_back({0x2, 2 * k + s, 0, 0, 2 * k + (1 - s) + 1});
  MDF_SoftBody* b = Load(owner, d);
  ASSERT_NE(b, nullptr);
  // Pairs at heights 0, -0.5, -1, -1.5, each pair's two gizmos together.
  for (uint32_t k = 0; k < kPairs; ++k) owner.At(2 * k) = owner.At(2 * k + 1) = {0, 0, -0.5f * static_cast<float>(k)};
  // Without gravity the points do not fall, so the tear itself has to drive the seam.
  b->st_Gravity = {0, 0, 0};
  // Comes after the gizmos are placed, because it records the rest heights that decide the order
  // of the seam.
  b->Reinit();
  ASSERT_EQ(b->pst_TearingPoint->f_RestHeight, 0.0f);
  b->f_AmplitudeA1 = 0.3f;
  b->f_AmplitudeA2 = 0.6f;
  GAO_ModifierSoftBody_StartTearing(b);
  ASSERT_EQ(b->ul_TearingActive, 1u);
  int frames = 0;
  // The bound keeps a tear that does not finish from hanging the test; 600 frames are ten seconds
  // at 1/60.
  for (; frames < 600 && b->ul_TearingActive != 0; ++frames) b->Apply(nullptr);
  EXPECT_EQ(b->ul_TearingActive, 0u) << "the tear reached the lowest pair";
  EXPECT_EQ(b->pst_TearingPoint->ul_Flags, SB_Cul_Point_Fixed);
  EXPECT_EQ(b->pst_TearingPoint->pst_Partner->ul_Flags, SB_Cul_Point_Fixed);
  for (CSoftBodyVertex* v : b->vpst_Pairs) {
    // The present tearing pair is fixed, as just checked, and carries neither of the flags
    // expected of the others.
    if (v == b->pst_TearingPoint || v == b->pst_TearingPoint->pst_Partner) continue;
    EXPECT_EQ(v->ul_Flags, SB_Cul_Point_Paired | SB_Cul_Point_Torn);
  }
  for (uint32_t i = 0; i < b->ul_NbPoints; ++i) EXPECT_TRUE(std::isfinite(b->dst_Points[i].pst_Pos->x));
  delete b;
}

TEST_F(SoftBody, PairsAtOneHeightBlendNothing) {
  Owner owner(4);
  tools::MdfSoftBodyDesc d;
  // i ^ 1 flips the lowest bit, which pairs 0 with 1 and 2 with 3.
  for (uint32_t i = 0; i < 4; ++i) d.points.push_back({0x2, i, 0, 0, i ^ 1u});
  MDF_SoftBody* b = Load(owner, d);
  // Equal heights before Reinit make the recorded rest heights equal too, so a blend based on
  // their difference would divide by 0.
  for (uint32_t i = 0; i < 4; ++i) owner.At(i) = {0, 0, -1};
  b->Reinit();
  // The torn state is put together by hand: the last point of the sorted seam is torn and the
  // first one comes next.
  b->vpst_Torn = {b->vpst_Pairs.back()};
  b->pst_NextTorn = b->vpst_Pairs.front();
  b->f_PendulumLength = 0.2f;
  // Well off the seam at x 1, so any share of the blend would show as an x other than 0.
  b->st_PendulumPoint = {1, 0, -1.2f};
  GAO_ModifierSoftBody_BlendNextPoint(b);
  EXPECT_EQ(b->pst_NextTorn->pst_Pos->x, 0.0f);
  EXPECT_TRUE(std::isfinite(b->pst_NextTorn->pst_Pos->z));
  delete b;
}

}  // namespace
