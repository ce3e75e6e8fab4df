// The gallery's physics station: three balls held above a bowl drop into it once the gallery opens. Each
// is a solid with its forces and collision parts under gravity: it lands on the bowl's slope, bounces and
// rolls down; the balls knock into one another (the two-body response, which sets them spinning) and come
// to rest at the bottom, upright once their spin has turned them there. A feeder then drops copies of two
// of them, made as the gallery runs, and lifts the first out again when the second has landed. Beside the
// bowl a bead swings on its wire, a cable car runs down its cable and is hauled back up, and a runner
// walks the waypoint network about the pedestal. The scripts say what they see.
#include <cmath>
#include <cstdint>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoPhysics.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/COLevent.h"
#include "engine/physics/DYN.h"
#include "engine/physics/GEDynLine.h"
#include "engine/script/AIfunctions_collision.h"
#include "engine/script/AIfunctions_object.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/script/AIfunctions_time.h"
#include "engine/script/AIfunctions_waypoint.h"
#include "engine/script/AIfunctions_world.h"
#include "engine/shell/OBJaccess.h"
#include "engine/shell/WORinit.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr float kGravity = -9.81f;
// The balls keep most of their speed along the bowl and a third of it off it; a little friction.
constexpr float kRebound = 0.35f, kSlide = 0.9f, kFriction = 0.15f;
// Straighten to the vertical, then stop on the ground: how a solid settles.
constexpr uint32_t kSettle = 0x1 | 0x2;
// A ball that has moved less than kStill over kStillFrames frames is at rest (resting on the bowl, the
// collision step holds it within a few thousandths of its place every frame).
constexpr float kStill = 0.01f;
constexpr int32_t kStillFrames = 30;
constexpr uint32_t kParts = DYN_C_ForcesPart | DYN_C_ColPart | DYN_C_SolidPart | DYN_C_TwoBodies;
// The three balls of the disc, then the feeder's copies.
constexpr int32_t kSlots = kPhysicsBalls + kFeederCopies;
constexpr const char* kColour[kSlots] = {"red", "white", "purple", "white2", "red2"};

struct Ball {
  OBJ_tdst_GameObject_* o = nullptr;
  bool dropped = false, landed = false, spun = false, rested = false;
  float lastVz = 0.0f;
  MATH_tdst_Vector_ since{};  // where it was at the start of its still frames
  int32_t still = 0;
  bool upright = false;
};

// The swing's bead: its speed across the swing's plane last frame, and its turns.
struct Bead {
  OBJ_tdst_GameObject_* o = nullptr;
  bool going = false;
  float lastVx = 0.0f;
  int32_t turns = 0;
};

// The runner on its round: the network, the waypoint it last reached and the one it goes to.
struct Runner {
  OBJ_tdst_GameObject_* o = nullptr;
  void* network = nullptr;
  OBJ_tdst_GameObject_* at = nullptr;
  OBJ_tdst_GameObject_* to = nullptr;
  OBJ_tdst_GameObject_* pennant = nullptr;
  bool carrying = false;
};

// The cable car's cabin: where it is on its run, and the timer of its wait at a station.
enum class CableRun { kTop, kDown, kFoot, kUp };
struct Cabin {
  OBJ_tdst_GameObject_* o = nullptr;
  CableRun run = CableRun::kTop;
  int32_t timer = 0;  // the station's timer it waits on; 0 before the first run
};

// The ladybird, carried round the bowl's wall, and the quarters of its first lap said so far.
struct Ladybird {
  OBJ_tdst_GameObject_* o = nullptr;
  int32_t quarters = 0;
};

// The wind sock: its pole, its sock, and how far the sock has swung downwind (+x) and back from its rest.
struct Sock {
  OBJ_tdst_GameObject_* pole = nullptr;
  OBJ_tdst_GameObject_* sock = nullptr;
  float downwind = 0.0f, upwind = 0.0f, lull = 1.0f;  // lull: the least downwind after the first gust
  bool blown = false;
};

struct Station {
  bool open = false;
  Ladybird ladybird;
  Sock sock;
  OBJ_tdst_GameObject_* inGate = nullptr;  // what the light gate's eye saw last frame
  bool gated[kSlots] = {};
  Ball balls[kSlots];
  bool met[kSlots][kSlots] = {};
  Bead bead;
  Runner runner;
  Cabin cabin;
};

Station g_station;
// The world list before the gallery's.
uint32_t g_cameFrom = 0;

DYN_tdst_Dyna_* Dyna(const Ball& b) {
  return b.o != nullptr && b.o->pst_Base != nullptr ? b.o->pst_Base->pst_Dyna : nullptr;
}

