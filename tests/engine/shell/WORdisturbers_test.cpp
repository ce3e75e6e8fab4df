// Disturbers in a world as the game loads it: a particle object whose particles disturbers act on joins
// the world's particle objects when it is added, a walker's disturber modifier registers its push on
// that object's generator slots when it is applied, and the next update moves the particles aside.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_Disturber.h"
#include "engine/shell/OBJaccess.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WORmain.h"
#include "graphics/effects/PAGDispersion.h"
#include "graphics/effects/PAGstruct.h"
#include "tools/mdfwriter.h"
#include "tools/particlewriter.h"
#include "world_fixture.h"

namespace {

class WorldDisturberTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    PAG_Init();
    std::memset(PAG_g_SectionMaps, 0, sizeof PAG_g_SectionMaps);
    std::srand(1);
  }
  void TearDown() override {
    for (auto& [s, b, visual] : sets_) {
      // The fixture frees the generator and its buffers: the object's visual, which the world's close
      // releases, lets go of them first.
      visual->pst_Object = nullptr;
      visual->p_ParticleBuffers = nullptr;
      PAG_FreeBuffers(b);
      _MEM_Free(b);
      s->st_Id.l_NbRef = 0;
      PAG_Free(s);
    }
    std::memset(PAG_g_SectionMaps, 0, sizeof PAG_g_SectionMaps);
    WorldTest::TearDown();
  }
  // A particle object at the origin whose box spans two units each way, with still particles in a row
  // along x; `options` are the definition's option flags.
  OBJ_tdst_GameObject_* Smoke(uint32_t options, PAG_tdst_Buffers_** out) {
    OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual);
    tools::ParticleRecordDesc d;
    d.capacity = 16;
    d.options = options;
    d.frequency[0] = d.frequency[1] = 60;
    d.life[0] = d.life[1] = 10;
    d.width[0] = d.width[1] = d.height[0] = d.height[1] = 0.1f;
    d.disturbance[0] = d.disturbance[1] = 0.5f;  // damping bases
    d.disturbance[2] = 1.0f;                     // push factor
    d.pushCaps[0] = d.pushCaps[1] = 100.0f;
    const std::string body = tools::WriteParticleRecord(d);
    char* cursor = const_cast<char*>(body.data());
    auto* s = static_cast<PAG_tdst_Struct_*>(
        PAG_p_CreateFromBuffer(nullptr, &cursor, body.data() + body.size(), nullptr, d.headerVersion));
    EXPECT_NE(s, nullptr);
    auto* visual = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
    visual->pst_Object = &s->st_Id;
    auto* b = static_cast<PAG_tdst_Buffers_*>(PAG_AllocateBufferStruct(visual));
    EXPECT_NE(b, nullptr);
    sets_.push_back({s, b, visual});
    b->f_CurrentFrequency = b->f_Frequency;
    PAG_Generate(o, s, b, 0.0f, 8, false, nullptr, 0);
    PAG_tdst_Generator_& g = b->pst_Generators[0];
    for (int i = 0; i < g.uw_Alive; ++i) {
      g.pst_P[i].st_Pos = {-0.7f + 0.2f * static_cast<float>(i), 0.0f, 0.0f};
      g.pst_P[i].st_Speed = {0, 0, 0};
    }
    o->pst_BV->st_GMin = {-2, -2, -2};
    o->pst_BV->st_GMax = {2, 2, 2};
    *out = b;
    return o;
  }
  std::vector<std::tuple<PAG_tdst_Struct_*, PAG_tdst_Buffers_*, GRO_tdst_Visu_*>> sets_;
};

TEST_F(WorldDisturberTest, AWalkerPushesTheParticlesOfTheObjectItWalksThrough) {
  WOR_tdst_World_* w = NewWorld();
  PAG_tdst_Buffers_ *felt = nullptr, *plain = nullptr;
  OBJ_tdst_GameObject_* smoke = Smoke(PAG_Option_Disturbed, &felt);
  OBJ_tdst_GameObject_* other = Smoke(0, &plain);
  WOR_World_AddLoadedObject(w, smoke, 0);
  WOR_World_AddLoadedObject(w, other, 0);
  EXPECT_NE(TAB_pst_PFtable_GetElemWithPointer(&w->st_ParticleObjects, smoke), nullptr);
  EXPECT_EQ(TAB_pst_PFtable_GetElemWithPointer(&w->st_ParticleObjects, other), nullptr)
      << "disturbers do not act on its particles";

  // The walker: a sphere disturber of radius 1 that has moved a unit along x into the smoke.
  OBJ_tdst_GameObject_* walker = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Extended);
  tools::MdfDisturberDesc d;
  d.particleMode = 1;
  d.particle = {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.0f};
  const std::string chain = tools::MdfChain({{24, 0, 8, tools::MdfDisturberPayload(d)}});
  MDF_ul_Modifier_Load(&walker->pst_Extended->pst_Modifiers, const_cast<char*>(chain.data()),
                       chain.data() + chain.size(), 1, walker);
  ASSERT_NE(walker->pst_Extended->pst_Modifiers, nullptr);
  OBJ_SetWorldOfObject(walker, w);
  WOR_World_AddLoadedObject(w, walker, 0);
  // Two frames of its draw: the modifiers applied before and put back after.
  MDF_Modifier* m = walker->pst_Extended->pst_Modifiers;
  m->Unapply(nullptr);
  walker->pst_GlobalMatrix->T = {-1.0f, 0.0f, 0.0f};
  m->Apply(nullptr);
  m->Unapply(nullptr);
  PAG_DeleteGeneratorDisturberData(&felt->pst_Generators[0]);  // the first frame's, still
  walker->pst_GlobalMatrix->T = {0.0f, 0.0f, 0.0f};
  m->Apply(nullptr);
  m->Unapply(nullptr);
  ASSERT_NE(felt->pst_Generators[0].pst_Disturbers, nullptr);
  EXPECT_EQ(felt->pst_Generators[0].pst_Disturbers->uw_Count, 1u);
  EXPECT_EQ(plain->pst_Generators[0].pst_Disturbers, nullptr);

  // The next update pushes the particles near the walker (their disturbance, an extra acceleration) and
  // frees the list.
  PAG_tdst_Struct_* s = std::get<0>(sets_[0]);
  PAG_Update(smoke, s, felt, 1.0f / 60, false);
  PAG_Update(smoke, s, felt, 1.0f / 60, false);
  EXPECT_EQ(felt->pst_Generators[0].pst_Disturbers, nullptr) << "disturbers act for one pass";
  ASSERT_NE(felt->pst_Generators[0].pst_Extra, nullptr);
  float pushed = 0.0f;
  for (int i = 0; i < felt->pst_Generators[0].uw_Alive; ++i) {
    const MATH_tdst_Vector_& v = felt->pst_Generators[0].pst_Extra[i].st_Disturbance;
    pushed += std::fabs(v.x) + std::fabs(v.y);
  }
  EXPECT_GT(pushed, 0.0f);
  EXPECT_EQ(plain->pst_Generators[0].pst_Extra, nullptr);
}

}  // namespace
