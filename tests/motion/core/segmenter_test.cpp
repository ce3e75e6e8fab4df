#include "motion/core/segmenter.h"

#include <gtest/gtest.h>

#include <vector>

#include "motion/core/alphaBetaSegmenter.h"
#include "motion/core/errorEngine.h"
#include "motion/core/motion.h"
#include "tests/motion/core/coreTestSupport.h"

namespace lm {
namespace {

constexpr lmAccState kStill{0.0f, 0.0f, 1.0f};  // 1 g at rest: inside the band
constexpr lmAccState kSwing{0.0f, 0.0f, 2.0f};  // 2 g: outside a band of 0.5

// A classifier of two classes with the segmenter a trained classifier carries, and the copy a stream
// drives, fed by hand.
class SegmenterTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    coretest::CoreTest::SetUp();
    classifier = VeVeza::heapNew<coretest::testClassifier>();
    classifier->setClasses({"swing", "twist"});
    auto* stored = VeVeza::heapNew<alphaBetaSegmenter>();
    stored->makeBaseFeatures();
    stored->makeStartPredictor(0.5f);
    classifier->setBaseSegmenter(stored);
    stored->makeStopPredictor();
    classState = classifier->allocateState();
  }
  void TearDown() override {
    VeVeza::heapDelete(seg);
    if (classState != nullptr) classifier->freeState(classState);
    VeVeza::heapDelete(classifier);
    coretest::CoreTest::TearDown();
  }
  alphaBetaSegmenter* stored() { return static_cast<alphaBetaSegmenter*>(classifier->getBaseSegmenter()); }
  // The copy a stream makes when classification begins, reset as a stream resets it.
  void beginCopy() {
    seg = static_cast<alphaBetaSegmenter*>(stored()->makeCopy());
    seg->declareAcc(nullptr, &filter);
    seg->reset();
  }
  void scores(float a, float b, float undetermined) { classifier->scores.assign({a, b, undetermined}); }
  void progress(float a, float b) { classifier->progress.assign({a, b}); }
  int32_t feed(const lmAccState& s) {
    seg->update(&s, classState);
    return seg->getState();
  }

  coretest::testClassifier* classifier = nullptr;
  motionClassificationState* classState = nullptr;
  alphaBetaSegmenter* seg = nullptr;
  errorEngine filter;
};

TEST_F(SegmenterTest, BandAroundOneG) {
  struct Case {
    float m;
    lmAccState sample;
    bool starts;
  };
  const Case cases[] = {
      {0.5f, {0, 0, 1}, false},    {0.5f, {0, 0, 1.5f}, false}, {0.5f, {0, 0, 1.51f}, true},
      {0.5f, {0, 0.5f, 0}, false}, {0.5f, {0, 0.49f, 0}, true}, {2.0f, {0, 0, 0}, false},
      {2.0f, {0, 0, 3.01f}, true}, {0.0f, {0, 0, 1}, false},    {0.0f, {0, 0, 1.01f}, true},
  };
  for (const Case& c : cases) {
    alphaBetaSegmenter s;
    s.makeBaseFeatures();
    s.makeStartPredictor(c.m);
    lmAccState sample = c.sample;
    EXPECT_EQ(s.motionStarts(&sample), c.starts) << c.m << " " << c.sample.y << " " << c.sample.z;
  }
  alphaBetaSegmenter wide;
  wide.makeStartPredictor(1.5f);
  EXPECT_EQ(wide.startMagSqLow, -1.0f) << "above 1 g only the upper bound starts a move";
  EXPECT_EQ(wide.startMagSqHigh, 6.25f);
}

TEST_F(SegmenterTest, StartsOnTheFirstSampleOutsideTheBand) {
  beginCopy();
  EXPECT_FALSE(seg->activeMotion());
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(feed(kStill), segmenter::signalNone) << i;
    EXPECT_EQ(seg->quiescent->getVal() == 1.0f, i >= 19) << "the 20th still sample makes it quiescent";
  }
  EXPECT_EQ(feed(kSwing), segmenter::signalStart);
  EXPECT_TRUE(seg->activeMotion());
  EXPECT_EQ(seg->moveStartNum, 25);
  EXPECT_EQ(seg->sampleNum, 25);
  EXPECT_EQ(lmFeature::counter, 25);
}

