/*
 * Implements the flat lm interface over one process-wide registry, globalState, which lists the
 * live streams, recordings, motion sets, serial buffers and classifiers. Creating functions add an
 * object to its list, and deleting functions free an object only when they find it there, so a
 * pointer the registry does not hold is left alone. lmOpenMemoryCallback has to come first, as it
 * sets up the heap, the registry, the persistable types and two hooks through which motions are
 * re-recorded; lmClose takes these down again. The hooks use the same flat functions as the host,
 * replaying raw samples through a temporary stream.
 */
#include "motion/classify/lmState.h"

#include <algorithm>
#include <cstring>

#include "motion/classify/classifierGroup.h"
#include "motion/classify/lm.h"
#include "motion/classify/summaries.h"
#include "motion/consoleMsg.h"
#include "motion/core/corePersistables.h"
#include "motion/lmAnimTree.h"
#include "motion/matrix.h"
#include "motion/persistMap.h"

const uint32_t lmMaxUpdatesPerRecording = lm::motion::maxMotionElements;

namespace lm {

// Null before opening and again after lmClose. The functions that create or delete registered
// objects test it and do nothing while it is null.
lmState* globalState = nullptr;

namespace {

// The host's callbacks take an unsigned long size while the heap's allocator takes uint32_t, so
// the heap is given the two adapters below, which forward to these pointers.
void* (*hostAllocate)(unsigned long) = nullptr;
void (*hostFree)(void*) = nullptr;

void* allocateThrough(uint32_t size) { return hostAllocate(size); }
void freeThrough(void* p) { hostFree(p); }

// Takes out the first match and keeps the order of the rest. It frees nothing: the caller deletes
// the object, and only when the answer is true.
template <class T>
bool removeFrom(VeVeza::consoleList<T*>& list, T* object) {
  auto it = std::find(list.begin(), list.end(), object);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// The prefix right-aligned in 10 columns, the text centred in 50, the prefix again padded to 10.
void printBannerLine(const char* prefix, const char* text) {
  // The format both pads and cuts the prefix to 10 characters, so 11 bytes hold it with its
  // terminator.
  char left[11];
  std::snprintf(left, sizeof(left), "%10.10s", prefix);
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  // The two roundings differ so that an odd length still fills 50 columns: a text of 5 gets 22
  // blanks before and 23 after. A text longer than 50 gets none on either side and is printed
  // uncut.
  const int32_t before = std::max(0, (50 - length) / 2);
  const int32_t after = std::max(0, (51 - length) / 2);
  VeVeza::ikPrintF("%s%*s%s%*s%-10.10s\n", left, before, "", text, after, "", prefix);
}

const char* libraryVersionString() {
  return "libLM version 1.1.207-r45639. (c) VuriVode. All rights reserved.";
}

}  // namespace

// Frees what the host left behind, with one warning per object. It bypasses the delete functions,
// so a stream that still records or classifies is freed too. Streams go first because they can
// still refer to a recording or classifier from the later lists.
lmState::~lmState() {
  for (acc* a : accs) {
    VEVEZA_WARN("Deleting an (undeleted) accelerometer.");
    VeVeza::heapDelete(a);
  }
  accs.clear();
  for (motion* m : motions) {
    VEVEZA_WARN("Deleting an (undeleted) motion.");
    VeVeza::heapDelete(m);
  }
  motions.clear();
  for (motionSet* s : sets) {
    VEVEZA_WARN("Deleting an (undeleted) motion set.");
    VeVeza::heapDelete(s);
  }
  sets.clear();
  for (serial* s : serials) {
    VEVEZA_WARN("Deleting an (undeleted) serial object.");
    VeVeza::heapDelete(s);
  }
  serials.clear();
  for (motionClassifier* c : classifiers) {
    VEVEZA_WARN("Deleting an (undeleted) classifier object.");
    VeVeza::heapDelete(c);
  }
  classifiers.clear();
}

acc* lmState::newAcc(int32_t controllerType) {
  // A failed allocation is returned as null and not listed; the other creating functions do the
  // same, so the loops over the lists need no null test.
  acc* a = VeVeza::heapNew<acc>(controllerType);
  if (a != nullptr) accs.push_back(a);
  return a;
}

embeddedMotion* lmState::newMotion(const char* name) {
  embeddedMotion* m = VeVeza::heapNew<embeddedMotion>(name, lmUndeterminedClass);
  if (m != nullptr) motions.push_back(m);
  return m;
}

motionSet* lmState::newMotionSet(const char* name) {
  motionSet* s = VeVeza::heapNew<motionSet>(VeVeza::string(name != nullptr ? name : ""));
  if (s != nullptr) sets.push_back(s);
  return s;
}

serial* lmState::newSerial() {
  serial* s = VeVeza::heapNew<serial>();
  if (s != nullptr) serials.push_back(s);
  return s;
}

// An object that is not in its list is left alone: the list is not touched and nothing is freed.
void lmState::deleteMotion(motion* m) {
  if (removeFrom(motions, m)) VeVeza::heapDelete(m);
}

void lmState::deleteSerial(serial* s) {
  if (removeFrom(serials, s)) VeVeza::heapDelete(s);
}

void lmState::deleteAcc(acc* a) {
  // The pointer is looked up before it is used, so a stream that was already deleted is not
  // dereferenced. A refused stream stays listed and can be deleted later, or is freed by lmClose.
  if (std::find(accs.begin(), accs.end(), a) == accs.end()) return;
  if (a->recording()) {
    VEVEZA_WARN("Skipping lmDeleteAcc -- lmAcc in use. Missing lmEndRecording call.");
    return;
  }
  if (a->classifying()) {
    VEVEZA_WARN("Skipping lmDeleteAcc -- lmAcc in use. Missing lmEndClassify call.");
    return;
  }
  removeFrom(accs, a);
  VeVeza::heapDelete(a);
}

void lmState::deleteClassifier(motionClassifier* c) {
  if (std::find(classifiers.begin(), classifiers.end(), c) == classifiers.end()) return;
  for (const acc* a : accs) {
    if (a->getClassifier() == c) {
      VEVEZA_WARN("Skipping lmDeleteClassifier -- classifier in use. Missing lmEndClassify call.");
      return;
    }
  }
  removeFrom(classifiers, c);
  VeVeza::heapDelete(c);
}

void lmState::deleteMotionSetAndMotions(motionSet* set) {
  if (std::find(sets.begin(), sets.end(), set) == sets.end()) return;
  // A motion added to the set more than once is freed once.
  VeVeza::consoleList<motion*> members(set->begin(), set->end());
  // Sorting by address puts duplicates side by side, which std::unique needs, as it drops only
  // neighbouring repeats.
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  for (motion* m : members) {
    // The set being deleted is still registered and counts itself, so 1 means that no other set
    // holds the motion. A motion in sets A and B counts 2 when A is deleted and stays; deleting B
    // then counts 1 and frees it. Removing the set before this loop would break the count.
    int32_t holders = 0;
    for (const motionSet* s : sets)
      if (s->isMember(m)) ++holders;
    // A member that is not in the registry's motion list is not freed, even when this is its only
    // set.
    if (holders == 1 && removeFrom(motions, m)) VeVeza::heapDelete(m);
  }
  removeFrom(sets, set);
  VeVeza::heapDelete(set);
}

void useAllPersistables() {
  VeVeza::usePersistable<fancyGaussianClassifier>();
  VeVeza::usePersistable<valueGaussianClassifier>();
  VeVeza::usePersistable<VeVeza::matrixDynamic<int32_t>>();
  VeVeza::usePersistable<gaussianXMotionClassifierPair>();
  VeVeza::usePersistable<embeddedMotion>();
  useSegmenterPersistables();
  usingAnimTreePersistables();
  useMotionPersistables();
  VeVeza::usePersistable<VeVeza::matrixDynamic<float>>();
  VeVeza::usePersistable<scoreByValue>();
  VeVeza::usePersistable<fancyGaussianScore>();
  VeVeza::usePersistable<motionClassifierGroup>();
  VeVeza::usePersistable<VeVeza::consolePersistMap<VeVeza::string, int>>();
  VeVeza::usePersistable<VeVeza::consolePersistMap<VeVeza::string, VeVeza::string>>();
}

// Re-recording: the stream and the recording live in the registry for the length of the call.
void reSampleMotion(motion& m) {
  if (globalState == nullptr) return;
  lmAcc a = lmNewAcc(m.controllerType);
  lmMotion r = lmBeginRecording(a);
  // The flat functions accept null, so one clean-up path serves both failures. Recording must end
  // before lmDeleteAcc, which refuses a stream that still records.
  if (a == nullptr || r == nullptr) {
    lmDeleteMotion(r);
    lmEndRecording(a);
    lmDeleteAcc(a);
    return;
  }
  for (const motionElement& e : m.graw) lmUpdate(a, &e.sample());
  lmEndRecording(a);
  // Only the processed samples and their map are replaced; the motion's raw samples stay as they
  // were.
  m.gproc = r->gproc;
  m.proc2RawMap = r->proc2RawMap;
  lmDeleteMotion(r);
  lmDeleteAcc(a);
}

// Cuts the motion down to its marked part, both ends included, by replaying that part through a
// fresh stream. With markers 20 and 59, 40 samples are replayed, and if the recording keeps them
// all the markers become 0 and 39.
void unembedMotion(embeddedMotion& m) {
  if (globalState == nullptr) return;
  const uint32_t count = static_cast<uint32_t>(m.graw.size());
  // Unset or crossed markers, or an end past the samples, leave the motion as it is.
  if (!m.rawMotionStartIsSet() || !m.rawMotionEndIsSet() || m.motionStart > m.motionEnd ||
      m.motionEnd >= count)
    return;
  lmAcc a = lmNewAcc(m.controllerType);
  lmMotion r = lmBeginRecording(a);
  if (a == nullptr || r == nullptr) {
    lmDeleteMotion(r);
    lmEndRecording(a);
    lmDeleteAcc(a);
    return;
  }
  for (uint32_t i = m.motionStart; i <= m.motionEnd; ++i) lmUpdate(a, &m.graw[i].sample());
  lmEndRecording(a);
  lmDeleteAcc(a);
  // The raw samples are overwritten only here because the replay above reads from them.
  m.graw = r->graw;
  m.gproc = r->gproc;
  m.proc2RawMap = r->proc2RawMap;
  lmDeleteMotion(r);
  m.motionStart = 0;
  // Taken from the new sample count rather than the old markers, so it follows what the recording
  // really kept.
  m.motionEnd = static_cast<uint32_t>(m.graw.size()) - 1;
  m.backgroundMotions.clear();
}

}  // namespace lm

using lm::globalState;

void lmOpenMemoryCallback(void* (*allocate)(unsigned long size), void (*release)(void* p)) {
  if (VeVeza::__defaultHeap != nullptr) {
    VEVEZA_FATAL("Internal error: Heap already set");
    return;
  }
  if (allocate == nullptr || release == nullptr) return;
  // The callbacks must be stored before the heap is opened, since the adapters handed to it call
  // through them.
  lm::hostAllocate = allocate;
  lm::hostFree = release;
  if (!VeVeza::openLibraryHeap(&lm::allocateThrough, &lm::freeThrough)) return;
  // The registry itself lives on the runtime heap, so it can be created only once that is open.
  globalState = VeVeza::heapNew<lm::lmState>();
  if (globalState != nullptr) globalState->setMemoryCallbackMode();
  VeVeza::ikPrintF("\n");
  lm::printBannerLine("***", "VuriVode motion recognition runtime");
  lm::printBannerLine("***", "libLM");
  lm::printBannerLine("***", "(c) VuriVode. All rights reserved.");
  VeVeza::ikPrintF("\n");
  VeVeza::ikPrintF("%s\n", lm::libraryVersionString());
  lm::useAllPersistables();
  VeVeza::version::runtimeVersion = lm::kRuntimeRevision;
  // These hooks let the motion classes reach the stream code here without calling it by name. Both
  // functions return at once when there is no registry.
  lm::motion::reSampler = &lm::reSampleMotion;
  lm::embeddedMotion::unembedder = &lm::unembedMotion;
}

int lmClose() {
  // Cleared first, so that nothing destroyed below can start a re-recording in a registry that is
  // being torn down.
  lm::motion::reSampler = nullptr;
  lm::embeddedMotion::unembedder = nullptr;
  // The registry goes first, while the queue and the type records its objects may touch still exist;
  // then the clean-up objects and the heap.
  VeVeza::heapDelete(globalState);
  globalState = nullptr;
  VeVeza::closeLibraryHeap();
  return 0;
}

lmAcc lmNewAcc(int controllerType) {
  return globalState != nullptr ? globalState->newAcc(controllerType) : nullptr;
}

void lmDeleteAcc(lmAcc a) {
  if (globalState != nullptr && a != nullptr) globalState->deleteAcc(a);
}

void lmUpdate(lmAcc a, const lmAccState* sample) {
  if (a != nullptr) a->update(sample);
}

lmMotion lmBeginRecording(lmAcc a) {
  if (globalState == nullptr || a == nullptr) return nullptr;
  lm::embeddedMotion* m = globalState->newMotion("");
  if (m == nullptr) return nullptr;
  // The recording takes over the stream's controller type, which reSampleMotion and unembedMotion
  // later use to create a matching stream.
  m->controllerType = a->getControllerType();
  a->startRecording(m);
  return m;
}

void lmEndRecording(lmAcc a) {
  if (a != nullptr) a->stopRecording();
}

void lmDeleteMotion(lmMotion m) {
  if (globalState == nullptr || m == nullptr) return;
  // A recording still being made keeps its stream from writing into freed memory.
  for (lm::acc* a : globalState->accs)
    if (a->recording() && a->isRecordingInto(m)) a->stopRecording();
  globalState->deleteMotion(m);
}

void lmBeginClassify(lmAcc a, lmClassifier c) {
  if (a != nullptr) a->beginClassify(c);
}

short lmEndClassify(lmAcc a) { return a != nullptr ? a->endClassify() : lmUndeterminedClass; }

short lmGetSegmentedClass(lmAcc a) { return a != nullptr ? a->getLastClass() : lmUndeterminedClass; }

lmClassifier lmUnserializeClassifier(const char* buffer, int length) {
  if (globalState == nullptr || buffer == nullptr) return nullptr;
  // The reader is a local object outside the registry. The object it returns belongs to this
  // function until it is declared below, so each refusal has to free it.
  lm::serial reader;
  reader.setObjectName("lmClassifier");
  VeVeza::persistent* root = reader.unserialize(buffer, length, lm::kOldestClassifierRevision);
  if (root == nullptr) return nullptr;
  auto* c = dynamic_cast<lm::motionClassifier*>(root);
  if (c == nullptr) {
    VEVEZA_WARN("Buffer does not contain a lmClassifier.\n");
    VeVeza::heapDelete(root);
    return nullptr;
  }
  // The console trusted the file; here a classifier that could not be matched safely is refused.
  bool whole = false;
  if (auto* pair = dynamic_cast<lm::gaussianXMotionClassifierPair*>(c)) {
    whole = pair->isWhole();
  } else if (auto* g = dynamic_cast<lm::gaussianXMotionClassifier*>(c)) {
    whole = g->isWhole();
  }
  if (!whole) {
    VEVEZA_WARN("Buffer does not contain a whole lmClassifier.\n");
    VeVeza::heapDelete(root);
    return nullptr;
  }
  // Registered only after passing every check; from here on lmDeleteClassifier or lmClose frees
  // it.
  globalState->declareClassifier(c);
  return c;
}

void lmDeleteClassifier(lmClassifier c) {
  if (globalState != nullptr && c != nullptr) globalState->deleteClassifier(c);
}

void lmSetCalcMotionAccuracy(lmClassifier c, bool on) {
  if (c != nullptr) c->setCalcMotionAccuracy(on);
}

float lmGetMotionAccuracy(lmAcc a, short classID, float accuracyScale) {
  return a != nullptr ? a->getMotionAccuracy(classID, accuracyScale) : 0.0f;
}

lmMotionSet lmNewSet(const char* name) {
  if (globalState == nullptr) return nullptr;
  lm::motionSet* set = globalState->newMotionSet(name);
  // The summary is made from the set's stored name, not the argument, which may be null.
  if (set != nullptr) lm::makeSummary(*set, VeVeza::string(set->getName()));
  return set;
}

void lmAddToSet(lmMotionSet set, lmMotion m) {
  if (set == nullptr || m == nullptr) return;
  // A type of -1 means not yet set, and the side that has a type passes it to the other: a set at
  // -1 given a motion of type 2 becomes 2. If both are set and differ, neither changes and the
  // motion is still added.
  if (m->controllerType != set->controllerType) {
    if (set->controllerType == -1) {
      set->setControllerType(m->controllerType);
    } else if (m->controllerType == -1) {
      m->controllerType = set->controllerType;
    }
  }
  lm::addSummarizedMotion(*set, m);
}

void lmDeleteSetAndMotions(lmMotionSet set) {
  if (globalState != nullptr && set != nullptr) globalState->deleteMotionSetAndMotions(set);
}

lmSerial lmSerializeSet(lmMotionSet set, char** buffer, int* size) {
  if (globalState == nullptr || set == nullptr) return nullptr;
  lm::serial* s = globalState->newSerial();
  if (s == nullptr) return nullptr;
  s->setObjectName("lmMotionSet");
  // Both outputs are optional. The buffer handed out is the serial's own memory, so the host must
  // not free it and must not use it after lmDeleteSerial.
  const int32_t written = s->serialize(set);
  if (size != nullptr) *size = written;
  if (buffer != nullptr) *buffer = const_cast<char*>(s->getBuffer());
  return s;
}

void lmDeleteSerial(lmSerial s) {
  if (globalState != nullptr && s != nullptr) globalState->deleteSerial(s);
}
