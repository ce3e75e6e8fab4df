/*
 * Recognises a motion by dynamic time warping: each live sample advances one column of accumulated
 * costs per stored array, and the array with the lowest normalized cost under its own limit names
 * the class. processElement fills the columns held in a state, calcClassConfidences turns them
 * into a running guess when a getter asks, and classifyByScoring gives the final verdict. Tuning
 * replays a user's move through the same path and appends it behind the trained arrays. The
 * arrays, their valid scores, their scaled valid scores and the point tables run in parallel by
 * index, so they must grow and shrink together. A state is sized at its reset.
 */
#include "motion/classify/gaussianClassifier.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "motion/classify/basePart.h"
#include "motion/consoleMsg.h"

namespace lm {

namespace {

constexpr float kFltMax = FLT_MAX;
constexpr uint32_t kMeanClusterDiameterRevision = 39946;

// The console refined a reciprocal-square-root estimate by one Newton step; the host takes the correctly
// rounded root, which that estimate approximates.
inline float rootOf(float x) { return x > 0.0f ? std::sqrt(x) : 0.0f; }

// Reduces a difference to three levels, so a change within delta counts as no movement. Opposite
// directions end up 1.0 apart, a direction and rest 0.5 apart.
inline float signOf(float d) {
  if (d > fancyGaussianScore::delta) return 0.5f;
  if (d < -fancyGaussianScore::delta) return -0.5f;
  return 0.0f;
}

}  // namespace

// Score functions --------------------------------------------------------------------------------------

float scoreByValue::cost(const motionElement& p, const float*, const lmAccState& e) const {
  // Plain distance between the two positions: differences of 1, 2 and 2 cost 3. The table row is
  // ignored, so this score gives the same result with or without point tables.
  const float dx = p.x - e.x;
  const float dy = p.y - e.y;
  const float dz = p.z - e.z;
  return rootOf(dx * dx + dy * dy + dz * dz);
}

void fancyGaussianScore::reset() {
  lastElement = lmAccState{0.0f, 0.0f, 0.0f};
  previousElement = lmAccState{0.0f, 0.0f, 0.0f};
  columnZ[0] = columnZ[1] = columnZ[2] = 0.0f;
  // The marker must differ from 0, or updateMotionLeftColumnZ would take the first sample of a
  // move for one it has already handled.
  lastIndex = 999;
}

// Writes the direction signs of one sample, measured against the two samples before it, to out and
// leaves columnZ alone. The call also shifts the two-sample history, so samples must be passed
// once each and in order, starting from a reset.
void fancyGaussianScore::motionLeftColumnZ(const motionElement& element, unsigned long index, float* out) {
  out[0] = out[1] = out[2] = 0.0f;
  if (index >= lookbackStepSize) {
    out[0] = signOf(element.x - (lastElement.x + previousElement.x) * inverseStepSize);
    out[1] = signOf(element.y - (lastElement.y + previousElement.y) * inverseStepSize);
    out[2] = signOf(element.z - (lastElement.z + previousElement.z) * inverseStepSize);
  }
  if (index != lastIndex) {
    previousElement = lastElement;
    lastElement = element;
    lastIndex = static_cast<uint32_t>(index);
  }
}

// The same signs for the live move, kept in columnZ for cost. processElement calls this once per
// array with an unchanged index; the early return keeps the later calls from shifting the history
// again, which would compare the sample with itself.
void fancyGaussianScore::updateMotionLeftColumnZ(const motionElement& element, unsigned long index) {
  if (index == lastIndex) return;
  columnZ[0] = columnZ[1] = columnZ[2] = 0.0f;
  if (index >= lookbackStepSize) {
    columnZ[0] = signOf(element.x - (lastElement.x + previousElement.x) * inverseStepSize);
    columnZ[1] = signOf(element.y - (lastElement.y + previousElement.y) * inverseStepSize);
    columnZ[2] = signOf(element.z - (lastElement.z + previousElement.z) * inverseStepSize);
  }
  previousElement = lastElement;
  lastElement = element;
  lastIndex = static_cast<uint32_t>(index);
}

// Each axis distance is weighted by weightFactor plus the disagreement in direction on that axis,
// so a distance counts more where the two moves head different ways. The second part adds the
// differences between the axes' disagreements and counts even at equal positions: with gx = 1 and
// gy = gz = 0 it adds 2, while an equal disagreement on all three axes adds nothing.
float fancyGaussianScore::cost(const motionElement& p, const float* q, const lmAccState& e) const {
  const float gx = q[0] - columnZ[0];
  const float gy = q[1] - columnZ[1];
  const float gz = q[2] - columnZ[2];
  const float vx = std::fabs(p.x - e.x);
  const float vy = std::fabs(p.y - e.y);
  const float vz = std::fabs(p.z - e.z);
  const float w = weightFactor;
  return ((w + std::fabs(gz)) * vz + ((w + std::fabs(gx)) * vx + (w + std::fabs(gy)) * vy)) +
         (std::fabs(gy - gz) + (std::fabs(gx - gy) + std::fabs(gx - gz)));
}

// Accuracy ---------------------------------------------------------------------------------------------

float gaussianXMotionAccuracyCalculator::calcMotionAccuracy(int16_t classID, float accuracyScale) const {
  // Gives each matching array of the class a value above 0 and up to 1, then joins the four
  // largest as one minus the product of their remainders. Two values of 0.5 give 0.75, a single
  // value of 1 gives 1, and no matching array gives 0.
  float values[64];
  VeVeza::consoleList<float> more;
  uint32_t count = 0;
  for (const ArrayInfo& a : arrays) {
    if (a.classID != classID || !(a.scaledValidScore > a.score)) continue;
    // The diameter is held between 60 and 100 percent of the valid score. With a valid score of
    // 1.0, a diameter of 0.3 becomes 0.6; at scale 1 and a score of 0.7 the margin is 0.3, half of
    // what is demanded, so the value is 0.5.
    const float x = std::max(std::min(a.meanClusterDiameter, a.scaledValidScore), 0.6f * a.scaledValidScore);
    const float w = x * accuracyScale;
    const float margin = a.scaledValidScore - a.score;
    // A zero (or meaningless negative) scale demands no margin: every valid array counts fully.
    const float v = w > 0.0f ? 1.0f - std::max(0.0f, (w - margin) / w) : 1.0f;
    if (count < 64) {
      values[count++] = v;
    } else {
      more.push_back(v);
    }
  }
  // The overflow list gets entries only after all the fixed places are taken, so min_element has a
  // range to search whenever this loop runs.
  for (float v : more) {
    // Only the four largest values count; keep the smallest of the fixed area replaced.
    float* smallest = std::min_element(values, values + count);
    if (v > *smallest) *smallest = v;
  }
  std::sort(values, values + count, [](float a, float b) { return a > b; });
  float product = 1.0f;
  for (uint32_t i = 0; i < count && i < 4; ++i) product *= 1.0f - values[i];
  return 1.0f - product;
}

// State ------------------------------------------------------------------------------------------------

gaussianXMotionClassificationState::gaussianXMotionClassificationState(const gaussianXMotionClassifier* owner,
                                                                       scoreFunctionBase* score)
    : motionClassificationState(owner), scoreFunction(score) {
  reset();
}

// The score function belongs to the state, whether it was passed to the constructor or made later
// by processElement.
gaussianXMotionClassificationState::~gaussianXMotionClassificationState() {
  VeVeza::heapDelete(scoreFunction);
}

const gaussianXMotionClassifier& gaussianXMotionClassificationState::owner() const {
  return *static_cast<const gaussianXMotionClassifier*>(classifier);
}

// Sizes the state for the classifier's present arrays and classes and starts an empty move. The
// confidence lists have one cell more than there are classes; that last cell, at index cc, holds
// the confidence that the move belongs to no class.
void gaussianXMotionClassificationState::reset() {
  const gaussianXMotionClassifier& c = owner();
  const uint32_t n = c.arrayCount();
  const int32_t classes = c.getClassCount();
  const uint32_t cc = static_cast<uint32_t>(classes);
  elementCount = 0;
  if (scoreFunction != nullptr) scoreFunction->reset();
  arrayDropped.resize(n);
  columns.resize(n);
  classArrayCounts.assign(cc, 0);
  for (uint32_t j = 0; j < n; ++j) {
    const motion* a = c.arrays[j];
    // Old cell values may survive the resize. That does no harm, because the first sample
    // overwrites the whole column and the score methods read no cell while elementCount is 0.
    columns[j].resize(a != nullptr ? a->gproc.size() : 0);
    arrayDropped[j] = 0;
    const int16_t k = a != nullptr ? a->classLabel : lmUndeterminedClass;
    if (k >= 0 && k < classes) ++classArrayCounts[static_cast<uint32_t>(k)];
    // The mask becomes dropped arrays here and is not read again while matching, so a mask changed
    // during a move brings no array back before the next reset.
    if (c.motionClassIsMasked(k)) arrayDropped[j] = 1;
    // An array without processed samples cannot be matched; it takes no part.
    if (a == nullptr || a->gproc.empty()) arrayDropped[j] = 1;
  }
  classConfidences.resize(cc + 1);
  previousConfidences.resize(cc + 1);
  classBestArray.resize(cc + 1);
  classCandidates.resize(cc);
  for (uint32_t k = 0; k < cc; ++k) {
    classCandidates[k].clear();
    classCandidates[k].reserve(static_cast<uint32_t>(classArrayCounts[k]));
  }
  classTimes.resize(cc);
  classTimeStamps.resize(cc);
  candidateProgress.resize(n);
  candidateWeights.resize(n);
  currentClass = lmUndeterminedClass;
  int32_t unmasked = 0;
  for (int32_t k = 0; k < classes; ++k)
    if (!c.motionClassIsMasked(static_cast<int16_t>(k))) ++unmasked;
  // The unmasked classes and the no-class cell start out equal and sum to one: three unmasked
  // classes give 0.25 to each of the four cells.
  const float u = 1.0f / static_cast<float>(1 + unmasked);
  classConfidences[cc] = previousConfidences[cc] = u;
  classBestArray[cc] = -1;
  for (uint32_t k = 0; k < cc; ++k) {
    const float v = c.motionClassIsMasked(static_cast<int16_t>(k)) ? 0.0f : u;
    classConfidences[k] = previousConfidences[k] = v;
    classBestArray[k] = -1;
    classTimes[k] = 0.0f;
    classTimeStamps[k] = 0;
  }
  confidencesStale = false;
  bestCell.resize(n);
}

// Cost of matching the whole live move with the whole array; lower is better. The last cell is
// divided by the diagonal of the two lengths, so long moves compare with short ones, and a squared
// penalty for unequal length is added. For 40 array samples, 30 live samples and a last cell of 10
// this is 10 / 50 + 0.25 * 0.25 = 0.2625.
float gaussianXMotionClassificationState::getCurrentNormalizedGaussianScore(unsigned long j) const {
  const VeVeza::consoleList<float>& col = columns[j];
  const float n = static_cast<float>(col.size());
  const float t = static_cast<float>(elementCount);
  if (col.empty() || elementCount == 0) return (col.empty() && elementCount == 0) ? 0.0f : kFltMax;
  const float c = col.back();
  if (c == kFltMax) return kFltMax;
  const float a = std::min(t, n);
  const float b = std::max(t, n);
  const float r = 1.0f - a / b;
  return c / rootOf(n * n + t * t) + r * r;
}

// Score of an unfinished move. While the move is no longer than the array, it is compared with the
// array's beginning of the same length, since the last cell would charge it for samples that have
// not come yet. Once the move is longer, the formula is that of the full score.
float gaussianXMotionClassificationState::getIncrementalGaussianScores(unsigned long j, int32_t) const {
  const VeVeza::consoleList<float>& col = columns[j];
  if (col.empty() || elementCount == 0) return kFltMax;
  const float n = static_cast<float>(col.size());
  const float t = static_cast<float>(elementCount);
  if (elementCount <= col.size()) {
    const uint32_t i = elementCount - 1;
    const float c = col[i];
    if (c == kFltMax) return kFltMax;
    const int32_t best = bestCell[j];
    if (best == static_cast<int32_t>(i) || best < 0 || static_cast<uint32_t>(best) >= col.size())
      return c / (1.414214f * t);
    // The cheapest cell is mixed in so that a move made faster or slower than the array is not
    // judged by equal pace alone. At 10 samples, a cell of 2.0 and a best cell of 1.0 give 1.65 /
    // 14.14, about 0.117.
    return (0.65f * c + 0.35f * col[static_cast<uint32_t>(best)]) / (1.414214f * t);
  }
  const float c = col.back();
  if (c == kFltMax) return kFltMax;
  const float r = 1.0f - n / t;
  return c / rootOf(n * n + t * t) + r * r;
}

// Classifier -------------------------------------------------------------------------------------------

gaussianXMotionClassifier::gaussianXMotionClassifier() {
  arrays.setOwnsElements(true);
  setIsTunable(true);
}

gaussianXMotionClassifier::~gaussianXMotionClassifier() = default;

// Shared by the plain classifier and the one with tables, which adds its own field after these.
void gaussianXMotionClassifier::persistGaussian(VeVeza::archive& ar) {
  persistBasePart<motionClassifier>(ar, "@motionClassifier", this);
  ar.persist("arrays", arrays);
  ar.persist("arrayValidScores", arrayValidScores);
  ar.persist("scaledArrayValidScores", scaledArrayValidScores);
  ar.persist("classSummaries", classSummaries);
  ar.persist<bool>("allowRejectionByValidScores", allowRejectionByValidScores);
  ar.persist<int32_t>("nonUserArrayCount", nonUserArrayCount);
  ar.persist("userArrays", userArrays);
  // An older archive has no such field, so it must not be asked for when reading one; the map then
  // stays as it was.
  if (ar.isWriting() || ar.getVersion().versionID >= kMeanClusterDiameterRevision)
    ar.persist("meanClusterDiameter", meanClusterDiameter);
  // A motion does not persist its label: the labels travel as one list beside the arrays.
  VeVeza::consolePersistList<int16_t> classIDs;
  if (ar.isWriting()) {
    for (const motion* a : arrays) classIDs.push_back(a != nullptr ? a->classLabel : lmUndeterminedClass);
  }
  ar.persist("classIDs", classIDs);
  if (ar.isReading() && !ar.failed()) {
    // A label list of another length would be read past its end or leave labels over, so the read
    // fails before a label is set.
    if (classIDs.size() != arrays.size()) {
      ar.fail("class ids and arrays differ in number");
      return;
    }
    for (uint32_t j = 0; j < arrays.size(); ++j)
      if (arrays[j] != nullptr) arrays[j]->classLabel = classIDs[j];
  }
}

void gaussianXMotionClassifier::persist(VeVeza::archive& ar) { persistGaussian(ar); }

// Checks what the matching code takes for granted: parallel lists of equal length, arrays that
// have samples, and labels that can index the per-class lists. Class summaries and user arrays may
// be absent altogether; otherwise there must be one entry per class.
bool gaussianXMotionClassifier::isWhole() const {
  if (!isSound()) return false;
  const uint32_t n = arrayCount();
  const int32_t classes = getClassCount();
  if (arrayValidScores.size() != n || scaledArrayValidScores.size() != n) return false;
  for (const motion* a : arrays) {
    if (a == nullptr || a->gproc.empty()) return false;
    if (a->classLabel < 0 || a->classLabel >= classes) return false;
  }
  const uint32_t cc = static_cast<uint32_t>(classes);
  if (!classSummaries.empty() && classSummaries.size() != cc) return false;
  if (!userArrays.empty() && userArrays.size() != cc) return false;
  if (nonUserArrayCount < 0 || static_cast<uint32_t>(nonUserArrayCount) > n) return false;
  // User arrays stand behind the trained ones. With 10 arrays of which 8 are trained, 8 and 9 are
  // the only indexes a user list may hold.
  for (const auto& list : userArrays)
    for (int32_t index : list)
      if (index < nonUserArrayCount || static_cast<uint32_t>(index) >= n) return false;
  return true;
}

// Number of limited steps to allow for one sample. At 30 updates per frame, 100 arrays give 4; an
// exact multiple gets one more than the division, so 60 arrays give 3.
int32_t gaussianXMotionClassifier::getProcessingLimit() const {
  return static_cast<int32_t>(static_cast<float>(arrayCount()) / maxUpdatesPerFrame + 1.0f);
}

// Recomputes the class confidences from the current columns. While scanning, K holds the lowest
// score found per class; afterwards it is turned into confidences that sum to one with the
// no-class cell and are smoothed with the previous ones in P. Classes with an array under its
// limit also get their list of candidates, which getClassTime uses.
void gaussianXMotionClassifier::calcClassConfidences(gstate& s, int32_t option) const {
  const uint32_t cc = static_cast<uint32_t>(getClassCount());
  const int32_t classes = getClassCount();
  VeVeza::consoleList<float>& P = s.previousConfidences;
  VeVeza::consoleList<float>& K = s.classConfidences;
  const int16_t g = s.currentClass;
  for (uint32_t k = 0; k <= cc; ++k) {
    P[k] = K[k];
    K[k] = kFltMax;
    s.classBestArray[k] = -1;
    if (k < cc) s.classCandidates[k].clear();
  }
  s.currentClass = lmUndeterminedClass;
  bool anyArray = false;
  bool anyValid = false;
  float m = 5.0f;
  const float t = static_cast<float>(s.elementCount);
  // A state is sized for the arrays at its reset; arrays added since take no part in its move.
  const uint32_t n = std::min<uint32_t>(arrayCount(), static_cast<uint32_t>(s.columns.size()));
  for (uint32_t j = 0; j < n; ++j) {
    if (s.arrayDropped[j] != 0) continue;
    const int16_t c = arrays[j]->classLabel;
    if (c < 0 || c >= classes) continue;
    const uint32_t ci = static_cast<uint32_t>(c);
    anyArray = true;
    float score = s.getIncrementalGaussianScores(j, option);
    // A score of practically zero is raised, because its reciprocal is taken further down.
    if (std::fabs(score) <= 0.00001f) score = 0.001f;
    // Until a class has a valid array, its closest invalid one is noted as -2 - j, which stays
    // apart from -1 for none: array 0 becomes -2 and array 3 becomes -5.
    if (score < K[ci] && s.classBestArray[ci] < 0) {
      K[ci] = score;
      s.classBestArray[ci] = -2 - static_cast<int32_t>(j);
    }
    const float V = scaledArrayValidScores[j];
    if (score < V) {
      anyValid = true;
      float r = score / V;
      // Scores near their limit are made worse: at half the limit a score of 0.5 becomes about
      // 0.533, and just under the limit it grows by nearly a third.
      const float a = score / (1.0f - 0.25f * r * r);
      // The first valid array must replace an invalid one even at a higher value, because K may
      // hold a lower raw score, including the one just noted for this same array.
      if (a < K[ci] || s.classBestArray[ci] < 0) {
        K[ci] = a;
        s.classBestArray[ci] = static_cast<int32_t>(j);
      }
      s.classCandidates[ci].emplace_back(static_cast<int32_t>(j), a);
      const float nj = static_cast<float>(arrayLength(j));
      // A short beginning matches easily, so its ratio is raised until the move is as long as the
      // array: at 25 of 100 samples it doubles. This can push m above 1 although the score is
      // under its limit.
      if (t < nj) r = r / rootOf(t / nj);
      m = std::min(m, r);
    }
  }
  if (!anyArray) {
    for (uint32_t k = 0; k < cc; ++k) K[k] = 0.0f;
    K[cc] = 1.0f;
    s.confidencesStale = false;
    return;
  }
  // Turns the notes back into plain array indexes. Such a class keeps its closest array for
  // getClassScoreFull, getClassScoreMin and getClassTime, but its score must not enter the
  // confidences.
  for (uint32_t k = 0; k < cc; ++k) {
    if (s.classBestArray[k] < -1) {
      s.classBestArray[k] = -2 - s.classBestArray[k];
      K[k] = kFltMax;
    }
  }
  // With no array under its limit the old confidences fade, the current class slowest. Values of
  // 0.6 for the current class, 0.2 for another and 0.2 for none become 0.54, 0.05 and 0.2, and
  // after division by their sum about 0.68, 0.06 and 0.25.
  if (!anyValid) {
    for (uint32_t k = 0; k < cc; ++k) {
      if (motionClassIsMasked(static_cast<int16_t>(k))) {
        K[k] = 0.0f;
      } else {
        K[k] = P[k] * (static_cast<int32_t>(k) == g ? 0.9f : 0.25f);
      }
    }
    K[cc] = P[cc];
    float sum = 0.0f;
    for (uint32_t k = 0; k <= cc; ++k) sum += K[k];
    if (sum > 0.0f)
      for (uint32_t k = 0; k <= cc; ++k) K[k] /= sum;
  } else {
    // Maps the best ratio to the no-class confidence through a logistic curve: m = 0.5 gives about
    // 0.007, m = 1 gives 0.5 and m = 2 about 0.73. The branch below 1 is steeper, so a good match
    // silences the no-class cell quickly.
    const float d = m > 1.0f ? m - 1.0f : 5.0f * (1.0f - 1.0f / m);
    K[cc] = static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(d))));
    float sum = 0.0f;
    for (uint32_t k = 0; k < cc; ++k) {
      K[k] = K[k] == kFltMax ? 0.0f : 1.0f / K[k];
      sum += K[k];
    }
    // The classes share what the no-class cell leaves, in proportion to the reciprocals of their
    // scores. The sum is above zero here because at least one class has a valid array.
    for (uint32_t k = 0; k < cc; ++k) K[k] = K[k] * (1.0f - K[cc]) / sum;
    for (uint32_t k = 0; k <= cc; ++k) K[k] = 0.75f * K[k] + 0.25f * P[k];
  }
  int16_t best = lmUndeterminedClass;
  float bestValue = 0.0f;
  // The no-class cell does not compete, so a class can be the current guess even while no class is
  // the likelier answer. On equal values the lower class id wins.
  for (uint32_t k = 0; k < cc; ++k) {
    if (K[k] > bestValue) {
      best = static_cast<int16_t>(k);
      bestValue = K[k];
    }
  }
  s.currentClass = bestValue <= 0.00001f ? lmUndeterminedClass : best;
  s.confidencesStale = false;
}

