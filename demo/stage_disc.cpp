#include "demo/stage_disc.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "demo/stage_ball.h"
#include "demo/stage_beat.h"
#include "demo/stage_fx.h"
#include "demo/stage_scripts.h"
#include "demo/stage_shadow.h"
#include "engine/base/BAScrc.h"
#include "engine/physics/COL.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/kit/MATstruct.h"
#include "platform/host/bytes.h"
#include "tools/animwriter.h"
#include "tools/colwriter.h"
#include "tools/dancerrig.h"
#include "tools/eventtrackwriter.h"
#include "tools/graphwriter.h"
#include "tools/materialwriter.h"
#include "tools/meshwriter/dancermesh.h"
#include "tools/meshwriter/meshwriter.h"
#include "tools/particlewriter.h"
#include "tools/texturewriter.h"

namespace demo {

namespace {

constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000, kDyna = 0x4;
constexpr uint32_t kExtended = 0x2000, kColMap = 0x100, kColInstance = 0x200;
constexpr uint32_t kVisuReceivesProjection = 0x40000;

// The decor's files: a mesh, a material and a texture for the floor and for the pillars, and the objects.
constexpr uint32_t kFloorMesh = 0x3D000500, kFloorMaterial = 0x3D000501, kFloorTexture = 0x3D000502;
constexpr uint32_t kPillarMesh = 0x3D000503, kPillarMaterial = 0x3D000504, kPillarTexture = 0x3D000505;
constexpr uint32_t kFloor = 0x3D000510, kLeftPillar = 0x3D000511, kRightPillar = 0x3D000512;
const tools::Vec kFloorLo{-7, -7, -0.2f}, kFloorHi{7, 7, 0};

// The collision data: a game material shared by the decor's collision objects, the floor's mesh (its top
// face) and the box both pillars share, a map for each object; the dancer's set of zones and its instance.
constexpr uint32_t kStageGameMaterial = 0x3D000540, kFloorCob = 0x3D000541, kPillarCob = 0x3D000542;
constexpr uint32_t kFloorColMap = 0x3D000543, kLeftPillarColMap = 0x3D000544, kRightPillarColMap = 0x3D000547;
constexpr uint32_t kDancerColSet = 0x3D000545, kDancerColInstance = 0x3D000546;
constexpr uint32_t kStageMaterialId = 1;

// Smoke above the pillars: one particle generator shared by an object on each pillar's top, drawn with an
// additive level over the spot's soft disc.
constexpr uint32_t kSmokeGenerator = 0x3D000550, kSmokeMaterial = 0x3D000551;
constexpr uint32_t kLeftSmoke = 0x3D000552, kRightSmoke = 0x3D000553;
// Sparkles at the dancer's feet, started by the dance script on a well-judged move.
constexpr uint32_t kSparkleGenerator = 0x3D000554, kSparkles = 0x3D000555;
constexpr uint32_t kSparkleMaterial = 0x3D000556, kSparkleTexture = 0x3D000557;

// The spot: its texture projector, material and texture, and the object that carries them.
constexpr uint32_t kSpotProjector = 0x3D000520, kSpotMaterial = 0x3D000521, kSpotTexture = 0x3D000522;
constexpr uint32_t kSpot = 0x3D000523;

// A box's faces from lo to hi, four corners per face with the face's normal, the texture repeated `repeat`
// times along each side; `faces` picks the faces (bit 2 * axis for the positive side, the next bit for the
// negative one). Wound counter-clockwise seen from outside.
void AddBox(tools::GeometryDesc* g, std::vector<uint16_t>* triangles, tools::Vec lo, tools::Vec hi,
            float repeat, uint32_t faces = 0x3F, std::vector<uint8_t>* bones = nullptr, uint8_t bone = 0) {
  const float low[3] = {lo.x, lo.y, lo.z}, high[3] = {hi.x, hi.y, hi.z};
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      if ((faces & (1u << (axis * 2 + side))) == 0) continue;
      const float sign = side == 0 ? 1.0f : -1.0f;
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      const auto base = static_cast<uint16_t>(g->vertices.positions.size());
      const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (const auto& c : corners) {
        float p[3];
        p[axis] = side == 0 ? high[axis] : low[axis];
        p[u] = c[0] != 0 ? high[u] : low[u];
        p[v] = c[1] != 0 ? high[v] : low[v];
        g->vertices.positions.push_back({p[0], p[1], p[2]});
        float n[3] = {0, 0, 0};
        n[axis] = sign;
        g->vertices.normals.push_back({n[0], n[1], n[2]});
        g->vertices.uv0.push_back({c[0] * repeat, c[1] * repeat});
        g->vertices.colours.push_back(0xFFFFFFFF);
        if (bones != nullptr) bones->push_back(bone);
      }
      const uint16_t a = base, b = static_cast<uint16_t>(base + 1), c = static_cast<uint16_t>(base + 2),
                     d = static_cast<uint16_t>(base + 3);
      if (sign > 0)
        triangles->insert(triangles->end(), {a, b, c, a, c, d});
      else
        triangles->insert(triangles->end(), {a, c, b, a, d, c});
    }
}

std::vector<uint16_t> BoxTriangles(tools::GeometryDesc* g, tools::Vec lo, tools::Vec hi, float repeat,
                                   uint32_t faces) {
  std::vector<uint16_t> triangles;
  AddBox(g, &triangles, lo, hi, repeat, faces);
  return triangles;
}

}  // namespace