void Drop(int32_t i) {
  Ball& b = g_station.balls[i];
  DYN_tdst_Dyna_* dyna = Dyna(b);
  if (dyna == nullptr) return;
  AI_EvalFunc_DYNFlagsSet_C(b.o, kParts | DYN_C_On, 0);
  if (dyna->pst_Forces == nullptr || dyna->pst_Col == nullptr || dyna->pst_Solid == nullptr) {
    OSReport("demo: the %s ball cannot drop\n", kColour[i]);
    return;
  }
  dyna->pst_Forces->st_Gravity = {0.0f, 0.0f, kGravity};
  dyna->pst_Forces->af_Friction[0] = kFriction;
  dyna->pst_Col->f_Rebound = kRebound;
  dyna->pst_Col->f_Slide = kSlide;
  dyna->pst_Solid->ul_Flags = kSettle;
  dyna->st_P = {0.0f, 0.0f, 0.0f};
  b.dropped = true;
  OSReport("demo: the physics station drops its %s ball\n", kColour[i]);
}

// The light gate's eye: a ray from one post to the other that only moving objects stop. A ball that comes
// into it for the first time is said to fall through it, with its speed.
void WatchGate() {
  const MATH_tdst_Vector_ from = {kPhysicsX - kGateHalf, kPhysicsY, kGateZ},
                          across = {2.0f * kGateHalf, 0, 0};
  OBJ_tdst_GameObject_* seen = AI_EvalFunc_COLRayBVVector_C(nullptr, &from, &across, OBJ_IdFlag_Dyna, 0, 0);
  if (seen != nullptr && seen != g_station.inGate) {
    for (int32_t i = 0; i < kSlots; ++i) {
      const Ball& b = g_station.balls[i];
      if (b.o != seen || g_station.gated[i] || b.o->pst_Base == nullptr || b.o->pst_Base->pst_Dyna == nullptr)
        continue;
      g_station.gated[i] = true;
      const DYN_tdst_Dyna_* dyna = b.o->pst_Base->pst_Dyna;
      OSReport("demo: the light gate sees the %s ball fall through at %.2f units a second\n", kColour[i],
               static_cast<double>(-dyna->st_P.z * dyna->f_InvMass));
    }
  }
  g_station.inGate = seen;
}

// The world's objects, holes left out.
uint32_t ObjectCount() {
  WOR_tdst_World_* world = MAI_gst_MainHandles.pst_World;
  return world != nullptr ? TAB_ul_PFtable_GetNbElems(&world->st_AllObjects) : 0;
}

// The feeder makes a copy of one of the station's balls above the bowl, a new object of the world with
// its own dynamics and collision, and drops it.
void Feed(int32_t slot) {
  const int32_t of = kFeederCopyOf[slot - kPhysicsBalls];
  const uint32_t before = ObjectCount();
  const MATH_tdst_Vector_ at = {kFeederAt[0], kFeederAt[1], kFeederAt[2]};
  OBJ_tdst_GameObject_* copy = AI_EvalFunc_OBJDuplicate_C(g_station.balls[of].o, &at, nullptr);
  if (copy == nullptr) {
    OSReport("demo: the feeder cannot copy the %s ball\n", kColour[of]);
    return;
  }
  g_station.balls[slot].o = copy;
  OSReport("demo: the feeder copies the %s ball into the %s ball; the world holds %u objects, %u before\n",
           kColour[of], kColour[slot], ObjectCount(), before);
  Drop(slot);
}

// A copy is lifted out of the bowl: the object is destroyed and leaves the world.
void LiftOut(int32_t slot) {
  Ball& b = g_station.balls[slot];
  if (b.o == nullptr) return;
  const uint32_t before = ObjectCount();
  AI_EvalFunc_OBJDestroy_C(b.o);
  b = Ball();
  g_station.gated[slot] = false;
  OSReport("demo: the feeder lifts the %s ball out; the world holds %u objects, %u before\n", kColour[slot],
           ObjectCount(), before);
}

// Where a ball's centre is from the bowl's sphere's centre (a ball resting on the bowl is kBowlSphere -
// kPhysicsBallRadius from it).
float FromBowlCentre(const MATH_tdst_Vector_& at) {
  return std::sqrt((at.x - kPhysicsX) * (at.x - kPhysicsX) + (at.y - kPhysicsY) * (at.y - kPhysicsY) +
                   (at.z - kPhysicsTop - kBowlSphere) * (at.z - kPhysicsTop - kBowlSphere));
}

