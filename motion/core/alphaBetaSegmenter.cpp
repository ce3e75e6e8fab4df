/*
 * Cuts a stream of acceleration samples into moves, one sample per update call. Between moves it
 * waits for the magnitude to leave a band around 1. During a move it copies the classifier's
 * scores and class times into the leaves of a feature graph and asks the stop predictor whether
 * the move is over, possibly delaying the stop by some samples. The state field carries the
 * resulting signal for the current sample, and the mip leaf tells whether a move is running. The
 * graph is built from its leaves upward: base features, start threshold, then stop predictor.
 */
#include "motion/core/alphaBetaSegmenter.h"

#include <algorithm>

#include "motion/archive.h"
#include "motion/core/errorEngine.h"
#include "motion/core/motionClassifier.h"

namespace lm {

namespace {

// Every new class node starts with these two values until setParams replaces them.
constexpr float kInitialAlpha = 0.2f;
constexpr float kInitialBeta = 4.0f;

// Sample counters advance with wrapping, as the console's 32-bit words did (overflow is undefined here).
int32_t nextCount(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) + 1u); }

}  // namespace

// Number of idle samples kept in preamble; 0 keeps none.
uint32_t alphaBetaSegmenter::numSamplesBeforeForceThreshold = 0;

alphaBetaSegmenter::alphaBetaSegmenter() {
  for (lmAccState& s : rewindSamples) s = {0.0f, 0.0f, 0.0f};
}

alphaBetaSegmenter::alphaBetaSegmenter(const alphaBetaSegmenter& other)
    : segmenter(other),
      delayEnd(other.delayEnd),
      delayStart(other.delayStart),
      finalClassification(other.finalClassification),
      sampleNum(other.sampleNum),
      moveStartNum(other.moveStartNum),
      wasQuiescent(other.wasQuiescent),
      rewindCount(other.rewindCount) {
  std::copy(std::begin(other.rewindSamples), std::end(other.rewindSamples), std::begin(rewindSamples));
  preamble = other.preamble;
  // The copy builds its own graph instead of sharing nodes with the other segmenter, since each
  // destructor deletes its graph. The thresholds come last because setParams writes into the nodes
  // makeStopPredictor creates. Of the leaf values only the start magnitude is carried over.
  makeBaseFeatures();
  if (other.startMag != nullptr) makeStartPredictor(other.startMag->getVal());
  makeStopPredictor();
  VeVeza::consoleList<alphaBetaParams> params;
  other.getParams(params);
  setParams(params);
}

// The two lists are heap objects of their own beside the features, so they are handed over for
// deletion as well.
alphaBetaSegmenter::~alphaBetaSegmenter() { deleteGraph({alphaBetas, classScores}); }

segmenter* alphaBetaSegmenter::makeCopy() const { return VeVeza::heapNew<alphaBetaSegmenter>(*this); }

lmLeafFeature* alphaBetaSegmenter::newLeaf(const char* label) {
  lmLeafFeature* leaf = VeVeza::heapNew<lmLeafFeature>();
  declareFeature(leaf, label);
  return leaf;
}

void alphaBetaSegmenter::makeBaseFeatures() {
  sn = newLeaf("sample num");
  sn->setVal(0.0f);
  mip = newLeaf("motion in progress");
  quiescenceCount = newLeaf("quiescence count");
  quiescenceCount->setResetVal(0.0f);
  quiescenceCount->setVal(0.0f);
  quiescent = newLeaf("quiescent");
}

// Stores squared limits so that motionStarts needs no square root. For m = 0.5 they are 2.25 and
// 0.25: a magnitude of 1.6 gives 2.56 and starts a move, 1.2 gives 1.44 and does not. Above m = 1
// the lower limit would fall below zero magnitude, so -1 turns that test off, as a sum of squares
// is never negative.
void alphaBetaSegmenter::makeStartPredictor(float m) {
  startMag = newLeaf("start mag");
  startMag->setVal(m);
  startMagSqHigh = (1.0f + m) * (1.0f + m);
  startMagSqLow = m > 1.0f ? -1.0f : (1.0f - m) * (1.0f - m);
}

