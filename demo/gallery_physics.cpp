#include "demo/gallery_physics.h"

#include <cmath>
#include <string>

#include "demo/scripts/DemoPhysics.h"
#include "demo/stage_ball.h"
#include "demo/stage_disc.h"
#include "tools/colwriter.h"
#include "tools/mdfwriter.h"
#include "tools/meshwriter/meshwriter.h"
#include "tools/windwriter.h"

namespace demo {

namespace {

constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000, kExtended = 0x2000;
constexpr uint32_t kDyna = 0x4, kColMap = 0x100, kColInstance = 0x200;
constexpr uint32_t kLit = 0x20;
// Broad phase; and for the balls a detection list kept by the object loader.
constexpr uint32_t kBroadPhase = 0x80, kDetectionList = 0x100000;

constexpr uint32_t kBowlMesh = 0x3D00E000, kBowlMaterial = 0x3D00E001, kBowlTexture = 0x3D00E002;
constexpr uint32_t kPedestalMesh = 0x3D00E003, kPedestalMaterial = 0x3D00E004, kPedestalTexture = 0x3D00E005;
constexpr uint32_t kBallMesh = 0x3D00E006, kBallColSet = 0x3D00E007;
constexpr uint32_t kBallCob = 0x3D00E009, kBowlCob = 0x3D00E00A, kBowlColMap = 0x3D00E00B;
constexpr uint32_t kBallColInstances[kPhysicsBalls] = {0x3D00E016, 0x3D00E017, 0x3D00E018};
constexpr uint32_t kBallColMaps[kPhysicsBalls] = {0x3D00E019, 0x3D00E01A, 0x3D00E01B};
constexpr uint32_t kBallMaterial[kPhysicsBalls] = {0x3D00E010, 0x3D00E011, 0x3D00E012};
constexpr uint32_t kBallTexture[kPhysicsBalls] = {0x3D00E013, 0x3D00E014, 0x3D00E015};
constexpr uint32_t kBowl = 0x3D00E020, kPedestal = 0x3D00E021, kWire = 0x3D00E025, kBead = 0x3D00E026;
constexpr uint32_t kWireMesh = 0x3D00E027, kWireMaterial = 0x3D00E028, kWireTexture = 0x3D00E029;
constexpr uint32_t kBeadMesh = 0x3D00E02A, kBeadMaterial = 0x3D00E02B, kBeadTexture = 0x3D00E02C;
constexpr uint32_t kBall[kPhysicsBalls] = {0x3D00E022, 0x3D00E023, 0x3D00E024};
constexpr uint32_t kSockPoleObject = 0x3D00E0A0, kSock = 0x3D00E0A1, kBlower = 0x3D00E0A2,
                   kPoleMesh = 0x3D00E0A3, kSockMesh = 0x3D00E0A4, kBlowerMesh = 0x3D00E0A5,
                   kSockMaterial = 0x3D00E0A6, kSockTexture = 0x3D00E0A7;
constexpr uint32_t kSpringKind = 19, kWindKind = 27;
// The object's flag for a dynamic current wind, and its hierarchy part.
constexpr uint8_t kDynamicWind = 0x20;
constexpr uint32_t kHierarchy = 0x400000;
constexpr uint32_t kLadybird = 0x3D00E090, kLadybirdMesh = 0x3D00E091, kLadybirdMaterial = 0x3D00E092,
                   kLadybirdTexture = 0x3D00E093, kLadybirdColSet = 0x3D00E094, kLadybirdCob = 0x3D00E095,
                   kLadybirdColInstance = 0x3D00E096;
// The runner's round: its network, each waypoint and its link list, and the runner.
constexpr uint32_t kRoundNetwork = 0x3D00E041;
constexpr uint32_t kRoundWaypoint[kRoundWaypoints] = {0x3D00E042, 0x3D00E043, 0x3D00E044, 0x3D00E045,
                                                      0x3D00E046};
constexpr uint32_t kRoundLinkList[kRoundWaypoints] = {0x3D00E047, 0x3D00E048, 0x3D00E049, 0x3D00E04A,
                                                      0x3D00E04B};
constexpr uint32_t kRunner = 0x3D00E04C, kRunnerMesh = 0x3D00E04D, kRunnerMaterial = 0x3D00E04E,
                   kRunnerTexture = 0x3D00E04F;
constexpr uint32_t kWaypoint = 0x80, kWaypointLinks = 0x40000;
constexpr uint32_t kAnnex = 0x3D00E060, kAnnexObjects = 0x3D00E061, kHopper = 0x3D00E062,
                   kHopperMesh = 0x3D00E063, kHopperMaterial = 0x3D00E064, kHopperTexture = 0x3D00E065;
constexpr uint32_t kPennant = 0x3D00E066, kPennantMesh = 0x3D00E067, kPennantMaterial = 0x3D00E068,
                   kPennantTexture = 0x3D00E069;
constexpr uint32_t kGatePosts[2] = {0x3D00E050, 0x3D00E051};
constexpr uint32_t kCable = 0x3D00E080, kCableMesh = 0x3D00E081, kCableMaterial = 0x3D00E082,
                   kCableTexture = 0x3D00E083;
constexpr uint32_t kCabin = 0x3D00E084, kCabinMesh = 0x3D00E085, kCabinMaterial = 0x3D00E086,
                   kCabinTexture = 0x3D00E087;
constexpr uint32_t kGateMesh = 0x3D00E052, kGateMaterial = 0x3D00E053, kGateTexture = 0x3D00E054;
// Each ball's two colours (BGRA): red on white, white on red, purple on white.
constexpr uint32_t kBallColours[kPhysicsBalls][2] = {
    {0xFF2020D0u, 0xFFF0F0F0u}, {0xFFF0F0F0u, 0xFF2020D0u}, {0xFFC030A0u, 0xFFF0F0F0u}};

constexpr float kPi = 3.14159265f;

// The bowl: the inside of a spherical cap, rings of points from its lowest one out to the rim, its
// triangles facing up and in; the same points and triangles are its collision mesh.
struct Bowl {
  std::vector<tools::Vec> points, normals;
  std::vector<tools::UV> uv;
  std::vector<uint16_t> triangles;
};

Bowl MakeBowl() {
  Bowl bowl;
  const int row = kBowlSegments + 1;
  for (int i = 0; i <= kBowlRings; ++i) {
    const float theta = kBowlRimAngle * static_cast<float>(i) / static_cast<float>(kBowlRings);
    for (int j = 0; j <= kBowlSegments; ++j) {
      const float phi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(kBowlSegments);
      const tools::Vec out{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                           -std::cos(theta)};
      bowl.points.push_back({kBowlSphere * out.x, kBowlSphere * out.y, kBowlSphere * (1.0f + out.z)});
      bowl.normals.push_back({-out.x, -out.y, -out.z});
      bowl.uv.push_back({static_cast<float>(j) / static_cast<float>(kBowlSegments),
                         static_cast<float>(i) / static_cast<float>(kBowlRings)});
    }
  }
  for (int i = 0; i < kBowlRings; ++i)
    for (int j = 0; j < kBowlSegments; ++j) {
      const auto a = static_cast<uint16_t>(i * row + j), b = static_cast<uint16_t>(a + 1),
                 c = static_cast<uint16_t>(a + row), d = static_cast<uint16_t>(c + 1);
      // Counter-clockwise seen from above, inside the bowl; the first ring's points are all the bottom.
      if (i > 0) bowl.triangles.insert(bowl.triangles.end(), {a, c, b});
      bowl.triangles.insert(bowl.triangles.end(), {b, c, d});
    }
  return bowl;
}

std::string BowlMesh(const Bowl& bowl) {
  tools::GeometryDesc g;
  g.vertices.positions = bowl.points;
  g.vertices.normals = bowl.normals;
  g.vertices.uv0 = bowl.uv;
  g.vertices.colours.assign(bowl.points.size(), 0xFFFFFFFF);
  // Drawn from both sides: its outside too.
  std::vector<uint16_t> both = bowl.triangles;
  for (size_t t = 0; t + 2 < bowl.triangles.size(); t += 3)
    both.insert(both.end(), {bowl.triangles[t], bowl.triangles[t + 2], bowl.triangles[t + 1]});
  tools::ElementDesc e;
  e.indices = tools::TriangleList(both, 1 | 2 | 4 | 8);
  g.elements = {e};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

// The swing's wire: a thin strip facing the view (+y), both sides drawn, along the quadratic curve from one
// arm's end round the apex to the other's (the parabola tangent to both arms), about the apex.
std::string WireMesh() {
  constexpr int kSteps = 24;
  constexpr float kHalfWidth = 0.025f, s = kSwingRound * 0.70710678f;
  const tools::Vec from{s, 0, s}, to{-s, 0, s};
  tools::GeometryDesc g;
  for (int i = 0; i <= kSteps; ++i) {
    const float t = static_cast<float>(i) / kSteps;
    // The apex is the curve's control point, at the origin.
    const float x = (1 - t) * (1 - t) * from.x + t * t * to.x, z = (1 - t) * (1 - t) * from.z + t * t * to.z;
    for (const float side : {-kHalfWidth, kHalfWidth}) {
      g.vertices.positions.push_back({x, 0, z + side});
      g.vertices.normals.push_back({0, 1, 0});
      g.vertices.uv0.push_back({t, side > 0 ? 1.0f : 0.0f});
      g.vertices.colours.push_back(0xFFFFFFFF);
    }
  }
  std::vector<uint16_t> triangles;
  for (int i = 0; i < kSteps; ++i) {
    const auto a = static_cast<uint16_t>(2 * i), b = static_cast<uint16_t>(a + 1),
               c = static_cast<uint16_t>(a + 2), d = static_cast<uint16_t>(a + 3);
    triangles.insert(triangles.end(), {a, b, c, b, d, c, a, c, b, b, c, d});
  }
  tools::ElementDesc e;
  e.indices = tools::TriangleList(triangles, 1 | 2 | 4 | 8);
  g.elements = {e};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

// A visible object of the station standing at `at`, lit by the world's lights, its box from lo to hi.
tools::ObjectDesc Placed(const char* name, const float (&at)[3], tools::Vec lo, tools::Vec hi) {
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial;
  o.name = name;
  o.initial = o.global = tools::Mat::Translation(at[0], at[1], at[2]);
  o.bvMin = lo;
  o.bvMax = hi;
  o.visual.flags = (o.visual.flags | kLit) & ~0x40u;
  return o;
}

// The runner's round: the network, rooted at its first waypoint; each waypoint an object with no visual on
// the gallery's floor, with its ways in the network; and the runner, a yellow block with a dark nose, on the
// root.
std::vector<uint32_t> AddRunnerRound(tools::Level* level) {
  std::vector<uint32_t> keys;
  level->AddAllNetworks(kGalleryPhysicsNetworks, {kRoundNetwork});
  level->AddNetwork(kRoundNetwork, kRoundWaypoint[0], 0);
  for (int w = 0; w < kRoundWaypoints; ++w) {
    tools::LinkListDesc list;
    list.network = kRoundNetwork;
    for (const int32_t to : kRoundLinks[w])
      if (to >= 0) list.links.push_back({1, kRoundWaypoint[to], 0});
    level->AddLinkLists(kRoundLinkList[w], {list});
    tools::ObjectDesc o;
    o.identity = kBase | kExtended | kInitial | kWaypoint | kWaypointLinks;
    o.name = kRoundName[w];
    o.initial = o.global = tools::Mat::Translation(kRoundAt[w][0], kRoundAt[w][1], kGalleryFloor);
    o.waypointLinks = kRoundLinkList[w];
    level->AddObject(kRoundWaypoint[w], o);
    keys.push_back(kRoundWaypoint[w]);
  }
  level->AddRaw(kRunnerTexture, StageTexture(kRunnerTexture, [](int, int y) -> uint32_t {
                  return y < 4 ? 0xFF302820u : 0xFF20C0F0u;
                }));
  level->AddRaw(kRunnerMaterial, StageMaterial(kRunnerTexture));
  // Its nose is its sight's end (-y), where the texture's dark rows fall.
  const tools::Vec lo{-kRunnerHalfWidth, -kRunnerHalfLength, 0},
      hi{kRunnerHalfWidth, kRunnerHalfLength, kRunnerHeight};
  level->AddRaw(kRunnerMesh, BoxMesh(lo, hi, 1));
  const float at[3] = {kRoundAt[0][0], kRoundAt[0][1], kGalleryFloor};
  tools::ObjectDesc runner = Placed(kRunnerName, at, lo, hi);
  runner.visual.geometry = kRunnerMesh;
  runner.visual.material = kRunnerMaterial;
  level->AddObject(kRunner, runner);
  keys.push_back(kRunner);
  // The pennant on the look-out: a white pole with its top in red.
  level->AddRaw(kPennantTexture, StageTexture(kPennantTexture, [](int, int y) -> uint32_t {
                  return y < 5 ? 0xFF2020E0u : 0xFFF0F0F0u;
                }));
  level->AddRaw(kPennantMaterial, StageMaterial(kPennantTexture));
  const tools::Vec plo{-kPennantHalf, -kPennantHalf, 0}, phi{kPennantHalf, kPennantHalf, kPennantHeight};
  level->AddRaw(kPennantMesh, BoxMesh(plo, phi, 1));
  const float lookout[3] = {kRoundAt[4][0], kRoundAt[4][1], kGalleryFloor};
  tools::ObjectDesc pennant = Placed("PhysicsPennant", lookout, plo, phi);
  pennant.visual.geometry = kPennantMesh;
  pennant.visual.material = kPennantMaterial;
  level->AddObject(kPennant, pennant);
  keys.push_back(kPennant);
  return keys;
}

// The light gate's posts, from the floor up to a little above the eye's height, dark with a red eye.
std::vector<uint32_t> AddGatePosts(tools::Level* level) {
  level->AddRaw(kGateTexture, StageTexture(kGateTexture, [](int, int y) -> uint32_t {
                  return y < 2 ? 0xFF2020E0u : 0xFF404040u;
                }));
  level->AddRaw(kGateMaterial, StageMaterial(kGateTexture));
  const tools::Vec lo{-kGatePost, -kGatePost, 0}, hi{kGatePost, kGatePost, kGateZ - kGalleryFloor + 0.1f};
  level->AddRaw(kGateMesh, BoxMesh(lo, hi, 1));
  std::vector<uint32_t> keys;
  for (int side = 0; side < 2; ++side) {
    const float at[3] = {kPhysicsX + (side == 0 ? -kGateHalf : kGateHalf), kPhysicsY, kGalleryFloor};
    tools::ObjectDesc post = Placed(side == 0 ? "PhysicsGateRight" : "PhysicsGateLeft", at, lo, hi);
    post.visual.geometry = kGateMesh;
    post.visual.material = kGateMaterial;
    level->AddObject(kGatePosts[side], post);
    keys.push_back(kGatePosts[side]);
  }
  return keys;
}

// The cable car: its cable, a thin dark strip facing the view from the top station down to the foot, both
// sides drawn; and its cabin, a red box hanging below the cable at the top station, dynamics its own.
std::vector<uint32_t> AddCableCar(tools::Level* level) {
  level->AddRaw(kCableTexture, StageTexture(kCableTexture, [](int, int) -> uint32_t { return 0xFF282C30u; }));
  level->AddRaw(kCableMaterial, StageMaterial(kCableTexture));
  constexpr float kHalf = 0.02f;
  // Placed at its foot, so that the cabin alone stands at the top station.
  const tools::Vec from{kCableTop[0] - kCableFoot[0], 0, kCableTop[2] - kCableFoot[2]}, to{0, 0, 0};
  tools::GeometryDesc g;
  for (const tools::Vec& p : {from, to})
    for (const float side : {-kHalf, kHalf}) {
      g.vertices.positions.push_back({p.x, 0, p.z + side});
      g.vertices.normals.push_back({0, 1, 0});
      g.vertices.uv0.push_back({p.x == 0 ? 1.0f : 0.0f, side > 0 ? 1.0f : 0.0f});
      g.vertices.colours.push_back(0xFFFFFFFF);
    }
  tools::ElementDesc e;
  e.indices = tools::TriangleList({0, 1, 2, 1, 3, 2, 0, 2, 1, 1, 2, 3}, 1 | 2 | 4 | 8);
  g.elements = {e};
  level->AddRaw(kCableMesh, tools::GeometryRecord(g, tools::DataForm::kBinary));
  tools::ObjectDesc cable =
      Placed("PhysicsCable", kCableFoot, {from.x, -0.05f, -kHalf}, {0, 0.05f, from.z + kHalf});
  cable.visual.geometry = kCableMesh;
  cable.visual.material = kCableMaterial;
  cable.visual.flags &= ~kLit;
  level->AddObject(kCable, cable);
  // The cabin: red, its roof dark.
  level->AddRaw(kCabinTexture, StageTexture(kCabinTexture, [](int, int y) -> uint32_t {
                  return y < 4 ? 0xFF202830u : 0xFF3030C8u;
                }));
  level->AddRaw(kCabinMaterial, StageMaterial(kCabinTexture));
  const tools::Vec lo{-kCabinHalfWidth, -kCabinHalfLength, -kCabinHeight},
      hi{kCabinHalfWidth, kCabinHalfLength, 0};
  level->AddRaw(kCabinMesh, BoxMesh(lo, hi, 1));
  tools::ObjectDesc cabin = Placed(kCabinName, kCableTop, lo, hi);
  cabin.identity |= kDyna;
  cabin.visual.geometry = kCabinMesh;
  cabin.visual.material = kCabinMaterial;
  level->AddObject(kCabin, cabin);
  return {kCable, kCabin};
}

// The wind sock and its blower: a grey pole and blower, the sock in bands of dark red and grey.
std::vector<uint32_t> AddWindSock(tools::Level* level) {
  level->AddRaw(kSockTexture, StageTexture(kSockTexture, [](int, int y) -> uint32_t {
                  return (y / 8) % 2 == 0 ? 0xFFA01010u : 0xFFB8B8B8u;
                }));
  level->AddRaw(kSockMaterial, StageMaterial(kSockTexture));
  level->AddRaw(kPoleMesh, BoxMesh({-0.04f, -0.04f, 0}, {0.04f, 0.04f, kSockPole}, 1));
  level->AddRaw(kSockMesh, BoxMesh({0.0f, -0.1f, -0.1f}, {0.6f, 0.1f, 0.1f}, 1));
  level->AddRaw(kBlowerMesh, BoxMesh({-0.3f, -0.4f, -0.4f}, {0.3f, 0.4f, 0.4f}, 1));
  tools::ObjectDesc pole = Placed("PhysicsSockPole", kSockAt, {-0.3f, -0.3f, 0}, {0.3f, 0.3f, kSockPole});
  pole.identity |= kExtended;
  pole.misc = kDynamicWind;
  pole.visual.geometry = kPoleMesh;
  pole.visual.material = kGateMaterial;
  level->AddObject(kSockPoleObject, pole);

  // The sock at the pole's top: a spring about its rest there, free to swing a unit each way and to sag
  // below the pole's top (its limits in the pole's space); the wind pushes it as its gravity does.
  const float top[3] = {kSockAt[0], kSockAt[1], kSockAt[2] + kSockPole};
  tools::ObjectDesc sock = Placed("PhysicsSock", top, {0.0f, -0.1f, -0.1f}, {0.6f, 0.1f, 0.1f});
  sock.identity |= kHierarchy | kExtended;
  sock.father = kSockPoleObject;
  sock.local = tools::Mat::Translation(0, 0, kSockPole);
  sock.initial = sock.local;
  sock.visual.geometry = kSockMesh;
  sock.visual.material = kSockMaterial;
  tools::MdfSpringDesc spring;
  spring.stiffness = 8.0f;
  spring.damping = 0.4f;
  spring.gravity = {0, 0, -2};
  spring.minimum = {-1.0f, -1.0f, kSockPole - 1.0f};
  spring.maximum = {1.0f, 1.0f, kSockPole};
  spring.windFactor = 1.0f;
  spring.binary = true;
  sock.modifiers = tools::MdfChain({{kSpringKind, 0, 8, tools::MdfSpringPayload(spring)}});
  level->AddObject(kSock, sock);

  // The blower: its source's +y turned to the world's +x, level with the sock, in gusts.
  tools::ObjectDesc blower;
  blower.identity = kBase | kVisual | kInitial | kExtended;
  blower.name = "PhysicsBlower";
  blower.global.m = {0,
                     -1,
                     0,
                     0,
                     1,
                     0,
                     0,
                     0,
                     0,
                     0,
                     1,
                     0,
                     kSockAt[0] - kBlowerBack,
                     kSockAt[1],
                     kSockAt[2] + kSockPole - 0.3f,
                     1};
  blower.global.type = 0x2 | 0x4;
  blower.initial = blower.global;
  blower.bvMin = {-0.4f, -0.4f, -0.4f};
  blower.bvMax = {0.4f, 0.4f, 0.4f};
  blower.visual.geometry = kBlowerMesh;
  blower.visual.material = kGateMaterial;
  blower.visual.flags &= ~kLit;
  tools::WindSourceDesc source;
  source.minStrength = 0.0f;
  source.maxStrength = kBlowerStrength;
  source.waveShape = 0.5f;
  source.waveFrequency = 0.5f;
  source.halfWidth = 1.5f;
  source.halfHeight = 2.0f;
  source.reach = kBlowerReach;
  source.noOcclusion = 1;
  blower.modifiers =
      tools::MdfChain({{kWindKind, 0, 8, tools::MdfWindPayload(1, tools::WindSourceRecord(6, source))}});
  level->AddObject(kBlower, blower);
  return {kSockPoleObject, kSock, kBlower};
}

}  // namespace

uint32_t AddGalleryAnnex(tools::Level* level) {
  // The hopper: an open box of wooden slats above the bowl's middle, its mouth at the bottom over the
  // feeder's drop point.
  level->AddRaw(kHopperTexture, StageTexture(kHopperTexture, [](int x, int) -> uint32_t {
                  return (x / 4) % 2 == 0 ? 0xFF2A5A8Au : 0xFF204A78u;
                }));
  level->AddRaw(kHopperMaterial, StageMaterial(kHopperTexture));
  const tools::Vec lo{-kHopperHalf, -kHopperHalf, 0}, hi{kHopperHalf, kHopperHalf, kHopperHeight};
  // Its four sides only: the copies drop out of it.
  level->AddRaw(kHopperMesh, BoxMesh(lo, hi, 1, 0x0F));
  const float at[3] = {kFeederAt[0], kFeederAt[1], kFeederAt[2] - kPhysicsBallRadius - 0.05f};
  tools::ObjectDesc hopper = Placed("PhysicsHopper", at, lo, hi);
  hopper.visual.geometry = kHopperMesh;
  hopper.visual.material = kHopperMaterial;
  level->AddObject(kHopper, hopper);
  tools::WorldDesc w;
  w.name = "GalleryAnnex";
  w.objectList = kAnnexObjects;
  w.objectCount = 1;
  level->AddWorld(kAnnex, w);
  level->AddObjectList(kAnnexObjects, {kHopper});
  return kAnnex;
}

std::vector<uint32_t> AddGalleryPhysics(tools::Level* level) {
  constexpr float kBowlAt[3] = {kPhysicsX, kPhysicsY, kPhysicsTop};
  const float rim = kBowlSphere * std::sin(kBowlRimAngle);
  const float rimHeight = kBowlSphere * (1.0f - std::cos(kBowlRimAngle));

  // The pedestal: a stone block from the floor's level up to the bowl's bottom.
  const tools::Vec pedestalLo{-rim * 0.8f, -rim * 0.8f, kGalleryFloor - kPhysicsTop},
      pedestalHi{rim * 0.8f, rim * 0.8f, 0};
  level->AddRaw(kPedestalTexture, StageTexture(kPedestalTexture, [](int x, int y) -> uint32_t {
                  return (x / 8 + y / 8) % 2 == 0 ? 0xFF707070u : 0xFF606060u;
                }));
  level->AddRaw(kPedestalMaterial, StageMaterial(kPedestalTexture));
  level->AddRaw(kPedestalMesh, BoxMesh(pedestalLo, pedestalHi, 1));
  tools::ObjectDesc pedestal = Placed("PhysicsPedestal", kBowlAt, pedestalLo, pedestalHi);
  pedestal.visual.geometry = kPedestalMesh;
  pedestal.visual.material = kPedestalMaterial;
  level->AddObject(kPedestal, pedestal);

  // The bowl: glazed blue, its map a mesh of its own triangles.
  level->AddRaw(kBowlTexture, StageTexture(kBowlTexture, [](int x, int) -> uint32_t {
                  return (x / 4) % 2 == 0 ? 0xFF5080B0u : 0xFF4070A0u;
                }));
  level->AddRaw(kBowlMaterial, StageMaterial(kBowlTexture));
  const Bowl shape = MakeBowl();
  level->AddRaw(kBowlMesh, BowlMesh(shape));
  tools::ColObjectDesc bowlCob;
  bowlCob.type = 5;
  bowlCob.points = shape.points;
  tools::ColElement element;
  for (size_t t = 0; t + 2 < shape.triangles.size(); t += 3) {
    tools::ColTriangle triangle;
    triangle.p[0] = shape.triangles[t];
    triangle.p[1] = shape.triangles[t + 1];
    triangle.p[2] = shape.triangles[t + 2];
    element.triangles.push_back(triangle);
  }
  bowlCob.elements = {element};
  tools::AddColObject(level, kBowlCob, bowlCob);
  tools::ColMapDesc bowlMap;
  bowlMap.single = true;
  bowlMap.cobs = {kBowlCob};
  tools::AddColMap(level, kBowlColMap, bowlMap);
  tools::ObjectDesc bowl = Placed("PhysicsBowl", kBowlAt, {-rim, -rim, 0}, {rim, rim, rimHeight});
  bowl.identity |= kExtended | kColMap;
  bowl.colMap = kBowlColMap;
  bowl.visual.geometry = kBowlMesh;
  bowl.visual.material = kBowlMaterial;
  level->AddObject(kBowl, bowl);

  // The balls: one zone each, their own sphere, that collides with the bowl and the other balls' maps.
  level->AddRaw(kBallMesh, StageBallMesh(kPhysicsBallRadius, 6, 10));
  AddStageBallCollision(level, kBallColSet, kBallCob, kPhysicsBallRadius, "PhysicsBall");

  std::vector<uint32_t> keys = {kPedestal, kBowl};

  // The swing: its wire, dark iron, and its copper bead, a dynamics object with no collision of its own
  // (the scripts hold it on the wire).
  level->AddRaw(kWireTexture, StageTexture(kWireTexture, [](int, int) -> uint32_t { return 0xFF303840u; }));
  level->AddRaw(kWireMaterial, StageMaterial(kWireTexture));
  level->AddRaw(kWireMesh, WireMesh());
  const float reach = kSwingRound * 0.70710678f + 0.05f;
  tools::ObjectDesc wire = Placed("PhysicsSwingWire", kSwingApex, {-reach, -0.05f, 0}, {reach, 0.05f, reach});
  wire.visual.geometry = kWireMesh;
  wire.visual.material = kWireMaterial;
  wire.visual.flags &= ~kLit;
  level->AddObject(kWire, wire);
  keys.push_back(kWire);
  level->AddRaw(kBeadTexture, StageTexture(kBeadTexture, [](int x, int) -> uint32_t {
                  return (x / 4) % 2 == 0 ? 0xFF3070C0u : 0xFF2050A0u;
                }));
  level->AddRaw(kBeadMaterial, StageMaterial(kBeadTexture));
  level->AddRaw(kBeadMesh, StageBallMesh(kSwingBeadRadius, 5, 8));
  constexpr float br = kSwingBeadRadius;
  tools::ObjectDesc bead = Placed(kSwingBeadName, kSwingStart, {-br, -br, -br}, {br, br, br});
  bead.identity |= kDyna;
  bead.visual.geometry = kBeadMesh;
  bead.visual.material = kBeadMaterial;
  level->AddObject(kBead, bead);
  keys.push_back(kBead);
  for (uint32_t key : AddRunnerRound(level)) keys.push_back(key);
  for (uint32_t key : AddGatePosts(level)) keys.push_back(key);
  for (uint32_t key : AddCableCar(level)) keys.push_back(key);

  // The ladybird: red with black spots, one sphere zone of its own and no map, so that the balls pass
  // it by; its detection list finds the bowl it holds to.
  level->AddRaw(kLadybirdTexture, StageTexture(kLadybirdTexture, [](int x, int y) -> uint32_t {
                  return (x / 4) % 3 == 0 && (y / 4) % 3 == 0 ? 0xFF101010u : 0xFFD02020u;
                }));
  level->AddRaw(kLadybirdMaterial, StageMaterial(kLadybirdTexture));
  level->AddRaw(kLadybirdMesh, StageBallMesh(kLadybirdRadius, 5, 8));
  AddStageBallCollision(level, kLadybirdColSet, kLadybirdCob, kLadybirdRadius, "PhysicsLadybird");
  tools::ColInstanceDesc ladybirdZones;
  ladybirdZones.set = kLadybirdColSet;
  ladybirdZones.keyOnly = true;
  tools::AddColInstance(level, kLadybirdColInstance, ladybirdZones);
  constexpr float lr = kLadybirdRadius;
  const float ladybirdAt[3] = {kPhysicsX + kLadybirdReach, kPhysicsY,
                               LadybirdRestZ(kLadybirdReach) + kLadybirdHover};
  tools::ObjectDesc ladybird = Placed("PhysicsLadybird", ladybirdAt, {-lr, -lr, -lr}, {lr, lr, lr});
  ladybird.identity |= kDyna | kExtended | kColInstance;
  ladybird.control = kBroadPhase | kDetectionList;
  ladybird.visual.geometry = kLadybirdMesh;
  ladybird.visual.material = kLadybirdMaterial;
  ladybird.colInstance = kLadybirdColInstance;
  level->AddObject(kLadybird, ladybird);
  keys.push_back(kLadybird);
  for (uint32_t key : AddWindSock(level)) keys.push_back(key);
  constexpr float r = kPhysicsBallRadius;
  for (int b = 0; b < kPhysicsBalls; ++b) {
    const uint32_t first = kBallColours[b][0], second = kBallColours[b][1];
    level->AddRaw(kBallTexture[b], StageTexture(kBallTexture[b], [first, second](int x, int) -> uint32_t {
                    return (x / 4) % 2 == 0 ? first : second;
                  }));
    level->AddRaw(kBallMaterial[b], StageMaterial(kBallTexture[b]));
    tools::ObjectDesc o = Placed(kPhysicsBallName[b], kPhysicsDropAt[b], {-r, -r, -r}, {r, r, r});
    o.identity |= kDyna | kExtended | kColMap | kColInstance;
    o.control = kBroadPhase | kDetectionList;
    o.visual.geometry = kBallMesh;
    o.visual.material = kBallMaterial[b];
    // Each its own instance of the zones and its own map.
    tools::ColInstanceDesc instance;
    instance.set = kBallColSet;
    instance.keyOnly = true;
    tools::AddColInstance(level, kBallColInstances[b], instance);
    // The map's own event object: the ball's mark, a dynamic line through it from its bottom to its top,
    // which the solid stands upright again when it rights itself.
    tools::ColMapDesc map;
    map.cobs = {kBallCob};
    map.format = 1;
    tools::ColLine mark;
    mark.kind = 2;
    mark.v0 = {0, 0, -r};
    mark.v1 = {0, 0, r};
    mark.normal = {1, 0, 0};
    map.events = {mark};
    tools::AddColMap(level, kBallColMaps[b], map);
    o.colInstance = kBallColInstances[b];
    o.colMap = kBallColMaps[b];
    level->AddObject(kBall[b], o);
    keys.push_back(kBall[b]);
  }
  return keys;
}

}  // namespace demo
