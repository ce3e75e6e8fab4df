// Motion sets: a named collection of recorded motions with two summaries and the controller type of its
// motions, the unit in which moves are recorded and written out; and the summary records that sets and
// gaussian classifiers carry.
#pragma once

#include <cstdint>

#include "motion/core/motion.h"
#include "motion/persistList.h"

namespace lm {

class motionClassifier;
class segmenter;
class segmenterFactory;

// Seven 32-bit fields summarising a group of motions, or one motion.
struct lmGroupSummary {
  float maxGMag;
  float minGMag;
  float maxGLen;
  float minGLen;
  int32_t initOrient;   // an orientationType
  int32_t initImpulse;  // an impulseType
  int32_t numMembers;
};

// -1 when not determined, else a roll part plus 4 times a pitch part.
using orientationType = int32_t;
// -1 when not determined, 12 up, 13 down, 14 neither.
using impulseType = int32_t;

class groupSummary : public VeVeza::persistent, public lmGroupSummary {
  VEVEZA_PERSISTENT_GLUE(groupSummary)
 public:
  static const char* getTypeNameStatic() { return "groupSummary"; }
  static constexpr uint32_t persistedMinimum = 28;
  // Default construction leaves the seven fields unset (zero on this host).
  groupSummary() : lmGroupSummary{} {}
  groupSummary(const groupSummary& other) : VeVeza::persistent(), lmGroupSummary(other) {}
  groupSummary& operator=(const groupSummary& other) {
    static_cast<lmGroupSummary&>(*this) = other;
    return *this;
  }
  void persist(VeVeza::archive& ar) override;
};

// One list of motion indices per group, in group order.
class gsGroups : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(gsGroups)
 public:
  static const char* getTypeNameStatic() { return "gsGroups"; }
  gsGroups() = default;
  gsGroups(const gsGroups& other) : VeVeza::persistent(), gl(other.gl) {}
  gsGroups& operator=(const gsGroups& other) {
    gl = other.gl;
    return *this;
  }
  void persist(VeVeza::archive& ar) override;

  VeVeza::consolePersistList<VeVeza::consolePersistList<int32_t>> gl;
};

class summarize : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(summarize)
 public:
  static const char* getTypeNameStatic() { return "summarize"; }
  summarize() = default;
  summarize(const summarize&) = delete;
  summarize& operator=(const summarize&) = delete;
  ~summarize() override;
  // Persists the six stored fields, then drops the parent and marks the summary out of date.
  void persist(VeVeza::archive& ar) override;
  void setParent(motionSet* set) { parentSet = set; }

  VeVeza::consolePersistList<int32_t> classGestIndices;
  gsGroups groupMembership;
  VeVeza::string className;
  VeVeza::consolePersistList<int32_t> non0Orient;
  VeVeza::consolePersistList<int32_t> non0Motions;
  VeVeza::consolePersistList<groupSummary> lgs;
  segmenterFactory* segFactory = nullptr;
  segmenter* cutSegmenter = nullptr;
  float segParameter = 0.0f;
  motionSet* parentSet = nullptr;
  motionClassifier* scoreClassifier = nullptr;
  bool upToDate = false;
  VeVeza::consoleList<VeVeza::consoleList<float>> pairScores;
  VeVeza::consoleList<lmGroupSummary> motionSummaries;
};

class motionSet : public VeVeza::consolePersistList<motion*> {
  VEVEZA_PERSISTENT_GLUE(motionSet)
 public:
  static const char* getTypeNameStatic() { return "motionSet"; }
  motionSet();
  explicit motionSet(const VeVeza::string& name);
  motionSet(const motionSet&) = delete;
  motionSet& operator=(const motionSet&) = delete;
  ~motionSet() override;
  void persist(VeVeza::archive& ar) override;

  // The name held by the set's metadata; empty when it has none.
  const char* getName() const;
  virtual void push_back(motion* m);
  virtual iterator erase(iterator position);
  bool isMember(const motion* m) const;
  // Sets the controller type of the set and of every member.
  void setControllerType(int32_t type);

  // The motions this set read from a buffer, which it owns and frees with itself (host addition: the
  // console's read set left them to nobody). A set built by adding motions owns none; the registry does.
  const VeVeza::consoleList<motion*>& getOwnedMotions() const { return ownedMotions; }

  metadata* md = nullptr;
  summarize gsRawSummary;
  summarize gsProcSummary;
  int32_t controllerType = -1;

 private:
  void freeOwnedMotions();

  VeVeza::consoleList<motion*> ownedMotions;
};

}  // namespace lm
