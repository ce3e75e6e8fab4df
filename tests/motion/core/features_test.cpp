/*
 * Checks features as a graph whose values are pulled through getVal(): leaves hold what is set,
 * and nodes compute from their inputs and keep the result for as long as lmFeature::counter stands
 * still. Most tests therefore set leaves, choose a counter value and read a node. Others cover the
 * arithmetic of single node types, the soundness check on a graph's shape, and storing and reading
 * a graph. Features built with make() belong to the fixture, while those declared to a segmenter
 * belong to it.
 */
#include "motion/core/features.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "motion/core/segmenter.h"
#include "tests/motion/core/coreTestSupport.h"

namespace lm {
namespace {

using coretest::CoreTest;

// A node that counts its computations: twice its input.
class countingNode : public lmNodeFeature {
 public:
  explicit countingNode(lmFeature* in) : in(in) {}
  // Counting here shows how often the caching in getVal() lets a computation through, which the
  // returned value alone would not reveal.
  float computeNode() override {
    ++computations;
    return 2.0f * in->getVal();
  }
  bool collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const override {
    inputs.push_back(in);
    return true;
  }
  lmFeature* in;
  int computations = 0;
};

// Owns the features a test builds and frees them at the end.
class FeatureTest : public CoreTest {
 protected:
  void TearDown() override {
    // Frees from the list of made features instead of following inputs, so shared nodes are freed
    // once and the cycles some tests build do no harm.
    for (lmFeature* f : made) VeVeza::heapDelete(f);
    VeVeza::consoleList<lmFeature*>().swap(made);
    CoreTest::TearDown();
  }
  // What is made here must not be given to another owner as well, or it would be freed twice.
  // Tests that declare features to a segmenter call heapNew directly.
  template <class T, class... Args>
  T* make(Args&&... args) {
    T* f = VeVeza::heapNew<T>(std::forward<Args>(args)...);
    made.push_back(f);
    return f;
  }
  lmLeafFeature* leaf(float v) {
    lmLeafFeature* l = make<lmLeafFeature>();
    l->setVal(v);
    return l;
  }
  VeVeza::consoleList<lmFeature*> made;
};

TEST_F(FeatureTest, SharedNodeComputesOncePerPass) {
  lmLeafFeature* x = leaf(3.0f);
  countingNode* shared = make<countingNode>(x);
  greaterThan* viaOne = make<greaterThan>(shared, x);
  forceMagnitude* viaThree = make<forceMagnitude>(shared, shared, shared);

  // The counter must differ from the one a node last computed for. Two nodes and a direct read
  // then use the shared node, six reads of which one computes.
  lmFeature::counter = 1;
  EXPECT_EQ(viaOne->getVal(), 1.0f);
  viaThree->getVal();
  EXPECT_EQ(shared->getVal(), 6.0f);
  EXPECT_EQ(shared->computations, 1);

  // A leaf changes at once, but the nodes above it notice only when the counter moves or they are
  // reset.
  x->setVal(4.0f);
  EXPECT_EQ(shared->getVal(), 6.0f) << "same pass: the stored value";
  lmFeature::counter = 2;
  EXPECT_EQ(shared->getVal(), 8.0f);
  EXPECT_EQ(shared->computations, 2);

  shared->reset();
  EXPECT_EQ(shared->getVal(), 8.0f) << "a reset node recomputes in the same pass";
  EXPECT_EQ(shared->computations, 3);
}

// Each computing read adds 1 − score: 0, then 0.5, then 1, which makes 1.5. At pass 10 the score
// is still 0, so one term of 1 is added for the whole gap and the sum is 2.5.
TEST_F(FeatureTest, AccumulatingNodeAddsOneTermPerPassItIsRead) {
  lmLeafFeature* score = leaf(1.0f);
  invScoreIntegral* integral = make<invScoreIntegral>(score);
  const float scores[] = {1.0f, 0.5f, 0.0f};
  const float expected[] = {0.0f, 0.5f, 1.5f};
  for (int pass = 0; pass < 3; ++pass) {
    lmFeature::counter = pass;
    score->setVal(scores[pass]);
    EXPECT_FLOAT_EQ(integral->getVal(), expected[pass]);
    EXPECT_FLOAT_EQ(integral->getVal(), expected[pass]) << "a second read adds nothing";
  }
  // Passes in which nobody reads it are skipped.
  lmFeature::counter = 10;
  EXPECT_FLOAT_EQ(integral->getVal(), 2.5f);
  // The reset clears both the sum and the record of the last pass. The read that follows therefore
  // adds 1 − 0 to 0, although the counter has not moved.
  integral->reset();
  EXPECT_EQ(integral->getVal(), 1.0f) << "after reset it starts again from 0, in the same pass";
}

TEST_F(FeatureTest, NewFeaturesReadTheLargestFloatAndLeavesResetToTheirResetValue) {
  lmLeafFeature* l = make<lmLeafFeature>();
  EXPECT_EQ(l->getVal(), kFeatureUnset);
  l->setVal(2.0f);
  l->reset();
  EXPECT_EQ(l->getVal(), kFeatureUnset);
  l->setResetVal(0.0f);
  EXPECT_EQ(l->getVal(), kFeatureUnset) << "setting the reset value leaves the value";
  l->reset();
  EXPECT_EQ(l->getVal(), 0.0f);
  EXPECT_TRUE(l->isLeaf());
  EXPECT_FALSE(make<greaterThan>()->isLeaf());
}

TEST_F(FeatureTest, MisusedFeaturesHaltWithTheirMessages) {
  struct Case {
    void (*misuse)(lmFeature*);
    const char* message;
  };
  const Case cases[] = {
      {[](lmFeature* f) { f->setVal(1.0f); }, "Can only set the value of a leaf feature"},
      {[](lmFeature* f) { static_cast<lmNodeFeature*>(f)->computeNode(); }, "Abstract class"},
  };
  for (const Case& c : cases) {
    // The halt is only counted in this fixture, so the test goes on after each misuse. Count and
    // text are cleared to keep the cases apart.
    motiontest::halts = 0;
    motiontest::printed.clear();
    c.misuse(make<lmNodeFeature>());
    EXPECT_EQ(motiontest::halts, 1) << c.message;
    EXPECT_NE(motiontest::printed.find(c.message), std::string::npos) << motiontest::printed;
    EXPECT_NE(motiontest::printed.find("Machine halt.\n"), std::string::npos);
  }
  motiontest::halts = 0;
  // Leaves have nothing to compute, so asking one to do so halts as well.
  make<lmLeafFeature>()->computeVal();
  EXPECT_EQ(motiontest::halts, 1);
}

TEST_F(FeatureTest, ForceMagnitudeAndComparison) {
  struct Case {
    float x, y, z, magnitude;
  };
  // The value is the distance of the vector's length from 1, without sign: (3, 4, 0) has length 5
  // and gives 4, and the zero vector gives 1 rather than -1.
  const Case cases[] = {{0, 0, 1, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}, {3, 4, 0, 4}, {0, 2, 0, 1}};
  for (const Case& c : cases) {
    forceMagnitude* f = make<forceMagnitude>(leaf(c.x), leaf(c.y), leaf(c.z));
    EXPECT_FLOAT_EQ(f->getVal(), c.magnitude) << c.x << "," << c.y << "," << c.z;
  }
  struct Compare {
    float x, y, result;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The comparison is strict, so equal inputs give 0. Every ordered comparison with NaN is false,
  // which gives 0 on either side.
  const Compare compares[] = {{2, 2, 0}, {3, 2, 1}, {1, 2, 0}, {nan, 1, 0}, {1, nan, 0}};
  for (const Compare& c : compares) EXPECT_EQ(make<greaterThan>(leaf(c.x), leaf(c.y))->getVal(), c.result);
}

TEST_F(FeatureTest, MaxIndexTakesTheLowestOfEqualMaxima) {
  struct Case {
    std::vector<float> values;
    float index;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A later value must be greater to take the lead, so ties keep the lower index and NaN is passed
  // over. The last case would go wrong if the search began from 0 instead of from the first value.
  const Case cases[] = {{{0.2f, 0.7f, 0.7f}, 1}, {{5}, 0}, {{1, 2, 3}, 2}, {{3, nan, 1}, 0}, {{-1, -2}, 0}};
  for (const Case& c : cases) {
    VeVeza::consoleList<lmFeature*> inputs;
    for (float v : c.values) inputs.push_back(leaf(v));
    EXPECT_EQ(make<maxIndex<lmFeature>>(inputs)->getVal(), c.index);
  }
  EXPECT_STREQ(maxIndex<lmFeature>::getTypeNameStatic(), "maxIndex<lmFeature>");
}

TEST_F(FeatureTest, RelativeConfidenceScalesTheBestScore) {
  struct Case {
    float best, undetermined, result;
  };
  // The result is best / (1 − undetermined): 0.25 / 0.5 = 0.5. A negative best score gives 0
  // instead of -1, and an undetermined score of 1 divides by zero and gives infinity.
  const Case cases[] = {{0.0f, 0.5f, 0.0f},
                        {0.25f, 0.5f, 0.5f},
                        {-0.5f, 0.5f, 0.0f},
                        {0.25f, 1.0f, std::numeric_limits<float>::infinity()}};
  for (const Case& c : cases) {
    auto* scores = VeVeza::heapNew<VeVeza::consolePersistList<lmFeature*>>();
    // The first score is below every best score in the table, so index 1 wins each time, even for
    // -0.5.
    scores->push_back(leaf(-1.0f));
    scores->push_back(leaf(c.best));
    maxIndex<lmFeature>* best = make<maxIndex<lmFeature>>(VeVeza::consoleList<lmFeature*>(*scores));
    relativeConfidence* rc = make<relativeConfidence>(best, scores, leaf(c.undetermined));
    EXPECT_EQ(rc->getVal(), c.result) << c.best << " " << c.undetermined;
    // The node stays alive until TearDown but still points to this list, so it must not be read
    // after this.
    VeVeza::heapDelete(scores);
  }
}

TEST_F(FeatureTest, RelativeConfidenceRefusesAnIndexOutsideTheScores) {
  auto* scores = VeVeza::heapNew<VeVeza::consolePersistList<lmFeature*>>();
  scores->push_back(leaf(0.5f));
  // With one score only index 0 is valid. Converting NaN or a float too large for the integer type
  // is undefined in C++, so such values have to be refused before the conversion.
  const float indices[] = {1.0f, -1.0f, kFeatureUnset, std::numeric_limits<float>::quiet_NaN()};
  for (float i : indices) {
    relativeConfidence* rc = make<relativeConfidence>(nullptr, scores, leaf(0.0f));
    // The index input is replaced by a leaf, because a real maxIndex would not yield these values.
    rc->maxClassIndex = leaf(i);
    EXPECT_EQ(rc->getVal(), 0.0f) << i;
  }
  VeVeza::heapDelete(scores);
}

TEST_F(FeatureTest, QuiescenceCountsWindowSamplesSinceTheLastActiveOne) {
  lmLeafFeature* sampleNum = leaf(0.0f);
  lmLeafFeature* var = leaf(0.0f);
  quiescence* q = make<quiescence>(sampleNum, var, 3u, 1.0f);
  struct Step {
    float var;
    float expected;
  };
  // Still for three samples, active at sample 3, still again: quiet from sample 6 on.
  const Step steps[] = {{0, 0}, {0, 0}, {0, 1}, {5, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {1, 0}};
  for (int n = 0; n < static_cast<int>(std::size(steps)); ++n) {
    lmFeature::counter = n;
    sampleNum->setVal(static_cast<float>(n));
    var->setVal(steps[n].var);
    EXPECT_EQ(q->getVal(), steps[n].expected) << "sample " << n;
  }
  q->reset();
  EXPECT_EQ(q->lastActiveSample, -1);
  EXPECT_EQ(q->sampleCount, 0u);
  lmFeature::counter = 100;
  EXPECT_EQ(q->getVal(), 0.0f) << "the first evaluations after a reset are never quiet";
}

TEST_F(FeatureTest, SoundnessRefusesCyclesMissingInputsAndDeepGraphs) {
  lmLeafFeature* x = leaf(1.0f);
  // Reading the same leaf twice is sharing, not a cycle, and must be accepted.
  greaterThan* fine = make<greaterThan>(x, x);
  EXPECT_TRUE(featureGraphIsSound({fine}));

  greaterThan* selfish = make<greaterThan>(x, nullptr);
  EXPECT_FALSE(featureGraphIsSound({selfish})) << "null input";
  selfish->y = selfish;
  EXPECT_FALSE(featureGraphIsSound({selfish})) << "reads itself";
  greaterThan* a = make<greaterThan>(x, x);
  greaterThan* b = make<greaterThan>(a, x);
  // The constructor takes only nodes that exist already, so the loop has to be closed afterwards.
  a->y = b;
  EXPECT_FALSE(featureGraphIsSound({b})) << "cycle through two nodes";
  EXPECT_FALSE(featureGraphIsSound({make<maxIndex<lmFeature>>()})) << "no candidates";
  EXPECT_FALSE(featureGraphIsSound({make<relativeConfidence>()})) << "no score list";

  lmFeature* chain = x;
  // The chain has no cycle and no null input, so depth alone makes it unsound: 64 nodes above the
  // leaf.
  for (int i = 0; i < 64; ++i) chain = make<greaterThan>(chain, x);
  EXPECT_FALSE(featureGraphIsSound({chain})) << "deeper than any graph the runtime builds";
}

TEST_F(FeatureTest, GraphRoundTripKeepsLeafValuesAndSharing) {
  // A segmenter owns the nodes it declares, so the graph is read back with its owner.
  VeVeza::usePersistable<segmenter>();
  auto* graph = VeVeza::heapNew<segmenter>();
  auto* x = VeVeza::heapNew<lmLeafFeature>();
  x->setVal(0.25f);
  x->setResetVal(0.0f);
  auto* y = VeVeza::heapNew<lmLeafFeature>();
  y->setVal(-2.0f);
  // The order of declaration is the order in which getAllFeatures() returns the nodes after
  // reading, and the indices below depend on it.
  for (lmFeature* f : {static_cast<lmFeature*>(x), static_cast<lmFeature*>(y),
                       static_cast<lmFeature*>(VeVeza::heapNew<greaterThan>(x, y)),
                       static_cast<lmFeature*>(VeVeza::heapNew<forceMagnitude>(x, y, x)),
                       static_cast<lmFeature*>(VeVeza::heapNew<quiescence>(x, y, 7u, 0.5f))})
    graph->declareFeature(f, "");
  const coretest::bytes data = coretest::serialize(graph, "graph");
  // The original goes before the read, so the result cannot lean on its objects.
  VeVeza::heapDelete(graph);
  ASSERT_FALSE(data.empty());

  VeVeza::persistent* root = coretest::unserialize(data, "graph");
  auto* back = dynamic_cast<segmenter*>(root);
  ASSERT_NE(back, nullptr);
  const VeVeza::consolePersistList<lmFeature*>& nodes = back->getAllFeatures();
  ASSERT_EQ(nodes.size(), 5u);
  auto* rx = dynamic_cast<lmLeafFeature*>(nodes[0]);
  auto* ry = dynamic_cast<lmLeafFeature*>(nodes[1]);
  auto* gt = dynamic_cast<greaterThan*>(nodes[2]);
  auto* fm = dynamic_cast<forceMagnitude*>(nodes[3]);
  auto* rq = dynamic_cast<quiescence*>(nodes[4]);
  ASSERT_TRUE(rx && ry && gt && fm && rq);
  EXPECT_EQ(rx->getVal(), 0.25f);
  EXPECT_EQ(rx->getResetVal(), kFeatureUnset) << "reset values are not stored";
  // Pointer comparison is what proves the sharing; equal values would also come from duplicated
  // leaves.
  EXPECT_EQ(gt->x, rx);
  EXPECT_EQ(gt->y, ry);
  EXPECT_EQ(fm->z, rx);
  EXPECT_EQ(rq->sampleNum, rx);
  EXPECT_EQ(rq->window, 7u);
  EXPECT_EQ(rq->threshold, 0.5f);
  EXPECT_EQ(rq->lastActiveSample, -1);
  EXPECT_EQ(gt->getEvalStamp(), -2) << "a node read from data computes on its first read";
  VeVeza::heapDelete(back);
}

// Nodes that only plain pointers reach would belong to nobody: such a buffer is refused, and freed.
TEST_F(FeatureTest, NodesWithoutAnOwnerFailTheRead) {
  auto* graph = VeVeza::heapNew<VeVeza::consolePersistList<lmFeature*>>();
  // The fixture keeps ownership of the originals. The list holds plain pointers, so deleting it
  // below frees neither node.
  graph->push_back(leaf(1.0f));
  graph->push_back(make<greaterThan>(graph->front(), graph->front()));
  const coretest::bytes data = coretest::serialize(graph, "graph");
  VeVeza::heapDelete(graph);
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(coretest::unserialize(data, "graph"), nullptr);
  EXPECT_TRUE(warned("no owner"));
}

}  // namespace
}  // namespace lm
