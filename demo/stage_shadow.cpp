// The dancer's shadow and the trails behind its hands.
#include "demo/stage_shadow.h"

#include "tools/mdfwriter.h"

namespace demo {

bool gb_PlainDancer = false;

std::string DancerShadow(tools::Level*, int32_t) {
  if (gb_PlainDancer) return {};
  // The figure's own silhouette, drawn flat from a projector above it looking down and redrawn every
  // frame, at full strength within 15 units of the camera and fading out by 25.
  tools::MdfShadowDesc shadow;
  shadow.flags = 0;
  shadow.textureKey = 0xFFFFFFFFu;
  return tools::MdfChain({{6, 0, 8, tools::MdfShadowPayload(shadow)}});
}

std::string DancerTrails(tools::Level*, float armLength, int32_t) {
  if (gb_PlainDancer) return {};
  // Ribbons from each shoulder to its hand (the arm bones' x axes), smoothed, their points placed in
  // the camera's space already, the texture along them.
  tools::MdfTrailDesc trails;
  trails.flags = 0x1 | 0x2 | 0x20;
  trails.mode = 2;
  trails.bones = {{1, -armLength}, {2, armLength}};
  trails.exponent = 4;
  // The disc's objects are in their binary form, which leaves out the editor's word.
  trails.withEditorWord = false;
  return tools::MdfChain({{9, 0, 8, tools::MdfTrailPayload(trails)}});
}

}  // namespace demo
