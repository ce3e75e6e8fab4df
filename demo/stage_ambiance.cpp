#include "demo/stage_ambiance.h"

#include "tools/mdfwriter.h"

namespace demo {

namespace {
constexpr uint32_t kAmbianceZone = 0x3D00C570;
constexpr uint32_t kBase = 0x1000, kExtended = 0x2000;
constexpr uint16_t kColorize = 0x20;
}  // namespace

uint32_t AddStageAmbiance(tools::Level* level) {
  // A box about the view's starting point (the origin), no visual of its own: only its ambiance zone.
  tools::ObjectDesc o;
  o.identity = kBase | kExtended;
  o.name = "Ambiance";
  o.bvMin = {-3, -3, -3};
  o.bvMax = {3, 3, 3};
  tools::MdfAmbianceDesc zone;
  zone.mask = kColorize;
  zone.filters.colorize = 0x00E0F0FFu;  // a warm white: red full, green 240, blue 224
  o.modifiers = tools::MdfChain({{39, 0, 8, tools::MdfAmbiancePayload(zone)}});
  level->AddObject(kAmbianceZone, o);
  return kAmbianceZone;
}

}  // namespace demo
