// The gaussian motion classifier: it keeps the processed samples of recorded example moves (arrays), each
// labelled with a class, and judges a live move by extending, sample by sample, one dynamic-time-warping
// match against every array. From the match costs it derives running class confidences, class times,
// the final class of a move and a calculator of the 0-to-1 motion accuracy. Training operations add and
// remove arrays, scale each class's acceptance threshold (slack) and tune in a user's own moves.
#pragma once

#include <cstdint>
#include <utility>

#include "motion/core/motionClassifier.h"
#include "motion/core/motionSet.h"
#include "motion/matrix.h"
#include "motion/persistList.h"
#include "motion/persistMap.h"

namespace lm {

class gaussianXMotionClassifier;

// The cell-cost function of the time-warping match; one object per classification state.
class scoreFunctionBase : public VeVeza::persistent {
 public:
  static const char* getTypeNameStatic() { return "scoreFunctionBase"; }
  void persist(VeVeza::archive&) override {}
  virtual void reset() {}
  virtual bool requiresColumnZData() const { return false; }
  virtual void motionLeftColumnZ(const motionElement&, unsigned long, float*) {}
};

// Euclidean distance between the live sample and the array's sample.
class scoreByValue : public scoreFunctionBase {
  VEVEZA_PERSISTENT_GLUE(scoreByValue)
 public:
  static const char* getTypeNameStatic() { return "scoreByValue"; }
  virtual void updateMotionLeftColumnZ(const motionElement&, unsigned long) {}

  float cost(const motionElement& p, const float*, const lmAccState& e) const;
};

// A weighted distance that also compares the local direction of change of both signals through the
// per-sample sign vectors (each axis -0.5, 0 or 0.5).
class fancyGaussianScore : public scoreFunctionBase {
  VEVEZA_PERSISTENT_GLUE(fancyGaussianScore)
 public:
  static const char* getTypeNameStatic() { return "fancyGaussianScore"; }
  static constexpr uint32_t lookbackStepSize = 2;
  static constexpr float inverseStepSize = 0.5f;
  static constexpr float delta = 0.12f;
  static constexpr float weightFactor = 1.85f;

  fancyGaussianScore() { reset(); }
  void reset() override;
  bool requiresColumnZData() const override { return true; }
  void motionLeftColumnZ(const motionElement& element, unsigned long index, float* out) override;
  // Computes the live sample's sign vector once per sample index.
  virtual void updateMotionLeftColumnZ(const motionElement& element, unsigned long index);

  float cost(const motionElement& p, const float* q, const lmAccState& e) const;

  motionElement lastElement;
  motionElement previousElement;
  uint32_t lastIndex = 999;
  float columnZ[3] = {0.0f, 0.0f, 0.0f};
};

// What the final decision keeps of every array it scored, to turn a class's margins into an accuracy.
class gaussianXMotionAccuracyCalculator : public motionAccuracyCalculator {
 public:
  struct ArrayInfo {
    int16_t classID;
    float meanClusterDiameter;
    float scaledValidScore;
    float score;
  };
  // 0 when the class has no valid array, 1 when one array's margin reaches the scaled cluster diameter,
  // growing with every further valid array up to four.
  virtual float calcMotionAccuracy(int16_t classID, float accuracyScale) const;

  VeVeza::consoleList<ArrayInfo> arrays;
};

// The per-move working state of one stream.
class gaussianXMotionClassificationState : public motionClassificationState {
 public:
  explicit gaussianXMotionClassificationState(const gaussianXMotionClassifier* owner,
                                              scoreFunctionBase* score);
  ~gaussianXMotionClassificationState() override;
  void reset() override;

  // The running score of array j while the move goes on.
  float getIncrementalGaussianScores(unsigned long j, int32_t option) const;
  // The score of matching the whole array to the whole live move.
  float getCurrentNormalizedGaussianScore(unsigned long j) const;

  VeVeza::consoleList<VeVeza::consoleList<float>> columns;
  VeVeza::consoleList<int32_t> classArrayCounts;
  VeVeza::consoleList<float> classConfidences;
  VeVeza::consoleList<float> previousConfidences;
  VeVeza::consoleList<float> classTimes;
  VeVeza::consoleList<int32_t> classTimeStamps;
  VeVeza::consoleList<float> candidateProgress;
  VeVeza::consoleList<float> candidateWeights;
  VeVeza::consoleList<int32_t> classBestArray;
  VeVeza::consoleList<VeVeza::consoleList<std::pair<int32_t, float>>> classCandidates;
  int16_t currentClass = lmUndeterminedClass;
  bool confidencesStale = false;
  VeVeza::consoleList<int32_t> bestCell;
  VeVeza::consoleList<int32_t> arrayDropped;
  uint32_t elementCount = 0;
  scoreFunctionBase* scoreFunction = nullptr;

 private:
  const gaussianXMotionClassifier& owner() const;
};

// The gaussian and with-tables classes answer the base's type name; only the two kinds are registered.
class gaussianXMotionClassifier : public motionClassifier {
 public:
  using gstate = gaussianXMotionClassificationState;
  static constexpr float maxUpdatesPerFrame = 4.8f;

  gaussianXMotionClassifier();
  ~gaussianXMotionClassifier() override;
  void persist(VeVeza::archive& ar) override;

  int16_t classify(state& s) const override;
  int16_t getBestGuessSoFarClassification(state& s, int32_t option) const override;
  float getClassScore(state& s, int16_t classId) const override;
  const VeVeza::consoleList<float>* getClassScores(state& s) const override;
  float getClassScoreFull(state& s, int16_t classId) const override;
  float getClassScoreMin(state& s, int16_t classId) const override;
  float getClassTime(state& s, int16_t classId) const override;
  int32_t tune(const motion* m, int16_t classId, uint32_t mode) override;
  void setSlack(int16_t classId, float slack) override;
  float getSlack(int16_t classId) const override;
  int32_t getProcessingLimit() const override;

