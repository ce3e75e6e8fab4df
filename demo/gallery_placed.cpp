// The gallery's placer of visible objects.
#include "demo/gallery_placed.h"

namespace demo {

namespace {

// The object's parts: base, visual and initial matrix.
constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000;

}  // namespace

tools::ObjectDesc Placed(const char* name, float x, float y, float z, tools::Vec lo, tools::Vec hi) {
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial;
  o.name = name;
  o.global = tools::Mat::Translation(x, y, z);
  o.initial = o.global;
  o.bvMin = lo;
  o.bvMax = hi;
  return o;
}

}  // namespace demo
