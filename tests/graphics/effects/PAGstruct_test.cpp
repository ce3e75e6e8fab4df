// The particle generator record: the reader at each version gate, records that end early, the timebase
// properties, the particle pool against a plain bitmap, and the definition's copy, duplication and release.
#include "graphics/effects/PAGstruct.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "tools/particlewriter.h"

namespace {

// Reads a record body at the header version; null when refused. `used` gets the bytes the reader took.
PAG_tdst_Struct_* Read(const std::string& body, uint32_t header, size_t* used = nullptr) {
  char* cursor = const_cast<char*>(body.data());
  void* p = PAG_p_CreateFromBuffer(nullptr, &cursor, body.data() + body.size(), nullptr, header);
  // Counts from the start of the body to where the reader left the cursor. A refused record leaves
  // the cursor in place, which gives 0.
  if (used != nullptr) *used = static_cast<size_t>(cursor - body.data());
  return static_cast<PAG_tdst_Struct_*>(p);
}
PAG_tdst_Struct_* Read(const tools::ParticleRecordDesc& d, size_t* used = nullptr) {
  return Read(tools::WriteParticleRecord(d), d.headerVersion, used);
}

// Frees a definition whatever its reference count.
void Drop(PAG_tdst_Struct_* s) {
  if (s == nullptr) return;
  // With references left, releasing would just count one down and keep the definition; at zero it
  // is freed.
  s->st_Id.l_NbRef = 0;
  PAG_Free(s);
}

// A record using every field, at the current version.
tools::ParticleRecordDesc Full() {
  // The values mostly differ from field to field, so one that is skipped or read out of order
  // turns up as a wrong number somewhere else.
  tools::ParticleRecordDesc d;
  d.capacity = 64;
  d.flags = 0x1400;
  d.options = 0x08000000u | 0x200000u | 0x800u;
  d.shape = 3;
  d.speedMode = 2;
  d.renderMode = 2;
  d.offset[0] = 1, d.offset[1] = 2, d.offset[2] = 3;
  d.floorRotation = 0.25f;
  d.shapeSize[2] = 7;
  d.emitTime[1] = 2, d.frequency[0] = 10, d.frequency[1] = 20, d.pause[0] = 0.5f;
  d.speed[1] = 4;
  d.wind = 0.75f;
  d.width[0] = 0.1f, d.height[1] = 0.3f;
  d.life[0] = 1, d.death[1] = 2, d.birth[1] = 0.5f;
  d.acceleration[2] = -9.8f;
  d.birthColor = 0x11, d.lifeColor = 0x22, d.deathColor = 0x33, d.endColor = 0x44;
  d.altColors[0] = 0x55, d.altColors[1] = 0x66, d.altColors[2] = 0x77, d.altColors[3] = 0x88;
  d.floorHeight = -1;
  d.rotation[3] = 6;
  d.columns = 4, d.rows = 2, d.animStepMin = -3, d.animStepMax = 5;
  d.mirror = 0xA;
  d.trailLimit = 9, d.deathStartCount = 8, d.spawnALimit = 7, d.spawnBLimit = 6;
  d.stripA = -2, d.stripB = 0x12345678, d.stripAxisSwitch = 1, d.stripGrowth = 2;
  d.rotation3[1] = 1.5f;
  d.axis1 = 1, d.axis2 = 4;
  d.soundEvent = 0xABCD;
  d.animRate = 12;
  d.attractorMode = 3;
  d.attractor[4] = 5, d.attractorScale = 2, d.attractorTarget[1] = 8;
  d.disturbance[2] = 0.9f, d.pushCaps[1] = 3;
  d.lodFloor = 0.25f;
  d.timebaseLife[0] = 1, d.timebaseLife[1] = 3;
  // Properties 0, 6 and 7 get keys and the rest stay empty, so both a filled and an empty property
  // are read from one record.
  d.timebase[0].keys = {{0, 1}, {1, 2}};
  d.timebase[6].keys = {{0, 0}, {0.5f, 1}, {1, 0}};
  d.timebase[7].keys = {{0, 3}};
  d.frameVariants = 5;
  d.shapeAngles[0] = 90;
  d.startDelay[1] = 1.5f;
  d.sortKey = 3, d.sortGroup = 4;
  d.pivot[0] = 0.25f, d.pivot[1] = 0.75f;
  return d;
}

// Fields follow one another without names or tags, so one wrong size would shift everything behind
// it. Comparing the bytes used with the body's size catches a mistake even in the last fields.
TEST(ParticleRecord, TheCurrentVersionReadsEveryFieldInOrder) {
  const tools::ParticleRecordDesc d = Full();
  const std::string body = tools::WriteParticleRecord(d);
  size_t used = 0;
  PAG_tdst_Struct_* s = Read(body, d.headerVersion, &used);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(used, body.size());
  EXPECT_EQ(s->st_Id.i_Type, GRO_ParticleGenerator);
  EXPECT_EQ(s->st_Id.l_NbRef, 0);
  EXPECT_EQ(s->l_Capacity, 64);
  EXPECT_EQ(s->l_NbSlots, 1);
  EXPECT_EQ(s->ul_Flags, 0x1400u);
  EXPECT_EQ(s->ul_RunFlags, PAG_Run_Emitting);
  EXPECT_EQ(s->c_Shape, 3);
  EXPECT_EQ(s->c_SpeedMode, 2);
  EXPECT_EQ(s->c_RenderMode, PAG_Render_Strips);
  EXPECT_EQ(s->st_Offset.x, 1.0f);
  EXPECT_EQ(s->st_Offset.z, 3.0f);
  EXPECT_EQ(s->f_FloorRotation, 0.25f);
  EXPECT_EQ(s->af_ShapeSize[2], 7.0f);
  EXPECT_EQ(s->f_EmitTimeMax, 2.0f);
  EXPECT_EQ(s->f_FrequencyMin, 10.0f);
  EXPECT_EQ(s->f_FrequencyMax, 20.0f);
  EXPECT_EQ(s->f_PauseMin, 0.5f);
  EXPECT_EQ(s->f_SpeedMax, 4.0f);
  EXPECT_EQ(s->f_Wind, 0.75f);
  EXPECT_EQ(s->f_HeightMax, 0.3f);
  EXPECT_EQ(s->f_BirthMax, 0.5f);
  EXPECT_EQ(s->st_Acceleration.z, -9.8f);
  // Life, death, birth, end, then the alternates in the same order.
  const uint32_t colours[8] = {0x22, 0x33, 0x11, 0x44, 0x66, 0x77, 0x55, 0x88};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s->aul_Colors[i], colours[i]) << "colour " << i;
  EXPECT_EQ(s->f_FloorHeight, -1.0f);
  EXPECT_EQ(s->af_Rotation[3], 6.0f);
  EXPECT_EQ(s->c_AnimStepMin, -3);
  EXPECT_EQ(s->c_AnimStepMax, 5);
  EXPECT_EQ(s->uc_Mirror, 0xA);
  EXPECT_EQ(s->uw_TrailLimit, 9);
  EXPECT_EQ(s->uw_DeathStartCount, 8);
  EXPECT_EQ(s->uw_DeathSpawnLimitB, 6);
  EXPECT_EQ(s->l_StripA, -2);
  EXPECT_EQ(s->l_StripB, 0x12345678);
  EXPECT_EQ(s->ul_StripAxisSwitch, 1u);
  EXPECT_EQ(s->uc_StripGrowth, 2);
  EXPECT_EQ(s->af_Rotation3[1], 1.5f);
  EXPECT_EQ(s->uc_Axis2, 4);
  EXPECT_EQ(s->ul_SoundEvent, 0xABCDu);
  EXPECT_EQ(s->uc_AnimRate, 12);
  EXPECT_EQ(s->c_AttractorMode, 3);
  EXPECT_EQ(s->af_Attractor[4], 5.0f);
  EXPECT_EQ(s->f_AttractorScale, 2.0f);
  EXPECT_EQ(s->ast_Spline[1].y, 8.0f);
  EXPECT_EQ(s->f_DisturberPush, 0.9f);
  EXPECT_EQ(s->f_PushCapAside, 3.0f);
  EXPECT_EQ(s->f_LODFloor, 0.25f);
  EXPECT_EQ(s->f_TimebaseLifeMax, 3.0f);
  EXPECT_EQ(s->ast_Timebase[0].uw_NbKeys, 2);
  EXPECT_EQ(s->ast_Timebase[6].pst_Keys[1].f_Value, 1.0f);
  EXPECT_EQ(s->ast_Timebase[7].uw_NbKeys, 1);
  // A property without keys owns no array; later copies and comparisons rely on the null pointer.
  EXPECT_EQ(s->ast_Timebase[3].pst_Keys, nullptr);
  EXPECT_EQ(s->uc_FrameVariants, 5);
  EXPECT_EQ(s->af_ShapeAngles[0], 90.0f);
  EXPECT_EQ(s->f_StartDelayMax, 1.5f);
  EXPECT_EQ(s->ul_SortKey, 3u);
  EXPECT_EQ(s->ul_SortGroup, 4u);
  EXPECT_EQ(s->f_PivotV, 0.75f);
  EXPECT_EQ(s->pst_MeshObject, nullptr);  // key 0: none
  Drop(s);
}

