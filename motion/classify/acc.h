// The accelerometer stream: one per controller. It records raw samples into a motion, and while it
// classifies it averages raw samples into runs and feeds them to its classifier. All streams put their
// classification work into one joint queue, worked through each update only up to a budget; ending a
// classification forces the outstanding work through. A classifier that carries a segmenter lets the
// stream find where moves start and stop by itself.
#pragma once

#include <cstdint>
#include <deque>

#include "motion/core/errorEngine.h"
#include "motion/core/motion.h"
#include "motion/core/motionClassifier.h"
#include "motion/heapmm.h"

namespace lm {

class acc;
class segmenter;

class accStreamState {
 public:
  void reset() { moveState = 0; }
  void startMove() { moveState = 1; }
  void stopMove() { moveState = 0; }
  bool moveInProgress() const { return moveState == 1; }
  int32_t moveState = 0;
};

// One piece of queued work: a filtered sample for the classifier, or a raw sample for the segmenter.
class updateQueueElement {
 public:
  virtual ~updateQueueElement() = default;
  // True when the element is finished.
  virtual bool process(int32_t& budget);

  acc* owner = nullptr;
  bool doClassify = false;
  int32_t progress = 0;
  motionElement sample;
  bool doSegment = false;
  lmAccState raw{0.0f, 0.0f, 0.0f};
};

using jointQueue = std::deque<updateQueueElement, VeVeza::stlAllocator<updateQueueElement>>;

class acc {
 public:
  explicit acc(int32_t controllerType);
  ~acc();
  acc(const acc&) = delete;
  acc& operator=(const acc&) = delete;

  void update(const lmAccState* sample);
  void startRecording(embeddedMotion* m);
  void stopRecording();
  bool recording() const { return recordingMotion != nullptr; }
  void beginClassify(const motionClassifier* c);
  int16_t endClassify();
  // The accuracy of the move that the last ended classification judged; 0 without a calculator.
  float getMotionAccuracy(int16_t classID, float accuracyScale) const;

  bool classifying() const { return classifier != nullptr; }
  bool isRecordingInto(const motion* m) const { return recordingMotion == m; }
  const motionClassifier* getClassifier() const { return classifier; }
  int16_t getLastClass() const { return lastClass; }
  int32_t getProcessingLimit() const { return processingLimit; }
  int32_t getControllerType() const { return controllerType; }
  const motionClassificationState* getClassificationState() const { return classificationState; }

  // The joint queue of every stream; null before the first stream and after the runtime closes.
  static jointQueue* getJointQueue();

 private:
  friend class updateQueueElement;

  void beginClassifyBody(const motionClassifier* c);
  int16_t endClassifyBody(bool finish);
  bool updateSegmenter(const lmAccState& sample, int32_t& budget);
  void updateClassifier(const lmAccState& sample, updateQueueElement& element);
  // Writes a raw sample into the classifying filter; true with element made a classify element when the
  // filter emitted.
  bool filterToElement(const lmAccState& sample, updateQueueElement& element);
  void giveUpElements();

  int32_t controllerType;
  accStreamState streamState;
  embeddedMotion* recordingMotion = nullptr;
  const motionClassifier* classifier = nullptr;
  motionClassificationState* classificationState = nullptr;
  segmenter* seg = nullptr;
  errorEngine classifyFilter;
  errorEngine recordFilter;
  int16_t lastClass = lmUndeterminedClass;
  bool signalHandled = false;
  bool blocked = false;
  bool ending = false;
  motionAccuracyCalculator* accuracyCalculator = nullptr;
  int32_t processingLimit = 0;
};

// Works through the joint queue from the front while the budget lasts (or to the end when forced).
void processQueue(int32_t budget, bool force);

}  // namespace lm
