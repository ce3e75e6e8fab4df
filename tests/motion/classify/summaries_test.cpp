// Motion-set summaries: the description of one motion, the upkeep of the pair scores as motions are
// added, and the grouping of alike motions with the merging of alike groups.
#include "motion/classify/summaries.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "tests/motion/classify/classifyTestSupport.h"

namespace {

// The tests follow a summary through its stages: summarizeMotion describes one motion, adding to a
// set extends the pair scores, createSummary forms groups from scores and names, and
// semanticSqueeze merges groups whose ranges are alike. Later stages are also fed by hand, so that
// each can be checked alone.
class SummaryTest : public classifytest::RuntimeTest {};

TEST_F(SummaryTest, OrientationAndImpulseFromGravity) {
  // The second and third rows tie x and z in size with opposite signs, and the last has no gravity
  // at all; each still gets a definite code.
  const struct {
    float x, y, z;
    lm::orientationType expected;
  } orientations[] = {
      {0.0f, -1.0f, 0.0f, 8}, {0.5f, 0.0f, -0.5f, 2}, {-0.5f, 0.0f, 0.5f, 5}, {0.0f, 0.0f, 0.0f, 11}};
  for (const auto& tc : orientations)
    EXPECT_EQ(lm::summarizeOrientation(tc.x, tc.y, tc.z, false), tc.expected);
  // The y acceleration is judged against a gravity of -1: -1.3 lies 0.3 beyond it, -0.7 falls 0.3
  // short and -1.0 equals it, giving three different codes.
  const struct {
    float ay;
    lm::impulseType expected;
  } impulses[] = {{-1.3f, 12}, {-0.7f, 13}, {-1.0f, 14}};
  for (const auto& tc : impulses) EXPECT_EQ(lm::summarizeImpulse(0, -1, 0, 0, tc.ay, 0, false), tc.expected);
}

lm::motion* standard(const char* name, float level, uint32_t raw, uint32_t processed) {
  auto* m = VeVeza::heapNew<lm::motion>(name, 0);
  for (uint32_t i = 0; i < raw; ++i) m->graw.push_back(lm::motionElement(lmAccState{0.0f, 0.0f, 1.4f}));
  for (uint32_t i = 0; i < processed; ++i) {
    m->gproc.push_back(lm::motionElement(lmAccState{level, 0.0f, 1.0f + 0.1f * static_cast<float>(i)}));
    // Map entries lie four raw samples apart: 0, 4, 8 and so on. The motion length in the summary
    // comes from them.
    m->proc2RawMap.push_back(static_cast<int32_t>(i * 4));
  }
  return m;
}

TEST_F(SummaryTest, ShortMotionsKeepUndeterminedOrientationAndImpulse) {
  lm::lmGroupSummary out{};
  lm::motion* five = standard("five", 1.0f, 5, 3);
  lm::summarizeMotion(*five, out, 0.0f);
  EXPECT_EQ(out.initOrient, -1);
  EXPECT_EQ(out.initImpulse, -1);
  // Six raw samples are enough for an impulse and five are not. The raw count decides, as this
  // motion has fewer processed samples than the other.
  lm::motion* six = standard("six", 1.0f, 6, 2);
  lm::summarizeMotion(*six, out, 0.0f);
  EXPECT_EQ(out.initOrient, -1);  // gravity estimate 1.4 g lies outside (0.7, 1.3)
  EXPECT_NE(out.initImpulse, -1);
  // Two processed samples map to raw 0 and 4, so the length is 4 / 200 = 0.02.
  EXPECT_FLOAT_EQ(out.maxGLen, 4.0f / 200.0f);
  VeVeza::heapDelete(five);
  VeVeza::heapDelete(six);
}

TEST_F(SummaryTest, AddedMotionsGetPairScoresInBothTriangles) {
  lmMotionSet set = lmNewSet("moves");
  lm::motion* ms[3];
  for (int i = 0; i < 3; ++i) {
    ms[i] = standard("m", 0.5f * static_cast<float>(i), 8, 4);
    // Registered by hand because these motions were not recorded through a stream;
    // lmDeleteSetAndMotions frees them at the end.
    lm::globalState->motions.push_back(ms[i]);
    lmAddToSet(set, ms[i]);
  }
  const lm::summarize& s = set->gsProcSummary;
  ASSERT_EQ(s.classGestIndices.size(), 3u);
  EXPECT_EQ(s.motionSummaries.size(), 3u);
  ASSERT_EQ(s.pairScores.size(), 3u);
  for (uint32_t a = 0; a < 3; ++a) {
    ASSERT_EQ(s.pairScores[a].size(), 3u);
    // The diagonal holds -1, a mark for a motion paired with itself rather than a score.
    EXPECT_FLOAT_EQ(s.pairScores[a][a], -1.0f);
    for (uint32_t b = 0; b < 3; ++b) EXPECT_FLOAT_EQ(s.pairScores[a][b], s.pairScores[b][a]);
  }
  // The levels are 0, 0.5 and 1, so the first and third motions differ most: a higher score means
  // less alike.
  EXPECT_GT(s.pairScores[0][2], s.pairScores[0][1]);
  EXPECT_TRUE(s.groupMembership.gl.empty());  // the groups of the empty set until the next update
  lm::update(set->gsProcSummary);
  EXPECT_FALSE(set->gsProcSummary.groupMembership.gl.empty());
  for (lm::motion* m : ms) EXPECT_EQ(m->getGroupIDs().size(), 1u);
  lmDeleteSetAndMotions(set);
}

// A summary over four named motions whose descriptions and pair scores the test sets.
struct fourMotions {
  lm::motionSet set;
  fourMotions(const char* const names[4]) {
    for (int i = 0; i < 4; ++i) set.push_back(VeVeza::heapNew<lm::motion>(names[i], 0));
    lm::summarize& s = set.gsProcSummary;
    // Points back into this same object, so a fourMotions must not be copied or moved.
    s.parentSet = &set;
    s.motionSummaries.resize(4);
    for (int i = 0; i < 4; ++i) {
      // A pair alike in everything; the two pairs differ in magnitude.
      s.motionSummaries[static_cast<size_t>(i)] = {i < 2 ? 1.0f : 3.0f, 0.0f, 0.5f, 0.0f, 0, 12, 0};
      s.classGestIndices.push_back(i);
    }
    s.pairScores.assign(4, VeVeza::consoleList<float>(4, -1.0f));
    // Scores are 1 within a pair and 10 across pairs; the diagonal keeps its -1.
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b)
        if (a != b)
          s.pairScores[static_cast<size_t>(a)][static_cast<size_t>(b)] = (a < 2) == (b < 2) ? 1.0f : 10.0f;
  }
  // The set does not free its motions, so they are deleted here while the set member still exists.
  ~fourMotions() {
    for (lm::motion* m : set) VeVeza::heapDelete(m);
  }
};