// Builds each feature after the ones it reads. The per-class nodes are appended to the lists and
// then paired by index, so the lists must be empty on entry. Without a classifier there are no
// classes and the lists stay empty.
void alphaBetaSegmenter::makeStopPredictor() {
  const int32_t n = mc != nullptr ? mc->getClassCount() : 0;
  if (classScores == nullptr) classScores = VeVeza::heapNew<VeVeza::consolePersistList<lmFeature*>>();
  if (alphaBetas == nullptr) alphaBetas = VeVeza::heapNew<VeVeza::consolePersistList<alphaBeta*>>();
  for (int32_t i = 0; i < n; ++i) {
    lmLeafFeature* score = newLeaf(" score");
    score->setResetVal(0.0f);
    classScores->push_back(score);
  }
  undeterminedScore = newLeaf("undetermined score");
  // The maximum gets its own list of the score leaves, made here, so the scores must all be in
  // place before this line. The relative confidence below is given the list object itself.
  maxClassIndex = VeVeza::heapNew<maxIndex<lmFeature>>(VeVeza::consoleList<lmFeature*>(*classScores));
  declareFeature(maxClassIndex, "max class index");
  for (int32_t i = 0; i < n; ++i) moveProgress.push_back(newLeaf(" progress"));
  for (int32_t i = 0; i < n; ++i) {
    invScoreIntegral* integral = VeVeza::heapNew<invScoreIntegral>((*classScores)[i]);
    declareFeature(integral, " inverse score integral");
    invScoreInts.push_back(integral);
  }
  relConf = VeVeza::heapNew<relativeConfidence>(maxClassIndex, classScores, undeterminedScore);
  declareFeature(relConf, "relative confidence");
  countSinceLastSample = newLeaf("count since last sample");
  countSinceLastSample->setResetVal(0.0f);
  countSinceLastSample->setVal(0.0f);
  for (int32_t i = 0; i < n; ++i) {
    alphaBeta* node =
        VeVeza::heapNew<alphaBeta>(kInitialAlpha, kInitialBeta, moveProgress[i], undeterminedScore,
                                   (*classScores)[i], invScoreInts[i], countSinceLastSample);
    declareFeature(node, " a-b");
    alphaBetas->push_back(node);
  }
  stopPredictor = VeVeza::heapNew<alphaBetaStopPredictor>(sn, maxClassIndex, alphaBetas, relConf);
  declareFeature(stopPredictor, "stop pred");
}

void alphaBetaSegmenter::getParams(VeVeza::consoleList<alphaBetaParams>& params) const {
  if (alphaBetas == nullptr) return;
  for (const alphaBeta* node : *alphaBetas)
    params.emplace_back(node->getAlpha(), node->getBeta(), node->getCountThreshold());
}

// Pairs parameters and nodes by position and ignores any surplus. Three entries for five classes
// change the first three nodes and leave the last two as they were.
void alphaBetaSegmenter::setParams(const VeVeza::consoleList<alphaBetaParams>& params) {
  if (alphaBetas == nullptr) return;
  const size_t n = std::min(params.size(), alphaBetas->size());
  for (size_t i = 0; i < n; ++i) {
    (*alphaBetas)[i]->setAlphaBeta(params[i].alpha, params[i].beta);
    (*alphaBetas)[i]->setCountThreshold(params[i].countThreshold);
  }
}

// The mip leaf holds 0 during a move and kFeatureUnset outside one.
bool alphaBetaSegmenter::activeMotion() { return mip != nullptr && mip->getVal() == 0.0f; }

// Both limits belong to the quiet band: a sample exactly on one does not start a move.
bool alphaBetaSegmenter::motionStarts(const lmAccState* s) {
  const float q = s->z * s->z + (s->x * s->x + s->y * s->y);
  return q > startMagSqHigh || q < startMagSqLow;
}

void alphaBetaSegmenter::setStopPredictorLeaves(const lmAccState* /*sample*/, motionClassificationState* cs) {
  if (mc != nullptr && cs != nullptr && classScores != nullptr) {
    const uint32_t n = static_cast<uint32_t>(classScores->size());
    const VeVeza::consoleList<float>* scores = mc->getClassScores(*cs);
    // A classifier that gives fewer scores than classes leaves the leaves as they were.
    if (scores != nullptr && scores->size() > n) {
      for (uint32_t i = 0; i < n; ++i) (*classScores)[i]->setVal((*scores)[i]);
      // The undetermined score follows the class scores: with 3 classes it is entry 3, which is
      // why more than n entries are required above.
      undeterminedScore->setVal((*scores)[n]);
    }
    const uint32_t m = static_cast<uint32_t>(moveProgress.size());
    // The classifier's time for a class serves as that class's progress in the alpha-beta nodes.
    for (uint32_t i = 0; i < m; ++i) moveProgress[i]->setVal(mc->getClassTime(*cs, static_cast<int16_t>(i)));
  }
  if (countSinceLastSample != nullptr)
    countSinceLastSample->setVal(
        static_cast<float>(declaredFilter != nullptr ? declaredFilter->samplesSinceCut : 0));
}

