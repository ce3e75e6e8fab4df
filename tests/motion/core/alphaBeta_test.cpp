/*
 * Wires a small stop-prediction graph by hand and feeds it one sample at a time, checking when a
 * class node completes or fails and when the predictor ends a move. Leaf values flow through a
 * score integral and an alphaBeta node per class, and beside them through a best-score index and a
 * relative confidence, into the predictor. Nodes keep their value until lmFeature::counter
 * changes, so new leaf values must come with a new counter. Tests call build() first and then
 * either step() or the nodes directly, and the features are freed through the owned list.
 */
#include "motion/core/alphaBeta.h"

#include <gtest/gtest.h>

#include "motion/core/features.h"
#include "tests/motion/core/coreTestSupport.h"

namespace lm {
namespace {

// The stop-prediction graph the alpha-beta segmenter builds, over leaves the test sets.
class StopPredictorTest : public coretest::CoreTest {
 protected:
  void build(int classes) {
    sn = leaf();
    undetermined = leaf();
    count = leaf();
    count->setVal(0.0f);
    scores = VeVeza::heapNew<VeVeza::consolePersistList<lmFeature*>>();
    nodes = VeVeza::heapNew<VeVeza::consolePersistList<alphaBeta*>>();
    for (int i = 0; i < classes; ++i) {
      lmLeafFeature* s = leaf();
      scores->push_back(s);
      progress.push_back(leaf());
      integrals.push_back(own(VeVeza::heapNew<invScoreIntegral>(s)));
      // The back() elements were pushed in this same pass, so index i means the same class in
      // scores, progress, integrals and nodes. The undetermined and count leaves are shared by all
      // classes.
      nodes->push_back(own(
          VeVeza::heapNew<alphaBeta>(0.2f, 4.0f, progress.back(), undetermined, s, integrals.back(), count)));
    }
    // maxIndex receives its own copy of the list, so the loop must have filled scores by now. The
    // confidence and the predictor take pointers to the lists themselves.
    best = own(VeVeza::heapNew<maxIndex<lmFeature>>(VeVeza::consoleList<lmFeature*>(*scores)));
    conf = own(VeVeza::heapNew<relativeConfidence>(best, scores, undetermined));
    predictor = own(VeVeza::heapNew<alphaBetaStopPredictor>(sn, best, nodes, conf));
    sample = -1;
  }
  // The lists hold plain pointers, so features and lists are freed separately. Swapping with an
  // empty temporary gives up the storage too, before the base fixture's TearDown runs.
  void TearDown() override {
    for (lmFeature* f : owned) VeVeza::heapDelete(f);
    VeVeza::consoleList<lmFeature*>().swap(owned);
    VeVeza::consoleList<lmLeafFeature*>().swap(progress);
    VeVeza::consoleList<invScoreIntegral*>().swap(integrals);
    VeVeza::heapDelete(scores);
    VeVeza::heapDelete(nodes);
    coretest::CoreTest::TearDown();
  }
  template <class T>
  T* own(T* f) {
    owned.push_back(f);
    return f;
  }
  lmLeafFeature* leaf() { return own(VeVeza::heapNew<lmLeafFeature>()); }

  // One sample: class scores, class progress, the undetermined score; the predictor's value.
  float step(std::initializer_list<float> s, std::initializer_list<float> p, float u) {
    // The counter moves on before the leaves are read, otherwise nodes would answer with the value
    // stored for the previous sample. The first step after build() is sample 0.
    ++sample;
    lmFeature::counter = sample;
    sn->setVal(static_cast<float>(sample));
    size_t i = 0;
    // Neither list may be longer than the number of classes built. A shorter one leaves the
    // remaining classes at their previous values.
    for (float v : s) (*scores)[i++]->setVal(v);
    i = 0;
    for (float v : p) progress[i++]->setVal(v);
    undetermined->setVal(u);
    return predictor->getVal();
  }

