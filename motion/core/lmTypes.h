// Plain types of the motion-recognition runtime shared by its C interface and its classes.
#pragma once

#include <cstdint>

// One accelerometer sample as the caller hands it to the runtime: the acceleration along the
// controller's three axes, in units of gravity, unscaled.
struct lmAccState {
  float x;
  float y;
  float z;
};

// The class label that means "no class".
constexpr int16_t lmUndeterminedClass = -1;

namespace lm {

// The largest finite float: the value of every feature before it is set or computed.
constexpr float kFeatureUnset = 3.4028235e38f;

}  // namespace lm
