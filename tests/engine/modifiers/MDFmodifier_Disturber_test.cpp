/*
 * Loads disturbers from chain payloads onto objects, moves the objects and checks what each Apply
 * produces. Strength and direction come from the distance moved since the previous Apply, so the
 * order of placing, loading, moving and applying decides every expected number. The results appear
 * in the modifier's own points and strengths, in records on particle generators and in the global
 * grass list. Hooks, generator records and world tables are shared or allocated outside the
 * modifier, so the tests release them themselves.
 */
#include "engine/modifiers/MDFmodifier_Disturber.h"

#include <gtest/gtest.h>

#include "engine/base/RandomManager.h"
#include "engine/base/TAB.h"
#include "engine/modifiers/MDFmodifier_CharacterFXBeam.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/PAGDispersion.h"
#include "graphics/effects/PAGstruct.h"
#include "secondary_fixture.h"
#include "tools/mdfwriter.h"

namespace {

using secondary_test::Object;

class Disturber : public secondary_test::Scene {
 protected:
  // The Unapply comes before any test calls Apply. The place where the object stands during Make
  // is the starting point of the first movement: the walker below is loaded at the origin and
  // moved 0.2 along x, and its first Apply already gives a direction of -0.2.
  MDF_Disturber* Make(Object& o, const tools::MdfDisturberDesc& d) {
    auto* m =
        static_cast<MDF_Disturber*>(o.Load(tools::MdfChain({{24, 0, 8, tools::MdfDisturberPayload(d)}})));
    if (m != nullptr) m->Unapply(nullptr);
    return m;
  }
};

TEST_F(Disturber, AMovingObjectWithoutDynamicsDisturbsAtThreePointsWithAVerticalBoost) {
  Object o;
  tools::MdfDisturberDesc d;
  d.scale = 2.0f;
  MDF_Disturber* m = Make(o, d);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->l_NbPoints, 3);
  m->Apply(nullptr);
  o.At({3, 0, 0});
  m->Apply(nullptr);  // moved 3 along x: 2 x 3, no boost
  EXPECT_FLOAT_EQ(m->df_Strengths[0], 6.0f);
  // The points lie 0.05 off the object's position along different axes: 3 + 0.05 for the third
  // point's x and 0 - 0.05 for the second one's y.
  EXPECT_FLOAT_EQ(m->dst_Points[2].x, 3.05f);
  EXPECT_FLOAT_EQ(m->dst_Points[1].y, -0.05f);
  o.At({3, 0, -1});
  m->Apply(nullptr);  // mostly vertical: 2 x 1 + 50 + 50 x 2 x 1
  EXPECT_FLOAT_EQ(m->df_Strengths[2], 152.0f);
}

TEST_F(Disturber, RandomModeRedrawsOnTheFirstFrameAfterThePeriodAndHoldsBetween) {
  // A fixed seed makes the draw repeatable, so the check below that the strength is not zero
  // cannot fail by chance.
  RandomManager::Instance()->SetSeed(RandomManager::Local, 7);
  Object o;
  tools::MdfDisturberDesc d;
  d.randomMode = 1;
  d.randomAmplitude = 3.0f;
  d.randomPeriod = 0.5f;
  MDF_Disturber* m = Make(o, d);
  ASSERT_EQ(m->l_NbPoints, 1);
  clock_.SetDT(0.125f);
  o.At({1, 2, 3});
  // Four frames of 0.125 s reach exactly 0.5 s, which does not yet count as past the period. Until
  // the first draw the point stays at zero although the object has moved.
  for (int frame = 1; frame <= 4; ++frame) {
    m->Apply(nullptr);
    EXPECT_EQ(m->df_Strengths[0], 0.0f) << frame;
    EXPECT_EQ(m->dst_Points[0].x, 0.0f) << frame;
  }
  m->Apply(nullptr);
  EXPECT_FLOAT_EQ(m->dst_Points[0].z, 3.0f);
  EXPECT_NE(m->df_Strengths[0], 0.0f);
  EXPECT_LE(std::fabs(m->df_Strengths[0]), 3.0f);
  // The fifth frame brings the timer to 0.625; the period is subtracted and the rest kept, 0.625 -
  // 0.5 = 0.125, so the draws do not drift.
  EXPECT_FLOAT_EQ(m->f_RandomTimer, 0.125f);
}

