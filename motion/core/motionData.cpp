/*
 * Streams a sample as three floats in the order x, y, z, and passes a motion's list streaming and
 * appending on to the base list.
 */
#include "motion/core/motionData.h"

#include "motion/archive.h"

namespace lm {

void motionElement::persist(VeVeza::archive& ar) {
  ar.persist<float>("accX", x);
  ar.persist<float>("accY", y);
  ar.persist<float>("accZ", z);
}

void motionData::persist(VeVeza::archive& ar) { VeVeza::consolePersistList<motionElement>::persist(ar); }

void motionData::push_back(const motionElement& element) {
  VeVeza::consolePersistList<motionElement>::push_back(element);
}

}  // namespace lm
