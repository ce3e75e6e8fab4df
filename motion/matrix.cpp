// Motion-recognition runtime persistence: the library constant of the matrix module.
#include "motion/matrix.h"

#include <limits>

namespace VeVeza {

const float Inf = std::numeric_limits<float>::infinity();

}  // namespace VeVeza