// The confidences are computed at most once per finished sample, by whichever getter asks first.
// processElement marks them stale only while intermediate results are switched on; otherwise the
// guess stays as reset left it.
int16_t gaussianXMotionClassifier::getBestGuessSoFarClassification(state& st, int32_t option) const {
  gstate& s = static_cast<gstate&>(st);
  if (s.confidencesStale) calcClassConfidences(s, option);
  return s.currentClass;
}

const VeVeza::consoleList<float>* gaussianXMotionClassifier::getClassScores(state& st) const {
  gstate& s = static_cast<gstate&>(st);
  if (s.confidencesStale) calcClassConfidences(s, -1);
  return &s.classConfidences;
}

float gaussianXMotionClassifier::getClassScore(state& st, int16_t c) const {
  gstate& s = static_cast<gstate&>(st);
  if (s.confidencesStale) calcClassConfidences(s, -1);
  const int32_t classes = getClassCount();
  if (c == lmUndeterminedClass) return s.classConfidences[static_cast<uint32_t>(classes)];
  // Another id outside the classes has no confidence.
  if (c < 0 || c >= classes) return 0.0f;
  return s.classConfidences[static_cast<uint32_t>(c)];
}

// Rates the class by the last cell of its best array, that is by the match with the array's full
// length. The result is 1 at no cost and 0 from the valid score upward, so a pruned cell gives 0
// as well.
float gaussianXMotionClassifier::getClassScoreFull(state& st, int16_t c) const {
  gstate& s = static_cast<gstate&>(st);
  if (s.confidencesStale) calcClassConfidences(s, -1);
  if (c < 0 || c >= getClassCount()) return 0.0f;
  const int32_t a = s.classBestArray[static_cast<uint32_t>(c)];
  if (a < 0) return 0.0f;
  const float V = scaledArrayValidScores[static_cast<uint32_t>(a)];
  const VeVeza::consoleList<float>& col = s.columns[static_cast<uint32_t>(a)];
  if (!(V > 0.0f) || col.empty()) return 0.0f;
  return std::max(0.0f, 1.0f - col.back() / V);
}

