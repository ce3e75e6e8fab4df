// The gallery's workshop, where the cross's down takes the view from the gallery: the view stands before
// the workshop's rail, and the trolley runs to and fro along it, slowing to a stop at each end. The chain of
// beads hanging from it trails behind as it runs and swings on past it as it stops; the collar behind the
// middle bead leans halfway between the beads above and below it; the lamp on its spring sways. Beside
// them the puppet starts to wave, its head turning after its arm and the rope at its other hand swinging.
// The scripts say in the log what they see of the chain, the lamp and the puppet. After kModsBenchFrame
// frames the view steps on to the workshop's bench (GalleryModsBench.cpp).
#include <cmath>
#include <cstdint>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoMods.h"
#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/GalleryModsBench.h"
#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/base/INO.h"
#include "engine/base/TAB.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_Spring.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions_anim.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/shell/WORinit.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr float kPi = 3.14159265f;

struct Workshop {
  WOR_tdst_World_* world = nullptr;
  OBJ_tdst_GameObject_* trolley = nullptr;
  OBJ_tdst_GameObject_* beads[3] = {};
  OBJ_tdst_GameObject_* lamp = nullptr;
  OBJ_tdst_GameObject_* puppet = nullptr;
  int32_t frame = -1;  // the workshop's own frame, from the press on
  float lastX = 0.0f;
  bool trailed = false, swung = false, swayed = false, waved = false, looked = false, roped = false;
  bool eased = false, rested = false;
  float knotFrom = 0.0f, knotTo = 0.0f;
};

Workshop g_workshop;

MDF_Lazy* LazyOf(OBJ_tdst_GameObject_* o) {
  return o == nullptr ? nullptr : static_cast<MDF_Lazy*>(MDF_pst_GetByType(o, MDF_Cul_Type_Lazy, 1, 0));
}

// Where the trolley stands on a frame: a smooth run from the middle to kModsRun on the view's left, back
// through the middle to the right and back again.
float TrolleyX(int32_t frame) {
  const float phase = 2.0f * kPi * static_cast<float>(frame % kModsRunFrames) / kModsRunFrames;
  return kModsX + kModsRun * std::sin(phase);
}

// What the chain and the lamp do, said once each: the bottom bead's lagging place behind the trolley while
// it runs, and on past it as it stops; the lamp away from where its spring holds it at rest.
void Watch(float trolleyX) {
  const float speed = trolleyX - g_workshop.lastX;
  g_workshop.lastX = trolleyX;
  const MDF_Lazy* bottom = LazyOf(g_workshop.beads[2]);
  if (bottom != nullptr) {
    const float lag = trolleyX + kModsChainX - bottom->st_LazyMatrix.T.x;
    if (!g_workshop.trailed && std::fabs(speed) > 0.04f && lag * speed > 0.0f && std::fabs(lag) > 0.25f) {
      g_workshop.trailed = true;
      OSReport("demo: the workshop's chain trails behind its trolley (%.2f behind)\n",
               static_cast<double>(std::fabs(lag)));
    }
    if (!g_workshop.swung && g_workshop.trailed && std::fabs(speed) < 0.01f && std::fabs(lag) > 0.1f) {
      g_workshop.swung = true;
      OSReport("demo: the chain swings on as the trolley stops (%.2f out)\n",
               static_cast<double>(std::fabs(lag)));
    }
  }
  const auto* spring =
      g_workshop.lamp == nullptr
          ? nullptr
          : static_cast<const MDF_Spring*>(MDF_pst_GetByType(g_workshop.lamp, MDF_Cul_Type_Spring, 1, 0));
  if (!g_workshop.swayed && spring != nullptr && g_workshop.lamp->pst_Base != nullptr &&
      g_workshop.lamp->pst_Base->pst_Hierarchy != nullptr) {
    const MATH_tdst_Vector_& at = g_workshop.lamp->pst_Base->pst_Hierarchy->st_LocalMatrix.T;
    const float away = std::fabs(at.x - spring->st_Rest.x);
    if (away > 0.1f) {
      g_workshop.swayed = true;
      OSReport("demo: the lamp sways on its spring (%.2f from its rest)\n", static_cast<double>(away));
    }
  }
}

// The puppet's bone of an index, null past its skeleton.
OBJ_tdst_GameObject_* Bone(uint32_t index) {
  const ANI_st_GameObjectAnim_* a =
      g_workshop.puppet != nullptr ? ANI_pst_GetPart(g_workshop.puppet) : nullptr;
  if (a == nullptr || a->pst_Skeleton == nullptr || a->pst_Skeleton->pst_AllObjects == nullptr)
    return nullptr;
  const TAB_tdst_PFtable_* t = a->pst_Skeleton->pst_AllObjects;
  if (t->base == nullptr || t->base + index >= t->next || TAB_b_IsAHole(t->base[index].p)) return nullptr;
  return static_cast<OBJ_tdst_GameObject_*>(t->base[index].p);
}

// The angle of a bone's Z axis from the upright, in the puppet's plane (positive toward +x).
float Lean(const OBJ_tdst_GameObject_* bone) {
  const MATH_tdst_Matrix_* m = bone->pst_GlobalMatrix;
  return std::atan2(m->K.x, m->K.z);
}