void alphaBetaSegmenter::update(const lmAccState* s, motionClassificationState* cs) {
  // Cleared first, so a start, stop or abort signal is visible for one sample only.
  state = signalNone;
  sampleNum = nextCount(sampleNum);
  if (sn != nullptr) sn->setVal(static_cast<float>(sampleNum));
  // The counter shared by the features must name this sample before any computed feature is read
  // further down.
  lmFeature::counter = sampleNum;
  // Read before the leaf is updated below; together with leftBand it shows that rest ended at
  // exactly this sample.
  wasQuiescent = quiescent != nullptr && quiescent->getVal() == 1.0f;

  const bool outside = motionStarts(s);
  if (quiescenceCount != nullptr && quiescent != nullptr) {
    if (outside) {
      quiescenceCount->setVal(0.0f);
      quiescent->setVal(0.0f);
    } else {
      // Rest is reached only after kQuiescentSamples samples in a row inside the band; a single
      // sample outside starts the count again.
      quiescenceCount->setVal(quiescenceCount->getVal() + 1.0f);
      if (quiescenceCount->getVal() >= kQuiescentSamples) quiescent->setVal(1.0f);
    }
  }
  // A count of 0 means that this very sample was outside the band.
  const bool leftBand = quiescenceCount != nullptr ? quiescenceCount->getVal() == 0.0f : outside;

  if (activeMotion()) {
    setStopPredictorLeaves(s, cs);
    // Leaving rest in the middle of a move may be the start of another one. The samples from here
    // on are kept so that restoreFromRewindPoint can hand them out again.
    if (wasQuiescent && leftBand) {
      setRewindPoint();
      rewindSamples[0] = *s;
      rewindCount = 1;
    } else if (rewindCount > 0) {
      // The buffer is useful only if it holds every sample since the rewind point, so one sample
      // too many drops the whole record.
      if (rewindCount < kRewindCapacity)
        rewindSamples[rewindCount++] = *s;
      else
        rewindCount = 0;
    }
    // While a stop is pending the predictor is not asked again. A delay of 2 becomes 1 on the next
    // sample and stops the move on the one after.
    if (delayEnd >= 0) {
      delayEnd -= 1;
      if (delayEnd == 0) {
        moveStop();
        delayEnd = -1;
      }
    } else if (stopPredictor != nullptr && stopPredictor->getVal() == 1.0f) {
      // Set before the outcome is examined, so an aborted move also carries the class that led at
      // that moment.
      if (maxClassIndex != nullptr)
        finalClassification = static_cast<int16_t>(featureIndex(maxClassIndex->getVal(), INT16_MAX));
      if (stopPredictor->motionAborted()) {
        moveAbort();
      } else {
        clearRewindPoint();
        // Estimates the samples still missing from the leading class's progress. A move begun at
        // sample 100 that ends at sample 160 with progress 0.75 gives 0.25 * 60 = 15 more samples.
        // A result of zero or less stops at once.
        const float p = stopPredictor->getMotionProgress();
        const int64_t length = static_cast<int64_t>(sampleNum) - moveStartNum;
        delayEnd = truncateToInt32((1.0f - p) * static_cast<float>(length));
        if (delayEnd <= 0) {
          moveStop();
          delayEnd = -1;
        }
      }
    }
    return;
  }

  // A move starts on the sample that leaves the band, provided no start delay is running. That
  // sample is not added to preamble.
  if (leftBand && delayStart == 0) {
    moveStart();
    return;
  }
  if (numSamplesBeforeForceThreshold != 0) {
    // Keeps the latest idle samples only: with a limit of 3, the fourth pushes out the first.
    if (preamble.size() >= numSamplesBeforeForceThreshold) preamble.erase(preamble.begin());
    preamble.push_back(*s);
  }
  if (delayStart > 0) delayStart -= 1;
}