  // Training. An array needs processed samples: a motion without any is refused (false).
  virtual bool addArray(const motion& m, int16_t classID, float validScore, float scaleFactor,
                        int32_t arrayInfo, int32_t classInfo);
  virtual void deleteArray(int32_t index);
  virtual float calculateInverseSlack(float scaleFactor) const;
  virtual float getScaleFactor(int16_t classID) const;
  // How well b matches a classifier made of a alone; FLT_MAX when either has no processed samples.
  virtual float calcGaussianScores(const motion& a, const motion& b) const;

  bool tuneTest(const motion* m, int16_t classID, uint32_t mode, float& validScore, bool useTuneScores) const;
  void addUserArray(const motion* m, int32_t classID, float validScore, uint32_t mode);
  float getTuneScores(gstate& s, int16_t classID) const;

  void calcClassConfidences(gstate& s, int32_t option) const;
  int16_t classifyByScoring(gstate& s, bool allArrays) const;

  // True when a classifier read from data is whole: one valid score, scaled score and class id per array,
  // arrays with processed samples and labels within the classes, per-class lists of the class count,
  // user-array indices within the user arrays, and (with tables) one n x 3 table per array.
  virtual bool isWhole() const;

  uint32_t arrayCount() const { return static_cast<uint32_t>(arrays.size()); }
  uint32_t arrayLength(uint32_t j) const { return static_cast<uint32_t>(arrays[j]->gproc.size()); }
  // The sign-vector table of array j, null for classifiers without tables.
  virtual const float* pointTable(uint32_t) const { return nullptr; }

  VeVeza::consolePersistList<motion*> arrays;
  VeVeza::consolePersistList<float> arrayValidScores;
  VeVeza::consolePersistList<float> scaledArrayValidScores;
  VeVeza::consolePersistList<VeVeza::consolePersistList<groupSummary>> classSummaries;
  bool allowRejectionByValidScores = false;
  int32_t nonUserArrayCount = 0;
  VeVeza::consolePersistList<VeVeza::consolePersistList<int32_t>> userArrays;
  VeVeza::consolePersistMap<int16_t, float> meanClusterDiameter;
  mutable int32_t lastValidArray = -1;
  mutable float lastValidScore = 0.0f;
  mutable uint32_t lastElementCount = 0;
  VeVeza::consoleList<int32_t> arrayInfos;
  VeVeza::consoleList<int32_t> classInfos;

 protected:
  // The base part's fields and this class's, without the tables.
  void persistGaussian(VeVeza::archive& ar);
  // The sign-vector table of m as the state's score function computes it.
  virtual void buildTable(const motion&) {}
  virtual void dropTable(int32_t) {}
  // Exchanges the table list with a one-table list for m (calcGaussianScores); the second call undoes it.
  virtual void swapInTable(const motion*) const {}
};

class gaussianXWithTablesMotionClassifier : public gaussianXMotionClassifier {
 public:
  gaussianXWithTablesMotionClassifier() { arrayPointTables.setOwnsElements(true); }
  void persist(VeVeza::archive& ar) override;
  bool isWhole() const override;
  const float* pointTable(uint32_t j) const override { return arrayPointTables[j]->data; }

  void addTableInfo(const motion& m);
  void calcTableInfo(const motion& m, const gaussianXMotionClassificationState& s,
                     VeVeza::matrixDynamic<float>& table) const;

  VeVeza::consolePersistList<VeVeza::matrixDynamic<float>*> arrayPointTables;

 protected:
  void buildTable(const motion& m) override { addTableInfo(m); }
  void dropTable(int32_t index) override;
  void swapInTable(const motion* m) const override;

  mutable VeVeza::matrixDynamic<float> workTable;
  mutable VeVeza::consolePersistList<VeVeza::matrixDynamic<float>*> workTables;
};

template <class Score>
class gaussianXMotionClassifierImpl : public gaussianXWithTablesMotionClassifier {
  VEVEZA_PERSISTENT_GLUE(gaussianXMotionClassifierImpl)
 public:
  static const char* getTypeNameStatic() {
    return VeVeza::registration<gaussianXMotionClassifierImpl>::buildName(
        {"gaussianXMotionClassifierImpl<", Score::getTypeNameStatic(), ">"});
  }
  void persist(VeVeza::archive& ar) override { gaussianXWithTablesMotionClassifier::persist(ar); }
  bool processElement(state* s, const motionElement& element, int32_t& progress, int32_t& budget,
                      bool noPruning) const override;
  bool processElement(state* s, const motionElement& element, bool noPruning) const override {
    int32_t progress = 0;
    int32_t budget = -1;
    return processElement(s, element, progress, budget, noPruning);
  }
  state* newState() const override;
};

using fancyGaussianClassifier = gaussianXMotionClassifierImpl<fancyGaussianScore>;
using valueGaussianClassifier = gaussianXMotionClassifierImpl<scoreByValue>;

extern template class gaussianXMotionClassifierImpl<fancyGaussianScore>;
extern template class gaussianXMotionClassifierImpl<scoreByValue>;

// The most that one user array list keeps, the slack map and its inverse, as free functions for tests.
float slackToScaleFactor(float slack);
void classificationScoreSingleClass(const VeVeza::consoleList<std::pair<float, bool>>& list,
                                    int32_t denominator, float threshold, volatile float& score,
                                    int32_t& wrong, int32_t& correct);

}  // namespace lm
