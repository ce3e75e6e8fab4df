/*
 * Drives shadow modifiers through create, load, GAO_ModifierShadow_Apply_All and destroy, using
 * recorded doubles for the shell and the display. The fixture installs a shell record, a hook
 * table and a display as globals. The hooks make projector objects and note what is attached or
 * removed, while the display counts texture calls. A test turns a description into payload bytes,
 * loads them, places the camera, runs an update, then reads the modifier's fields and the records.
 * Modifiers have to be destroyed while hooks and display are still installed, because destruction
 * reports to both.
 */
#include "engine/modifiers/MDFmodifier_Shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/modifiers/MDF.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/visibility/PROtextureProjector.h"
#include "tools/mdfwriter.h"

namespace {

// A game object with its matrix, bounding volume, base part and visual in one record.
struct TestObject {
  OBJ_tdst_GameObject_ o{};
  MATH_tdst_Matrix_ m{};
  OBJ_tdst_BoundingVolume_ bv{};
  OBJ_tdst_BasicParts_ base{};
  GRO_tdst_Visu_ visual{};
  // The game object points at its sibling members, so a TestObject must stay at its address: a
  // copy would still refer to the first one's matrix, bounds and visual.
  explicit TestObject(uint32_t identity) {
    MATH_SetIdentityMatrix(&m);
    o.ul_IdentityFlags = identity;
    o.pst_GlobalMatrix = &m;
    o.pst_BV = &bv;
    o.pst_Base = &base;
    base.pst_Visu = &visual;
    // The box is centred at z 1 rather than on the origin, so a test can tell the bounding-volume
    // centre from the object's own position.
    bv.st_GMin = {-1, -1, 0};
    bv.st_GMax = {1, 1, 2};
  }
};

// The shell's side, recorded.
struct Shell {
  // Held by pointer because modifiers keep the address of a made object, and growing the vector
  // must not move it.
  std::vector<std::unique_ptr<TestObject>> made;
  std::vector<OBJ_tdst_GameObject_*> attached, removed;
  std::vector<uint32_t> identities;
};
// The hooks are plain function pointers made from lambdas without captures, so they reach the
// running fixture's record through this global.
Shell* g_shell = nullptr;

TestObject* Find(OBJ_tdst_GameObject_* o) {
  // Only objects made by the creation hook are searched. The fixture's own owner is not among them
  // and gives null.
  for (auto& t : g_shell->made)
    if (&t->o == o) return t.get();
  return nullptr;
}

// Filled by position: the lambdas must stay in the order of the struct's fields, including the
// null in fifth place.
const MDF_tdst_ShadowHooks_ kHooks = {
    [](uint32_t identity) -> OBJ_tdst_GameObject_* {
      g_shell->identities.push_back(identity);
      g_shell->made.push_back(std::make_unique<TestObject>(identity));
      return &g_shell->made.back()->o;
    },
    [](OBJ_tdst_GameObject_* o, uint32_t flags) { o->ul_IdentityFlags = flags; },
    [](WOR_tdst_World_*, OBJ_tdst_GameObject_* o) { g_shell->attached.push_back(o); },
    // As the shell's removal, the object's visual lets go of what it names.
    [](OBJ_tdst_GameObject_* o) {
      g_shell->removed.push_back(o);
      // With pst_Object null, the sweep in TearDown passes over this object and does not free a
      // projector through it.
      if (TestObject* t = Find(o)) t->visual.pst_Object = t->visual.pst_Material = nullptr;
    },
    nullptr,
    [](OBJ_tdst_GameObject_* o, MATH_tdst_Vector_* out) {
      // Adds the middle of the box to the translation and ignores rotation. For an owner at z 1
      // with bounds 0 to 2 this gives 1 + 1 = 2.
      const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
      *out = {o->pst_GlobalMatrix->T.x + (bv->st_GMin.x + bv->st_GMax.x) / 2,
              o->pst_GlobalMatrix->T.y + (bv->st_GMin.y + bv->st_GMax.y) / 2,
              o->pst_GlobalMatrix->T.z + (bv->st_GMin.z + bv->st_GMax.z) / 2};
    },
    [](const OBJ_tdst_BoundingVolume_*) { return 2.0f; },
};

// A display that records the drawn shadow's texture traffic.
class ShadowDisplay : public GDInterface {
 public:
  // The returned address serves only as a handle that the free and copy calls compare. Recording
  // the width is enough, since the height is expected to equal it.
  void* CreateShadowTexture(uint32_t w, uint32_t h) override {
    ++created;
    size = w;
    EXPECT_EQ(w, h);
    return &texture;
  }
  void FreeCustomTexture(void* t) override {
    EXPECT_EQ(t, &texture);
    ++freed;
  }
  void CopyToTexture(void* t) override {
    EXPECT_EQ(t, &texture);
    ++copies;
  }
  // Copies the matrix, so the value from the last call can still be read after the update has
  // moved on.
  void SetProjectionMatrix(CAM_tdst_Camera_* camera) override { projected = camera->st_Matrix; }
  MATH_tdst_Matrix_ projected{};
  int created = 0, freed = 0, copies = 0;
  uint32_t size = 0;
  static inline int texture = 0;
};

class Shadow : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    g_shell = &shell_;
    MDF_SetShadowHooks(&kHooks);
    GDInterface::SetCurrent(&display_);
    MATH_SetIdentityMatrix(&display_.st_Camera.st_Matrix);
    owner_.o.ul_StatusAndControlFlags = OBJ_StFlag_Visible | OBJ_CtlFlag_Process;
    // The attach hook ignores its world argument, so the address of an int is enough to make the
    // pointer non-null.
    owner_.o.pst_World = reinterpret_cast<WOR_tdst_World_*>(&worldStandIn_);
  }
  void TearDown() override {
    // A test stopped half-way leaves no shadow of this fixture's owner on the list.
    while (MDF_Shadow::pst_FirstShadowMdf != nullptr) MDF_Modifier_Destroy(MDF_Shadow::pst_FirstShadowMdf);
    // The projectors that loaded owners leave in their world go with the world.
    for (auto& t : shell_.made)
      if (t->visual.pst_Object != nullptr && t->visual.pst_Object->i_Type == GRO_TextureProjector)
        PRO_TextureProjector_Free(t->visual.pst_Object);
    // The globals are cleared after the loops above, since destroying a modifier still calls the
    // removal hook and frees its texture through the display.
    GDInterface::SetCurrent(nullptr);
    MDF_SetShadowHooks(nullptr);
    g_shell = nullptr;
  }
  // A shadow of the owner read from its payload.
  MDF_Shadow* Make(const tools::MdfShadowDesc& d) {
    // The third argument is the modifier to copy from; null makes a fresh one. The caller destroys
    // the result, or TearDown does so through the list.
    auto* s = static_cast<MDF_Shadow*>(MDF_pst_Modifier_Create(&owner_.o, MDF_Cul_Type_Shadow, nullptr));
    std::string p = tools::MdfShadowPayload(d);
    // Load returns the number of bytes it read, so this also shows that nothing of the payload is
    // left over. ASSERT_EQ cannot be used in a function that returns a value.
    EXPECT_EQ(s->Load(p.data(), p.data() + p.size()), p.size());
    return s;
  }
  void CameraAt(float distance) { display_.st_Camera.st_Matrix.T = {0, -distance, 0}; }
  // Needs an earlier update, because pst_Projector is null until then. The cast relies on the
  // projector record beginning with its st_Id.
  PRO_tdst_TextureProjector_* ProjectorOf(MDF_Shadow* s) {
    auto* v = static_cast<GRO_tdst_Visu_*>(s->pst_Projector->pst_Base->pst_Visu);
    return reinterpret_cast<PRO_tdst_TextureProjector_*>(v->pst_Object);
  }
  Shell shell_;
  ShadowDisplay display_;
  int worldStandIn_ = 0;
  TestObject owner_{OBJ_IdFlag_Base | OBJ_IdFlag_Visual};
};