TEST_F(Disturber, OlderVersionsKeepTheDefaultsOfTheFieldsTheyLack) {
  Object o;
  tools::MdfDisturberDesc d;
  // Of the fields checked here only the scale comes from the payload at version 1. The grass
  // radius and the random amplitude must hold their defaults.
  d.version = 1;
  d.scale = 0.25f;
  MDF_Disturber* m = Make(o, d);
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->f_Scale, 0.25f);
  EXPECT_FLOAT_EQ(m->st_Grass.f_Radius, 0.5f);
  EXPECT_FLOAT_EQ(m->f_RandomAmplitude, 1.0f);
  // The nine grass floats are stored by field in the order 2, 1, 3, 4, 5, 9, 7, 6, 8 of the file.
  Object g;
  d.version = 11;
  d.grassFloats = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  d.grassMode = 1;
  d.grassRadius = 1.5f;
  MDF_Disturber* n = Make(g, d);
  ASSERT_NE(n, nullptr);
  // The order above is read by place in the file: the sixth float goes to field 9, so want[8] is
  // 6, and the eighth goes to field 6, so want[5] is 8.
  const float want[9] = {2, 1, 3, 4, 5, 8, 7, 9, 6};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(n->af_Grass[i], want[i]) << i;
  EXPECT_EQ(n->st_Grass.ul_Switch, 1u);
  EXPECT_FLOAT_EQ(n->st_Grass.f_Radius, 1.5f);
}

}  // namespace