// Clears what the features gathered over the previous move, above all the score integrals, before
// the first evaluation of the new one. The stop predictor is first asked on the next sample,
// because update returns right after the start.
void alphaBetaSegmenter::moveStart() {
  finalClassification = lmUndeterminedClass;
  moveStartNum = sampleNum;
  wasQuiescent = false;
  clearRewindPoint();
  if (stopPredictor != nullptr) stopPredictor->reset();
  for (invScoreIntegral* integral : invScoreInts) integral->reset();
  if (alphaBetas != nullptr)
    for (alphaBeta* node : *alphaBetas) node->reset();
  if (maxClassIndex != nullptr) maxClassIndex->reset();
  if (relConf != nullptr) relConf->reset();
  state = signalStart;
  if (mip != nullptr) mip->setVal(0.0f);
}

void alphaBetaSegmenter::moveStop() {
  state = signalStop;
  if (mip != nullptr) mip->setVal(kFeatureUnset);
}

// Leaves the rewind record in place, whereas update calls clearRewindPoint when a move completes,
// so the samples kept since the last rest can still be fetched after an abort.
void alphaBetaSegmenter::moveAbort() {
  state = signalAbort;
  if (mip != nullptr) mip->setVal(kFeatureUnset);
}

float alphaBetaSegmenter::getMotionProgress(motionClassificationState* cs, int16_t classIndex) {
  // During the countdown the progress of the final class comes from sample counts. With a start at
  // 100, sample 160 and 15 left it is 60 / 75 = 0.8; on the next sample it is 61 / 75, since the
  // total stays the same. Other classes still get the classifier's time.
  if (activeMotion() && delayEnd >= 0 && classIndex == finalClassification) {
    const int64_t done = static_cast<int64_t>(sampleNum) - moveStartNum;
    const int64_t total = done + delayEnd;
    return static_cast<float>(done) / static_cast<float>(total);
  }
  if (mc == nullptr || cs == nullptr) return 0.0f;
  return mc->getClassTime(*cs, classIndex);
}

bool alphaBetaSegmenter::restoreFromRewindPoint(VeVeza::consoleList<lmAccState>& samples) {
  if (rewindCount <= 0) return false;
  // Steps the number back so that feeding the returned samples through update again ends at the
  // same count: 200 with 12 kept samples becomes 188. The unsigned subtraction wraps instead of
  // overflowing.
  sampleNum = static_cast<int32_t>(static_cast<uint32_t>(sampleNum) - static_cast<uint32_t>(rewindCount));
  samples.insert(samples.end(), rewindSamples, rewindSamples + rewindCount);
  // The record can be fetched once; a second call returns false.
  rewindCount = 0;
  return true;
}

void alphaBetaSegmenter::reset() {
  segmenter::reset();
  if (mip != nullptr) mip->setVal(kFeatureUnset);
  if (sn != nullptr) sn->setVal(0.0f);
  lmFeature::counter = -1;
  delayStart = 0;
  delayEnd = -1;
  finalClassification = lmUndeterminedClass;
  // The next update raises this to 0, the number of the first sample.
  sampleNum = -1;
  moveStartNum = -1;
  wasQuiescent = false;
  rewindCount = 0;
  preamble.clear();
  if (countSinceLastSample != nullptr) countSinceLastSample->setVal(0.0f);
}

void alphaBetaSegmenter::setVerbose(bool v) {
  segmenter::setVerbose(v);
  if (stopPredictor != nullptr) stopPredictor->setVerbose(v);
}

