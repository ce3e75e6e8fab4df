// The segmenter of every trained classifier. A move starts at the first sample whose acceleration
// magnitude leaves a band around 1 g; it ends when the stop predictor, watching the classifier's running
// class scores and progress, says the move is complete (held open for the part of the move still expected)
// or hopeless. The samples after the last return from stillness inside a move are kept, so that a move
// abandoned without a verdict can be replayed from there.
#pragma once

#include <cstdint>

#include "motion/core/alphaBeta.h"
#include "motion/core/features.h"
#include "motion/core/segmenter.h"

namespace lm {

// One class's stop parameters as they pass between segmenters.
struct alphaBetaParams {
  alphaBetaParams() = default;
  alphaBetaParams(float alpha, float beta, float countThreshold)
      : alpha(alpha), beta(beta), countThreshold(countThreshold) {}
  // A copy carries the three thresholds; its list starts empty and its flag true.
  alphaBetaParams(const alphaBetaParams& other)
      : alpha(other.alpha), beta(other.beta), countThreshold(other.countThreshold) {}
  alphaBetaParams& operator=(const alphaBetaParams& other) {
    alpha = other.alpha;
    beta = other.beta;
    countThreshold = other.countThreshold;
    list.clear();
    flag = true;
    return *this;
  }

  float alpha = 0.0f;
  float beta = 0.0f;
  float countThreshold = 0.0f;
  VeVeza::consoleList<uint32_t> list;
  bool flag = true;
};

class alphaBetaSegmenter : public segmenter {
  VEVEZA_PERSISTENT_GLUE(alphaBetaSegmenter)
 public:
  static const char* getTypeNameStatic() { return "alphaBetaSegmenter"; }
  static constexpr int32_t kRewindCapacity = 100;
  static constexpr float kQuiescentSamples = 20.0f;

  alphaBetaSegmenter();
  alphaBetaSegmenter(const alphaBetaSegmenter& other);
  ~alphaBetaSegmenter() override;
  void persist(VeVeza::archive& ar) override;

  segmenter* makeCopy() const override;
  bool activeMotion() override;
  bool motionStarts(const lmAccState* sample) override;
  void update(const lmAccState* sample, motionClassificationState* classificationState) override;
  void moveStart() override;
  void moveStop() override;
  float getMotionProgress(motionClassificationState* classificationState, int16_t classIndex) override;
  int16_t getFinalClassification() override { return finalClassification; }
  void setRewindPoint() override { rewindCount = 0; }
  void clearRewindPoint() override { rewindCount = 0; }
  bool restoreFromRewindPoint(VeVeza::consoleList<lmAccState>& samples) override;
  void reset() override;
  void setVerbose(bool v) override;
  void print() const override {}
  bool validate(const motionClassifier* owner) override;
  virtual void moveAbort();

  void makeBaseFeatures();
  void makeStartPredictor(float m);
  // Needs the classifier: one score, progress, integral and alpha-beta node per class.
  void makeStopPredictor();
  void getParams(VeVeza::consoleList<alphaBetaParams>& params) const;
  void setParams(const VeVeza::consoleList<alphaBetaParams>& params);
  void setStopPredictorLeaves(const lmAccState* sample, motionClassificationState* classificationState);

  // When not 0, an idle segmenter keeps that many of the latest samples as its preamble. Nothing in the
  // system changes it.
  static uint32_t numSamplesBeforeForceThreshold;

  int32_t delayEnd = -1;
  int32_t delayStart = 0;
  int16_t finalClassification = lmUndeterminedClass;
  int32_t sampleNum = -1;
  int32_t moveStartNum = -1;
  bool wasQuiescent = false;
  lmAccState rewindSamples[kRewindCapacity];
  int32_t rewindCount = 0;

  lmLeafFeature* startMag = nullptr;
  lmLeafFeature* mip = nullptr;
  VeVeza::consolePersistList<lmFeature*>* classScores = nullptr;
  lmLeafFeature* undeterminedScore = nullptr;
  maxIndex<lmFeature>* maxClassIndex = nullptr;
  VeVeza::consolePersistList<lmFeature*> moveProgress;
  lmLeafFeature* sn = nullptr;
  VeVeza::consolePersistList<invScoreIntegral*> invScoreInts;
  lmLeafFeature* quiescent = nullptr;
  lmLeafFeature* quiescenceCount = nullptr;
  relativeConfidence* relConf = nullptr;
  VeVeza::consolePersistList<alphaBeta*>* alphaBetas = nullptr;
  lmLeafFeature* countSinceLastSample = nullptr;
  alphaBetaStopPredictor* stopPredictor = nullptr;

  float startMagSqHigh = kFeatureUnset;
  float startMagSqLow = kFeatureUnset;

 private:
  lmLeafFeature* newLeaf(const char* label);
  bool graphFits(int32_t classCount) const;
};

}  // namespace lm