// In these rows, sizes above 32 drop to a multiple of 16, the pool's block size: 47 gives 32, 48
// stays 48, 70 gives 64. The ceiling of 500 is the exception, as it is no multiple of 16. The
// stored number counts as unsigned: 0xFFFFFFFF hits the ceiling and does not become -1.
TEST(ParticleRecord, CapacitiesRoundDownToThirtyTwosAndStopAtFiveHundred) {
  const std::pair<uint32_t, int32_t> cases[] = {{40, 32}, {47, 32},           {48, 48}, {33, 32},
                                                {32, 32}, {600, 500},         {16, 16}, {70, 64},
                                                {80, 80}, {0xFFFFFFFFu, 500}, {0, 0}};
  for (const auto& [stored, loaded] : cases) {
    tools::ParticleRecordDesc d;
    d.capacity = stored;
    PAG_tdst_Struct_* s = Read(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->l_Capacity, loaded) << stored;
    Drop(s);
  }
}

// Version 46 doubles the magnitude and makes it negative whatever the stored sign: 3 and -3 both
// give -6. Version 20 multiplies by eight, so 3 gives -24; for 40 the product -320 does not fit a
// signed byte, and its low eight bits read as -64. From version 47 on the byte is taken as it is.
TEST(ParticleRecord, AnimationStepsOfOldRecordsAreRescaled) {
  struct Case {
    uint32_t version;
    int8_t stored;
    int8_t loaded;
  } const cases[] = {{46, 3, -6},  {46, -3, -6},  {46, 0, 0}, {46, 1, -2},
                     {20, 3, -24}, {20, 40, -64}, {47, 3, 3}};
  for (const Case& c : cases) {
    tools::ParticleRecordDesc d;
    d.headerVersion = c.version;
    // Header and record version are set together, so the rescaling is tested without the two
    // disagreeing.
    d.ownVersion = c.version;
    d.animStepMin = c.stored;
    d.animStepMax = c.stored;
    PAG_tdst_Struct_* s = Read(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->c_AnimStepMin, c.loaded) << "version " << c.version << " byte " << int{c.stored};
    EXPECT_EQ(s->c_AnimStepMax, c.loaded);
    Drop(s);
  }
}

