// The gaussian classifier: the incremental time-warping match against a full-matrix oracle, the work
// budget, pruning, the cost functions, the confidences, class time, decision and accuracy numbers, slack,
// and the persisted form.
#include "motion/classify/gaussianClassifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "motion/core/serial.h"
#include "tests/motion/classify/classifyTestSupport.h"

namespace {

using lm::fancyGaussianClassifier;
using lm::gaussianXMotionClassificationState;
using lm::gaussianXMotionClassifier;
using lm::valueGaussianClassifier;
using gstate = gaussianXMotionClassificationState;
using seq = std::vector<lmAccState>;

// The three axes run at different frequencies, so a change of phase alters the shape of the move
// and not just its start. Scale acts on x and y; z stays between 0.5 and 1.5 whatever the scale.
seq wave(uint32_t n, float phase, float scale) {
  seq out;
  for (uint32_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) * 0.45f + phase;
    out.push_back({scale * std::sin(t), scale * std::cos(1.3f * t), 1.0f + 0.5f * std::sin(0.7f * t)});
  }
  return out;
}

// The caller owns the returned motion and must free it with heapDelete.
lm::motion* motionOf(const seq& s, int16_t label = 0) {
  auto* m = VeVeza::heapNew<lm::motion>(label);
  for (const lmAccState& e : s) m->gproc.push_back(lm::motionElement(e));
  return m;
}

// The motion is freed straight after the call, so the classifier has to hold its own copy of the
// samples. The fatal assertion needs a function returning void, and on failure it leaves this
// helper, not the calling test.
void addArray(gaussianXMotionClassifier& c, const seq& s, int16_t label, float validScore) {
  lm::motion* m = motionOf(s, label);
  ASSERT_TRUE(c.addArray(*m, label, validScore, 1.0f, -1, -1));
  VeVeza::heapDelete(m);
}

// Index 2 and above share the name "c", so the names are distinct for up to three classes.
void nameClasses(gaussianXMotionClassifier& c, int32_t count) {
  for (int32_t i = 0; i < count; ++i) c.labelNames->names.emplace_back(i == 0 ? "a" : (i == 1 ? "b" : "c"));
}

// Oracle: the whole time-warping matrix, computed from scratch.
float signOf(float d) { return d > 0.12f ? 0.5f : (d < -0.12f ? -0.5f : 0.0f); }
// For each axis, tells whether a sample jumps away from the mean of the two before it: 0.5 up,
// -0.5 down, and 0 within 0.12. The first two samples have no such mean and stay zero.
std::vector<std::array<float, 3>> signs(const seq& s) {
  std::vector<std::array<float, 3>> out(s.size(), {0.0f, 0.0f, 0.0f});
  for (size_t i = 2; i < s.size(); ++i) {
    out[i] = {signOf(s[i].x - (s[i - 1].x + s[i - 2].x) * 0.5f),
              signOf(s[i].y - (s[i - 1].y + s[i - 2].y) * 0.5f),
              signOf(s[i].z - (s[i - 1].z + s[i - 2].z) * 0.5f)};
  }
  return out;
}
// D[i][k] is the cheapest alignment of live samples 0..i with array samples 0..k. The row of the
// last live sample is returned, one value per array position, which is what the classifier's
// column holds after the same samples.
std::vector<float> oracleLastColumn(const seq& array, const seq& live, bool fancy) {
  const auto qa = signs(array);
  const auto ql = signs(live);
  // The plain cost is the Euclidean distance. The fancy one weights each axis distance by 1.85
  // plus the gap between the two signs on that axis, then adds the pairwise differences of the
  // three gaps, so equal gaps on all axes add nothing there.
  auto cost = [&](size_t i, size_t k) {
    const float vx = std::fabs(array[k].x - live[i].x);
    const float vy = std::fabs(array[k].y - live[i].y);
    const float vz = std::fabs(array[k].z - live[i].z);
    if (!fancy) return std::sqrt(vx * vx + vy * vy + vz * vz);
    const float gx = qa[k][0] - ql[i][0];
    const float gy = qa[k][1] - ql[i][1];
    const float gz = qa[k][2] - ql[i][2];
    return ((1.85f + std::fabs(gz)) * vz + ((1.85f + std::fabs(gx)) * vx + (1.85f + std::fabs(gy)) * vy)) +
           (std::fabs(gy - gz) + (std::fabs(gx - gy) + std::fabs(gx - gz)));
  };
  const size_t n = array.size();
  std::vector<std::vector<float>> D(live.size(), std::vector<float>(n));
  for (size_t i = 0; i < live.size(); ++i) {
    for (size_t k = 0; k < n; ++k) {
      float best;
      // An alignment must begin at the first sample of both sequences, so the corner starts from
      // zero, and cells on the two edges have a single predecessor.
      if (i == 0 && k == 0) {
        best = 0.0f;
      } else if (i == 0) {
        best = D[0][k - 1];
      } else if (k == 0) {
        best = D[i - 1][0];
      } else {
        best = std::min({D[i - 1][k], D[i - 1][k - 1], D[i][k - 1]});
      }
      D[i][k] = best + cost(i, k);
    }
  }
  return D.back();
}

