/*
 * Lets several motion classifiers stand in for one: settings are handed on to the members, and a
 * question with a single answer goes to the first member that is present. A place in the member
 * list may be null, and the loops skip such places. The pair starts with two null places, which
 * setAndAdopt fills later. Its tune takes the valid score from whichever member accepted the move
 * and passes it to the first member, which stores the array.
 */
#include "motion/classify/classifierGroup.h"

#include "motion/classify/basePart.h"
#include "motion/consoleMsg.h"

namespace lm {

motionClassifierGroup::~motionClassifierGroup() {
  for (motionClassifier*& c : classifiers) {
    VeVeza::heapDelete(c);
    c = nullptr;
  }
  classifiers.clear();
}

void motionClassifierGroup::persist(VeVeza::archive& ar) {
  persistBasePart<motionClassifier>(ar, "@motionClassifier", this);
  ar.persist("classifiers", classifiers);
}

bool motionClassifierGroup::getIsTunable() const {
  for (const motionClassifier* c : classifiers)
    if (c != nullptr && c->getIsTunable()) return true;
  return false;
}

void motionClassifierGroup::setIsTunable(bool tunable) {
  isTunable = tunable;
  for (motionClassifier* c : classifiers)
    if (c != nullptr) c->setIsTunable(tunable);
}

void motionClassifierGroup::setSlack(int16_t classId, float slack) {
  for (motionClassifier* c : classifiers)
    if (c != nullptr) c->setSlack(classId, slack);
}

int32_t motionClassifierGroup::getAllocatedGCStatesCount() const {
  for (const motionClassifier* c : classifiers)
    if (c != nullptr) return c->getAllocatedGCStatesCount();
  VEVEZA_FATAL("Missing classifier\n.");
  return -1;
}

int32_t motionClassifierGroup::getControllerType() const {
  for (const motionClassifier* c : classifiers)
    if (c != nullptr) return c->controllerType;
  VEVEZA_WARN("Missing classifier\n.");
  return -1;
}

void motionClassifierGroup::setControllerType(int32_t type) {
  controllerType = type;
  for (motionClassifier* c : classifiers)
    if (c != nullptr) c->controllerType = type;
}

// Index 1 on an empty list gives two places, the first of them null. A group whose controllerType
// is still -1 takes the type of the member it adopts; a type once set is not changed by later
// members.
void motionClassifierGroup::setAndAdopt(motionClassifier* c, uint32_t index) {
  if (c != nullptr && controllerType == -1 && controllerType != c->controllerType)
    controllerType = c->controllerType;
  if (index < classifiers.size()) {
    // Adopting the same pointer again must not free it, as the place would then keep a deleted
    // member.
    if (classifiers[index] != c) VeVeza::heapDelete(classifiers[index]);
  } else {
    classifiers.resize(index + 1, nullptr);
  }
  classifiers[index] = c;
}

gaussianXMotionClassifierPair::gaussianXMotionClassifierPair() {
  motionClassifierGroup::setIsTunable(true);
  setAndAdopt(nullptr, 0);
  setAndAdopt(nullptr, 1);
}

void gaussianXMotionClassifierPair::persist(VeVeza::archive& ar) {
  persistBasePart<motionClassifierGroup>(ar, "@motionClassifierGroup", this);
}

// Gives null for an index past the end, an empty place or a member of another kind, so callers
// need a single check.
gaussianXMotionClassifier* gaussianXMotionClassifierPair::member(uint32_t index) const {
  if (index >= classifiers.size()) return nullptr;
  return dynamic_cast<gaussianXMotionClassifier*>(classifiers[index]);
}

bool gaussianXMotionClassifierPair::isWhole() const {
  if (!isSound() || classifiers.empty() || classifiers[0] == nullptr) return false;
  for (const motionClassifier* c : classifiers) {
    if (c == nullptr) continue;
    const auto* g = dynamic_cast<const gaussianXMotionClassifier*>(c);
    if (g == nullptr || !g->isWhole()) return false;
  }
  return true;
}

int32_t gaussianXMotionClassifierPair::tune(const motion* m, int16_t classID, uint32_t mode) {
  if (!getIsTunable()) {
    VEVEZA_WARN("This classifier is not tunable.");
    return 0;
  }
  gaussianXMotionClassifier* firstMember = member(0);
  gaussianXMotionClassifier* second = member(1);
  // Without a gaussian second member both pointers are the same, and the comparisons below use
  // that to tell that there is no second opinion to ask.
  if (second == nullptr) second = firstMember;
  if (firstMember == nullptr) return 0;
  float validScore = -1.0f;
  bool accepted = false;
  if (mode == 0) {
    if (classID < 0 || !firstMember->validateClassID(classID)) return 0;
    accepted = true;
  } else {
    accepted = firstMember->tuneTest(m, classID, mode, validScore, second != firstMember);
    if (!accepted && second != firstMember) accepted = second->tuneTest(m, classID, mode, validScore, true);
  }
  if (!accepted) return 0;
  firstMember->addUserArray(m, classID, validScore, mode);
  return 1;
}

segmenter* getBaseSegmenterFromClassifier(const motionClassifier* c) {
  if (const auto* g = dynamic_cast<const gaussianXMotionClassifier*>(c)) return g->getBaseSegmenter();
  if (const auto* p = dynamic_cast<const gaussianXMotionClassifierPair*>(c)) {
    const gaussianXMotionClassifier* first = p->member(0);
    return first != nullptr ? first->getBaseSegmenter() : nullptr;
  }
  return nullptr;
}

}  // namespace lm
