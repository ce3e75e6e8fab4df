// Motion-recognition runtime persistence: registration of the framework's own persistable types.
#include "motion/persistables.h"

#include "motion/lmAnimTree.h"
#include "motion/matrix.h"
#include "motion/persistMap.h"

namespace VeVeza {

void usingBasePersistables() {
  usePersistable<consolePersistMap<string, int>>();
  usePersistable<consolePersistMap<string, string>>();
  usePersistable<matrixDynamic<int>>();
  lm::usingAnimTreePersistables();
}

}  // namespace VeVeza