// The fade is (distance - near) / (far - near), held at 0 from below: with 15 and 25, distance 20
// gives 5 / 10 = 0.5. At exactly 25 the shadow is fully faded but not hidden. The hidden case
// comes first, so the next one also shows that the invisible flag is cleared again.
TEST_F(Shadow, FadesWithCameraDistanceAndHidesBeyondTheFarDistance) {
  MDF_Shadow* s = Make({});
  struct Case {
    float distance;
    bool hidden;
    float fade;
  } cases[] = {{30, true, 0}, {20, false, 0.5f}, {10, false, 0}, {25, false, 1.0f}, {15, false, 0}};
  for (const Case& c : cases) {
    CameraAt(c.distance);
    // An impossible fade, so that a value left by the previous case cannot pass for a new result.
    s->f_Fade = -1.0f;
    GAO_ModifierShadow_Apply_All();
    ASSERT_NE(s->pst_Projector, nullptr);
    EXPECT_EQ((s->pst_Projector->ul_StatusAndControlFlags & OBJ_CtlFlag_Invisible) != 0, c.hidden) << c.distance;
    if (!c.hidden) {
      EXPECT_FLOAT_EQ(s->f_Fade, c.fade) << c.distance;
    }
  }
  MDF_Modifier_Destroy(s);
}