// Rates the class by the cheapest cell of its best array's column, that is by the beginning of the
// array that fits the move best so far. If that beginning has 30 samples, the move 40 and the cell
// holds 5, the score is 5 / 50 + 0.25 * 0.25 = 0.1625. The length penalty applies only when the
// move is longer than the matched part.
float gaussianXMotionClassifier::getClassScoreMin(state& st, int16_t c) const {
  gstate& s = static_cast<gstate&>(st);
  if (s.confidencesStale) calcClassConfidences(s, -1);
  if (c < 0 || c >= getClassCount()) return 0.0f;
  const int32_t a = s.classBestArray[static_cast<uint32_t>(c)];
  if (a < 0) return 0.0f;
  const uint32_t ai = static_cast<uint32_t>(a);
  const float V = scaledArrayValidScores[ai];
  if (!(V > 0.0f)) return 0.0f;
  const VeVeza::consoleList<float>& col = s.columns[ai];
  const uint32_t p = static_cast<uint32_t>(s.bestCell[ai]) + 1;
  const float t = static_cast<float>(s.elementCount);
  float score = kFltMax;
  if (p != 0 && s.elementCount != 0 && p <= col.size() && col[p - 1] != kFltMax) {
    const float pf = static_cast<float>(p);
    score = col[p - 1] / rootOf(pf * pf + t * t);
    if (t > pf) {
      const float r = 1.0f - pf / t;
      score += r * r;
    }
  }
  return std::max(0.0f, 1.0f - score / V);
}

