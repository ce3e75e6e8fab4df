/*
 * Drives the modifier that makes an object see-through while it stands between the camera and the
 * actors. The modifier asks for the object's centre, its volume type and the actors through a hook
 * table, which here answers from file-level variables that a test sets before it calls Apply.
 * SetUp installs the hooks and creates the occluder manager before a modifier exists, and TearDown
 * undoes both. Within a frame Apply decides on occlusion, moves the alpha and shows the copy, and
 * Unapply takes the copy out again.
 */
#include "engine/modifiers/MDFmodifier_AlphaOccluder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alpha_fixture.h"
#include "engine/base/TAB.h"
#include "engine/modifiers/MDFmodifier_AlphaFade.h"
#include "engine/modifiers/MDFstruct.h"
#include "tools/mdfwriter.h"

namespace {

// What the hooks answer with. SetUp resets both, as a pointer left here would name an actor of a
// finished test; null means that the slot has no actor.
OBJ_tdst_GameObject_* g_actors[2] = {};
int32_t g_bvType = 1;
// Lambdas without captures, since the table holds plain function pointers; that is why the answers
// live in file-level variables.
const MDF_tdst_OccluderHooks_ kHooks = {
    [](OBJ_tdst_GameObject_* o, MATH_tdst_Vector_* out) {
      // The centre is the object's position plus st_GMin, which is zero here unless a test sets
      // it, so the sphere sits on the object.
      MATH_AddVector(out, &o->pst_GlobalMatrix->T, &o->pst_BV->st_GMin);
    },
    [](OBJ_tdst_GameObject_*) { return g_bvType; },
    [](int32_t slot) { return g_actors[slot]; },
};

// The object points at the matrix inside the same Actor, so a copied or moved Actor would still
// point at the old one's matrix.
struct Actor {
  explicit Actor(float x, float y, float z) {
    MATH_SetIdentityMatrix(&m);
    m.T = {x, y, z};
    o.pst_GlobalMatrix = &m;
  }
  OBJ_tdst_GameObject_ o{};
  MATH_tdst_Matrix_ m{};
};

class Occluder : public ::testing::Test {
 protected:
  void SetUp() override {
    MDF_SetOccluderHooks(&kHooks);
    g_actors[0] = g_actors[1] = nullptr;
    g_bvType = 1;
    bv_.st_GMax.x = 1.0f;  // a sphere of radius 1 at the object
    s_.object.pst_BV = &bv_;
    GAO_ModifierAlphaOccluderManager::Create();
    GAO_ModifierAlphaOccluder_SetGlobalEnable(1);
  }
  void TearDown() override {
    GAO_ModifierAlphaOccluderManager::Destroy();
    MDF_SetOccluderHooks(nullptr);
    // One test turns the global switch off, and it would otherwise stay off for the tests after
    // it.
    GAO_ModifierAlphaOccluder_SetGlobalEnable(1);
  }
  MDF_AlphaOccluder* Make(const tools::MdfAlphaOccluderDesc& d) {
    const std::string bytes = tools::MdfAlphaOccluderPayload(d);
    payload_.assign(bytes.begin(), bytes.end());
    auto* m = static_cast<MDF_AlphaOccluder*>(
        MDF_pst_Modifier_Create(&s_.object, MDF_Cul_Type_AlphaOccluder, nullptr));
    EXPECT_NE(m, nullptr);
    // Load returns the number of bytes it used, which must be the whole payload whatever its
    // version.
    EXPECT_EQ(m->Load(payload_.data(), payload_.data() + payload_.size()), payload_.size());
    return m;
  }
  // One frame: the draw's apply and unapply; whether the copy was shown during it.
  bool Frame(MDF_AlphaOccluder* m) {
    m->Apply(nullptr);
    // Both signs are needed: the copy in the visual and the see-through flag on the object. Unlike
    // the distance fade, Unapply takes both back every frame.
    const bool shown = s_.Shown() == m->pst_SeeThroughMaterial &&
                       (s_.object.ul_StatusAndControlFlags & MDF_Cul_CtlFlag_SeeThrough) != 0;
    m->Unapply(nullptr);
    EXPECT_EQ(s_.Shown(), &s_.material->st_Id);
    EXPECT_EQ(s_.object.ul_StatusAndControlFlags & MDF_Cul_CtlFlag_SeeThrough, 0u);
    return shown;
  }
  AlphaScene s_;
  OBJ_tdst_BoundingVolume_ bv_{};
  std::vector<char> payload_;
};

TEST_F(Occluder, AnOccluderBetweenTheCameraAndTheActorsIsSelected) {
  // Camera at y = -10; the sphere (radius 1, scaled) at the object, offset by the payload.
  struct Case {
    std::vector<MATH_tdst_Vector_> actors;
    MATH_tdst_Vector_ at;
    float radiusScale;
    bool occluding;
  } cases[] = {
      {{{0, 10, 0}}, {0, 0, 0}, 1, true},                // on the ray from the actor to the camera
      {{{0, 10, 0}}, {5, 0, 0}, 1, false},               // beside it
      {{{0, 10, 0}}, {5, 0, 0}, 6, true},                // a larger radius reaches it
      {{{0, 10, 0}}, {0, 20, 0}, 1, false},              // behind the actor
      {{{-4, 10, 0}, {4, 10, 0}}, {2, 5, 0}, 1, true},   // inside the camera-actors triangle
      {{{-4, 10, 0}, {4, 10, 0}}, {2, 5, 50}, 1, true},  // heights do not count
      {{{-4, 10, 0}, {4, 10, 0}}, {9, 5, 0}, 1, false},
      {{{0, 10, 0}, {0, 12, 0}}, {0, 5, 0}, 1, true},  // the same x: the second actor moves by 0.1
      {{}, {0, 0, 0}, 1, false},                       // no actor
  };
  // In the triangle cases the camera is at y = -10 and the actors at y = 10, x = -4 and 4. At y =
  // 5 the triangle reaches 4 x 15 / 20 = 3 to each side, so x = 2 is inside and x = 9 is 6 away,
  // too far for a radius of 1.
  for (const Case& c : cases) {
    std::vector<Actor> actors;
    // Without the reserve, adding the second actor could move the first one and leave its matrix
    // pointer dangling.
    actors.reserve(2);
    for (const MATH_tdst_Vector_& a : c.actors) actors.emplace_back(a.x, a.y, a.z);
    g_actors[0] = actors.size() > 0 ? &actors[0].o : nullptr;
    g_actors[1] = actors.size() > 1 ? &actors[1].o : nullptr;
    s_.Camera(0, -10, 0);
    tools::MdfAlphaOccluderDesc d;
    d.radiusScale = c.radiusScale;
    d.offset = {c.at.x, c.at.y, c.at.z};
    MDF_AlphaOccluder* m = Make(d);
    m->Apply(nullptr);
    EXPECT_EQ(m->l_Occluding != 0, c.occluding) << c.at.x << " " << c.at.y << " " << c.at.z;
    // The bounding sphere has radius 1, so the scaled radius equals the scale itself.
    EXPECT_EQ(m->f_Radius, c.radiusScale);
    m->Unapply(nullptr);
    // Unapply clears the result, so each frame has to find the occlusion anew.
    EXPECT_EQ(m->l_Occluding, 0);
    MDF_Modifier_Destroy(m);
  }
}

TEST_F(Occluder, TheRadiusComesFromTheBoundingVolume) {
  struct Case {
    int32_t type;
    MATH_tdst_Vector_ min, max;
    float radius;
  } cases[] = {{1, {0, 0, 0}, {3, 0, 0}, 3}, {2, {0, 0, 0}, {2, 9, 9}, 2}, {0, {-1, -2, -3}, {1, 2, 5}, 4}};
  for (const Case& c : cases) {
    g_bvType = c.type;
    bv_.st_GMin = c.min;
    bv_.st_GMax = c.max;
    MDF_AlphaOccluder m(&s_.object, nullptr);
    EXPECT_EQ(m.GetRadius(), c.radius) << c.type;
  }
}

TEST_F(Occluder, AnOccludingObjectFadesToItsMinimumAndBackAtItsSpeed) {
  Actor actor(0, 10, 0);
  g_actors[0] = &actor.o;
  s_.Camera(0, -10, 0);
  tools::MdfAlphaOccluderDesc d;
  d.minAlpha = 0.4f;
  d.fadeSpeed = 2.0f;  // 0.2 a frame of 0.1 s
  MDF_AlphaOccluder* m = Make(d);
  std::vector<float> alphas;
  std::string shown;
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      shown += Frame(m) ? 'S' : '.';
      alphas.push_back(m->f_Alpha);
      // The copy carries the alpha: 31 x alpha in its level's 5-bit field; the own level keeps its own.
      EXPECT_EQ(AlphaScene::LevelAlpha(m->pst_SeeThroughMaterial), static_cast<uint32_t>(31.0f * m->f_Alpha));
      EXPECT_EQ(AlphaScene::LevelAlpha(&s_.material->st_Id), 0u);
    }
  };
  run(4);
  s_.matrix.T.x = 10;  // out of the way
  run(4);
  GAO_ModifierAlphaOccluder_SetGlobalEnable(0);
  s_.matrix.T.x = 0;  // in the way again, but the switch is off
  // Set by hand so that there is a way back to 1 to watch: with the switch off the alpha still
  // rises by 0.2 a frame, though the object is in the way.
  m->f_Alpha = 0.5f;
  run(4);
  const std::vector<float> expected = {0.8f, 0.6f, 0.4f, 0.4f, 0.6f, 0.8f,
                                       1.0f, 1.0f, 0.7f, 0.9f, 1.0f, 1.0f};
  ASSERT_EQ(alphas.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(alphas[i], expected[i], 1e-5f) << i;
  // The copy is shown when the object occludes or when the alpha was below 1 as the frame began.
  // Frame 7 goes from 0.8 to 1.0 and still shows it; frame 8 begins at 1.0 and does not.
  EXPECT_EQ(shown, "SSSSSSS.SSS.");
  MDF_Modifier_Destroy(m);
}