TEST(ParticleRecord, VersionGatesFillTheirDefaults) {
  {  // Below 36: one frequency, no periods, no pauses.
    tools::ParticleRecordDesc d = Full();
    d.headerVersion = 35;
    PAG_tdst_Struct_* s = Read(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->f_FrequencyMin, 10.0f);
    // The old layout has room for one frequency, so the maximum repeats the 10 and the
    // description's 20 is lost.
    EXPECT_EQ(s->f_FrequencyMax, 10.0f);
    EXPECT_EQ(s->f_EmitTimeMax, 0.0f);
    EXPECT_EQ(s->f_PauseMin, 0.0f);
    EXPECT_EQ(s->c_RenderMode, PAG_Render_Quads);  // from the behaviour flags below 37
    EXPECT_EQ(s->af_ShapeAngles[0], 90.0f);
    EXPECT_EQ(s->f_StartDelayMax, 0.0f);  // header versions above 39 only
    Drop(s);
  }
  {  // Below 16: the height margin, no second spawn object; below 20 no options, so the floor is 0.5.
    tools::ParticleRecordDesc d = Full();
    d.headerVersion = 15;
    d.ownVersion = 15;
    d.options = 0;
    // Given a value on purpose: the expected 0 then shows that this version has no such field, and
    // not that the description was empty.
    d.spawnBLimit = 9;
    PAG_tdst_Struct_* s = Read(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ul_Flags, 0x1400u | PAG_Flag_HeightMargin);
    EXPECT_EQ(s->uw_DeathSpawnLimitB, 0);
    // With no options in the record, the loader supplies this single bit by itself.
    EXPECT_EQ(s->ul_Options, PAG_Option_FadeFrequency);
    EXPECT_EQ(s->f_LODFloor, 0.5f);
    EXPECT_EQ(s->ul_SoundEvent, PAG_Cul_NoSoundEvent);
    EXPECT_EQ(s->c_AttractorMode, 0);
    Drop(s);
  }
  {  // A record version under a header version below 21: the tail items test the header alone.
    tools::ParticleRecordDesc d = Full();
    // Header 20 with record version 49 separates the two kinds of gate. An item that follows the
    // record's version is read, while the tail items that follow the header are not. Testing the
    // wrong version would also leave the count of bytes used different from the body's size.
    d.headerVersion = 20;
    d.ownVersion = 49;
    const std::string body = tools::WriteParticleRecord(d);
    size_t used = 0;
    PAG_tdst_Struct_* s = Read(body, 20, &used);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(used, body.size());
    EXPECT_EQ(s->uc_StripGrowth, 2);  // item 34 follows the record's own version
    EXPECT_EQ(s->ul_SortGroup, 0u);
    EXPECT_EQ(s->ast_Timebase[0].pst_Keys, nullptr);
    EXPECT_EQ(s->f_PivotU, 0.0f);
    Drop(s);
  }
  {  // Below 37 a flagged record draws objects; the frame-blend option gives them no rotation.
    tools::ParticleRecordDesc d;
    d.headerVersion = 36;
    d.flags = 0x10000000;
    d.options = PAG_Option_FrameBlend | PAG_Option_StartStopped;
    PAG_tdst_Struct_* s = Read(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->c_RenderMode, PAG_Render_Objects);
    EXPECT_EQ(s->uc_3DOptions, 1);
    // The option to start stopped takes away the emitting bit that a loaded definition otherwise
    // begins with.
    EXPECT_EQ(s->ul_RunFlags, 0u);
    EXPECT_EQ(s->ul_Options & PAG_Option_FadeFrequency, PAG_Option_FadeFrequency);
    Drop(s);
  }
  {  // Version 45 strips: value B is one signed byte.
    tools::ParticleRecordDesc d;
    d.headerVersion = 45;
    d.renderMode = 2;
    d.stripA = -1;
    d.stripB = 0xFE;
    PAG_tdst_Struct_* s = Read(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->l_StripA, -1);
    // The byte 0xFE is sign-extended to -2; read as unsigned it would be 254. The current version
    // stores the same value in full width, as 0x12345678 shows in the test of every field.
    EXPECT_EQ(s->l_StripB, -2);
    Drop(s);
  }
}

TEST(ParticleRecord, ARecordThatEndsEarlyIsRefused) {
  for (uint32_t version : {49u, 36u, 20u}) {
    tools::ParticleRecordDesc d = Full();
    d.headerVersion = version;
    d.ownVersion = version;
    const std::string body = tools::WriteParticleRecord(d);
    // Tries each proper prefix, from the empty record to one byte short, so the end is met inside
    // each field in turn and not just between fields.
    for (size_t n = 0; n < body.size(); ++n) {
      // Starts at 99 so that the 0 expected below must really have been written by the helper.
      size_t used = 99;
      EXPECT_EQ(Read(body.substr(0, n), version, &used), nullptr) << "version " << version << " length " << n;
      EXPECT_EQ(used, 0u);
    }
  }
}

TEST(ParticleRecord, AKeyCountBeyondTheRecordIsRefused) {
  tools::ParticleRecordDesc d = Full();
  // The property declares 65535 keys but none follow. The reader has to compare the count with the
  // bytes that are left and refuse the record instead of reading past its end.
  d.timebase[2].countOverride = 0xFFFF;
  EXPECT_EQ(Read(d), nullptr);
}

// ---- Timebase properties ----

TEST(ParticleTimebase, ValuesRunBetweenKeysAndClampAtTheLast) {
  // These two keys form the line value = time + 1 from time 0 to 2. Time 1 gives 2, time 5 stays
  // at the last value 3, and time -1 continues the line down to 0.
  PAG_tdst_TimebaseKey keys[] = {{0, 1}, {2, 3}};
  const PAG_tdst_TimebaseProperty p{2, keys};
  EXPECT_EQ(p.Evalutate(1, 0), 2.0f);
  EXPECT_EQ(p.Evalutate(5, 0), 3.0f);
  // A second argument of 1 repeats the curve after its last key: 3 wraps to 3 - 2 = 1, whose value
  // is 2. Without it the result would be clamped to 3.
  EXPECT_EQ(p.Evalutate(3, 1), 2.0f);
  EXPECT_EQ(p.Evalutate(-1, 0), 0.0f);  // extrapolates below the first key
  PAG_tdst_TimebaseKey three[] = {{0, 0}, {1, 10}, {3, 0}};
  const PAG_tdst_TimebaseProperty q{3, three};
  EXPECT_EQ(q.Evalutate(0.5f, 0), 5.0f);
  // Time 2 is halfway between the keys at 1 and 3, so the value is halfway from 10 down to 0.
  EXPECT_EQ(q.Evalutate(2, 0), 5.0f);
  EXPECT_EQ(q.Evalutate(9, 0), 0.0f);
  const PAG_tdst_TimebaseProperty none{0, nullptr};
  EXPECT_EQ(none.Evalutate(1, 0), 0.0f);
  PAG_tdst_TimebaseKey one[] = {{4, 7}};
  // One key is a constant at any time, here 7. A count of 0 with an array present gives the same
  // first key, whereas the null array above gives 0.
  for (uint16_t count : {0, 1}) EXPECT_EQ((PAG_tdst_TimebaseProperty{count, one}.Evalutate(100, 1)), 7.0f);
}