void Watch(int32_t i, int32_t frame) {
  Ball& b = g_station.balls[i];
  DYN_tdst_Dyna_* dyna = Dyna(b);
  if (!b.dropped || dyna == nullptr || b.o->pst_GlobalMatrix == nullptr) return;
  const MATH_tdst_Vector_& at = b.o->pst_GlobalMatrix->T;
  const float vz = dyna->st_P.z * dyna->f_InvMass;
  // Its first landing: falling, then not.
  if (!b.landed && b.lastVz < -1.0f && vz > b.lastVz + 0.5f) {
    b.landed = true;
    OSReport("demo: the %s ball lands in the bowl at %.1f units a second, %.2f from its middle\n", kColour[i],
             static_cast<double>(-b.lastVz),
             static_cast<double>(std::hypot(at.x - kPhysicsX, at.y - kPhysicsY)));
  }
  b.lastVz = vz;
  if (Verbose() && frame % 10 == 0)
    OSReport("demo: frame %d of the station: the %s ball at (%.3f, %.3f, %.3f), falling at %.2f\n", frame,
             kColour[i], static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
             static_cast<double>(-vz));
  const MATH_tdst_Vector_* w = DYN_pst_WGet(dyna->pst_Solid);
  if (!b.spun && w != nullptr && (w->x * w->x + w->y * w->y + w->z * w->z) > 1e-4f) {
    b.spun = true;
    OSReport("demo: the %s ball spins\n", kColour[i]);
  }
  // Its spin has turned it upright: the solid gives up its straightening and stops turning.
  if (!b.upright && b.spun && (dyna->pst_Solid->ul_Flags & 0x1) == 0) {
    b.upright = true;
    OSReport("demo: the %s ball stops turning, upright, at %.2f units a second\n", kColour[i],
             static_cast<double>(DYN_f_GetNormSpeed(dyna)));
    // Its mark, the map's dynamic line, stands upright with it.
    const COL_tdst_EventObject_* e = COL_pst_GetEventObject(b.o);
    if (e != nullptr && e->ul_NbElements != 0 && e->apst_Elements[0] != nullptr &&
        e->apst_Elements[0]->GetSaveType() == 2) {
      auto* mark = static_cast<GEDynLine*>(e->apst_Elements[0]);
      MATH_tdst_Vector_ *from = nullptr, *to = nullptr;
      mark->GetVertice(0, &from);
      mark->GetVertice(1, &to);
      OSReport("demo: the %s ball's mark runs from (%.3f, %.3f, %.3f) to (%.3f, %.3f, %.3f)\n", kColour[i],
               static_cast<double>(from->x), static_cast<double>(from->y), static_cast<double>(from->z),
               static_cast<double>(to->x), static_cast<double>(to->y), static_cast<double>(to->z));
    }
  }
  const float moved =
      std::sqrt((at.x - b.since.x) * (at.x - b.since.x) + (at.y - b.since.y) * (at.y - b.since.y) +
                (at.z - b.since.z) * (at.z - b.since.z));
  if (moved > kStill) {
    b.since = at;
    b.still = 0;
    b.rested = false;  // knocked out of its rest: it will say where it rests again
  } else {
    ++b.still;
  }
  if (!b.rested && b.landed && b.still >= kStillFrames) {
    b.rested = true;
    OSReport("demo: the %s ball rests on its frame %d at (%.3f, %.3f, %.3f), %.3f from the bowl's centre\n",
             kColour[i], frame, static_cast<double>(at.x), static_cast<double>(at.y),
             static_cast<double>(at.z), static_cast<double>(FromBowlCentre(at)));
  }
}

// Two balls meet when their spheres touch; what each says is how fast they closed.
void WatchMeetings() {
  constexpr float kTouch = 2.0f * kPhysicsBallRadius + 0.02f;
  for (int32_t i = 0; i < kSlots; ++i)
    for (int32_t j = i + 1; j < kSlots; ++j) {
      const Ball &a = g_station.balls[i], &b = g_station.balls[j];
      if (g_station.met[i][j] || !a.dropped || !b.dropped || a.o == nullptr || b.o == nullptr ||
          a.o->pst_GlobalMatrix == nullptr || b.o->pst_GlobalMatrix == nullptr)
        continue;
      const MATH_tdst_Vector_ &p = a.o->pst_GlobalMatrix->T, &q = b.o->pst_GlobalMatrix->T;
      const float d =
          std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
      if (d > kTouch) continue;
      g_station.met[i][j] = true;
      OSReport("demo: the %s and %s balls knock together\n", kColour[i], kColour[j]);
    }
}

