/*
 * Covers texture projectors from record to drawing: loading and duplicating them, their bounds and
 * projection matrix, and the pass that draws receivers again under each projector. The fixture
 * stands in for the renderer, with hooks that accept every receiver and every overlap, a device of
 * its own behind the global instance pointer, and a list of the objects drawn. The pass draws from
 * receivers stored in the projector and from a global list of dynamic objects, which has to be
 * emptied between tests.
 */
#include "graphics/visibility/PROtextureProjector.h"

#include <cstring>

#include "engine/base/LOAread.h"
#include "graphics/display/GDInterface.h"
#include "visibility_fixture.h"

namespace {

using vis_test::Record;
using vis_test::World;

// The fixed part is 12 words, 48 bytes, and each entry adds 8.
Record Header(uint32_t precomputed, const std::vector<std::pair<uint32_t, uint32_t>>& entries, bool subsets) {
  Record r;
  r.F32(20.0f).F32(0.5f).F32(60.0f).F32(30.0f);
  r.F32(1.0f).F32(2.0f).F32(3.0f).F32(4.0f);
  r.U32(precomputed).U32(0).U32(0xABCD).U32(static_cast<uint32_t>(entries.size()));
  for (auto [flags, key] : entries) {
    r.U32(flags).U32(key);
    // A subset follows only the entries the loader keeps. Writing one after a dropped entry would
    // shift everything behind it.
    if (subsets && flags == 0 && key != 0 && key != 0xFFFFFFFFu) r.U32(0x5B5B5B5B);  // a 4-byte test subset
  }
  return r;
}

class TextureProjector : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    hooks_.pfn_CanReceiveTextureProjection = [](OBJ_tdst_GameObject_*) { return true; };
    hooks_.pfn_BVOverlap = [](OBJ_tdst_GameObject_*, OBJ_tdst_GameObject_*) { return true; };
    GDInterface::pst_Instance = &device_;
  }
  void TearDown() override {
    GDInterface::pst_Instance = nullptr;
    // The list holds pointers to the test's objects, so it is emptied before the base fixture is
    // taken down.
    PRO_ClearTextureProjectorDynamicObjectsList();
    for (PRO_tdst_TextureProjector_* p : owned_) PRO_TextureProjector_Free(p);
    World::TearDown();
  }
  PRO_tdst_TextureProjector_* Load(Record& r, uint32_t version) {
    char* at = r.bytes.data();
    GRO_tdst_Struct_ header{};
    auto* p = static_cast<PRO_tdst_TextureProjector_*>(PRO_p_TextureProjector_CreateFromBuffer(
        &header, &at, r.bytes.data() + r.bytes.size(), nullptr, version));
    // The fixture frees what it records here, so a test must not free a loaded projector itself.
    // Projectors made in other ways have to be added to the list by hand.
    if (p != nullptr) owned_.push_back(p);
    return p;
  }
  // A shown projector object at the origin whose visual carries the projector and a material.
  OBJ_tdst_GameObject_* ProjectorObject(PRO_tdst_TextureProjector_* p) {
    OBJ_tdst_GameObject_* o =
        Box({0, 0, 0}, {1, 1, 1}, OBJ_IdFlag_Visual, OBJ_CtlFlag_Process | OBJ_StFlag_Visible);
    Of(o)->visu.pst_Object = &p->st_Id;
    Of(o)->visu.pst_Material = &material_;
    return o;
  }

  GDInterface device_;
  GRO_tdst_Struct_ material_{};
  std::vector<PRO_tdst_TextureProjector_*> owned_;
};

