// The payloads of the secondary-motion kinds as the modifier writer makes them: each is read whole, so that
// the record after it is found, each field lands where the engine reads it, and every payload cut short
// cuts the chain instead of reading past its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/BIGfat.h"
#include "engine/base/LOAread.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_BoneMeca.h"
#include "engine/modifiers/MDFmodifier_BoneRefine.h"
#include "engine/modifiers/MDFmodifier_Disturber.h"
#include "engine/modifiers/MDFmodifier_ROTR.h"
#include "engine/modifiers/MDFmodifier_RotC.h"
#include "engine/modifiers/MDFmodifier_SoftBodyColl.h"
#include "engine/modifiers/MDFmodifier_Spring.h"
#include "engine/modifiers/MDFmodifier_Wind.h"
#include "engine/physics/WIND.h"
#include "secondary_fixture.h"
#include "tools/mdfwriter.h"
#include "tools/windwriter.h"

namespace {

using secondary_test::Object;
using SecondaryPayloads = secondary_test::Scene;

// A modifier kind's number with the bytes of one payload for it, without the record header that
// MdfChain puts in front.
struct Payload {
  uint32_t type;
  std::string bytes;
};

// The order of the list matters: the field test loads all thirteen as one chain and picks them out
// by position, so m[4] is the spring with the writer's default version and m[5] the same spring as
// version 1. A payload inserted in the middle shifts every index after it.
std::vector<Payload> AllPayloads() {
  tools::WindSourceDesc w;
  w.maxStrength = 4.0f;
  tools::MdfDisturberDesc disturber;
  disturber.particleMode = 1;
  disturber.particle = {1, 2, 3, 4, 5, 6, 7};
  // The variants with another version start as copies of the first description, so a pair differs
  // in its layout and not in the values asked for.
  tools::MdfDisturberDesc disturber2 = disturber;
  disturber2.version = 2;
  tools::MdfSpringDesc spring;
  spring.stiffness = 20.0f;
  spring.windFactor = 3.0f;
  tools::MdfSpringDesc spring1 = spring;
  spring1.version = 1;
  tools::MdfLazyDesc lazy;
  lazy.factor = 0.25f;
  lazy.flags = 0x1003;
  tools::MdfBoneMecaDesc meca;
  meca.ellipsoids = {{2, {1, 2, 3}, {4, 5, 6}}};
  meca.chain = {3, 4};
  tools::MdfRotCDesc rotc;
  rotc.constraints = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}},
                      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 0, 1}}};
  tools::MdfRotCDesc rotc0 = rotc;
  rotc0.version = 0;
  return {
      {27, tools::MdfWindPayload(1, tools::WindSourceRecord(6, w), 7, 8)},
      {27, tools::MdfWindPayload(0, tools::WindSourceRecord(2, w))},
      {24, tools::MdfDisturberPayload(disturber)},
      {24, tools::MdfDisturberPayload(disturber2)},
      {19, tools::MdfSpringPayload(spring)},
      {19, tools::MdfSpringPayload(spring1)},
      {49, tools::MdfSoftBodyCollPayload({1, 2, 3}, {4, 5, 6})},
      {3, tools::MdfLazyPayload(lazy)},
      {8, tools::MdfBoneRefinePayload(2, 0.75f)},
      {4, tools::MdfBoneMecaPayload(meca)},
      {22, tools::MdfRotCPayload(rotc)},
      {22, tools::MdfRotCPayload(rotc0)},
      {13, tools::MdfRotRPayload({1, 2, 3}, 9, 4)},
  };
}

