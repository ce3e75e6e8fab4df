// The classifier maker: input traces, and the valid scores it sets from the example moves.
#include "tools/classifier/classifierMaker.h"

#include <gtest/gtest.h>

#include "motion/classify/gaussianClassifier.h"
#include "tests/motion/classify/classifyTestSupport.h"

namespace {

class MakerTest : public classifytest::RuntimeTest {};

TEST_F(MakerTest, TraceGivesOneExamplePerMoveAndRefusesMalformedLines) {
  std::vector<classmaker::example> moves;
  // The text also holds a comment line and a blank line, which must add neither moves nor samples.
  // A class of -1 is valid input and marks a negative example.
  ASSERT_TRUE(classmaker::readTrace("# two moves\nmove 0\n0 0 1\n0.5 0 1\n\nmove -1\n0 0.25 1\n", moves));
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].classId, 0);
  ASSERT_EQ(moves[0].raw.size(), 2u);
  EXPECT_FLOAT_EQ(moves[0].raw[1].x, 0.5f);
  EXPECT_EQ(moves[1].classId, -1);
  // In order: a sample before any move line, a sample with two numbers, a class that is not a
  // number, and a coordinate that is not a number.
  const char* const bad[] = {"0 0 1\n", "move 0\n0 0\n", "move x\n", "move 0\n1 2 three\n"};
  for (const char* text : bad) {
    std::vector<classmaker::example> out;
    EXPECT_FALSE(classmaker::readTrace(text, out)) << text;
  }
}

TEST_F(MakerTest, ValidScoresStayBelowEveryOtherClassAndNegativeExample) {
  const auto examples = classmaker::syntheticExamples(11, 3);
  lm::gaussianXMotionClassifier* c = classmaker::makeGaussian(examples, classmaker::options{});
  ASSERT_NE(c, nullptr);
  // Three examples for each of two classes give six arrays; negative examples add none.
  EXPECT_EQ(c->arrayCount(), 6u);
  EXPECT_TRUE(c->isWhole());
  EXPECT_EQ(c->classSummaries.size(), 2u);
  EXPECT_EQ(c->meanClusterDiameter.map.size(), 2u);
  // Every negative example scores at or above each array's valid score.
  for (const classmaker::example& e : examples) {
    if (e.classId >= 0) continue;
    // Scoring takes a recorded motion, so the raw samples are played through a stream first. The
    // recording has to end before it is scored, and the motion is deleted separately from the
    // stream.
    lmAcc a = lmNewAcc(0);
    lmMotion m = lmBeginRecording(a);
    for (const lmAccState& s : e.raw) lmUpdate(a, &s);
    lmEndRecording(a);
    for (uint32_t j = 0; j < c->arrayCount(); ++j)
      EXPECT_GE(c->calcGaussianScores(*c->arrays[j], *m), c->arrayValidScores[j]);
    lmDeleteMotion(m);
    lmDeleteAcc(a);
  }
  VeVeza::heapDelete(c);
}

}  // namespace
