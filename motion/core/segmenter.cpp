/*
 * Holds the shared workings of detecting where a move starts and stops in a stream of samples.
 * Decisions rest on the feature nodes gathered by declareFeature: the rewind calls save and
 * restore their values by index, and deleteGraph frees them. The sample-by-sample calls here just
 * warn and return neutral values, so a working segmenter overrides them, and calcStart then runs
 * the overridden motionStarts over a recorded motion.
 */
#include "motion/core/segmenter.h"

#include <algorithm>

#include "motion/archive.h"
#include "motion/consoleMsg.h"
#include "motion/core/motion.h"
#include "motion/core/motionClassifier.h"

namespace lm {

segmenter::segmenter(const segmenter& other)
    : VeVeza::persistent(),
      state(other.state),
      mc(other.mc),
      declaredAcc(other.declaredAcc),
      declaredFilter(other.declaredFilter),
      verbose(other.verbose),
      savedFeatureVals(other.savedFeatureVals) {
  allFeatures.setOwnsElements(true);
}

// A subclass with list objects of its own has to pass them to deleteGraph in its destructor; this
// later call then finds allFeatures empty.
segmenter::~segmenter() { deleteGraph({}); }

void segmenter::deleteGraph(std::initializer_list<VeVeza::persistent*> lists) {
  VeVeza::consoleList<VeVeza::persistent*> owned;
  // The same object may turn up more than once; adding it once keeps heapDelete from destroying it
  // twice.
  auto add = [&owned](VeVeza::persistent* p) {
    if (p != nullptr && std::find(owned.begin(), owned.end(), p) == owned.end()) owned.push_back(p);
  };
  for (lmFeature* f : allFeatures) add(f);
  for (VeVeza::persistent* l : lists) add(l);
  // The pointers now live in owned, so allFeatures is emptied before its nodes are destroyed.
  allFeatures.clear();
  for (VeVeza::persistent* p : owned) VeVeza::heapDelete(p);
}

bool segmenter::graphIsOwned(const VeVeza::consoleList<lmFeature*>& roots,
                             std::initializer_list<const VeVeza::persistent*> ownedLists) const {
  VeVeza::consoleList<lmFeature*> all(allFeatures.begin(), allFeatures.end());
  for (lmFeature* f : all)
    if (f == nullptr) return false;
  for (lmFeature* r : roots)
    if (r == nullptr) return false;
  all.insert(all.end(), roots.begin(), roots.end());
  // Soundness is checked before collectFeatureGraph follows the links between nodes.
  if (!featureGraphIsSound(all)) return false;
  VeVeza::consoleList<lmFeature*> reached;
  VeVeza::consoleList<VeVeza::persistent*> lists;
  collectFeatureGraph(all, reached, lists);
  // A node reached through a link but absent from allFeatures would be evaluated yet not freed by
  // deleteGraph.
  for (lmFeature* f : reached)
    if (std::find(allFeatures.begin(), allFeatures.end(), f) == allFeatures.end()) return false;
  for (VeVeza::persistent* l : lists)
    if (std::find(ownedLists.begin(), ownedLists.end(), l) == ownedLists.end()) return false;
  return true;
}

void segmenter::persist(VeVeza::archive& ar) {
  ar.persist<int32_t>("state", state);
  ar.persistPointer<motionClassifier>("mc", mc);
  ar.persist<VeVeza::consolePersistList<lmFeature*>>("allFeatures", allFeatures);
  ar.persist<VeVeza::consolePersistList<float>>("savedFeatureVals", savedFeatureVals);
}

segmenter* segmenter::makeCopy() const {
  VEVEZA_WARN("Not implemented");
  return nullptr;
}

bool segmenter::activeMotion() {
  VEVEZA_WARN("Not implemented");
  return false;
}

bool segmenter::motionStarts(const lmAccState*) {
  VEVEZA_WARN("Not implemented");
  return false;
}

void segmenter::update(const lmAccState*, motionClassificationState*) { VEVEZA_WARN("Not implemented"); }

void segmenter::moveStart() { VEVEZA_WARN("Not implemented"); }

void segmenter::moveStop() { VEVEZA_WARN("Not implemented"); }

float segmenter::getMotionProgress(motionClassificationState*, int16_t) {
  VEVEZA_WARN("Not implemented");
  return 0.0f;
}

int16_t segmenter::getFinalClassification() {
  VEVEZA_WARN("Not implemented");
  return lmUndeterminedClass;
}

// Inner nodes are saved too, so that value i belongs to node i; the order of allFeatures must not
// change before the restore.
void segmenter::setRewindPoint() {
  clearRewindPoint();
  for (lmFeature* f : allFeatures) savedFeatureVals.push_back(f->getVal());
}

bool segmenter::restoreFromRewindPoint(VeVeza::consoleList<lmAccState>& /*samples*/) {
  if (savedFeatureVals.empty()) return false;
  const uint32_t n = static_cast<uint32_t>(std::min(allFeatures.size(), savedFeatureVals.size()));
  for (uint32_t i = 0; i < n; ++i) {
    // Only leaves take their value back; inner nodes are reset. With 1, 2, 3 saved for leaf,
    // inner, leaf, the 2 goes unused.
    if (allFeatures[i]->isLeaf())
      allFeatures[i]->setVal(savedFeatureVals[i]);
    else
      allFeatures[i]->reset();
  }
  return true;
}

void segmenter::reset() {
  state = signalNone;
  clearRewindPoint();
}

// With no owned lists to offer, a node that points to a list fails here.
bool segmenter::validate(const motionClassifier* owner) { return mc == owner && graphIsOwned({}, {}); }

void segmenter::declareFeature(lmFeature* feature, const char* /*label*/) { allFeatures.push_back(feature); }

bool segmenter::calcStart(uint32_t shift, const embeddedMotion& motion, int32_t& start) {
  // Markers are uint32 and the start an int32, as stored; an unset marker reads as -1.
  const int32_t end = static_cast<int32_t>(motion.getRawMotionEnd());
  start = static_cast<int32_t>(motion.getRawMotionStart());
  const int64_t count = static_cast<int64_t>(motion.graw.size());
  reset();
  bool found = false;
  // A marker beyond the raw samples ends the search there (the console read past them).
  while (start < end && start < count) {
    // A start marker of -1 is stepped over before the cast, so testing begins at sample 0.
    if (start >= 0 && motionStarts(&motion.graw[static_cast<uint32_t>(start)].sample())) {
      found = true;
      break;
    }
    ++start;
  }
  if (!found) {
    // With an end of 50 this gives 49; with an unset end of -1 it gives 0.
    start = std::max(end - 1, 0);
    return false;
  }
  if (shift > 0) {
    // The subtraction is done in 64 bits and held at 0: a start of 12 shifted by 20 gives 0, not
    // -8.
    const int64_t shifted = static_cast<int64_t>(start) - static_cast<int64_t>(shift);
    start = static_cast<int32_t>(std::max<int64_t>(shifted, 0));
    while (start < count && motion.indexInBackgroundMotionContext(static_cast<uint32_t>(start))) ++start;
  }
  return true;
}

}  // namespace lm
