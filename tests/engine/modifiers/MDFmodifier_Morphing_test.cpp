/*
 * Checks the morph modifier on a mesh of two vertices. A target lists vertices with an offset for
 * each, and a channel picks targets through its list, value and factor. Apply adds the weighted
 * offsets to the mesh's positions and writes the result into the modifier's own vertex buffer,
 * which the draw fetches through a hook until Unapply. The tests cover the blend, the automatic
 * cycle that drives the channel values, the hook, the lookup used by morph keys, and loading,
 * copying and refusing payloads.
 */
#include "engine/modifiers/MDFmodifier_Morphing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOobject.h"
#include "tests/engine/modifiers/test_clock.h"
#include "tools/mdfwriter.h"

namespace {

class Morph : public ::testing::Test {
 protected:
  // The frame step is 0, so a timer set by a test stays exactly where it was put until the test
  // gives the clock a step.
  void SetUp() override {
    savedClock_ = modifier_test::StartClock(clock_, 0.0f);
    clock_.m_GameTimeUs = clock_.m_PausedUs = 0;
    mesh_.st_Id.i_Type = GRO_Geometric;
    mesh_.st_VertexBuffer.CreateWithoutConstColor(GEO_VertexBuffer::Usage_Default, 2, 0, 0, 0, 0);
    mesh_.st_VertexBuffer.SetPosition(0, {0, 0, 0});
    mesh_.st_VertexBuffer.SetPosition(1, {5, 5, 5});
  }
  void TearDown() override { CTimeManager::sm_pInstance = savedClock_; }

  // The caller destroys the modifier. The bytes stay in payload_ after the call because the
  // payload test cuts them up again, and Load must report having used every one.
  MDF_Morphing* Make(const tools::MdfMorphDesc& d) {
    const std::string bytes = tools::MdfMorphPayload(d);
    payload_.assign(bytes.begin(), bytes.end());
    auto* m = static_cast<MDF_Morphing*>(MDF_pst_Modifier_Create(&object_, MDF_Cul_Type_Morphing, nullptr));
    EXPECT_NE(m, nullptr);
    EXPECT_EQ(m->Load(payload_.data(), payload_.data() + payload_.size()), payload_.size());
    return m;
  }
  // Reads the modifier's buffer and not the mesh's, so it has meaning only after an Apply.
  MATH_tdst_Vector_ Drawn(const MDF_Morphing* m, uint32_t i) {
    MATH_tdst_Vector_ p{};
    m->st_Vertices.GetPositionCmpr(i, &p);
    return p;
  }

  CTimeManager clock_;
  CTimeManager* savedClock_ = nullptr;
  GEO_tdst_Object_ mesh_{};
  OBJ_tdst_GameObject_ object_{};
  std::vector<char> payload_;
};

// Three targets that move vertex 0 along x, y and z by 1.
tools::MdfMorphDesc ThreeTargets() {
  tools::MdfMorphDesc d;
  d.vertexCount = 2;
  d.targets = {{{0}, {{1, 0, 0}}}, {{0}, {{0, 1, 0}}}, {{0}, {{0, 0, 1}}}};
  return d;
}

// A value is a position in the channel's list counted from 1: 1.5 takes half of the first and half
// of the second target. An invalid entry keeps its position, so in {0, 9, 1} the valid ones stand
// at 1 and 3, and 2.5 gives the last (2.5 - 1) / 2 = 0.75. Below 1 the first target fades in from
// nothing. The factor multiplies the blended offset.
TEST_F(Morph, AChannelBlendsTheTwoListedTargetsAroundItsValue) {
  struct Case {
    std::vector<uint32_t> list;
    float factor, value;
    MATH_tdst_Vector_ moved;
  } cases[] = {
      {{0, 1}, 1, 1.5f, {0.5f, 0.5f, 0}},
      {{0, 1}, 1, 1.0f, {1, 0, 0}},
      {{0, 1}, 1, 2.0f, {0, 1, 0}},
      {{0, 1}, 1, 5.0f, {0, 1, 0}},             // past the last valid target: the last, fully
      {{0, 9, 1}, 1, 2.5f, {0.25f, 0.75f, 0}},  // 9 is no target: skipped in the blend
      {{0, 1}, 2, 1.5f, {1, 1, 0}},
      {{0, 1}, 1, 0.5f, {0.5f, 0, 0}},  // below the first: the first, partly
      {{0, 1}, 1, 0.0f, {0, 0, 0}},     // value 0: nothing
      {{0, 1}, 0, 1.5f, {0, 0, 0}},     // factor 0: nothing
      {{7, 8}, 1, 1.0f, {0, 0, 0}},     // no valid target
  };
  for (const Case& c : cases) {
    tools::MdfMorphDesc d = ThreeTargets();
    d.channels = {{c.list, c.factor, c.value}};
    MDF_Morphing* m = Make(d);
    m->Apply(&mesh_);
    const MATH_tdst_Vector_ p = Drawn(m, 0);
    EXPECT_NEAR(p.x, c.moved.x, 1e-6f) << c.value;
    EXPECT_NEAR(p.y, c.moved.y, 1e-6f) << c.value;
    EXPECT_NEAR(p.z, c.moved.z, 1e-6f) << c.value;
    const MATH_tdst_Vector_ other = Drawn(m, 1);  // a vertex no target lists keeps the mesh's place
    EXPECT_EQ(other.x, 5.0f);
    MDF_Modifier_Destroy(m);
  }
}

TEST_F(Morph, ChannelsAddUpAndTargetsPastTheMeshAreIgnored) {
  tools::MdfMorphDesc d = ThreeTargets();
  d.targets.push_back({{0, 1, 99}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}});
  d.channels = {{{0}, 1, 1}, {{3}, 0.5f, 1}};
  MDF_Morphing* m = Make(d);
  m->Apply(&mesh_);
  EXPECT_NEAR(Drawn(m, 0).x, 1.5f, 1e-6f);
  EXPECT_NEAR(Drawn(m, 0).y, 0.5f, 1e-6f);
  EXPECT_NEAR(Drawn(m, 1).z, 5.5f, 1e-6f);
  EXPECT_EQ(m->st_Vertices.GetNumPosition(), 2u);
  MDF_Modifier_Destroy(m);
}