class GaussianTest : public classifytest::RuntimeTest {};

struct OracleCase {
  bool fancy;
  uint32_t arrayLength;
  uint32_t liveLength;
};

TEST_F(GaussianTest, IncrementalMatchEqualsFullMatrixOracleWithAndWithoutBudget) {
  const OracleCase cases[] = {{false, 12, 9}, {false, 7, 20}, {true, 15, 15}, {true, 30, 11}, {true, 5, 40}};
  for (const OracleCase& tc : cases) {
    SCOPED_TRACE(testing::Message() << "fancy " << tc.fancy << " n " << tc.arrayLength << " t "
                                    << tc.liveLength);
    gaussianXMotionClassifier* c =
        tc.fancy ? static_cast<gaussianXMotionClassifier*>(VeVeza::heapNew<fancyGaussianClassifier>())
                 : VeVeza::heapNew<valueGaussianClassifier>();
    nameClasses(*c, 1);
    // Lengths, phases and scales differ, so a result written to the wrong array's column would
    // show.
    const seq arrays[3] = {wave(tc.arrayLength, 0.0f, 1.0f), wave(tc.arrayLength + 3, 0.4f, 1.2f),
                           wave(tc.arrayLength, 1.0f, 0.8f)};
    for (const seq& a : arrays) addArray(*c, a, 0, 1.0f);
    const seq live = wave(tc.liveLength, 0.2f, 1.1f);
    // A budget of -1 sets no limit. With 1 or 2 units, the three arrays need more than one call
    // per sample, and the columns must come out the same.
    for (int32_t budgetPerCall : {-1, 1, 2}) {
      auto* s = static_cast<gstate*>(c->allocateState());
      for (const lmAccState& e : live) {
        lm::motionElement element(e);
        // Progress is the array to resume at, so it starts at zero for a new sample and survives
        // between calls, while the budget is refilled for every call. The same sample is passed
        // again until the call returns true.
        int32_t progress = 0;
        int32_t calls = 0;
        bool done = false;
        // The cap of 100 calls turns a sample that is never completed into a failure instead of an
        // endless loop.
        while (!done && calls < 100) {
          int32_t budget = budgetPerCall;
          // The last argument switches pruning off; the oracle fills every cell, so a dropped
          // array could not be compared with it.
          done = c->processElement(s, element, progress, budget, true);
          ++calls;
        }
        ASSERT_TRUE(done);
      }
      // Counts completed samples, not calls, so it is the same for every budget.
      EXPECT_EQ(s->elementCount, tc.liveLength);
      for (uint32_t j = 0; j < 3; ++j) {
        const std::vector<float> expected = oracleLastColumn(arrays[j], live, tc.fancy);
        ASSERT_EQ(s->columns[j].size(), expected.size());
        // Costs add up along the path, so the tolerance grows with the expected value once that
        // passes 1.
        for (size_t k = 0; k < expected.size(); ++k)
          EXPECT_NEAR(s->columns[j][k], expected[k], 1e-4f * std::max(1.0f, expected[k])) << "array " << j;
      }
      c->freeState(s);
    }
    VeVeza::heapDelete(c);
  }
}