// Estimates how far the move has come through the class's gesture, from 0 to 1. The value is kept
// together with the sample count it was computed for, so repeated calls for the same sample do not
// smooth it twice.
float gaussianXMotionClassifier::getClassTime(state& st, int16_t c) const {
  gstate& s = static_cast<gstate&>(st);
  if (c < 0 || c >= getClassCount()) return 0.0f;
  const uint32_t ci = static_cast<uint32_t>(c);
  const uint32_t t = s.elementCount;
  if (t <= 1) {
    s.classTimes[ci] = 0.0f;
    s.classTimeStamps[ci] = static_cast<int32_t>(t);
    return 0.0f;
  }
  if (s.confidencesStale) calcClassConfidences(s, -1);
  if (s.classTimeStamps[ci] == static_cast<int32_t>(t)) return s.classTimes[ci];
  const float tf = static_cast<float>(t);
  const auto& candidates = s.classCandidates[ci];
  // With no valid candidate the estimate follows the closest array and only rises. An old value of
  // 0.4 at 20 of 40 samples becomes 0.85 * 0.5 + 0.15 * 0.4 = 0.485. Without any array the last
  // value stands.
  if (candidates.empty()) {
    const int32_t a = s.classBestArray[ci];
    if (a < 0) return s.classTimes[ci];
    const float n = static_cast<float>(arrayLength(static_cast<uint32_t>(a)));
    const float D = tf < n ? tf / n : 1.0f;
    s.classTimeStamps[ci] = static_cast<int32_t>(t);
    if (s.classTimes[ci] >= D) return s.classTimes[ci];
    s.classTimes[ci] = 0.85f * D + 0.15f * s.classTimes[ci];
    return s.classTimes[ci];
  }
  float sum = 0.0f;
  const uint32_t count = static_cast<uint32_t>(candidates.size());
  for (uint32_t i = 0; i < count; ++i) {
    const float n = static_cast<float>(arrayLength(static_cast<uint32_t>(candidates[i].first)));
    // At least two live samples have come by now, so an array longer than the move has three or
    // more and the divisor is not zero.
    s.candidateProgress[i] = tf < n ? (tf - 1.0f) / (n - 1.0f) : 1.0f;
    sum += candidates[i].second;
  }
  float total = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    // A single candidate would get 1 - 1 = 0 as its weight, and the division by the total below
    // would fail. With several, the lower score weighs more: 0.1 and 0.3 give 0.5625 and 0.0625,
    // or shares of 0.9 and 0.1.
    if (std::fabs(sum) <= 0.00001f || count == 1) {
      s.candidateWeights[i] = 1.0f;
    } else {
      const float r = 1.0f - candidates[i].second / sum;
      s.candidateWeights[i] = r * r;
    }
    total += s.candidateWeights[i];
  }
  float time = 0.0f;
  for (uint32_t i = 0; i < count; ++i) time += s.candidateProgress[i] * (s.candidateWeights[i] / total);
  s.classTimes[ci] = std::min(1.0f, time);
  s.classTimeStamps[ci] = static_cast<int32_t>(t);
  return s.classTimes[ci];
}