TEST_F(SegmenterTest, NoStillnessIsNeededBeforeAStart) {
  beginCopy();
  EXPECT_EQ(feed(kSwing), segmenter::signalStart);
  EXPECT_EQ(seg->moveStartNum, 0);
}

TEST_F(SegmenterTest, CompletedMoveIsHeldOpenForTheRestOfItsExpectedLength) {
  beginCopy();
  VeVeza::consoleList<alphaBetaParams> params;
  seg->getParams(params);
  for (alphaBetaParams& p : params) p.countThreshold = 5.0f;
  seg->setParams(params);
  ASSERT_EQ(feed(kSwing), segmenter::signalStart);
  // Class 0 leads with confidence and has passed alpha: chosen on the first sample of the move.
  scores(0.95f, 0.1f, 0.0f);
  progress(0.5f, 0.0f);
  for (int i = 1; i < 30; ++i) ASSERT_EQ(feed(kSwing), segmenter::signalNone) << i;
  // 30 samples after the start the chosen class fails its count test: the predictor fires with p = 0.5.
  filter.samplesSinceCut = 10;
  EXPECT_EQ(feed(kSwing), segmenter::signalNone);
  EXPECT_EQ(seg->delayEnd, 15);
  EXPECT_EQ(seg->getFinalClassification(), 0);
  EXPECT_FLOAT_EQ(seg->getMotionProgress(classState, 0), 30.0f / 45.0f);
  EXPECT_FLOAT_EQ(seg->getMotionProgress(classState, 1), 0.0f) << "other classes: the classifier's progress";
  for (int i = 1; i < 15; ++i) ASSERT_EQ(feed(kStill), segmenter::signalNone) << i;
  EXPECT_EQ(feed(kStill), segmenter::signalStop) << "the 15th sample after the prediction";
  EXPECT_FALSE(seg->activeMotion());
  EXPECT_EQ(seg->delayEnd, -1);
}

TEST_F(SegmenterTest, FullProgressStopsOnTheSameSample) {
  beginCopy();
  ASSERT_EQ(feed(kSwing), segmenter::signalStart);
  scores(0.95f, 0.1f, 0.0f);
  progress(0.5f, 0.0f);
  ASSERT_EQ(feed(kSwing), segmenter::signalNone);
  progress(1.0f, 0.0f);
  EXPECT_EQ(feed(kSwing), segmenter::signalStop);
  EXPECT_EQ(seg->getFinalClassification(), 0);
}

TEST_F(SegmenterTest, AbortedMoveReplaysFromItsLastReturnFromStillness) {
  beginCopy();
  ASSERT_EQ(feed(kSwing), segmenter::signalStart);
  scores(0.99f, 0.99f, 0.5f);
  progress(0.0f, 0.0f);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(feed(kStill), segmenter::signalNone);
  const lmAccState after[] = {{0, 0, 2.5f}, {0, 0, 1.0f}, {0, 0, 1.1f}, {0, 0, 2.2f}, {0, 0, 0.9f}};
  for (const lmAccState& s : after) ASSERT_EQ(feed(s), segmenter::signalNone);
  EXPECT_EQ(seg->rewindCount, 5) << "the point is set on the sample that left stillness";
  scores(0.005f, 0.005f, 0.5f);
  const lmAccState last{0, 0, 1.0f};
  EXPECT_EQ(feed(last), segmenter::signalAbort);
  EXPECT_FALSE(seg->activeMotion());
  EXPECT_EQ(seg->getFinalClassification(), 0) << "the maximum class index when the predictor fired";
  const int32_t before = seg->sampleNum;

  VeVeza::consoleList<lmAccState> replay;
  ASSERT_TRUE(seg->restoreFromRewindPoint(replay));
  ASSERT_EQ(replay.size(), 6u);
  EXPECT_EQ(replay[0].z, 2.5f);
  EXPECT_EQ(replay[5].z, 1.0f);
  EXPECT_EQ(seg->sampleNum, before - 6);
  EXPECT_FALSE(seg->restoreFromRewindPoint(replay)) << "a point replays once";
  seg->setState(segmenter::signalNone);
  EXPECT_EQ(feed(replay[0]), segmenter::signalStart) << "a new move starts inside the replay";
  for (size_t i = 1; i < replay.size(); ++i) feed(replay[i]);
  EXPECT_EQ(seg->sampleNum, before) << "the replay ends on the same sample number";
}