// With near and far both 10 the fade's divisor is 0. The fade then becomes a step: 1 at the
// distance itself, 0 below it.
TEST_F(Shadow, EqualDistancesNeverDivideByZero) {
  tools::MdfShadowDesc d;
  d.farDistance = d.nearDistance = 10.0f;
  MDF_Shadow* s = Make(d);
  CameraAt(10.0f);
  GAO_ModifierShadow_Apply_All();
  EXPECT_FLOAT_EQ(s->f_Fade, 1.0f);
  CameraAt(5.0f);
  GAO_ModifierShadow_Apply_All();
  EXPECT_FLOAT_EQ(s->f_Fade, 0.0f);
  MDF_Modifier_Destroy(s);
}

TEST_F(Shadow, TheFirstUpdateSetsUpAProjectorAboveTheOwnerLookingDown) {
  owner_.m.T = {3, 4, 1};
  MDF_Shadow* s = Make({});
  CameraAt(5);
  GAO_ModifierShadow_Apply_All();
  ASSERT_NE(s->pst_Projector, nullptr);
  ASSERT_EQ(shell_.identities.size(), 1u);
  EXPECT_EQ(shell_.identities[0], 0x5000u);
  OBJ_tdst_GameObject_* p = s->pst_Projector;
  EXPECT_NE(p->ul_IdentityFlags & OBJ_IdFlag_Hierarchy, 0u);
  EXPECT_EQ(p->ul_StatusAndControlFlags & 0x50002u, 0x50002u);
  ASSERT_EQ(shell_.attached.size(), 1u);
  EXPECT_EQ(shell_.attached[0], p);

  // The bounding-volume centre (z 1 + 1) raised by 8; the frustum opens along -J, that is straight down.
  EXPECT_FLOAT_EQ(p->pst_GlobalMatrix->T.x, 3);
  EXPECT_FLOAT_EQ(p->pst_GlobalMatrix->T.y, 4);
  EXPECT_FLOAT_EQ(p->pst_GlobalMatrix->T.z, 10);
  EXPECT_NEAR(p->pst_GlobalMatrix->J.z, 1.0f, 1e-6f);
  PRO_tdst_TextureProjector_* pro = ProjectorOf(s);
  EXPECT_EQ(pro->st_Id.i_Type, static_cast<int32_t>(GRO_TextureProjector));
  // The cone just encloses the owner: the radius hook returns 2 and the projector is 8 above the
  // centre, so the full angle is 2 atan(0.25), about 28.07 degrees.
  const float angle = 2.0f * std::atan(2.0f / 8.0f) * 57.29582595825195f;
  EXPECT_FLOAT_EQ(pro->f_HorizontalAngle, angle);
  EXPECT_FLOAT_EQ(pro->f_VerticalAngle, angle);
  // The factor takes degrees to half the angle in radians, so the expected tangent comes back to 2
  // / 8 = 0.25.
  EXPECT_FLOAT_EQ(pro->f_HorizontalTangent, std::tan(angle * 0.008726646192371845f));
  EXPECT_FLOAT_EQ(pro->f_Near, 0.1f);
  EXPECT_FLOAT_EQ(pro->f_Far, 9.0f + 5.0f);

  // A drawn shadow: a 256 x 256 texture in the material's single level, drawn and copied this frame.
  EXPECT_EQ(display_.created, 1);
  EXPECT_EQ(display_.size, 256u);
  auto* v = static_cast<GRO_tdst_Visu_*>(p->pst_Base->pst_Visu);
  ASSERT_EQ(v->pst_Material, reinterpret_cast<GRO_tdst_Struct_*>(s->pst_Material));
  const MAT_tdst_MTLevel_* l = s->pst_Material->pst_FirstLevel;
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->pst_NextLevel, nullptr);
  EXPECT_NE(l->ul_AdditionalFlags & MAT_Cul_AF_CustomTexture, 0u);
  EXPECT_EQ(l->ul_Flags & 0xE000u, 0x8000u);
  EXPECT_EQ(MAT_GetBlending(l->ul_Flags), 7u);
  EXPECT_EQ(display_.copies, 1);
  // The texture's camera sits at the projector and looks along its z straight down onto the owner.
  EXPECT_NEAR(display_.projected.K.z, -1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(display_.projected.T.z, 10);
  EXPECT_EQ(display_.ul_LastClearFlags, 5u);
  EXPECT_EQ(MDF_Shadow::b_IsRendering, 0);

  MDF_Modifier_Destroy(s);
  // The drawn texture belongs to the modifier: the one creation above is matched by one free when
  // it is destroyed.
  EXPECT_EQ(display_.freed, 1);
}

