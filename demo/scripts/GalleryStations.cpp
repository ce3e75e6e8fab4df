// The gallery's stations along the back of the ring: a brazier that smokes and throws sparks, a lamp
// whose column of light sways, a planter whose vine of crossed blades grows up from it, and a bolt of
// lightning between two posts, the far one pouring sand, and fireworks over the planter. The gallery
// hangs their effects on the stations when it opens, feeds the brazier a puff of smoke every few frames,
// sends up a new firework once the last has died away and takes the effects down when it closes.
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoGallery.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions_material.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GFXExplode.h"
#include "graphics/effects/GFXLightning.h"
#include "graphics/effects/GFXPillar.h"
#include "graphics/effects/GFXSand.h"
#include "graphics/effects/GFXSmoke.h"
#include "graphics/effects/GFXline.h"
#include "graphics/effects/GFXspark.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr int8_t kSmokeType = 6, kSparkType = 9, kBurstType = 13, kSandType = 22;
constexpr int32_t kDrawnBit = 0;
// The smoke's life, damping and sizes; its capacity, colours and the request that emits a puff.
constexpr int32_t kSmokeLife = 6000, kSmokeKeep = 6001, kSmokeFrom = 6002, kSmokeTo = 6003;
constexpr int32_t kSmokeCapacity = 6100, kSmokeBirth = 6101, kSmokeEnd = 6102, kSmokePuff = 6103;
// The sparks' cone, speeds, thickness, lives and period; their capacity and colour.
constexpr int32_t kSparkSpread = 9000, kSparkSlow = 9001, kSparkFast = 9002, kSparkDrag = 9003;
constexpr int32_t kSparkThick = 9004, kSparkStreak = 9007;
constexpr int32_t kSparkShort = 9005, kSparkLong = 9006, kSparkPeriod = 9008;
constexpr int32_t kSparkCapacity = 9100, kSparkColour = 9101;
// The bolt's half width, amplitude and growth; its point count and colour.
constexpr int32_t kBoltWidth = 2000, kBoltAmplitude = 2001, kBoltGrow = 2003;
constexpr int32_t kBoltPoints = 2100, kBoltColour = 2102;
// The pillars' radius, segment height, sway and growth; their sides and form.
constexpr int32_t kPillarWobble = 27000, kPillarRadius = 27005, kPillarFull = 27017, kPillarGrowth = 27018;
constexpr int32_t kPillarSides = 27102, kPillarMultiFaced = 27103;
// The sand's grain sizes, gravity, period, ground and life; its grain count.
constexpr int32_t kSandSmall = 22000, kSandLarge = 22001, kSandGravity = 22002, kSandPeriod = 22003;
constexpr int32_t kSandGround = 22004, kSandLife = 22005, kSandGrains = 22100;
// The firework's growth, colour phases, sizes, gravity, period, speeds and ground; its spark count, colours
// and how many it throws.
constexpr int32_t kBurstGrowMin = 13000, kBurstGrowMax = 13001, kBurstPhase1 = 13003, kBurstPhase2 = 13004;
constexpr int32_t kBurstSmall = 13005, kBurstLarge = 13006, kBurstGravity = 13007, kBurstPeriod = 13008;
constexpr int32_t kBurstSlow = 13009, kBurstFast = 13010, kBurstGround = 13011;
constexpr int32_t kBurstCount = 13100, kBurstColour1 = 13103, kBurstColour2 = 13104, kBurstColour3 = 13105;
constexpr int32_t kBurstLeft = 13106;
// A firework bursts high above the planter every kBurstFrames, once the last has died away.
constexpr int32_t kBurstFrames = 120;
constexpr float kBurstHeight = 1.6f;
// A puff of smoke leaves the brazier every kPuffFrames.
constexpr int32_t kPuffFrames = 6;
// The pillars' paths: kSegments segments straight up from their station's top.
constexpr int32_t kSegments = 6;
constexpr float kStationTop = kGalleryFloor + 0.5f, kLampHeight = 2.4f, kVineHeight = 2.0f;