TEST_F(Occluder, RegisteredOccludersSitInTheManagerAndOnlyFollowTheWorldsRay) {
  // Version 1 data: registered. Made before the object has its material, it enters the table when the
  // object's start reinitialises it.
  GRO_tdst_Struct_* material = s_.visual.pst_Material;
  // Without a material there is nothing to copy yet, so registering has to wait for Reinit below.
  s_.visual.pst_Material = nullptr;
  tools::MdfAlphaOccluderDesc d;
  d.version = 1;
  MDF_AlphaOccluder* m = Make(d);
  EXPECT_EQ(m->ul_OccluderFlags & MDF_Cul_AlphaOccluder_Registered, MDF_Cul_AlphaOccluder_Registered);
  EXPECT_EQ(m->f_RadiusScale, 1.0f);
  s_.visual.pst_Material = material;
  m->Reinit();
  TAB_tdst_PFtable_* table = GAO_ModifierAlphaOccluderManager::sm_pInstance->GetTable();
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(table), 1u);
  EXPECT_NE(TAB_pst_PFtable_GetElemWithPointer(table, &s_.object), nullptr);
  ASSERT_NE(m->pst_SeeThroughMaterial, nullptr);
  // It runs no test of its own: in the way of the actor it stays opaque until the world says it occludes.
  Actor actor(0, 10, 0);
  g_actors[0] = &actor.o;
  s_.Camera(0, -10, 0);
  EXPECT_FALSE(Frame(m));
  EXPECT_EQ(m->f_Alpha, 1.0f);
  // Plays the part of the world's ray test. The value lasts for one frame, as Unapply clears it.
  m->l_Occluding = 1;
  EXPECT_TRUE(Frame(m));
  EXPECT_LT(m->f_Alpha, 1.0f);
  MDF_Modifier_Destroy(m);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(table), 0u);
}