TEST_F(Shadow, EveryOtherFrameRedrawsTheTextureOnEverySecondFrame) {
  struct Case {
    uint32_t flags;
    int copies;
  } cases[] = {{0, 4}, {MDF_Cul_Shadow_EveryOtherFrame, 2}};
  for (const Case& c : cases) {
    // The display outlives both cases, so the count restarts here. The modifier is made anew,
    // which keeps one case's frame parity out of the next.
    display_.copies = 0;
    tools::MdfShadowDesc d;
    d.flags = c.flags;
    MDF_Shadow* s = Make(d);
    CameraAt(5);
    for (int i = 0; i < 4; ++i) GAO_ModifierShadow_Apply_All();
    EXPECT_EQ(display_.copies, c.copies) << c.flags;
    MDF_Modifier_Destroy(s);
  }
}

TEST_F(Shadow, AFixedTextureShadowMovesItsProjectorByItsOffset) {
  TEX_List_Init();
  tools::MdfShadowDesc d;
  d.textureKey = 0x12340001u;
  d.offset = {2, 0, 4};
  MDF_Shadow* s = Make(d);
  // Stops the test before -1 could be used as an index into the array below.
  ASSERT_NE(s->l_TextureIndex, -1);
  std::vector<char> used(TEX_List_GetMaxNbTextures(), 0);
  GAO_ModifierShadow_DetectUsedTextures(used.data());
  EXPECT_EQ(used[s->l_TextureIndex], 1);
  CameraAt(5);
  GAO_ModifierShadow_Apply_All();
  ASSERT_NE(s->pst_Projector, nullptr);
  EXPECT_FLOAT_EQ(s->pst_Projector->pst_GlobalMatrix->T.x, 3.0f);
  // The payload's offset comes on top of the usual height: centre 1, lift 8 and offset 4 give 13.
  EXPECT_FLOAT_EQ(s->pst_Projector->pst_GlobalMatrix->T.z, 1.0f + 8.0f + 4.0f);
  EXPECT_EQ(s->pst_Material->pst_FirstLevel->l_TextureId, s->l_TextureIndex);
  // The picture comes from the texture list, so nothing is created on the display or copied from
  // it.
  EXPECT_EQ(display_.created, 0);
  EXPECT_EQ(display_.copies, 0);
  MDF_Modifier_Destroy(s);
  TEX_List_Free();
}

TEST_F(Shadow, AHiddenOwnerHidesItsProjectorUnlessTheShadowIsKept) {
  for (uint32_t flags : {0u, MDF_Cul_Shadow_KeepWhenHidden}) {
    tools::MdfShadowDesc d;
    d.flags = flags;
    MDF_Shadow* s = Make(d);
    CameraAt(5);
    // The first update runs with a visible owner so that a projector exists; the second has to
    // pass the owner's hidden state on to it.
    GAO_ModifierShadow_Apply_All();
    owner_.o.ul_StatusAndControlFlags &= ~OBJ_StFlag_Visible;
    GAO_ModifierShadow_Apply_All();
    EXPECT_EQ((s->pst_Projector->ul_StatusAndControlFlags & OBJ_StFlag_Visible) != 0, flags != 0);
    owner_.o.ul_StatusAndControlFlags |= OBJ_StFlag_Visible;
    MDF_Modifier_Destroy(s);
  }
}