struct Pillar {
  int32_t id = -1;
  int32_t count = kSegments;
  MATH_tdst_Vector_ path[kSegments + 1]{};
  MATH_tdst_Vector_ centres[kSegments + 1]{};
};

struct Stations {
  WOR_tdst_World_* world = nullptr;
  OBJ_tdst_GameObject_* brazier = nullptr;
  OBJ_tdst_GameObject_* lantern = nullptr;
  int32_t smoke = -1, sparks = -1, bolt = -1, sand = -1, burst = -1, cord = -1;
  int32_t bursts = 0;
  Pillar lamp, vine;
  bool smoked = false, sparked = false, struck = false, lit = false, grown = false, poured = false;
};

Stations g_stations;

GFX_tdst_List_** List() { return &g_stations.world->apst_GFXList[0]; }

GFX_tdst_List_* Node(int32_t id) {
  return id < 0 || g_stations.world == nullptr ? nullptr
                                               : GFX_pst_FindById(List(), static_cast<uint16_t>(id));
}

OBJ_tdst_GameObject_* Station(float x) {
  return DEMO_pst_FindVisibleAt(g_stations.world, x, kGalleryStationY, kGalleryFloor);
}

// A drawn effect of the type on the owner, with the gallery's white material (the pillars take their
// owner's); the smoke is drawn with the transparent effects, after the rest.
int32_t Hang(int8_t type, OBJ_tdst_GameObject_* owner, bool transparent = false) {
  if (owner == nullptr) return -1;
  const int32_t id = transparent ? GFX_i_AddTransparent(List(), type, owner) : GFX_i_Add(List(), type, owner);
  if (id < 0) return -1;
  GFX_FlagSet(*List(), static_cast<uint16_t>(id), kDrawnBit, 1);
  if (GFX_tdst_List_* node = Node(id))
    node->material =
        reinterpret_cast<GRO_tdst_Struct_*>(MAT_ValidateSUBMAT_C(nullptr, kGalleryChalkMaterial));
  return id;
}

void HangBrazier() {
  g_stations.brazier = Station(kGalleryBrazierX);
  const MATH_tdst_Vector_ top{kGalleryBrazierX, kGalleryStationY, kStationTop};
  g_stations.smoke = Hang(kSmokeType, g_stations.brazier, true);
  if (GFX_tdst_List_* node = Node(g_stations.smoke)) {
    const auto id = static_cast<uint16_t>(g_stations.smoke);
    GFX_Seti(*List(), id, kSmokeCapacity, 40);
    GFX_Setf(*List(), id, kSmokeLife, 3.0f);
    GFX_Setf(*List(), id, kSmokeKeep, 0.995f);
    GFX_Setf(*List(), id, kSmokeFrom, 0.15f);
    GFX_Setf(*List(), id, kSmokeTo, 0.6f);
    GFX_Seti(*List(), id, kSmokeBirth, static_cast<int32_t>(0xFFB8B8B8u));
    GFX_Seti(*List(), id, kSmokeEnd, static_cast<int32_t>(0x00FFFFFFu));
    auto* s = static_cast<GFX_tdst_Smoke_*>(node->data);
    s->st_EmitPos = top;
    s->st_EmitSpeed = {0.1f, 0.0f, 1.2f};  // up, drifting towards the view's left
  }
  g_stations.sparks = Hang(kSparkType, g_stations.brazier);
  if (GFX_tdst_List_* node = Node(g_stations.sparks)) {
    const auto id = static_cast<uint16_t>(g_stations.sparks);
    GFX_Seti(*List(), id, kSparkCapacity, 60);
    GFX_Seti(*List(), id, kSparkColour, static_cast<int32_t>(0xFF3030FFu));
    GFX_Setf(*List(), id, kSparkSpread, 0.9f);
    GFX_Setf(*List(), id, kSparkSlow, 2.5f);
    GFX_Setf(*List(), id, kSparkFast, 4.0f);
    GFX_Setf(*List(), id, kSparkDrag, 0.985f);  // kept each 60th of a second
    GFX_Setf(*List(), id, kSparkThick, 0.12f);
    GFX_Setf(*List(), id, kSparkStreak, 4.0f);
    GFX_Setf(*List(), id, kSparkShort, 0.6f);
    GFX_Setf(*List(), id, kSparkLong, 1.0f);
    GFX_Setf(*List(), id, kSparkPeriod, 0.03f);
    static_cast<GFX_tdst_Spark_*>(node->data)->st_Pos = top;
  }
}