// Half the period raises the three channels one after another, 1/6 s each, and the other half
// lowers them in the same order. At 0.25 the second is halfway through its rise from 1/6 to 1/3;
// at 0.75 it is halfway through its fall from 2/3 to 5/6.
TEST_F(Morph, TheAutomaticCycleRaisesThenLowersTheChannelsInTurn) {
  tools::MdfMorphDesc d = ThreeTargets();
  d.cyclePeriod = 1.0f;
  d.channels = {{{0}, 1, 0}, {{1}, 1, 0}, {{2}, 1, 0}};
  MDF_Morphing* m = Make(d);
  struct Case {
    float timer;
    float values[3];
  } cases[] = {
      {1.0f / 12, {0.5f, 0, 0}},  {0.25f, {1, 0.5f, 0}},
      {0.5f, {1, 1, 1}},          {0.75f, {0, 0.5f, 1}},  // the third is not reached yet and keeps its value
      {11.0f / 12, {0, 0, 0.5f}},
  };
  // The cases run in order on one modifier, because a channel whose turn has not come keeps the
  // value the previous case left.
  for (const Case& c : cases) {
    m->f_Timer = c.timer;
    m->Apply(&mesh_);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(m->st_Morph.pst_Channels[i].f_Value, c.values[i], 1e-5f) << c.timer << " " << i;
  }
  // The timer runs on the frame step (at most 0.033) and wraps at the period.
  clock_.SetDT(0.5f);
  // The step of 0.5 s counts as 0.033, so 0.98 becomes 1.013 and wraps to 0.013.
  m->f_Timer = 0.98f;
  m->Apply(&mesh_);
  EXPECT_NEAR(m->f_Timer, 0.013f, 1e-5f);
  // An overlap of -1 would divide by 0: the cycle is skipped.
  m->f_CycleOverlap = -1.0f;
  m->f_Timer = 0.25f;
  m->Apply(&mesh_);
  EXPECT_EQ(m->f_Timer, 0.25f);
  MDF_Modifier_Destroy(m);
}

TEST_F(Morph, TheDrawBindsTheMorphedVerticesWhileTheMorphIsApplied) {
  // The hook has to be in place before the draw can ask for the vertices; the assertion below
  // checks that it was filled in.
  MDF_Modifier_Init();
  tools::MdfMorphDesc d = ThreeTargets();
  d.channels = {{{0}, 1, 1}};
  MDF_Morphing* m = Make(d);
  ASSERT_NE(GEO_GetDrawHooks().pfnp_MorphingVertices, nullptr);
  m->Apply(&mesh_);
  EXPECT_EQ(GEO_GetDrawHooks().pfnp_MorphingVertices(), &m->st_Vertices);
  // After the unapply the hook must return null, or the next mesh drawn would take this morph's
  // vertices.
  m->Unapply(&mesh_);
  EXPECT_EQ(GEO_GetDrawHooks().pfnp_MorphingVertices(), nullptr);
  // Without channels nothing is bound.
  MDF_Morphing* empty = Make(ThreeTargets());
  empty->Apply(&mesh_);
  EXPECT_EQ(GEO_GetDrawHooks().pfnp_MorphingVertices(), nullptr);
  MDF_Modifier_Destroy(empty);
  MDF_Modifier_Destroy(m);
}