namespace {

using secondary_test::Object;

// A particle object of the world whose box holds the disturber gets this frame's disturbance on each of
// its slots in use; the grass gets its record.
TEST_F(Disturber, ParticlesInWhoseBoxItStandsAndTheGrassAreDisturbed) {
  WOR_tdst_World_ world{};
  TAB_PFtable_Init(&world.st_ParticleObjects, 4, 0.1f);
  PAG_tdst_Struct_ definition{};
  definition.st_Id.i_Type = 11;
  definition.ul_Options = 0x80;
  PAG_tdst_Generator_ slots[2]{};
  slots[0].l_Id = 1;
  PAG_tdst_Buffers_ buffers{};
  buffers.pst_Generators = slots;
  buffers.l_NbSlots = 2;
  GRO_tdst_Visu_ visu{};
  visu.pst_Object = &definition.st_Id;
  visu.p_ParticleBuffers = &buffers;
  Object smoke, far;
  // Both objects share one visual and so the same slots. A wrong hit on the far object would
  // therefore show up as a second record in slot 0.
  for (Object* p : {&smoke, &far}) {
    p->o.ul_IdentityFlags |= OBJ_IdFlag_Visual;
    p->base.pst_Visu = &visu;
    p->bv.st_GMin = {-1, -1, -1};
    p->bv.st_GMax = {1, 1, 1};
    TAB_PFtable_AddElemWithDataAndResize(&world.st_ParticleObjects, &p->o, 0);
  }
  // With a box of 1 to each side, this one spans -0.5 to 1.5 in x and holds the walker at 0.2,
  // while the far one spans 9 to 11.
  smoke.At({0.5f, 0, 0});
  far.At({10, 0, 0});

  Object walker;
  walker.o.pst_World = &world;
  walker.o.uc_LoadedB = 0;
  tools::MdfDisturberDesc d;
  d.particleMode = 1;
  d.particle = {1, 2, 3, 4, 5, 6, 7};
  d.grassMode = 1;
  MDF_Disturber* m = Make(walker, d);
  ASSERT_NE(m, nullptr);
  m->l_OneShot = 3;
  walker.At({0.2f, 0.1f, 0});
  m->Apply(nullptr);
  ASSERT_NE(slots[0].pst_Disturbers, nullptr);
  EXPECT_EQ(slots[1].pst_Disturbers, nullptr);       // a free slot
  ASSERT_EQ(slots[0].pst_Disturbers->uw_Count, 1u);  // once: the far object's box does not hold it
  const _PAG_tdst_Disturber& r = slots[0].pst_Disturbers->ast_Disturbers[0];
  EXPECT_FLOAT_EQ(r.st_Pos.x, 0.2f);
  EXPECT_FLOAT_EQ(r.f_DirX, -0.2f);  // from the new place back to the old one
  EXPECT_FLOAT_EQ(r.f_Kind, 3.0f);
  EXPECT_EQ(m->l_OneShot, 0);
  EXPECT_FLOAT_EQ(r.f_Strength, m->df_Strengths[0]);
  EXPECT_FLOAT_EQ(r.f_Radius, 1.0f);
  EXPECT_FLOAT_EQ(r.f_RingOuter, 7.0f);
  bool recorded = false;
  // The list is global, so the test looks for its own modifier's record and does not rely on a
  // count or a position.
  for (const GRA_Disturber& g : g_GRA_Disturbers.Write()) recorded |= g.pst_Modifier == m;
  EXPECT_TRUE(recorded);
  PAG_DeleteGeneratorDisturberData(&slots[0]);
  MDF_Modifier_DestroyList(walker.x.pst_Modifiers);
  walker.x.pst_Modifiers = nullptr;
  // Destroying the modifier must take its record out of the grass list, which would otherwise keep
  // a pointer to freed memory.
  for (const GRA_Disturber& g : g_GRA_Disturbers.Write()) EXPECT_NE(g.pst_Modifier, m);
  TAB_PFtable_Close(&world.st_ParticleObjects);
}

// The particle table read is the current world's: an owner whose own world was merged into the super
// world (and holds no particle objects) still disturbs the super world's.
WOR_tdst_World_* g_current = nullptr;
// The hook is a plain function pointer and cannot carry a world, so it reads the one that the test
// puts into g_current.
WOR_tdst_World_* Current() { return g_current; }

TEST_F(Disturber, ParticlesOfTheCurrentWorldAreDisturbedWhateverTheOwnersWorld) {
  // Both tables are set up but only the super world's gets an object. The slot can therefore be
  // disturbed only if the table comes from the current world and not from the owner's.
  WOR_tdst_World_ super{}, merged{};
  TAB_PFtable_Init(&super.st_ParticleObjects, 4, 0.1f);
  TAB_PFtable_Init(&merged.st_ParticleObjects, 4, 0.1f);
  PAG_tdst_Struct_ definition{};
  definition.st_Id.i_Type = 11;
  definition.ul_Options = 0x80;
  PAG_tdst_Generator_ slot{};
  slot.l_Id = 1;
  PAG_tdst_Buffers_ buffers{};
  buffers.pst_Generators = &slot;
  buffers.l_NbSlots = 1;
  GRO_tdst_Visu_ visu{};
  visu.pst_Object = &definition.st_Id;
  visu.p_ParticleBuffers = &buffers;
  Object mist;
  mist.o.ul_IdentityFlags |= OBJ_IdFlag_Visual;
  mist.base.pst_Visu = &visu;
  mist.bv.st_GMin = {-1, -1, -1};
  mist.bv.st_GMax = {1, 1, 1};
  mist.At({0, 0, 0});
  TAB_PFtable_AddElemWithDataAndResize(&super.st_ParticleObjects, &mist.o, 0);
  MDF_tdst_ObjectFXHooks_ hooks{};
  hooks.pfnp_CurrentWorld = &Current;
  g_current = &super;
  MDF_SetObjectFXHooks(&hooks);

  Object screen;
  screen.o.pst_World = &merged;
  tools::MdfDisturberDesc d;
  d.particleMode = 1;
  MDF_Disturber* m = Make(screen, d);
  ASSERT_NE(m, nullptr);
  screen.At({0.3f, 0, 0});
  m->Apply(nullptr);
  // The hook table is a local of this test, so it is taken out straight after the one Apply that
  // needs it, ahead of the checks that may leave early.
  MDF_SetObjectFXHooks(nullptr);
  ASSERT_NE(slot.pst_Disturbers, nullptr);
  EXPECT_EQ(slot.pst_Disturbers->uw_Count, 1u);
  PAG_DeleteGeneratorDisturberData(&slot);
  MDF_Modifier_DestroyList(screen.x.pst_Modifiers);
  screen.x.pst_Modifiers = nullptr;
  TAB_PFtable_Close(&super.st_ParticleObjects);
  TAB_PFtable_Close(&merged.st_ParticleObjects);
}

}  // namespace