void HangBolt() {
  g_stations.bolt = Hang(GFX_Lightning, Station(kGalleryBoltFromX));
  GFX_tdst_List_* node = Node(g_stations.bolt);
  if (node == nullptr) return;
  const auto id = static_cast<uint16_t>(g_stations.bolt);
  GFX_Setf(*List(), id, kBoltWidth, 0.05f);
  GFX_Setf(*List(), id, kBoltAmplitude, 0.5f);
  GFX_Setf(*List(), id, kBoltGrow, 0.5f);
  GFX_Seti(*List(), id, kBoltPoints, 15);
  GFX_Seti(*List(), id, kBoltColour, static_cast<int32_t>(0xFFFFFF80u));
  auto* l = static_cast<GFX_tdst_Lightning_*>(node->data);
  l->st_Start = {kGalleryBoltFromX, kGalleryStationY, kGalleryFloor + kGalleryPostTop};
  l->st_End = {kGalleryBoltToX, kGalleryStationY, kGalleryFloor + kGalleryPostTop};
  l->st_Orientation = {0.0f, 1.0f, 0.0f};  // the bolt jitters up and down, facing the view
}

// Sand pours from the top of the far post onto the floor below it and settles there.
void HangSand() {
  g_stations.sand = Hang(kSandType, Station(kGalleryBoltToX));
  GFX_tdst_List_* node = Node(g_stations.sand);
  if (node == nullptr) return;
  const auto id = static_cast<uint16_t>(g_stations.sand);
  GFX_Seti(*List(), id, kSandGrains, 120);
  GFX_Setf(*List(), id, kSandSmall, 0.025f);
  GFX_Setf(*List(), id, kSandLarge, 0.045f);
  GFX_Setf(*List(), id, kSandGravity, -6.0f);
  GFX_Setf(*List(), id, kSandPeriod, 0.02f);
  GFX_Setf(*List(), id, kSandGround, kGalleryFloor);
  GFX_Setf(*List(), id, kSandLife, 1.6f);
  auto* sand = static_cast<GFX_tdst_SandGenerator_*>(node->data);
  sand->st_Center = {kGalleryBoltToX + 0.12f, kGalleryStationY, kGalleryFloor + kGalleryPostTop};
  sand->st_DirMin = {0.1f, -0.05f, 0.0f};
  sand->st_DirMax = {0.3f, 0.05f, 0.2f};
}

// A firework over the planter: sparks thrown out all round, turning from yellow to orange and dying out
// in a dark red as they fall. It ends by itself once its sparks are out.
void Burst() {
  g_stations.burst = Hang(kBurstType, Station(kGalleryPlanterX));
  GFX_tdst_List_* node = Node(g_stations.burst);
  if (node == nullptr) return;
  const auto id = static_cast<uint16_t>(g_stations.burst);
  GFX_Seti(*List(), id, kBurstCount, 48);
  GFX_Seti(*List(), id, kBurstLeft, 48);
  GFX_Seti(*List(), id, kBurstColour1, static_cast<int32_t>(0xFF60F0FFu));
  GFX_Seti(*List(), id, kBurstColour2, static_cast<int32_t>(0xFF1080FFu));
  GFX_Seti(*List(), id, kBurstColour3, static_cast<int32_t>(0x001010A0u));
  GFX_Setf(*List(), id, kBurstGrowMin, 0.02f);
  GFX_Setf(*List(), id, kBurstGrowMax, 0.05f);
  GFX_Setf(*List(), id, kBurstPhase1, 0.5f);
  GFX_Setf(*List(), id, kBurstPhase2, 0.7f);
  GFX_Setf(*List(), id, kBurstSmall, 0.05f);
  GFX_Setf(*List(), id, kBurstLarge, 0.08f);
  GFX_Setf(*List(), id, kBurstGravity, -1.5f);
  GFX_Setf(*List(), id, kBurstPeriod, 0.002f);
  GFX_Setf(*List(), id, kBurstSlow, 1.2f);
  GFX_Setf(*List(), id, kBurstFast, 2.0f);
  GFX_Setf(*List(), id, kBurstGround, kGalleryFloor);
  auto* e = static_cast<GFX_tdst_Explode_*>(node->data);
  e->st_Center = {kGalleryPlanterX, kGalleryStationY, kGalleryFloor + kBurstHeight + kGalleryPostTop};
  e->st_DirMin = {-1.0f, -0.3f, -1.0f};
  e->st_DirMax = {1.0f, 0.3f, 1.0f};
  e->st_Damping = {0.98f, 0.98f, 0.98f};
  ++g_stations.bursts;
}