TEST_F(SegmenterTest, RewindPointIsLostAfterAHundredSamples) {
  beginCopy();
  ASSERT_EQ(feed(kSwing), segmenter::signalStart);
  scores(0.99f, 0.99f, 0.5f);
  progress(0.0f, 0.0f);
  for (int i = 0; i < 20; ++i) feed(kStill);
  for (int i = 0; i < 100; ++i) feed(kSwing);
  EXPECT_EQ(seg->rewindCount, 100);
  feed(kSwing);
  EXPECT_EQ(seg->rewindCount, 0);
  scores(0.005f, 0.005f, 0.5f);
  EXPECT_EQ(feed(kSwing), segmenter::signalAbort);
  VeVeza::consoleList<lmAccState> replay;
  EXPECT_FALSE(seg->restoreFromRewindPoint(replay));
  EXPECT_TRUE(replay.empty());
}

TEST_F(SegmenterTest, CopyBuildsAFreshGraphWithTheSourceSettings) {
  alphaBetaSegmenter* source = stored();
  VeVeza::consoleList<alphaBetaParams> params;
  source->getParams(params);
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0].alpha, 0.2f);
  EXPECT_EQ(params[0].beta, 4.0f);
  params[1] = alphaBetaParams(0.3f, 5.0f, 7.0f);
  source->setParams(params);
  source->sampleNum = 41;
  source->delayStart = 3;
  source->setState(segmenter::signalStop);

  seg = static_cast<alphaBetaSegmenter*>(source->makeCopy());
  EXPECT_EQ(seg->getClassifier(), classifier);
  EXPECT_NE(seg->sn, source->sn);
  EXPECT_EQ(seg->startMag->getVal(), 0.5f);
  EXPECT_EQ(seg->startMagSqHigh, 2.25f);
  VeVeza::consoleList<alphaBetaParams> copied;
  seg->getParams(copied);
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied[1].alpha, 0.3f);
  EXPECT_EQ(copied[1].beta, 5.0f);
  EXPECT_EQ(copied[1].countThreshold, 7.0f);
  EXPECT_EQ(seg->sampleNum, 41) << "the copy carries the counters";
  EXPECT_EQ(seg->delayStart, 3);
  EXPECT_EQ(seg->getState(), segmenter::signalStop);
  EXPECT_FALSE(seg->activeMotion());
  EXPECT_EQ(seg->getAllFeatures().size(), source->getAllFeatures().size());

  seg->reset();
  EXPECT_EQ(seg->getState(), segmenter::signalNone);
  EXPECT_EQ(seg->sampleNum, -1);
  EXPECT_EQ(lmFeature::counter, -1);
  EXPECT_EQ(seg->delayStart, 0);
}

TEST_F(SegmenterTest, DelayStartHoldsStartsBack) {
  beginCopy();
  seg->delayStart = 2;
  EXPECT_EQ(feed(kSwing), segmenter::signalNone);
  EXPECT_EQ(feed(kSwing), segmenter::signalNone);
  EXPECT_EQ(feed(kSwing), segmenter::signalStart);
}

// A base segmenter's default rewind point over two features.
class defaultSegmenter : public segmenter {
 public:
  lmLeafFeature* leaf = nullptr;
  invScoreIntegral* node = nullptr;
  defaultSegmenter() {
    leaf = VeVeza::heapNew<lmLeafFeature>();
    node = VeVeza::heapNew<invScoreIntegral>(leaf);
    declareFeature(leaf, "leaf");
    declareFeature(node, "node");
  }
};

