// Classifier groups and pairs: adoption of members, settings passed to members, tuning with a second
// chance, the persisted form, and finding a classifier's segmenter.
#include "motion/classify/classifierGroup.h"

#include <gtest/gtest.h>

#include "motion/core/alphaBetaSegmenter.h"
#include "tests/motion/classify/classifyTestSupport.h"

namespace {

using lm::gaussianXMotionClassifierPair;

// Teardown compares the live block count with the one taken at setup, so whatever a test puts on
// the runtime heap must be freed before it ends, directly or through the pair that adopted it.
class PairTest : public classifytest::RuntimeTest {};

// Gives two six-sample arrays: class 0 runs along x from 0 to 5, class 1 along y from 0 to -5.
// Both share one valid score, so that argument alone sets how readily the member accepts a move.
// The caller owns the result until a pair adopts it.
lm::fancyGaussianClassifier* member(int32_t controllerType, float validScore) {
  auto* c = VeVeza::heapNew<lm::fancyGaussianClassifier>();
  c->labelNames->names.emplace_back("a");
  c->labelNames->names.emplace_back("b");
  c->controllerType = controllerType;
  lm::motion m(static_cast<int16_t>(0));
  for (int i = 0; i < 6; ++i)
    m.gproc.push_back(lm::motionElement(lmAccState{static_cast<float>(i), 0.0f, 1.0f}));
  c->addArray(m, 0, validScore, 1.0f, -1, -1);
  lm::motion n(static_cast<int16_t>(1));
  for (int i = 0; i < 6; ++i)
    n.gproc.push_back(lm::motionElement(lmAccState{0.0f, static_cast<float>(-i), 1.0f}));
  c->addArray(n, 1, validScore, 1.0f, -1, -1);
  return c;
}

TEST_F(PairTest, AdoptionTakesTheFirstControllerTypeAndReplacesMembers) {
  auto* pair = VeVeza::heapNew<gaussianXMotionClassifierPair>();
  EXPECT_EQ(pair->getControllerType(), -1);
  EXPECT_FALSE(pair->getIsTunable());
  pair->setAndAdopt(member(0, 1.0f), 0);
  EXPECT_EQ(pair->controllerType, 0);
  pair->setAndAdopt(member(1, 1.0f), 1);
  EXPECT_EQ(pair->controllerType, 0);
  pair->setAndAdopt(member(1, 2.0f), 1);  // the member it replaces is freed (the leak check sees it)
  // Adopting null at index 5 stretches the vector to six entries and leaves members 0 and 1 in
  // place.
  pair->setAndAdopt(nullptr, 5);
  EXPECT_EQ(pair->classifiers.size(), 6u);
  for (uint32_t i = 2; i < 6; ++i) EXPECT_EQ(pair->classifiers[i], nullptr);
  // Slack and controller type reach both members, while the motion accuracy switch stops at the
  // first.
  pair->setSlack(0, 1.5f);
  EXPECT_NEAR(pair->member(0)->getSlack(0), 1.5f, 1e-5f);
  EXPECT_NEAR(pair->member(1)->getSlack(0), 1.5f, 1e-5f);
  pair->setCalcMotionAccuracy(true);
  EXPECT_TRUE(pair->member(0)->getCalcMotionAccuracy());
  EXPECT_FALSE(pair->member(1)->getCalcMotionAccuracy());
  pair->setControllerType(4);
  EXPECT_EQ(pair->member(1)->controllerType, 4);
  VeVeza::heapDelete(pair);
}

TEST_F(PairTest, TuningGivesASecondChanceAndChangesTheFirstMemberOnly) {
  auto* pair = VeVeza::heapNew<gaussianXMotionClassifierPair>();
  pair->setAndAdopt(member(0, 0.0001f), 0);  // rejects everything
  pair->setAndAdopt(member(0, 1000.0f), 1);  // accepts everything
  lm::motion user(static_cast<int16_t>(0));
  // The 0.1 shift matters: an exact copy of the class 0 array would cost zero, too little to count
  // on the 0.0001 limit rejecting it.
  for (int i = 0; i < 6; ++i)
    user.gproc.push_back(lm::motionElement(lmAccState{static_cast<float>(i) + 0.1f, 0, 1}));
  // The first member rejects the move and the second accepts it, so tuning succeeds, yet the new
  // array goes to the first: 3 arrays against 2.
  EXPECT_EQ(pair->tune(&user, 0, 2), 1);
  EXPECT_EQ(pair->member(0)->arrayCount(), 3u);
  EXPECT_EQ(pair->member(1)->arrayCount(), 2u);
  // Mode 0 takes the user array out again, back to the two trained ones.
  EXPECT_EQ(pair->tune(&user, 0, 0), 1);
  EXPECT_EQ(pair->member(0)->arrayCount(), 2u);
  // Only classes 0 and 1 are named, so class 2 is refused.
  EXPECT_EQ(pair->tune(&user, 2, 0), 0);
  VeVeza::heapDelete(pair);
}

TEST_F(PairTest, PairRoundTripsWithBothMembersAndFindsTheFirstMembersSegmenter) {
  auto* pair = VeVeza::heapNew<gaussianXMotionClassifierPair>();
  lm::fancyGaussianClassifier* first = member(2, 1.0f);
  auto* seg = VeVeza::heapNew<lm::alphaBetaSegmenter>();
  seg->makeBaseFeatures();
  seg->makeStartPredictor(0.4f);
  // From here the segmenter belongs to the classifier; the test keeps the pointer just for
  // comparing and does not free it.
  first->setBaseSegmenter(seg);
  seg->makeStopPredictor();
  pair->setAndAdopt(first, 0);
  auto* second = VeVeza::heapNew<lm::valueGaussianClassifier>();
  second->labelNames->names.emplace_back("a");
  pair->setAndAdopt(second, 1);
  pair->md->name = "pair";
  EXPECT_EQ(lm::getBaseSegmenterFromClassifier(pair), seg);
  EXPECT_EQ(lm::getBaseSegmenterFromClassifier(second), nullptr);

  lmClassifier read = load(classmaker::serializeClassifier(pair));
  auto* back = dynamic_cast<gaussianXMotionClassifierPair*>(read);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->classifiers.size(), 2u);
  EXPECT_NE(dynamic_cast<lm::fancyGaussianClassifier*>(back->classifiers[0]), nullptr);
  EXPECT_NE(dynamic_cast<lm::valueGaussianClassifier*>(back->classifiers[1]), nullptr);
  EXPECT_EQ(back->controllerType, 2);
  EXPECT_STREQ(back->md->getName().c_str(), "pair");
  EXPECT_EQ(back->member(0)->arrayCount(), 2u);
  EXPECT_NE(lm::getBaseSegmenterFromClassifier(back), nullptr);
  lmDeleteClassifier(read);

  // A pair without a first member is refused.
  pair->setAndAdopt(nullptr, 0);
  // A refused read returns null, so there is nothing to delete but the pair.
  EXPECT_EQ(load(classmaker::serializeClassifier(pair)), nullptr);
  VeVeza::heapDelete(pair);
}

}  // namespace