  VeVeza::consoleList<lmFeature*> owned;
  lmLeafFeature* sn = nullptr;
  lmLeafFeature* undetermined = nullptr;
  lmLeafFeature* count = nullptr;
  VeVeza::consolePersistList<lmFeature*>* scores = nullptr;
  VeVeza::consolePersistList<alphaBeta*>* nodes = nullptr;
  VeVeza::consoleList<lmLeafFeature*> progress;
  VeVeza::consoleList<invScoreIntegral*> integrals;
  maxIndex<lmFeature>* best = nullptr;
  relativeConfidence* conf = nullptr;
  alphaBetaStopPredictor* predictor = nullptr;
  int32_t sample = -1;
};

TEST_F(StopPredictorTest, ClassFailsOnALowScoreEvenAfterCompleting) {
  build(1);
  alphaBeta* ab = (*nodes)[0];
  struct Step {
    float score, progress, undetermined;
    bool completed, aborted;
  };
  const Step steps[] = {
      {0.5f, 0.1f, 0.1f, false, false},   // below alpha
      {0.5f, 0.3f, 0.1f, true, false},    // at alpha 0.2 or above, undetermined below 0.8
      {0.5f, 0.3f, 0.8f, false, false},   // undetermined not below 0.8
      {0.009f, 0.3f, 0.1f, true, true},   // a score below 0.01 fails the class
      {0.5f, -0.1f, 0.1f, false, false},  // negative progress never completes
  };
  // One node runs through all rows, so the third row also shows that completion is not latched.
  // The integral gains at most 0.5 + 0.5 + 0.5 + 0.991 + 0.5 = 2.991, which stays under beta 4 and
  // cannot cause the abort.
  for (const Step& s : steps) {
    step({s.score}, {s.progress}, s.undetermined);
    EXPECT_EQ(ab->motionCompleted(), s.completed) << s.score << " " << s.progress;
    EXPECT_EQ(ab->motionAborted(), s.aborted) << s.score << " " << s.progress;
  }
}

TEST_F(StopPredictorTest, IntegralReachingBetaLatchesUntilReset) {
  build(1);
  alphaBeta* ab = (*nodes)[0];
  ab->reset();
  integrals[0]->reset();
  // Beta drops from 4 to 2 so that four terms of 0.5 reach it.
  ab->setAlphaBeta(0.2f, 2.0f);
  progress[0]->setVal(0.0f);
  undetermined->setVal(0.0f);
  lmFeature::counter = 0;
  (*scores)[0]->setVal(0.5f);
  EXPECT_EQ(ab->getVal(), 0.0f) << "the first computation takes the integral as 0";
  EXPECT_EQ(integrals[0]->getEvalStamp(), -2) << "and does not read it";
  struct Step {
    float score;
    float value;
    bool latched;
  };
  // Each read adds 1 − 0.5; the fourth reaches beta exactly; a good score later stays failed.
  const Step steps[] = {
      {0.5f, 0.0f, false}, {0.5f, 0.0f, false}, {0.5f, 0.0f, false}, {0.5f, 1.0f, true}, {0.99f, 1.0f, true}};
  // The counter goes on from 1, so every read is a new pass. Because of the increment, a failure
  // message shows the number after the failing pass.
  int32_t pass = 1;
  for (const Step& st : steps) {
    lmFeature::counter = pass++;
    (*scores)[0]->setVal(st.score);
    EXPECT_EQ(ab->getVal(), st.value) << pass;
    EXPECT_EQ(ab->integralExceeded, st.latched) << pass;
  }
  // Only the node is reset. Its integral still stands at 2 or more, yet the next value is 0
  // because the first computation after a reset does not use it.
  ab->reset();
  lmFeature::counter = pass++;
  EXPECT_EQ(ab->getVal(), 0.0f);
  EXPECT_FALSE(ab->motionAborted());
}

TEST_F(StopPredictorTest, CountThresholdFailsOnlyWhenSet) {
  build(1);
  alphaBeta* ab = (*nodes)[0];
  count->setVal(1e30f);
  step({0.5f}, {0.0f}, 0.0f);
  EXPECT_FALSE(ab->motionAborted()) << "the unset threshold never fails";
  // The comparison is strict: a count equal to the threshold of 5 passes and 6 fails.
  ab->setCountThreshold(5.0f);
  count->setVal(5.0f);
  step({0.5f}, {0.0f}, 0.0f);
  EXPECT_FALSE(ab->motionAborted());
  count->setVal(6.0f);
  step({0.5f}, {0.0f}, 0.0f);
  EXPECT_TRUE(ab->motionAborted());
}

// Progress stays at 0, below alpha 0.2, so no class can be chosen and only the failures decide.
// The final class of -1 tells this ending from a completed move.
TEST_F(StopPredictorTest, EveryClassFailingBeforeAChoiceAbortsTheMove) {
  build(2);
  predictor->reset();
  EXPECT_EQ(step({0.5f, 0.4f}, {0.0f, 0.0f}, 0.1f), 0.0f);
  EXPECT_EQ(step({0.005f, 0.4f}, {0.0f, 0.0f}, 0.1f), 0.0f) << "one class failing is not enough";
  EXPECT_EQ(step({0.005f, 0.005f}, {0.0f, 0.0f}, 0.1f), 1.0f);
  EXPECT_TRUE(predictor->motionAborted());
  EXPECT_EQ(predictor->getFinalClass(), -1);
}

TEST_F(StopPredictorTest, ChosenClassCompletesAfterPassingItsProgress) {
  build(2);
  predictor->reset();
  // Class 1 leads with a relative confidence of 0.95 / (1 − 0.0) and has reached alpha: chosen.
  EXPECT_EQ(step({0.2f, 0.95f}, {0.1f, 0.5f}, 0.0f), 0.0f);
  // Being chosen does not end the move: the step returned 0 while the final class is already
  // known.
  EXPECT_EQ(predictor->getFinalClass(), 1);
  EXPECT_EQ(predictor->getMaxClassIndex(), 1);
  // Once chosen, a failing other class does not abort the move, and 0.98 exactly is not past it.
  EXPECT_EQ(step({0.001f, 0.95f}, {0.1f, 0.98f}, 0.0f), 0.0f);
  EXPECT_FALSE(predictor->motionAborted());
  EXPECT_EQ(step({0.001f, 0.95f}, {0.1f, 0.99f}, 0.0f), 1.0f);
  EXPECT_TRUE(predictor->motionCompleted());
  EXPECT_FALSE(predictor->motionAborted());
  // The progress reported is that of the chosen class, not the 0.1 of class 0.
  EXPECT_FLOAT_EQ(predictor->getMotionProgress(), 0.99f);
  EXPECT_EQ(step({0.001f, 0.001f}, {0.1f, 0.2f}, 0.0f), 1.0f) << "a completed move stays over";
  EXPECT_FALSE(predictor->motionAborted());
}

// No class may fail during the 60 steps: the integrals gain at most 60 × 0.05 = 3 and 60 × 0.04 =
// 2.4, both under beta 4.
TEST_F(StopPredictorTest, NoChoiceWithoutConfidence) {
  build(2);
  predictor->reset();
  // Class 1 is complete but its relative confidence 0.96 / (1 + 0.2) = 0.8 is below 0.9.
  for (int i = 0; i < 60; ++i) ASSERT_EQ(step({0.95f, 0.96f}, {0.5f, 0.5f}, -0.2f), 0.0f) << i;
  EXPECT_EQ(predictor->getFinalClass(), -1);
  EXPECT_EQ(predictor->earlyGuess, 1) << "a guess is made after 50 samples all the same";
  predictor->reset();
  EXPECT_EQ(predictor->earlyGuess, -1);
  EXPECT_EQ(predictor->moveStartSample, -1);
}

TEST_F(StopPredictorTest, ChosenClassFailingEndsTheMoveAsCompleted) {
  build(2);
  predictor->reset();
  // Class 0 is chosen at once: its confidence is 0.95 / (1 − 0) = 0.95 and its progress of 0.5 is
  // past alpha.
  step({0.95f, 0.1f}, {0.5f, 0.0f}, 0.0f);
  ASSERT_EQ(predictor->getFinalClass(), 0);
  EXPECT_EQ(step({0.005f, 0.1f}, {0.6f, 0.0f}, 0.0f), 1.0f);
  EXPECT_TRUE(predictor->motionCompleted());
  EXPECT_FALSE(predictor->motionAborted());
}

}  // namespace
}  // namespace lm
