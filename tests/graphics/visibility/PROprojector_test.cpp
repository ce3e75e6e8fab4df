/*
 * Loads projector records from memory and checks the volume, the defaults and the target list that
 * come out, then how a projector is released. Records are built word by word, and the fixture's
 * loader hands them over with a cursor and an end pointer, so a test can see both the result and
 * how far the reader got. A loaded projector belongs to the test, which has to free it.
 */
#include "graphics/visibility/PROprojector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/LOAread.h"
#include "graphics/visibility/VIShooks.h"
#include "visibility_fixture.h"

namespace {

using vis_test::Record;

class Projector : public ::testing::Test {
 protected:
  void SetUp() override {
    hooks_.pfn_AddTexture = [](uint32_t key) { return static_cast<int16_t>(key & 0xFF); };
    VIS_SetHooks(&hooks_);
  }
  // The hooks are a member of the fixture, so they are taken out before it goes.
  void TearDown() override { VIS_SetHooks(nullptr); }
  PRO_tdst_Projector_* Load(Record& r, uint32_t version, char** after = nullptr) {
    char* at = r.bytes.data();
    GRO_tdst_Struct_ header{};
    void* p =
        PRO_p_Projector_CreateFromBuffer(&header, &at, r.bytes.data() + r.bytes.size(), nullptr, version);
    if (after != nullptr) *after = at;
    return static_cast<PRO_tdst_Projector_*>(p);
  }
  // A version-2 record with angles of 90 degrees, near 1, far 11 and the given target entries.
  static Record Version2(const std::vector<std::pair<uint32_t, uint32_t>>& targets) {
    // The fixed part is 27 words, 108 bytes, with the target count at offset 104; each target adds
    // 8 bytes. The sizes in the test of refused records depend on this layout.
    Record r;
    r.U32(7);  // orthographic, forced 0
    r.F32(11.0f).F32(1.0f).F32(90.0f).F32(90.0f);
    r.F32(3.0f).F32(4.0f).F32(0.25f).F32(0.75f).F32(9.0f).F32(9.0f);
    for (int i = 0; i < 6; ++i) r.U32(5);
    r.F32(0.125f).F32(9.0f);
    r.F32(2.5f);
    r.U32(0x12).U32(0xFFFFFFFFu);
    r.U32(9).U32(0xB0B0).U32(0xC0C0).U32(0xDEAD);
    r.U32(static_cast<uint32_t>(targets.size()));
    for (auto [flag, key] : targets) r.U32(flag).U32(key);
    return r;
  }