TEST_F(SummaryTest, GroupingSeedsByScoreAndName) {
  {
    const char* const names[4] = {"A1", "A2", "B1", "B2"};
    fourMotions f(names);
    lm::createSummary(f.set.gsProcSummary);
    const auto& gl = f.set.gsProcSummary.groupMembership.gl;
    // The two groups differ in magnitude, so the squeeze keeps them apart.
    ASSERT_EQ(gl.size(), 2u);
    EXPECT_EQ(std::vector<int32_t>(gl[0].begin(), gl[0].end()), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(std::vector<int32_t>(gl[1].begin(), gl[1].end()), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(f.set.gsProcSummary.lgs[1].initImpulse, 12);
    // The second part of a group ID is the index of the group in gl.
    EXPECT_EQ(f.set[3]->getGroupIDs()[0].second, 1);
  }
  {
    // Descriptions and scores are the same as in the first block. Only the letter case of the
    // names differs, and that alone turns two groups into one.
    const char* const names[4] = {"a1", "a2", "b1", "b2"};
    fourMotions f(names);
    lm::createSummary(f.set.gsProcSummary);
    ASSERT_EQ(f.set.gsProcSummary.groupMembership.gl.size(), 1u);
    EXPECT_EQ(f.set.gsProcSummary.groupMembership.gl[0].size(), 4u);
  }
}

TEST_F(SummaryTest, SqueezeMergesOverlappingOrNestedGroups) {
  // In the first two rows the second group's ranges lie within the first's, so they merge. In the
  // third the lengths agree but the magnitudes, 1.8 to 2.1 and 2.5 to 3.0, do not meet, so both
  // groups stay.
  const struct {
    float g1max, g1min, g2max, g2min;
    float l1max, l1min, l2max, l2min;
    size_t groups;
  } cases[] = {
      {1.2f, 1.0f, 1.1f, 1.0f, 0.5f, 0.4f, 0.45f, 0.42f, 1},
      {2.0f, 1.0f, 1.5f, 1.2f, 0.5f, 0.5f, 0.5f, 0.5f, 1},
      {3.0f, 2.5f, 2.1f, 1.8f, 0.5f, 0.5f, 0.5f, 0.5f, 2},
  };
  for (const auto& tc : cases) {
    lm::summarize s;
    s.groupMembership.gl.resize(2);
    s.groupMembership.gl[0].push_back(0);
    s.groupMembership.gl[1].push_back(1);
    lm::groupSummary a, b;
    a.maxGMag = tc.g1max;
    a.minGMag = tc.g1min;
    a.maxGLen = tc.l1max;
    a.minGLen = tc.l1min;
    b.maxGMag = tc.g2max;
    b.minGMag = tc.g2min;
    b.maxGLen = tc.l2max;
    b.minGLen = tc.l2min;
    s.lgs.push_back(a);
    s.lgs.push_back(b);
    s.non0Orient.assign(2, 1);
    s.non0Motions.assign(2, 1);
    lm::semanticSqueeze(s);
    ASSERT_EQ(s.groupMembership.gl.size(), tc.groups) << tc.g1max;
    if (tc.groups == 1) {
      // On merging, the second group's member comes before the first's.
      EXPECT_EQ(std::vector<int32_t>(s.groupMembership.gl[0].begin(), s.groupMembership.gl[0].end()),
                (std::vector<int32_t>{1, 0}));
      EXPECT_FLOAT_EQ(s.lgs[0].maxGMag, tc.g1max);
      // The merged group spans both ranges, taking the larger maximum and the smaller minimum, and
      // the counts of the two are added: 1 + 1 = 2.
      EXPECT_FLOAT_EQ(s.lgs[0].minGLen, std::min(tc.l1min, tc.l2min));
      EXPECT_EQ(s.non0Motions[0], 2);
    }
  }
}

}  // namespace
