// Fuzzes the reading of a motion buffer: a motion or an embedded motion with its samples, map, metadata,
// markers and background stretches, at any stored revision.
#include "fuzz/motion/core/coreFuzzSupport.h"
#include "motion/core/motion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corefuzz::session session;
  if (!session.open) return 0;
  const std::vector<char> bytes = corefuzz::framed(data, size);
  VeVeza::persistent* root = corefuzz::read(bytes, "lmMotion", 0);
  if (auto* m = dynamic_cast<lm::motion*>(root)) {
    (void)lm::embeddedMotion::isStandard(m);
    (void)m->getName();
    if (auto* e = dynamic_cast<lm::embeddedMotion*>(m))
      (void)e->indexInBackgroundMotionContext(e->getRawMotionStart());
    lm::motion copy(*m, false);
    (void)copy;
  }
  VeVeza::heapDelete(root);
  return 0;
}