// ---- The pool ----

class ParticlePool : public ::testing::Test {
 protected:
  void SetUp() override { PAG_Init(); }
  // A set bit marks a taken block. Clearing the maps frees whatever a test still holds, so the
  // next test starts with an empty pool.
  void TearDown() override { std::memset(PAG_g_SectionMaps, 0, sizeof PAG_g_SectionMaps); }
  static int32_t BlockOf(const PAG_tdst_P_* p) {
    return static_cast<int32_t>((p - PAG_g_GlobalParticlePool) / PAG_Cl_BlockSize);
  }
};

// A block holds 16 particles and a request is rounded up: 17 take blocks 0 and 1, the bits 0x3,
// and 16 more take block 2. Releasing the 17 leaves 0x4, and a request for one then goes to the
// lowest hole, block 0.
TEST_F(ParticlePool, RequestsTakeWholeBlocksFirstFit) {
  PAG_tdst_P_* a = PAG_Pool_GetHandleForParticles(17);
  ASSERT_EQ(a, PAG_g_GlobalParticlePool);
  EXPECT_EQ(PAG_g_SectionMaps[0], 0x3u);
  PAG_tdst_P_* b = PAG_Pool_GetHandleForParticles(16);
  EXPECT_EQ(BlockOf(b), 2);
  // The release needs the same count as the request, because the number of bits to clear is worked
  // out from it again.
  PAG_Pool_ReleaseHandle(a, 17);
  EXPECT_EQ(PAG_g_SectionMaps[0], 0x4u);
  EXPECT_EQ(BlockOf(PAG_Pool_GetHandleForParticles(1)), 0);
  // Neither releasing a null handle nor asking for zero particles may touch the maps.
  PAG_Pool_ReleaseHandle(nullptr, 16);
  EXPECT_EQ(PAG_Pool_GetHandleForParticles(0), nullptr);
}

TEST_F(ParticlePool, RunsCrossMapsButNotAFullMap) {
  // Free: the last 2 blocks of map 0, map 1 full, the first 2 blocks of map 2 and all beyond but map 9.
  std::memset(PAG_g_SectionMaps, 0xFF, sizeof PAG_g_SectionMaps);
  PAG_g_SectionMaps[0] = ~(uint64_t{3} << 62);
  // Two separate holes of two blocks remain, at 62 and 63 and at 128 and 129, with the full map 1
  // between them. Three blocks fit in neither, and the holes must not be added together across the
  // taken blocks.
  PAG_g_SectionMaps[2] = ~uint64_t{3};
  uint64_t before[PAG_Cl_NbSectionMaps];
  std::memcpy(before, PAG_g_SectionMaps, sizeof before);
  EXPECT_EQ(PAG_Pool_GetHandleForParticles(3 * 16), nullptr);
  // A failed request may not leave part of a run marked as taken.
  EXPECT_EQ(std::memcmp(before, PAG_g_SectionMaps, sizeof before), 0);
  // Blocks 190, 191 (end of map 2) and 192, 193 (start of map 3) free: a four-block run across the maps.
  PAG_g_SectionMaps[2] &= ~(uint64_t{3} << 62);
  PAG_g_SectionMaps[3] &= ~uint64_t{3};
  PAG_tdst_P_* p = PAG_Pool_GetHandleForParticles(4 * 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(BlockOf(p), 190);
  EXPECT_EQ(PAG_g_SectionMaps[2], ~uint64_t{3});
  EXPECT_EQ(PAG_g_SectionMaps[3], ~uint64_t{0});
  PAG_Pool_ReleaseHandle(p, 4 * 16);
  EXPECT_EQ(PAG_g_SectionMaps[2], ~uint64_t{3} & ~(uint64_t{3} << 62));
  EXPECT_EQ(PAG_g_SectionMaps[3], ~uint64_t{3});
}

TEST_F(ParticlePool, AgreesWithAPlainBitmapOverManyRequests) {
  // A second record of the pool with one entry per block. It is simple enough to trust by reading
  // and is searched without any of the pool's 64-bit words.
  std::vector<bool> model(PAG_Cl_PoolBlocks, false);
  struct Live {
    PAG_tdst_P_* p;
    int32_t count;
  };
  std::vector<Live> live;
  uint32_t seed = 12345;
  // A fixed seed repeats the same sequence in each run, so a failing step number can be
  // reproduced. The shift drops the lowest bits, which repeat after short periods in such a
  // generator.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int step = 0; step < 4000; ++step) {
    if (!live.empty() && next() % 3 == 0) {
      const size_t i = next() % live.size();
      const int32_t first = BlockOf(live[i].p);
      // Counts round up to blocks as in the pool: 16 particles are one block, 17 are two.
      for (int32_t b = 0; b < (live[i].count + 15) / 16; ++b) model[first + b] = false;
      PAG_Pool_ReleaseHandle(live[i].p, live[i].count);
      live.erase(live.begin() + static_cast<ptrdiff_t>(i));
    } else {
      const int32_t count = 1 + static_cast<int32_t>(next() % 500);
      const int32_t need = (count + 15) / 16;
      int32_t expected = -1;
      // The variable run counts the free blocks that end at b. When it first reaches the need, the
      // run began at b - need + 1: for three blocks ending at 7 that is 5. Stopping at the first
      // hit is what makes this a first-fit search.
      for (int32_t b = 0, run = 0; b < PAG_Cl_PoolBlocks && expected < 0; ++b) {
        run = model[b] ? 0 : run + 1;
        if (run == need) expected = b - need + 1;
      }
      PAG_tdst_P_* p = PAG_Pool_GetHandleForParticles(count);
      if (expected < 0) {
        ASSERT_EQ(p, nullptr) << "step " << step;
        // Nothing was handed out, so there is nothing to mark or remember. The next step that gets
        // through compares the maps and would show a change made by the failed request.
        continue;
      }
      ASSERT_NE(p, nullptr) << "step " << step;
      ASSERT_EQ(BlockOf(p), expected) << "step " << step;
      for (int32_t b = 0; b < need; ++b) model[expected + b] = true;
      live.push_back({p, count});
    }
    // Compares the whole pool after the step and not just the run in question, so damage to a
    // neighbouring block is found at the step that caused it.
    for (int32_t b = 0; b < PAG_Cl_PoolBlocks; ++b)
      ASSERT_EQ(((PAG_g_SectionMaps[b / 64] >> (b % 64)) & 1u) != 0, model[b]) << "step " << step;
  }
}

