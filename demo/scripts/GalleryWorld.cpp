// The gallery's passage, where the remote's 2 button takes the view from the gallery: the screen goes
// black for a moment as the view moves on, then a guide lantern walks ahead of the view down the corridor
// to the doorway. The doorway holds a portal, which the room puts in play when the guide, the room's main
// actor, steps into the universe: the far room behind it is a world of its own, which starts streaming in
// once the guide nears the doorway and takes its place in the universe as the guide goes through. In the
// far room the lamp's bounds are fitted to its light's reach, the statue rises to its full height and the
// guide turns to face it, swaying; then it steps back through the doorway by a portal of the far room's
// own, which hands the universe back to the gallery's list and leaves the far room at rest. B closes the
// room: the portals go, the guide comes home, and the far room unloads with the list of worlds the gallery
// hands back.
#include <cmath>
#include <cstdint>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoWorld.h"
#include "engine/base/BIGopen.h"
#include "engine/base/INO.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AI.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_object.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/script/AIfunctions_world.h"
#include "engine/shell/DynamicLoadingManager.h"
#include "engine/shell/OBJBoundingvolume.h"
#include "engine/shell/OBJaccess.h"
#include "engine/shell/OBJhooks.h"
#include "engine/shell/WORinit.h"
#include "framework/MEMdyn.h"
#include "graphics/effects/GFX.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr int8_t kFadeType = 11;
constexpr int32_t kFadeDelay = 11000, kFadeFirst = 11100;
// The black screen that covers the move from the gallery, in seconds; the view moves on under it,
// kMoveFrames after the press.
constexpr float kCoverSeconds = 0.5f;
constexpr int32_t kMoveFrames = 12;
// The statue rises from kStatueLow of its height to the whole of it over kRiseFrames after the pass; the
// guide sways by up to kSway radians, a swing every kSwayFrames.
constexpr float kStatueLow = 0.6f, kSway = 0.25f;
constexpr int32_t kRiseFrames = 60, kSwayFrames = 48;
constexpr float kLanternSwell = 1.5f;
// The guide's pace on its way back.
constexpr float kBackStep = 0.05f;

struct Passage {
  WOR_tdst_World_* world = nullptr;  // the super world the gallery plays in
  OBJ_tdst_GameObject_* guide = nullptr;
  OBJ_tdst_GameObject_* lead = nullptr;    // the point the guide walks to, frame by frame
  OBJ_tdst_GameObject_* lintel = nullptr;  // the doorway's lintel, the portal's owner
  OBJ_tdst_GameObject_* statue = nullptr;
  OBJ_tdst_GameObject_* lamp = nullptr;
  OBJ_tdst_GameObject_* actor = nullptr;  // the main actor before the room
  WOR_tdst_World_* home = nullptr;        // the world the corridor's objects were loaded with
  cPortal* portal = nullptr;
  cPortal* back = nullptr;  // the way back, in the far room's world, owned by the lead
  uint32_t cameFrom = 0;
  float passY = 0.0f;  // where the guide stood once through
  uint32_t objectsBefore = 0;
  int32_t pressed = -1;  // the gallery frame the 2 button was pressed on
  int32_t frame = -1;    // the room's own frame, from the move on
  int32_t passedAt = -1;
  int32_t backAt = -1;  // the room's frame the guide went back through the doorway on
  bool listed = false, nearing = false, risen = false, turned = false;
};

Passage g_passage;

uint32_t ObjectCount() {
  return g_passage.world != nullptr ? TAB_ul_PFtable_GetNbElems(&g_passage.world->st_AllObjects) : 0;
}

void Cover() {
  GFX_tdst_List_** list = &g_passage.world->apst_GFXList[0];
  const int32_t id = GFX_i_Add(list, kFadeType, nullptr);
  if (id < 0) return;
  GFX_FlagSet(*list, static_cast<uint16_t>(id), 0, 1);
  GFX_Setf(*list, static_cast<uint16_t>(id), kFadeDelay, kCoverSeconds);
  GFX_Seti(*list, static_cast<uint16_t>(id), kFadeFirst, static_cast<int32_t>(0xFF000000u));
}