// Checks that the graph has the shape the build functions give it for n classes. The stop
// predictor's parts must be all present or all absent, because update and the class loops use them
// together.
bool alphaBetaSegmenter::graphFits(int32_t n) const {
  // The base graph and the start threshold are always present in a stored segmenter.
  VeVeza::consoleList<lmFeature*> roots = {startMag, mip, sn, quiescent, quiescenceCount};
  const bool hasStopPredictor = classScores != nullptr || alphaBetas != nullptr || stopPredictor != nullptr;
  if (hasStopPredictor) {
    if (classScores == nullptr || alphaBetas == nullptr || stopPredictor == nullptr ||
        maxClassIndex == nullptr || relConf == nullptr || undeterminedScore == nullptr ||
        countSinceLastSample == nullptr)
      return false;
    const uint32_t count = static_cast<uint32_t>(n);
    // The per-class lists are indexed in parallel, so their lengths must agree.
    if (classScores->size() != count || alphaBetas->size() != count || moveProgress.size() != count ||
        invScoreInts.size() != count || maxClassIndex->valList.size() != count)
      return false;
    for (uint32_t i = 0; i < count; ++i) {
      lmFeature* score = (*classScores)[i];
      // Scores and progress must be leaves because setStopPredictorLeaves writes values into them.
      // The maximum must list the same scores in the same order, or its index would name another
      // class.
      if (score == nullptr || !score->isLeaf() || moveProgress[i] == nullptr || !moveProgress[i]->isLeaf() ||
          maxClassIndex->valList[i] != score)
        return false;
      roots.push_back(score);
      roots.push_back(moveProgress[i]);
      roots.push_back(invScoreInts[i]);
      roots.push_back((*alphaBetas)[i]);
    }
    // The features must point at this segmenter's own lists and maximum; equal copies would not
    // see later changes.
    if (relConf->classScores != classScores || relConf->maxClassIndex != maxClassIndex ||
        stopPredictor->alphaBetas != alphaBetas || stopPredictor->maxClassIndex != maxClassIndex)
      return false;
    roots.insert(roots.end(),
                 {undeterminedScore, maxClassIndex, relConf, countSinceLastSample, stopPredictor});
  } else if (maxClassIndex != nullptr || relConf != nullptr || !moveProgress.empty() ||
             !invScoreInts.empty()) {
    return false;
  }
  // With 3 classes a final classification from -1 to 2 is accepted. The sample numbers and the end
  // delay may be -1, their idle value, but the start delay may not.
  if (finalClassification < -1 || finalClassification >= n || sampleNum < -1 || moveStartNum < -1 ||
      delayEnd < -1 || delayStart < 0)
    return false;
  return graphIsOwned(roots, {classScores, alphaBetas});
}

// Checks against the class count of the classifier that owns the segmenter, which the check after
// reading does not consult.
bool alphaBetaSegmenter::validate(const motionClassifier* owner) {
  if (owner == nullptr || mc != owner) return false;
  return graphFits(owner->getClassCount());
}

// The two lists the destructor deletes are stored as owned pointers, the features as plain ones.
// The rewind buffer has no field here.
void alphaBetaSegmenter::persist(VeVeza::archive& ar) {
  segmenter::persist(ar);
  ar.persistPointer<lmLeafFeature>("startMag", startMag);
  ar.persistPointer<lmLeafFeature>("mip", mip);
  ar.persistOwnedPointer<VeVeza::consolePersistList<lmFeature*>>("classScores", classScores);
  ar.persistPointer<lmLeafFeature>("undeterminedScore", undeterminedScore);
  ar.persistPointer<maxIndex<lmFeature>>("maxClassIndex", maxClassIndex);
  ar.persist<VeVeza::consolePersistList<lmFeature*>>("moveProgress", moveProgress);
  ar.persistPointer<lmLeafFeature>("sn", sn);
  ar.persist<VeVeza::consolePersistList<invScoreIntegral*>>("invScoreInts", invScoreInts);
  ar.persistPointer<lmLeafFeature>("quiescent", quiescent);
  ar.persistPointer<lmLeafFeature>("quiescenceCount", quiescenceCount);
  ar.persistPointer<relativeConfidence>("relConf", relConf);
  ar.persistOwnedPointer<VeVeza::consolePersistList<alphaBeta*>>("alphaBetas", alphaBetas);
  ar.persistPointer<lmLeafFeature>("countSinceLastSample", countSinceLastSample);
  ar.persistPointer<alphaBetaStopPredictor>("stopPredictor", stopPredictor);
  ar.persist<int32_t>("delayEnd", delayEnd);
  ar.persist<int32_t>("delayStart", delayStart);
  ar.persist<int16_t>("finalClassification", finalClassification);
  ar.persist<int32_t>("sampleNum", sampleNum);
  ar.persist<int32_t>("moveStartNum", moveStartNum);
  ar.persist<bool>("wasQuiescent", wasQuiescent);
  // A graph read from data must be whole and its own; failing the pass lets the reader free whatever
  // the data held besides (the console trusted the file).
  if (ar.isReading() && !ar.failed()) {
    // The expected count comes from the data itself, so this proves only that the parts agree with
    // one another; validate compares them with the classifier.
    const int32_t n = classScores != nullptr ? static_cast<int32_t>(classScores->size()) : 0;
    if (!graphFits(n)) ar.fail("segmenter graph is incomplete or not its own");
  }
}

}  // namespace lm