TEST_F(Shadow, DestroyingRemovesTheProjectorOfAGeneratedOwnerOnlyAndLeavesTheList) {
  for (bool generated : {true, false}) {
    shell_.removed.clear();
    owner_.o.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Visual | (generated ? OBJ_IdFlag_Generated : 0u);
    MDF_Shadow* s = Make({});
    CameraAt(5);
    GAO_ModifierShadow_Apply_All();
    // Kept before the modifier goes. The object itself lives on in shell_.made, so it can still be
    // examined afterwards.
    OBJ_tdst_GameObject_* p = s->pst_Projector;
    MDF_Modifier_Destroy(s);
    EXPECT_EQ(MDF_Shadow::pst_FirstShadowMdf, nullptr);
    if (generated) {
      ASSERT_EQ(shell_.removed.size(), 1u);
      EXPECT_EQ(shell_.removed[0], p);
    } else {
      // The loaded owner's projector stays in its world, hidden and without the released material.
      EXPECT_TRUE(shell_.removed.empty());
      EXPECT_EQ(Find(p)->visual.pst_Material, nullptr);
      EXPECT_NE(p->ul_StatusAndControlFlags & OBJ_CtlFlag_Invisible, 0u);
    }
  }
}

// Versions 2 and 3 carry no distances, so the written 40 and 30 are not read back and the defaults
// 25 and 15 stand. Version 0x80000004 has the same layout as 4.
TEST_F(Shadow, PayloadsOfEveryVersionAreReadBackAndShortOnesRefused) {
  struct Case {
    uint32_t version;
    size_t size;
    bool distances;
  } cases[] = {{2, 12 + 69, false}, {3, 12 + 73, false}, {4, 12 + 28, true}, {0x80000004u, 12 + 28, true}};
  for (const Case& c : cases) {
    tools::MdfShadowDesc d;
    d.version = c.version;
    d.flags = 0x5;
    d.color = 0x11223344u;
    d.offset = {1, 2, 3};
    d.farDistance = 40;
    d.nearDistance = 30;
    std::string p = tools::MdfShadowPayload(d);
    ASSERT_EQ(p.size(), c.size);
    MDF_Shadow* s = Make(d);
    EXPECT_EQ(s->ul_ShadowFlags, 0x5u);
    EXPECT_EQ(s->ul_Color, 0x11223344u);
    EXPECT_FLOAT_EQ(s->st_Offset.z, 3.0f);
    EXPECT_FLOAT_EQ(s->f_FarDistance, c.distances ? 40.0f : 25.0f);
    EXPECT_FLOAT_EQ(s->f_NearDistance, c.distances ? 30.0f : 15.0f);
    EXPECT_EQ(s->l_TextureIndex, -1);
    // Reads into the already loaded modifier with the end one byte early, which must fail as a
    // whole instead of returning a shorter count.
    EXPECT_EQ(s->Load(p.data(), p.data() + p.size() - 1), MDF_Cul_LoadFailed);
    MDF_Modifier_Destroy(s);
  }
}

TEST_F(Shadow, ACopyKeepsTheSettingsAndJoinsTheList) {
  tools::MdfShadowDesc d;
  d.flags = 0x3;
  d.color = 0x01020304u;
  d.offset = {1, 1, 1};
  d.farDistance = 50;
  MDF_Shadow* s = Make(d);
  auto* c = static_cast<MDF_Shadow*>(MDF_pst_Modifier_Create(&owner_.o, MDF_Cul_Type_Shadow, s));
  ASSERT_NE(c, nullptr);
  // New modifiers join at the head, so the copy comes before its source.
  EXPECT_EQ(MDF_Shadow::pst_FirstShadowMdf, c);
  EXPECT_EQ(c->pst_NextShadow, s);
  EXPECT_EQ(c->ul_ShadowFlags, 0x3u);
  EXPECT_EQ(c->ul_Color, 0x01020304u);
  EXPECT_FLOAT_EQ(c->f_FarDistance, 50.0f);
  EXPECT_EQ(c->pst_Projector, nullptr);
  // The source is now the tail. Removing it must clear the copy's link, which would otherwise
  // point at freed memory.
  MDF_Modifier_Destroy(s);
  EXPECT_EQ(MDF_Shadow::pst_FirstShadowMdf, c);
  EXPECT_EQ(c->pst_NextShadow, nullptr);
  MDF_Modifier_Destroy(c);
}

}  // namespace