TEST_F(SecondaryPayloads, EachIsReadWholeAndRefusedWhenCut) {
  // The radius of 9 appears in no other soft body payload here, which makes this record
  // recognisable behind whichever payload it follows.
  const tools::MdfRecord marker{49, 0, 8, tools::MdfSoftBodyCollPayload({9, 9, 9}, {})};
  for (const Payload& p : AllPayloads()) {
    SCOPED_TRACE(testing::Message() << "type " << p.type << ", " << p.bytes.size() << " bytes");
    Object o;
    ASSERT_NE(o.Load(tools::MdfChain({{p.type, 0, 8, p.bytes}, marker})), nullptr);
    const MDF_Modifier* next = o.x.pst_Modifiers->pst_Next;
    ASSERT_NE(next, nullptr);
    // A payload read too short or too long would put the loader off the marker's header, so
    // finding the 9 shows that exactly the right number of bytes was taken.
    EXPECT_EQ(static_cast<const MDF_SoftBodyColl*>(next)->st_Radius.x, 9.0f);
    // Every length from nothing to one byte short is tried. The chain is written without its end
    // word, because those bytes could otherwise complete a payload that was cut only slightly.
    for (size_t cut = 0; cut < p.bytes.size(); ++cut) {
      Object short_;
      EXPECT_EQ(short_.Load(tools::MdfChain({{p.type, 0, 8, p.bytes.substr(0, cut)}}, false)), nullptr)
          << cut;
    }
  }
}

TEST_F(SecondaryPayloads, FieldsLandWhereTheKindsReadThemAndCopiesKeepThem) {
  Object o, copy;
  std::vector<tools::MdfRecord> records;
  for (const Payload& p : AllPayloads()) records.push_back({p.type, 0, 8, p.bytes});
  o.Load(tools::MdfChain(records));
  // The same checks then run on the loaded chain and on its duplicate, so a field that a kind does
  // not carry over fails under the "copied" trace.
  MDF_Modifier_DuplicateList(&copy.o, o.x.pst_Modifiers);
  for (const Object* from : {&o, &copy}) {
    SCOPED_TRACE(from == &o ? "loaded" : "copied");
    std::vector<const MDF_Modifier*> m;
    for (const MDF_Modifier* k = from->x.pst_Modifiers; k != nullptr; k = k->pst_Next) m.push_back(k);
    // The fixed indices and unchecked casts below rely on each record having produced one
    // modifier, in the order written.
    ASSERT_EQ(m.size(), records.size());
    const auto* wind = static_cast<const MDF_Wind*>(m[0]);
    EXPECT_EQ(wind->ul_StartSound, 7u);
    EXPECT_EQ(wind->ul_StopSound, 8u);
    ASSERT_NE(wind->pst_WindSource, nullptr);
    EXPECT_FLOAT_EQ(wind->pst_WindSource->m_MaxStrength, 4.0f);
    // The second wind payload was written without sound numbers, so both forms of the writer call
    // are covered.
    EXPECT_EQ(static_cast<const MDF_Wind*>(m[1])->ul_StartSound, MDF_Cul_Wind_NoSound);
    const auto* d = static_cast<const MDF_Disturber*>(m[2]);
    EXPECT_EQ(d->l_ParticleMode, 1);
    // The last of the seven particle values, so a short or shifted read of the array shows here.
    EXPECT_FLOAT_EQ(d->af_Particle[6], 7.0f);
    const auto* s = static_cast<const MDF_Spring*>(m[4]);
    EXPECT_FLOAT_EQ(s->f_Stiffness, 20.0f);
    EXPECT_FLOAT_EQ(s->f_WindFactor, 3.0f);
    EXPECT_FLOAT_EQ(static_cast<const MDF_Spring*>(m[5])->f_WindFactor, 5.0f);  // version 1: the default
    EXPECT_FLOAT_EQ(static_cast<const MDF_SoftBodyColl*>(m[6])->st_Offset.y, 5.0f);
    const auto* lazy = static_cast<const MDF_Lazy*>(m[7]);
    EXPECT_FLOAT_EQ(lazy->f_Factor, 0.25f);
    EXPECT_EQ(lazy->ul_LazyFlags, 0x1003u);
    // The test set only the factor and the flags; friction and maximum were left at their
    // defaults.
    EXPECT_FLOAT_EQ(lazy->f_Friction, 40.0f);
    EXPECT_FLOAT_EQ(lazy->st_Max.z, 0.1f);
    const auto* refine = static_cast<const MDF_BoneRefine*>(m[8]);
    EXPECT_EQ(refine->ul_Mode, 2u);
    EXPECT_FLOAT_EQ(refine->f_Factor, 0.75f);
    const auto* meca = static_cast<const MDF_BoneMeca*>(m[9]);
    EXPECT_EQ(meca->ul_NbEllipsoids, 1u);
    EXPECT_EQ(meca->ast_Ellipsoids[0].ul_Carrier, 2u);
    EXPECT_FLOAT_EQ(meca->ast_Ellipsoids[0].st_Offset.z, 6.0f);
    EXPECT_EQ(meca->aul_Chain[1], 4u);
    EXPECT_FLOAT_EQ(meca->f_FatherShare, 0.5f);
    const auto* rotc = static_cast<const MDF_RotC*>(m[10]);
    ASSERT_EQ(rotc->ul_NbConstraints, 2u);
    // The values agree with Edge1 holding the third vector given for a constraint: {0, 1, 0} gives
    // y = 1 in constraint 1, and {0, 0, 1} gives z = 1 in constraint 0. Checking two constraints
    // also shows that the step from one to the next is right.
    EXPECT_FLOAT_EQ(rotc->dst_Constraints[1].st_Edge2.x, 1.0f);
    EXPECT_FLOAT_EQ(rotc->dst_Constraints[1].st_Edge1.y, 1.0f);
    EXPECT_FLOAT_EQ(rotc->dst_Constraints[0].st_Edge1.z, 1.0f);
    EXPECT_FLOAT_EQ(rotc->f_Influence, 1.0f);
    EXPECT_FLOAT_EQ(static_cast<const MDF_RotC*>(m[11])->f_WindFactor, 2.0f);
    const auto* rotr = static_cast<const MDF_RotR*>(m[12]);
    EXPECT_FLOAT_EQ(rotr->af_Rate[2], 3.0f);
    EXPECT_EQ(rotr->ul_Word, 9u);
  }
}

