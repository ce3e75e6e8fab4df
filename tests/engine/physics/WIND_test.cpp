/*
 * Checks the wind code from its random numbers up to a whole query. The noise and wave tests
 * compare the functions with values worked out by hand or by a separate hash. The record tests
 * build binary records of each version and see how many bytes loading takes. The field tests put
 * an object in front of sources from Scene and follow the wind through attenuation, the slots of a
 * current and the manager's scan. Sources are reference counted, so these tests also check who
 * still holds one.
 */
#include "engine/physics/WIND.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "tests/engine/base/framework_scope.h"
#include "tools/windwriter.h"

namespace {

// The integer hash written out with 64-bit arithmetic, reduced to 32 bits at each step.
double Reference(int64_t n) {
  uint64_t x = static_cast<uint32_t>(n);
  x = (x ^ (x << 13)) & 0xFFFFFFFFu;
  const uint64_t inner = (x * x % 4294967296u * 15731u + 789221u) % 4294967296u;
  // & binds more loosely than + and %, so the mask cuts the finished sum to 0..2147483647.
  // Dividing by 2^31 then gives a value from 0 up to 1, and 1 minus the value over 2^30 one
  // between -1 and 1.
  return static_cast<double>(((x * inner) % 4294967296u + 1376312589u) % 4294967296u & 0x7FFFFFFFu);
}

TEST(WindNoise, HashesAndInterpolationFollowTheirDefinitions) {
  for (int32_t n : {0, 1, -1, 17, 97, 123456, -987654, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(n);
    EXPECT_FLOAT_EQ(PseudoRandom(n), static_cast<float>(Reference(n) / 2147483648.0));
    EXPECT_FLOAT_EQ(Noise1D(n), static_cast<float>(1.0 - Reference(n) / 1073741824.0));
    EXPECT_GE(PseudoRandom(n), 0.0f);
    EXPECT_LT(PseudoRandom(n), 1.0f);
  }
  EXPECT_FLOAT_EQ(SmoothedNoise1D(5), Noise1D(4) / 4 + Noise1D(5) / 2 + Noise1D(6) / 4);
  // -1.0 takes i = -2 and f = 1.
  EXPECT_FLOAT_EQ(InterpolatedNoise1D(-1.0f), SmoothedNoise1D(-1));
  EXPECT_FLOAT_EQ(InterpolatedNoise1D(2.25f), SmoothedNoise1D(2) * 0.75f + SmoothedNoise1D(3) * 0.25f);
  // -0.5 lies halfway between -1 and 0: a negative x must take the lower neighbour -1 as its base,
  // where plain truncation would give 0.
  EXPECT_FLOAT_EQ(InterpolatedNoise1D(-0.5f), SmoothedNoise1D(-1) * 0.5f + SmoothedNoise1D(0) * 0.5f);
}

TEST(WindNoise, TheWaveRisesOverEvenCyclesAndFallsOverOddOnes) {
  struct Case {
    float x, b, c, e, want;
  };
  // With b, c and e at 0 the value is the smoothstep f * f * (3 - 2f): x = 0.25 gives 0.0625 * 2.5
  // = 0.15625. One full wave spans two units of x, so -1 is a crest like 1.
  const std::vector<Case> cases = {
      {0.0f, 0, 0, 0, 0.0f},   {1.0f, 0, 0, 0, 1.0f},   {2.0f, 0, 0, 0, 0.0f}, {0.5f, 0, 0, 0, 0.5f},
      {1.5f, 0, 0, 0, 0.5f},   {-1.0f, 0, 0, 0, 1.0f},  {0.25f, 0, 0, 0, 0.15625f},
      // Shape b > 0: f = 0.5 / (0.5 b + 1 - b) = 2/3 for b = 0.5, then the smoothstep.
      {0.5f, 0.5f, 0, 0, (2.0f / 3) * (2.0f / 3) * (3 - 4.0f / 3)},
      // Shape b < 0: f = (-0.25 + 0.5) / (-0.25 + 1) = 1/3.
      {0.5f, -0.5f, 0, 0, (1.0f / 3) * (1.0f / 3) * (3 - 2.0f / 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_NEAR(Swave(c.x, c.b, c.c, c.e), c.want, 1e-6f);
  }
  // Amplitude jitter lifts the trough at 0 and lowers the crest at 1 by their own random amounts.
  EXPECT_FLOAT_EQ(Swave(0.0f, 0, 0, 0.6f), 0.6f * PseudoRandom(0) * 0.5f);
  // The jitter is at most half of e, so with 0.6 the trough stays at or below 0.3 and the crest at
  // or above 0.7.
  EXPECT_FLOAT_EQ(Swave(1.0f, 0, 0, 0.6f), 1.0f - 0.6f * PseudoRandom(97) * 0.5f);
  // With period jitter the wave stays within [0, 1] and is the same for the same x.
  for (float x = -3.0f; x < 3.0f; x += 0.05f) {
    const float v = Swave(x, 0.3f, 0.8f, 0.4f);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
    // Exact equality: the jitter must come from the arguments alone, not from a generator that
    // moves on with each call.
    EXPECT_EQ(v, Swave(x, 0.3f, 0.8f, 0.4f));
  }
}

// Fields 1 to 10 in order, attenuation from 5 to 9, both flags set.
std::string Record(uint32_t version, bool cut = false) {
  tools::WindSourceDesc d{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 5.0f, 9.0f, 1, 1};
  std::string s = tools::WindSourceRecord(version, d);
  if (cut) s.pop_back();
  return s;
}

TEST(WindRecords, EachVersionReadsItsFieldsAndACutRecordIsRefused) {
  framework_test::FrameworkScope framework;
  // Bytes taken by versions 0 to 6. The length does not grow steadily (72 for 3, then 52 for 4),
  // so the version must pick the layout. From 4 on each flag adds 4 bytes: 56, then 60.
  const uint32_t sizes[7] = {44, 60, 64, 72, 52, 56, 60};
  for (uint32_t v = 0; v <= 6; ++v) {
    SCOPED_TRACE(v);
    // The extra bytes show that Load returns what the record takes, not what the buffer holds.
    const std::string r = Record(v) + "tail";
    CWindSource s;
    ASSERT_EQ(s.Load(r.data(), r.data() + r.size()), sizes[v]);
    EXPECT_FLOAT_EQ(s.m_MinStrength, 1.0f);
    EXPECT_FLOAT_EQ(s.m_WaveFrequency, 6.0f);
    EXPECT_FLOAT_EQ(s.m_HalfWidth, 7.0f);
    EXPECT_FLOAT_EQ(s.m_HalfHeight, 8.0f);
    EXPECT_FLOAT_EQ(s.m_NoiseFrequency, 10.0f);
    EXPECT_FLOAT_EQ(s.m_AttenuationStart, v == 0 ? 0.0f : 5.0f);
    EXPECT_FLOAT_EQ(s.m_Reach, v == 0 ? 0.0f : 9.0f);
    EXPECT_EQ(s.m_NoOcclusion, v >= 5 ? 1u : 0u);
    EXPECT_EQ(s.m_Moving, v >= 6 ? 1u : 0u);
    const std::string cut = Record(v, true);
    CWindSource refused;
    EXPECT_EQ(refused.Load(cut.data(), cut.data() + cut.size()), 0u);
    EXPECT_FLOAT_EQ(refused.m_HalfWidth, 10.0f);
  }
  const std::string unknown = Record(7);
  CWindSource s;
  EXPECT_EQ(s.Load(unknown.data(), unknown.data() + unknown.size()), 0u);

  CCurrentStaticWind current;
  const std::string none = tools::StaticWindRecord(0xFFFFFFFFu);
  EXPECT_EQ(current.Load(none.data(), none.data() + 8), 8u);
  // With 5 of the 8 bytes left, this Load takes the 5 and returns that count, where a wind source
  // refuses a cut record with 0.
  EXPECT_EQ(current.Load(none.data(), none.data() + 5), 5u);
  EXPECT_EQ(current.m_pSourceObject, nullptr);
}

// A source owned by an object at the origin, blowing along +Y with the given wind, and an object to feel it.
struct Scene {
  MATH_tdst_Matrix_ ownerMatrix{}, objectMatrix{};
  OBJ_tdst_GameObject_ owner{}, object{};
  OBJ_tdst_BoundingVolume_ bv{};
  Scene() {
    MATH_SetIdentityMatrix(&ownerMatrix);
    MATH_SetIdentityMatrix(&objectMatrix);
    owner.pst_GlobalMatrix = &ownerMatrix;
    object.pst_GlobalMatrix = &objectMatrix;
    bv.st_GMin = {-0.5f, -0.5f, -0.5f};
    bv.st_GMax = {0.5f, 0.5f, 0.5f};
    object.pst_BV = &bv;
  }
  CWindSource* Source(float start, float reach, MATH_tdst_Vector_ wind = {0, 2, 0}) {
    // A new source starts with one reference, which belongs to the caller and is given back with
    // DeleteRef.
    auto* s = new CWindSource();
    s->Init(&owner);
    s->m_AttenuationStart = start;
    s->m_Reach = reach;
    s->m_Wind = wind;
    s->m_NoOcclusion = 1;
    return s;
  }
};

TEST(WindField, AttenuationWeakensTheWindBetweenStartAndReach) {
  framework_test::FrameworkScope framework;
  Scene scene;
  CWindSource* s = scene.Source(5.0f, 10.0f);
  struct Case {
    float y, factor;
  };
  // Between start and reach the factor is (reach - y) / (reach - start): 7.5 gives 2.5 / 5 = 0.5.
  // The sideways offset of 3 must not count; a straight-line distance of 5.83 at y = 5 would
  // already give 0.83.
  for (const Case& c : std::vector<Case>{{0, 1}, {5, 1}, {7.5f, 0.5f}, {10, 0}, {11, 0}}) {
    SCOPED_TRACE(c.y);
    scene.objectMatrix.T = {3, c.y, 0};
    MATH_tdst_Vector_ out;
    float f = -1;
    ComputeAttenuatedWindVector(&out, &f, s, &scene.object);
    EXPECT_FLOAT_EQ(f, c.factor);
    EXPECT_FLOAT_EQ(out.y, 2.0f * c.factor);
  }
  s->m_Reach = 0.0f;
  scene.objectMatrix.T = {0, 50, 0};
  MATH_tdst_Vector_ out;
  float f = 0;
  ComputeAttenuatedWindVector(&out, &f, s, &scene.object);
  EXPECT_FLOAT_EQ(f, 1.0f);
  EXPECT_FLOAT_EQ(out.y, 2.0f);
  s->DeleteRef();
}

TEST(WindField, DynamicCurrentsHoldTwoSourcesAndAverageOverlaps) {
  framework_test::FrameworkScope framework;
  Scene scene;
  CWindSource* a = scene.Source(0, 0, {0, 2, 0});
  CWindSource* b = scene.Source(0, 0, {0, 4, 0});
  CWindSource* c = scene.Source(0, 0, {0, 8, 0});
  {
    CCurrentDynamicWind current;
    current.AddWindSource(a);
    current.AddWindSource(b);
    current.AddWindSource(a);  // already held
    EXPECT_EQ(a->m_RefCount, 2u);
    MATH_tdst_Vector_ out;
    ASSERT_EQ(current.GetWind(&out, &scene.object), 1);
    EXPECT_FLOAT_EQ(out.y, 3.0f);  // factors 1 and 1: the mean
    // A third source takes the first slot and releases the source that was there.
    current.AddWindSource(c);
    // b sat in slot 0 as the newer of the two, so it is the one released, and a keeps slot 1.
    EXPECT_EQ(current.m_apSources[0], c);
    EXPECT_EQ(current.m_apSources[1], a);
    EXPECT_EQ(b->m_RefCount, 1u);
    current.RemoveWindSource(a);
    EXPECT_EQ(a->m_RefCount, 1u);
    ASSERT_EQ(current.GetWind(&out, &scene.object), 1);
    EXPECT_FLOAT_EQ(out.y, 8.0f);
  }
  EXPECT_EQ(c->m_RefCount, 1u);
  for (CWindSource* s : {a, b, c}) s->DeleteRef();
}

TEST(WindField, TheManagerScansOneSourceAQueryAndNoneTwiceInAFrame) {
  framework_test::FrameworkScope framework;
  WIND_InitWindManager();
  CWindManager* m = CWindManager::GetInstance();
  ASSERT_NE(m, nullptr);
  Scene scene;
  CWindSource* near = scene.Source(0, 20, {0, 1, 0});
  near->m_HalfWidth = near->m_HalfHeight = 2.0f;
  CWindSource* away = scene.Source(0, 20, {0, 5, 0});
  away->m_HalfWidth = away->m_HalfHeight = 2.0f;
  MATH_tdst_Matrix_ awayMatrix;
  MATH_SetIdentityMatrix(&awayMatrix);
  awayMatrix.T = {100, 0, 0};
  OBJ_tdst_GameObject_ awayOwner{};
  awayOwner.pst_GlobalMatrix = &awayMatrix;
  away->Init(&awayOwner);
  // The order matters: away takes index 0 and near index 1, the one the first query looks at.
  m->AddWindSource(away);
  m->AddWindSource(near);
  m->AddWindSource(near);
  EXPECT_EQ(m->m_Sources.count, 2u);
  for (int i = 0; i < 5; ++i) m->AddWindSource(scene.Source(0, 0));  // the table grows past its four slots
  EXPECT_EQ(m->m_Sources.count, 7u);

  scene.objectMatrix.T = {0, 5, 0};
  EXPECT_EQ(near->IsInSource(&scene.object, nullptr), 1);
  EXPECT_EQ(away->IsInSource(&scene.object, nullptr), 0);
  CCurrentDynamicWind current;
  MATH_tdst_Vector_ out;
  // The first query of a frame examines the source after index 0: `near`.
  EXPECT_EQ(m->GetWind(&scene.object, &current, &out), 1);
  EXPECT_EQ(current.m_ScanIndex, 1u);
  EXPECT_FLOAT_EQ(out.y, 0.75f);  // 5 units into a reach of 20
  // The same frame again: no new source is examined.
  EXPECT_EQ(m->GetWind(&scene.object, &current, &out), 1);
  EXPECT_EQ(current.m_ScanIndex, 1u);
  EXPECT_EQ(m->GetWind(&scene.object, nullptr, &out), 0);

  // The five unnamed sources can be reached only through the table, so they are released from
  // there; the walk skips holes.
  for (void** p = m->m_Sources.base; p < m->m_Sources.next; ++p)
    if (!TAB_b_IsAHole(*p) && *p != near && *p != away) static_cast<CWindSource*>(*p)->DeleteRef();
  // The current still holds near; unless it lets go first, near would outlive its DeleteRef below
  // and the table would not end empty.
  current.Reinit();
  near->DeleteRef();
  away->DeleteRef();
  EXPECT_EQ(m->m_Sources.count, 0u);
  WIND_CloseWindManager();
  EXPECT_EQ(CWindManager::GetInstance(), nullptr);
}

}  // namespace