// The bead goes on its wire: gravity, a little friction, and the wire's curve as its constraint.
void StartSwing() {
  Bead& b = g_station.bead;
  DYN_tdst_Dyna_* dyna = b.o != nullptr && b.o->pst_Base != nullptr ? b.o->pst_Base->pst_Dyna : nullptr;
  if (dyna == nullptr) return;
  AI_EvalFunc_DYNFlagsSet_C(b.o, DYN_C_ForcesPart | DYN_C_ConstraintPart | DYN_C_On, 0);
  if (dyna->pst_Forces == nullptr || dyna->pst_Constraint == nullptr) {
    OSReport("demo: the swing's bead cannot start\n");
    return;
  }
  dyna->pst_Forces->st_Gravity = {0.0f, 0.0f, kGravity};
  dyna->pst_Forces->af_Friction[0] = 0.05f;
  DYN_tdst_Constraint_* c = dyna->pst_Constraint;
  c->c_Type = 2;
  c->st_C = {kSwingApex[0], kSwingApex[1], kSwingApex[2]};
  c->st_A = {kSwingApex[0] + kSwingArm, kSwingApex[1], kSwingApex[2] + kSwingArm};
  c->st_B = {kSwingApex[0] - kSwingArm, kSwingApex[1], kSwingApex[2] + kSwingArm};
  c->f_ParabolParam = kSwingRound;
  dyna->st_P = {0.0f, 0.0f, 0.0f};
  b.going = true;
  OSReport("demo: the swing's bead lets go\n");
}

// Each turn of the bead, where its speed across the swing changes sign: where it is then.
void WatchSwing() {
  Bead& b = g_station.bead;
  if (!b.going || b.o->pst_GlobalMatrix == nullptr) return;
  const DYN_tdst_Dyna_* dyna = b.o->pst_Base->pst_Dyna;
  const float vx = dyna->st_P.x * dyna->f_InvMass;
  if ((vx > 0.0f) != (b.lastVx > 0.0f) && std::fabs(vx - b.lastVx) > 0.0f && b.lastVx != 0.0f) {
    ++b.turns;
    const MATH_tdst_Vector_& at = b.o->pst_GlobalMatrix->T;
    OSReport("demo: the swing's bead turns back (%d) at (%.3f, %.3f, %.3f)\n", b.turns,
             static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z));
  }
  b.lastVx = vx;
}

// The cabin's dynamics: gravity and the pulley's friction (along the cabin's own axes: light along its
// length, heavier across it and up and down), held on the cable, hanging level and facing its way.
constexpr uint32_t kCabinParts = DYN_C_ForcesPart | DYN_C_ConstraintPart | DYN_C_OrientAlongSpeed |
                                 DYN_C_OrientLowInertia | DYN_C_Bank | DYN_C_LocalFriction;

DYN_tdst_Dyna_* CabinDyna() {
  OBJ_tdst_GameObject_* o = g_station.cabin.o;
  return o != nullptr && o->pst_Base != nullptr ? o->pst_Base->pst_Dyna : nullptr;
}

float FromPoint(const OBJ_tdst_GameObject_* o, const float (&p)[3]) {
  const MATH_tdst_Vector_& at = o->pst_GlobalMatrix->T;
  return std::sqrt((at.x - p[0]) * (at.x - p[0]) + (at.y - p[1]) * (at.y - p[1]) +
                   (at.z - p[2]) * (at.z - p[2]));
}

// The cabin's run starts: down the cable under gravity, or (hauled) up it at the rope's speed.
bool Run(bool hauled) {
  Cabin& c = g_station.cabin;
  DYN_tdst_Dyna_* dyna = CabinDyna();
  if (dyna == nullptr) return false;
  AI_EvalFunc_DYNFlagsSet_C(c.o, kCabinParts | (hauled ? DYN_C_ImposedMove : 0u) | DYN_C_On,
                            hauled ? 0u : DYN_C_ImposedMove);
  if (dyna->pst_Forces == nullptr || dyna->pst_Constraint == nullptr) {
    OSReport("demo: the cable car cannot run\n");
    c.o = nullptr;
    return false;
  }
  dyna->pst_Forces->st_Gravity = {0.0f, 0.0f, kGravity};
  dyna->pst_Forces->af_Friction[0] = 0.6f;
  dyna->pst_Forces->af_Friction[1] = 0.15f;
  dyna->pst_Forces->af_Friction[2] = 0.6f;
  DYN_tdst_Constraint_* k = dyna->pst_Constraint;
  k->c_Type = 1;
  k->st_A = {kCableTop[0], kCableTop[1], kCableTop[2]};
  k->st_B = {kCableFoot[0], kCableFoot[1], kCableFoot[2]};
  dyna->st_P = {0.0f, 0.0f, 0.0f};
  if (hauled) {
    // The rope imposes the cabin's momentum up the cable: an imposed speed is a move each frame.
    MATH_tdst_Vector_ up = {kCableTop[0] - kCableFoot[0], kCableTop[1] - kCableFoot[1],
                            kCableTop[2] - kCableFoot[2]};
    const float length = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    const float scale = kCableHaulSpeed / (60.0f * length * dyna->f_InvMass);
    dyna->pst_Forces->st_K1 = {up.x * scale, up.y * scale, up.z * scale};
  }
  return true;
}

