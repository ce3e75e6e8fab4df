// The gallery's physics station: three balls held above a bowl drop into it once the gallery opens. Each
// is a solid with its forces and collision parts under gravity: it lands on the bowl's slope, bounces and
// rolls down; the balls knock into one another (the two-body response, which sets them spinning) and come
// to rest at the bottom, upright once their spin has turned them there. The scripts say what they see.
#include <cmath>
#include <cstdint>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoPhysics.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"
#include "engine/script/AIfunctions_collision.h"
#include "engine/script/AIfunctions_placement.h"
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
constexpr const char* kColour[kPhysicsBalls] = {"red", "white", "purple"};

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

struct Station {
  bool open = false;
  Ball balls[kPhysicsBalls];
  bool met[kPhysicsBalls][kPhysicsBalls] = {};
  Bead bead;
};

Station g_station;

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
  for (int32_t i = 0; i < kPhysicsBalls; ++i)
    for (int32_t j = i + 1; j < kPhysicsBalls; ++j) {
      const Ball &a = g_station.balls[i], &b = g_station.balls[j];
      if (g_station.met[i][j] || !a.dropped || !b.dropped || a.o->pst_GlobalMatrix == nullptr ||
          b.o->pst_GlobalMatrix == nullptr)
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

}  // namespace

void OpenGalleryPhysics() {
  g_station = Station();
  WOR_tdst_World_* world = MAI_gst_MainHandles.pst_World;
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
}

void GalleryPhysicsFrame(int32_t frame) {
  if (!g_station.open) return;
  for (int32_t i = 0; i < kPhysicsBalls; ++i)
    if (!g_station.balls[i].dropped && frame >= kPhysicsDropFrame[i]) Drop(i);
  WatchMeetings();
  for (int32_t i = 0; i < kPhysicsBalls; ++i) Watch(i, frame);
  WatchSwing();
}

void CloseGalleryPhysics() {
  if (!g_station.open) return;
  // The balls go back above the bowl, held there until the gallery opens again.
  for (int32_t i = 0; i < kPhysicsBalls; ++i) {
    Ball& b = g_station.balls[i];
    DYN_tdst_Dyna_* dyna = Dyna(b);
    if (dyna == nullptr || b.o->pst_GlobalMatrix == nullptr) continue;
    AI_EvalFunc_DYNFlagsSet_C(b.o, 0, kParts);
    dyna->st_P = {0.0f, 0.0f, 0.0f};
    MATH_SetIdentityMatrix(b.o->pst_GlobalMatrix);
    MATH_tdst_Vector_ at = {kPhysicsDropAt[i][0], kPhysicsDropAt[i][1], kPhysicsDropAt[i][2]};
    AI_EvalFunc_OBJSetPos_C(b.o, &at);
  }
  OBJ_tdst_GameObject_* bead = g_station.bead.o;
  if (bead != nullptr && bead->pst_Base->pst_Dyna != nullptr && bead->pst_GlobalMatrix != nullptr) {
    AI_EvalFunc_DYNFlagsSet_C(bead, 0, DYN_C_ForcesPart | DYN_C_ConstraintPart);
    bead->pst_Base->pst_Dyna->st_P = {0.0f, 0.0f, 0.0f};
    MATH_tdst_Vector_ at = {kSwingStart[0], kSwingStart[1], kSwingStart[2]};
    AI_EvalFunc_OBJSetPos_C(bead, &at);
  }
  g_station = Station();
}

}  // namespace demo