TEST_F(TextureProjector, RecordLoadsAndDropsFlaggedOrNullReceivers) {
  Record r = Header(0, {{0, 0x10}, {2, 0x11}, {0, 0}, {0, 0xFFFFFFFFu}, {0, 0x12}}, false);
  PRO_tdst_TextureProjector_* p = Load(r, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->f_Far, 20.0f);
  EXPECT_EQ(p->f_Near, 0.5f);
  EXPECT_EQ(p->af_Params[3], 4.0f);
  EXPECT_EQ(p->ul_PrecomputedReceivers, 0u);
  // Flag 2 and the keys 0 and 0xFFFFFFFF drop their entries, which leaves 0x10 and 0x12.
  EXPECT_EQ(p->st_Receivers.size(), 2u);
  PRO_tdst_TextureProjector_* copy =
      static_cast<PRO_tdst_TextureProjector_*>(PRO_TextureProjector_Duplicate(&p->st_Id, nullptr, 0));
  ASSERT_NE(copy, nullptr);
  owned_.push_back(copy);
  EXPECT_EQ(copy->f_HorizontalAngle, 60.0f);
  EXPECT_EQ(copy->af_Params[1], 2.0f);
  // A duplicate takes over the angles and parameters but starts without receivers.
  EXPECT_TRUE(copy->st_Receivers.empty());
}