// The cabin stops at a station: where, how fast it came in, which way it faces and where its roof points.
void Arrive(const char* station, int32_t frame, bool hauled) {
  Cabin& c = g_station.cabin;
  DYN_tdst_Dyna_* dyna = CabinDyna();
  MATH_tdst_Vector_ facing{}, roof{};
  AI_EvalFunc_OBJ_SightGet_C(c.o, &facing);
  AI_EvalFunc_OBJ_BankingGet_C(c.o, &roof);
  const MATH_tdst_Vector_& at = c.o->pst_GlobalMatrix->T;
  OSReport(
      "demo: the cable car comes into its %s station on its frame %d at (%.3f, %.3f, %.3f), at %.2f units a "
      "second, facing (%.3f, %.3f, %.3f), its roof to (%.3f, %.3f, %.3f)\n",
      station, frame, static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
      static_cast<double>(DYN_f_GetNormSpeed(dyna) * (hauled ? 60.0f : 1.0f)), static_cast<double>(facing.x),
      static_cast<double>(facing.y), static_cast<double>(facing.z), static_cast<double>(roof.x),
      static_cast<double>(roof.y), static_cast<double>(roof.z));
  // The station's buffer holds it there.
  AI_EvalFunc_DYNFlagsSet_C(c.o, 0, kCabinParts | DYN_C_ImposedMove);
  dyna->st_P = {0.0f, 0.0f, 0.0f};
  c.timer = AI_EvalFunc_TIMER_Create_C(c.o, kCableWait);
}

void CabinFrame(int32_t frame) {
  Cabin& c = g_station.cabin;
  if (c.o == nullptr || c.o->pst_GlobalMatrix == nullptr || CabinDyna() == nullptr) return;
  constexpr float kThere = 0.03f;
  // At a station it waits, then runs: down from the top, hauled up from the foot.
  if (c.run == CableRun::kTop || c.run == CableRun::kFoot) {
    const bool up = c.run == CableRun::kFoot;
    const bool waited =
        c.timer != 0 ? AI_EvalFunc_TIMER_GetTime_C(c.timer) <= 0.0f : frame >= kCableStartFrame;
    if (waited && Run(up)) {
      c.run = up ? CableRun::kUp : CableRun::kDown;
      OSReport(up ? "demo: the haul rope takes the cable car back up\n"
                  : "demo: the cable car leaves its top station\n");
    }
    return;
  }
  const bool up = c.run == CableRun::kUp;
  if (FromPoint(c.o, up ? kCableTop : kCableFoot) < kThere) {
    Arrive(up ? "top" : "foot", frame, up);
    c.run = up ? CableRun::kTop : CableRun::kFoot;
  }
}

// Which of the round's waypoints an object is, by where it stands; -1 for none.
int32_t RoundIndex(const OBJ_tdst_GameObject_* o) {
  if (o == nullptr || o->pst_GlobalMatrix == nullptr) return -1;
  const MATH_tdst_Vector_& at = o->pst_GlobalMatrix->T;
  for (int32_t w = 0; w < kRoundWaypoints; ++w)
    if (std::fabs(at.x - kRoundAt[w][0]) < 0.01f && std::fabs(at.y - kRoundAt[w][1]) < 0.01f) return w;
  return -1;
}

const char* RoundName(const OBJ_tdst_GameObject_* o) {
  const int32_t w = RoundIndex(o);
  return w >= 0 ? kRoundName[w] : "nowhere";
}

// The runner finds its round by the waypoint under it: the network that waypoint belongs to, whose root
// it starts from.
void StartRunner(WOR_tdst_World_* world) {
  Runner& r = g_station.runner;
  r.o = DEMO_pst_FindVisibleAt(world, kRoundAt[0][0], kRoundAt[0][1], kGalleryFloor);
  OBJ_tdst_GameObject_* under = DEMO_pst_FindObject(world, [](OBJ_tdst_GameObject_* o, uint32_t id) {
    return (id & OBJ_IdFlag_Waypoint) != 0 && RoundIndex(o) == 0;
  });
  r.network = AI_EvalFunc_WAYNetOfObj_C(under);
  if (r.o == nullptr || r.network == nullptr || AI_EvalFunc_WAYRootGet_C(r.network) != under) {
    OSReport("demo: the runner cannot find its round\n");
    r = Runner();
    return;
  }
  r.pennant = DEMO_pst_FindVisibleAt(world, kRoundAt[4][0], kRoundAt[4][1], kGalleryFloor);
  // With no waypoint yet the walk's next one is the network's root.
  r.to = AI_EvalFunc_WAYNetNextWP_C(r.o, r.network, nullptr, AI_Ci_WayFirst, 0);
  OSReport("demo: the runner sets out on its round of %s\n", RoundName(r.to));
}