// Looks for two winners at once: the closest array of all and the closest one under its own limit,
// which goes first. An array scoring 0.3 with a limit of 0.4 therefore beats one scoring 0.2 with
// a limit of 0.15. With allArrays false only the trained arrays are asked, so tuneTest is not
// swayed by arrays the user added earlier.
int16_t gaussianXMotionClassifier::classifyByScoring(gstate& s, bool allArrays) const {
  float best = kFltMax;
  int32_t bestArray = -1;
  float bestValid = kFltMax;
  int32_t bestValidArray = -1;
  gaussianXMotionAccuracyCalculator* calculator = nullptr;
  if (getCalcMotionAccuracy()) {
    calculator = VeVeza::heapNew<gaussianXMotionAccuracyCalculator>();
    // The state may still hold the calculator of an earlier call; it is freed before the new one
    // takes its place.
    VeVeza::heapDelete(s.accuracyCalculator);
    s.accuracyCalculator = calculator;
  }
  const uint32_t considered =
      allArrays ? arrayCount()
                : std::min(arrayCount(), static_cast<uint32_t>(std::max(0, nonUserArrayCount)));
  const uint32_t sized = std::min(considered, static_cast<uint32_t>(s.columns.size()));
  for (uint32_t j = 0; j < sized; ++j) {
    if (s.arrayDropped[j] != 0) continue;
    const float score = s.getCurrentNormalizedGaussianScore(j);
    if (score < best) {
      best = score;
      bestArray = static_cast<int32_t>(j);
    }
    if (score < bestValid && score < scaledArrayValidScores[j]) {
      bestValid = score;
      bestValidArray = static_cast<int32_t>(j);
    }
    if (calculator != nullptr) {
      const int16_t c = arrays[j]->classLabel;
      const auto found = meanClusterDiameter.map.find(c);
      // Classifiers from older data carry no diameters: the array's own valid score stands in.
      const float diameter =
          found != meanClusterDiameter.map.end() ? found->second : scaledArrayValidScores[j];
      calculator->arrays.push_back({c, diameter, scaledArrayValidScores[j], score});
    }
  }
  // Keeps the outcome in the classifier itself, so the next call, a tuning test included,
  // overwrites it.
  lastValidArray = bestValidArray;
  lastValidScore = bestValid;
  lastElementCount = s.elementCount;
  if (bestValidArray >= 0) return arrays[static_cast<uint32_t>(bestValidArray)]->classLabel;
  // The closest array decides without being under its limit only when rejection is switched off.
  if (!allowRejectionByValidScores && bestArray >= 0)
    return arrays[static_cast<uint32_t>(bestArray)]->classLabel;
  return lmUndeterminedClass;
}

int16_t gaussianXMotionClassifier::classify(state& s) const {
  return classifyByScoring(static_cast<gstate&>(s), true);
}

// Training ---------------------------------------------------------------------------------------------

float slackToScaleFactor(float slack) {
  // Turns a slack from 0 to 2 into a factor for the valid scores; -1 reports a slack out of range.
  // Slack 0.2 gives 0.02, 0.5 gives 0.5, 1.5 gives 3.5, and 2 gives 10000, a limit so wide that it
  // hardly rejects anything.
  if (slack < 0.0f || slack > 2.0f) return -1.0f;
  float f = slack <= 1.0f ? slack : 1.0f + 10.0f * (slack - 1.0f) * (slack - 1.0f);
  if (std::fabs(slack - 2.0f) <= 0.00001f) f = 10000.0f;
  if (f < 0.25f) f *= 0.1f;
  return f;
}

// Appends a copy of m to the parallel lists; the caller keeps m. The array is counted as trained,
// and trained arrays must come before user arrays, so add them before any tuning.
bool gaussianXMotionClassifier::addArray(const motion& m, int16_t classID, float validScore,
                                         float scaleFactor, int32_t arrayInfo, int32_t classInfo) {
  // An array without processed samples could never be matched.
  if (m.gproc.empty()) return false;
  motion* copy = VeVeza::heapNew<motion>(m, false);
  if (copy == nullptr) return false;
  copy->classLabel = classID;
  arrays.push_back(copy);
  arrayValidScores.push_back(validScore);
  scaledArrayValidScores.push_back(scaleFactor * validScore);
  ++nonUserArrayCount;
  arrayInfos.push_back(arrayInfo);
  classInfos.push_back(classInfo);
  buildTable(*copy);
  return true;
}

