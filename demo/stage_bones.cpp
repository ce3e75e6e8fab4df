#include "demo/stage_bones.h"

#include "tools/mdfwriter.h"

namespace demo {

namespace {
constexpr uint32_t kCollar = 0x3D000640, kTail[2] = {0x3D000641, 0x3D000642};
constexpr uint32_t kBoneFlags = 0x1000 | 0x2000 | 0x10000 | 0x400000;  // base, extended, initial, hierarchy
constexpr uint32_t kRigBody = 0x3D000625;  // the rig's first bone
}  // namespace

std::vector<uint32_t> AddStageRigBones(tools::Level* level) {
  // Each hangs from the one before, the collar from the body, at its rest place (its initial matrix). Their
  // level of detail is 0, so that they move even while the rig, which is never drawn, counts as culled.
  auto place = [](tools::ObjectDesc* o, uint32_t father, float y, float z) {
    o->father = father;
    o->local = o->initial = o->global = tools::Mat::Translation(0, y, z);
  };
  // The collar takes the rotation halfway between the arms (bones 1 and 2); the snake chain on it makes
  // the skeleton's bones 3, 4 and 5 a chain that bends back toward the collar's y axis and droops a little.
  tools::ObjectDesc collar;
  collar.identity = kBoneFlags;
  collar.name = "DancerCollar";
  place(&collar, kRigBody, 0, 2.8f);
  tools::MdfSnakeDesc tail;
  tail.binary = true;  // the disc's data is binary: the word left out of binary streams is not written
  tail.count = 3;
  tail.ranks = {3, 4, 5};
  tail.bend = 4.0f;
  tail.stretch = 2.0f;
  tail.gravity = 0.5f;
  tail.axisFollow = 3.0f;
  collar.modifiers = tools::MdfChain({
      {58, 0, 8, tools::MdfProceduralBonePayload({.kind = 1, .bones = {1, 2}, .blend = 0.5f})},
      {14, 0, 8, tools::MdfSnakePayload(tail)},
  });
  level->AddObject(kCollar, collar);
  for (uint32_t i = 0; i < 2; ++i) {
    tools::ObjectDesc link;
    link.identity = kBoneFlags & ~0x2000u;
    link.name = "DancerTail";
    place(&link, i == 0 ? kCollar : kTail[0], -0.4f, 0);
    level->AddObject(kTail[i], link);
  }
  return {kCollar, kTail[0], kTail[1]};
}

}  // namespace demo
