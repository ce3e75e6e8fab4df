// Motions: one recorded move with its raw samples, the processed samples derived from them and the map
// between the two, its name (metadata), and the embedded motion that every recording makes, whose move
// may lie inside a longer recording.
#pragma once

#include <cstdint>
#include <utility>

#include "motion/core/motionData.h"
#include "motion/persistList.h"
#include "motion/persistMap.h"

namespace lm {

class motionSet;

// A motion's or a set's name and a bag of named properties that the runtime carries but never reads.
class metadata : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(metadata)
 public:
  static const char* getTypeNameStatic() { return "metadata"; }
  metadata() = default;
  explicit metadata(const VeVeza::string& name) : name(name) {}
  // Copies the name only; the copy's property map starts empty.
  metadata(const metadata& other) : VeVeza::persistent(), name(other.name) {}
  metadata& operator=(const metadata&) = delete;
  void persist(VeVeza::archive& ar) override;
  const VeVeza::string& getName() const { return name; }

  VeVeza::string name;
  VeVeza::propertyMap pm;
};

class motion : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(motion)
 public:
  static const char* getTypeNameStatic() { return "motion"; }
  motion() : motion(lmUndeterminedClass) {}
  // A null name gives a motion without metadata; an empty one gives metadata with an empty name.
  motion(const char* name, int16_t classLabel);
  explicit motion(int16_t classLabel);
  motion(const motion& other, bool keepID);
  motion(const motion&) = delete;
  motion& operator=(const motion& other);
  ~motion() override;
  void persist(VeVeza::archive& ar) override;

  // to takes from's samples, map, class label and a copy of its metadata; its ID, controller type and
  // group IDs stay.
  static void copyData(motion& to, const motion& from);
  static uint32_t allocateMotionID();

  // The metadata's name when it is not empty, else "<unknown>".
  const char* getName() const;
  metadata* getMetadata() const { return md; }
  using groupID = std::pair<motionSet*, int32_t>;
  VeVeza::consoleList<groupID>& getGroupIDs() { return groupIDs; }
  // Rebuilds the processed samples and the map from the raw samples with the runtime's own stream.
  void reSample();

  metadata* md = nullptr;
  motionData graw;
  motionData gproc;
  VeVeza::consolePersistList<int32_t> proc2RawMap;
  int16_t classLabel = lmUndeterminedClass;
  uint32_t motionID = 0;
  VeVeza::consoleList<groupID> groupIDs;
  int32_t controllerType = -1;

  // The next motion ID; 0 at start.
  static uint32_t counter;
  // The most raw samples one recording takes.
  static constexpr uint32_t maxMotionElements = 2500;
  // Plays a motion's raw samples through a fresh stream of the runtime and replaces its processed samples
  // and map (motions read from older data). Installed by the runtime's flat interface, which owns the
  // streams; while none is installed, older motions are read as stored.
  static void (*reSampler)(motion& m);

 private:
  struct noID {};
  motion(noID);
};

class embeddedMotion : public motion {
  VEVEZA_PERSISTENT_GLUE(embeddedMotion)
 public:
  static const char* getTypeNameStatic() { return "embeddedMotion"; }

  // A stretch of raw samples that holds background motion, both ends inclusive.
  class motionBounds : public VeVeza::persistent {
    VEVEZA_PERSISTENT_GLUE(motionBounds)
   public:
    static const char* getTypeNameStatic() { return "motionBounds"; }
    static constexpr uint32_t persistedMinimum = 8;
    motionBounds() = default;
    motionBounds(uint32_t startIndex, uint32_t stopIndex) : startIndex(startIndex), stopIndex(stopIndex) {}
    motionBounds(const motionBounds& other)
        : VeVeza::persistent(), startIndex(other.startIndex), stopIndex(other.stopIndex) {}
    motionBounds& operator=(const motionBounds& other) {
      startIndex = other.startIndex;
      stopIndex = other.stopIndex;
      return *this;
    }
    void persist(VeVeza::archive& ar) override;

    uint32_t startIndex = kUnsetIndex;
    uint32_t stopIndex = kUnsetIndex;
  };

  static constexpr uint32_t kUnsetIndex = 0xFFFFFFFFu;

  embeddedMotion() : embeddedMotion(nullptr, lmUndeterminedClass) {}
  embeddedMotion(const char* name, int16_t classLabel) : motion(name, classLabel) {}
  // Always a new motion ID, whatever the flag.
  embeddedMotion(const embeddedMotion& other, bool keepID);
  embeddedMotion(const embeddedMotion&) = delete;
  embeddedMotion& operator=(const embeddedMotion& other);
  void persist(VeVeza::archive& ar) override;

  void setRawMotionStart(uint32_t index) { motionStart = index; }
  void setRawMotionEnd(uint32_t index) { motionEnd = index; }
  uint32_t getRawMotionStart() const { return motionStart; }
  uint32_t getRawMotionEnd() const { return motionEnd; }
  bool rawMotionStartIsSet() const { return motionStart != kUnsetIndex; }
  bool rawMotionEndIsSet() const { return motionEnd != kUnsetIndex; }
  bool indexInBackgroundMotionContext(uint32_t index) const;
  // True for a motion that is not embedded, has no raw samples, or whose markers cover all its samples.
  static bool isStandard(const motion* m);
  // Cuts the motion down to its move (see unembedder).
  void unembed();

  uint32_t motionStart = kUnsetIndex;
  uint32_t motionEnd = kUnsetIndex;
  VeVeza::consolePersistList<motionBounds> backgroundMotions;

  // Replays the move's raw samples through a fresh stream; installed by the flat interface like reSampler.
  static void (*unembedder)(embeddedMotion& m);
};

}  // namespace lm