// ---- The definition's life ----

TEST(ParticleDefinition, CopiesOwnTheirKeysAndKeepTheirPlaceInTheDrawList) {
  PAG_tdst_Struct_* source = Read(Full());
  ASSERT_NE(source, nullptr);
  tools::ParticleRecordDesc other = Full();
  // Sort values unlike the source's make it visible whether the copy keeps the target's or takes
  // the source's.
  other.sortKey = 77;
  other.sortGroup = 88;
  PAG_tdst_Struct_* target = Read(other);  // holds keys of its own, freed by the copy
  ASSERT_NE(target, nullptr);
  // The count tells who holds the target and not what it contains, so overwriting the contents
  // must leave it at 5.
  target->st_Id.l_NbRef = 5;
  source->ul_SortKey = 1;
  source->f_Wind = 9;
  PAG_CopyFrom(target, source);
  EXPECT_EQ(target->f_Wind, 9.0f);
  EXPECT_EQ(target->ul_SortKey, 77u);
  EXPECT_EQ(target->ul_SortGroup, 88u);
  EXPECT_EQ(target->st_Id.l_NbRef, 5);
  for (int i = 0; i < PAG_Cl_NbTimebase; ++i) {
    EXPECT_EQ(target->ast_Timebase[i].uw_NbKeys, source->ast_Timebase[i].uw_NbKeys);
    // Empty properties are null on both sides, where the check for different pointers would fail,
    // so they are passed over.
    if (source->ast_Timebase[i].pst_Keys != nullptr) {
      EXPECT_NE(target->ast_Timebase[i].pst_Keys, source->ast_Timebase[i].pst_Keys);
    }
  }
  PAG_tdst_Struct_* copy = PAG_Duplicate(source, nullptr, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->st_Id.l_NbRef, 0);
  EXPECT_EQ(copy->st_Id.i_Type, GRO_ParticleGenerator);
  // The source's key is 1 by now, so the 0 shows that a duplicate does not take over the place in
  // the draw list.
  EXPECT_EQ(copy->ul_SortKey, 0u);  // a fresh structure's own
  EXPECT_NE(copy->ast_Timebase[6].pst_Keys, source->ast_Timebase[6].pst_Keys);
  Drop(source);  // the copies' keys outlive it
  // Reads a key after the source has been freed. If the duplicate shared the array, this would be
  // a read of released memory.
  EXPECT_EQ(copy->ast_Timebase[6].pst_Keys[2].f_Time, 1.0f);
  Drop(copy);
  Drop(target);
}

TEST(ParticleDefinition, ReleaseCountsReferencesAndLeavesOtherTypesAlone) {
  PAG_tdst_Struct_* s = Read(Full());
  ASSERT_NE(s, nullptr);
  s->st_Id.l_NbRef = 2;
  // From 2 to 1 the definition stays alive, which is why its count may still be read on the line
  // below.
  PAG_Free(s);
  EXPECT_EQ(s->st_Id.l_NbRef, 1);
  GRO_tdst_Struct_ other{};
  other.i_Type = GRO_Geometric;
  other.l_NbRef = 1;
  // This structure lives on the stack and has another type. The function has to see that and leave
  // even its count alone.
  PAG_Free(&other);
  EXPECT_EQ(other.l_NbRef, 1);
  PAG_Free(nullptr);
  PAG_Free(s);  // the last reference: freed (the sanitiser sees a leak otherwise)
}

TEST(ParticleDefinition, ResetsCountAndTheTypeRowIsFilled) {
  // The row of the type table checked here is filled by this call.
  PAG_Init();
  const GRO_tdst_Interface_& row = GRO_gast_Interface[GRO_ParticleGenerator];
  EXPECT_EQ(row.pfnp_CreateFromBuffer, &PAG_p_CreateFromBuffer);
  EXPECT_EQ(row.pfn_Destroy, &PAG_Free);
  EXPECT_EQ(row.pfn_Reinit, &PAG_Reinit);
  PAG_tdst_Struct_* s = Read(Full());
  ASSERT_NE(s, nullptr);
  // Both arguments count one reset each, and the table's entry for starting again adds the third.
  PAG_Reset(s, -1);
  PAG_Reset(s, 0);
  row.pfn_Reinit(&s->st_Id);
  EXPECT_EQ(s->l_ResetCounter, 3);
  // Any pointer that is not null would do: the check is that the function answers 1 and sets the
  // geometry to null.
  GEO_tdst_Object_* geometry = reinterpret_cast<GEO_tdst_Object_*>(s);
  EXPECT_EQ(row.pfnl_HasSomethingToRender(nullptr, &geometry), 1);
  EXPECT_EQ(geometry, nullptr);
  PAG_tdst_Struct_* dup = static_cast<PAG_tdst_Struct_*>(row.pfnp_Duplicate(&s->st_Id, nullptr, 0));
  ASSERT_NE(dup, nullptr);
  // The reset counter is copied along, unlike the reference count and the sort values, which start
  // afresh in a duplicate.
  EXPECT_EQ(dup->l_ResetCounter, 3);
  Drop(dup);
  Drop(s);
}

}  // namespace

// ---- Generator management ----