// Pre-built binary streams leave out the words read with the absent flag; the writers' binary form does too.
TEST_F(SecondaryPayloads, TheBinaryFormsLeaveOutTheAbsentWords) {
  // Both settings are global to the loaders, so their old values are kept while this one chain is
  // read as a binary stream.
  const uint32_t speed = LOA_gb_SpeedMode;
  const int32_t mode = BIG_gi_ReadMode;
  LOA_gb_SpeedMode = 1;
  BIG_gi_ReadMode = 2;
  tools::MdfSpringDesc spring;
  spring.binary = true;
  spring.stiffness = 7.0f;
  tools::MdfLazyDesc lazy;
  lazy.binary = true;
  lazy.factor = 0.5f;
  tools::MdfRotCDesc rotc;
  rotc.binary = true;
  rotc.constraints = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}}};
  rotc.windFactor = 6.0f;
  const tools::MdfRecord marker{49, 0, 8, tools::MdfSoftBodyCollPayload({9, 9, 9}, {})};
  Object o;
  o.Load(tools::MdfChain({{19, 0, 8, tools::MdfSpringPayload(spring)},
                          {3, 0, 8, tools::MdfLazyPayload(lazy)},
                          {22, 0, 8, tools::MdfRotCPayload(rotc)},
                          {13, 0, 8, tools::MdfRotRPayload({1, 2, 3}, 0, 0, true)},
                          marker}));
  // Put back before the first assertion: ASSERT_EQ leaves the test on failure, and the tests that
  // follow would then read their text-form payloads as binary ones.
  LOA_gb_SpeedMode = speed;
  BIG_gi_ReadMode = mode;
  std::vector<const MDF_Modifier*> m;
  for (const MDF_Modifier* k = o.x.pst_Modifiers; k != nullptr; k = k->pst_Next) m.push_back(k);
  // Four binary payloads precede the marker, and an error in the length of one would spoil every
  // record after it. The count and the values below therefore check the lengths as well as the
  // fields.
  ASSERT_EQ(m.size(), 5u);
  EXPECT_FLOAT_EQ(static_cast<const MDF_Spring*>(m[0])->f_Stiffness, 7.0f);
  EXPECT_FLOAT_EQ(static_cast<const MDF_Lazy*>(m[1])->f_Factor, 0.5f);
  EXPECT_FLOAT_EQ(static_cast<const MDF_RotC*>(m[2])->f_WindFactor, 6.0f);
  EXPECT_FLOAT_EQ(static_cast<const MDF_RotR*>(m[3])->af_Rate[1], 2.0f);
  EXPECT_FLOAT_EQ(static_cast<const MDF_SoftBodyColl*>(m[4])->st_Radius.x, 9.0f);
}

}  // namespace
