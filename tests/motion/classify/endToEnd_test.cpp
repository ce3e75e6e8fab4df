// End to end at the lm interface: a maker-written classifier is read, and each move is judged by beginning
// a classification, feeding its samples and ending it. Class-0 moves get an accuracy in (0, 1], class-1
// moves class 1, noise stays undetermined; the results hold across a write and read of the classifier,
// for budgets of 1 and 2 array updates per update and without a budget, and with 1 or 8 streams at once.
#include <gtest/gtest.h>

#include <vector>

#include "motion/classify/acc.h"
#include "motion/classify/classifierGroup.h"
#include "motion/classify/gaussianClassifier.h"
#include "tests/motion/classify/classifyTestSupport.h"

namespace {

using classmaker::moveKind;

struct verdict {
  int16_t classId;
  float accuracy;
  bool operator==(const verdict& o) const { return classId == o.classId && accuracy == o.accuracy; }
};

struct testMove {
  moveKind kind;
  uint32_t seed;
};

const testMove kMoves[] = {{moveKind::pulseX, 1001},   {moveKind::pulseX, 1002},   {moveKind::pulseX, 1003},
                           {moveKind::twoLobeY, 2001}, {moveKind::twoLobeY, 2002}, {moveKind::twoLobeY, 2003},
                           {moveKind::noise, 3001},    {moveKind::noise, 3002}};

int16_t expectedClass(moveKind k) {
  return k == moveKind::pulseX ? 0 : (k == moveKind::twoLobeY ? 1 : lmUndeterminedClass);
}

class EndToEndTest : public classifytest::RuntimeTest {
 protected:
  // Judges every move on streams streams at once (each stream gets every move, interleaved sample by
  // sample); the verdicts of stream 0.
  std::vector<verdict> judgeAll(lmClassifier c, int streams) {
    std::vector<lmAcc> accs;
    for (int i = 0; i < streams; ++i) accs.push_back(lmNewAcc(0));
    std::vector<verdict> out;
    for (const testMove& m : kMoves) {
      const classmaker::samples move = classmaker::syntheticMove(m.kind, m.seed);
      for (lmAcc a : accs) lmBeginClassify(a, c);
      for (const lmAccState& s : move)
        for (lmAcc a : accs) lmUpdate(a, &s);
      std::vector<verdict> all;
      for (lmAcc a : accs) {
        const int16_t k = lmEndClassify(a);
        all.push_back({k, lmGetMotionAccuracy(a, 0, 1.0f)});
      }
      for (const verdict& v : all) EXPECT_EQ(v, all[0]);
      out.push_back(all[0]);
    }
    for (lmAcc a : accs) lmDeleteAcc(a);
    return out;
  }

  // The classes the classifier gives the recorded moves when matched without any budget.
  std::vector<int16_t> judgeUnbudgeted(lmClassifier c) {
    std::vector<int16_t> out;
    lmAcc a = lmNewAcc(0);
    for (const testMove& m : kMoves) {
      lmMotion r = lmBeginRecording(a);
      for (const lmAccState& s : classmaker::syntheticMove(m.kind, m.seed)) lmUpdate(a, &s);
      lmEndRecording(a);
      out.push_back(c->classifyMotion(*r));
      lmDeleteMotion(r);
    }
    lmDeleteAcc(a);
    return out;
  }
};

TEST_F(EndToEndTest, MakerClassifierJudgesMovesTheSameWayUnderEveryBudgetAndStreamCount) {
  // 2 examples a class give 4 arrays (a budget of 1 per update), 4 a class give 8 (a budget of 2).
  for (uint32_t perClass : {2u, 4u}) {
    SCOPED_TRACE(testing::Message() << perClass << " examples a class");
    classmaker::options opts;
    const std::vector<uint8_t> buffer =
        classmaker::makeClassifierBuffer(classmaker::syntheticExamples(7, perClass), opts);
    ASSERT_FALSE(buffer.empty());
    lmClassifier c = load(buffer);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getProcessingLimit(), perClass == 2 ? 1 : 2);

    const std::vector<verdict> one = judgeAll(c, 1);
    for (size_t i = 0; i < one.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(one[i].classId, expectedClass(kMoves[i].kind));
      if (one[i].classId == 0) {
        EXPECT_GT(one[i].accuracy, 0.0f);
        EXPECT_LE(one[i].accuracy, 1.0f);
      }
    }
    EXPECT_EQ(judgeAll(c, 8), one);
    const std::vector<int16_t> unbudgeted = judgeUnbudgeted(c);
    for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(unbudgeted[i], one[i].classId) << i;

    // Written again and read back, the classifier judges alike.
    const std::vector<uint8_t> again = classmaker::serializeClassifier(c);
    lmClassifier c2 = load(again);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(judgeAll(c2, 1), one);
    lmDeleteClassifier(c2);
    lmDeleteClassifier(c);
  }
}

