// The workshop's bench (DemoMods.h says where it stands): a brown back wall over the workshop's pale floor,
// and on it an orange bellows whose morph raises its lid and draws its top in and whose effects puff above
// them, a green snake whose links follow its dark head and lie on their mat and whose head borrows the
// bellows' effects, a white dial hand with a blue twin that pastes its turn, a pink card that its semi
// look-at keeps facing the view about its upright, and a yellow vane that points away from the snake's
// head.
#include <cmath>
#include <string>
#include <vector>

#include "demo/gallery_mods.h"
#include "demo/gallery_placed.h"
#include "demo/scripts/DemoMods.h"
#include "demo/stage_disc.h"
#include "tools/mdfwriter.h"

namespace demo {

namespace {

constexpr uint32_t kExtended = 0x2000, kGroup = 0x800000, kLit = 0x20;
constexpr uint32_t kMorphKind = 2, kSemiLookAtKind = 5, kSpecialLookAtKind = 7, kSnakeKind = 14;
constexpr uint32_t kRotationPasteKind = 38, kCharacterFXKind = 47, kCharacterFXRefKind = 63;
constexpr uint32_t kWallMesh = 0x3D00EA00, kFloorMesh = 0x3D00EA01, kBellowsMesh = 0x3D00EA02;
constexpr uint32_t kLinkMesh = 0x3D00EA03, kHeadMesh = 0x3D00EA04, kMatMesh = 0x3D00EA05;
constexpr uint32_t kHandMesh = 0x3D00EA06, kCardMesh = 0x3D00EA07, kPostMesh = 0x3D00EA08;
constexpr uint32_t kTexture = 0x3D00EA10, kMaterial = 0x3D00EA20;  // one a colour
constexpr uint32_t kWall = 0x3D00EA30, kFloor = 0x3D00EA31, kBellows = 0x3D00EA32, kMat = 0x3D00EA33;
constexpr uint32_t kHand = 0x3D00EA34, kTwin = 0x3D00EA35, kCard = 0x3D00EA36, kSnakeGroup = 0x3D00EA37;
constexpr uint32_t kFlowerMesh = 0x3D00EA0A, kStemMesh = 0x3D00EA0B;
constexpr uint32_t kSnakeList = 0x3D00EA38, kPost = 0x3D00EA39, kFlower = 0x3D00EA3B;
constexpr uint32_t kStem = 0x3D00EA3C, kPuffMesh = 0x3D00EA0F, kPuff = 0x3D00EA3E;
constexpr uint32_t kSnakeHead = 0x3D00EA40;  // the links follow the head's key
constexpr uint32_t kFloorColour = 0xFFB0A890u, kMatColour = 0xFF606060u;
const uint32_t kColours[] = {kModsBenchWallColour, kFloorColour,     kModsBellowsColour,
                             kModsSnakeHeadColour, kModsSnakeColour, kMatColour,
                             kModsHandColour,      kModsTwinColour,  kModsCardColour,
                             kModsFlowerColour,    kModsPuffColour};
enum Colour : uint32_t {
  kWallC,
  kFloorC,
  kBellowsC,
  kHeadC,
  kLinkC,
  kMatC,
  kHandC,
  kTwinC,
  kCardC,
  kFlowerC,
  kPuffC
};
constexpr float kLinkHalf = 0.14f;

tools::ObjectDesc Shown(const char* name, tools::Vec at, tools::Vec lo, tools::Vec hi, uint32_t mesh,
                        uint32_t colour) {
  tools::ObjectDesc o = Placed(name, at.x, at.y, at.z, lo, hi);
  o.visual.geometry = mesh;
  o.visual.material = kMaterial + colour;
  o.visual.flags &= ~kLit;
  return o;
}

// Each corner at the top of a box mesh from lo to hi (as the box mesh lays its six faces of four corners:
// axis by axis, the positive side first): its index and its place.
template <typename Visit>
void ForEachTopCorner(tools::Vec lo, tools::Vec hi, Visit visit) {
  const float low[3] = {lo.x, lo.y, lo.z}, high[3] = {hi.x, hi.y, hi.z};
  for (uint32_t face = 0; face < 6; ++face)
    for (uint32_t corner = 0; corner < 4; ++corner) {
      const uint32_t axis = face / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
      float p[3];
      p[axis] = face % 2 == 0 ? high[axis] : low[axis];
      p[u] = corner == 1 || corner == 2 ? high[u] : low[u];
      p[v] = corner >= 2 ? high[v] : low[v];
      if (p[2] == hi.z) visit(face * 4 + corner, p);
    }
}

// The bellows' morph: the corners of its lid rise on the first channel and draw in
// towards the middle on the second; the cycle raises the one and then the other, and lowers them again,
// once a breath.
std::string BellowsMorph(tools::Vec lo, tools::Vec hi) {
  tools::MdfMorphTarget rise, draw;
  ForEachTopCorner(lo, hi, [&](uint32_t index, const float* p) {
    rise.indices.push_back(index);
    rise.offsets.push_back({0, 0, kModsLidRise});
    draw.indices.push_back(index);
    draw.offsets.push_back({-0.35f * p[0], -0.35f * p[1], 0});
  });
  tools::MdfMorphDesc d;
  d.version = 3;
  d.vertexCount = 24;
  d.cyclePeriod = kModsBreath;
  d.cycleOverlap = 0.5f;
  d.targets = {rise, draw};
  d.channels = {{{0}, 1.0f, 0.0f}, {{1}, 1.0f, 0.0f}};
  d.names = false;
  return tools::MdfMorphPayload(d);
}

// The puff's swell: its top corners rise by its height on the one channel, which the cycle raises and
// lowers once a life.
std::string PuffSwell(tools::Vec lo, tools::Vec hi) {
  tools::MdfMorphTarget rise;
  ForEachTopCorner(lo, hi, [&](uint32_t index, const float*) {
    rise.indices.push_back(index);
    rise.offsets.push_back({0, 0, hi.z - lo.z});
  });
  tools::MdfMorphDesc d;
  d.version = 3;
  d.vertexCount = 24;
  d.cyclePeriod = kModsPuffLife;
  d.targets = {rise};
  d.channels = {{{0}, 1.0f, 0.0f}};
  d.names = false;
  return tools::MdfMorphPayload(d);
}

// The bellows' effects: group kModsPuffGroup starts the puff, the template copied above the lid on the
// bellows themselves, following them, fading in and out over its life.
std::string BellowsPuff() {
  tools::MdfCharacterFXDesc d;
  d.names = false;
  tools::MdfCfxObjectFX puff;
  puff.id = 1;
  puff.channel = -1;  // on the bellows
  puff.offset = {0, 0, kModsPuffHeight};
  puff.object = kPuff;
  puff.fadeIn = 0.2f;
  puff.sustain = 0.5f;
  puff.fadeOut = 0.3f;
  puff.behaviour = 0x1;  // follows the bellows
  d.objects = {puff};
  tools::MdfCfxGroup group;
  group.id = kModsPuffGroup;
  group.objects = {{1, 0, kModsPuffLife}};
  d.groups = {group};
  return tools::MdfCharacterFXPayload(d);
}

// The snake's chain: the head and its links at their group's ranks, straightening a little as they
// follow, drooping towards the floor and held on their mat (the group's last object) by its plane.
std::string SnakeChain() {
  tools::MdfSnakeDesc d;
  d.binary = true;
  d.count = kModsSnakeLinks + 1;
  for (uint32_t i = 0; i <= kModsSnakeLinks; ++i) d.ranks.push_back(i);
  d.bend = 0.6f;
  d.stretch = 0.0f;
  d.gravity = 0.5f;
  d.axisFollow = 2.0f;
  d.flags = 0x2;  // the collision plane
  d.planeRank = static_cast<uint8_t>(kModsSnakeLinks + 1);
  d.normal = {0, 0, 1};
  d.distance = kLinkHalf;
  d.boxMin = {-3, -3, -1};
  d.boxMax = {3, 3, 1};
  d.segmentAxis = 4;  // the head's -y, away from the view
  d.secondAxis = 2;
  return tools::MdfSnakePayload(d);
}

}  // namespace

std::vector<uint32_t> AddGalleryModsBench(tools::Level* level) {
  std::vector<uint32_t> keys;
  for (uint32_t c = 0; c < std::size(kColours); ++c) {
    const uint32_t argb = kColours[c];
    level->AddRaw(kTexture + c, StageTexture(kTexture + c, [argb](int, int) { return argb; }));
    level->AddRaw(kMaterial + c, StageMaterial(kTexture + c));
  }
  const float x = kModsX + kModsBenchX, floorZ = kModsFloor;
  const tools::Vec floorLo{-5, -5, -0.2f}, floorHi{5, 5, 0};
  level->AddRaw(kFloorMesh, BoxMesh(floorLo, floorHi, 1, 0x10));
  level->AddObject(kFloor,
                   Shown("BenchFloor", {x, kModsRailY, floorZ}, floorLo, floorHi, kFloorMesh, kFloorC));
  const tools::Vec wallLo{-6, -0.2f, 0}, wallHi{6, 0, 6};
  level->AddRaw(kWallMesh, BoxMesh(wallLo, wallHi, 1));
  level->AddObject(kWall,
                   Shown("BenchWall", {x, kModsRailY - 3.0f, floorZ}, wallLo, wallHi, kWallMesh, kWallC));
  keys.insert(keys.end(), {kFloor, kWall});

  // The bellows.
  const tools::Vec bellowsLo{-0.5f, -0.5f, 0}, bellowsHi{0.5f, 0.5f, 0.8f};
  level->AddRaw(kBellowsMesh, BoxMesh(bellowsLo, bellowsHi, 1));
  tools::ObjectDesc bellows = Shown("BenchBellows", {x + kModsBellowsX, kModsBellowsY, floorZ}, bellowsLo,
                                    {0.5f, 0.5f, 0.8f + kModsLidRise}, kBellowsMesh, kBellowsC);
  bellows.identity |= kExtended;
  bellows.modifiers = tools::MdfChain(
      {{kMorphKind, 0, 8, BellowsMorph(bellowsLo, bellowsHi)}, {kCharacterFXKind, 0, 8, BellowsPuff()}});
  level->AddObject(kBellows, bellows);
  keys.push_back(kBellows);
  // The puff's template, under the floor out of sight: each copy swells to twice its height and back over
  // its second by its own morph, which the copy takes from the template.
  const tools::Vec puffLo{-0.25f, -0.25f, -0.2f}, puffHi{0.25f, 0.25f, 0.2f};
  level->AddRaw(kPuffMesh, BoxMesh(puffLo, puffHi, 1));
  tools::ObjectDesc puff = Shown("BellowsPuff", {x + kModsBellowsX, kModsBellowsY, floorZ - 1.0f}, puffLo,
                                 {0.25f, 0.25f, 0.6f}, kPuffMesh, kPuffC);
  puff.identity |= kExtended;
  puff.modifiers = tools::MdfChain({{kMorphKind, 0, 8, PuffSwell(puffLo, puffHi)}});
  level->AddObject(kPuff, puff);
  keys.push_back(kPuff);

  // The snake: its head, its links in a row behind it away from the view, and its mat, all in the head's
  // group.
  const tools::Vec linkLo{-kLinkHalf, -kLinkHalf, -kLinkHalf}, linkHi{kLinkHalf, kLinkHalf, kLinkHalf};
  level->AddRaw(kLinkMesh, BoxMesh(linkLo, linkHi, 1));
  const tools::Vec headLo{-0.2f, -0.2f, -kLinkHalf}, headHi{0.2f, 0.2f, 0.2f};
  level->AddRaw(kHeadMesh, BoxMesh(headLo, headHi, 1));
  const float sx = x + kModsSnakeX + kModsSnakeRing, sy = kModsSnakeY, sz = floorZ + kLinkHalf;
  std::vector<uint32_t> members;
  for (uint32_t i = 0; i <= kModsSnakeLinks; ++i) {
    const float y = sy - kModsSnakeLink * static_cast<float>(i);
    tools::ObjectDesc o = i == 0 ? Shown("SnakeHead", {sx, y, sz}, headLo, headHi, kHeadMesh, kHeadC)
                                 : Shown("SnakeLink", {sx, y, sz}, linkLo, linkHi, kLinkMesh, kLinkC);
    if (i == 0) {
      o.identity |= kExtended | kGroup;
      o.group = kSnakeGroup;
      // The head borrows the bellows' effects, so that it can puff as they do.
      o.modifiers =
          tools::MdfChain({{kSnakeKind, 0, 8, SnakeChain()},
                           {kCharacterFXRefKind, 0, 8, tools::MdfCharacterFxRefPayload(1, kBellows)}});
      o.modifierRefs = {kBellows};
    }
    level->AddObject(kSnakeHead + i, o);
    members.push_back(kSnakeHead + i);
  }
  const tools::Vec matLo{-2.0f, -1.8f, -0.02f}, matHi{2.0f, 1.8f, 0};
  level->AddRaw(kMatMesh, BoxMesh(matLo, matHi, 1, 0x10));
  level->AddObject(
      kMat, Shown("SnakeMat", {x + kModsSnakeX, sy - 0.6f, floorZ + 0.01f}, matLo, matHi, kMatMesh, kMatC));
  members.push_back(kMat);
  level->AddObjectList(kSnakeList, members);
  level->AddGroup(kSnakeGroup, kSnakeList, 0);
  keys.insert(keys.end(), members.begin(), members.end());

  // The dial's hand, pivoting at its foot, and its twin, which pastes the hand's turn.
  const tools::Vec handLo{-0.07f, -0.05f, 0}, handHi{0.07f, 0.05f, 0.9f};
  level->AddRaw(kHandMesh, BoxMesh(handLo, handHi, 1));
  const tools::Vec reach{-0.9f, -0.05f, -0.9f}, reachHi{0.9f, 0.05f, 0.9f};
  level->AddObject(
      kHand, Shown("DialHand", {x + kModsDialX, kModsDialY, kModsDialZ}, reach, reachHi, kHandMesh, kHandC));
  tools::ObjectDesc twin =
      Shown("DialTwin", {x + kModsTwinX, kModsDialY, kModsDialZ}, reach, reachHi, kHandMesh, kTwinC);
  twin.identity |= kExtended;
  twin.modifiers = tools::MdfChain({{kRotationPasteKind, 0, 8, tools::MdfPastePayload(1, kHand)}});
  twin.modifierRefs = {kHand};
  level->AddObject(kTwin, twin);
  keys.insert(keys.end(), {kHand, kTwin});

  // The card, on a post at the view's height (its look-at turns it only within a unit of that height
  // along its upright), turned almost edge-on to the view.
  const tools::Vec cardLo{-0.45f, -0.02f, -0.6f}, cardHi{0.45f, 0.02f, 0.6f};
  level->AddRaw(kCardMesh, BoxMesh(cardLo, cardHi, 1));
  const tools::Vec postLo{-0.04f, -0.04f, 0}, postHi{0.04f, 0.04f, kModsCardZ - kModsFloor - 0.6f};
  level->AddRaw(kPostMesh, BoxMesh(postLo, postHi, 1));
  level->AddObject(kPost,
                   Shown("CardPost", {x + kModsCardX, kModsCardY, floorZ}, postLo, postHi, kPostMesh, kMatC));
  keys.push_back(kPost);
  tools::ObjectDesc card = Shown("BenchCard", {x + kModsCardX, kModsCardY, kModsCardZ}, {-0.5f, -0.5f, -0.6f},
                                 {0.5f, 0.5f, 0.6f}, kCardMesh, kCardC);
  const float c = std::cos(kModsCardTurn), s = std::sin(kModsCardTurn);
  card.global.m[0] = c, card.global.m[1] = s, card.global.m[4] = -s, card.global.m[5] = c;
  card.global.type |= 0x4;
  card.initial = card.global;
  card.identity |= kExtended;
  card.modifiers = tools::MdfChain({{kSemiLookAtKind, 0, 8, tools::MdfSemiLookAtPayload(true)}});
  level->AddObject(kCard, card);
  keys.push_back(kCard);
  // The vane on its post: a flat arrow, its tail at the post's top, which its look-at points away from the
  // snake's head, its face towards the view.
  const tools::Vec stemLo{-0.03f, -0.03f, 0}, stemHi{0.03f, 0.03f, kModsFlowerZ - kModsFloor};
  level->AddRaw(kStemMesh, BoxMesh(stemLo, stemHi, 1));
  level->AddObject(
      kStem, Shown("VanePost", {x + kModsFlowerX, kModsFlowerY, floorZ}, stemLo, stemHi, kStemMesh, kMatC));
  const tools::Vec flowerLo{-0.09f, 0, -0.02f}, flowerHi{0.09f, kModsVane, 0.02f};
  level->AddRaw(kFlowerMesh, BoxMesh(flowerLo, flowerHi, 1));
  tools::ObjectDesc flower = Shown("BenchVane", {x + kModsFlowerX, kModsFlowerY, kModsFlowerZ},
                                   {-0.8f, -0.8f, -0.8f}, {0.8f, 0.8f, 0.8f}, kFlowerMesh, kFlowerC);
  flower.identity |= kExtended;
  tools::MdfSpecialLookAtDesc away;
  away.mode = 2;
  away.target = kSnakeHead;
  flower.modifierRefs = {kSnakeHead};
  flower.modifiers = tools::MdfChain({{kSpecialLookAtKind, 0, 8, tools::MdfSpecialLookAtPayload(away)}});
  level->AddObject(kFlower, flower);
  keys.insert(keys.end(), {kStem, kFlower});
  return keys;
}

}  // namespace demo