TEST_F(GaussianTest, BudgetSpreadsOneSampleOverCallsAndKeepsProgress) {
  auto* c = VeVeza::heapNew<valueGaussianClassifier>();
  nameClasses(*c, 1);
  for (int i = 0; i < 5; ++i) addArray(*c, wave(6, static_cast<float>(i), 1.0f), 0, 10.0f);
  auto* s = static_cast<gstate*>(c->allocateState());
  lm::motionElement e(lmAccState{0.0f, 0.0f, 1.0f});
  int32_t progress = 0;
  int32_t budget = 2;
  // Five arrays at two units a call: progress goes to 2, then 4, and the third call matches the
  // last array and completes the sample. Returning false means the same sample must be passed
  // again.
  EXPECT_FALSE(c->processElement(s, e, progress, budget, false));
  EXPECT_EQ(progress, 2);
  EXPECT_EQ(budget, 0);
  budget = 2;
  EXPECT_FALSE(c->processElement(s, e, progress, budget, false));
  EXPECT_EQ(progress, 4);
  budget = 2;
  EXPECT_TRUE(c->processElement(s, e, progress, budget, false));
  EXPECT_EQ(s->elementCount, 1u);
  // A dropped array costs no budget: with every array dropped one unit completes the sample.
  std::fill(s->arrayDropped.begin(), s->arrayDropped.end(), 1);
  // A new sample starts from array 0, so the caller resets progress itself.
  progress = 0;
  budget = 1;
  EXPECT_TRUE(c->processElement(s, e, progress, budget, false));
  EXPECT_EQ(s->elementCount, 2u);
  c->freeState(s);
  VeVeza::heapDelete(c);
}

TEST_F(GaussianTest, StaleConfidencesTakeTheWholeGrantOfABudgetedCall) {
  auto* c = VeVeza::heapNew<valueGaussianClassifier>();
  nameClasses(*c, 1);
  // With intermediate results on, a finished sample leaves the confidences to be recomputed later,
  // and that work is charged to a budgeted call. The previous test leaves the setting at its
  // default, and there the units go to arrays.
  c->setDoIntermediate(true);
  addArray(*c, wave(6, 0.0f, 1.0f), 0, 10.0f);
  auto* s = static_cast<gstate*>(c->allocateState());
  lm::motionElement e(lmAccState{0.0f, 0.0f, 1.0f});
  // This overload takes no budget and finishes the sample in one call.
  EXPECT_TRUE(c->processElement(s, e, false));
  EXPECT_TRUE(s->confidencesStale);
  const std::vector<float> before(s->columns[0].begin(), s->columns[0].end());
  int32_t progress = 0;
  int32_t budget = 3;
  // The call refreshes the confidences and uses up all three units on it. It returns false with
  // progress still 0 and the columns unchanged, so the new sample has not been matched yet and
  // must be passed again.
  EXPECT_FALSE(c->processElement(s, e, progress, budget, false));
  EXPECT_EQ(budget, 0);
  EXPECT_EQ(progress, 0);
  EXPECT_FALSE(s->confidencesStale);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), s->columns[0].begin()));
  c->freeState(s);
  VeVeza::heapDelete(c);
}

