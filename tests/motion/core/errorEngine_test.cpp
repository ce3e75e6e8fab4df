/*
 * Feeds sample sequences to the filter and checks where it cuts the stream into runs and which
 * average it emits for each. A cut is made by the sample that begins the next run, so outIndex
 * lies one before the emitting input. feed() copies the output after each emitting write, since a
 * later cut replaces it, and leaves the filter's state for the test to inspect or flush.
 */
#include "motion/core/errorEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace lm {
namespace {

struct Emission {
  int32_t input;  // input index of the sample whose write emitted
  int32_t outIndex;
  lmAccState out;
};

std::vector<Emission> feed(errorEngine& f, const std::vector<lmAccState>& samples) {
  std::vector<Emission> emitted;
  for (size_t i = 0; i < samples.size(); ++i)
    if (f.write(samples[i], false)) emitted.push_back({static_cast<int32_t>(i), f.outIndex, f.out});
  return emitted;
}

TEST(ErrorEngine, NewFilterIsReset) {
  errorEngine f;
  EXPECT_EQ(f.outIndex, -1);
  EXPECT_EQ(f.out.x, -1.0f);
  EXPECT_EQ(f.inputCount, 0);
  EXPECT_EQ(f.samplesSinceCut, 0);
}

TEST(ErrorEngine, SteadySamplesGiveRunsOfFourThenEightyOne) {
  errorEngine f;
  std::vector<lmAccState> samples(300, lmAccState{0.5f, -1.0f, 2.0f});
  const auto emitted = feed(f, samples);
  ASSERT_EQ(emitted.size(), 4u);
  // The first run is samples 0 to 3, cut by sample 4. Runs of 81 follow: 4 + 81 = 85, then 166 and
  // 247. The next cut would need sample 328, beyond the 300 given.
  const int32_t inputs[] = {4, 85, 166, 247};
  for (size_t i = 0; i < emitted.size(); ++i) {
    EXPECT_EQ(emitted[i].input, inputs[i]);
    EXPECT_EQ(emitted[i].outIndex, inputs[i] - 1);
    EXPECT_FLOAT_EQ(emitted[i].out.x, 0.5f);
    EXPECT_FLOAT_EQ(emitted[i].out.y, -1.0f);
    EXPECT_FLOAT_EQ(emitted[i].out.z, 2.0f);
  }
}

TEST(ErrorEngine, FirstFourSamplesEmitNothingAndTheFifthTheirAverage) {
  errorEngine f;
  const lmAccState s[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {2, 0, 0}, {2, 0, 0}};
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(f.write(s[i], false));
  EXPECT_TRUE(f.write(s[4], false));
  EXPECT_EQ(f.outIndex, 3);
  // The average is (1 + 2 + 3 + 2) / 4 = 2.
  EXPECT_FLOAT_EQ(f.out.x, 2.0f);
}

TEST(ErrorEngine, FlushAfterHundredEmitsLastFifteen) {
  errorEngine f;
  std::vector<lmAccState> samples(100, lmAccState{1.0f, 1.0f, 1.0f});
  for (int i = 85; i < 100; ++i) samples[i] = {1.2f, 1.0f, 1.0f};  // tail differs, below the cut
  samples[85] = {1.5f, 1.0f, 1.0f};
  feed(f, samples);
  // The sample passed with a flush is not averaged in. The open run is samples 85 to 99, giving
  // 18.3 / 15 = 1.22.
  ASSERT_TRUE(f.write({}, true));
  EXPECT_EQ(f.outIndex, 99);
  EXPECT_FLOAT_EQ(f.out.x, (1.5f + 14 * 1.2f) / 15.0f);
  EXPECT_EQ(f.samplesSinceCut, 0);
}

TEST(ErrorEngine, FlushDropsRunsOfEightOrFewer) {
  struct Case {
    int runAfterCut;
    bool emits;
  };
  const Case cases[] = {{0, false}, {1, false}, {8, false}, {9, true}, {30, true}};
  for (const Case& c : cases) {
    errorEngine f;
    // Four samples then the cut at the fifth, which begins the next run.
    std::vector<lmAccState> samples(4 + c.runAfterCut, lmAccState{0, 0, 1});
    // With runAfterCut at 0 there is no fifth sample, so the first four are still the open run
    // when the flush comes.
    feed(f, samples);
    const bool emitted = f.write({}, true);
    if (c.runAfterCut == 0) {
      EXPECT_FALSE(emitted);  // nothing past the fourth sample
      continue;
    }
    EXPECT_EQ(emitted, c.emits) << c.runAfterCut;
  }
}

// Sample 3 cuts the run 0, 10, 0 and emits 10 / 3. Sample 4 then cuts a run holding only sample 3,
// so a run may be a single sample long.
TEST(ErrorEngine, DeviationCutThenEarlyCut) {
  errorEngine f;
  std::vector<lmAccState> samples;
  for (int i = 0; i < 5; ++i) samples.push_back({i % 2 ? 10.0f : 0.0f, 0, 0});
  const auto emitted = feed(f, samples);
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[0].input, 3);
  EXPECT_EQ(emitted[0].outIndex, 2);
  EXPECT_FLOAT_EQ(emitted[0].out.x, 10.0f / 3.0f);
  EXPECT_EQ(emitted[1].input, 4);
  EXPECT_EQ(emitted[1].outIndex, 3);
  EXPECT_FLOAT_EQ(emitted[1].out.x, 10.0f);
  EXPECT_EQ(f.samplesSinceCut, 1);
}

TEST(ErrorEngine, SamplesSinceCutSurvivesLengthCuts) {
  errorEngine f;
  const lmAccState s{0, 1, 0};
  struct Step {
    int32_t afterIndex;
    int32_t count;
  };
  // The cut at index 4 restarts the count at 1. The length cut at index 85 neither restarts nor
  // raises it, and counting resumes from 81 at index 86.
  const Step steps[] = {{3, 4}, {4, 1}, {84, 81}, {85, 81}, {86, 82}};
  int32_t i = 0;
  for (const Step& st : steps) {
    // The index carries over from step to step, so each sample is written once.
    for (; i <= st.afterIndex; ++i) f.write(s, false);
    EXPECT_EQ(f.samplesSinceCut, st.count) << "after index " << st.afterIndex;
  }
}

TEST(ErrorEngine, ResetStateTakesLastOutputAsReference) {
  errorEngine f;
  // The fifth write emits the average 2, which resetState() then takes as reference while keeping
  // the input count.
  for (int i = 0; i < 5; ++i) f.write({2, 2, 2}, false);
  f.resetState();
  EXPECT_EQ(f.runLength, 0u);
  EXPECT_EQ(f.reference.x, 2.0f);
  EXPECT_EQ(f.inputCount, 5);
  f.reset();
  EXPECT_EQ(f.inputCount, 0);
  EXPECT_EQ(f.reference.x, -1.0f);
}

}  // namespace
}  // namespace lm
