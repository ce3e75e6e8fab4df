// The gallery's far wing: a hall, an inner room behind a wall with a doorway, and a closet off the hall,
// out of the view. Each room is a sector (a box that carries a sectorisation element of kind 0), the
// doorway and the closet's opening are doors (kind 1) naming the two sectors they join, the screen on the
// hall's left and the wall's two sides are occluders (kind 2) standing where their drawn panels stand, and
// the bed of flower boxes behind the screen lies in a quadtree (kind 3). Level objects take their place in
// the tree when they load: the boxes in the quadtree, everything else in the room it overlaps most; the cart,
// which moves, changes room as it rolls through the doorway.
#include "demo/gallery_graphics.h"

#include <string>

#include "demo/gallery_pictures.h"
#include "demo/gallery_placed.h"
#include "demo/scripts/DemoWing.h"
#include "demo/stage_disc.h"
#include "tools/materialwriter.h"
#include "tools/mdfwriter.h"
#include "tools/meshwriter/meshwriter.h"

namespace demo {

namespace {

constexpr uint32_t kVisual = 0x4000, kExtended = 0x2000;
constexpr uint32_t kLit = 0x20;
// Control bits: moving (the tree follows the object from room to room), processed.
constexpr uint32_t kMoving = 0x10000, kProcess = 0x40000;
constexpr uint32_t kSectoKind = 36;
constexpr uint32_t kSector = 0, kDoor = 1, kOccluder = 2, kQuadtree = 3;

constexpr uint32_t kBoxMesh = 0x3D00A800;
constexpr uint32_t kHallFloorMesh = 0x3D00A801, kRoomFloorMesh = 0x3D00A802;
constexpr uint32_t kWallSideMesh = 0x3D00A803, kLintelMesh = 0x3D00A804, kScreenMesh = 0x3D00A805;
constexpr uint32_t kStatueMesh = 0x3D00A806, kCartMesh = 0x3D00A807;
// Textures and their materials, a pair a colour.
constexpr uint32_t kStone = 0x3D00A810, kSlate = 0x3D00A812, kBrick = 0x3D00A814, kPlum = 0x3D00A816;
constexpr uint32_t kOchre = 0x3D00A818, kTeal = 0x3D00A81A, kRust = 0x3D00A81C, kOlive = 0x3D00A81E;
// Objects.
constexpr uint32_t kHallSector = 0x3D00A830, kRoomSector = 0x3D00A831, kClosetSector = 0x3D00A832;
constexpr uint32_t kDoorway = 0x3D00A833, kClosetDoor = 0x3D00A834, kScreenOccluder = 0x3D00A835;
constexpr uint32_t kBedQuadtree = 0x3D00A836, kWallLeftOccluder = 0x3D00A837, kWallRightOccluder = 0x3D00A838;
constexpr uint32_t kHallFloor = 0x3D00A840, kRoomFloor = 0x3D00A841, kWallLeft = 0x3D00A842;
constexpr uint32_t kWallRight = 0x3D00A843, kLintel = 0x3D00A844, kScreen = 0x3D00A845;
constexpr uint32_t kStatue = 0x3D00A846, kUrnLeft = 0x3D00A847, kUrnRight = 0x3D00A848;
constexpr uint32_t kCart = 0x3D00A849, kClosetLamp = 0x3D00A84A;
constexpr uint32_t kBedBoxes = 0x3D00A850;  // six: the front row's three, then the back row's
// The banner over the doorway, its stripes scrolling along it, and the sign beside the doorway, a lamp
// that shows the two halves of its texture in turn.
constexpr uint32_t kBannerMesh = 0x3D00A8C0, kBannerTexture = 0x3D00A8C1, kBannerMaterial = 0x3D00A8C2;
constexpr uint32_t kBanner = 0x3D00A8C3;
constexpr uint32_t kSignMesh = 0x3D00A8C4, kSignTexture = 0x3D00A8C5, kSignMaterial = 0x3D00A8C6;
constexpr uint32_t kSign = 0x3D00A8C7;
// The lantern the cart carries: a static level of detail of three levels over a multi-material of three
// colours, and the meshes of its levels.
constexpr uint32_t kLanternLOD = 0x3D00A8D0, kLanternFine = 0x3D00A8D1, kLanternPlain = 0x3D00A8D2;
constexpr uint32_t kLanternCoarse = 0x3D00A8D3, kLanternMaterial = 0x3D00A8D4, kLantern = 0x3D00A8D5;
constexpr uint32_t kLanternColours = 0x3D00A8D6;  // three textures and their materials, a pair a colour
constexpr uint32_t kHierarchy = 0x400000;
// The rose window over the banner, whose texture the scripts turn, zoom and slide.
constexpr uint32_t kRoseMesh = 0x3D00A8E0, kRoseTexture = 0x3D00A8E1, kRoseMaterial = 0x3D00A8E2;
constexpr uint32_t kRose = 0x3D00A8E3;
// The ivy panel on the hall's right: its face grown over with leaves by a sprite generator.
constexpr uint32_t kIvyMesh = 0x3D00A8F0, kIvyLeaf = 0x3D00A8F1, kIvyGenerator = 0x3D00A8F2;
constexpr uint32_t kIvyMaterial = 0x3D00A8F3, kIvy = 0x3D00A8F4;
// A level's texture-coordinate words: scale 1 in the high half, a position or speed in the low half (the
// high half of its float); the level flags that make the low half a speed, or pick frames from a grid.
constexpr uint32_t kUnitScale = 0x3F800000u, kHalfAUnit = 0x3F00u;
constexpr uint32_t kSpeedU = 0x40000000u, kGrid = 0x20000000u;

void Colour(tools::Level* level, uint32_t key, uint32_t bgra) {
  level->AddRaw(key, StageTexture(key, [bgra](int, int) { return bgra; }));
  level->AddRaw(key + 1, StageMaterial(key));
}

// A drawn, unlit piece of the wing: its mesh is its box.
uint32_t Piece(tools::Level* level, uint32_t key, const char* name, float x, float y, float z, tools::Vec lo,
               tools::Vec hi, uint32_t mesh, uint32_t colour, uint32_t control = 0) {
  tools::ObjectDesc o = Placed(name, x, y, z, lo, hi);
  o.visual.geometry = mesh;
  o.visual.material = colour + 1;
  o.visual.flags &= ~kLit;
  o.control = control;
  level->AddObject(key, o);
  return key;
}

// An invisible element of the tree: its box is its bounding volume.
uint32_t Element(tools::Level* level, uint32_t key, const char* name, float x, float y, float z,
                 tools::Vec lo, tools::Vec hi, const tools::MdfSectoElementDesc& element) {
  tools::ObjectDesc o = Placed(name, x, y, z, lo, hi);
  o.identity = (o.identity & ~kVisual) | kExtended;
  o.modifiers = tools::MdfChain({{kSectoKind, 0, 8, tools::MdfSectoElementPayload(element)}});
  level->AddObject(key, o);
  return key;
}

// A material of one level over the texture, repeated both ways, with these level flags and words.
std::string AnimatedMaterial(uint32_t texture, uint32_t flags, uint32_t u, uint32_t v, uint32_t grid) {
  tools::MultiTextureDesc m;
  m.color = 0xFFFFFFFF;
  tools::MatLevel level;
  level.flags = 0x1 | 0x2 | flags;
  level.uvU = u;
  level.uvV = v;
  level.grid = grid;
  level.textureKey = texture;
  m.levels = {level};
  return tools::GraphicObjectFile(5, 11, tools::MultiTextureRecord(m, tools::DataForm::kBinary));
}

tools::MdfSectoElementDesc Kind(uint32_t kind) {
  tools::MdfSectoElementDesc d;
  d.kind = kind;
  return d;
}

tools::MdfSectoElementDesc Joins(uint32_t first, uint32_t second) {
  tools::MdfSectoElementDesc d = Kind(kDoor);
  d.first = first;
  d.second = second;
  return d;
}

// The lantern on the cart: its colours, levels and object; answers its key.
uint32_t AddLantern(tools::Level* level) {
  // The lantern on the cart, hung from it so that it rolls with it. Its visual is a static level of detail
  // whose level the visibility pass's level-of-detail byte picks, a byte that falls as the cart rolls away
  // from the view: near, the gold box; further, the silver one; furthest, the bronze one without its
  // bottom. Each level's element names its colour among the three sub-materials of the lantern's
  // multi-material.
  std::vector<uint32_t> lanternColours;
  for (uint32_t i = 0; i < 3; ++i) {
    Colour(level, kLanternColours + 2 * i, kWingLanternColours[i]);
    lanternColours.push_back(kLanternColours + 2 * i + 1);
  }
  const std::string multi = tools::GraphicObjectFile(4, 11, tools::MultiMaterialRecord(lanternColours));
  level->AddFile(kLanternMaterial, multi, multi,
                 {{lanternColours[0]}, {lanternColours[1]}, {lanternColours[2]}});
  const tools::Vec lanternLo{-kWingLanternHalf, -kWingLanternHalf, 0},
      lanternHi{kWingLanternHalf, kWingLanternHalf, kWingLanternTall};
  level->AddRaw(kLanternFine, BoxMesh(lanternLo, lanternHi, 1, 0x3F, 0));
  level->AddRaw(kLanternPlain, BoxMesh(lanternLo, lanternHi, 1, 0x3F, 1));
  // The coarse box is a sub-geometry of the plain one: it draws the plain box's points in the third colour
  // without the bottom face, which the view never sees. The plain box's faces come four points each, the
  // bottom last; a face turned towards its axis's far side winds the other way.
  tools::SubGeometryDesc coarse;
  coarse.main = kLanternPlain;
  tools::SubElementDesc sides;
  sides.material = 2;
  for (uint16_t face = 0; face < 5; ++face) {
    const auto a = static_cast<uint16_t>(4 * face), b = static_cast<uint16_t>(a + 1),
               c = static_cast<uint16_t>(a + 2), d = static_cast<uint16_t>(a + 3);
    if (face % 2 == 0)
      sides.triangles.insert(sides.triangles.end(), {{{a, b, c}, {a, b, c}}, {{a, c, d}, {a, c, d}}});
    else
      sides.triangles.insert(sides.triangles.end(), {{{a, c, b}, {a, c, b}}, {{a, d, c}, {a, d, c}}});
  }
  coarse.elements = {sides};
  level->AddFile(kLanternCoarse, tools::SubGeometryRecord(coarse, tools::DataForm::kScript),
                 tools::SubGeometryRecord(coarse, tools::DataForm::kBinary), {{kLanternPlain}});
  tools::StaticLODDesc lod;
  lod.levelCount = 3;
  lod.thresholds = {kWingLanternLOD[0], kWingLanternLOD[1], 0, 0, 0, 0};
  lod.keys = {kLanternFine, kLanternPlain, kLanternCoarse};
  level->AddFile(kLanternLOD, tools::StaticLODRecord(lod, tools::DataForm::kScript),
                 tools::StaticLODRecord(lod, tools::DataForm::kBinary),
                 {{kLanternFine}, {kLanternPlain}, {kLanternCoarse}});
  {
    // A child's matrices in the file are in its father's space.
    tools::ObjectDesc o = Placed("WingLantern", 0, 0, kWingLanternOnCart, lanternLo, lanternHi);
    o.identity |= kHierarchy;
    o.father = kCart;
    o.local = o.global;
    o.visual.geometry = kLanternLOD;
    o.visual.material = kLanternMaterial;
    o.visual.flags &= ~kLit;
    o.control = kMoving | kProcess;
    level->AddObject(kLantern, o);
  }
  return kLantern;
}

// The rose window over the doorway of the wing at x: its texture, material and piece; answers its key.
uint32_t AddRose(tools::Level* level, float x) {
  // The rose window: a cross of light on a dark ground, one quarter of it coloured apart, so that a turn
  // of its texture shows; the scripts move the texture's coordinates through its level's words (turned
  // about the texture's middle).
  level->AddRaw(kRoseTexture, StageTexture(kRoseTexture, [](int x, int y) {
                  if (x >= 7 && x <= 8) return kWingRoseColours[0];
                  if (y >= 7 && y <= 8) return kWingRoseColours[0];
                  return x < 8 && y < 8 ? kWingRoseColours[2] : kWingRoseColours[1];
                }));
  {
    tools::MultiTextureDesc m;
    m.color = 0xFFFFFFFF;
    tools::MatLevel l;
    l.flags = 0x1 | 0x2;
    l.uvU = kUnitScale;
    l.uvV = kUnitScale;
    l.centerU = 0.5f;
    l.centerV = 0.5f;
    l.textureKey = kRoseTexture;
    m.levels = {l};
    level->AddRaw(kRoseMaterial,
                  tools::GraphicObjectFile(5, 11, tools::MultiTextureRecord(m, tools::DataForm::kBinary)));
  }
  const tools::Vec roseLo{-kWingRoseHalf, -0.02f, -kWingRoseHalf},
      roseHi{kWingRoseHalf, 0.02f, kWingRoseHalf};
  level->AddRaw(kRoseMesh, BoxMesh(roseLo, roseHi, 1));
  return Piece(level, kRose, "WingRose", x, kWallY + kWallHalfThick + 0.02f, kWingRoseZ, roseLo, roseHi,
               kRoseMesh, kRoseTexture);
}

// The ivy panel on the hall's right, in front of the wall: a square face towards the view whose material's
// one level draws it through a sprite generator, a leaf at each point of a grid over the face's texture,
// each leaf jittered and sized a little apart; answers its key. The face's coordinates span 0.65 of the
// texture, some 440 grid points: the display batches at most 500 sprites a draw.
uint32_t AddIvy(tools::Level* level, float x) {
  level->AddRaw(kIvyLeaf, StageTexture(kIvyLeaf, [](int u, int v) {
                  return u == v || u + v == 15 ? kWingIvyColours[1] : kWingIvyColours[0];
                }));
  tools::SpriteGenDesc leaves;
  leaves.textureKey = kIvyLeaf;
  leaves.size = 0.6f;
  leaves.jitter = 0.5f;
  leaves.sizeJitter = 0.3f;
  tools::TextureTrailer generator;
  generator.kind = 4;
  level->AddRaw(kIvyGenerator,
                tools::TextureStreamFile(kIvyGenerator, generator, tools::SpriteGenPayload(leaves)));
  level->AddRaw(kIvyMaterial, StageMaterial(kIvyGenerator));
  const tools::Vec lo{-kWingIvyHalf, -0.05f, 0}, hi{kWingIvyHalf, 0.05f, 2 * kWingIvyHalf};
  level->AddRaw(kIvyMesh, BoxMesh(lo, hi, 0.65f, 0x4));
  tools::ObjectDesc o = Placed("WingIvy", x + kWingIvyX, kWingIvyY, kWingFloor, lo, hi);
  o.visual.geometry = kIvyMesh;
  o.visual.material = kIvyMaterial;
  o.visual.flags &= ~kLit;
  level->AddObject(kIvy, o);
  return kIvy;
}

}  // namespace

std::vector<uint32_t> AddGalleryWing(tools::Level* level) {
  const float x = kWingX, z = kWingFloor;
  // Stone floors, brick walls, a slate screen; a plum statue, ochre urns, teal boxes, a rust cart and an
  // olive lamp in the closet.
  Colour(level, kStone, 0xFF787068);
  Colour(level, kSlate, 0xFF383840);
  Colour(level, kBrick, 0xFF784830);
  Colour(level, kPlum, 0xFF902870);
  Colour(level, kOchre, 0xFFC09028);
  Colour(level, kTeal, 0xFF209090);
  Colour(level, kRust, 0xFFA04018);
  Colour(level, kOlive, 0xFF708020);
  const tools::Vec boxLo{-0.25f, -0.25f, 0}, boxHi{0.25f, 0.25f, 0.6f};
  level->AddRaw(kBoxMesh, BoxMesh(boxLo, boxHi, 1));
  const tools::Vec hallLo{-kWingHalfX, kHallMinY, -0.2f}, hallHi{kWingHalfX, kHallMaxY, 0};
  const tools::Vec roomLo{-kWingHalfX, kRoomMinY, -0.2f}, roomHi{kWingHalfX, kHallMinY, 0};
  level->AddRaw(kHallFloorMesh, BoxMesh(hallLo, hallHi, 4));
  level->AddRaw(kRoomFloorMesh, BoxMesh(roomLo, roomHi, 4));
  // The wall: two sides and a lintel about the doorway, all in the hall.
  const float side = (kWingHalfX - kDoorHalfWidth) / 2.0f, sideX = kDoorHalfWidth + side;
  const tools::Vec sideLo{-side, -kWallHalfThick, 0}, sideHi{side, kWallHalfThick, kWallTop - z};
  const tools::Vec lintelLo{-kDoorHalfWidth, -kWallHalfThick, kDoorTop - z},
      lintelHi{kDoorHalfWidth, kWallHalfThick, kWallTop - z};
  level->AddRaw(kWallSideMesh, BoxMesh(sideLo, sideHi, 2));
  level->AddRaw(kLintelMesh, BoxMesh(lintelLo, lintelHi, 1));
  const float screenMid = (kScreenMinX + kScreenMaxX) / 2.0f, screenHalf = (kScreenMaxX - kScreenMinX) / 2.0f;
  const tools::Vec screenLo{-screenHalf, -0.1f, 0}, screenHi{screenHalf, 0.1f, kScreenTop - z};
  level->AddRaw(kScreenMesh, BoxMesh(screenLo, screenHi, 2));
  const tools::Vec statueLo{-0.4f, -0.4f, 0}, statueHi{0.4f, 0.4f, 2.0f};
  level->AddRaw(kStatueMesh, BoxMesh(statueLo, statueHi, 1));
  const tools::Vec cartLo{-0.35f, -0.5f, 0}, cartHi{0.35f, 0.5f, 0.5f};
  level->AddRaw(kCartMesh, BoxMesh(cartLo, cartHi, 1));

  std::vector<uint32_t> keys;
  // The rooms first: the doors look their sectors up when they load.
  const float roomsZ = kWingMinZ, roomsTall = kWingMaxZ - kWingMinZ;
  keys.push_back(Element(level, kHallSector, "WingHall", x, kHallMinY, roomsZ, {-kWingHalfX, 0, 0},
                         {kWingHalfX, kHallMaxY - kHallMinY, roomsTall}, Kind(kSector)));
  keys.push_back(Element(level, kRoomSector, "WingInnerRoom", x, kRoomMinY, roomsZ, {-kWingHalfX, 0, 0},
                         {kWingHalfX, kHallMinY - kRoomMinY, roomsTall}, Kind(kSector)));
  keys.push_back(Element(level, kClosetSector, "WingCloset", x + kWingHalfX, kClosetMinY, roomsZ, {0, 0, 0},
                         {kClosetMaxX - kWingHalfX, kClosetMaxY - kClosetMinY, roomsTall}, Kind(kSector)));
  keys.push_back(Element(level, kDoorway, "WingDoorway", x, kWallY, z, {-kDoorHalfWidth, -0.05f, 0},
                         {kDoorHalfWidth, 0.05f, kDoorTop - z}, Joins(kHallSector, kRoomSector)));
  keys.push_back(Element(level, kClosetDoor, "WingClosetDoor", x + kWingHalfX, 3.25f, z, {-0.05f, -1.25f, 0},
                         {0.05f, 1.25f, kDoorTop - z}, Joins(kHallSector, kClosetSector)));
  keys.push_back(Element(level, kScreenOccluder, "WingScreenShadow", x + screenMid, kScreenY, z, screenLo,
                         screenHi, Kind(kOccluder)));
  // The wall's two sides are occluders too, as a level's large walls are.
  keys.push_back(Element(level, kWallLeftOccluder, "WingWallLeftShadow", x + sideX, kWallY, z, sideLo, sideHi,
                         Kind(kOccluder)));
  keys.push_back(Element(level, kWallRightOccluder, "WingWallRightShadow", x - sideX, kWallY, z, sideLo,
                         sideHi, Kind(kOccluder)));
  keys.push_back(Element(level, kBedQuadtree, "WingFlowerBed", x, 0, z - 0.5f, {kBedMinX, kBedMinY, 0},
                         {kBedMaxX, kBedMaxY, 3.0f}, Kind(kQuadtree)));

  keys.push_back(Piece(level, kHallFloor, "WingHallFloor", x, 0, z, hallLo, hallHi, kHallFloorMesh, kStone));
  keys.push_back(Piece(level, kRoomFloor, "WingRoomFloor", x, 0, z, roomLo, roomHi, kRoomFloorMesh, kStone));
  keys.push_back(
      Piece(level, kWallLeft, "WingWallLeft", x + sideX, kWallY, z, sideLo, sideHi, kWallSideMesh, kBrick));
  keys.push_back(
      Piece(level, kWallRight, "WingWallRight", x - sideX, kWallY, z, sideLo, sideHi, kWallSideMesh, kBrick));
  keys.push_back(Piece(level, kLintel, "WingLintel", x, kWallY, z, lintelLo, lintelHi, kLintelMesh, kBrick));
  keys.push_back(Piece(level, kScreen, "WingScreen", x + screenMid, kScreenY, z, screenLo, screenHi,
                       kScreenMesh, kSlate));
  keys.push_back(Piece(level, kStatue, "WingStatue", x, kStatueY, z, statueLo, statueHi, kStatueMesh, kPlum));
  keys.push_back(
      Piece(level, kUrnLeft, "WingUrnLeft", x + kUrnOffX, kUrnY, z, boxLo, boxHi, kBoxMesh, kOchre));
  keys.push_back(
      Piece(level, kUrnRight, "WingUrnRight", x - kUrnOffX, kUrnY, z, boxLo, boxHi, kBoxMesh, kOchre));
  keys.push_back(Piece(level, kClosetLamp, "WingClosetLamp", x + (kWingHalfX + kClosetMaxX) / 2.0f, 3.5f, z,
                       boxLo, boxHi, kBoxMesh, kOlive));
  for (uint32_t i = 0; i < 6; ++i)
    keys.push_back(Piece(level, kBedBoxes + i, "WingFlowerBox", x + kBedBoxX[i % 3],
                         i < 3 ? kBedFrontY : kBedBackY, z, boxLo, boxHi, kBoxMesh, kTeal));
  keys.push_back(Piece(level, kCart, "WingCart", x - 0.6f, kCartNearY, z, cartLo, cartHi, kCartMesh, kRust,
                       kMoving | kProcess));
  keys.push_back(AddLantern(level));
  keys.push_back(AddRose(level, x));
  keys.push_back(AddIvy(level, x));
  // The banner: teal and ochre stripes across the lintel's face, scrolling half their width a second.
  level->AddRaw(kBannerTexture, StageTexture(kBannerTexture, [](int x, int) {
                  return (x / 4) % 2 == 0 ? kWingBannerColours[0] : kWingBannerColours[1];
                }));
  level->AddRaw(kBannerMaterial,
                AnimatedMaterial(kBannerTexture, kSpeedU, kUnitScale | kHalfAUnit, kUnitScale, 0));
  const tools::Vec bannerLo{-kDoorHalfWidth, -0.02f, 0}, bannerHi{kDoorHalfWidth, 0.02f, kWingBannerHeight};
  level->AddRaw(kBannerMesh, BoxMesh(bannerLo, bannerHi, 1));
  keys.push_back(Piece(level, kBanner, "WingBanner", x, kWallY + kWallHalfThick + 0.02f, kWingBannerZ,
                       bannerLo, bannerHi, kBannerMesh, kBannerTexture));
  // The sign: a texture of two frames side by side (red, then green), shown one at a time, each for half a
  // second (a grid of 2 columns and 1 row; the period is the high half of its float).
  level->AddRaw(kSignTexture, StageTexture(kSignTexture, [](int x, int) {
                  return x < 8 ? kWingSignColours[0] : kWingSignColours[1];
                }));
  level->AddRaw(kSignMaterial, AnimatedMaterial(kSignTexture, kGrid, kUnitScale, kUnitScale,
                                                2u << 24 | 1u << 16 | kHalfAUnit));
  const tools::Vec signLo{-0.2f, -0.02f, -0.2f}, signHi{0.2f, 0.02f, 0.2f};
  level->AddRaw(kSignMesh, BoxMesh(signLo, signHi, 1));
  keys.push_back(Piece(level, kSign, "WingSign", x - kDoorHalfWidth - 0.6f, kWallY + kWallHalfThick + 0.02f,
                       kWingSignZ, signLo, signHi, kSignMesh, kSignTexture));
  for (uint32_t key : AddGalleryPictures(level)) keys.push_back(key);
  return keys;
}

}  // namespace demo
