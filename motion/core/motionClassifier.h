// The classifier interface shared by every classifier that judges moves: class label names, a move mask,
// the pool of classification states, the motion-accuracy switch, the controller type, tunability,
// metadata and an optional base segmenter. Streams and the flat interface see classifiers only here.
#pragma once

#include <cstdint>

#include "motion/core/motion.h"
#include "motion/persistList.h"

namespace lm {

class motionClassifier;
class segmenter;

// The class label names in class-id order.
class nameMap : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(nameMap)
 public:
  static const char* getTypeNameStatic() { return "nameMap"; }
  void persist(VeVeza::archive& ar) override;
  // The name of a class, null for an id outside the classes.
  const char* getName(int16_t id) const;
  int32_t size() const { return static_cast<int32_t>(names.size()); }

  VeVeza::consolePersistList<VeVeza::string> names;
};

// What a classification leaves for judging how well a class was made; each classifier kind derives its own.
class motionAccuracyCalculator {
 public:
  virtual ~motionAccuracyCalculator() = default;
};

// The per-move working state of a classifier.
class motionClassificationState {
 public:
  motionClassificationState() = default;
  explicit motionClassificationState(const motionClassifier* owner) : classifier(owner) {}
  motionClassificationState(const motionClassificationState&) = delete;
  motionClassificationState& operator=(const motionClassificationState&) = delete;
  virtual ~motionClassificationState();
  virtual void reset() {}

  int16_t id = -1;
  const motionClassifier* classifier = nullptr;
  // Left by classify when the classifier computes motion accuracy; the stream takes it over.
  motionAccuracyCalculator* accuracyCalculator = nullptr;
};

class motionClassifier : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(motionClassifier)
 public:
  static const char* getTypeNameStatic() { return "motionClassifier"; }
  using state = motionClassificationState;

  motionClassifier();
  motionClassifier(const motionClassifier&) = delete;
  motionClassifier& operator=(const motionClassifier&) = delete;
  ~motionClassifier() override;
  void persist(VeVeza::archive& ar) override;

  // A reset state: the last freed one when there is one, else a new one from newState().
  virtual state* allocateState() const;
  virtual void freeState(state* s) const;
  virtual bool processElement(state* s, const motionElement& element, int32_t& progress, int32_t& budget,
                              bool noPruning) const;
  virtual bool processElement(state* s, const motionElement& element, bool noPruning) const;
  virtual int16_t classify(state& s) const;
  virtual int16_t getBestGuessSoFarClassification(state& s, int32_t option) const;
  virtual float getClassScore(state& s, int16_t classId) const;
  // The class scores followed by the undetermined score; null when the classifier has none.
  virtual const VeVeza::consoleList<float>* getClassScores(state& s) const;
  virtual float getClassScoreFull(state& s, int16_t classId) const;
  virtual float getClassScoreMin(state& s, int16_t classId) const;
  virtual float getClassTime(state& s, int16_t classId) const;
  virtual bool getIsTunable() const { return isTunable; }
  virtual void setIsTunable(bool tunable) { isTunable = tunable; }
  virtual int32_t tune(const motion* m, int16_t classId, uint32_t option);
  virtual void setSlack(int16_t classId, float slack);
  virtual float getSlack(int16_t classId) const;
  virtual int32_t getProcessingLimit() const;
  virtual int16_t classifyMotion(const motion& m) const;
  virtual bool motionClassIsMasked(int16_t classId) const;
  virtual void maskMotionClass(int16_t classId) const;
  virtual void resetMoveMask() const { moveMask.clear(); }
  virtual void setDoIntermediate(bool v) const { doIntermediate = v; }
  virtual bool getDoIntermediate() const { return doIntermediate || baseSeg != nullptr; }
  virtual int32_t getAllocatedGCStatesCount() const;
  virtual bool getCalcMotionAccuracy() const { return calcMotionAccuracy; }
  virtual void setCalcMotionAccuracy(bool v) { calcMotionAccuracy = v; }
  virtual state* newState() const;
  virtual const VeVeza::consoleList<uint8_t>& getMoveMask() const { return moveMask; }
  virtual void setMoveMask(const VeVeza::consoleList<uint8_t>& mask) const;
  virtual int32_t getMoveMaskSize() const { return static_cast<int32_t>(moveMask.size()); }

  // True when a classifier is whole: its classes named, its segmenter built for them and for this
  // classifier. The console trusted the file; here reading a classifier that is not whole fails.
  bool isSound() const;
  // False with a warning for a class id not below the class count; a negative one is a fatal error.
  bool validateClassID(int16_t classId) const;
  int32_t getClassCount() const { return labelNames != nullptr ? labelNames->size() : 0; }
  segmenter* getBaseSegmenter() const { return baseSeg; }
  // Takes over seg (freeing the one held before) and declares this classifier to it.
  void setBaseSegmenter(segmenter* seg);

  metadata* md = nullptr;
  mutable VeVeza::consoleList<state*> allocatedStates;
  mutable VeVeza::consoleList<int16_t> freeStateIds;
  // Working state, not part of the trained classifier: changed by the const mask operations.
  mutable VeVeza::consoleList<uint8_t> moveMask;
  bool calcMotionAccuracy = false;
  mutable bool doIntermediate = false;
  nameMap* labelNames = nullptr;
  bool isTunable = false;
  int32_t controllerType = -1;
  segmenter* baseSeg = nullptr;
};

}  // namespace lm
