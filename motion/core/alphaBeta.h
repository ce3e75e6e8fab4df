// The stop prediction of the alpha-beta segmenter: one alphaBeta node per class tests that class's
// progress, score and accumulated misfit; the stop predictor first chooses the class the move belongs to
// and then waits for that class to finish, or answers that every class failed.
#pragma once

#include <cstdint>

#include "motion/core/lmFeature.h"
#include "motion/persistList.h"

namespace lm {

class alphaBeta : public lmNodeFeature {
  VEVEZA_PERSISTENT_GLUE(alphaBeta)
 public:
  static const char* getTypeNameStatic() { return "alphaBeta"; }
  alphaBeta();
  alphaBeta(float alpha, float beta, lmFeature* motionProgress, lmFeature* undeterminedScore,
            lmFeature* classScore, lmFeature* invScoreInt, lmFeature* countSinceLastSample);
  void persist(VeVeza::archive& ar) override;
  void reset() override;
  float computeNode() override;
  bool collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const override;

  void setAlphaBeta(float a, float b) {
    alpha = a;
    beta = b;
  }
  void setCountThreshold(float t) { countThreshold = t; }
  float getAlpha() const { return alpha; }
  float getBeta() const { return beta; }
  float getCountThreshold() const { return countThreshold; }
  float getMotionProgress() { return motionProgress->getVal(); }
  bool motionCompleted() const { return completed; }
  bool motionAborted() const { return aborted; }

  float alpha;
  float beta;
  lmFeature* motionProgress = nullptr;
  lmFeature* undeterminedScore = nullptr;
  lmFeature* classScore = nullptr;
  lmFeature* invScoreInt = nullptr;
  lmFeature* countSinceLastSample = nullptr;
  float countThreshold = kFeatureUnset;
  float lastProgress = kFeatureUnset;
  float lastInvScoreInt = kFeatureUnset;
  bool aborted = false;
  bool completed = false;
  bool integralExceeded = false;
};

class alphaBetaStopPredictor : public lmNodeFeature {
  VEVEZA_PERSISTENT_GLUE(alphaBetaStopPredictor)
 public:
  static const char* getTypeNameStatic() { return "alphaBetaStopPredictor"; }
  alphaBetaStopPredictor() { reset(); }
  alphaBetaStopPredictor(lmFeature* sampleNum, lmFeature* maxClassIndex,
                         VeVeza::consolePersistList<alphaBeta*>* alphaBetas, lmFeature* relConf);
  void persist(VeVeza::archive& ar) override;
  void reset() override;
  // 1 when the move is over (completed or aborted), else 0.
  float computeNode() override;
  bool collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const override;
  void collectLists(VeVeza::consoleList<VeVeza::persistent*>& lists) const override;

  bool motionAborted() const { return aborted && !completed; }
  bool motionCompleted() const { return completed; }
  // The maximum class index truncated; -1 when it names no alpha-beta node.
  int32_t getMaxClassIndex();
  float getMotionProgress();
  void setVerbose(bool v) { verbose = v; }
  int32_t getFinalClass() const { return finalClass; }

  lmFeature* sampleNum = nullptr;
  lmFeature* maxClassIndex = nullptr;
  // The segmenter's list, one node per class; not owned.
  VeVeza::consolePersistList<alphaBeta*>* alphaBetas = nullptr;
  lmFeature* relConf = nullptr;
  int32_t moveStartSample = -1;
  bool completed = false;
  bool aborted = false;
  int32_t finalClass = -1;
  int32_t earlyGuess = -1;
  bool verbose = false;

 private:
  bool completionStep();
  int32_t sampleNumber();
};

}  // namespace lm