// A portal in the doorway: its box the opening (a little deep), its plane the doorway's, facing the side
// behind it (-y towards the far room, +y back to the corridor), and its prefetch sphere about the
// opening's middle. Passing it tells its owner and switches the universe to `list`; the guide then belongs
// to the world `actorWorld`.
cPortal* MakePortal(OBJ_tdst_GameObject_* owner, float facing, uint32_t list, uint32_t actorWorld) {
  auto* p = new cPortal();
  const float mid = kPassageFloor + kPassageDoorHeight * 0.5f;
  p->st_BoxMin = {kPassageX - kPassageDoorHalf, kPassageDoorY - 1.0f, kPassageFloor};
  p->st_BoxMax = {kPassageX + kPassageDoorHalf, kPassageDoorY + 1.0f, kPassageFloor + kPassageDoorHeight};
  p->st_PlanePoint = {kPassageX, kPassageDoorY, mid};
  p->st_PlaneNormal = {0.0f, facing, 0.0f};
  p->st_PrefetchCenter = {kPassageX, kPassageDoorY, mid};
  p->f_PrefetchRange = kPassagePrefetch * kPassagePrefetch;
  MATH_SetIdentityMatrix(&p->st_BoxMatrix);
  p->dpst_Notified =
      static_cast<OBJ_tdst_GameObject_**>(_MEM_p_Alloc(sizeof(OBJ_tdst_GameObject_*), "passage portal"));
  if (p->dpst_Notified != nullptr) {
    p->dpst_Notified[0] = owner;
    p->ul_NbNotified = 1;
  }
  p->pst_Owner = owner;
  p->ul_TargetWOL = list;
  p->ul_ActorWorldKey = actorWorld;
  return p;
}

// Takes a portal out of play and puts its owner back in its world.
void DropPortal(cPortal*& portal, WOR_tdst_World_* home) {
  if (portal == nullptr) return;
  OBJ_tdst_GameObject_* owner = portal->pst_Owner;
  portal->MoveToWorld(nullptr);
  OBJ_SetWorldOfObject(owner, home);
  DynamicLoading::Manager::ResetCurrentPortal();
  delete portal;
  portal = nullptr;
}

void Enter() {
  Passage& g = g_passage;
  g.cameFrom = AI_EvalFunc_WORGetCurrentWOLKey_C();
  g.objectsBefore = ObjectCount();
  g.actor = AI_gpst_MainActors[0];
  AI_gpst_MainActors[0] = g.guide;
  // The guide goes from world to world: it plays in the universe's own world.
  AI_EvalFunc_OBJ_AssignToSuperWorld_C(g.guide);
  g.home = g.lintel->pst_World;
  g.portal = MakePortal(g.lintel, -1.0f, kPassageWorldListKey, kPassageWorldKey);
  // Put in play where the guide walks.
  g.portal->MoveToWorld(g.guide->pst_World);
  g.listed = g.lintel->pst_World != g.home;
  OSReport("demo: the doorway's portal %s the guide's world; the far room's list %08x lies behind it\n",
           g.lintel->pst_World == g.guide->pst_World ? "is in" : "is missing from", g.portal->ul_TargetWOL);
}

OBJ_tdst_GameObject_* FindLamp() {
  return DEMO_pst_FindObject(g_passage.world, [](OBJ_tdst_GameObject_* o, uint32_t id) {
    return (id & OBJ_IdFlag_Light) != 0 && o->pst_GlobalMatrix != nullptr &&
           std::fabs(o->pst_GlobalMatrix->T.x - kPassageLampX) < 0.01f &&
           std::fabs(o->pst_GlobalMatrix->T.y - kPassageLampY) < 0.01f;
  });
}

// The lamp's volume, loaded as a small box, becomes a sphere and then the sphere its light reaches, so
// that the view's culling keeps the lamp as long as its light can touch what the view sees.
void FitLamp() {
  OBJ_tdst_GameObject_* lamp = g_passage.lamp;
  if (lamp == nullptr || lamp->pst_BV == nullptr) return;
  const bool box = OBJ_BV_IsAABBox(lamp->pst_BV);
  OBJ_ComputeBV(lamp, 0, OBJ_BV_Sphere);
  const float around = OBJ_f_BV_GetRadius(lamp->pst_BV);
  OBJ_ComputeBV(lamp, 0, OBJ_BV_Sphere);
  // Fitted to its light: nothing recomputes them from the lamp's shape from now on.
  OBJ_SetControlFlag(lamp, OBJ_CtlFlag_LockBV);
  OSReport("demo: the lamp's bounds go from %s to a sphere of radius %.2f, then to its light's reach, %.2f\n",
           box ? "a box" : "another volume", static_cast<double>(around),
           static_cast<double>(OBJ_BV_IsSphere(lamp->pst_BV) ? OBJ_f_BV_GetRadius(lamp->pst_BV) : 0.0f));
}

void Passed() {
  Passage& g = g_passage;
  g.passedAt = g.frame;
  g.passY = g.guide->pst_GlobalMatrix->T.y;
  g.statue = DEMO_pst_FindVisibleAt(g.world, kPassageX, kPassageStatueY, kPassageFloor);
  g.lamp = FindLamp();
  const bool moved = g.guide->pst_World != g.world && g.guide->pst_World != g.home;
  OSReport(
      "demo: the guide goes through the doorway on the room's frame %d: the far room streams in (the world "
      "holds %u objects, %u before), its statue %s, its lamp %s; the guide %s\n",
      g.frame, ObjectCount(), g.objectsBefore, g.statue != nullptr ? "stands there" : "is missing",
      g.lamp != nullptr ? "hangs beside it" : "is missing",
      moved ? "now belongs to the far room's world" : "stays where it was");
  FitLamp();
}

