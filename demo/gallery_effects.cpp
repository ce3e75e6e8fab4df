// The gallery's clock room: a dark floor before a pale back wall, a small bright lamp on the wall whose
// flare the scripts hang in front of it, a dark screen standing between the view and the wall that the
// scripts slide to and fro across the lamp, and a shallow basin of dark water on the view's right, over
// which the fountain's spray flies.
#include "demo/gallery_effects.h"

#include <string>

#include "demo/gallery_placed.h"
#include "demo/scripts/DemoEffects.h"
#include "demo/stage_disc.h"
#include "tools/materialwriter.h"

namespace demo {

namespace {

constexpr uint32_t kLit = 0x20;
constexpr uint32_t kFloorMesh = 0x3D00CE00, kFloorTexture = 0x3D00CE01, kFloorMaterial = 0x3D00CE02;
constexpr uint32_t kWallMesh = 0x3D00CE03, kWallTexture = 0x3D00CE04, kWallMaterial = 0x3D00CE05;
constexpr uint32_t kLampMesh = 0x3D00CE06, kLampTexture = 0x3D00CE07, kLampMaterial = 0x3D00CE08;
constexpr uint32_t kScreenMesh = 0x3D00CE09, kScreenTexture = 0x3D00CE0A, kScreenMaterial = 0x3D00CE0B;
constexpr uint32_t kBasinMesh = 0x3D00CE0C, kBasinTexture = 0x3D00CE0D, kBasinMaterial = 0x3D00CE0E;
constexpr uint32_t kFloor = 0x3D00CE10, kWall = 0x3D00CE11, kLamp = 0x3D00CE12, kScreen = 0x3D00CE13;
constexpr uint32_t kBasin = 0x3D00CE14;
constexpr uint32_t kFrameTexture = 0x3D00CE15, kFrameMaterial = 0x3D00CE16, kFrameMulti = 0x3D00CE17;
constexpr uint32_t kFrame = 0x3D00CE18;
// A level blended by its texture's alpha, as the score gauges' are.
constexpr uint32_t kAlphaLevel = (1u << 16) | 0x200;

std::string Flat(uint32_t key, uint32_t argb) {
  return StageTexture(key, [argb](int, int) { return argb; });
}

// A visible, unlit object of the room in its own flat colour.
uint32_t Add(tools::Level* level, uint32_t key, const char* name, float x, float y, float z, tools::Vec lo,
             tools::Vec hi, uint32_t mesh, uint32_t texture, uint32_t material, uint32_t argb) {
  level->AddRaw(texture, Flat(texture, argb));
  level->AddRaw(material, StageMaterial(texture));
  level->AddRaw(mesh, BoxMesh(lo, hi, 1));
  tools::ObjectDesc o = Placed(name, x, y, z, lo, hi);
  o.visual.geometry = mesh;
  o.visual.material = material;
  o.visual.flags &= ~kLit;
  level->AddObject(key, o);
  return key;
}

}  // namespace

std::vector<uint32_t> AddGalleryClockRoom(tools::Level* level) {
  std::vector<uint32_t> keys;
  // The floor, the length of the room; the wall across its far end, wider and taller than the view.
  keys.push_back(Add(level, kFloor, "ClockFloor", kClockX, -6.0f, kClockFloor, {-7, -9, -0.2f}, {7, 9, 0},
                     kFloorMesh, kFloorTexture, kFloorMaterial, 0xFF282830u));
  keys.push_back(Add(level, kWall, "ClockWall", kClockX, kClockWallY, kClockFloor, {-8, -0.3f, 0}, {8, 0, 7},
                     kWallMesh, kWallTexture, kWallMaterial, 0xFFB0B8C0u));
  // The lamp: a small warm-white block on the wall's face.
  keys.push_back(Add(level, kLamp, "ClockLamp", kClockLampX, kClockWallY, kClockLampZ, {-0.2f, 0, -0.2f},
                     {0.2f, 0.25f, 0.2f}, kLampMesh, kLampTexture, kLampMaterial, 0xFFF0F8FFu));
  // The screen: a dark board, wide enough to hide the lamp as it passes, on its foot at the scripts' start.
  keys.push_back(Add(level, kScreen, "ClockScreen", kClockScreenFrom, kClockScreenY, kClockScreenZ,
                     {-1.2f, -0.05f, -1.6f}, {1.2f, 0.05f, 1.6f}, kScreenMesh, kScreenTexture,
                     kScreenMaterial, 0xFF402018u));
  // The basin: a low rim of dark blue water.
  keys.push_back(Add(level, kBasin, "ClockBasin", kClockBasinX, kClockBasinY, kClockFloor, {-1.4f, -1.4f, 0},
                     {1.4f, 1.4f, kClockWaterZ - kClockFloor - 0.05f}, kBasinMesh, kBasinTexture,
                     kBasinMaterial, 0xFF103060u));
  // The frame's corner piece, which the frame mirrors into its four corners and stretches along its sides:
  // a brass band along two edges with a dark line inside it, clear where the frame's middle takes its texel.
  level->AddRaw(kFrameTexture, StageTexture(kFrameTexture, [](int x, int y) -> uint32_t {
                  if (x == 4 || y == 11) return x <= 4 || y >= 11 ? 0xFF102030u : 0u;
                  return x < 4 || y > 11 ? 0xFF40A0D0u : 0u;
                }));
  level->AddRaw(kFrameMaterial, StageMaterial(kFrameTexture, kAlphaLevel));
  const std::string multi = tools::GraphicObjectFile(4, 11, tools::MultiMaterialRecord({kFrameMaterial}));
  level->AddFile(kFrameMulti, multi, multi, {{kFrameMaterial}});
  // Its owner, which lends the frame its material: no geometry, far below the room.
  tools::ObjectDesc frame = Placed("ClockFrame", kClockFrameAt[0], kClockFrameAt[1], kClockFrameAt[2],
                                   {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
  frame.visual.material = kFrameMulti;
  level->AddObject(kFrame, frame);
  keys.push_back(kFrame);
  return keys;
}

}  // namespace demo
