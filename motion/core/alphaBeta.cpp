/*
 * Decides when a move in progress is over and which class it belongs to. The predictor evaluates
 * the class nodes, which refreshes their completed and aborted flags, and then reads those flags.
 * It works in two phases: first it looks for a confident class whose node has completed, then it
 * follows that one node until its progress is nearly full or it aborts. If every node aborts
 * before a class is chosen, the move is aborted. Both node types carry state from sample to
 * sample, so they must be reset at the start of each move.
 */
#include "motion/core/alphaBeta.h"

#include "motion/archive.h"
#include "motion/consoleMsg.h"
#include "motion/core/features.h"

namespace lm {

namespace {

constexpr float kUndeterminedLimit = 0.8f;  // a class completes only below this undetermined score
constexpr float kMinClassScore = 0.01f;     // a class whose score drops below this fails
constexpr float kChoiceConfidence = 0.9f;   // relative confidence needed to choose a class
constexpr float kFinishedProgress = 0.98f;  // progress at which a chosen class's move is over
constexpr int32_t kEarlyGuessSamples = 50;

}  // namespace

alphaBeta::alphaBeta() : alpha(kFeatureUnset), beta(kFeatureUnset) {}

alphaBeta::alphaBeta(float alpha, float beta, lmFeature* motionProgress, lmFeature* undeterminedScore,
                     lmFeature* classScore, lmFeature* invScoreInt, lmFeature* countSinceLastSample)
    : alpha(alpha),
      beta(beta),
      motionProgress(motionProgress),
      undeterminedScore(undeterminedScore),
      classScore(classScore),
      invScoreInt(invScoreInt),
      countSinceLastSample(countSinceLastSample) {}

// Stores the thresholds and the input links only; the flags and last values of the running move
// have no field here.
void alphaBeta::persist(VeVeza::archive& ar) {
  lmFeature::persist(ar);
  ar.persist<float>("alpha", alpha);
  ar.persist<float>("beta", beta);
  ar.persistPointer<lmFeature>("motionProgress", motionProgress);
  ar.persistPointer<lmFeature>("undeterminedScore", undeterminedScore);
  ar.persistPointer<lmFeature>("classScore", classScore);
  ar.persistPointer<lmFeature>("invScoreInt", invScoreInt);
  ar.persistPointer<lmFeature>("countSinceLastSample", countSinceLastSample);
  ar.persist<float>("countThreshold", countThreshold);
}

void alphaBeta::reset() {
  lmNodeFeature::reset();
  aborted = false;
  lastProgress = kFeatureUnset;
  lastInvScoreInt = kFeatureUnset;
  integralExceeded = false;
}

float alphaBeta::computeNode() {
  // Once the integral has reached beta the node stays aborted until reset, and its inputs are no
  // longer read.
  if (integralExceeded) return 1.0f;
  lastProgress = motionProgress->getVal();
  // The first computation of a move takes the integral as 0 without reading it.
  if (lastInvScoreInt == kFeatureUnset)
    lastInvScoreInt = 0.0f;
  else
    lastInvScoreInt = invScoreInt->getVal();
  // Recomputed on each evaluation, so it can turn false again. With alpha 0.2, a progress of 0.25
  // and an undetermined score of 0.5 complete the class; an undetermined score of 0.8 does not.
  completed =
      lastProgress >= 0.0f && undeterminedScore->getVal() < kUndeterminedLimit && lastProgress >= alpha;
  // The first two failures are judged afresh each time and can be withdrawn, while reaching beta
  // is final for the move. A node can be completed and aborted at once, since the two flags are
  // set independently.
  if (classScore->getVal() < kMinClassScore) {
    aborted = true;
  } else if (countSinceLastSample->getVal() > countThreshold) {
    aborted = true;
  } else if (lastInvScoreInt >= beta) {
    aborted = true;
    integralExceeded = true;
  } else {
    aborted = false;
  }
  return completed || aborted ? 1.0f : 0.0f;
}

bool alphaBeta::collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const {
  inputs.push_back(motionProgress);
  inputs.push_back(undeterminedScore);
  inputs.push_back(classScore);
  inputs.push_back(invScoreInt);
  inputs.push_back(countSinceLastSample);
  return true;
}

alphaBetaStopPredictor::alphaBetaStopPredictor(lmFeature* sampleNum, lmFeature* maxClassIndex,
                                               VeVeza::consolePersistList<alphaBeta*>* alphaBetas,
                                               lmFeature* relConf)
    : sampleNum(sampleNum), maxClassIndex(maxClassIndex), alphaBetas(alphaBetas), relConf(relConf) {
  reset();
}

void alphaBetaStopPredictor::persist(VeVeza::archive& ar) {
  lmFeature::persist(ar);
  ar.persistPointer<lmFeature>("maxClassIndex", maxClassIndex);
  ar.persistPointer<VeVeza::consolePersistList<alphaBeta*>>("alphaBetas", alphaBetas);
  ar.persistPointer<lmFeature>("sampleNum", sampleNum);
  ar.persistPointer<lmFeature>("relConf", relConf);
}

// A start sample of -1 makes the next computeNode take its own sample number as the start of the
// move.
void alphaBetaStopPredictor::reset() {
  lmNodeFeature::reset();
  moveStartSample = -1;
  completed = false;
  aborted = false;
  finalClass = -1;
  earlyGuess = -1;
}

int32_t alphaBetaStopPredictor::sampleNumber() {
  const int32_t n = featureIndex(sampleNum->getVal(), INT32_MAX);
  return n < 0 ? -1 : n;
}

int32_t alphaBetaStopPredictor::getMaxClassIndex() {
  return featureIndex(maxClassIndex->getVal(), static_cast<int32_t>(alphaBetas->size()));
}

// Follows the class that scores highest now, which need not be finalClass; 0 when there is none.
float alphaBetaStopPredictor::getMotionProgress() {
  const int32_t k = getMaxClassIndex();
  return k < 0 ? 0.0f : (*alphaBetas)[k]->getMotionProgress();
}

// Returns true only when a class chosen by an earlier call has finished. The call that chooses the
// class still returns false, so a move completes one evaluation after the choice at the earliest.
bool alphaBetaStopPredictor::completionStep() {
  if (finalClass != -1) {
    alphaBeta* chosen = (*alphaBetas)[finalClass];
    return chosen->getMotionProgress() > kFinishedProgress || chosen->motionAborted();
  }
  const int32_t k = getMaxClassIndex();
  // The early guess is recorded and traced but has no part in the choice below. With a start at
  // sample 10 it is made at sample 60 at the latest if a class leads by then. The 64-bit
  // difference cannot overflow.
  if (earlyGuess == -1 && (relConf->getVal() >= kChoiceConfidence ||
                           static_cast<int64_t>(sampleNumber()) - moveStartSample >= kEarlyGuessSamples)) {
    earlyGuess = k;
    if (verbose) VeVeza::ikPrintF("\tEarly guess is class %d at sample %d\n", k, sampleNumber());
  }
  // The leading class must have completed on its own node and also lead with enough relative
  // confidence.
  if (k >= 0 && (*alphaBetas)[k]->motionCompleted() && relConf->getVal() >= kChoiceConfidence) {
    finalClass = k;
    if (verbose) VeVeza::ikPrintF("\tChose final move %d\n", k);
  }
  return false;
}

float alphaBetaStopPredictor::computeNode() {
  if (moveStartSample == -1) moveStartSample = sampleNumber();
  // Before the choice each node is evaluated so that the flags read below are current; afterwards
  // only the chosen one matters.
  if (finalClass == -1) {
    for (alphaBeta* node : *alphaBetas) node->getVal();
  } else {
    (*alphaBetas)[finalClass]->getVal();
  }
  const bool wasCompleted = completed;
  // Completion is kept until reset, so the answer stays 1 however the inputs move afterwards.
  if (!completed) {
    completed = completionStep();
    bool allAborted = true;
    for (alphaBeta* node : *alphaBetas) allAborted = allAborted && node->motionAborted();
    // After a class is chosen its failure counts as completion, not as an abort. With no nodes at
    // all allAborted stays true, and the move aborts at the first evaluation.
    aborted = finalClass == -1 && allAborted;
  }
  if (verbose) {
    if (completed && !wasCompleted) {
      if (aborted)
        VeVeza::ikPrintF("Completed (max class = %d) (Also would have said to abort)\n", getMaxClassIndex());
      else
        VeVeza::ikPrintF("Completed (max class = %d)\n", getMaxClassIndex());
    } else if (!completed && aborted) {
      VeVeza::ikPrintF("Aborted (max class = %d)\n", getMaxClassIndex());
    }
  }
  return aborted || completed ? 1.0f : 0.0f;
}

bool alphaBetaStopPredictor::collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const {
  inputs.push_back(sampleNum);
  inputs.push_back(maxClassIndex);
  inputs.push_back(relConf);
  // A missing list is answered with false, after the three single inputs have been added.
  if (alphaBetas == nullptr) return false;
  for (alphaBeta* node : *alphaBetas) inputs.push_back(node);
  return true;
}

void alphaBetaStopPredictor::collectLists(VeVeza::consoleList<VeVeza::persistent*>& lists) const {
  if (alphaBetas != nullptr) lists.push_back(alphaBetas);
}

}  // namespace lm