TEST_F(TextureProjector, ReceiverSubsetsNeedTheirReaderAndRoom) {
  Record r = Header(1, {{0, 0x10}, {1, 0x11}, {0, 0x12}}, true);
  EXPECT_EQ(Load(r, 2), nullptr);  // no subset reader
  hooks_.pfn_LoadIndexBuffer = [](char** cursor, const char* end) -> void* {
    // The reader checks the room itself, and its null makes the whole load fail. The last cut
    // below leaves 3 of the final subset's 4 bytes and ends up here.
    if (end - *cursor < 4) return nullptr;
    *cursor += 4;
    return new int(1);
  };
  hooks_.pfn_FreeIndexBuffer = [](void* b) { delete static_cast<int*>(b); };
  PRO_tdst_TextureProjector_* p = Load(r, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->st_Receivers.size(), 2u);
  Record older = Header(1, {{0, 0x10}}, false);
  EXPECT_NE(Load(older, 1), nullptr);  // before version 2 no subset is stored
  // 47 is one byte short of the fixed part.
  for (size_t cut : {size_t{0}, size_t{47}, r.bytes.size() - 1}) {
    Record shortRecord;
    shortRecord.bytes.assign(r.bytes.begin(), r.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(Load(shortRecord, 2), nullptr) << cut;
  }
}

TEST_F(TextureProjector, BoundsTakeTheFrustumAndAvoidAZeroX) {
  PRO_tdst_TextureProjector_* p = PRO_TextureProjectorCreate();
  owned_.push_back(p);
  p->f_Near = 1.0f;
  p->f_Far = 11.0f;
  p->f_HorizontalTangent = p->f_VerticalTangent = 1.0f;
  OBJ_tdst_GameObject_* o = ProjectorObject(p);
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  m.T = {11.0f, 0.0f, 0.0f};  // the frustum's minimum x comes out exactly 0
  m.lType |= MATH_Ci_Translation;
  PRO_TextureProjectorUpdateBV(o, &m);
  // At the far end the half width is 11 * 1, so x runs from 11 - 11 = 0 to 11 + 11 = 22, and the
  // exact 0 is replaced by a tiny value. In y the far end is 1 - 11 = -10.
  EXPECT_EQ(o->pst_BV->st_GMin.x, 0.0001f);
  EXPECT_EQ(o->pst_BV->st_GMax.x, 22.0f);
  EXPECT_EQ(o->pst_BV->st_GMin.y, -10.0f);
  EXPECT_EQ(o->pst_BV->st_GMaxInit.z, 11.0f);
}

TEST_F(TextureProjector, AxisPointProjectsToTheTextureCentre) {
  PRO_tdst_TextureProjector_* p = PRO_TextureProjectorCreate();
  owned_.push_back(p);
  OBJ_tdst_GameObject_* o = ProjectorObject(p);
  PRO_tdst_Matrix44_ vp, proj;
  PRO_ComputeViewProjScaleOffsetMatrix(p, o, vp, proj);
  // The near plane passes through the object's origin, so the eye sits the near distance behind it
  // on +y and looks along -y.
  EXPECT_FLOAT_EQ(p->st_EyePosition.y, p->f_Near);
  const float pt[4] = {0.0f, -5.0f, 0.0f, 1.0f};
  float out[4] = {};
  // Points are row vectors, multiplied from the left. After the division by w the axis is at 0,
  // which the scale and offset built into the matrix move to 0.5.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) out[j] += pt[i] * proj.m[i][j];
  EXPECT_FLOAT_EQ(out[0] / out[3], 0.5f);
  EXPECT_FLOAT_EQ(out[1] / out[3], 0.5f);
}

TEST_F(TextureProjector, PassProjectsOnlyWhenReceiversWereDrawn) {
  PRO_tdst_TextureProjector_* p = PRO_TextureProjectorCreate();
  owned_.push_back(p);
  p->ul_PrecomputedReceivers = 1;
  // With this hook the subset's content doesn't matter, so the address of a plain int will do.
  hooks_.pfn_IndexBufferHasData = [](void*) { return true; };
  OBJ_tdst_GameObject_* projector = ProjectorObject(p);
  OBJ_tdst_GameObject_* shownStatic = Box({0, -3, 0}, {1, 1, 1});
  OBJ_tdst_GameObject_* hiddenStatic =
      Box({0, -3, 0}, {1, 1, 1}, OBJ_IdFlag_Visual, OBJ_CtlFlag_Process | OBJ_StFlag_Hidden);
  int subset = 0;
  p->st_Receivers.push_back({0, shownStatic, &subset});
  p->st_Receivers.push_back({0, hiddenStatic, &subset});
  PRO_AddTextureProjector(projector);
  PRO_RenderTextureProjectionAllVisibleProjectors();
  EXPECT_TRUE(drawn_.empty());  // nothing was drawn that could receive

  OBJ_tdst_GameObject_* dynamic = Box({0, -3, 0}, {1, 1, 1});
  OBJ_tdst_GameObject_* bone = Box({0, -3, 0}, {1, 1, 1});
  MATH_tdst_Matrix_ boneDraw;
  MATH_SetIdentityMatrix(&boneDraw);
  boneDraw.T = {0, -4, 0};
  // The bone is drawn with the matrix given for it, in place of its own. This copy lets the test
  // check that its own matrix is back, byte for byte, after the pass.
  const MATH_tdst_Matrix_ boneOwn = *bone->pst_GlobalMatrix;
  PRO_AddGAOToDynamicObjectsList(dynamic, nullptr);
  PRO_AddGAOToDynamicObjectsList(bone, &boneDraw);
  PRO_AddGAOToDynamicObjectsList(hiddenStatic, nullptr);  // hidden: not listed
  // A value other than 0 shows that the pass restores the flags and doesn't just clear them.
  device_.ul_ObjectDrawFlags = 0x4;
  PRO_RenderTextureProjectionAllVisibleProjectors();
  // Stored receivers come first, then dynamic objects in the order they were added. The hidden
  // object is left out although it was offered both ways.
  EXPECT_EQ(drawn_, (std::vector<OBJ_tdst_GameObject_*>{shownStatic, dynamic, bone}));
  EXPECT_EQ(std::memcmp(bone->pst_GlobalMatrix, &boneOwn, sizeof(boneOwn)), 0);
  EXPECT_EQ(device_.ul_ObjectDrawFlags, 0x4u);
  EXPECT_EQ(device_.pst_ProjectionMaterial, nullptr);
  EXPECT_EQ(device_.pst_ProjectorObject, nullptr);

  // Without a material the projector is skipped.
  drawn_.clear();
  Of(projector)->visu.pst_Material = nullptr;
  PRO_RenderTextureProjectionAllVisibleProjectors();
  EXPECT_TRUE(drawn_.empty());
}

}  // namespace