// The statue rises, the guide turns to it and sways.
void FarRoom(int32_t since) {
  Passage& g = g_passage;
  if (g.statue != nullptr && since <= kRiseFrames) {
    const float t = static_cast<float>(since) / kRiseFrames;
    AI_EvalFunc_OBJ_ZoomSet_C(g.statue, kStatueLow + (1.0f - kStatueLow) * t);
    if (since == kRiseFrames && g.statue->pst_BV != nullptr && !g.risen) {
      g.risen = true;
      OSReport(
          "demo: the statue has risen to its full height; its bounds reach %.2f above its foot; the lamp's "
          "bounds stay %s\n",
          static_cast<double>(OBJ_pst_BV_GetGMax(g.statue->pst_BV)->z),
          g.lamp != nullptr && OBJ_b_TestControlFlag(g.lamp, OBJ_CtlFlag_LockBV) != 0 ? "locked" : "free");
    }
  }
  if (g.statue == nullptr || g.statue->pst_GlobalMatrix == nullptr) return;
  const MATH_tdst_Vector_& from = g.guide->pst_GlobalMatrix->T;
  const MATH_tdst_Vector_& to = g.statue->pst_GlobalMatrix->T;
  const MATH_tdst_Vector_ sight = {to.x - from.x, to.y - from.y, 0.0f};
  AI_EvalFunc_OBJ_SightSet_C(g.guide, &sight);
  const float a = kSway * std::sin(6.2831853f * static_cast<float>(since) / kSwayFrames);
  const MATH_tdst_Vector_ banking = {std::sin(a), 0.0f, std::cos(a)};
  AI_EvalFunc_OBJ_BankingSet_C(g.guide, &banking);
  if (!g.turned && since == kSwayFrames / 4) {
    g.turned = true;
    // The lantern swells as it faces the statue.
    AI_EvalFunc_OBJ_ZoomSet_C(g.guide, kLanternSwell);
    MATH_tdst_Vector_ horizon{};
    AI_EvalFunc_OBJ_HorizonGet_C(g.guide, &horizon);
    OSReport(
        "demo: the guide faces the statue, swaying (its horizon %.2f %.2f %.2f); its lantern swells %.2f "
        "times\n",
        static_cast<double>(horizon.x), static_cast<double>(horizon.y), static_cast<double>(horizon.z),
        static_cast<double>(MATH_GetMaxScale(g.guide->pst_GlobalMatrix)));
  }
}

// Once the statue has risen, the guide heads back to the corridor through a portal of the far room's own,
// which switches the universe back to the gallery's list.
void TurnBack() {
  Passage& g = g_passage;
  BFManager* m = BFManager::GetInstance();
  const uint32_t home =
      m != nullptr ? m->SearchKeyFromAddress(reinterpret_cast<uintptr_t>(g.home)) : 0xFFFFFFFFu;
  g.back = MakePortal(g.lead, 1.0f, g.cameFrom, home);
  g.back->MoveToWorld(g.guide->pst_World);
  OSReport("demo: the guide turns back to the doorway; the way back %s the far room's world\n",
           g.lead->pst_World == g.guide->pst_World ? "is in" : "is missing from");
}

void StepBack(int32_t steps) {
  Passage& g = g_passage;
  const MATH_tdst_Vector_ at = {kPassageX, g.passY + kBackStep * static_cast<float>(steps),
                                kPassageFloor + kPassageGuideZ};
  AI_EvalFunc_OBJSetPos_C(g.lead, &at);
  AI_EvalFunc_OBJ_RejoinAndOrient_C(g.guide, g.lead);
  // Passing the way back puts the lead back in the corridor's world.
  if (g.back == nullptr || g.lead->pst_World != g.home) return;
  g.backAt = g.frame;
  // The doorway has done its work: its portal leaves play, so that standing by it loads nothing more.
  DropPortal(g.portal, g.home);
  const bool rests = g.statue != nullptr && (g.statue->ul_StatusAndControlFlags & OBJ_CtlFlag_Process) == 0;
  OSReport(
      "demo: the guide steps back through the doorway on the room's frame %d: the far room stops playing "
      "behind "
      "it (its statue %s); the guide %s\n",
      g.frame, rests ? "rests" : "still plays",
      g.guide->pst_World == g.home ? "belongs to the corridor's world again" : "is lost");
}

}  // namespace

