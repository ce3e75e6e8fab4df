// The workshop's bench, where the view steps after the workshop's first bay: the scripts lead the snake's
// head round its ring, turn the dial's hand a little each frame and start the puffs of the bellows and of
// the snake's head; the bellows breathe by their morph, the snake's links follow the head, the twin hand
// pastes the dial's turn, the card turns to face the view and the vane points away from the head. The
// scripts say in the log what they see of each.
#include "demo/scripts/GalleryModsBench.h"

#include <cmath>
#include <cstdint>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoMods.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_CharacterFX.h"
#include "engine/modifiers/MDFmodifier_CharacterFxRef.h"
#include "engine/modifiers/MDFmodifier_Morphing.h"
#include "engine/objects/OBJstruct.h"
#include "engine/script/AIfunctions_cfx.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/shell/WORinit.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kBenchX = kModsX + kModsBenchX;
constexpr float kLinkZ = kModsFloor + 0.14f;

struct Bench {
  OBJ_tdst_GameObject_* bellows = nullptr;
  OBJ_tdst_GameObject_* head = nullptr;
  OBJ_tdst_GameObject_* tail = nullptr;
  OBJ_tdst_GameObject_* hand = nullptr;
  OBJ_tdst_GameObject_* twin = nullptr;
  OBJ_tdst_GameObject_* card = nullptr;
  OBJ_tdst_GameObject_* flower = nullptr;
  bool shy = false, triggered = false, puffed = false, gone = false;
  int32_t puffFrame = -1;
  bool headPuffed = false;
  bool risen = false, fallen = false, followed = false, lying = false, pasted = false, faced = false;
  float lowest = 1e9f;
};

Bench g_bench;

// Where the snake's head stands on a frame of the bench: round its ring anticlockwise seen from above,
// from its start on the ring's side towards the view's left (+x).
MATH_tdst_Vector_ HeadAt(int32_t frame) {
  const float a = 2.0f * kPi * static_cast<float>(frame) / kModsSnakeFrames;
  return {kBenchX + kModsSnakeX + kModsSnakeRing * std::cos(a), kModsSnakeY + kModsSnakeRing * std::sin(a),
          kLinkZ};
}

float Distance(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

void WatchBellows() {
  MDF_Morphing* morph = g_bench.bellows != nullptr ? MDF_Morphing::Get(g_bench.bellows) : nullptr;
  if (morph == nullptr || morph->st_Morph.pst_Channels == nullptr || morph->st_Morph.ul_NbChannels < 2)
    return;
  const float lid = morph->st_Morph.pst_Channels[0].f_Value, top = morph->st_Morph.pst_Channels[1].f_Value;
  if (!g_bench.risen && lid > 0.99f && top > 0.99f) {
    g_bench.risen = true;
    OSReport("demo: the bellows breathe in, their lid up and drawn in\n");
  }
  if (g_bench.risen && !g_bench.fallen && lid < 0.1f && top < 0.1f) {
    g_bench.fallen = true;
    OSReport("demo: the bellows breathe out, their lid down\n");
  }
}

// The puff rises from the bellows as they breathe out, and is gone after its life.
void Puff(int32_t frame) {
  if (g_bench.bellows == nullptr) return;
  const auto* fx =
      static_cast<const MDF_CharacterFX*>(MDF_pst_GetByType(g_bench.bellows, MDF_Cul_Type_CharacterFX, 1, 0));
  if (g_bench.fallen && !g_bench.triggered) {
    g_bench.triggered = true;
    AI_EvalFunc_CFX_GroupTrigger_C(g_bench.bellows, kModsPuffGroup);
  }
  if (fx == nullptr) return;
  if (g_bench.triggered && !g_bench.puffed && fx->l_NbInstances > 0) {
    g_bench.puffed = true;
    OSReport("demo: the bellows puff as they breathe out (%d in the air)\n", fx->l_NbInstances);
  } else if (g_bench.puffed && !g_bench.gone && fx->l_NbInstances == 0) {
    g_bench.gone = true;
    OSReport("demo: the puff is gone after %d frames\n", frame - g_bench.puffFrame);
  }
  if (g_bench.puffed && g_bench.puffFrame < 0) g_bench.puffFrame = frame;
}

// A quarter of the way round, the snake's head puffs with the effects it borrows from the bellows, the
// puff following it.
void HeadPuff(int32_t frame) {
  if (g_bench.head == nullptr || g_bench.headPuffed) return;
  if (frame == kModsSnakeFrames / 4) AI_EvalFunc_CFX_GroupTrigger_C(g_bench.head, kModsPuffGroup);
  const auto* ref = static_cast<const MDF_CharacterFXRef*>(
      MDF_pst_GetByType(g_bench.head, MDF_Cul_Type_CharacterFXRef, 1, 0));
  if (frame > kModsSnakeFrames / 4 && ref != nullptr && ref->pst_Referenced != nullptr &&
      ref->pst_Referenced->l_NbInstances > 0) {
    g_bench.headPuffed = true;
    OSReport("demo: the snake's head puffs with the bellows' effects lent to it (%d in the air)\n",
             ref->pst_Referenced->l_NbInstances);
  }
}

void WatchSnake(int32_t frame) {
  if (g_bench.head == nullptr || g_bench.tail == nullptr) return;
  const MATH_tdst_Vector_& tail = g_bench.tail->pst_GlobalMatrix->T;
  // Once the head has set off, the tail droops as far as its mat lets it.
  if (frame >= kModsSnakeFrames / 8) g_bench.lowest = std::fmin(g_bench.lowest, tail.z);
  if (!g_bench.lying && frame == kModsSnakeFrames / 2) {
    g_bench.lying = true;
    OSReport("demo: the snake's tail lies on its mat, %.2f over the floor at its lowest\n",
             static_cast<double>(g_bench.lowest - kModsFloor));
  }
  // A quarter of the way round, the tail has left its start and trails behind the head, its links at
  // their lengths.
  const MATH_tdst_Vector_ start = HeadAt(0);
  const float span = Distance(tail, g_bench.head->pst_GlobalMatrix->T);
  if (!g_bench.followed && frame >= kModsSnakeFrames / 4 &&
      Distance(tail, {start.x, start.y - kModsSnakeLink * kModsSnakeLinks, kLinkZ}) > 0.5f &&
      span < kModsSnakeLink * kModsSnakeLinks + 0.01f) {
    g_bench.followed = true;
    OSReport("demo: the snake's body follows its head round the ring (%.2f from head to tail)\n",
             static_cast<double>(span));
  }
}

// The vane (its J) points from the snake's head through the vane's post.
void WatchFlower(int32_t frame) {
  if (g_bench.flower == nullptr || g_bench.head == nullptr || g_bench.shy || frame < 30) return;
  const MATH_tdst_Matrix_* m = g_bench.flower->pst_GlobalMatrix;
  const MATH_tdst_Vector_& head = g_bench.head->pst_GlobalMatrix->T;
  const MATH_tdst_Vector_ d{m->T.x - head.x, m->T.y - head.y, m->T.z - head.z};
  const float away =
      (m->J.x * d.x + m->J.y * d.y + m->J.z * d.z) / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (away > 0.999f) {
    g_bench.shy = true;
    OSReport("demo: the vane points away from the snake's head (%.2f)\n", static_cast<double>(away));
  }
}

void WatchDial() {
  if (g_bench.hand == nullptr || g_bench.twin == nullptr) return;
  const MATH_tdst_Matrix_* h = g_bench.hand->pst_GlobalMatrix;
  const MATH_tdst_Matrix_* t = g_bench.twin->pst_GlobalMatrix;
  const float turned = std::atan2(h->K.x, h->K.z);
  const float off = std::fabs(h->K.x - t->K.x) + std::fabs(h->K.z - t->K.z) + std::fabs(h->I.x - t->I.x);
  if (!g_bench.pasted && std::fabs(turned) > 1.0f && off < 1e-4f) {
    g_bench.pasted = true;
    OSReport("demo: the dial's twin turns with its hand (%.2f)\n", static_cast<double>(turned));
  }
}

// The card faces the view when its face (its J) lies along the view's look, seen from above.
void WatchCard(const MATH_tdst_Matrix_& view) {
  if (g_bench.card == nullptr || g_bench.faced) return;
  const MATH_tdst_Matrix_* m = g_bench.card->pst_GlobalMatrix;
  const float dx = m->T.x - view.T.x, dy = m->T.y - view.T.y;
  const float along = std::fabs(m->J.x * dx + m->J.y * dy) / std::sqrt(dx * dx + dy * dy);
  if (along > 0.99f) {
    g_bench.faced = true;
    OSReport("demo: the card turns to face the view (%.2f)\n", static_cast<double>(along));
  }
}

}  // namespace

