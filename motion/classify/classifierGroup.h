// Classifier groups: a motion classifier made of other motion classifiers. The one concrete group is the
// pair of gaussian classifiers, which judges moves with its first member alone; the second member only
// gives a user's move a second chance when tuning. To streams and the flat interface a pair is an
// ordinary classifier.
#pragma once

#include <cstdint>

#include "motion/classify/gaussianClassifier.h"

namespace lm {

class motionClassifierGroup : public motionClassifier {
  VEVEZA_PERSISTENT_GLUE(motionClassifierGroup)
 public:
  static const char* getTypeNameStatic() { return "motionClassifierGroup"; }
  motionClassifierGroup() { classifiers.setOwnsElements(true); }
  ~motionClassifierGroup() override;
  void persist(VeVeza::archive& ar) override;

  bool getIsTunable() const override;
  void setIsTunable(bool tunable) override;
  void setSlack(int16_t classId, float slack) override;
  int32_t getAllocatedGCStatesCount() const override;
  virtual int32_t getControllerType() const;
  virtual void setControllerType(int32_t type);
  // Puts c into member place index (growing the list with null entries); the group owns c from then on.
  virtual void setAndAdopt(motionClassifier* c, uint32_t index);

  VeVeza::consolePersistList<motionClassifier*> classifiers;
};

class gaussianXMotionClassifierPair : public motionClassifierGroup {
  VEVEZA_PERSISTENT_GLUE(gaussianXMotionClassifierPair)
 public:
  static const char* getTypeNameStatic() { return "gaussianXMotionClassifierPair"; }
  gaussianXMotionClassifierPair();
  void persist(VeVeza::archive& ar) override;

  gaussianXMotionClassifier* member(uint32_t index) const;
  // True when a pair read from data is whole: a first member, and every member a whole gaussian
  // classifier.
  bool isWhole() const;

  state* allocateState() const override { return first()->allocateState(); }
  void freeState(state* s) const override { first()->freeState(s); }
  bool processElement(state* s, const motionElement& e, int32_t& progress, int32_t& budget,
                      bool noPruning) const override {
    return first()->processElement(s, e, progress, budget, noPruning);
  }
  bool processElement(state* s, const motionElement& e, bool noPruning) const override {
    return first()->processElement(s, e, noPruning);
  }
  int16_t classify(state& s) const override { return first()->classify(s); }
  int16_t getBestGuessSoFarClassification(state& s, int32_t option) const override {
    return first()->getBestGuessSoFarClassification(s, option);
  }
  float getClassScore(state& s, int16_t c) const override { return first()->getClassScore(s, c); }
  const VeVeza::consoleList<float>* getClassScores(state& s) const override {
    return first()->getClassScores(s);
  }
  float getClassScoreFull(state& s, int16_t c) const override { return first()->getClassScoreFull(s, c); }
  float getClassScoreMin(state& s, int16_t c) const override { return first()->getClassScoreMin(s, c); }
  float getClassTime(state& s, int16_t c) const override { return first()->getClassTime(s, c); }
  int32_t tune(const motion* m, int16_t classId, uint32_t mode) override;
  float getSlack(int16_t classId) const override { return first()->getSlack(classId); }
  int32_t getProcessingLimit() const override { return first()->getProcessingLimit(); }
  bool motionClassIsMasked(int16_t classId) const override { return first()->motionClassIsMasked(classId); }
  void maskMotionClass(int16_t classId) const override { first()->maskMotionClass(classId); }
  void resetMoveMask() const override { first()->resetMoveMask(); }
  void setDoIntermediate(bool v) const override { first()->setDoIntermediate(v); }
  bool getDoIntermediate() const override { return first()->getDoIntermediate(); }
  bool getCalcMotionAccuracy() const override { return first()->getCalcMotionAccuracy(); }
  void setCalcMotionAccuracy(bool v) override { first()->setCalcMotionAccuracy(v); }
  state* newState() const override { return first()->newState(); }
  const VeVeza::consoleList<uint8_t>& getMoveMask() const override { return first()->getMoveMask(); }
  void setMoveMask(const VeVeza::consoleList<uint8_t>& mask) const override { first()->setMoveMask(mask); }
  int32_t getMoveMaskSize() const override { return first()->getMoveMaskSize(); }

 private:
  // A pair in use always has a first member (the reader refuses one without).
  motionClassifier* first() const { return classifiers[0]; }
};

// The segmenter of a gaussian classifier, or of a pair's first member; null for any other classifier.
segmenter* getBaseSegmenterFromClassifier(const motionClassifier* c);

}  // namespace lm