std::string BoxMesh(tools::Vec lo, tools::Vec hi, float repeat, uint32_t faces, int32_t material) {
  tools::GeometryDesc g;
  const std::vector<uint16_t> triangles = BoxTriangles(&g, lo, hi, repeat, faces);
  tools::ElementDesc e;
  e.material = material;
  e.indices = tools::TriangleList(triangles, 1 | 2 | 4 | 8);
  g.elements = {e};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

namespace {

void AddDecorObject(tools::Level* level, uint32_t key, const char* name, uint32_t mesh, uint32_t material,
                    tools::Vec at, tools::Vec lo, tools::Vec hi, uint32_t colMap, uint32_t visualFlags = 0) {
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial | kExtended | kColMap;
  o.colMap = colMap;
  o.name = name;
  o.global = tools::Mat::Translation(at.x, at.y, at.z);
  o.initial = o.global;
  o.bvMin = lo;
  o.bvMax = hi;
  o.visual.geometry = mesh;
  o.visual.material = material;
  o.visual.flags = ((o.visual.flags | 0x20) & ~0x40u) | visualFlags;  // lit by the world's lights
  level->AddObject(key, o);
}

// The backdrop: a curtain behind the stage whose light is baked into a texture of the visual's own, drawn
// over the curtain's material through the mesh's second coordinates.
constexpr uint32_t kBackdropMesh = 0x3D000530, kBackdropMaterial = 0x3D000531, kBackdropTexture = 0x3D000532;
constexpr uint32_t kBackdropLight = 0x3D000533, kBackdrop = 0x3D000534;
constexpr uint32_t kVisuLit = 0x20, kVisuBaked = 0x40;
const tools::Vec kBackdropLo{-10, -0.1f, 0}, kBackdropHi{10, 0, 12};

// The curtain's face towards the stage (+y): the curtain's folds repeated across it in the first
// coordinates, the baked light spread over it once in the second.
std::string BackdropMesh() {
  tools::GeometryDesc g;
  const std::vector<uint16_t> triangles = BoxTriangles(&g, kBackdropLo, kBackdropHi, 1, 0x4);
  for (tools::UV& t : g.vertices.uv0) {
    g.vertices.uv1.push_back(t);
    t.u *= 2;  // up the curtain
    t.v *= 8;  // across it
  }
  tools::ElementDesc e;
  e.indices = tools::TriangleList(triangles, 1 | 2 | 4 | 8 | 16);
  g.elements = {e};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

// The dancer: an animated object whose skeleton has three bones, the body and the left and the right arm
// (script canals 0, 1 and 2), played by its own action kit: the idle, an action per move and the step into
// a move. Its figure (a humanoid: legs, hips, torso and head on the body's bone, each arm on a bone of its
// own that turns about the shoulder, blended into the body about the shoulder) is the body bone's visual,
// skinned so that each vertex follows its bones through the dancer's gizmos, in its player's colours.
constexpr uint32_t kDancerMesh = 0x3D000600, kDancerMaterial = 0x3D000601, kDancerTexture = 0x3D000602;
constexpr uint32_t kDancer = 0x3D000610;
constexpr uint32_t kDancerShape = 0x3D000621, kDancerInfo = 0x3D000622, kDancerModel = 0x3D000623,
                   kDancerModelList = 0x3D000624, kDancerBones[3] = {0x3D000625, 0x3D000626, 0x3D000627};
constexpr uint32_t kDancerKit = 0x3D000630,
                   kDancerActions[4] = {0x3D000631, 0x3D000632, 0x3D000633, 0x3D000634};
constexpr uint32_t kDancerLists[4] = {0x3D000638, 0x3D000639, 0x3D00063A, 0x3D00063B};
constexpr uint32_t kAnimMask = 0x800;
constexpr uint32_t kAnim = 0x2, kMessages = 0x8000, kGizmos = 0x200000, kHierarchy = 0x400000,
                   kGizmoLinks = 0x1000000;
constexpr float kShoulderX = tools::kDancerShoulderX, kShoulderZ = tools::kDancerShoulderZ;

// The figure: a smooth humanoid skinned to the three bones, the arms bending into the body at the
// shoulders (tools/meshwriter/dancermesh.h).
std::string DancerMesh() { return tools::GeometryRecord(tools::DancerFigure(), tools::DataForm::kBinary); }

// The figure's texture in the dancer's player's colours.
std::string DancerTexture(uint32_t key, int32_t dancer) {
  tools::TextureTrailer t;
  t.kind = 1;  // TGA
  t.format = 0x10;
  return tools::TextureStreamFile(key, t,
                                  tools::TgaPayload(tools::kDancerTextureWidth, tools::kDancerTextureHeight,
                                                    32, tools::DancerTexturePixels(dancer), false));
}

// The dancer's animation graph bank: a clip for each move of the song and a rest pose, with the group
// "Animators" and its blend time. The game loads it with the dancer's action kit and keeps it.
constexpr uint32_t kDancerGraph = 0x3D000611, kDancerFightMatrix = 0x3D000612;

uint32_t NameCrc(const char* name) {
  return BAS_g_CRC32.Get_CRC(name, static_cast<uint32_t>(std::char_traits<char>::length(name)));
}

std::string DancerGraph(bool binary) {
  tools::GraphBank b;
  b.binary = binary;
  b.name = "Dancer";
  b.enums = {{NameCrc("Pulse"), NameCrc("TwoLobe")}, {}, {NameCrc("Animators")}};
  b.registers = {{NameCrc("BlendTime")}};
  b.groupPool = 4;
  b.propertyPool = 4;
  // Each move's clip is bound to its trigger (the move's name) with the swing's strength as an analog
  // input, and names the other move as its related clip; the bank's fight matrix pairs the dancers.
  b.triggerPool = 2;
  b.relatedPool = 2;
  b.fightMatrixKey = kDancerFightMatrix;
  const char* const moves[] = {"Pulse", "TwoLobe"};
  for (int16_t i = 0; i < 2; ++i) {
    tools::GraphClip c;
    c.name = moves[i];
    c.tag = moves[i];
    c.groups = {tools::GraphGroup{0, 0, 0.0f, {{0, 0.25f}}}};
    tools::GraphTriggerBind bind;
    bind.first = 1;
    bind.second = static_cast<uint8_t>(i);
    bind.triggers[0] = NameCrc(moves[i]);
    bind.analogs = {{static_cast<int32_t>(NameCrc("Swing")), 1, 0.5f}};
    c.binds = {bind};
    c.related = true;
    c.relatedClips[0] = static_cast<int16_t>(1 - i);
    c.relatedName = "Moves";
    b.clips.push_back(c);
  }
  tools::GraphPose rest;
  rest.name = "Rest";
  b.poses = {rest};
  b.recognized = {{0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (uint32_t i = 1; i < 16; ++i) b.recognized.push_back({0xFFFFFFFFu, 0xFFFFFFFFu});
  b.recognized[8] = {0, 0};  // "BlendTime" of "Animators"
  return tools::EncodeGraphBank(b);
}

}  // namespace

namespace {

// The dancer's skeleton: the bones, their model group, the shape and the skeleton information; the body's
// bone carries the figure, the dissolve of its texture and the trails (drawn in its visual's material).
void AddDancerSkeleton(tools::Level* level, int32_t dancer) {
  const auto K = [dancer](uint32_t key) { return DancerKey(key, dancer); };
  level->AddRaw(K(kDancerMesh), DancerMesh());
  level->AddRaw(K(kDancerMaterial), DancerEffectMaterial(K(kDancerTexture)));
  level->AddRaw(K(kDancerTexture), DancerTexture(K(kDancerTexture), dancer));
  for (uint32_t i = 0; i < tools::kDancerRigBones; ++i) {
    tools::ObjectDesc b;
    b.identity = kBase | kHierarchy;
    b.name = "DancerBone";
    if (i == 0) {
      b.identity |= kVisual | kGizmos | kGizmoLinks | kExtended;
      b.name = "DancerBody";
      b.bvMin = {-tools::kDancerFigureHalfWidth, -tools::kDancerFigureHalfDepth, 0};
      b.bvMax = {tools::kDancerFigureHalfWidth, tools::kDancerFigureHalfDepth, tools::kDancerFigureHeight};
      b.visual.geometry = K(kDancerMesh);
      b.visual.material = K(kDancerMaterial);
      // Lit by the world's lights. The figure receives no texture projection: the spot's pool and the
      // shadows fall on the floor, and a body under the spot and four shadow projectors (whose volumes
      // reach the neighbouring dancers) would be drawn again for each of them, every frame.
      b.visual.flags = (b.visual.flags | 0x20) & ~(0x40u | kVisuReceivesProjection);
      for (int32_t g = 0; g < static_cast<int32_t>(tools::kDancerRigBones); ++g)
        b.gizmoLinks.push_back({K(kDancer), g});
      // The texture's dissolve and the trails behind its hands: one chain, the first chain's end word
      // dropped before the second.
      b.modifiers = DancerBodyEffects();
      const std::string trails = DancerTrails(level, 1.1f, dancer);
      if (!trails.empty()) b.modifiers.resize(b.modifiers.size() - 4);
      b.modifiers += trails;
    } else {
      // The arms hang from the body at their shoulders (a child's matrices in the file are in its
      // father's space).
      b.father = K(kDancerBones[0]);
      b.local = tools::Mat::Translation(i == 1 ? -kShoulderX : kShoulderX, 0, kShoulderZ);
      b.global = b.local;
    }
    level->AddObject(K(kDancerBones[i]), b);
  }
  level->AddObjectList(K(kDancerModelList), {K(kDancerBones[0]), K(kDancerBones[1]), K(kDancerBones[2])});
  level->AddGroup(K(kDancerModel), K(kDancerModelList), 0);
  level->AddRaw(K(kDancerShape), tools::DancerRigShape());
  level->AddRaw(K(kDancerInfo), tools::DancerRigSkeletonInfo());
}

// The dancer's action kit. The moves' lists also carry the beat's script keys, one as each arm key
// starts; each change between the actions goes through a freeze blend.
void AddDancerActions(tools::Level* level, int32_t dancer) {
  const auto K = [dancer](uint32_t key) { return DancerKey(key, dancer); };
  tools::ListDesc lists[tools::kRigActionCount];
  for (uint32_t i = 0; i < tools::kRigActionCount; ++i)
    lists[i] = tools::DancerRigList(static_cast<tools::DancerRigAction>(i));
  AddBeatTrack(&lists[tools::kRigPulse], 12, 2, 0);
  AddBeatTrack(&lists[tools::kRigTwoLobe], 18, 2, 1);
  for (uint32_t i = 0; i < tools::kRigActionCount; ++i)
    tools::AddTrackList(level, K(kDancerLists[i]), lists[i]);
  for (uint32_t i = 0; i < tools::kRigActionCount; ++i)
    tools::AddAction(
        level, K(kDancerActions[i]),
        {.items = {tools::DancerRigItem(static_cast<tools::DancerRigAction>(i), K(kDancerLists[i]))},
         .loop = 0});
  tools::AddActionKit(
      level, K(kDancerKit),
      {K(kDancerActions[0]), K(kDancerActions[1]), K(kDancerActions[2]), K(kDancerActions[3])});
}

}  // namespace

uint32_t AddStageDancer(tools::Level* level, int32_t dancer) {
  const auto K = [dancer](uint32_t key) { return DancerKey(key, dancer); };
  // The animation bank is shared: each dancer's kit plays it on its own.
  if (dancer == 0) {
    tools::FightMatrixFile fights;
    fights.matrices = {{.name = "Dancers", .words = {1, 2, 3, 4, 0, 0, 0}, .value = 1.0f, .bytes = {0, 1}}};
    level->AddRaw(kDancerFightMatrix, tools::EncodeFightMatrix(fights));
    level->AddFile(kDancerGraph, DancerGraph(false), DancerGraph(true), {{kDancerFightMatrix}});
  }
  AddDancerSkeleton(level, dancer);
  AddDancerActions(level, dancer);
  tools::ObjectDesc o;
  o.identity = kBase | kAnim | kMessages | kInitial | kGizmos;
  o.name = "Dancer";
  if (dancer != 0) o.control = kWaitingDancerControl;
  // On the floor in front of the view, facing it.
  o.global = tools::Mat::Translation(kDancerPlaces[dancer][0], kDancerPlaces[dancer][1], -2);
  o.initial = o.global;
  o.bvMin = {-1.8f, -0.5f, 0};
  o.bvMax = {1.8f, 0.5f, 3.6f};
  o.animKeys = {tools::kNoKey, K(kDancerShape), K(kDancerModel), K(kDancerInfo)};
  o.actionKit = K(kDancerKit);
  // The bones at rest, which the bone pass replaces by the skeleton's each frame: the body at the
  // figure's origin, the arms at their shoulders.
  o.gizmos = {tools::Mat::Translation(0, 0, 0), tools::Mat::Translation(-kShoulderX, 0, kShoulderZ),
              tools::Mat::Translation(kShoulderX, 0, kShoulderZ)};
  // Its zones: a sphere about the body that collides with the decor's maps, and a cylinder about the
  // whole figure.
  tools::ColSetDesc set;
  tools::ColZoneDesc body;
  body.flags = 0x01;
  body.shape.type = COL_C_Zone_Sphere;
  body.shape.a = {0, 0, 1.6f};
  body.shape.radius = 0.9f;
  body.name = "Body";
  tools::ColZoneDesc figure;
  figure.shape.type = COL_C_Zone_Cylinder;
  figure.shape.a = {0, 0, 1.8f};
  figure.shape.radius = 1.8f;
  figure.shape.height = 1.8f;
  figure.name = "Figure";
  set.zones = {body, figure};
  set.slots[0] = 0;
  set.slots[1] = 1;
  // It stands on the floor under gravity.
  AddDancerStance(&set, &o);
  tools::AddColSet(level, K(kDancerColSet), set);
  tools::ColInstanceDesc instance;
  instance.set = K(kDancerColSet);
  instance.keyOnly = true;
  tools::AddColInstance(level, K(kDancerColInstance), instance);
  // And a dynamics part, made with the object.
  o.identity |= kExtended | kColInstance | kDyna;
  o.colInstance = K(kDancerColInstance);
  // The bank goes with the action kit: an object names it after its kit.
  o.animGraph = kDancerGraph;
  // Its character effects and its shadow on the floor: one chain, the first chain's end word dropped
  // before the second.
  o.modifiers = AddStageDancerEffects(level, dancer);
  const std::string shadow = DancerShadow(level, dancer);
  if (!shadow.empty()) o.modifiers.resize(o.modifiers.size() - 4);
  o.modifiers += shadow;
  GiveDancerScript(level, &o, dancer);
  // Its arms may play a gesture of their own over its actions: the animation mask comes with the flag.
  o.identity |= kAnimMask;
  level->AddObject(K(kDancer), o);
  return K(kDancer);
}

namespace {

// The floor: the top face of a slab under the dancer, tiled slate blue and grey, four tiles a side.
void AddFloor(tools::Level* level) {
  const tools::Vec floorLo = kFloorLo, floorHi = kFloorHi;
  tools::AddColGameMaterial(level, kStageGameMaterial, {{kStageMaterialId, 0, 0.5f, 0.5f, 0, 0, 0}});
  tools::ColObjectDesc floorCob;
  floorCob.gameMaterial = kStageGameMaterial;
  floorCob.type = 5;
  floorCob.points = {{floorLo.x, floorLo.y, floorHi.z},
                     {floorHi.x, floorLo.y, floorHi.z},
                     {floorHi.x, floorHi.y, floorHi.z},
                     {floorLo.x, floorHi.y, floorHi.z}};
  floorCob.elements = {{0, kStageMaterialId, {{{0, 1, 2}, {-1, -1, -1}}, {{0, 2, 3}, {-1, -1, -1}}}}};
  tools::AddColObject(level, kFloorCob, floorCob);
  tools::ColMapDesc floorMap;
  floorMap.single = true;
  floorMap.cobs = {kFloorCob};
  tools::AddColMap(level, kFloorColMap, floorMap);
  level->AddRaw(kFloorMesh, BoxMesh(floorLo, floorHi, 4, 0x10));
  level->AddRaw(kFloorMaterial, StageMaterial(kFloorTexture));
  level->AddRaw(kFloorTexture, StageTexture(kFloorTexture, [](int x, int y) -> uint32_t {
                  const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
                  const bool grout = x % 8 == 0 || y % 8 == 0;
                  return grout ? 0xFF303030u : dark ? 0xFF805A40u : 0xFFA0A0A0u;
                }));
  // The floor receives the dancer's shadow.
  AddDecorObject(level, kFloor, "Floor", kFloorMesh, kFloorMaterial, {0, -11, -2}, floorLo, floorHi,
                 kFloorColMap, kVisuReceivesProjection);
}

// The pillars: tall square columns either side of the dancer, green marble with light veins.
void AddPillars(tools::Level* level) {
  const tools::Vec pillarLo{-kPillarHalf, -kPillarHalf, 0}, pillarHi{kPillarHalf, kPillarHalf, 5};
  level->AddRaw(kPillarMesh, BoxMesh(pillarLo, pillarHi, 1, 0x3F & ~0x20u));
  level->AddRaw(kPillarMaterial, StageMaterial(kPillarTexture));
  level->AddRaw(kPillarTexture, StageTexture(kPillarTexture, [](int x, int y) -> uint32_t {
                  const bool vein = (x + y / 2) % 7 == 0 || (x * 3 + y) % 11 == 0;
                  return vein ? 0xFFD0F0D0u : 0xFF408030u;
                }));
  // Each pillar's map holds the box they share.
  tools::ColObjectDesc pillarCob;
  pillarCob.gameMaterial = kStageGameMaterial;
  pillarCob.type = 1;
  pillarCob.materialId = kStageMaterialId;
  pillarCob.shape.a = pillarHi;
  pillarCob.shape.b = pillarLo;
  tools::AddColObject(level, kPillarCob, pillarCob);
  tools::ColMapDesc pillarMap;
  pillarMap.cobs = {kPillarCob};
  tools::AddColMap(level, kLeftPillarColMap, pillarMap);
  tools::AddColMap(level, kRightPillarColMap, pillarMap);
  AddDecorObject(level, kLeftPillar, "PillarLeft", kPillarMesh, kPillarMaterial, {-kPillarX, kPillarY, -2},
                 pillarLo, pillarHi, kLeftPillarColMap);
  AddDecorObject(level, kRightPillar, "PillarRight", kPillarMesh, kPillarMaterial, {kPillarX, kPillarY, -2},
                 pillarLo, pillarHi, kRightPillarColMap);
}

// The backdrop: crimson curtain folds, lit by a warm pool of light baked above the dancer's place.
void AddBackdrop(tools::Level* level) {
  level->AddRaw(kBackdropMesh, BackdropMesh());
  level->AddRaw(kBackdropMaterial, StageMaterial(kBackdropTexture));
  level->AddRaw(kBackdropTexture, StageTexture(kBackdropTexture, [](int, int y) -> uint32_t {
                  const int fold = y % 8 < 4 ? y % 8 : 7 - y % 8;  // 0 in the crease, 3 on the crest
                  const auto v = static_cast<uint32_t>(0x50 + fold * 0x18);
                  return 0xFF000000u | (v << 16) | ((v / 3) << 8) | (v * 2 / 3);
                }));
  level->AddRaw(kBackdropLight, StageTexture(kBackdropLight, [](int x, int y) -> uint32_t {
                  // Texels run up the curtain in x and across it in y; the pool is centred behind the
                  // dancer's chest.
                  const float up = (static_cast<float>(x) - 3.5f) / 4.5f,
                              across = (static_cast<float>(y) - 7.5f) / 6.0f;
                  const float d = std::min(up * up + across * across, 1.0f);
                  const auto v = static_cast<uint32_t>(48.0f + 207.0f * (1.0f - d));
                  return 0xFF000000u | (v << 16) | (v * 15 / 16 << 8) | (v * 3 / 4);
                }));
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial;
  o.name = "Backdrop";
  o.global = tools::Mat::Translation(0, -17.9f, -2);
  o.initial = o.global;
  o.bvMin = kBackdropLo;
  o.bvMax = kBackdropHi;
  o.visual.geometry = kBackdropMesh;
  o.visual.material = kBackdropMaterial;
  o.visual.flags |= kVisuLit | kVisuBaked;
  o.visual.texture = kBackdropLight;
  level->AddObject(kBackdrop, o);
}

// Smoke drifting up from the pillars' tops: puffs born on a small disc, fading in, rising slowly and
// growing as they fade out. Their soft disc is the spot's texture. Returns the puff's material, which the
// sparkles take with their own texture.
tools::MultiTextureDesc AddSmoke(tools::Level* level) {
  tools::ParticleRecordDesc smoke;
  smoke.capacity = 32;
  smoke.flags = PAG_Flag_Square | PAG_Flag_DeathFade | PAG_Flag_DeathGrow | PAG_Flag_BirthFade;
  smoke.shape = 2;
  smoke.shapeSize[0] = 0.3f;
  smoke.frequency[0] = 3, smoke.frequency[1] = 5;
  smoke.width[0] = 0.4f, smoke.width[1] = 0.7f;
  smoke.birth[0] = 0.3f, smoke.birth[1] = 0.6f;
  smoke.life[0] = 1.5f, smoke.life[1] = 2.5f;
  smoke.death[0] = 1.0f, smoke.death[1] = 1.5f;
  smoke.deathGrowth = 1.5f;
  smoke.acceleration[2] = 0.35f;
  smoke.birthColor = 0xFF303030u, smoke.lifeColor = 0xFF606060u;
  smoke.deathColor = smoke.endColor = 0xFF404040u;
  level->AddRaw(kSmokeGenerator,
                tools::GraphicObjectFile(11, smoke.headerVersion, tools::WriteParticleRecord(smoke)));
  tools::MultiTextureDesc puff;
  puff.color = 0xFFFFFFFF;
  tools::MatLevel added;
  added.flags = (4u << 16) | 0x200;  // added to the frame, no depth write
  added.uvU = added.uvV = 0x3F800000;
  added.textureKey = kSpotTexture;
  puff.levels = {added};
  level->AddRaw(kSmokeMaterial,
                tools::GraphicObjectFile(5, 11, tools::MultiTextureRecord(puff, tools::DataForm::kBinary)));
  for (const auto& [key, name, x] :
       {std::tuple{kLeftSmoke, "SmokeLeft", -3.2f}, std::tuple{kRightSmoke, "SmokeRight", 3.2f}}) {
    tools::ObjectDesc s;
    s.identity = kBase | kVisual | kInitial;
    s.name = name;
    s.global = tools::Mat::Translation(x, -13, 3.1f);
    s.initial = s.global;
    s.bvMin = {-1, -1, 0};
    s.bvMax = {1, 1, 4};
    s.visual.geometry = kSmokeGenerator;
    s.visual.material = kSmokeMaterial;
    level->AddObject(key, s);
  }
  return puff;
}

// Sparkles: a ring of golden points about the dancer that rise and fade, a budget of them a burst. The
// set waits, not emitting, until the dance script starts it; it stops again once spent.
void AddSparkles(tools::Level* level, const tools::MultiTextureDesc& puff) {
  tools::ParticleRecordDesc sparkle;
  sparkle.capacity = 64;
  sparkle.flags = PAG_Flag_Square | PAG_Flag_DeathFade | PAG_Flag_Budget;  // a budget a generator
  sparkle.options = PAG_Option_StartStopped | PAG_Option_StopWhenSpent;
  sparkle.shape = 8;
  sparkle.shapeSize[0] = 1.3f;
  sparkle.shapeAngles[0] = 90;  // the ring lies on the floor
  sparkle.frequency[0] = sparkle.frequency[1] = 120;
  sparkle.width[0] = 0.25f, sparkle.width[1] = 0.4f;
  sparkle.life[0] = 0.6f, sparkle.life[1] = 1.0f;
  sparkle.death[0] = sparkle.death[1] = 0.4f;
  sparkle.acceleration[2] = 2.5f;
  sparkle.lifeColor = 0xFF40D0FFu, sparkle.deathColor = 0xFF2080FFu, sparkle.endColor = 0xFF000000u;
  level->AddRaw(kSparkleGenerator,
                tools::GraphicObjectFile(11, sparkle.headerVersion, tools::WriteParticleRecord(sparkle)));
  // A bright point: white at the centre falling off fast, black (adding nothing) beyond.
  level->AddRaw(kSparkleTexture, StageTexture(kSparkleTexture, [](int x, int y) -> uint32_t {
                  const float dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
                  const float d = (dx * dx + dy * dy) / 56.0f;
                  if (d >= 1.0f) return 0xFF000000u;
                  const auto v = static_cast<uint32_t>(255.0f * (1.0f - d) * (1.0f - d));
                  return 0xFF000000u | (v << 16) | (v << 8) | v;
                }));
  tools::MultiTextureDesc star = puff;
  star.levels[0].textureKey = kSparkleTexture;
  level->AddRaw(kSparkleMaterial,
                tools::GraphicObjectFile(5, 11, tools::MultiTextureRecord(star, tools::DataForm::kBinary)));
  tools::ObjectDesc sp;
  sp.identity = kBase | kVisual | kInitial;
  sp.name = "Sparkles";
  sp.global = tools::Mat::Translation(0, -9, -1.9f);
  sp.initial = sp.global;
  sp.bvMin = {-2, -2, 0};
  sp.bvMax = {2, 2, 4};
  sp.visual.geometry = kSparkleGenerator;
  sp.visual.material = kSparkleMaterial;
  level->AddObject(kSparkles, sp);
}

}  // namespace

std::vector<uint32_t> AddStageDecor(tools::Level* level) {
  AddFloor(level);
  AddPillars(level);
  AddBackdrop(level);
  const tools::MultiTextureDesc puff = AddSmoke(level);
  AddSparkles(level, puff);
  return {kFloor, kLeftPillar, kRightPillar, kBackdrop, kLeftSmoke, kRightSmoke, kSparkles};
}

uint32_t AddStageSpot(tools::Level* level) {
  // A warm white disc fading to black at its rim, added to what it falls on; black outside it, so that
  // the clamped coordinates beyond the frustum add nothing.
  level->AddRaw(kSpotTexture, StageTexture(kSpotTexture, [](int x, int y) -> uint32_t {
                  const float dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
                  const float d = (dx * dx + dy * dy) / 49.0f;
                  if (d >= 1.0f) return 0xFF000000u;
                  const auto v = static_cast<uint32_t>(64.0f * (1.0f - d));
                  return 0xFF000000u | (v << 16) | (v << 8) | (v * 3 / 4);
                }));
  tools::MultiTextureDesc m;
  m.color = 0xFFFFFFFF;
  m.flags = MAT_Cul_Flag_AcceptOverride;  // drawn over what receives it
  tools::MatLevel additive;
  additive.flags =
      (4u << 16) | MAT_Cul_LF_NoZWrite;  // added to the frame, no depth write, coordinates clamped
  additive.uvU = additive.uvV = 0x3F800000;
  additive.textureKey = kSpotTexture;
  m.levels = {additive};
  level->AddRaw(kSpotMaterial,
                tools::GraphicObjectFile(5, 11, tools::MultiTextureRecord(m, tools::DataForm::kBinary)));

  // The projector's record (version 2): far, near, the two angles, four parameters, precomputed
  // receivers, the second flag, a word not read, and one receiver, the floor, with its triangles.
  tools::GeometryDesc floor;
  const std::vector<uint16_t> triangles = BoxTriangles(&floor, kFloorLo, kFloorHi, 4, 0x10);
  host::ByteBuffer r;
  for (float f : {9.0f, 0.5f, 50.0f, 50.0f, 0.01f, 0.0f, 10.0f, 0.0f}) r.F32LE(f);
  r.U32LE(1);
  r.U32LE(1);
  r.U32LE(0);
  r.U32LE(1);
  r.U32LE(0);
  r.U32LE(kFloor);
  r.Str(tools::IndexBufferStream(tools::TriangleList(triangles, 1 | 2 | 4 | 8)));
  level->AddRaw(kSpotProjector, tools::GraphicObjectFile(15, 2, r.data()));

  // Above the dancer, looking down: the frustum opens along the object's -y axis, here the world's -z.
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial;
  o.name = "Spot";
  o.global.m = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, -9, 4, 1};
  o.global.type = 0x2 | 0x4;
  o.initial = o.global;
  // The frustum down to the floor, in world axes about the object.
  o.bvMin = {-5, -5, -6.5f};
  o.bvMax = {5, 5, 0.5f};
  o.visual.geometry = kSpotProjector;
  o.visual.material = kSpotMaterial;
  level->AddObject(kSpot, o);
  return kSpot;
}

std::string StageMaterial(uint32_t texture, uint32_t levelFlags) {
  tools::MultiTextureDesc m;
  m.color = 0xFFFFFFFF;
  tools::MatLevel level;
  level.flags = levelFlags;
  level.uvU = level.uvV = 0x3F800000;
  level.textureKey = texture;
  m.levels = {level};
  return tools::GraphicObjectFile(5, 11, tools::MultiTextureRecord(m, tools::DataForm::kBinary));
}

}  // namespace demo