// Removes the array from the parallel lists and drops its table. The indexes in userArrays are not
// touched here: a caller that deletes an array must shift them itself, as addUserArray does.
void gaussianXMotionClassifier::deleteArray(int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= arrayCount()) return;
  if (index < nonUserArrayCount) --nonUserArrayCount;
  const uint32_t i = static_cast<uint32_t>(index);
  VeVeza::heapDelete(arrays[i]);
  arrays.erase(arrays.begin() + index);
  arrayValidScores.erase(arrayValidScores.begin() + index);
  scaledArrayValidScores.erase(scaledArrayValidScores.begin() + index);
  // The archive does not carry arrayInfos, so after a read this list can be shorter than the
  // arrays.
  if (i < arrayInfos.size()) arrayInfos.erase(arrayInfos.begin() + index);
  dropTable(index);
}

void gaussianXMotionClassifier::setSlack(int16_t classID, float slack) {
  const float f = slackToScaleFactor(slack);
  if (f < 0.0f) return;
  // Scales from the unscaled scores, so setting slack 0.5 twice still halves them only once.
  for (uint32_t j = 0; j < arrayCount(); ++j)
    if (arrays[j]->classLabel == classID) scaledArrayValidScores[j] = f * arrayValidScores[j];
}

float gaussianXMotionClassifier::getScaleFactor(int16_t classID) const {
  if (classID < 0 || !validateClassID(classID)) return -1.0f;
  // The first array of the class can speak for the rest because setSlack gives all of them the
  // same factor. A valid score of 0 is answered before the division.
  for (uint32_t j = 0; j < arrayCount(); ++j) {
    if (arrays[j]->classLabel != classID) continue;
    if (arrayValidScores[j] <= 0.0f) return 0.0f;
    return scaledArrayValidScores[j] / arrayValidScores[j];
  }
  VEVEZA_WARN("Invalid class ID.");
  return -1.0f;
}

// Inverse of slackToScaleFactor: 0.02 gives 0.2, 0.5 gives 0.5, 3.5 gives 1.5 and 10000 gives 2.
// The two functions must be changed together.
float gaussianXMotionClassifier::calculateInverseSlack(float f) const {
  if (f <= 1.0f) return f >= 0.25f ? f : 10.0f * f;
  if (std::fabs(f - 10000.0f) <= 0.1f) return 2.0f;
  return static_cast<float>(1.0 + std::sqrt((static_cast<double>(f) - 1.0) / 10.0));
}

float gaussianXMotionClassifier::getSlack(int16_t classID) const {
  return calculateInverseSlack(getScaleFactor(classID));
}

// Mode 0 removes the user's arrays of the class without looking at m. A higher mode adds m, if it
// passes the test, and is also the largest number of user arrays the class may then have.
int32_t gaussianXMotionClassifier::tune(const motion* m, int16_t classID, uint32_t mode) {
  if (!getIsTunable()) {
    VEVEZA_WARN("This classifier is not tunable.");
    return 0;
  }
  if (classID < 0 || !validateClassID(classID)) return 0;
  float validScore = -1.0f;
  if (mode != 0 && !tuneTest(m, classID, mode, validScore, false)) return 0;
  addUserArray(m, classID, validScore, mode);
  return 1;
}

// Replays the move without pruning and accepts it when the trained arrays classify it as classID.
// Failing that, one trained array of the class close enough is sufficient. On success validScore
// receives the limit for the new array.
bool gaussianXMotionClassifier::tuneTest(const motion* m, int16_t classID, uint32_t mode, float& validScore,
                                         bool useTuneScores) const {
  if (!getIsTunable() || classID < 0 || !validateClassID(classID)) return false;
  if (mode == 0) return true;
  if (m == nullptr) return false;
  VeVeza::consoleList<uint8_t> savedMask;
  // The test runs with an empty mask, so masked classes compete too. Any return added between this
  // swap and the one at the end would lose the caller's mask.
  savedMask.swap(moveMask);
  moveMask.clear();
  bool accepted = false;
  state* st = allocateState();
  if (st != nullptr) {
    gstate& s = static_cast<gstate&>(*st);
    for (const motionElement& e : m->gproc) processElement(&s, e, true);
    accepted = classifyByScoring(s, false) == classID;
    const uint32_t trained = std::min(arrayCount(), static_cast<uint32_t>(std::max(0, nonUserArrayCount)));
    for (uint32_t j = 0; j < trained && !accepted; ++j) {
      if (arrays[j]->classLabel != classID) continue;
      // Taking the smaller limit keeps a generous slack from widening this second chance.
      if (s.getCurrentNormalizedGaussianScore(j) <= std::min(scaledArrayValidScores[j], arrayValidScores[j]))
        accepted = true;
    }
    if (accepted) {
      if (useTuneScores) {
        validScore = getTuneScores(s, classID);
      } else {
        VeVeza::consoleList<float> scores;
        for (uint32_t j = 0; j < trained; ++j)
          if (arrays[j]->classLabel == classID) scores.push_back(arrayValidScores[j]);
        std::sort(scores.begin(), scores.end());
        // A class without trained arrays has no median: the tuned array gets no valid score of its own.
        validScore = scores.empty() ? 0.0f : scores[scores.size() / 2];
      }
    }
    freeState(st);
  }
  moveMask.swap(savedMask);
  return accepted;
}

void gaussianXMotionClassifier::addUserArray(const motion* m, int32_t classID, float validScore,
                                             uint32_t mode) {
  if (mode != 0 && m == nullptr) return;
  if (classID < 0 || classID >= getClassCount()) return;
  userArrays.resize(static_cast<uint32_t>(getClassCount()));
  // Leaves room for one new array: mode 3 keeps the two newest and adds a third, mode 1 replaces
  // the present one and mode 0 keeps none.
  const uint32_t keep = mode > 0 ? mode - 1 : 0;
  auto& list = userArrays[static_cast<uint32_t>(classID)];
  // The oldest array goes first. Each deletion moves the arrays behind it down by one, so the
  // lists of all classes must follow: after array 9 is deleted, index 12 becomes 11.
  while (list.size() > keep) {
    const int32_t i = list.front();
    deleteArray(i);
    list.erase(list.begin());
    for (auto& other : userArrays)
      for (int32_t& index : other)
        if (index > i) --index;
  }
  if (mode == 0) return;
  // The copy carries the processed samples only.
  motion& source = const_cast<motion&>(*m);
  motionData raw;
  VeVeza::consolePersistList<int32_t> map;
  // The raw samples and the map are moved out of the source while addArray copies it and are moved
  // back afterwards, whether or not the copy succeeded. The caller's motion is thus changed for a
  // moment despite the const, so nothing else may read it meanwhile.
  std::swap(static_cast<VeVeza::consoleList<motionElement>&>(raw),
            static_cast<VeVeza::consoleList<motionElement>&>(source.graw));
  std::swap(static_cast<VeVeza::consoleList<int32_t>&>(map),
            static_cast<VeVeza::consoleList<int32_t>&>(source.proc2RawMap));
  if (addArray(source, static_cast<int16_t>(classID), validScore,
               getScaleFactor(static_cast<int16_t>(classID)), -1, -1)) {
    // addArray counted the copy as trained; taking that back makes the last array a user array,
    // which matches the index stored next.
    --nonUserArrayCount;
    list.push_back(static_cast<int32_t>(arrayCount()) - 1);
  }
  std::swap(static_cast<VeVeza::consoleList<motionElement>&>(raw),
            static_cast<VeVeza::consoleList<motionElement>&>(source.graw));
  std::swap(static_cast<VeVeza::consoleList<int32_t>&>(map),
            static_cast<VeVeza::consoleList<int32_t>&>(source.proc2RawMap));
}