TEST_F(GaussianTest, PruningDropsHopelessArraysAndNoPruningKeepsEveryCell) {
  auto* c = VeVeza::heapNew<valueGaussianClassifier>();
  nameClasses(*c, 1);
  addArray(*c, wave(8, 0.0f, 1.0f), 0, 0.01f);  // a tight array: any real mismatch drops it
  addArray(*c, wave(8, 0.0f, 1.0f), 0, 100.0f);
  const seq live = wave(8, 2.0f, 3.0f);
  // The same samples run with pruning on and then off, each on a fresh state, because a dropped
  // array stays dropped in its state.
  for (bool noPruning : {false, true}) {
    auto* s = static_cast<gstate*>(c->allocateState());
    for (const lmAccState& e : live) c->processElement(s, lm::motionElement(e), noPruning);
    EXPECT_EQ(s->arrayDropped[0], noPruning ? 0 : 1);
    EXPECT_EQ(s->arrayDropped[1], 0);
    if (noPruning) {
      for (float cell : s->columns[0]) EXPECT_LT(cell, FLT_MAX);
    } else {
      // FLT_MAX marks a cell that no surviving path reaches.
      EXPECT_EQ(s->columns[0].back(), FLT_MAX);
    }
    c->freeState(s);
  }
  VeVeza::heapDelete(c);
}

TEST_F(GaussianTest, CostFunctionsAndSignVectors) {
  lm::fancyGaussianScore f;
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  const lm::motionElement p(lmAccState{1.0f, 0.0f, 0.0f});
  // x differs by 1 and no signs differ, so the cost is the bare weight 1.85.
  EXPECT_FLOAT_EQ(f.cost(p, zero, lmAccState{0, 0, 0}), 1.85f);
  f.columnZ[0] = 0.5f;
  // The x sign gap is now 0.5: (1.85 + 0.5) * 1 for the weighted distance, plus 0.5 and 0.5 for
  // its difference from the y and z gaps, gives 3.35.
  EXPECT_FLOAT_EQ(f.cost(p, zero, lmAccState{0, 0, 0}), 3.35f);
  lm::scoreByValue v;
  EXPECT_NEAR(v.cost(lm::motionElement(lmAccState{3, 4, 0}), zero, lmAccState{0, 0, 0}), 5.0f, 1e-5f);

  // Clears the sign set by hand above, so the values read below come from the three updates.
  f.reset();
  const lmAccState in[] = {{0, 0, 0}, {0, 0, 0}, {0.2f, -0.2f, 0.1f}};
  // The index tells the score how many samples came before. At index 2 the mean of the earlier two
  // is 0, so 0.2 gives 0.5, -0.2 gives -0.5, and 0.1 lies inside the 0.12 band and gives 0.
  for (unsigned long i = 0; i < 3; ++i) f.updateMotionLeftColumnZ(lm::motionElement(in[i]), i);
  EXPECT_FLOAT_EQ(f.columnZ[0], 0.5f);
  EXPECT_FLOAT_EQ(f.columnZ[1], -0.5f);
  EXPECT_FLOAT_EQ(f.columnZ[2], 0.0f);
}

TEST_F(GaussianTest, ProcessingLimitGrowsWithTheArrays) {
  const struct {
    int arrays;
    int32_t limit;
  } cases[] = {{0, 1}, {4, 1}, {5, 2}, {9, 2}, {10, 3}};
  // The expected limits agree with arrays / 5 + 1 in whole numbers: 4 arrays give 1, 5 give 2, 10
  // give 3. The result is at least 1 even with no arrays, so a budgeted call can still advance.
  for (const auto& tc : cases) {
    auto* c = VeVeza::heapNew<valueGaussianClassifier>();
    nameClasses(*c, 1);
    for (int i = 0; i < tc.arrays; ++i) addArray(*c, wave(3, 0.0f, 1.0f), 0, 1.0f);
    EXPECT_EQ(c->getProcessingLimit(), tc.limit) << tc.arrays;
    VeVeza::heapDelete(c);
  }
}

