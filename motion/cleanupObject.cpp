// Motion-recognition runtime base library: the static clean-up list.
#include "motion/cleanupObject.h"

namespace VeVeza {

cleanupObject* cleanupObject::first = nullptr;

cleanupObject::cleanupObject() : next(first) { first = this; }

cleanupObject::~cleanupObject() {
  // A holder that ends with the program leaves the list, so that no later walk meets it.
  for (cleanupObject** link = &first; *link != nullptr; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      break;
    }
  }
}

void cleanupObject::runAll() {
  for (cleanupObject* object = first; object != nullptr; object = object->next) object->cleanup();
}

}  // namespace VeVeza