void OpenModsBench(WOR_tdst_World_* world) {
  g_bench = Bench();
  g_bench.bellows = DEMO_pst_FindVisibleAt(world, kBenchX + kModsBellowsX, kModsBellowsY, kModsFloor);
  const MATH_tdst_Vector_ head = HeadAt(0);
  g_bench.head = DEMO_pst_FindVisibleAt(world, head.x, head.y, head.z);
  g_bench.tail = DEMO_pst_FindVisibleAt(world, head.x, head.y - kModsSnakeLink * kModsSnakeLinks, head.z);
  g_bench.hand = DEMO_pst_FindVisibleAt(world, kBenchX + kModsDialX, kModsDialY, kModsDialZ);
  g_bench.twin = DEMO_pst_FindVisibleAt(world, kBenchX + kModsTwinX, kModsDialY, kModsDialZ);
  g_bench.card = DEMO_pst_FindVisibleAt(world, kBenchX + kModsCardX, kModsCardY, kModsCardZ);
  g_bench.flower = DEMO_pst_FindVisibleAt(world, kBenchX + kModsFlowerX, kModsFlowerY, kModsFlowerZ);
  OSReport("demo: the view steps to the workshop's bench\n");
}

void ModsBenchFrame(int32_t frame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView) {
  MATH_tdst_Matrix_ at = stageView;
  at.T = {stageView.T.x + kBenchX, stageView.T.y, stageView.T.z};
  WOR_View_SetViewPoint(view, &at, nullptr, 0, 1);
  if (g_bench.head != nullptr) {
    const MATH_tdst_Vector_ head = HeadAt(frame);
    AI_EvalFunc_OBJSetPos_C(g_bench.head, &head);
  }
  // The twin pastes the hand's turn as the frame is drawn: it is seen before the hand turns on.
  WatchDial();
  if (g_bench.hand != nullptr) AI_EvalFunc_OBJRotateGlobalY_C(g_bench.hand, kModsDialStep);
  WatchBellows();
  Puff(frame);
  WatchSnake(frame);
  HeadPuff(frame);
  WatchFlower(frame);
  WatchCard(at);
}

void CloseModsBench() {
  if (g_bench.bellows != nullptr) AI_EvalFunc_CFX_GroupStopAll_C(g_bench.bellows);
  if (g_bench.head != nullptr) AI_EvalFunc_CFX_GroupStopAll_C(g_bench.head);
  if (g_bench.head != nullptr) {
    const MATH_tdst_Vector_ home = HeadAt(0);
    AI_EvalFunc_OBJSetPos_C(g_bench.head, &home);
  }
  g_bench = Bench();
}

}  // namespace demo
