/*
 * Holds what classifiers share whatever their way of judging moves: streaming, the state pool, the
 * move mask and the base segmenter, while the judging methods here only warn and return a fixed
 * value. A state goes from allocateState through processElement and classify back to freeState, as
 * classifyMotion does for a whole motion. The classifier owns its states until it is destroyed,
 * and freeing one merely lists its id for reuse. Pool and mask change inside const methods without
 * a lock, so a const classifier is not read-only.
 */
#include "motion/core/motionClassifier.h"

#include <algorithm>

#include "motion/archive.h"
#include "motion/consoleMsg.h"
#include "motion/core/segmenter.h"

namespace lm {

namespace {

constexpr uint32_t kMetadataRevision = 38041;
constexpr uint32_t kControllerTypeRevision = 35352;
constexpr uint32_t kBaseSegmenterRevision = 38491;

}  // namespace

void nameMap::persist(VeVeza::archive& ar) {
  ar.persist<VeVeza::consolePersistList<VeVeza::string>>("names", names);
}

// The pointer leads into the stored string, so it holds only while names is unchanged.
const char* nameMap::getName(int16_t id) const {
  if (id < 0 || id >= size()) return nullptr;
  return names[static_cast<uint32_t>(id)].c_str();
}

motionClassificationState::~motionClassificationState() { VeVeza::heapDelete(accuracyCalculator); }

motionClassifier::motionClassifier()
    : md(VeVeza::heapNew<metadata>()), labelNames(VeVeza::heapNew<nameMap>()) {}

motionClassifier::~motionClassifier() {
  // A state still handed out is deleted below all the same, so its holder must not use it after
  // this.
  if (allocatedStates.size() != freeStateIds.size())
    VEVEZA_WARN("Allocated classifier state mismatch. Missing lmEndClassify calls?");
  for (state* s : allocatedStates) VeVeza::heapDelete(s);
  VeVeza::heapDelete(labelNames);
  VeVeza::heapDelete(md);
  VeVeza::heapDelete(baseSeg);
}

void motionClassifier::persist(VeVeza::archive& ar) {
  const bool writing = ar.isWriting();
  const uint32_t v = ar.getVersion().versionID;
  if (writing || v >= kMetadataRevision) ar.persistOwnedPointer<metadata>("md", md);
  ar.persistOwnedPointer<nameMap>("labelNames", labelNames);
  ar.persist<bool>("isTunable", isTunable);
  if (writing || v >= kControllerTypeRevision)
    ar.persist<int32_t>("controllerType", controllerType);
  else
    controllerType = -1;
  if (writing || v >= kBaseSegmenterRevision) ar.persistOwnedPointer<segmenter>("baseSeg", baseSeg);
  // Comes after every field is read, since isSound looks at both the label names and the
  // segmenter.
  if (!writing && !ar.failed() && !isSound()) ar.fail("classifier is not whole");
}

bool motionClassifier::isSound() const {
  if (labelNames == nullptr) return false;
  return baseSeg == nullptr || baseSeg->validate(this);
}

motionClassifier::state* motionClassifier::allocateState() const {
  state* s = nullptr;
  if (!freeStateIds.empty()) {
    const int16_t id = freeStateIds.back();
    freeStateIds.pop_back();
    s = allocatedStates[static_cast<uint32_t>(id)];
  } else {
    s = newState();
    if (s == nullptr) return nullptr;
    // The id is the state's index in allocatedStates, which reuse and freeState rely on, so that
    // list must keep its order. With three states made, the next one gets id 3.
    s->id = static_cast<int16_t>(allocatedStates.size());
    allocatedStates.push_back(s);
  }
  // New and reused states are both reset here, so freeState leaves the old contents in place.
  s->reset();
  return s;
}

void motionClassifier::freeState(state* s) const {
  // The id alone is not enough, as a state of another classifier can carry the same one, so the
  // pointer must match too. Null and foreign states are ignored.
  if (s == nullptr || s->id < 0 || static_cast<uint32_t>(s->id) >= allocatedStates.size() ||
      allocatedStates[static_cast<uint32_t>(s->id)] != s)
    return;
  // A state freed twice would be handed out twice.
  if (std::find(freeStateIds.begin(), freeStateIds.end(), s->id) != freeStateIds.end()) return;
  freeStateIds.push_back(s->id);
}

bool motionClassifier::processElement(state*, const motionElement&, int32_t&, int32_t&, bool) const {
  VEVEZA_WARN("Not implemented");
  return true;
}

bool motionClassifier::processElement(state*, const motionElement&, bool) const {
  VEVEZA_WARN("Not implemented");
  return true;
}

int16_t motionClassifier::classify(state&) const {
  VEVEZA_WARN("Not implemented");
  return 0;
}

int16_t motionClassifier::getBestGuessSoFarClassification(state&, int32_t) const {
  VEVEZA_WARN("Not implemented");
  return 0;
}

float motionClassifier::getClassScore(state&, int16_t) const {
  VEVEZA_WARN("Not implemented");
  return 0.0f;
}

const VeVeza::consoleList<float>* motionClassifier::getClassScores(state&) const {
  VEVEZA_WARN("Not implemented");
  return nullptr;
}

float motionClassifier::getClassScoreFull(state&, int16_t) const {
  VEVEZA_WARN("Not implemented");
  return 0.0f;
}

float motionClassifier::getClassScoreMin(state&, int16_t) const {
  VEVEZA_WARN("Not implemented");
  return 0.0f;
}

float motionClassifier::getClassTime(state&, int16_t) const {
  VEVEZA_WARN("Not implemented");
  return 0.0f;
}

int32_t motionClassifier::tune(const motion*, int16_t, uint32_t) {
  VEVEZA_WARN("Not implemented");
  return 0;
}

void motionClassifier::setSlack(int16_t, float) { VEVEZA_WARN("Not implemented"); }

float motionClassifier::getSlack(int16_t) const {
  VEVEZA_WARN("Not implemented");
  return -1.0f;
}

int32_t motionClassifier::getProcessingLimit() const {
  VEVEZA_WARN("Not valid in base class");
  return -1;
}

// The null passes through allocateState, and classifyMotion then answers lmUndeterminedClass, so a
// derived class has to override this to classify anything.
motionClassifier::state* motionClassifier::newState() const {
  VEVEZA_WARN("Not implemented");
  return nullptr;
}

int16_t motionClassifier::classifyMotion(const motion& m) const {
  state* s = allocateState();
  if (s == nullptr) return lmUndeterminedClass;
  for (const motionElement& e : m.gproc) {
    // Both values start afresh for each element, so only the state carries anything from one
    // sample to the next.
    int32_t progress = 0;
    int32_t budget = -1;
    processElement(s, e, progress, budget, false);
  }
  const int16_t result = classify(*s);
  // Freed only after classify has read it, because the next allocateState may hand out and reset
  // the same state.
  freeState(s);
  return result;
}

bool motionClassifier::motionClassIsMasked(int16_t classId) const {
  // A mask whose size differs from the class count masks nothing. For three classes, 1, 0, 1 masks
  // class 1 alone, while a mask of two entries is ignored.
  if (moveMask.empty() || static_cast<int32_t>(moveMask.size()) != getClassCount()) return false;
  if (classId < 0 || classId >= getClassCount()) return false;
  return moveMask[static_cast<uint32_t>(classId)] == 0;
}

void motionClassifier::maskMotionClass(int16_t classId) const {
  // An id outside the classes masks nothing.
  if (classId < 0 || classId >= getClassCount()) return;
  // The first masked class creates a mask that lets all classes through. Masking class 2 of four
  // then leaves 1, 1, 0, 1.
  if (moveMask.empty()) moveMask.assign(static_cast<uint32_t>(getClassCount()), 1);
  // A mask that was set with fewer entries is not grown, so a class beyond its end stays as it
  // was.
  if (static_cast<uint32_t>(classId) < moveMask.size()) moveMask[static_cast<uint32_t>(classId)] = 0;
}

int32_t motionClassifier::getAllocatedGCStatesCount() const {
  // Counts the states handed out and not yet returned: five allocated with two on the free list
  // gives 3.
  return static_cast<int32_t>(allocatedStates.size()) - static_cast<int32_t>(freeStateIds.size());
}

void motionClassifier::setMoveMask(const VeVeza::consoleList<uint8_t>& mask) const {
  // getMoveMask returns the member itself, so a caller can pass the same list back in.
  if (&mask != &moveMask) moveMask = mask;
}

bool motionClassifier::validateClassID(int16_t classId) const {
  if (classId < 0) {
    VEVEZA_FATAL("Class ID is not valid. (Must be a positive value)");
    return false;
  }
  if (classId >= getClassCount()) {
    VEVEZA_WARN("Class ID is invalid for this classifier.");
    return false;
  }
  return true;
}

void motionClassifier::setBaseSegmenter(segmenter* seg) {
  // Without this return, setting the segmenter already held would free it and then keep the
  // dangling pointer.
  if (seg == baseSeg) return;
  VeVeza::heapDelete(baseSeg);
  baseSeg = seg;
  if (baseSeg != nullptr) baseSeg->declareClassifier(this);
}

}  // namespace lm