TEST_F(SegmenterTest, DefaultRewindPointRestoresLeavesAndResetsNodes) {
  defaultSegmenter s;
  VeVeza::consoleList<lmAccState> none;
  EXPECT_FALSE(s.restoreFromRewindPoint(none));
  s.leaf->setVal(0.5f);
  lmFeature::counter = 1;
  EXPECT_EQ(s.node->getVal(), 0.5f);
  s.setRewindPoint();
  s.leaf->setVal(0.0f);
  lmFeature::counter = 2;
  EXPECT_EQ(s.node->getVal(), 1.5f);
  EXPECT_TRUE(s.restoreFromRewindPoint(none));
  EXPECT_EQ(s.leaf->getVal(), 0.5f);
  EXPECT_EQ(s.node->getEvalStamp(), -2);
  EXPECT_TRUE(none.empty());
  s.setState(segmenter::signalStop);
  s.reset();
  EXPECT_EQ(s.getState(), segmenter::signalNone);
  EXPECT_FALSE(s.restoreFromRewindPoint(none)) << "reset drops the point";
  EXPECT_EQ(s.makeCopy(), nullptr);
  EXPECT_EQ(s.getFinalClassification(), lmUndeterminedClass);
  EXPECT_FALSE(s.activeMotion());
}

class CalcStartTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    coretest::CoreTest::SetUp();
    mp = VeVeza::heapNew<embeddedMotion>();
  }
  void TearDown() override {
    VeVeza::heapDelete(mp);
    coretest::CoreTest::TearDown();
  }
  // Twenty still raw samples, those listed swinging.
  void record(std::initializer_list<uint32_t> swings, uint32_t start, uint32_t end) {
    for (uint32_t i = 0; i < 20; ++i) mp->graw.push_back(kStill);
    for (uint32_t i : swings) mp->graw[i] = kSwing;
    mp->setRawMotionStart(start);
    mp->setRawMotionEnd(end);
  }
  embeddedMotion* mp = nullptr;
};

TEST_F(CalcStartTest, FindsShiftsAndSkipsBackground) {
  alphaBetaSegmenter s;
  s.makeBaseFeatures();
  s.makeStartPredictor(0.5f);
  struct Case {
    uint32_t shift;
    std::vector<std::pair<uint32_t, uint32_t>> background;
    int32_t start;
  };
  const Case cases[] = {
      {0, {}, 12}, {5, {}, 7}, {5, {{5, 9}}, 10}, {20, {}, 0}, {20, {{0, 3}}, 4}, {0, {{12, 12}}, 12},
  };
  record({12, 15}, 2, 19);
  for (const Case& c : cases) {
    mp->backgroundMotions.clear();
    for (auto [a, b] : c.background) mp->backgroundMotions.emplace_back(a, b);
    int32_t start = -1;
    EXPECT_TRUE(s.calcStart(c.shift, *mp, start));
    EXPECT_EQ(start, c.start) << "shift " << c.shift;
  }
}

TEST_F(CalcStartTest, NoStartGivesTheEndMinusOne) {
  alphaBetaSegmenter s;
  s.makeBaseFeatures();
  s.makeStartPredictor(0.5f);
  record({}, 0, 19);
  int32_t start = -1;
  EXPECT_FALSE(s.calcStart(3, *mp, start));
  EXPECT_EQ(start, 18);
  mp->setRawMotionEnd(0);
  EXPECT_FALSE(s.calcStart(3, *mp, start));
  EXPECT_EQ(start, 0);
  mp->setRawMotionEnd(5000);  // beyond the samples: the search ends with them
  mp->setRawMotionStart(0);
  EXPECT_FALSE(s.calcStart(0, *mp, start));
  EXPECT_EQ(start, 4999);
}

}  // namespace
}  // namespace lm
