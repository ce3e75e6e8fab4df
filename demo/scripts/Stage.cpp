// The stage's dynamics: every object of the main world with a dynamics part gets its forces and collision
// parts once, with gravity: the dancers stand on the floor, and the ball, whose collision map is a moving
// sphere, is tossed at a pillar, bounces off it and the floor, and rests.
#include <cstdint>

#include "demo/scripts/DemoGallery.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/DYN.h"
#include "engine/script/AIfunctions_collision.h"
#include "engine/shell/WORinit.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr float kGravity = -9.81f;
// The ball keeps most of its speed along the floor and a little over half of it off the floor.
constexpr float kBallRebound = 0.55f, kBallSlide = 0.85f, kBallFriction = 0.1f;
// Its toss: across the stage at the face of the right-hand pillar that looks towards the drop, past the
// first dancer and wide of the others, fast enough to reach it during the first bounce. The pillar sends
// it back, and it rolls to rest on the floor.
constexpr MATH_tdst_Vector_ kBallToss = {3.55f, -2.92f, 0.0f};

// The ball and the first dancer set up, and the frames since, for the reports of where they are.
OBJ_tdst_GameObject_* g_ball = nullptr;
OBJ_tdst_GameObject_* g_dancer = nullptr;
uint32_t g_frames = 0;
constexpr uint32_t kReportFrames = 600;

bool MapMoves(const OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_ColMap) == 0 || o->pst_Extended == nullptr ||
      o->pst_Extended->pst_Col == nullptr)
    return false;
  const COL_tdst_ColMap_* map = o->pst_Extended->pst_Col->pst_ColMap;
  return map != nullptr && map->uc_NbCob != 0 && map->dpst_Cob != nullptr && map->dpst_Cob[0] != nullptr &&
         (map->dpst_Cob[0]->uc_Flags & COL_C_Cob_NoMotionCulling) != 0;
}

void SetUp(OBJ_tdst_GameObject_* o) {
  DYN_tdst_Dyna_* dyna = o->pst_Base->pst_Dyna;
  AI_EvalFunc_DYNFlagsSet_C(o, DYN_C_ForcesPart | DYN_C_ColPart, 0);
  if (dyna->pst_Forces == nullptr || dyna->pst_Col == nullptr) return;
  dyna->pst_Forces->st_Gravity = {0.0f, 0.0f, kGravity};
  if (!MapMoves(o)) {
    if (g_dancer == nullptr) g_dancer = o;
    OSReport("demo: a dancer stands under gravity\n");
    return;
  }
  g_ball = o;
  g_frames = 0;
  dyna->pst_Forces->af_Friction[0] = kBallFriction;
  dyna->pst_Col->f_Rebound = kBallRebound;
  dyna->pst_Col->f_Slide = kBallSlide;
  dyna->st_P = {kBallToss.x / dyna->f_InvMass, kBallToss.y / dyna->f_InvMass, kBallToss.z / dyna->f_InvMass};
  OSReport("demo: the ball drops\n");
}

}  // namespace

void StageDynamicsFrame() {
  WOR_tdst_World_* world = MAI_gst_MainHandles.pst_World;
  if (world == nullptr) return;
  TAB_tdst_PFtable_& all = world->st_AllObjects;
  for (TAB_tdst_PFelem_* e = all.base; e != nullptr && e < all.next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
    if ((o->ul_IdentityFlags & OBJ_IdFlag_Dyna) == 0 || o->pst_Base == nullptr || o->pst_Base->pst_Dyna == nullptr ||
        (o->pst_Base->pst_Dyna->ul_DynFlags & DYN_C_ForcesPart) != 0)
      continue;
    // The gallery's objects wait for the gallery to open (its own scripts set them up).
    if (o->pst_GlobalMatrix != nullptr && o->pst_GlobalMatrix->T.x > kGalleryX / 2) continue;
    SetUp(o);
  }
  // Where the ball and the dancer are, every frame for a while after the drop.
  if (g_ball == nullptr || g_ball->pst_GlobalMatrix == nullptr || g_frames > kReportFrames) return;
  const float dancer = g_dancer != nullptr && g_dancer->pst_GlobalMatrix != nullptr ? g_dancer->pst_GlobalMatrix->T.z : 0.0f;
  const MATH_tdst_Vector_& at = g_ball->pst_GlobalMatrix->T;
  if (Verbose())
    OSReport("demo: frame %u of the drop: the ball at (%.4f, %.4f, %.4f), the dancer at %.6f\n", g_frames,
             static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
             static_cast<double>(dancer));
  ++g_frames;
}

void ResetStageDynamics() {
  g_ball = g_dancer = nullptr;
  g_frames = 0;
}

}  // namespace demo
