// A class's base part stored as a separately named nested object ("@motionClassifier"): the nested block
// carries the base's type name and the base's own fields, persisted without virtual dispatch.
#pragma once

#include "motion/archive.h"

namespace lm {

template <class B>
struct basePartOf {
  static const char* getTypeNameStatic() { return B::getTypeNameStatic(); }
  void persist(VeVeza::archive& ar) { object->B::persist(ar); }
  B* object;
};

template <class B>
void persistBasePart(VeVeza::archive& ar, const char* name, B* object) {
  basePartOf<B> part{object};
  ar.persist(name, part);
}

}  // namespace lm