// Modifiers hang on the extended part, so the object needs both the flag and the pointer. The
// lookup returns the morph added first, and null while the list is empty.
TEST_F(Morph, AMorphKeyFindsTheFirstMorphOfTheObject) {
  OBJ_tdst_ExtraParts_ extended{};
  object_.ul_IdentityFlags = OBJ_IdFlag_Extended;
  object_.pst_Extended = &extended;
  EXPECT_EQ(MDF_Morphing::Get(&object_), nullptr);
  tools::MdfMorphDesc d = ThreeTargets();
  d.channels = {{{0, 1}, 1, 0}};
  MDF_Morphing* first = Make(d);
  MDF_Morphing* second = Make(d);
  MDF_Modifier_AddToGameObject(&object_, first);
  MDF_Modifier_AddToGameObject(&object_, second);
  EXPECT_EQ(MDF_Morphing::Get(&object_), first);
  // The key writes the channel's list and value; the morph draws them.
  EVE_tdst_MorphChannel_& c = first->st_Morph.pst_Channels[0];
  // The list becomes {0, 2}, so value 1.5 draws half of the x target and half of the z target. The
  // next Apply reads the arrays directly, with no reload.
  c.pul_Targets[1] = 2;
  c.f_Value = 1.5f;
  first->Apply(&mesh_);
  EXPECT_NEAR(Drawn(first, 0).x, 0.5f, 1e-6f);
  EXPECT_NEAR(Drawn(first, 0).z, 0.5f, 1e-6f);
  MDF_Modifier_DestroyList(extended.pst_Modifiers);
}

// The period is read from version 2 on and the interval from version 3 on; older payloads leave
// them at 0 although the description sets them.
TEST_F(Morph, PayloadsAreReadInEachVersionAndRefusedWhenCountsPassTheBytes) {
  struct Case {
    uint32_t version;
    bool names;
    float period, intervalMin;
  } cases[] = {{1, true, 0, 0}, {2, true, 2, 0}, {3, true, 2, 1}, {4, true, 2, 1}, {4, false, 2, 1}};
  for (const Case& c : cases) {
    tools::MdfMorphDesc d = ThreeTargets();
    d.version = c.version;
    d.names = c.names;
    d.cyclePeriod = 2;
    d.interval = {1, 3, 0.5f, 1};
    d.channels = {{{0, 2, 1, 0, 2}, 0.5f, 1.5f}};
    // These globals tell the loader whether names are in the payload, so they must match d.names
    // before Make runs. They are reset after the loop because other loads read them too.
    LOA_gb_SpeedMode = c.names ? 0 : 1;
    BIG_gi_ReadMode = c.names ? 0 : 2;
    MDF_Morphing* m = Make(d);
    EXPECT_EQ(m->f_CyclePeriod, c.period) << c.version;
    EXPECT_EQ(m->f_IntervalMin, c.intervalMin) << c.version;
    ASSERT_EQ(m->st_Morph.ul_NbTargets, 3u);
    EXPECT_EQ(m->dst_Targets[1].dst_Offsets[0].y, 1.0f);
    ASSERT_EQ(m->st_Morph.ul_NbChannels, 1u);
    EXPECT_EQ(m->st_Morph.pst_Channels[0].ul_NbTargets, 5u);
    EXPECT_EQ(m->st_Morph.pst_Channels[0].pul_Targets[4], 2u);
    EXPECT_EQ(m->st_Morph.pst_Channels[0].f_Factor, 0.5f);
    // A duplicate owns copies of the arrays.
    MDF_Modifier* copy = MDF_pst_Modifier_Create(&object_, MDF_Cul_Type_Morphing, m);
    ASSERT_NE(copy, nullptr);
    auto* mc = static_cast<MDF_Morphing*>(copy);
    EXPECT_NE(mc->dst_Targets, m->dst_Targets);
    EXPECT_EQ(mc->dst_Targets[2].dst_Offsets[0].z, 1.0f);
    EXPECT_EQ(mc->st_Morph.pst_Channels[0].pul_Targets[2], 1u);
    MDF_Modifier_Destroy(copy);
    MDF_Modifier_Destroy(m);
    // Every shorter length in steps of one 4-byte word must fail, wherever the cut falls.
    for (size_t cut = 0; cut < payload_.size(); cut += 4) {
      MDF_Morphing s(&object_, nullptr);
      EXPECT_EQ(s.Load(payload_.data(), payload_.data() + cut), MDF_Cul_LoadFailed)
          << c.version << " " << cut;
    }
  }
  LOA_gb_SpeedMode = 0;
  BIG_gi_ReadMode = 0;
  // Counts that the bytes cannot hold are refused before anything is allocated for them.
  for (int64_t targets : {int64_t{0x40000000}, int64_t{0xFFFFFFFF}}) {
    tools::MdfMorphDesc d = ThreeTargets();
    d.targetCount = targets;
    const std::string bytes = tools::MdfMorphPayload(d);
    std::vector<char> p(bytes.begin(), bytes.end());
    MDF_Morphing s(&object_, nullptr);
    EXPECT_EQ(s.Load(p.data(), p.data() + p.size()), MDF_Cul_LoadFailed);
  }
  // A version-4 vertex count past the bytes.
  const std::string bytes = tools::MdfMorphPayload(tools::MdfMorphDesc{});
  std::string big = bytes;
  // Stored low byte first, these four bytes make 0x0FFFFFFF, about 268 million vertices.
  big[8] = '\xFF', big[9] = '\xFF', big[10] = '\xFF', big[11] = '\x0F';
  big[0] = 4;
  std::vector<char> p(big.begin(), big.end());
  MDF_Morphing s(&object_, nullptr);
  EXPECT_EQ(s.Load(p.data(), p.data() + p.size()), MDF_Cul_LoadFailed);
}

}  // namespace