namespace generators {

// An object whose visual shows a definition read from a record, with its run-time set.
class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PAG_Init();
    std::memset(PAG_g_SectionMaps, 0, sizeof PAG_g_SectionMaps);
    // New ids start at 2, because 1 belongs to the generator that synchronisation builds in slot 0
    // and 0 marks a free slot.
    PAG_sgi_GenId = 2;
    MATH_SetIdentityMatrix(&matrix_);
    // A quarter turn about Z, with X pointing along Y. Axes taken from the object can so be told
    // from those of the identity matrix.
    matrix_.I = {0, 1, 0};
    matrix_.J = {-1, 0, 0};
    matrix_.T = {5, 5, 5};
    matrix_.lType = MATH_Ci_Rotation | MATH_Ci_Translation;
    object_.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
    object_.pst_Base = &base_;
    object_.pst_GlobalMatrix = &matrix_;
    base_.pst_Visu = &visual_;
  }
  void TearDown() override {
    if (buffers_ != nullptr) {
      // Releases what the set holds; the structure itself is freed separately on the next line.
      PAG_FreeBuffers(buffers_);
      _MEM_Free(buffers_);
    }
    Drop(definition_);
    std::memset(PAG_g_SectionMaps, 0, sizeof PAG_g_SectionMaps);
  }
  PAG_tdst_Buffers_* Make(const tools::ParticleRecordDesc& d) {
    definition_ = Read(d);
    EXPECT_NE(definition_, nullptr);
    // The definition has to be attached before the allocation, which is given nothing but the
    // visual and finds the definition through it.
    visual_.pst_Object = &definition_->st_Id;
    buffers_ = static_cast<PAG_tdst_Buffers_*>(PAG_AllocateBufferStruct(&visual_));
    EXPECT_EQ(visual_.p_ParticleBuffers, buffers_);
    return buffers_;
  }
  int32_t Add(const MATH_tdst_Vector_* at = nullptr, OBJ_tdst_GameObject_* attached = nullptr) {
    return PAG_i_AddGenerator(definition_, &object_, at, nullptr, nullptr, nullptr, attached, 0.0f);
  }
  OBJ_tdst_GameObject_ object_{};
  OBJ_tdst_BasicParts_ base_{};
  GRO_tdst_Visu_ visual_{};
  MATH_tdst_Matrix_ matrix_{};
  PAG_tdst_Struct_* definition_ = nullptr;
  PAG_tdst_Buffers_* buffers_ = nullptr;
};

// The set remembers the reset count it was last built for. As long as that equals the
// definition's, synchronising does nothing; after a reset the two differ, and the values are drawn
// again.
TEST_F(GeneratorTest, SynchronisationBuildsTheFirstGeneratorOncePerReset) {
  tools::ParticleRecordDesc d;
  d.capacity = 20;
  d.frequency[0] = d.frequency[1] = 30;
  d.startDelay[0] = d.startDelay[1] = 2;
  PAG_tdst_Buffers_* b = Make(d);
  ASSERT_NE(b->pst_Generators, nullptr);
  EXPECT_EQ(b->l_NbSlots, 1);
  EXPECT_EQ(b->l_NbInUse, 1);
  EXPECT_EQ(b->l_Capacity, 20);
  EXPECT_EQ(b->l_SyncReset, 0);
  EXPECT_EQ(b->f_Frequency, 30.0f);
  // The drawn delay is kept in the definition and not in the set.
  EXPECT_EQ(definition_->f_StartDelayLeft, 2.0f);
  const PAG_tdst_Generator_& g = b->pst_Generators[0];
  EXPECT_EQ(g.l_Id, 1);
  EXPECT_EQ(g.l_Budget, 20);
  EXPECT_EQ(g.st_WorldMatrix.lType, 0u);
  EXPECT_EQ(g.st_WorldMatrix.I.x, 1.0f);
  EXPECT_EQ(g.w_StripHead, PAG_Cw_NoStrip);
  EXPECT_EQ(g.l_StripState, 2);
  EXPECT_EQ(g.ul_RunFlags, PAG_Run_Emitting);
  // Unchanged counter: nothing is drawn or rebuilt.
  b->f_Frequency = 99;
  PAG_SyncBufferWithGenerator(definition_, b);
  EXPECT_EQ(b->f_Frequency, 99.0f);
  PAG_Reset(definition_, -1);
  PAG_SyncBufferWithGenerator(definition_, b);
  EXPECT_EQ(b->f_Frequency, 30.0f);
  EXPECT_EQ(b->l_SyncReset, 1);
}

TEST_F(GeneratorTest, ACapacityOfZeroHasNoSlotsButStillDraws) {
  tools::ParticleRecordDesc d;
  d.capacity = 0;
  d.startDelay[0] = d.startDelay[1] = 4;
  PAG_tdst_Buffers_* b = Make(d);
  EXPECT_EQ(b->pst_Generators, nullptr);
  EXPECT_EQ(b->l_NbInUse, 0);
  // The start delay is drawn even though there is no slot to emit from, so this work may not be
  // skipped along with the allocation.
  EXPECT_EQ(definition_->f_StartDelayLeft, 4.0f);
}

TEST_F(GeneratorTest, GrowingStripsTakeTheirFrequencyFromTheCapacity) {
  tools::ParticleRecordDesc d;
  d.capacity = 48;
  d.renderMode = 2;
  d.stripGrowth = 2;
  d.life[0] = 1, d.birth[0] = 0.5f, d.death[0] = 0.5f;
  // The frequency is the capacity divided by the length of a life: 48 / (0.5 + 1 + 0.5) = 24 per
  // second.
  EXPECT_EQ(Make(d)->f_Frequency, 24.0f);
}

// Slot 0 is in use from the start. The first addition grows the set from 1 to 3 slots, the second
// fills it, and the third grows it to 5. After 32 additions it has 1 + 16 x 2 = 33 slots, all in
// use.
TEST_F(GeneratorTest, AFullSetRetiresSpentGeneratorsThenGrowsByTwoUpToThirtyThree) {
  tools::ParticleRecordDesc d;
  d.capacity = 4;
  PAG_tdst_Buffers_* b = Make(d);
  std::vector<int32_t> slotsAfter;
  for (int i = 0; i < 32; ++i) {
    ASSERT_GT(Add(), 1);
    slotsAfter.push_back(b->l_NbSlots);
  }
  EXPECT_EQ(slotsAfter.front(), 3);
  EXPECT_EQ(slotsAfter[2], 5);
  EXPECT_EQ(slotsAfter.back(), 33);
  EXPECT_EQ(b->l_NbInUse, 33);
  EXPECT_EQ(Add(), -1);
  // A spent generator (no budget, no particles) is retired to make room.
  b->pst_Generators[7].l_Budget = 0;
  const int32_t id = Add();
  EXPECT_GT(id, 1);
  EXPECT_EQ(b->pst_Generators[7].l_Id, id);
  EXPECT_EQ(b->l_NbSlots, 33);
  // Slot 0 is never retired.
  b->pst_Generators[0].l_Budget = 0;
  EXPECT_EQ(Add(), -1);
}

