// Recorded accelerometer samples: one sample (motionElement) and the ordered samples of one motion
// (motionData). A sample's time is its index in its list.
#pragma once

#include <cstdint>

#include "motion/core/lmTypes.h"
#include "motion/persistList.h"
#include "motion/typeManager.h"

namespace lm {

// The sample comes first among the bases so that an element reads as a const lmAccState*. On this host the
// persistable base carries the virtual table and the compiler places it first in memory, so the sample is
// always reached by conversion (static_cast), never by taking the element's address as the sample's.
class motionElement : public lmAccState, public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(motionElement)
 public:
  static const char* getTypeNameStatic() { return "motionElement"; }
  // Three floats: the least one element takes in a stream.
  static constexpr uint32_t persistedMinimum = 12;

  motionElement() : lmAccState{0.0f, 0.0f, 0.0f} {}
  motionElement(const lmAccState& sample) : lmAccState(sample) {}  // NOLINT: a sample converts
  motionElement(const motionElement& other) : lmAccState(other), VeVeza::persistent() {}
  motionElement& operator=(const lmAccState& sample) {
    x = sample.x;
    y = sample.y;
    z = sample.z;
    return *this;
  }
  motionElement& operator=(const motionElement& other) {
    if (this != &other) *this = static_cast<const lmAccState&>(other);
    return *this;
  }
  void persist(VeVeza::archive& ar) override;

  const lmAccState& sample() const { return *this; }
};

class motionData : public VeVeza::consolePersistList<motionElement> {
  VEVEZA_PERSISTENT_GLUE(motionData)
 public:
  static const char* getTypeNameStatic() { return "motionData"; }
  motionData() = default;
  motionData(const motionData& other) : VeVeza::consolePersistList<motionElement>(other) {}
  motionData& operator=(const motionData& other) {
    if (this != &other) VeVeza::consolePersistList<motionElement>::operator=(other);
    return *this;
  }
  void persist(VeVeza::archive& ar) override;
  virtual void push_back(const motionElement& element);
};

}  // namespace lm