// What the puppet does, said once each: its arm waves out, its head turns after it (a share of the arm's
// lean), and the rope's bottom knot swings from side to side.
void WatchPuppet() {
  OBJ_tdst_GameObject_* arm = Bone(1);
  OBJ_tdst_GameObject_* head = Bone(3);
  OBJ_tdst_GameObject_* knot = Bone(6);
  if (arm == nullptr || head == nullptr || knot == nullptr) return;
  const float armLean = Lean(arm), headLean = Lean(head);
  if (!g_workshop.waved && std::fabs(armLean) > 0.8f * kModsArmOut) {
    g_workshop.waved = true;
    OSReport("demo: the puppet waves its arm out (%.2f)\n", static_cast<double>(std::fabs(armLean)));
  }
  if (!g_workshop.looked && std::fabs(armLean) > 0.5f &&
      std::fabs(headLean - kModsHeadShare * armLean) < 0.05f * std::fabs(armLean)) {
    g_workshop.looked = true;
    OSReport("demo: the puppet's head turns after its arm (%.2f of its lean)\n",
             static_cast<double>(headLean / armLean));
  }
  const ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(g_workshop.puppet);
  if (!g_workshop.eased && g_workshop.frame > kModsWaveFrames && part != nullptr &&
      (part->uc_AnimUsed & ANI_C_Layer_Blend) != 0) {
    g_workshop.eased = true;
    OSReport("demo: the puppet eases its arms down from its wave\n");
  }
  if (!g_workshop.rested && g_workshop.eased && part != nullptr &&
      (part->uc_AnimUsed & ANI_C_Layer_Blend) == 0 && std::fabs(armLean) < 2.0f * kModsArmIn) {
    g_workshop.rested = true;
    OSReport("demo: the puppet rests its arms at its sides (%.2f)\n",
             static_cast<double>(std::fabs(armLean)));
  }
  const float x = knot->pst_GlobalMatrix->T.x - kModsPuppetX;
  if (g_workshop.frame < 10) g_workshop.knotFrom = g_workshop.knotTo = x;
  g_workshop.knotFrom = std::fmin(g_workshop.knotFrom, x);
  g_workshop.knotTo = std::fmax(g_workshop.knotTo, x);
  if (!g_workshop.roped && g_workshop.knotTo - g_workshop.knotFrom > 0.3f) {
    g_workshop.roped = true;
    OSReport("demo: the rope swings from the puppet's hand (%.2f across)\n",
             static_cast<double>(g_workshop.knotTo - g_workshop.knotFrom));
  }
}

}  // namespace

void OpenGalleryMods(WOR_tdst_World_* world) {
  g_workshop = Workshop();
  g_workshop.world = world;
  g_workshop.trolley = DEMO_pst_FindVisibleAt(world, kModsX, kModsRailY, kModsRailZ);
  for (int32_t i = 0; i < 3; ++i)
    g_workshop.beads[i] = DEMO_pst_FindVisibleAt(world, kModsX + kModsChainX, kModsRailY,
                                                 kModsRailZ - kModsLink * static_cast<float>(i + 1));
  g_workshop.lamp =
      DEMO_pst_FindVisibleAt(world, kModsX + kModsLampX, kModsRailY, kModsRailZ - kModsLampDrop);
}

bool GalleryModsFrame(int32_t galleryFrame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView) {
  if (g_workshop.world == nullptr || view == nullptr || g_workshop.trolley == nullptr) return false;
  if (g_workshop.frame < 0) {
    if (galleryFrame == 0 || AI_EvalFunc_IoButtonJustPressed_C(0, INO_e_PadDown) == 0) return false;
    g_workshop.frame = 0;
    g_workshop.lastX = kModsX;
    // The puppet starts its wave.
    g_workshop.puppet = DEMO_pst_FindObject(g_workshop.world, [](OBJ_tdst_GameObject_* o, uint32_t id) {
      return (id & OBJ_IdFlag_Anim) != 0 && o->pst_GlobalMatrix != nullptr &&
             std::fabs(o->pst_GlobalMatrix->T.x - kModsPuppetX) < 0.01f &&
             std::fabs(o->pst_GlobalMatrix->T.y - kModsPuppetY) < 0.01f;
    });
    if (g_workshop.puppet != nullptr) AI_EvalFunc_ACTActionSet_C(g_workshop.puppet, 0);
    OSReport("demo: the view steps into the workshop\n");
  }
  if (g_workshop.frame >= kModsBenchFrame) {
    if (g_workshop.frame == kModsBenchFrame) OpenModsBench(g_workshop.world);
    ModsBenchFrame(g_workshop.frame - kModsBenchFrame, view, stageView);
    ++g_workshop.frame;
    return true;
  }
  MATH_tdst_Matrix_ at = stageView;
  at.T = {stageView.T.x + kModsX, stageView.T.y, stageView.T.z};
  WOR_View_SetViewPoint(view, &at, nullptr, 0, 1);
  const float x = TrolleyX(g_workshop.frame);
  const MATH_tdst_Vector_ trolley = {x, kModsRailY, kModsRailZ};
  AI_EvalFunc_OBJSetPos_C(g_workshop.trolley, &trolley);
  Watch(x);
  if (g_workshop.frame == kModsWaveFrames && g_workshop.puppet != nullptr)
    AI_EvalFunc_ACTActionSet_C(g_workshop.puppet, 1);
  WatchPuppet();
  ++g_workshop.frame;
  return true;
}

void CloseGalleryMods() {
  if (g_workshop.world == nullptr) return;
  if (g_workshop.trolley != nullptr) {
    const MATH_tdst_Vector_ home = {kModsX, kModsRailY, kModsRailZ};
    AI_EvalFunc_OBJSetPos_C(g_workshop.trolley, &home);
  }
  if (g_workshop.frame > kModsBenchFrame) CloseModsBench();
  if (g_workshop.frame >= 0)
    OSReport("demo: the view leaves the workshop after %d frames\n", g_workshop.frame);
  g_workshop = Workshop();
}

}  // namespace demo
