// Fuzzes the reading of recorded motion-set buffers ("lmMotionSet"): sets, their summaries and their
// member motions. Whatever the bytes, reading gives a set or null, and freeing what it gave frees all.
#include "fuzz/motion/core/coreFuzzSupport.h"
#include "motion/core/motionSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corefuzz::session session;
  if (!session.open) return 0;
  const std::vector<char> bytes = corefuzz::framed(data, size);
  VeVeza::persistent* root = corefuzz::read(bytes, "lmMotionSet", 0);
  if (auto* set = dynamic_cast<lm::motionSet*>(root)) {
    // The set owns the motions it read. A motion may be listed more than once.
    set->setControllerType(set->controllerType);
    for (lm::motion* m : *set) {
      if (m == nullptr) continue;
      (void)lm::embeddedMotion::isStandard(m);
      (void)m->getName();
    }
  }
  VeVeza::heapDelete(root);
  return 0;
}