void OpenGalleryWorld(WOR_tdst_World_* world) {
  g_passage = Passage();
  g_passage.world = world;
  g_passage.guide = DEMO_pst_FindVisibleAt(world, kPassageX, kPassageGuideY, kPassageFloor + kPassageGuideZ);
  g_passage.lead = DEMO_pst_FindObject(world, [](OBJ_tdst_GameObject_* o, uint32_t id) {
    if ((id & OBJ_IdFlag_Visual) != 0 || o->pst_GlobalMatrix == nullptr) return false;
    const MATH_tdst_Vector_& at = o->pst_GlobalMatrix->T;
    return std::fabs(at.x - kPassageX) < 0.01f && std::fabs(at.y - kPassageGuideY) < 0.01f &&
           std::fabs(at.z - kPassageFloor - kPassageGuideZ) < 0.01f;
  });
  g_passage.lintel =
      DEMO_pst_FindVisibleAt(world, kPassageX, kPassageDoorY, kPassageFloor + kPassageDoorHeight);
}

bool GalleryWorldFrame(int32_t galleryFrame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView) {
  Passage& g = g_passage;
  if (g.world == nullptr || view == nullptr || g.guide == nullptr || g.lead == nullptr || g.lintel == nullptr)
    return false;
  if (g.pressed < 0) {
    if (galleryFrame == 0 || AI_EvalFunc_IoButtonJustPressed_C(0, INO_e_Button2) == 0) return false;
    g.pressed = galleryFrame;
    Cover();
    OSReport("demo: the view walks on to the passage\n");
  }
  if (g.frame < 0) {
    if (galleryFrame - g.pressed < kMoveFrames) return false;
    g.frame = 0;
    Enter();
  }
  const float walked = std::fmin(static_cast<float>(g.frame) / kPassageWalkFrames, 1.0f);
  MATH_tdst_Matrix_ at = stageView;
  at.T = {stageView.T.x + kPassageX, stageView.T.y + (kPassageViewTo - stageView.T.y) * walked,
          stageView.T.z};
  WOR_View_SetViewPoint(view, &at, nullptr, 0, 1);
  if (g.passedAt < 0) {
    const MATH_tdst_Vector_ guide = {kPassageX, at.T.y - kPassageGuideAhead, kPassageFloor + kPassageGuideZ};
    // The lead walks; the guide follows it as it goes (a step, not a jump: the portal keeps watching it).
    AI_EvalFunc_OBJSetPos_C(g.lead, &guide);
    AI_EvalFunc_OBJ_RejoinAndOrient_C(g.guide, g.lead);
    if (!g.nearing && DynamicLoading::Manager::GetInstance() != nullptr &&
        DynamicLoading::Manager::GetInstance()->pst_CurrentPortal == g.portal) {
      g.nearing = true;
      OSReport("demo: the guide nears the doorway on the room's frame %d: the far room starts loading\n",
               g.frame);
    }
    // Passing the portal puts it back in the corridor's world.
    if (g.listed && g.lintel->pst_World == g.home) Passed();
  } else if (g.backAt < 0) {
    const int32_t since = g.frame - g.passedAt;
    if (since <= kRiseFrames) FarRoom(since);
    if (since == kRiseFrames) TurnBack();
    if (since > kRiseFrames) StepBack(since - kRiseFrames);
  }
  ++g.frame;
  return true;
}

void CloseGalleryWorld() {
  Passage& g = g_passage;
  if (g.world == nullptr) return;
  DropPortal(g.portal, g.home);
  DropPortal(g.back, g.home);
  if (g.frame >= 0) {
    // The guide comes home to the corridor's world, where it stood.
    OBJ_SetWorldOfObject(g.guide, g.lintel);
    AI_EvalFunc_OBJReinit_C(g.guide, 0);
    AI_EvalFunc_OBJReinit_C(g.lead, 0);
    AI_gpst_MainActors[0] = g.actor;
    // The universe still plays the far room's list unless the gallery's closing has switched it since
    // (the passage's switch leaves the list last asked for as it was): the gallery's own list comes back.
    const uint32_t objects = ObjectCount();
    if (g.passedAt >= 0 && AI_EvalFunc_WORGetCurrentWOLKey_C() == g.cameFrom)
      AI_EvalFunc_WORLoadList_C(g.cameFrom);
    const bool gone = DEMO_pst_FindVisibleAt(g.world, kPassageX, kPassageStatueY, kPassageFloor) == nullptr;
    OSReport(
        "demo: the view leaves the passage after %d frames: the world holds %u objects, %u before; the far "
        "room %s\n",
        g.frame, ObjectCount(), objects, gone ? "is unloaded" : "stays");
  }
  g_passage = Passage();
}

}  // namespace demo