// Rates a threshold by the entries at or below it, as 100 * (correct - wrong) / denominator: 8
// correct and 2 wrong over 15 give 40. The list must be sorted by rising score, since the loop
// stops at the first entry above the threshold. Both counters are added to, so the caller sets
// them to zero first.
void classificationScoreSingleClass(const VeVeza::consoleList<std::pair<float, bool>>& list,
                                    int32_t denominator, float threshold, volatile float& score,
                                    int32_t& wrong, int32_t& correct) {
  for (const auto& entry : list) {
    if (!(entry.first <= threshold)) break;
    if (entry.second) {
      ++correct;
    } else {
      ++wrong;
    }
  }
  score = 100.0f * static_cast<float>(correct - wrong) / static_cast<float>(denominator);
}

// Finds a valid score for a new array by ranking the stored arrays by their distance to the move
// and picking the threshold that best separates the class from the others. If no threshold
// qualifies, the result is 0.
float gaussianXMotionClassifier::getTuneScores(gstate& s, int16_t classID) const {
  VeVeza::consoleList<std::pair<float, bool>> list;
  int32_t k = 0;
  for (uint32_t j = 0; j < arrayCount(); ++j) {
    const bool of = arrays[j]->classLabel == classID;
    if (of) ++k;
    list.emplace_back(s.getCurrentNormalizedGaussianScore(j), of);
  }
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Tolerated number of wrong entries, about a ninth of the class's arrays rounded up: 12 arrays
  // give 2, and the denominator below is then 15.
  const int32_t w = static_cast<int32_t>(std::ceil(0.10000002f * static_cast<float>(k) / 0.9f));
  const float minRatio = 1.0f / static_cast<float>(std::max(1, getClassCount()));
  float bestScore = -1.0f;
  float best = 0.0f;
  for (uint32_t i = 0; i < list.size(); ++i) {
    // Thresholds lie halfway between neighbouring scores, so a small change in one score does not
    // move an entry across. The first lies below the lowest score.
    const float threshold = i == 0 ? list[0].first * 0.5f : (list[i - 1].first + list[i].first) * 0.5f;
    volatile float score = 0.0f;
    int32_t wrong = 0;
    int32_t correct = 0;
    classificationScoreSingleClass(list, w + 1 + k, threshold, score, wrong, correct);
    const float ratio =
        correct > 0 ? static_cast<float>(correct) / static_cast<float>(correct + wrong) : 0.0f;
    // The share of correct entries must at least equal one part in the number of classes. At equal
    // scores the lower threshold stays.
    if (score > bestScore && ratio >= minRatio) {
      bestScore = score;
      best = threshold;
    }
    // Raising the threshold can only add wrong entries, so no later one would do better on that
    // count.
    if (wrong > w + 1) break;
  }
  return best;
}

// Scores b against a by making a the classifier's only array for the time of the call and running
// the normal matching. Although const, the method changes the classifier meanwhile, so it must not
// overlap with other use, and both swaps must be undone before it returns.
float gaussianXMotionClassifier::calcGaussianScores(const motion& a, const motion& b) const {
  if (a.gproc.empty() || b.gproc.empty()) return kFltMax;
  auto& self = const_cast<gaussianXMotionClassifier&>(*this);
  VeVeza::consoleList<motion*> one;
  one.push_back(const_cast<motion*>(&a));
  std::swap(static_cast<VeVeza::consoleList<motion*>&>(self.arrays), one);
  swapInTable(&a);
  float result = kFltMax;
  // The state pool's states are sized for the classifier's own arrays; this one is made and dropped here.
  state* st = newState();
  if (st != nullptr) {
    gstate& s = static_cast<gstate&>(*st);
    // Pruning must stay off: the valid scores are not swapped, so a pruning limit would come from
    // the classifier's own first array.
    for (const motionElement& e : b.gproc) processElement(&s, e, true);
    result = s.getCurrentNormalizedGaussianScore(0);
    VeVeza::heapDelete(st);
  }
  swapInTable(nullptr);
  std::swap(static_cast<VeVeza::consoleList<motion*>&>(self.arrays), one);
  return result;
}

// With tables ------------------------------------------------------------------------------------------

void gaussianXWithTablesMotionClassifier::persist(VeVeza::archive& ar) {
  persistGaussian(ar);
  ar.persist("arrayPointTables", arrayPointTables);
}

bool gaussianXWithTablesMotionClassifier::isWhole() const {
  if (!gaussianXMotionClassifier::isWhole()) return false;
  // processElement reads three floats for each array sample straight from the table, so a table of
  // another shape would be read out of bounds.
  if (arrayPointTables.size() != arrayCount()) return false;
  for (uint32_t j = 0; j < arrayCount(); ++j) {
    const VeVeza::matrixDynamic<float>* table = arrayPointTables[j];
    if (table == nullptr || table->cols != 3 || static_cast<uint32_t>(table->rows) != arrayLength(j) ||
        table->data == nullptr)
      return false;
  }
  return true;
}

// Fills one row per sample with the same direction signs that the live move gets, so that cost
// compares like with like. The score function must be freshly reset, because its history carries
// over from row to row.
void gaussianXWithTablesMotionClassifier::calcTableInfo(const motion& m,
                                                        const gaussianXMotionClassificationState& s,
                                                        VeVeza::matrixDynamic<float>& table) const {
  const int32_t n = static_cast<int32_t>(m.gproc.size());
  table.setRowColCount(n, 3);
  table.set(0.0f);
  if (table.data == nullptr || s.scoreFunction == nullptr) return;
  for (int32_t i = 0; i < n; ++i)
    s.scoreFunction->motionLeftColumnZ(m.gproc[static_cast<uint32_t>(i)], static_cast<unsigned long>(i),
                                       table.data + 3 * i);
}

