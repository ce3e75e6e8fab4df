// Motion-recognition runtime persistence: the property bag.
#include "motion/persistMap.h"

namespace VeVeza {

void propertyMap::persist(archive& ar) {
  ar.persist("intProperties", intProperties);
  ar.persist("stringProperties", stringProperties);
}

}  // namespace VeVeza