TEST_F(GeneratorTest, IdsWrapBackToTwo) {
  tools::ParticleRecordDesc d;
  PAG_tdst_Buffers_* b = Make(d);
  // This is the highest id. The one after it goes back to 2, so that 0 and 1 keep their special
  // meaning.
  PAG_sgi_GenId = 0x07FFFFFF;
  EXPECT_EQ(Add(), 0x07FFFFFF);
  EXPECT_EQ(Add(), 2);
  EXPECT_EQ(PAG_sgi_GenId, 3);
  // Two slots sharing an id: the flag functions change the first.
  b->pst_Generators[2].l_Id = 2;
  b->pst_Generators[1].l_Id = 2;
  PAG_SetGeneratorFlag(b, 2, 0x40, 1);
  PAG_SetGeneratorRuntimeFlag(b, 2, PAG_Run_Ending, 1);
  EXPECT_EQ(b->pst_Generators[1].ul_Flags, 0x40u);
  EXPECT_EQ(b->pst_Generators[1].ul_RunFlags, PAG_Run_Ending);
  EXPECT_EQ(b->pst_Generators[2].ul_Flags, 0u);
  PAG_SetGeneratorFlag(b, 2, 0x40, 0);
  EXPECT_EQ(b->pst_Generators[1].ul_Flags, 0u);
  PAG_SetGeneratorFlag(nullptr, 2, 1, 1);
  // A null set and an id that no slot has are both ignored without an error.
  PAG_SetGeneratorFlag(b, 77, 1, 1);
  b->pst_Generators[2].l_Id = 0x07FFFFFF;
}

TEST_F(GeneratorTest, AGeneratorWithoutAxesTakesTheObjectsRotationOrTheBaseAxes) {
  tools::ParticleRecordDesc d;
  Make(d);
  const MATH_tdst_Vector_ at = {1, 2, 3};
  // Bit 0x8 marks the object as finished; a new generator has to clear it.
  object_.uc_MiscFlags = 0x8;
  const int32_t id = Add(&at);
  EXPECT_EQ(object_.uc_MiscFlags, 0);
  const PAG_tdst_Generator_& g = buffers_->pst_Generators[1];
  ASSERT_EQ(g.l_Id, id);
  EXPECT_EQ(g.st_WorldMatrix.I.y, 1.0f);  // the object's rotation
  EXPECT_EQ(g.st_WorldMatrix.T.z, 3.0f);
  EXPECT_NE(g.st_WorldMatrix.lType & MATH_Ci_Translation, 0u);
  // With no object attached there is nothing for the generator to be relative to, so the local and
  // world matrices are the same.
  EXPECT_EQ(std::memcmp(&g.st_LocalMatrix, &g.st_WorldMatrix, sizeof g.st_WorldMatrix), 0);
  const MATH_tdst_Vector_ zero = {0, 0, 0}, y = {0, 1, 0};
  // The other two axes are usable, but the null X axis rejects all three and the object's rotation
  // is taken instead.
  const int32_t other = PAG_i_AddGenerator(definition_, &object_, &at, &zero, &y, &y, nullptr, 1.5f);
  const PAG_tdst_Generator_& h = buffers_->pst_Generators[2];
  ASSERT_EQ(h.l_Id, other);
  EXPECT_EQ(h.f_HeightReference, 1.5f);
  EXPECT_EQ(h.st_WorldMatrix.I.y, 1.0f);  // a null X axis counts as no axes
  const MATH_tdst_Vector_ x = {1, 0, 0};
  const int32_t third = PAG_i_AddGenerator(definition_, &object_, &at, &y, &x, &y, nullptr, 0);
  const PAG_tdst_Generator_* k = nullptr;
  // Slot 0 and the two earlier additions fill the three slots, so this addition makes the set
  // grow. The new generator is therefore looked up by its id.
  for (int32_t i = 0; i < buffers_->l_NbSlots; ++i)
    if (buffers_->pst_Generators[i].l_Id == third) k = &buffers_->pst_Generators[i];
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->st_WorldMatrix.J.x, 1.0f);
  EXPECT_EQ(k->st_WorldMatrix.T.x, 1.0f);
  // Without its base part the object leads to no visual and no set, so the addition is refused.
  object_.pst_Base = nullptr;
  EXPECT_EQ(Add(), -1);
  object_.pst_Base = &base_;
}

// Each optional array depends on a setting: the colours on the alternate colours, the links and
// distances on strip rendering, the strip axes on the axis switch, the extra data on the disturbed
// option. Arrays whose setting is absent stay null.
TEST_F(GeneratorTest, ASlotTakesTheArraysItsDefinitionNeedsAndGivesThemBack) {
  tools::ParticleRecordDesc d;
  d.capacity = 40;  // loads as 32: two blocks
  d.renderMode = 2;
  d.stripAxisSwitch = 1;
  d.options = PAG_Option_AltColors | PAG_Option_Disturbed;
  PAG_tdst_Buffers_* b = Make(d);
  PAG_AllocateOneGenerator(definition_, b, 0);
  const PAG_tdst_Generator_& g = b->pst_Generators[0];
  EXPECT_EQ(g.pst_P, PAG_g_GlobalParticlePool);
  EXPECT_EQ(PAG_g_SectionMaps[0], 0x3u);
  EXPECT_NE(g.pul_Colors, nullptr);
  EXPECT_NE(g.pw_StripPrev, nullptr);
  EXPECT_NE(g.pw_StripNext, nullptr);
  EXPECT_NE(g.puw_StripDistance, nullptr);
  EXPECT_NE(g.pst_StripAxes, nullptr);
  EXPECT_NE(g.pst_Extra, nullptr);
  EXPECT_EQ(g.pst_Objects, nullptr);
  EXPECT_EQ(g.pf_Ages, nullptr);
  EXPECT_EQ(g.puc_Variants, nullptr);
  EXPECT_EQ(g.pf_AttractorTimers, nullptr);
  PAG_DelGenerator(b, 1);
  EXPECT_EQ(PAG_g_SectionMaps[0], 0u);
  EXPECT_EQ(b->pst_Generators[0].l_Id, 0);
  EXPECT_EQ(b->pst_Generators[0].pul_Colors, nullptr);
  EXPECT_EQ(b->l_NbInUse, 0);
  // The id is gone after the first call, so a second one finds nothing and must not take the count
  // below 0.
  PAG_DelGenerator(b, 1);
  EXPECT_EQ(b->l_NbInUse, 0);
}