  VIS_tdst_Hooks_ hooks_{};
};

TEST_F(Projector, VolumeOfNinetyDegreesNearOneFarEleven) {
  Record r = Version2({});
  char* after = nullptr;
  PRO_tdst_Projector_* p = Load(r, 2, &after);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(after, r.bytes.data() + r.bytes.size());
  // At 90 degrees the half width equals the distance from the apex: 1 at the near end and 11 at
  // the far end. The near face lies at y = 0 and the volume runs along -y, so the far face is at 1
  // - 11 = -10.
  const float expected[8][3] = {{-1, 0, -1},     {1, 0, -1},     {1, 0, 1},     {-1, 0, 1},
                                {-11, -10, -11}, {11, -10, -11}, {11, -10, 11}, {-11, -10, 11}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(p->ast_Corners[i].x, expected[i][0], 1e-5) << i;
    EXPECT_NEAR(p->ast_Corners[i].y, expected[i][1], 1e-5) << i;
    EXPECT_NEAR(p->ast_Corners[i].z, expected[i][2], 1e-5) << i;
    EXPECT_EQ(p->ast_Corners[i].w, 0.0f);
  }
  EXPECT_NEAR(p->st_Center.x, 0.0f, 1e-5);
  EXPECT_NEAR(p->st_Center.y, -5.0f, 1e-5);
  EXPECT_NEAR(p->f_Radius, std::sqrt(22.0f * 22.0f + 10.0f * 10.0f + 22.0f * 22.0f) / 2.0f, 1e-4);
  // Forced and kept fields.
  EXPECT_EQ(p->ul_Orthographic, 0u);
  // The record holds 5 in all six flag words, so the 1 and the 0 can't have been copied from it.
  EXPECT_EQ(p->aul_Flags[0], 1u);
  EXPECT_EQ(p->aul_Flags[5], 0u);
  EXPECT_EQ(p->ul_WordA, 1u);
  EXPECT_EQ(p->ul_WordB, 0xB0B0u);
  EXPECT_EQ(p->ul_WordC, 0xC0C0u);
  EXPECT_EQ(p->f_ParamF, 1.0f);
  EXPECT_EQ(p->f_ParamH, 0.5f);
  EXPECT_EQ(p->f_ParamE, 0.125f);
  EXPECT_EQ(p->f_Width, 3.0f);
  EXPECT_EQ(p->uw_FirstTexture, 0x12);
  // The null key must not go through the texture hook, which would turn it into 0xFF.
  EXPECT_EQ(p->uw_SecondTexture, 0xFFFF);
  PRO_Projector_Free(p);
}

TEST_F(Projector, VersionZeroRecordTakesTheDefaults) {
  Record r;
  r.F32(10.0f).F32(2.0f).F32(60.0f).F32(40.0f).F32(0.3f).U32(0x77);
  ASSERT_EQ(r.bytes.size(), 24u);
  PRO_tdst_Projector_* p = Load(r, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->uw_FirstTexture, 0xFFFF);
  EXPECT_EQ(p->ul_TargetCount, 0u);
  EXPECT_EQ(p->aul_Flags[0], 1u);
  EXPECT_EQ(p->aul_Flags[1], 0u);
  EXPECT_EQ(p->ul_WordA, 1u);
  EXPECT_EQ(p->ul_WordB, 0x77u);
  EXPECT_EQ(p->f_ParamE, 0.5f);
  EXPECT_EQ(p->f_ParamD, 0.3f);
  PRO_Projector_Free(p);
}

TEST_F(Projector, TargetsWithFlagOrNullKeyAreDropped) {
  Record r = Version2({{0, 0x100}, {1, 0x101}, {0, 0}, {0, 0xFFFFFFFFu}, {0, 0x102}});
  PRO_tdst_Projector_* p = Load(r, 2);
  ASSERT_NE(p, nullptr);
  // The count stays as stored, while the list holds just the two kept targets, 0x100 and 0x102.
  // Code that walks the targets has to go by the list's pointers.
  EXPECT_EQ(p->ul_TargetCount, 5u);
  EXPECT_EQ(p->st_Targets.next - p->st_Targets.base, 2);
  PRO_Projector_Free(p);
}

TEST_F(Projector, ShortOrOverlongRecordsAreRefused) {
  Record r = Version2({{0, 0x100}, {0, 0x101}});
  for (size_t cut : {size_t{0}, size_t{23}, size_t{95}, size_t{107}, r.bytes.size() - 1}) {
    Record shortRecord;
    shortRecord.bytes.assign(r.bytes.begin(), r.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    char* after = nullptr;
    EXPECT_EQ(Load(shortRecord, 2, &after), nullptr) << cut;
    // A refused record leaves the cursor at its start.
    EXPECT_EQ(after, shortRecord.bytes.data()) << cut;
  }
  Record huge = Version2({});
  huge.bytes.resize(104);
  // At 8 bytes a target this count needs 2^33 bytes, which wraps to 0 in 32 bits, so a room check
  // done in 32 bits would let it through.
  huge.U32(0x40000000u);
  EXPECT_EQ(Load(huge, 2), nullptr);
}

TEST_F(Projector, ReleaseFreesOnlyTheLastUse) {
  Record r = Version2({});
  PRO_tdst_Projector_* p = Load(r, 2);
  ASSERT_NE(p, nullptr);
  p->st_Id.l_NbRef = 2;
  PRO_Projector_Free(p);
  EXPECT_EQ(p->st_Id.l_NbRef, 1);
  PRO_Projector_Free(p);  // freed here; the sanitiser sees a leak otherwise
}

}  // namespace