// A new firework once the last has died away (its node is dead, then taken down).
void BurstAgain(int32_t frame) {
  GFX_tdst_List_* node = Node(g_stations.burst);
  if (node != nullptr && (node->flags & GFX_Cuw_Flag_Dead) == 0) return;
  if (node != nullptr) {
    GFX_Del(List(), static_cast<uint16_t>(g_stations.burst));
    g_stations.burst = -1;
    OSReport("demo: firework %d has died away\n", g_stations.bursts);
  }
  if (frame % kBurstFrames == 0) Burst();
}

// The cord the lantern hangs by: from its pivot down its own axis to the lantern's top, wherever the
// lantern has swung.
constexpr float kLanternTop = 0.3f;  // above the lantern's foot, which hangs kGalleryLanternDrop down

void HangCord() {
  g_stations.lantern =
      DEMO_pst_FindVisibleAt(g_stations.world, kGalleryLanternX, kGalleryStationY, kGalleryLanternPivot);
  g_stations.cord = Hang(GFX_Line, g_stations.lantern);
  if (GFX_tdst_List_* node = Node(g_stations.cord)) {
    auto* cord = static_cast<GFX_tdst_Line_*>(node->data);
    cord->f_HalfWidth = 0.015f;
    cord->ul_Color = 0xFFC0E0F0u;
  }
}

void MoveCord() {
  GFX_tdst_List_* node = Node(g_stations.cord);
  if (node == nullptr || g_stations.lantern->pst_GlobalMatrix == nullptr) return;
  const MATH_tdst_Matrix_& m = *g_stations.lantern->pst_GlobalMatrix;
  auto* cord = static_cast<GFX_tdst_Line_*>(node->data);
  const float down = kGalleryLanternDrop - kLanternTop;
  cord->st_Start = m.T;
  cord->st_End = {m.T.x - down * m.K.x, m.T.y - down * m.K.y, m.T.z - down * m.K.z};
}

// A pillar up from the station at x, the lamp's a swaying tube, the planter's a vine of crossed blades
// that grows to its height.
void HangPillar(Pillar* p, float x, bool vine) {
  p->id = Hang(GFX_Pillar, Station(x));
  GFX_tdst_List_* node = Node(p->id);
  if (node == nullptr) return;
  const auto id = static_cast<uint16_t>(p->id);
  const float height = vine ? kVineHeight : kLampHeight;
  for (int32_t k = 0; k <= kSegments; ++k)
    p->path[k] = {x, kGalleryStationY, kStationTop + height * static_cast<float>(k) / kSegments};
  GFX_Seti(*List(), id, kPillarMultiFaced, vine ? 1 : 0);
  GFX_Seti(*List(), id, kPillarSides, vine ? 4 : 12);
  GFX_Setf(*List(), id, kPillarRadius, vine ? 0.3f : 0.18f);
  if (vine) {
    GFX_Setf(*List(), id, kPillarFull, height);
    GFX_Setf(*List(), id, kPillarGrowth, 3.0f);
  } else {
    GFX_Setf(*List(), id, kPillarWobble, 0.08f);
  }
  GFX_Pillar_Supply(node, &p->count, p->path, p->centres);
  if (GFX_cl_Pillar* pillar = static_cast<GFX_tdst_PillarRecord_*>(node->data)->pst_Pillar)
    pillar->flags |= vine ? GFX_Cuc_Pillar_Growth : GFX_Cuc_Pillar_Wobble | GFX_Cuc_Pillar_Shaping;
}