TEST_F(GeneratorTest, AnExhaustedPoolLeavesTheSlotWithoutParticles) {
  tools::ParticleRecordDesc d;
  d.capacity = 16;
  d.options = PAG_Option_AltColors;
  PAG_tdst_Buffers_* b = Make(d);
  // Marks the whole pool as taken after the set has been made, so the allocation below cannot find
  // a block.
  std::memset(PAG_g_SectionMaps, 0xFF, sizeof PAG_g_SectionMaps);
  PAG_AllocateOneGenerator(definition_, b, 0);
  EXPECT_EQ(b->pst_Generators[0].pst_P, nullptr);
  // Without particles the companion arrays are left out too, but the generator keeps its id and
  // stays in the set.
  EXPECT_EQ(b->pst_Generators[0].pul_Colors, nullptr);
  EXPECT_EQ(b->pst_Generators[0].l_Id, 1);
}

TEST_F(GeneratorTest, AxesFollowTheCodesThenTheSetsFlags) {
  tools::ParticleRecordDesc d;
  PAG_tdst_Buffers_* b = Make(d);
  PAG_tdst_Generator_* g = &b->pst_Generators[0];  // type word 0: the object's matrix
  GDInterface display;
  GDInterface::SetCurrent(&display);
  MATH_SetIdentityMatrix(&display.st_Camera.st_Matrix);
  // X and Z are swapped, so the camera's axes cannot be mistaken for the world's.
  display.st_Camera.st_Matrix.I = {0, 0, 1};
  display.st_Camera.st_Matrix.K = {1, 0, 0};
  // Codes 1 and 2 pick rows of the object's matrix, 4 and 5 those of the camera's. For equal codes
  // the first axis is a cross product: (0, 1, 0) x (1, 0, 0) = (0, 0, -1). Codes of 0 leave the
  // choice to the set's flags and options, and the last row, with none of them, falls back to the
  // camera's axes and reports 1.
  struct Case {
    uint8_t p, q;
    uint32_t flags, options;
    MATH_tdst_Vector_ a, b;
    int32_t aligned;
  } const cases[] = {
      {1, 2, 0, 0, {0, 1, 0}, {-1, 0, 0}, 0},  // the object's first and second rows
      {4, 5, 0, 0, {0, 0, 1}, {0, 1, 0}, 0},   // the camera's
      {1, 1, 0, 0, {0, 0, -1}, {0, 1, 0}, 0},  // equal codes: the second alone, a = b x camera Z
      {0, 0, 0x04000000, 0, {0, 1, 0}, {0, 0, 1}, 0},
      {0, 0, 0x04000000, PAG_Option_EmitterRotation, {-1, 0, 0}, {0, 0, 1}, 0},
      {0, 0, 0x80000, 0, {1, 0, 0}, {0, 0, 1}, 0},
      {0, 0, 0x08000000, 0, {1, 0, 0}, {0, 1, 0}, 0},
      {0, 0, 0, 0x10000000, {1, 0, 0}, {0, 1, 0}, 0},
      {0, 0, 0, 0x20000000, {0, 0, 0}, {0, 0, -1}, 0},  // upright: Z x (camera X x Z), camera X is Z here
      {0, 0, 0, 0, {0, 0, 1}, {0, 1, 0}, 1},
  };
  for (const Case& c : cases) {
    definition_->uc_Axis1 = c.p;
    definition_->uc_Axis2 = c.q;
    // The flags and options are read from the run-time set and the axis codes from the definition,
    // so each row writes to both.
    b->ul_Flags = c.flags;
    b->ul_Options = c.options;
    // The nines and the -1 below stand for values not yet written, so an output the function skips
    // fails the comparison.
    MATH_tdst_Vector_ a = {9, 9, 9}, bb = {9, 9, 9};
    MATH_tdst_Vector_ *ra = nullptr, *rb = nullptr;
    int32_t aligned = -1;
    PAG_GetGeneratorAxis(&object_, definition_, g, &a, &bb, nullptr, nullptr, nullptr, nullptr, &ra, &rb,
                         &aligned);
    EXPECT_EQ(ra, &a);
    EXPECT_EQ(rb, &bb);
    EXPECT_EQ(aligned, c.aligned) << int{c.p} << "," << int{c.q};
    EXPECT_FLOAT_EQ(a.x, c.a.x) << int{c.p} << "," << int{c.q} << " flags " << c.flags << " options "
                                << c.options;
    EXPECT_FLOAT_EQ(a.y, c.a.y) << int{c.p} << "," << int{c.q} << " flags " << c.flags;
    EXPECT_FLOAT_EQ(a.z, c.a.z) << int{c.p} << "," << int{c.q} << " flags " << c.flags;
    EXPECT_FLOAT_EQ(bb.x, c.b.x) << int{c.p} << "," << int{c.q};
    EXPECT_FLOAT_EQ(bb.y, c.b.y) << int{c.p} << "," << int{c.q};
    EXPECT_FLOAT_EQ(bb.z, c.b.z) << int{c.p} << "," << int{c.q};
  }
  // The display is a local variable and must not stay current after the test returns.
  GDInterface::SetCurrent(nullptr);
}

}  // namespace generators