void gaussianXWithTablesMotionClassifier::addTableInfo(const motion& m) {
  state* st = newState();
  auto* table = VeVeza::heapNew<VeVeza::matrixDynamic<float>>();
  if (st != nullptr && table != nullptr) {
    st->reset();
    calcTableInfo(m, static_cast<gstate&>(*st), *table);
  }
  VeVeza::heapDelete(st);
  // The entry is appended even if the table could not be filled, to keep the tables in step with
  // the arrays.
  arrayPointTables.push_back(table);
}

void gaussianXWithTablesMotionClassifier::dropTable(int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= arrayPointTables.size()) return;
  VeVeza::heapDelete(arrayPointTables[static_cast<uint32_t>(index)]);
  arrayPointTables.erase(arrayPointTables.begin() + index);
}

// Calls come in pairs: one with a motion puts a one-entry table list in place, and one with null
// brings the real tables back. A second call with a motion in between would clear the list that
// holds the real tables. The temporary entry points to a member, not to the heap, so no table may
// be dropped while it is in place.
void gaussianXWithTablesMotionClassifier::swapInTable(const motion* m) const {
  auto& tables = const_cast<VeVeza::consolePersistList<VeVeza::matrixDynamic<float>*>&>(arrayPointTables);
  if (m != nullptr) {
    state* st = newState();
    if (st != nullptr) {
      st->reset();
      calcTableInfo(*m, static_cast<gstate&>(*st), workTable);
    }
    VeVeza::heapDelete(st);
    workTables.clear();
    workTables.push_back(&workTable);
  }
  std::swap(static_cast<VeVeza::consoleList<VeVeza::matrixDynamic<float>*>&>(tables),
            static_cast<VeVeza::consoleList<VeVeza::matrixDynamic<float>*>&>(workTables));
}

// The two kinds --------------------------------------------------------------------------------------

template <class Score>
motionClassifier::state* gaussianXMotionClassifierImpl<Score>::newState() const {
  // The new state takes over the score function. Its kind must be Score, since processElement
  // casts it to that without a check.
  return VeVeza::heapNew<gaussianXMotionClassificationState>(this, VeVeza::heapNew<Score>());
}

// Advances the column of every array still taking part by one live sample. The work may be spread
// over calls: progress is the next array and budget the number of arrays still allowed. Until the
// result is true, the caller passes the same sample again with progress unchanged.
template <class Score>
bool gaussianXMotionClassifierImpl<Score>::processElement(state* sp, const motionElement& e,
                                                          int32_t& progress, int32_t& budget,
                                                          bool noPruning) const {
  if (sp == nullptr) return true;
  gstate& s = *static_cast<gstate*>(sp);
  // Taken before the loop counts budget down. A budget of 0 on entry means no limit, so a caller
  // working in steps must refill it before the next call.
  const bool unlimited = budget <= 0;
  // In limited use the confidences owed from the last sample take up a whole call of their own,
  // which spreads the load.
  if (s.confidencesStale && !unlimited) {
    calcClassConfidences(s, -1);
    budget = 0;
    return false;
  }
  if (s.scoreFunction == nullptr) s.scoreFunction = VeVeza::heapNew<Score>();
  if (s.scoreFunction == nullptr) return true;
  Score& sf = *static_cast<Score*>(s.scoreFunction);
  // States are sized for the arrays at their reset; a classifier changed since is matched no further.
  const int32_t n = static_cast<int32_t>(std::min<size_t>(arrayCount(), s.columns.size()));
  const uint32_t t = s.elementCount;
  const lmAccState& live = e.sample();
  if (progress < 0) progress = 0;
  while ((budget > 0 || unlimited) && progress < n) {
    const uint32_t j = static_cast<uint32_t>(progress);
    if (s.arrayDropped[j] != 0) {
      // A dropped array costs no budget, so the steps are spent on arrays that can still match.
      ++progress;
      continue;
    }
    const motionData& samples = arrays[j]->gproc;
    VeVeza::consoleList<float>& column = s.columns[j];
    const uint32_t len = static_cast<uint32_t>(std::min(samples.size(), column.size()));
    // The limit applies to accumulated cost, so it grows with the array's length: a scaled valid
    // score of 0.2 and 50 samples give 16.5.
    const float T = noPruning ? 0.0f : 1.65f * scaledArrayValidScores[j] * static_cast<float>(len);
    sf.updateMotionLeftColumnZ(e, t);
    const float* table = pointTable(j);
    static const float zeros[3] = {0.0f, 0.0f, 0.0f};
    auto q = [&](uint32_t k) { return table != nullptr ? table + 3 * k : zeros; };
    float* col = column.data();
    // On the first sample there is no earlier column, so each cell can only be reached from the
    // one above and the costs simply add up.
    if (t == 0) {
      float acc = sf.cost(samples[0], q(0), live);
      col[0] = acc;
      for (uint32_t k = 1; k < len; ++k) {
        acc = acc + sf.cost(samples[k], q(k), live);
        col[k] = acc;
      }
      s.bestCell[j] = 0;
    } else {
      // The column is updated in place. Each cell adds its cost to the cheapest of three: its own
      // old value, the old value one row up and the new value one row up. With 4, 3 and 5 and a
      // cost of 0.5 the cell becomes 3.5. oldLeft keeps the old value one row up, which has been
      // overwritten by the time it is needed.
      float oldLeft = col[0];
      col[0] = oldLeft + sf.cost(samples[0], q(0), live);
      float best = col[0];
      int32_t bestK = 0;
      const bool prune = T > 0.0f;
      for (uint32_t k = 1; k < len; ++k) {
        const float old = col[k];
        float m = old;
        if (oldLeft < m) m = oldLeft;
        if (col[k - 1] < m) m = col[k - 1];
        oldLeft = old;
        if (prune && m > T) {
          col[k] = kFltMax;
        } else {
          col[k] = m + sf.cost(samples[k], q(k), live);
          if (col[k] < best) {
            best = col[k];
            bestK = static_cast<int32_t>(k);
          }
        }
      }
      s.bestCell[j] = bestK;
      // Once even the cheapest cell is over the limit, the array is out until the next reset. Its
      // last cell is set to the maximum so that the scores report no match.
      if (!noPruning && best > T) {
        col[len - 1] = kFltMax;
        s.arrayDropped[j] = 1;
      }
    }
    --budget;
    ++progress;
  }
  if (progress >= n) {
    // The sample counts only after all arrays have seen it. Until then t stays the same, by which
    // updateMotionLeftColumnZ knows a repeated sample.
    ++s.elementCount;
    if (getDoIntermediate()) s.confidencesStale = true;
    return true;
  }
  return false;
}

// The template members are defined in this file, so each score function used elsewhere needs its
// instantiation here.
template class gaussianXMotionClassifierImpl<fancyGaussianScore>;
template class gaussianXMotionClassifierImpl<scoreByValue>;

}  // namespace lm
