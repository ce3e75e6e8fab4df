// Fuzzes the reading of recorded motion-set buffers ("lmMotionSet"): sets, their summaries and their
// member motions. Whatever the bytes, reading gives a set or null, and freeing what it gave frees all.
#include <algorithm>

#include "fuzz/motion/core/coreFuzzSupport.h"
#include "motion/core/motionSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corefuzz::session session;
  if (!session.open) return 0;
  const std::vector<char> bytes = corefuzz::framed(data, size);
  VeVeza::persistent* root = corefuzz::read(bytes, "lmMotionSet", 0);
  if (auto* set = dynamic_cast<lm::motionSet*>(root)) {
    // The set never frees its motions; their owner does. A motion may be listed more than once.
    VeVeza::consoleList<lm::motion*> members;
    for (lm::motion* m : *set)
      if (std::find(members.begin(), members.end(), m) == members.end()) members.push_back(m);
    for (lm::motion* m : members) {
      if (m == nullptr) continue;
      set->setControllerType(set->controllerType);
      (void)lm::embeddedMotion::isStandard(m);
      (void)m->getName();
    }
    VeVeza::heapDelete(root);
    for (lm::motion* m : members) VeVeza::heapDelete(m);
  } else {
    VeVeza::heapDelete(root);
  }
  return 0;
}