void Watch() {
  if (!g_stations.smoked) {
    const GFX_tdst_List_* node = Node(g_stations.smoke);
    const auto* s = node != nullptr ? static_cast<const GFX_tdst_Smoke_*>(node->data) : nullptr;
    if (s != nullptr && s->ul_Live >= 10) {
      g_stations.smoked = true;
      OSReport("demo: smoke rises from the brazier (%u puffs)\n", s->ul_Live);
    }
  }
  if (!g_stations.sparked) {
    const GFX_tdst_List_* node = Node(g_stations.sparks);
    const auto* s = node != nullptr ? static_cast<const GFX_tdst_Spark_*>(node->data) : nullptr;
    if (s != nullptr && s->l_Live >= 20) {
      g_stations.sparked = true;
      OSReport("demo: the brazier throws sparks (%d in the air)\n", s->l_Live);
    }
  }
  if (!g_stations.struck) {
    const GFX_tdst_List_* node = Node(g_stations.bolt);
    const auto* l = node != nullptr ? static_cast<const GFX_tdst_Lightning_*>(node->data) : nullptr;
    if (l != nullptr && l->l_NbPattern > 0 && l->f_Age > l->f_GrowTime) {
      g_stations.struck = true;
      OSReport("demo: lightning joins the two posts (%d points)\n", l->l_NbPattern);
    }
  }
  if (!g_stations.poured) {
    const GFX_tdst_List_* node = Node(g_stations.sand);
    const auto* sand = node != nullptr ? static_cast<const GFX_tdst_SandGenerator_*>(node->data) : nullptr;
    if (sand != nullptr && sand->l_Live >= 40) {
      g_stations.poured = true;
      OSReport("demo: sand pours from the post (%d grains)\n", sand->l_Live);
    }
  }
  const auto built = [](const Pillar& p) {
    const GFX_tdst_List_* node = Node(p.id);
    const GFX_cl_Pillar* q =
        node != nullptr ? static_cast<const GFX_tdst_PillarRecord_*>(node->data)->pst_Pillar : nullptr;
    return q != nullptr && q->ul_NbTriangles > 0 ? q : nullptr;
  };
  if (!g_stations.lit)
    if (const GFX_cl_Pillar* q = built(g_stations.lamp)) {
      g_stations.lit = true;
      OSReport("demo: the lamp's column of light sways (%u triangles)\n", q->ul_NbTriangles);
    }
  if (!g_stations.grown)
    if (const GFX_cl_Pillar* q = built(g_stations.vine)) {
      g_stations.grown = true;
      OSReport("demo: the planter's vine grows (%u triangles)\n", q->ul_NbTriangles);
    }
}

}  // namespace

void OpenGalleryStations(WOR_tdst_World_* world) {
  g_stations = Stations();
  g_stations.world = world;
  if (world == nullptr) return;
  HangBrazier();
  HangBolt();
  HangSand();
  HangCord();
  HangPillar(&g_stations.lamp, kGalleryLampX, false);
  HangPillar(&g_stations.vine, kGalleryPlanterX, true);
}

void GalleryStationsFrame(int32_t frame) {
  if (g_stations.world == nullptr) return;
  if (frame % kPuffFrames == 0 && g_stations.smoke >= 0)
    GFX_Seti(*List(), static_cast<uint16_t>(g_stations.smoke), kSmokePuff, 1);
  BurstAgain(frame);
  MoveCord();
  Watch();
}

void CloseGalleryStations() {
  if (g_stations.world == nullptr) return;
  for (int32_t id : {g_stations.smoke, g_stations.sparks, g_stations.bolt, g_stations.sand, g_stations.burst,
                     g_stations.cord, g_stations.lamp.id, g_stations.vine.id})
    if (id >= 0) GFX_Del(List(), static_cast<uint16_t>(id));
  g_stations = Stations();
}

}  // namespace demo
