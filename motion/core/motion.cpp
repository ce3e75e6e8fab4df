/*
 * Creates, copies, names and streams motions, both plain ones and those whose move lies inside a
 * longer recording. New motions and assignments draw their ID from one process-wide counter, while
 * copyData carries content alone, so its callers decide what happens to the ID. A motion owns its
 * metadata, duplicated on copy and freed with the motion. Reading an old enough archive ends in
 * reSample, which, like unembed, works through a hook and does nothing until one is installed.
 */
#include "motion/core/motion.h"

#include "motion/archive.h"
#include "motion/consoleMsg.h"

namespace lm {

namespace {

// Revisions of the runtime at which the stored forms changed.
constexpr uint32_t kPropertyMapRevision = 39085;
constexpr uint32_t kLastUnconvertedRevision = 38000;
constexpr uint32_t kBackgroundMotionsRevision = 38309;

}  // namespace

uint32_t motion::counter = 0;
void (*motion::reSampler)(motion& m) = nullptr;
void (*embeddedMotion::unembedder)(embeddedMotion& m) = nullptr;

void metadata::persist(VeVeza::archive& ar) {
  ar.persist<VeVeza::string>("name", name);
  if (ar.isWriting() || ar.getVersion().versionID >= kPropertyMapRevision)
    ar.persist<VeVeza::propertyMap>("pm", pm);
}

uint32_t motion::allocateMotionID() {
  const uint32_t id = counter;
  // The last ID is still handed out, and the motion after it gets 0, so IDs are unique only until
  // the wrap.
  if (id == 0xFFFFFFFFu) VEVEZA_WARN("Motion ID overflow.\n");
  counter = id + 1;  // wraps to 0
  return id;
}

// Draws nothing from the counter, so a copy that keeps its source's ID uses up no number.
motion::motion(noID) {}

motion::motion(int16_t label) : classLabel(label), motionID(allocateMotionID()) {}

motion::motion(const char* name, int16_t label) : motion(label) {
  if (name != nullptr) md = VeVeza::heapNew<metadata>(VeVeza::string(name));
}

motion::motion(const motion& other, bool keepID) : motion(noID{}) {
  if (keepID) {
    copyData(*this, other);
    motionID = other.motionID;
  } else {
    *this = other;
  }
}

motion& motion::operator=(const motion& other) {
  // Going on would give the motion a new ID although nothing was copied.
  if (this == &other) return *this;
  copyData(*this, other);
  motionID = allocateMotionID();
  return *this;
}

motion::~motion() { VeVeza::heapDelete(md); }

void motion::copyData(motion& to, const motion& from) {
  // The target's metadata is freed before the source's is duplicated, so copying a motion onto
  // itself would read freed memory.
  if (&to == &from) return;
  to.graw = from.graw;
  to.gproc = from.gproc;
  to.proc2RawMap = from.proc2RawMap;
  to.classLabel = from.classLabel;
  VeVeza::heapDelete(to.md);
  to.md = from.md != nullptr ? VeVeza::heapNew<metadata>(*from.md) : nullptr;
}

const char* motion::getName() const {
  if (md != nullptr && !md->name.empty()) return md->name.c_str();
  return "<unknown>";
}

void motion::reSample() {
  if (reSampler != nullptr) reSampler(*this);
}

void motion::persist(VeVeza::archive& ar) {
  ar.persist<motionData>("graw", graw);
  ar.persist<motionData>("gproc", gproc);
  ar.persist<VeVeza::consolePersistList<int32_t>>("proc2RawMap", proc2RawMap);
  ar.persistOwnedPointer<metadata>("md", md);
  // Must follow the reads above, since it needs the raw samples and md in place. Revision 38000 is
  // converted and 38001 is not; a motion without metadata stays as stored.
  if (ar.isReading() && !ar.failed() && ar.getVersion().versionID <= kLastUnconvertedRevision &&
      md != nullptr) {
    VeVeza::ikPrintF("Warning: Converting motion with name '%s' to VuriVode Pro data format.\n", getName());
    reSample();
  }
}

void embeddedMotion::motionBounds::persist(VeVeza::archive& ar) {
  ar.persist<uint32_t>("startIndex", startIndex);
  ar.persist<uint32_t>("stopIndex", stopIndex);
}

embeddedMotion::embeddedMotion(const embeddedMotion& other, bool /*keepID*/) : motion(lmUndeterminedClass) {
  *this = other;
}

embeddedMotion& embeddedMotion::operator=(const embeddedMotion& other) {
  if (this == &other) return *this;
  motion::operator=(other);
  motionStart = other.motionStart;
  motionEnd = other.motionEnd;
  backgroundMotions = other.backgroundMotions;
  return *this;
}

void embeddedMotion::persist(VeVeza::archive& ar) {
  motion::persist(ar);
  ar.persist<uint32_t>("motionStart", motionStart);
  ar.persist<uint32_t>("motionEnd", motionEnd);
  if (ar.isWriting() || ar.getVersion().versionID >= kBackgroundMotionsRevision)
    ar.persist<VeVeza::consolePersistList<motionBounds>>("backgroundMotions", backgroundMotions);
}

bool embeddedMotion::indexInBackgroundMotionContext(uint32_t index) const {
  for (const motionBounds& b : backgroundMotions)
    if (b.startIndex <= index && b.stopIndex >= index) return true;
  return false;
}

bool embeddedMotion::isStandard(const motion* m) {
  const embeddedMotion* e = dynamic_cast<const embeddedMotion*>(m);
  // Empty samples must be ruled out first, because size() - 1 would wrap below.
  if (e == nullptr || e->graw.empty()) return true;
  if (e->motionStart != 0) return false;
  // With 50 raw samples the markers must be 0 and 49. Markers left unset already failed the start
  // test.
  return e->motionEnd == static_cast<uint32_t>(e->graw.size() - 1);
}

void embeddedMotion::unembed() {
  if (unembedder != nullptr) unembedder(*this);
}

}  // namespace lm