TEST_F(EndToEndTest, PairJudgesWithItsFirstMemberAndRoundTrips) {
  classmaker::options opts;
  const auto examples = classmaker::syntheticExamples(7, 2);
  const std::vector<uint8_t> single = classmaker::makeClassifierBuffer(examples, opts);
  opts.asPair = true;
  const std::vector<uint8_t> pairBuffer = classmaker::makeClassifierBuffer(examples, opts);
  lmClassifier s = load(single);
  lmClassifier p = load(pairBuffer);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(p, nullptr);
  auto* pair = dynamic_cast<lm::gaussianXMotionClassifierPair*>(p);
  ASSERT_NE(pair, nullptr);
  ASSERT_NE(pair->member(0), nullptr);
  EXPECT_EQ(pair->member(1), nullptr);
  EXPECT_EQ(pair->getControllerType(), 0);
  EXPECT_EQ(judgeAll(p, 1), judgeAll(s, 1));
  lmDeleteClassifier(p);
  lmDeleteClassifier(s);
}

TEST_F(EndToEndTest, ValueKindAndSegmenterClassifiersAreReadAndDriven) {
  classmaker::options opts;
  opts.fancy = false;
  lmClassifier v = load(classmaker::makeClassifierBuffer(classmaker::syntheticExamples(7, 2), opts));
  ASSERT_NE(v, nullptr);
  EXPECT_NE(dynamic_cast<lm::valueGaussianClassifier*>(v), nullptr);
  const std::vector<verdict> verdicts = judgeAll(v, 1);
  EXPECT_EQ(verdicts[0].classId, 0);
  EXPECT_EQ(verdicts[3].classId, 1);
  lmDeleteClassifier(v);

  // With a segmenter the stream finds the moves itself; driving it must stay sound whatever it finds.
  opts.fancy = true;
  opts.withSegmenter = true;
  lmClassifier seg = load(classmaker::makeClassifierBuffer(classmaker::syntheticExamples(7, 2), opts));
  ASSERT_NE(seg, nullptr);
  lmAcc a = lmNewAcc(0);
  lmBeginClassify(a, seg);
  EXPECT_GE(a->getProcessingLimit(), 10);
  const classmaker::samples move = classmaker::syntheticMove(moveKind::pulseX, 1001);
  for (const lmAccState& s : move) lmUpdate(a, &s);
  // The segmenter has started the move; every averaged sample is matched once (a run takes at least
  // three raw samples), however often the queue is walked.
  lmEndClassify(a);
  const uint32_t matched = dynamic_cast<lm::gaussianXMotionClassifier*>(seg)->lastElementCount;
  EXPECT_GT(matched, 0u);
  EXPECT_LE(matched, move.size() / 3 + 2);
  lmBeginClassify(a, seg);
  for (const testMove& m : kMoves)
    for (const lmAccState& s : classmaker::syntheticMove(m.kind, m.seed)) lmUpdate(a, &s);
  lmEndClassify(a);
  lmDeleteAcc(a);
  lmDeleteClassifier(seg);
}

// The maker's segmenter classifier follows a player's stream by itself: still, a move, still again. It
// starts the move where the remote leaves rest and keeps it while the classifier learns what it is (with
// the node's default misfit limit every move was abandoned after a few samples): a move still going when
// the classification ends is judged then; one the segmenter ended before has its class from
// lmGetSegmentedClass, while lmEndClassify has nothing left to judge.
TEST_F(EndToEndTest, SegmenterKeepsAWholeMoveAndEndsIt) {
  classmaker::options opts;
  opts.withSegmenter = true;
  opts.asPair = true;
  lmClassifier c = load(classmaker::makeClassifierBuffer(classmaker::syntheticExamples(73, 6), opts));
  ASSERT_NE(c, nullptr);
  const lmAccState rest{0.0f, 0.0f, 1.0f};
  const classmaker::samples move = classmaker::syntheticMove(moveKind::pulseX, 9000);
  struct Case {
    int restAfter;
    int16_t atEnd, segmented;
  };
  const Case cases[] = {{14, 0, lmUndeterminedClass}, {40, lmUndeterminedClass, 0}};
  lmAcc a = lmNewAcc(0);
  for (const Case& k : cases) {
    lmBeginClassify(a, c);
    for (int i = 0; i < 30; ++i) lmUpdate(a, &rest);
    for (const lmAccState& s : move) lmUpdate(a, &s);
    for (int i = 0; i < k.restAfter; ++i) lmUpdate(a, &rest);
    EXPECT_EQ(lmGetSegmentedClass(a), k.segmented) << k.restAfter;
    EXPECT_EQ(lmEndClassify(a), k.atEnd) << k.restAfter;
    EXPECT_GT(lmGetMotionAccuracy(a, 0, 1.0f), 0.0f) << k.restAfter;
  }
  // A classification in which no move starts finds nothing, whatever the last one found.
  lmBeginClassify(a, c);
  for (int i = 0; i < 30; ++i) lmUpdate(a, &rest);
  EXPECT_EQ(lmGetSegmentedClass(a), lmUndeterminedClass);
  EXPECT_EQ(lmEndClassify(a), lmUndeterminedClass);
  lmDeleteAcc(a);
  lmDeleteClassifier(c);
}

}  // namespace