TEST_F(Occluder, TheManagerAddsEachObjectOnceAndGrowsPastItsSlots) {
  GAO_ModifierAlphaOccluderManager* manager = GAO_ModifierAlphaOccluderManager::sm_pInstance;
  std::vector<OBJ_tdst_GameObject_> objects(130);
  // The table is keyed by the object's address, so adding objects[3] a second time below leaves
  // the count at 130.
  for (OBJ_tdst_GameObject_& o : objects) manager->Add(&o);
  manager->Add(&objects[3]);
  TAB_tdst_PFtable_* t = manager->GetTable();
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(t), 130u);
  EXPECT_GT(t->last - t->base + 1, 128);  // grown past its 128 slots
  manager->Remove(&objects[3]);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(t), 129u);
  // Removing leaves a hole in place of the entry and does not close up the table: 130 - 1 = 129
  // elements and one hole.
  EXPECT_EQ(TAB_ul_PFtable_GetNbHoles(t), 1u);
  EXPECT_EQ(TAB_pst_PFtable_GetElemWithPointer(t, &objects[3]), nullptr);
}

TEST_F(Occluder, PayloadsOfEachVersionAreReadAndCutOnesRefused) {
  struct Case {
    uint32_t version, bytes;
    bool registered;
    float radiusScale, offsetZ;
  } cases[] = {{1, 12, true, 1, 0}, {2, 16, false, 1, 0}, {3, 32, false, 2, 3}};
  for (const Case& c : cases) {
    tools::MdfAlphaOccluderDesc d;
    d.version = c.version;
    d.minAlpha = 0.25f;
    d.fadeSpeed = 4;
    d.radiusScale = 2;
    d.offset = {1, 2, 3};
    const std::string bytes = tools::MdfAlphaOccluderPayload(d);
    ASSERT_EQ(bytes.size(), c.bytes);
    std::vector<char> p(bytes.begin(), bytes.end());
    MDF_AlphaOccluder m(&s_.object, nullptr);
    EXPECT_EQ(m.Load(p.data(), p.data() + p.size()), c.bytes);
    EXPECT_EQ((m.ul_OccluderFlags & MDF_Cul_AlphaOccluder_Registered) != 0, c.registered);
    EXPECT_EQ(m.f_MinAlpha, 0.25f);
    EXPECT_EQ(m.f_FadeSpeed, 4.0f);
    EXPECT_EQ(m.f_RadiusScale, c.radiusScale);
    EXPECT_EQ(m.st_Offset.z, c.offsetZ);
    MDF_AlphaOccluder cut(&s_.object, nullptr);
    EXPECT_EQ(cut.Load(p.data(), p.data() + p.size() - 2), MDF_Cul_LoadFailed);
  }
}

}  // namespace
