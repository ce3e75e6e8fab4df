// The concrete node features of the feature graph. The alpha-beta segmenter builds the score integrals,
// the maximum index and the relative confidence; the force magnitude, comparison and quiescence nodes are
// registered so that a segmenter read from a classifier file may hold them.
#pragma once

#include <cstdint>

#include "motion/core/lmFeature.h"
#include "motion/persistList.h"

namespace lm {

// |sqrt(x² + y² + z²) − 1|: how far the measured force departs from the 1 g of a remote at rest.
class forceMagnitude : public lmNodeFeature {
  VEVEZA_PERSISTENT_GLUE(forceMagnitude)
 public:
  static const char* getTypeNameStatic() { return "forceMagnitude"; }
  forceMagnitude() = default;
  forceMagnitude(lmFeature* x, lmFeature* y, lmFeature* z) : x(x), y(y), z(z) {}
  void persist(VeVeza::archive& ar) override;
  float computeNode() override;
  bool collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const override;

  lmFeature* x = nullptr;
  lmFeature* y = nullptr;
  lmFeature* z = nullptr;
};

// 1 when x > y, else 0.
class greaterThan : public lmNodeFeature {
  VEVEZA_PERSISTENT_GLUE(greaterThan)
 public:
  static const char* getTypeNameStatic() { return "greaterThan"; }
  greaterThan() = default;
  greaterThan(lmFeature* x, lmFeature* y) : x(x), y(y) {}
  void persist(VeVeza::archive& ar) override;
  float computeNode() override;
  bool collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const override;

  lmFeature* x = nullptr;
  lmFeature* y = nullptr;
};

// The running sum of (1 − score), one term per pass in which it is read.
class invScoreIntegral : public lmNodeFeature {
  VEVEZA_PERSISTENT_GLUE(invScoreIntegral)
 public:
  static const char* getTypeNameStatic() { return "invScoreIntegral"; }
  invScoreIntegral() = default;
  explicit invScoreIntegral(lmFeature* score) : score(score) {}
  void persist(VeVeza::archive& ar) override;
  float computeNode() override;
  void reset() override;
  bool collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const override;

  lmFeature* score = nullptr;
  float integral = 0.0f;
};

// The position of the largest candidate value, the lowest on ties.
template <class T>
class maxIndex : public lmNodeFeature {
  VEVEZA_PERSISTENT_GLUE(maxIndex<T>)
 public:
  static const char* getTypeNameStatic() {
    return VeVeza::registration<maxIndex<T>>::buildName(
        {"maxIndex<", VeVeza::typeTraits<T>::getTypeNameStatic(), ">"});
  }
  maxIndex() = default;
  explicit maxIndex(VeVeza::consoleList<T*> vals) {
    valList.reserve(vals.size());
    for (T* v : vals) valList.push_back(v);
  }
  void persist(VeVeza::archive& ar) override;
  float computeNode() override;
  bool collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const override;

  VeVeza::consolePersistList<T*> valList;
};

extern template class maxIndex<lmFeature>;

// 1 when var stayed below threshold for at least window samples, counted on sampleNum's values.
class quiescence : public lmNodeFeature {
  VEVEZA_PERSISTENT_GLUE(quiescence)
 public:
  static const char* getTypeNameStatic() { return "quiescence"; }
  quiescence() { reset(); }
  quiescence(lmFeature* sampleNum, lmFeature* var, uint32_t window, float threshold)
      : sampleNum(sampleNum), var(var), window(window), threshold(threshold) {
    reset();
  }
  void persist(VeVeza::archive& ar) override;
  float computeNode() override;
  void reset() override;
  bool collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const override;

  lmFeature* sampleNum = nullptr;
  lmFeature* var = nullptr;
  uint32_t window = 0;
  float threshold = 0.0f;
  int32_t lastActiveSample = -1;
  uint32_t sampleCount = 0;
};

// The best class's score scaled by the share of confidence the undetermined class leaves over.
class relativeConfidence : public lmNodeFeature {
  VEVEZA_PERSISTENT_GLUE(relativeConfidence)
 public:
  static const char* getTypeNameStatic() { return "relativeConfidence"; }
  relativeConfidence() = default;
  relativeConfidence(maxIndex<lmFeature>* maxClassIndex, VeVeza::consolePersistList<lmFeature*>* classScores,
                     lmFeature* undeterminedScore)
      : maxClassIndex(maxClassIndex), classScores(classScores), undeterminedScore(undeterminedScore) {}
  void persist(VeVeza::archive& ar) override;
  float computeNode() override;
  bool collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const override;
  void collectLists(VeVeza::consoleList<VeVeza::persistent*>& lists) const override;

  lmFeature* maxClassIndex = nullptr;
  // Belongs to the segmenter that built the graph.
  VeVeza::consolePersistList<lmFeature*>* classScores = nullptr;
  lmFeature* undeterminedScore = nullptr;
};

// A float converted to an index by truncation, -1 when it is not one (NaN, negative, too large): the
// console converted any float; on this host an out-of-range conversion is undefined, so it is refused.
int32_t featureIndex(float value, int32_t limit);
// Truncation toward zero. The console converted any float; beyond int32 the conversion is undefined on
// this host, so such values saturate and NaN gives 0.
int32_t truncateToInt32(float value);

}  // namespace lm
