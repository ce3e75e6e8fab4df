// Motion-recognition runtime: the set of class labels held by animation-graph nodes (not persisted).
#pragma once

#include <cstdint>

#include "motion/heapmm.h"

namespace lm {

class classLabelSet {
 public:
  classLabelSet() = default;
  classLabelSet(const classLabelSet& other) : labels(other.labels) {}
  // Keeps its own storage when it is large enough for the other set's labels.
  classLabelSet& operator=(const classLabelSet& other) {
    if (this != &other) labels.assign(other.labels.begin(), other.labels.end());
    return *this;
  }

  uint32_t count() const { return static_cast<uint32_t>(labels.size()); }
  uint32_t capacity() const { return static_cast<uint32_t>(labels.capacity()); }
  const uint16_t* elements() const { return labels.data(); }
  void add(uint16_t label) { labels.push_back(label); }
  uint16_t operator[](uint32_t i) const { return labels[i]; }

 private:
  VeVeza::consoleList<uint16_t> labels;
};

}  // namespace lm