TEST_F(GaussianTest, ResetSharesConfidenceAmongUnmaskedClassesAndDropsMaskedArrays) {
  auto* c = VeVeza::heapNew<valueGaussianClassifier>();
  nameClasses(*c, 3);
  for (int16_t k = 0; k < 3; ++k) addArray(*c, wave(4, 0.0f, 1.0f), k, 1.0f);
  // The mask is set before the state is allocated, since the starting confidences and dropped
  // arrays depend on it.
  c->maskMotionClass(1);
  auto* s = static_cast<gstate*>(c->allocateState());
  // The slot after the last class, index 3, stands for undetermined and takes a share too: two
  // unmasked classes plus undetermined give 1/3 each.
  EXPECT_FLOAT_EQ(s->classConfidences[0], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(s->classConfidences[1], 0.0f);
  EXPECT_FLOAT_EQ(s->classConfidences[2], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(s->classConfidences[3], 1.0f / 3.0f);
  EXPECT_EQ(s->arrayDropped[1], 1);
  EXPECT_EQ(s->currentClass, lmUndeterminedClass);
  c->freeState(s);
  VeVeza::heapDelete(c);
}

// A state whose columns the test sets: one class, arrays of the given lengths.
struct handState {
  gaussianXMotionClassifier* c;
  gstate* s;
};
// Each pair is an array's length and valid score. Labels are dealt out in turn, so with two
// classes arrays 0 and 1 get labels 0 and 1. The caller frees the result with release.
handState handMade(std::initializer_list<std::pair<uint32_t, float>> arrays, int32_t classes = 1) {
  auto* c = VeVeza::heapNew<valueGaussianClassifier>();
  nameClasses(*c, classes);
  int16_t label = 0;
  for (const auto& a : arrays) {
    addArray(*c, wave(a.first, 0.0f, 1.0f), static_cast<int16_t>(label % classes), a.second);
    ++label;
  }
  return {c, static_cast<gstate*>(c->allocateState())};
}
void release(handState& h) {
  // The state goes back through the classifier that allocated it, so it has to be freed first.
  h.c->freeState(h.s);
  VeVeza::heapDelete(h.c);
}

TEST_F(GaussianTest, ConfidencesOfOneValidArray) {
  // t = 4 samples: the running score is col[3] / (1.414214 t); 0.5 needs col[3] = 2.828428, a ratio of
  // 0.5 to the valid score 1. An array longer than the sample widens the margin by sqrt(n / t).
  struct Case {
    uint32_t n;
    float margin;
  } cases[] = {{4, 0.5f}, {16, 1.0f}, {64, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    handState h = handMade({{c.n, 1.0f}});
    h.s->elementCount = 4;
    h.s->columns[0].assign(c.n, 1.0f);
    h.s->columns[0][3] = 0.5f * 1.414214f * 4.0f;
    // Four samples have been matched, so the best cell is index 3, the cell the score is read
    // from.
    h.s->bestCell[0] = 3;
    h.c->calcClassConfidences(*h.s, -1);
    // The ratio 0.5 times sqrt(n / 4) gives margins 0.5, 1 and 2. They map to d = -5, 0 and 1, and
    // the logistic turns these into about 0.007, 0.5 and 0.731 for undetermined. The two branches
    // meet at margin 1.
    const float d = c.margin > 1.0f ? c.margin - 1.0f : 5.0f * (1.0f - 1.0f / c.margin);
    const float undetermined = 1.0f / (1.0f + std::exp(-d));
    // The new value counts three quarters and the old one a quarter. The old one is 0.5, the
    // starting share of one class and undetermined.
    EXPECT_NEAR(h.s->classConfidences[1], 0.75f * undetermined + 0.25f * 0.5f, 1e-5f);
    EXPECT_NEAR(h.s->classConfidences[0], 0.75f * (1.0f - undetermined) + 0.25f * 0.5f, 1e-5f);
    // Holds for the widest margin too, where class 0 has about 0.33 and undetermined about 0.67:
    // the current class is not simply the largest confidence.
    EXPECT_EQ(h.s->currentClass, 0);
    EXPECT_EQ(h.s->classBestArray[0], 0);
    release(h);
  }
}

TEST_F(GaussianTest, ConfidencesDecayWithoutAValidArray) {
  handState h = handMade({{4, 0.0001f}, {4, 0.0001f}}, 2);
  h.s->elementCount = 4;
  for (auto& col : h.s->columns) col = {5.0f, 5.0f, 5.0f, 5.0f};
  h.s->bestCell = {3, 3};
  // The current class goes from 0.6 to 0.54, the other class from 0.2 to 0.05, and undetermined
  // keeps 0.2. The sum is 0.79, and dividing by it makes the three add up to 1 again.
  h.s->classConfidences = {0.6f, 0.2f, 0.2f};
  h.s->currentClass = 0;
  h.c->calcClassConfidences(*h.s, -1);
  EXPECT_NEAR(h.s->classConfidences[0], 0.54f / 0.79f, 1e-5f);
  EXPECT_NEAR(h.s->classConfidences[1], 0.05f / 0.79f, 1e-5f);
  EXPECT_NEAR(h.s->classConfidences[2], 0.2f / 0.79f, 1e-5f);
  EXPECT_EQ(h.s->currentClass, 0);
  release(h);
}

TEST_F(GaussianTest, ClassTimeFollowsTheCandidates) {
  handState h = handMade({{20, 1000.0f}});
  h.s->elementCount = 1;
  EXPECT_FLOAT_EQ(h.c->getClassTime(*h.s, 0), 0.0f);
  h.s->elementCount = 10;
  for (float& cell : h.s->columns[0]) cell = 1.0f;
  h.s->bestCell[0] = 9;
  // The cells were written by hand, so the flag is set by hand too, as a processed sample may do.
  h.s->confidencesStale = true;
  // Best cell 9 out of a last index of 19 puts the move at 9/19, about 0.47 of the array.
  EXPECT_FLOAT_EQ(h.c->getClassTime(*h.s, 0), 9.0f / 19.0f);
  release(h);
}

TEST_F(GaussianTest, FinalDecisionRejectsOrTakesTheBestArray) {
  const struct {
    bool allowRejection;
    bool anyValid;
    bool allDropped;
    int16_t expected;
  } cases[] = {
      {true, false, false, lmUndeterminedClass},
      {false, false, false, 1},
      {true, true, false, 0},
      {false, false, true, lmUndeterminedClass},
      {true, false, true, lmUndeterminedClass},
  };
  for (const auto& tc : cases) {
    handState h = handMade({{4, tc.anyValid ? 10.0f : 0.1f}, {4, 0.1f}}, 2);
    // With rejection on, a move with no valid array is undetermined; with it off, the best score
    // wins, which is array 1 and so class 1. In the third case array 0 is valid at 10 and wins
    // although array 1 scores lower. With both arrays dropped, neither setting yields a class.
    h.c->allowRejectionByValidScores = tc.allowRejection;
    h.s->elementCount = 4;
    h.s->columns[0] = {1, 1, 1, 8.0f};  // whole-array score about 1.41
    h.s->columns[1] = {1, 1, 1, 4.0f};  // about 0.71: the best, never valid
    if (tc.allDropped) h.s->arrayDropped = {1, 1};
    EXPECT_EQ(h.c->classify(*h.s), tc.expected);
    release(h);
  }
}

TEST_F(GaussianTest, MotionAccuracyFromTheMarginsOfValidArrays) {
  using info = lm::gaussianXMotionAccuracyCalculator::ArrayInfo;
  // The fields are class, diameter, valid score and score. One array gives (1 - 0.5) / 0.8 =
  // 0.625. Two such arrays combine as 1 - 0.375 * 0.375 = 0.859375. A score past its valid score
  // gives 0, and the good array of class 1 does not help class 0. Scale 0 gives full accuracy.
  const struct {
    std::vector<info> arrays;
    float scale;
    float expected;
  } cases[] = {
      {{{0, 0.8f, 1.0f, 0.5f}}, 1.0f, 0.625f},
      {{{0, 0.8f, 1.0f, 0.5f}, {0, 0.8f, 1.0f, 0.5f}}, 1.0f, 0.859375f},
      {{{0, 0.8f, 1.0f, 0.5f}}, 0.0f, 1.0f},
      {{{0, 0.8f, 1.0f, 1.5f}, {1, 0.8f, 1.0f, 0.1f}}, 1.0f, 0.0f},
      // The diameter is held between 0.6 and 1 times the valid score.
      {{{0, 0.1f, 1.0f, 0.5f}}, 1.0f, 0.5f / 0.6f},
  };
  for (const auto& tc : cases) {
    lm::gaussianXMotionAccuracyCalculator calc;
    for (const info& a : tc.arrays) calc.arrays.push_back(a);
    EXPECT_NEAR(calc.calcMotionAccuracy(0, tc.scale), tc.expected, 1e-5f);
  }
}

TEST_F(GaussianTest, SlackScalesTheValidScoresOfItsClass) {
  handState h = handMade({{4, 0.5f}, {4, 0.5f}}, 2);
  // Against the base score 0.5 the factors are 1, 10000, 0.02 and 3.5, so slack does not act
  // linearly. The step from 5000 to 0.01 shows that scaling starts from the base score and not
  // from the last scaled one.
  const struct {
    float slack;
    float scaled;
    float readBack;
  } cases[] = {{1.0f, 0.5f, 1.0f}, {2.0f, 5000.0f, 2.0f}, {0.2f, 0.01f, 0.2f}, {1.5f, 1.75f, 1.5f}};
  for (const auto& tc : cases) {
    h.c->setSlack(0, tc.slack);
    EXPECT_NEAR(h.c->scaledArrayValidScores[0], tc.scaled, 1e-4f);
    EXPECT_NEAR(h.c->getSlack(0), tc.readBack, 1e-5f);
    EXPECT_FLOAT_EQ(h.c->scaledArrayValidScores[1], 0.5f);
  }
  // Values outside the accepted range are ignored, so the 1.5 of the last case stays. Class 2 does
  // not exist here and reads as -10.
  h.c->setSlack(0, 2.5f);
  h.c->setSlack(0, -0.1f);
  EXPECT_NEAR(h.c->getSlack(0), 1.5f, 1e-5f);
  EXPECT_FLOAT_EQ(h.c->getSlack(2), -10.0f);
  release(h);
}

TEST_F(GaussianTest, ScoreOfSingleClassCountsUpToTheThreshold) {
  VeVeza::consoleList<std::pair<float, bool>> list = {{0.1f, true}, {0.2f, false}, {0.3f, true}};
  volatile float score = 0.0f;
  int32_t wrong = 0;
  int32_t correct = 0;
  // Scores 0.1 and 0.2 lie below the threshold 0.25, one correct and one wrong; the entry at 0.3
  // is left out of both counts.
  lm::classificationScoreSingleClass(list, 4, 0.25f, score, wrong, correct);
  EXPECT_EQ(correct, 1);
  EXPECT_EQ(wrong, 1);
  EXPECT_FLOAT_EQ(score, 0.0f);
}

TEST_F(GaussianTest, TuningKeepsAtMostModeUserArraysAndModeZeroClearsThem) {
  auto* c = VeVeza::heapNew<valueGaussianClassifier>();
  nameClasses(*c, 1);
  addArray(*c, wave(6, 0.0f, 1.0f), 0, 50.0f);
  lm::motion* user = motionOf(wave(6, 0.1f, 1.0f));
  // The third call would make three user arrays, but mode 2 allows two, so the total stays at one
  // trained plus two user arrays. The user indices still read 1 and 2, right after the trained
  // array 0.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c->tune(user, 0, 2), 1);
  EXPECT_EQ(c->arrayCount(), 3u);
  EXPECT_EQ(c->nonUserArrayCount, 1);
  ASSERT_EQ(c->userArrays[0].size(), 2u);
  EXPECT_EQ(c->userArrays[0][0], 1);
  EXPECT_EQ(c->userArrays[0][1], 2);
  EXPECT_EQ(c->tune(user, 0, 0), 1);
  EXPECT_EQ(c->arrayCount(), 1u);
  // Class 1 has no name here, so tuning it is refused.
  EXPECT_EQ(c->tune(user, 1, 1), 0);
  VeVeza::heapDelete(user);
  VeVeza::heapDelete(c);
}

TEST_F(GaussianTest, PersistedFormRoundTrips) {
  auto* c = VeVeza::heapNew<fancyGaussianClassifier>();
  nameClasses(*c, 2);
  addArray(*c, wave(7, 0.0f, 1.0f), 0, 0.7f);
  addArray(*c, wave(9, 1.0f, 1.0f), 1, 0.9f);
  // Moves the scaled score of class 1 away from its valid score 0.9, so the comparison below would
  // notice a read that lost the slack.
  c->setSlack(1, 1.5f);
  c->meanClusterDiameter.map[0] = 0.3f;
  c->allowRejectionByValidScores = true;
  const std::vector<uint8_t> buffer = classmaker::serializeClassifier(c);
  ASSERT_FALSE(buffer.empty());
  lmClassifier read = load(buffer);
  auto* back = dynamic_cast<fancyGaussianClassifier*>(read);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->arrayCount(), 2u);
  EXPECT_EQ(back->arrays[0]->classLabel, 0);
  EXPECT_EQ(back->arrays[1]->classLabel, 1);
  EXPECT_EQ(back->arrays[1]->gproc.size(), 9u);
  EXPECT_FLOAT_EQ(back->scaledArrayValidScores[1], c->scaledArrayValidScores[1]);
  EXPECT_FLOAT_EQ(back->meanClusterDiameter.map[0], 0.3f);
  EXPECT_TRUE(back->allowRejectionByValidScores);
  ASSERT_EQ(back->arrayPointTables.size(), 2u);
  // Array 1 has nine samples, and 27 values cover three for each.
  EXPECT_TRUE(std::equal(c->arrayPointTables[1]->data, c->arrayPointTables[1]->data + 27,
                         back->arrayPointTables[1]->data));
  lmDeleteClassifier(read);

  VeVeza::heapDelete(c);
}

TEST_F(GaussianTest, ClassifierFilesThatCannotBeMatchedAreRefused) {
  // Each fault is made in a classifier that is otherwise whole; none is read.
  const struct {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*damage)(fancyGaussianClassifier&);
  } cases[] = {
      {"label past the classes", [](fancyGaussianClassifier& c) { c.arrays[0]->classLabel = 5; }},
      {"negative label", [](fancyGaussianClassifier& c) { c.arrays[1]->classLabel = -1; }},
      {"valid scores short", [](fancyGaussianClassifier& c) { c.arrayValidScores.pop_back(); }},
      {"scaled scores short", [](fancyGaussianClassifier& c) { c.scaledArrayValidScores.pop_back(); }},
      {"empty array", [](fancyGaussianClassifier& c) { c.arrays[0]->gproc.clear(); }},
      {"table of the wrong shape",
       [](fancyGaussianClassifier& c) { c.arrayPointTables[0]->setRowColCount(2, 3); }},
      {"summaries not one per class", [](fancyGaussianClassifier& c) { c.classSummaries.resize(3); }},
      {"user array index out of range",
       [](fancyGaussianClassifier& c) {
         // The list is sized for both classes first; index 7 then points past the two arrays.
         c.userArrays.resize(2);
         c.userArrays[0].push_back(7);
       }},
      {"trained count past the arrays", [](fancyGaussianClassifier& c) { c.nonUserArrayCount = 3; }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    auto* c = VeVeza::heapNew<fancyGaussianClassifier>();
    nameClasses(*c, 2);
    addArray(*c, wave(5, 0.0f, 1.0f), 0, 1.0f);
    addArray(*c, wave(6, 1.0f, 1.0f), 1, 1.0f);
    tc.damage(*c);
    // Writing does not check the classifier, so the refusal comes from the read. The leak check at
    // teardown also shows that a refused read frees what it had built.
    const std::vector<uint8_t> buffer = classmaker::serializeClassifier(c);
    EXPECT_EQ(load(buffer), nullptr);
    VeVeza::heapDelete(c);
  }
}

}  // namespace
