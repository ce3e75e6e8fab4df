/*
 * Keeps a set of motions as a list of pointers, with two summaries, metadata and a controller type
 * handed on to the members. Motions added with push_back are not freed by the set; only those read
 * from an archive enter ownedMotions and are. A read frees the motions owned before, reads the
 * list, claims each motion once and then ties the summaries to the set again.
 */
#include "motion/core/motionSet.h"

#include <algorithm>

#include "motion/archive.h"
#include "motion/core/motionClassifier.h"
#include "motion/core/segmenter.h"
#include "motion/core/segmenterFactory.h"

namespace lm {

namespace {

constexpr uint32_t kSetControllerTypeRevision = 35398;

}  // namespace

void groupSummary::persist(VeVeza::archive& ar) {
  ar.persist<float>("maxGMag", maxGMag);
  ar.persist<float>("minGMag", minGMag);
  ar.persist<float>("maxGLen", maxGLen);
  ar.persist<float>("minGLen", minGLen);
  ar.persist<int32_t>("initOrient", initOrient);
  ar.persist<int32_t>("initImpulse", initImpulse);
  ar.persist<int32_t>("numMembers", numMembers);
}

void gsGroups::persist(VeVeza::archive& ar) {
  ar.persist<VeVeza::consolePersistList<VeVeza::consolePersistList<int32_t>>>("gl", gl);
}

summarize::~summarize() {
  VeVeza::heapDelete(scoreClassifier);
  VeVeza::heapDelete(segFactory);
  VeVeza::heapDelete(cutSegmenter);
}

void summarize::persist(VeVeza::archive& ar) {
  ar.persist<VeVeza::string>("className", className);
  ar.persist<VeVeza::consolePersistList<int32_t>>("classGestIndices", classGestIndices);
  ar.persist<VeVeza::consolePersistList<groupSummary>>("lgs", lgs);
  ar.persist<VeVeza::consolePersistList<int32_t>>("non0Orient", non0Orient);
  ar.persist<VeVeza::consolePersistList<int32_t>>("non0Motions", non0Motions);
  ar.persist<gsGroups>("groupMembership", groupMembership);
  // The parent link is dropped after writing as well as reading, so motionSet::persist has to set
  // it again afterwards.
  parentSet = nullptr;
  upToDate = false;
}

motionSet::motionSet() {
  gsRawSummary.setParent(this);
  gsProcSummary.setParent(this);
}

motionSet::motionSet(const VeVeza::string& name) : motionSet() { md = VeVeza::heapNew<metadata>(name); }

motionSet::~motionSet() {
  freeOwnedMotions();
  VeVeza::heapDelete(md);
}

// The set's own list may still hold the freed pointers, so it has to be replaced or discarded
// next, as persist and the destructor do.
void motionSet::freeOwnedMotions() {
  for (motion* m : ownedMotions) VeVeza::heapDelete(m);
  ownedMotions.clear();
}

const char* motionSet::getName() const { return md != nullptr ? md->getName().c_str() : ""; }

void motionSet::push_back(motion* m) { VeVeza::consolePersistList<motion*>::push_back(m); }

// Only the list entry goes: a motion the set owns stays in ownedMotions and lives until the set
// frees it.
motionSet::iterator motionSet::erase(iterator position) {
  return VeVeza::consolePersistList<motion*>::erase(position);
}

// Compares addresses, so a copy of a member does not count as one.
bool motionSet::isMember(const motion* m) const { return std::find(begin(), end(), m) != end(); }

// Reaches only the motions listed now; push_back does not pass the type to a motion added later.
void motionSet::setControllerType(int32_t type) {
  controllerType = type;
  for (motion* m : *this)
    if (m != nullptr) m->controllerType = type;
}

void motionSet::persist(VeVeza::archive& ar) {
  // Motions read with a set belong to the set, which takes each as the owner of what it read. A motion
  // listed twice comes back as one motion listed twice; one held by another owner fails the read.
  if (ar.isReading()) freeOwnedMotions();
  VeVeza::consolePersistList<motion*>::persist(ar);
  if (ar.isReading()) {
    for (motion*& m : *this) {
      if (m == nullptr || std::find(ownedMotions.begin(), ownedMotions.end(), m) != ownedMotions.end())
        continue;
      if (!ar.claimOwnership(m)) {
        // The entry stays as null, which keeps the positions of the others, so loops over the
        // members must test for null.
        m = nullptr;
        continue;
      }
      ownedMotions.push_back(m);
    }
  }
  ar.persist<summarize>("gsRawSummary", gsRawSummary);
  ar.persist<summarize>("gsProcSummary", gsProcSummary);
  ar.persistOwnedPointer<metadata>("md", md);
  if (ar.isWriting() || ar.getVersion().versionID >= kSetControllerTypeRevision)
    ar.persist<int32_t>("controllerType", controllerType);
  else
    controllerType = -1;
  // After a read this gives the members the set's type, or -1 from an older archive.
  setControllerType(controllerType);
  gsRawSummary.setParent(this);
  gsProcSummary.setParent(this);
}

}  // namespace lm
