/*
 * Turns raw accelerometer samples into queued work and works it off within a budget until a
 * classifier can name the move. A sample enters through update(), is recorded if wanted, and then
 * either passes the averaging filter into a classify element or is queued raw for the segmenter.
 * processQueue() runs the elements of all streams from one shared queue, and a segmenter signal
 * can start or end a classification in the middle of that and put older samples back at the front.
 * Classification is bracketed by beginClassify() and endClassify(); recording is independent of
 * it.
 */
#include "motion/classify/acc.h"

#include "motion/classify/classifierGroup.h"
#include "motion/cleanupObject.h"
#include "motion/consoleMsg.h"
#include "motion/core/segmenter.h"

namespace lm {

namespace {

jointQueue* theQueue = nullptr;
// Elements were put at the front of the queue while it was being worked through.
bool queueChanged = false;

// Taken from the budget for each sample given to the segmenter, so a budget of 20 pays for two
// when nothing else is charged.
constexpr int32_t kSegmenterCost = 10;

// Creates the queue whenever the pointer is null; the result can still be null if memory runs out,
// so callers check it.
jointQueue* queue() {
  static VeVeza::staticHolder<jointQueue> holder(theQueue, &VeVeza::heapDelete<jointQueue>);
  holder.ref();
  if (theQueue == nullptr) theQueue = VeVeza::heapNew<jointQueue>();
  return theQueue;
}

void putAtFront(VeVeza::consoleList<updateQueueElement>& elements) {
  if (elements.empty()) return;
  jointQueue* q = queue();
  if (q == nullptr) return;
  // Inserting at the front of a deque invalidates iterators but not references. That matters
  // because the element whose process() led here is still running and is used again afterwards.
  q->insert(q->begin(), elements.begin(), elements.end());
  queueChanged = true;
}

}  // namespace

jointQueue* acc::getJointQueue() { return theQueue; }

void processQueue(int32_t budget, bool force) {
  jointQueue* q = theQueue;
  if (q == nullptr) return;
  queueChanged = false;
  size_t i = 0;
  while (i < q->size() && (budget > 0 || force)) {
    // Finished elements are removed only at the front; elsewhere they stay as ownerless entries
    // that cost nothing to pass. If the first of three finishes, the index moves on to the second,
    // and the first is popped by the next call or after a restart.
    if (i == 0 && (*q)[0].owner == nullptr) {
      q->pop_front();
      continue;
    }
    (*q)[i].process(budget);
    // New elements in front have shifted every index and hold older samples, so the pass starts
    // again from the beginning.
    if (queueChanged) {
      queueChanged = false;
      i = 0;
    } else {
      ++i;
    }
  }
}

bool updateQueueElement::process(int32_t& budget) {
  if (owner == nullptr) return true;
  // A blocked stream leaves this element queued and untouched, while elements of other streams
  // further back can still run.
  if (owner->blocked) return false;
  acc* stream = owner;
  owner = nullptr;
  bool result = true;
  if (doSegment) {
    result = stream->updateSegmenter(raw, budget);
    // If the filter emits, this same element becomes a classify element and runs on into the next
    // step. Should that step not finish, it is queued again as a classify element, so the
    // segmenter does not see the raw sample twice.
    if (result && stream->streamState.moveInProgress()) stream->updateClassifier(raw, *this);
  }
  if (doClassify && result) {
    if (stream->classifier != nullptr && stream->classificationState != nullptr) {
      result =
          stream->classifier->processElement(stream->classificationState, sample, progress, budget, false);
    }
  }
  if (!result) owner = stream;
  return result;
}

acc::acc(int32_t controllerType) : controllerType(controllerType) { queue(); }

acc::~acc() {
  // Queued elements hold a plain pointer to the stream, so they must let go of it before it
  // disappears.
  giveUpElements();
  VeVeza::heapDelete(accuracyCalculator);
  // A stream destroyed while classifying (the runtime closing) returns its state and drops its copy.
  if (classifier != nullptr && classificationState != nullptr) classifier->freeState(classificationState);
  VeVeza::heapDelete(seg);
  streamState.stopMove();
}

bool acc::filterToElement(const lmAccState& sample, updateQueueElement& element) {
  if (!classifyFilter.write(sample, false)) return false;
  classifyFilter.outIndex = -1;
  element.owner = this;
  element.doClassify = true;
  element.progress = 0;
  element.sample = classifyFilter.out;
  element.doSegment = false;
  return true;
}

void acc::update(const lmAccState* sample) {
  if (sample == nullptr) return;
  // A full recording ignores further samples, but classification below still receives them.
  if (recordingMotion != nullptr && recordingMotion->graw.size() < motion::maxMotionElements) {
    recordingMotion->graw.push_back(motionElement(*sample));
    if (recordFilter.write(*sample, false)) {
      recordingMotion->gproc.push_back(motionElement(recordFilter.out));
      recordingMotion->proc2RawMap.push_back(recordFilter.outIndex);
      recordFilter.outIndex = -1;
    }
  }
  // Both flags are cleared once per update, which limits a stream to one segmenter signal per
  // update.
  signalHandled = false;
  blocked = false;
  if (classifier == nullptr) return;
  jointQueue* q = queue();
  if (q == nullptr) return;
  bool queueRaw = false;
  if (seg == nullptr) {
    updateQueueElement element;
    if (filterToElement(*sample, element)) q->push_back(element);
  } else if (!seg->activeMotion()) {
    // Outside a move the segmenter runs at once and its cost goes into this throwaway budget, not
    // the one for the queue.
    int32_t ownBudget = 0;
    if (updateSegmenter(*sample, ownBudget)) {
      if (seg->activeMotion()) {
        updateQueueElement element;
        if (filterToElement(*sample, element)) q->push_back(element);
      }
    } else {
      queueRaw = true;
    }
  } else {
    // During a move the raw sample has to wait behind the work already queued, so that the
    // segmenter and classifier see samples in order.
    queueRaw = true;
  }
  if (queueRaw) {
    updateQueueElement element;
    element.owner = this;
    element.doSegment = true;
    element.raw = *sample;
    q->push_back(element);
  }
  processQueue(processingLimit, false);
}

bool acc::updateSegmenter(const lmAccState& sample, int32_t& budget) {
  if (seg == nullptr) return true;
  // A signal still pending from an earlier attempt means this sample was already given to the
  // segmenter; only the signal is handled then.
  if (seg->getState() == segmenter::signalNone) {
    seg->update(&sample, classificationState);
    budget -= kSegmenterCost;
  }
  if (seg->getState() == segmenter::signalNone) return true;
  if (signalHandled) {
    // A second signal in the same update stays pending. Blocking the stream holds back its later
    // elements too, so none overtakes this one.
    blocked = true;
    return false;
  }
  signalHandled = true;
  switch (seg->getState()) {
    case segmenter::signalStart: {
      streamState.startMove();
      beginClassifyBody(classifier);
      lastClass = lmUndeterminedClass;
      classifyFilter.reset();
      seg->setState(segmenter::signalNone);
      VeVeza::consoleList<updateQueueElement> elements;
      // The preamble holds samples from before the start was recognised. They go through the
      // freshly reset filter and to the front of the queue, ahead of newer samples.
      for (const lmAccState& s : seg->getPreamble()) {
        updateQueueElement element;
        if (filterToElement(s, element)) elements.push_back(element);
      }
      putAtFront(elements);
      seg->clearPreamble();
      break;
    }
    case segmenter::signalStop:
      streamState.stopMove();
      // The segmenter supplies the class here and is asked before the state is freed; the result
      // of endClassifyBody() is not used.
      lastClass = seg->getFinalClassification();
      endClassifyBody(false);
      seg->setState(segmenter::signalNone);
      break;
    case segmenter::signalAbort: {
      streamState.stopMove();
      lastClass = endClassifyBody(false);
      // The signal must be cleared before the replay below, or the nested updateSegmenter() calls
      // would find it still pending and never feed their samples.
      seg->setState(segmenter::signalNone);
      VeVeza::consoleList<lmAccState> samples;
      if (lastClass == lmUndeterminedClass && seg->restoreFromRewindPoint(samples)) {
        VeVeza::consoleList<updateQueueElement> elements;
        for (const lmAccState& s : samples) {
          bool raw = true;
          if (!seg->activeMotion()) {
            int32_t ownBudget = 0;
            // As this signal counts as handled, a nested call returns false on any new one. That
            // sample and those after it are then queued raw, to be taken up in a later update.
            if (updateSegmenter(s, ownBudget)) {
              raw = false;
              if (seg->activeMotion()) {
                updateQueueElement element;
                if (filterToElement(s, element)) elements.push_back(element);
              }
            }
          }
          if (raw) {
            updateQueueElement element;
            element.owner = this;
            element.doSegment = true;
            element.raw = s;
            elements.push_back(element);
          }
        }
        putAtFront(elements);
      }
      break;
    }
    default:
      VEVEZA_WARN("Unexpected signal");
      break;
  }
  return true;
}

// The element being processed is taken (no owner) while it runs; it stays so when the filter turns it
// into a classify element.
void acc::updateClassifier(const lmAccState& sample, updateQueueElement& element) {
  if (filterToElement(sample, element)) element.owner = nullptr;
}

void acc::beginClassify(const motionClassifier* c) {
  if (c == nullptr || classifier != nullptr) return;
  // Otherwise cleared only when a move starts: the class the segmenter found in an earlier
  // classification must not answer for this one.
  lastClass = lmUndeterminedClass;
  if (segmenter* base = getBaseSegmenterFromClassifier(c)) {
    VeVeza::heapDelete(seg);
    // Each stream works on its own copy, made before beginClassifyBody() because the segmenter
    // affects the processing limit and is told about the stream there.
    seg = base->makeCopy();
  }
  beginClassifyBody(c);
  classifyFilter.reset();
  streamState.reset();
}

void acc::beginClassifyBody(const motionClassifier* c) {
  classifier = c;
  // Runs at beginClassify() and again at each start signal; an existing state is kept, and a new
  // one is made after a stop or abort has freed the last.
  if (classificationState == nullptr) {
    classificationState = c->allocateState();
    if (seg != nullptr) seg->declareAcc(this, &classifyFilter);
  }
  processingLimit = c->getProcessingLimit();
  if (seg != nullptr) {
    // Leaves room for segmenter work: a limit of 4 becomes 14, 10 and 15 become 20, and 25 stays.
    if (processingLimit < 10) {
      processingLimit += 10;
    } else if (processingLimit < 20) {
      processingLimit = 20;
    }
  }
}

int16_t acc::endClassifyBody(bool finish) {
  // Forced queue work below can reach a stop or abort signal that calls this method again; the
  // flag makes that inner call return and leaves the state to the outer one.
  if (classificationState == nullptr || ending) return lmUndeterminedClass;
  ending = true;
  if (finish) {
    processQueue(0, true);
    giveUpElements();
    // A write with true flushes the run the filter was still collecting, so the last samples of
    // the move also reach the classifier.
    if (classifyFilter.write(lmAccState{0.0f, 0.0f, 0.0f}, true)) {
      classifyFilter.outIndex = -1;
      updateQueueElement element;
      element.owner = this;
      element.doClassify = true;
      element.sample = classifyFilter.out;
      if (jointQueue* q = queue()) q->push_back(element);
      processQueue(0, true);
      giveUpElements();
    }
  }
  const int16_t result = classifier->classify(*classificationState);
  VeVeza::heapDelete(accuracyCalculator);
  // The calculator moves from the state to the stream before the state is freed, so
  // getMotionAccuracy() still works after the classification has ended.
  accuracyCalculator = classificationState->accuracyCalculator;
  classificationState->accuracyCalculator = nullptr;
  classifier->freeState(classificationState);
  classificationState = nullptr;
  ending = false;
  return result;
}

int16_t acc::endClassify() {
  if (classifier == nullptr) return lmUndeterminedClass;
  int16_t result = lmUndeterminedClass;
  // Without a state, as after a move the segmenter has already ended, the result is undetermined;
  // getLastClass() still holds that move's class.
  if (classificationState != nullptr && !ending) result = endClassifyBody(true);
  giveUpElements();
  if (getBaseSegmenterFromClassifier(classifier) != nullptr) {
    VeVeza::heapDelete(seg);
    seg = nullptr;
  }
  streamState.reset();
  classifier = nullptr;
  return result;
}

// Only the front can be popped, as other streams' elements may lie between. For a queue A, A, B,
// A, giving up A removes the first two and leaves B and an ownerless entry.
void acc::giveUpElements() {
  jointQueue* q = theQueue;
  if (q == nullptr) return;
  while (!q->empty() && (q->front().owner == this || q->front().owner == nullptr)) q->pop_front();
  for (updateQueueElement& e : *q)
    if (e.owner == this) e.owner = nullptr;
}

void acc::startRecording(embeddedMotion* m) {
  recordingMotion = m;
  recordFilter.reset();
}

void acc::stopRecording() {
  embeddedMotion* m = recordingMotion;
  if (m == nullptr) return;
  if (!m->gproc.empty() && recordFilter.write(lmAccState{0.0f, 0.0f, 0.0f}, true)) {
    m->gproc.push_back(motionElement(recordFilter.out));
    // Kept in step with gproc: entry i gives the raw index for processed element i.
    m->proc2RawMap.push_back(recordFilter.outIndex);
    recordFilter.outIndex = -1;
  }
  // Limits not set by anyone default to the whole recording, so 50 samples give 0 to 49. The check
  // for an empty one keeps size minus 1 from wrapping.
  if (!m->graw.empty()) {
    if (!m->rawMotionStartIsSet()) m->setRawMotionStart(0);
    if (!m->rawMotionEndIsSet()) m->setRawMotionEnd(static_cast<uint32_t>(m->graw.size()) - 1);
  }
  recordingMotion = nullptr;
}

float acc::getMotionAccuracy(int16_t classID, float accuracyScale) const {
  // The cast yields null both when no calculator was kept and when it is of another type; either
  // way the accuracy is 0.
  const auto* calculator = dynamic_cast<const gaussianXMotionAccuracyCalculator*>(accuracyCalculator);
  if (calculator == nullptr) return 0.0f;
  return calculator->calcMotionAccuracy(classID, accuracyScale);
}

}  // namespace lm