// A step of kRunnerSpeed a frame towards its waypoint; there, it says where it is and after which
// waypoint of the network, picks its next way (where two leave, the one it faces best) and turns to it.
void RunnerFrame(int32_t frame) {
  Runner& r = g_station.runner;
  if (r.o == nullptr || r.to == nullptr || r.o->pst_GlobalMatrix == nullptr) return;
  MATH_tdst_Vector_ at = r.o->pst_GlobalMatrix->T;
  const MATH_tdst_Vector_& goal = r.to->pst_GlobalMatrix->T;
  const float dx = goal.x - at.x, dy = goal.y - at.y, d = std::sqrt(dx * dx + dy * dy);
  constexpr float kStep = kRunnerSpeed / 60.0f;
  if (d > kStep) {
    at.x += dx * kStep / d;
    at.y += dy * kStep / d;
    AI_EvalFunc_OBJSetPos_C(r.o, &at);
    return;
  }
  AI_EvalFunc_OBJSetPos_C(r.o, &goal);
  r.at = r.to;
  const int32_t w = RoundIndex(r.at);
  const int32_t ways = w >= 0 && kRoundLinks[w][1] >= 0 ? 2 : 1;
  r.to =
      AI_EvalFunc_WAYNetNextWP_C(r.o, r.network, r.at, ways > 1 ? AI_Ci_WayObjectSight : AI_Ci_WayFirst, 0);
  OSReport("demo: the runner reaches %s on its frame %d at (%.3f, %.3f), after %s; on to %s\n",
           RoundName(r.at), frame, static_cast<double>(goal.x), static_cast<double>(goal.y),
           RoundName(AI_EvalFunc_WAYNetPrevWP_C(r.o, r.network, r.at)), RoundName(r.to));
  if (r.to != nullptr) AI_EvalFunc_OBJ_OrientTo_C(r.o, r.to);
  // The pennant: picked up at the look-out, carried, put down there the next time.
  if (r.pennant == nullptr || r.pennant->pst_GlobalMatrix == nullptr) return;
  if (w == 4) {
    r.carrying = !r.carrying;
    if (r.carrying)
      AI_EvalFunc_OBJ_HierarchySet_C(r.pennant, r.o);
    else
      AI_EvalFunc_OBJ_HierarchyReset_C(r.pennant);
    OSReport("demo: the runner %s the pennant at the look-out\n", r.carrying ? "picks up" : "puts down");
  } else if (r.carrying) {
    const MATH_tdst_Vector_& p = r.pennant->pst_GlobalMatrix->T;
    OSReport("demo: the pennant rides on the runner at (%.3f, %.3f)\n", static_cast<double>(p.x),
             static_cast<double>(p.y));
  }
}

// The annex's hopper, found by where it stands over the bowl.
OBJ_tdst_GameObject_* Hopper(WOR_tdst_World_* world) {
  return DEMO_pst_FindVisibleAt(world, kFeederAt[0], kFeederAt[1], kFeederAt[2] - kPhysicsBallRadius - 0.05f);
}

void FindSock(WOR_tdst_World_* world) {
  Sock& k = g_station.sock;
  k.pole = DEMO_pst_FindVisibleAt(world, kSockAt[0], kSockAt[1], kSockAt[2]);
  OBJ_tdst_GameObject_* pole = k.pole;
  k.sock = pole == nullptr ? nullptr : DEMO_pst_FindObject(world, [pole](OBJ_tdst_GameObject_* o, uint32_t) {
    return OBJ_pst_GetFather(o) == pole;
  });
  if (k.sock == nullptr) OSReport("demo: the wind sock is missing\n");
}

// The sock's swing from its rest at the pole's top, along the blower's wind; said once as a gust first
// blows it well out.
void WatchSock() {
  Sock& k = g_station.sock;
  if (k.sock == nullptr || k.sock->pst_GlobalMatrix == nullptr || k.pole->pst_GlobalMatrix == nullptr) return;
  const MATH_tdst_Vector_& at = k.sock->pst_GlobalMatrix->T;
  const MATH_tdst_Vector_& foot = k.pole->pst_GlobalMatrix->T;
  const float along = at.x - foot.x, across = at.y - foot.y;
  k.downwind = std::fmax(k.downwind, along);
  k.upwind = std::fmax(k.upwind, -along);
  if (k.blown) k.lull = std::fmin(k.lull, along);
  if (!k.blown && along > 0.15f) {
    k.blown = true;
    OSReport("demo: a gust from the blower blows the wind sock %.2f downwind (%.2f across)\n",
             static_cast<double>(along), static_cast<double>(across));
  }
}

// The ladybird sticks to the wall: its dynamics sweep it down from where the scripts carry it, and it
// holds to the first of the wall's triangles the sweep meets.
void StartLadybird(WOR_tdst_World_* world) {
  Ladybird& l = g_station.ladybird;
  l.o = DEMO_pst_FindObject(world, [](OBJ_tdst_GameObject_* o, uint32_t id) {
    return (id & OBJ_IdFlag_Dyna) != 0 && o->pst_GlobalMatrix != nullptr &&
           std::fabs(o->pst_GlobalMatrix->T.x - (kPhysicsX + kLadybirdReach)) < 0.01f &&
           std::fabs(o->pst_GlobalMatrix->T.y - kPhysicsY) < 0.01f;
  });
  DYN_tdst_Dyna_* dyna = l.o != nullptr && l.o->pst_Base != nullptr ? l.o->pst_Base->pst_Dyna : nullptr;
  if (dyna == nullptr) {
    OSReport("demo: the ladybird is missing\n");
    l = Ladybird();
    return;
  }
  AI_EvalFunc_DYNFlagsSet_C(l.o, DYN_C_Sticking, 0);
  dyna->f_StickingValue = kLadybirdSweep;
  dyna->st_StickingVector = {0.0f, 0.0f, -1.0f};
  OSReport("demo: the ladybird sets out round the bowl's wall\n");
}

// Where the sweep set it down last frame, said at each quarter of its first lap; then carried on round,
// above the wall.
void LadybirdFrame(int32_t frame) {
  Ladybird& l = g_station.ladybird;
  if (l.o == nullptr || l.o->pst_GlobalMatrix == nullptr) return;
  const MATH_tdst_Vector_ at = l.o->pst_GlobalMatrix->T;
  if (frame > 0 && frame % (kLadybirdLap / 4) == 0 && l.quarters < 4) {
    OSReport("demo: the ladybird holds to the bowl's wall at (%.3f, %.3f), %.3f above the bowl's bottom\n",
             static_cast<double>(at.x - kPhysicsX), static_cast<double>(at.y - kPhysicsY),
             static_cast<double>(at.z - kPhysicsTop));
    ++l.quarters;
  }
  const float angle = 6.28318531f * static_cast<float>(frame % kLadybirdLap) / kLadybirdLap;
  const MATH_tdst_Vector_ to = {kPhysicsX + kLadybirdReach * std::cos(angle),
                                kPhysicsY + kLadybirdReach * std::sin(angle),
                                LadybirdRestZ(kLadybirdReach) + kLadybirdHover};
  AI_EvalFunc_OBJSetPos_C(l.o, &to);
}

}  // namespace

void OpenGalleryPhysics() {
  g_station = Station();
  // The annex comes with the gallery's world list; the worlds both lists hold stay as they are.
  const uint32_t objects = ObjectCount();
  g_cameFrom = AI_EvalFunc_WORGetCurrentWOLKey_C();
  AI_EvalFunc_WORLoadList_C(kGalleryWorldListKey);
  WOR_tdst_World_* world = MAI_gst_MainHandles.pst_World;
  OSReport(
      "demo: the physics station loads the gallery's annex: the world holds %u objects, %u before; "
      "its hopper %s\n",
      ObjectCount(), objects, Hopper(world) != nullptr ? "stands over the bowl" : "is missing");
  int32_t found = 0;
  for (int32_t i = 0; i < kPhysicsBalls; ++i) {
    Ball& b = g_station.balls[i];
    b.o = DEMO_pst_FindVisibleAt(world, kPhysicsDropAt[i][0], kPhysicsDropAt[i][1], kPhysicsDropAt[i][2]);
    if (b.o != nullptr && b.o->pst_Base != nullptr && b.o->pst_Base->pst_Dyna != nullptr) ++found;
  }
  g_station.bead.o = DEMO_pst_FindVisibleAt(world, kSwingStart[0], kSwingStart[1], kSwingStart[2]);
  g_station.open = found == kPhysicsBalls && g_station.bead.o != nullptr &&
                   g_station.bead.o->pst_Base != nullptr && g_station.bead.o->pst_Base->pst_Dyna != nullptr;

  if (!g_station.open) {
    OSReport("demo: the physics station is missing its balls or its swing\n");
    return;
  }
  StartSwing();
  StartRunner(world);
  StartLadybird(world);
  FindSock(world);
  g_station.cabin.o = DEMO_pst_FindVisibleAt(world, kCableTop[0], kCableTop[1], kCableTop[2]);
  if (CabinDyna() == nullptr) {
    OSReport("demo: the cable car is missing its cabin\n");
    g_station.cabin.o = nullptr;
  }
}

void GalleryPhysicsFrame(int32_t frame) {
  if (!g_station.open) return;
  for (int32_t i = 0; i < kPhysicsBalls; ++i)
    if (!g_station.balls[i].dropped && frame >= kPhysicsDropFrame[i]) Drop(i);
  // The feeder's copies; the bowl holds four balls at most, so the first copy goes once the second has
  // landed.
  for (int32_t c = 0; c < kFeederCopies; ++c)
    if (frame == kFeederFrame[c]) Feed(kPhysicsBalls + c);
  Ball& first = g_station.balls[kPhysicsBalls];
  if (first.o != nullptr && g_station.balls[kPhysicsBalls + 1].landed) LiftOut(kPhysicsBalls);
  WatchMeetings();
  for (int32_t i = 0; i < kSlots; ++i) Watch(i, frame);
  WatchGate();
  WatchSwing();
  RunnerFrame(frame);
  CabinFrame(frame);
  LadybirdFrame(frame);
  WatchSock();
}

void CloseGalleryPhysics() {
  if (!g_station.open) return;
  // The copies go.
  OSReport("demo: the physics station clears its bowl\n");
  for (int32_t i = kPhysicsBalls; i < kSlots; ++i) LiftOut(i);
  // The station's own objects, and the round's waypoints with their ways, go back as they were loaded:
  // the balls above the bowl and the bead at its arm's end, still until the gallery opens again, the cabin
  // at its top station, the runner on the root, the pennant standing on the look-out on its own, the
  // ladybird over the wall, sticking no more, and the wind sock's pole with its current wind emptied.
  if (g_station.ladybird.o != nullptr) AI_EvalFunc_DYNFlagsSet_C(g_station.ladybird.o, 0, DYN_C_Sticking);
  if (g_station.sock.sock != nullptr)
    OSReport(
        "demo: the wind sock swung at most %.2f downwind and %.2f upwind of its rest, back to %.2f in a "
        "lull\n",
        static_cast<double>(g_station.sock.downwind), static_cast<double>(g_station.sock.upwind),
        static_cast<double>(g_station.sock.lull));
  OBJ_tdst_GameObject_* put[kPhysicsBalls + 6 + kRoundWaypoints] = {};
  uint32_t count = 0;
  for (int32_t i = 0; i < kPhysicsBalls; ++i) put[count++] = g_station.balls[i].o;
  for (OBJ_tdst_GameObject_* o : {g_station.bead.o, g_station.cabin.o, g_station.runner.o,
                                  g_station.runner.pennant, g_station.ladybird.o, g_station.sock.pole})
    put[count++] = o;
  WOR_tdst_World_* world = MAI_gst_MainHandles.pst_World;
  for (int32_t w = 0; w < kRoundWaypoints; ++w)
    put[count++] = DEMO_pst_FindObject(world, [w](OBJ_tdst_GameObject_* o, uint32_t id) {
      return (id & OBJ_IdFlag_Waypoint) != 0 && RoundIndex(o) == w;
    });
  uint32_t reset = 0;
  for (uint32_t i = 0; i < count; ++i)
    if (put[i] != nullptr) {
      AI_EvalFunc_OBJReinit_C(put[i], 0);
      ++reset;
    }
  const auto where = [](const OBJ_tdst_GameObject_* o) {
    return o != nullptr && o->pst_GlobalMatrix != nullptr ? o->pst_GlobalMatrix->T : MATH_tdst_Vector_{};
  };
  const MATH_tdst_Vector_ red = where(put[0]), pennant = where(g_station.runner.pennant);
  OSReport(
      "demo: the physics station puts %u objects back as they were loaded: the red ball at (%.3f, %.3f, "
      "%.3f), "
      "the pennant at (%.3f, %.3f, %.3f) %s\n",
      reset, static_cast<double>(red.x), static_cast<double>(red.y), static_cast<double>(red.z),
      static_cast<double>(pennant.x), static_cast<double>(pennant.y), static_cast<double>(pennant.z),
      g_station.runner.pennant != nullptr && OBJ_pst_GetFather(g_station.runner.pennant) == nullptr
          ? "on its own"
          : "still carried");
  g_station = Station();
  // Back to the list the gallery came from: the annex goes.
  const uint32_t objects = ObjectCount();
  AI_EvalFunc_WORLoadList_C(g_cameFrom);
  OSReport(
      "demo: the physics station unloads the gallery's annex: the world holds %u objects, %u before; "
      "its hopper %s\n",
      ObjectCount(), objects, Hopper(MAI_gst_MainHandles.pst_World) != nullptr ? "stays" : "is gone");
}

}  // namespace demo
