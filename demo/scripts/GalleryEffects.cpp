// The gallery's clock room, where the remote's 1 button takes the view from the gallery: the screen goes
// black for a moment as the view moves on, a brass frame closes about the screen with the room's clock, a
// gauge on the right that empties as the view walks towards the back wall, and the room plays with time.
// First the screen rewinds (its picture pinched and swirled, the sliding screen trailed by an echo of itself
// where it stood a moment ago), then it slows down (a motion blur under a grey veil), then it hastens (a
// zoom blur under a red veil, speed lines streaming past the view, a zoom pulse and a flash), and as the
// clock runs out a last pinch ticks. All along, a fountain throws its spray across the basin on the right,
// and the lamp on the back wall shines with its flare, which fades each time the sliding screen passes in
// front of the lamp and shines again once it has passed. The scripts say in the log what the screen's time
// effects, the flare and the spray do.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "demo/scripts/DemoEffects.h"
#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoGauges.h"
#include "demo/scripts/DemoHall.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/base/INO.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_material.h"
#include "engine/script/AIfunctions_particle.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/shell/WORinit.h"
#include "graphics/display/GDIafterfx.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GFXBars.h"
#include "graphics/effects/GFXFlare.h"
#include "graphics/effects/GFXVMREffects.h"
#include "graphics/effects/GFXline.h"
#include "graphics/effects/GFXspeed.h"
#include "graphics/effects/GFXwater.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr int8_t kFlareType = 4, kSpeedType = 8, kWaterType = 10, kFadeType = 11, kEchoType = 17,
                 kBarType = 23, kTimeType = 26;
constexpr int32_t kDrawnBit = 0;
// The cover's delay and colour.
constexpr int32_t kFadeDelay = 11000, kFadeFirst = 11100;
// The flare's size, fade time and colour.
constexpr int32_t kFlareSize = 4000, kFlareFade = 4001, kFlareColour = 4102;
// The speed line's point (three from 8000), life and width, and its colour.
constexpr int32_t kSpeedPoint = 8000, kSpeedLife = 8003, kSpeedWidth = 8004, kSpeedColour = 8100;
// The water: its capacity, a new drop, the newest drop's life, sizes and half-width (four from 10000) and
// its colour.
constexpr int32_t kWaterCapacity = 10100, kWaterDrop = 10102, kWaterColour = 10103, kDropLife = 10000;
// The bars' rectangle (four from 23000), fill and two material indices.
constexpr int32_t kBarRect = 23000, kBarFill = 23004, kBarBackground = 23100, kBarForeground = 23101;
// The time effect's request and effect.
constexpr int32_t kTimeRequest = 26100, kTimeEffect = 26101;
// The room's bars and time effects on the screen's sorted list (drawn from the highest number down, after
// the stage's score gauges, which use numbers below 100): the frame, the gauge's strip and the gauge.
constexpr int32_t kFrameId = 300, kStripId = 290, kGaugeId = 280, kTimeId = 270;
// The black screen that covers the move from the gallery, in seconds; the view moves on under it,
// kMoveFrames after the press.
constexpr float kCoverSeconds = 0.5f;
constexpr int32_t kMoveFrames = 12;
// The room's programme, in its own frames: the rewind, the slow motion, the haste with its zoom pulse
// and its flash, and the last tick.
constexpr int32_t kRewindFrom = 30, kRewindTo = 120, kSlowFrom = 160, kSlowTo = 250, kHasteFrom = 290;
constexpr int32_t kZoomPulseAt = 320, kFlashAt = 345, kHasteTo = 380, kTickAt = 425;
// The spray: a drop every kSprayEvery frames, at most kSprayDrops alive.
constexpr int32_t kSprayEvery = 2, kSprayDrops = 48;
// While the screen rewinds, the sliding screen leaves an echo of itself where it stood kEchoLag frames
// before.
constexpr int32_t kEchoLag = 30;
// Speed lines: a ring of them about the view's path, renewed every kSpeedEvery frames while the room
// hastens.
constexpr int32_t kSpeedEvery = 15, kSpeedLines = 8;

struct Room {
  WOR_tdst_World_* world = nullptr;
  OBJ_tdst_GameObject_* lamp = nullptr;
  OBJ_tdst_GameObject_* screen = nullptr;
  OBJ_tdst_GameObject_* basin = nullptr;
  OBJ_tdst_GameObject_* gauges = nullptr;
  OBJ_tdst_GameObject_* frameOwner = nullptr;
  int32_t pressed = -1;  // the gallery frame the 1 button was pressed on
  int32_t frame = -1;    // the room's own frame, from the move on
  int32_t flare = -1, water = -1, echo = -1;
  int32_t speed[kSpeedLines] = {-1, -1, -1, -1, -1, -1, -1, -1};
  uint32_t sprayed = 0;
  bool rewound = false, slowed = false, hastened = false, pulsed = false, flashed = false, ticked = false;
  bool restored = false, shone = false, hidden = false, shoneAgain = false, spray = false, streamed = false;
  bool echoed = false;
};

Room g_room;

GFX_tdst_List_** List() { return &g_room.world->apst_GFXList[0]; }
GFX_tdst_List_** Sorted() { return &g_room.world->apst_GFXList[1]; }

GFX_tdst_List_* Node(GFX_tdst_List_** list, int32_t id) {
  return id < 0 ? nullptr : GFX_pst_FindById(list, static_cast<uint16_t>(id));
}

GRO_tdst_Struct_* Glow() {
  return reinterpret_cast<GRO_tdst_Struct_*>(MAT_ValidateSUBMAT_C(nullptr, kHallGlowMaterial));
}

// An effect of the world's own list, drawn; its id, or -1.
int32_t World(int8_t type, OBJ_tdst_GameObject_* owner) {
  const int32_t id = GFX_i_Add(List(), type, owner);
  if (id >= 0) GFX_FlagSet(*List(), static_cast<uint16_t>(id), kDrawnBit, 1);
  return id;
}

void Cover() {
  const int32_t id = World(kFadeType, nullptr);
  if (id < 0) return;
  GFX_Setf(*List(), static_cast<uint16_t>(id), kFadeDelay, kCoverSeconds);
  GFX_Seti(*List(), static_cast<uint16_t>(id), kFadeFirst, static_cast<int32_t>(0xFF000000u));
}

// A bar of the screen over the rectangle in the gauges' sub-materials (or style) `a` and `b`, drawn.
void Bar(OBJ_tdst_GameObject_* owner, int32_t id, float x, float y, float w, float h, int32_t a, int32_t b) {
  if (AI_EvalFunc_GFXAddSorted_C(owner, kBarType, id) != id) return;
  const float rect[4] = {x, y, w, h};
  for (int32_t k = 0; k < 4; ++k) AI_EvalFunc_GFXSetf_C(nullptr, id, kBarRect + k, rect[k]);
  AI_EvalFunc_GFXSetf_C(nullptr, id, kBarFill, 1.0f);
  AI_EvalFunc_GFXSeti_C(nullptr, id, kBarBackground, a);
  AI_EvalFunc_GFXSeti_C(nullptr, id, kBarForeground, b);
  AI_EvalFunc_GFXFlagSet_C(nullptr, id, kDrawnBit, 1);
}

// The room's brass frame about the screen, a graded strip down the screen's right in the second player's
// panel, and on it the clock's gauge in the second player's filling, full as the view comes in.
void FrameTheRoom() {
  Bar(g_room.frameOwner, kFrameId, 0.0f, 0.0f, 0.98f, 0.96f, 0, GFX_Cl_Bar_Dialog);
  Bar(g_room.gauges, kStripId, 0.88f, 0.2f, 0.05f, 0.6f, kGaugePanelMaterial + 1,
      GFX_Cl_Bar_SpecialBackground);
  Bar(g_room.gauges, kGaugeId, 0.895f, 0.25f, 0.02f, 0.5f, kGaugePanelMaterial + 1, kGaugeFillMaterial + 1);
  OSReport("demo: a frame closes about the clock room, its gauge full\n");
}

// The lamp's flare, in front of the lamp's face, tested against the depth under it each frame.
void HangFlare() {
  if (g_room.lamp == nullptr) return;
  g_room.flare = World(kFlareType, g_room.lamp);
  GFX_tdst_List_* node = Node(List(), g_room.flare);
  if (node == nullptr) return;
  const auto id = static_cast<uint16_t>(g_room.flare);
  node->material = Glow();
  GFX_Setf(*List(), id, kFlareSize, kClockFlareSize);
  GFX_Setf(*List(), id, kFlareFade, kClockFlareFade);
  GFX_Seti(*List(), id, kFlareColour, static_cast<int32_t>(kClockFlareColour));
  auto* f = static_cast<GFX_tdst_Flare_*>(node->data);
  f->st_Pos = {kClockLampX, kClockFlareY, kClockLampZ};
  f->st_LastPos = f->st_Pos;
}

// The fountain's spray: streaks of water flying out from the basin's middle over its water, fading.
void HangSpray() {
  g_room.water = World(kWaterType, g_room.basin);
  GFX_tdst_List_* node = Node(List(), g_room.water);
  if (node == nullptr) return;
  node->material = Glow();
  GFX_Seti(*List(), static_cast<uint16_t>(g_room.water), kWaterCapacity, kSprayDrops);
}

void Spray() {
  GFX_tdst_List_* node = Node(List(), g_room.water);
  if (node == nullptr || g_room.frame % kSprayEvery != 0) return;
  const auto id = static_cast<uint16_t>(g_room.water);
  GFX_Seti(*List(), id, kWaterDrop, 0);
  auto* w = static_cast<GFX_tdst_Water_*>(node->data);
  if (w->ul_Count == 0) return;
  // The drops have no setter for where they start and how they fly: the newest is placed by hand, each
  // in turn a step further round the basin.
  GFX_tdst_WaterDrop_& d = w->dst_Drops[w->ul_Count - 1];
  const float turn = 2.39996f * static_cast<float>(g_room.sprayed++);
  const float speed = 1.2f + 0.4f * std::sin(1.7f * turn);
  d.st_Pos = {kClockBasinX, kClockBasinY, kClockWaterZ};
  d.st_Speed = {speed * std::cos(turn), speed * std::sin(turn), 0.0f};
  const float drop[4] = {0.9f, 0.15f, 0.5f, 0.06f};  // life, start size, end size, half-width
  for (int32_t k = 0; k < 4; ++k) GFX_Setf(*List(), id, kDropLife + k, drop[k]);
  GFX_Seti(*List(), id, kWaterColour, static_cast<int32_t>(0xFFFFE0B0u));
}

// A ring of speed lines about the view's path, a few units ahead of it.
void StreamPast(float viewY, float viewZ) {
  for (int32_t k = 0; k < kSpeedLines; ++k) {
    if (Node(List(), g_room.speed[k]) != nullptr) GFX_Del(List(), static_cast<uint16_t>(g_room.speed[k]));
    g_room.speed[k] = World(kSpeedType, nullptr);
    if (g_room.speed[k] < 0) continue;
    const auto id = static_cast<uint16_t>(g_room.speed[k]);
    const float a = 0.7854f * static_cast<float>(k) + 0.3f;
    const float at[3] = {kClockX + 1.3f * std::cos(a), viewY - 3.0f, viewZ + 0.9f * std::sin(a)};
    for (int32_t c = 0; c < 3; ++c) GFX_Setf(*List(), id, kSpeedPoint + c, at[c]);
    GFX_Setf(*List(), id, kSpeedLife, 0.5f);
    GFX_Setf(*List(), id, kSpeedWidth, 0.03f);
    GFX_Seti(*List(), id, kSpeedColour, static_cast<int32_t>(0xFFFFFFFFu));
    if (GFX_tdst_List_* node = Node(List(), g_room.speed[k])) node->material = Glow();
  }
}

// A time effect of the screen: `effect` sent `request` (a new effect when none runs).
void Time(int32_t effect, int32_t request) {
  if (Node(Sorted(), kTimeId) == nullptr) {
    if (AI_EvalFunc_GFXAddSorted_C(nullptr, kTimeType, kTimeId) != kTimeId) return;
    AI_EvalFunc_GFXFlagSet_C(nullptr, kTimeId, kDrawnBit, 1);
    AI_EvalFunc_GFXSeti_C(nullptr, kTimeId, kTimeEffect, effect);
  }
  AI_EvalFunc_GFXSeti_C(nullptr, kTimeId, kTimeRequest, request);
}

void Programme() {
  switch (g_room.frame) {
    case kRewindFrom:
      Time(GFX_Cl_VMR_Rewind, GFX_Cl_VMRRequest_Start);
      break;
    case kRewindTo:
      Time(GFX_Cl_VMR_Rewind, GFX_Cl_VMRRequest_Stop);
      break;
    case kSlowFrom:
      Time(GFX_Cl_VMR_SlowMotion, GFX_Cl_VMRRequest_Start);
      break;
    case kSlowTo:
      Time(GFX_Cl_VMR_SlowMotion, GFX_Cl_VMRRequest_Stop);
      break;
    case kHasteFrom:
      Time(GFX_Cl_VMR_Haste, GFX_Cl_VMRRequest_Start);
      break;
    case kZoomPulseAt:
      Time(GFX_Cl_VMR_Haste, GFX_Cl_VMRRequest_ZoomPulse);
      break;
    case kFlashAt:
      Time(GFX_Cl_VMR_Haste, GFX_Cl_VMRRequest_Flash);
      break;
    case kHasteTo:
      Time(GFX_Cl_VMR_Haste, GFX_Cl_VMRRequest_Stop);
      break;
    case kTickAt:
      Time(GFX_Cl_VMR_Rewind, GFX_Cl_VMRRequest_Pulse);
      break;
    default:
      break;
  }
}

// Where the sliding screen stands on the room's frame f: between the view and the lamp and back.
MATH_tdst_Vector_ ScreenAt(int32_t f) {
  const float phase = static_cast<float>((f < 0 ? 0 : f) % kClockScreenPeriod) / kClockScreenPeriod;
  const float across = 0.5f - 0.5f * std::cos(6.2831853f * phase);  // 0 .. 1 .. 0
  return {kClockScreenFrom + (kClockScreenTo - kClockScreenFrom) * across, kClockScreenY, kClockScreenZ};
}

void SlideTheScreen() {
  if (g_room.screen == nullptr) return;
  const MATH_tdst_Vector_ at = ScreenAt(g_room.frame);
  AI_EvalFunc_OBJSetPos_C(g_room.screen, &at);
}

// The rewind's echo: the sliding screen drawn once more where it stood a moment ago, from the rewind's
// start to its stop.
void Echo() {
  if (g_room.screen == nullptr) return;
  if (g_room.frame == kRewindFrom) {
    g_room.echo = World(kEchoType, g_room.screen);
    if (g_room.echo >= 0) OSReport("demo: the rewind leaves an echo of the sliding screen where it stood\n");
  }
  GFX_tdst_List_* node = Node(List(), g_room.echo);
  if (node == nullptr) return;
  if (g_room.frame >= kRewindTo) {
    GFX_Del(List(), static_cast<uint16_t>(g_room.echo));
    g_room.echo = -1;
    return;
  }
  static_cast<GFX_tdst_Gao_*>(node->data)->st_Place = ScreenAt(g_room.frame - kEchoLag);
}

// What the screen's time effects, the flare, the spray and the speed lines do, said once each.
void Watch() {
  using AE = GDI_AfterEffects;
  const GFX_tdst_List_* node = Node(Sorted(), kTimeId);
  const auto* t = node != nullptr ? static_cast<const GFX_tdst_VelmoraEffect_*>(node->data) : nullptr;
  const auto on = [](uint32_t bit) { return (AE::m_status & bit) != 0; };
  const auto held = [](uint32_t bit) { return (AE::m_ambianceFrozen & bit) != 0; };
  if (!g_room.rewound && t != nullptr && t->l_Effect == GFX_Cl_VMR_Rewind &&
      t->l_State == GFX_Cl_VMRState_Hold && on(GDI_AE_Pinch) && held(GDI_AE_SpiralBlur)) {
    g_room.rewound = true;
    OSReport("demo: the clock room's screen rewinds (pinched by %.2f)\n",
             static_cast<double>(t->f_PinchAmount));
  }
  if (!g_room.slowed && t != nullptr && t->l_Effect == GFX_Cl_VMR_SlowMotion && on(GDI_AE_MotionBlur) &&
      AE::GetParameter(GDI_AE_MotionBlur, 0) > 0.69f) {
    g_room.slowed = true;
    OSReport("demo: the clock room slows down (motion blur %.2f)\n",
             static_cast<double>(AE::GetParameter(GDI_AE_MotionBlur, 0)));
  }
  if (!g_room.hastened && t != nullptr && t->l_Effect == GFX_Cl_VMR_Haste &&
      t->l_State == GFX_Cl_VMRState_Hold && on(GDI_AE_ZoomSmooth)) {
    g_room.hastened = true;
    OSReport("demo: the clock room hastens (zoom blur %.2f)\n",
             static_cast<double>(AE::GetParameter(GDI_AE_ZoomSmooth, 0)));
  }
  if (!g_room.pulsed && t != nullptr && (t->ul_HasteFlags & GFX_Cul_VMRHaste_ZoomPulse) != 0 &&
      t->f_PulseTime > 0.15f) {
    g_room.pulsed = true;
    OSReport("demo: the haste's zoom pulses (zoom blur %.2f)\n",
             static_cast<double>(AE::GetParameter(GDI_AE_ZoomSmooth, 0)));
  }
  if (!g_room.flashed && g_room.frame > kFlashAt && held(GDI_AE_ColorDiffusion) && t != nullptr &&
      t->l_Effect == GFX_Cl_VMR_Haste) {
    g_room.flashed = true;
    OSReport("demo: the haste flashes\n");
  }
  if (!g_room.ticked && t != nullptr && t->l_State == GFX_Cl_VMRState_Pulse && g_room.frame >= kTickAt) {
    g_room.ticked = true;
    OSReport("demo: the clock room's last tick pinches the screen\n");
  }
  if (!g_room.restored && g_room.ticked && t == nullptr && (AE::m_ambianceFrozen & GDI_AE_Pinch) == 0 &&
      !on(GDI_AE_Pinch) && !on(GDI_AE_ZoomSmooth) && !on(GDI_AE_MotionBlur)) {
    g_room.restored = true;
    OSReport("demo: the clock room's time runs at its own pace again\n");
  }
  const GFX_tdst_List_* flareNode = Node(List(), g_room.flare);
  const auto* f = flareNode != nullptr ? static_cast<const GFX_tdst_Flare_*>(flareNode->data) : nullptr;
  if (f != nullptr) {
    const bool bright = f->f_Intensity > 0.99f && (f->ul_Flags & GFX_Cul_Flare_Hidden) == 0;
    const bool gone = (f->ul_Flags & GFX_Cul_Flare_Hidden) != 0 && f->f_Intensity <= 0.0f;
    if (!g_room.shone && bright) {
      g_room.shone = true;
      OSReport("demo: the lamp's flare shines over the back wall\n");
    } else if (g_room.shone && !g_room.hidden && gone) {
      g_room.hidden = true;
      OSReport("demo: the sliding screen hides the lamp and its flare fades\n");
    } else if (g_room.hidden && !g_room.shoneAgain && bright) {
      g_room.shoneAgain = true;
      OSReport("demo: the lamp's flare shines again once the screen has passed\n");
    }
  }
  const GFX_tdst_List_* waterNode = Node(List(), g_room.water);
  const auto* w = waterNode != nullptr ? static_cast<const GFX_tdst_Water_*>(waterNode->data) : nullptr;
  if (!g_room.spray && w != nullptr && w->ul_Count >= 20) {
    g_room.spray = true;
    OSReport("demo: the fountain's spray flies across the basin (%u drops)\n", w->ul_Count);
  }
  if (!g_room.streamed) {
    const GFX_tdst_List_* line = Node(List(), g_room.speed[0]);
    const auto* s = line != nullptr ? static_cast<const GFX_tdst_Speed_*>(line->data) : nullptr;
    uint32_t first = 0xFFFFFFFFu;
    if (s != nullptr) std::memcpy(&first, &s->st_Previous.x, sizeof first);
    if (first != 0xFFFFFFFFu) {
      g_room.streamed = true;
      OSReport("demo: speed lines stream past the hastening view\n");
    }
  }
}

}  // namespace

void OpenGalleryEffects(WOR_tdst_World_* world) {
  g_room = Room();
  g_room.world = world;
  g_room.lamp = DEMO_pst_FindVisibleAt(world, kClockLampX, kClockWallY, kClockLampZ);
  g_room.screen = DEMO_pst_FindVisibleAt(world, kClockScreenFrom, kClockScreenY, kClockScreenZ);
  g_room.basin = DEMO_pst_FindVisibleAt(world, kClockBasinX, kClockBasinY, kClockFloor);
  g_room.gauges = DEMO_pst_FindVisibleAt(world, kGaugesAt[0], kGaugesAt[1], kGaugesAt[2]);
  g_room.frameOwner = DEMO_pst_FindVisibleAt(world, kClockFrameAt[0], kClockFrameAt[1], kClockFrameAt[2]);
}

bool GalleryEffectsFrame(int32_t galleryFrame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView) {
  if (g_room.world == nullptr || view == nullptr) return false;
  if (g_room.pressed < 0) {
    if (galleryFrame == 0 || AI_EvalFunc_IoButtonJustPressed_C(0, INO_e_Button1) == 0) return false;
    g_room.pressed = galleryFrame;
    Cover();
    OSReport("demo: the view walks on to the clock room\n");
  }
  if (g_room.frame < 0) {
    if (galleryFrame - g_room.pressed < kMoveFrames) return false;
    g_room.frame = 0;
    FrameTheRoom();
    HangFlare();
    HangSpray();
  }
  const float walked = std::fmin(static_cast<float>(g_room.frame) / kClockWalkFrames, 1.0f);
  MATH_tdst_Matrix_ at = stageView;
  at.T = {stageView.T.x + kClockX, stageView.T.y + (kClockWalkTo - stageView.T.y) * walked, stageView.T.z};
  WOR_View_SetViewPoint(view, &at, nullptr, 0, 1);
  AI_EvalFunc_GFXSetf_C(nullptr, kGaugeId, kBarFill, 1.0f - walked);
  Programme();
  if (g_room.frame >= kHasteFrom && g_room.frame < kHasteTo && (g_room.frame - kHasteFrom) % kSpeedEvery == 0)
    StreamPast(at.T.y, at.T.z);
  SlideTheScreen();
  Echo();
  Spray();
  Watch();
  ++g_room.frame;
  return true;
}

void CloseGalleryEffects() {
  if (g_room.world == nullptr) return;
  for (int32_t id : {g_room.flare, g_room.water, g_room.echo})
    if (Node(List(), id) != nullptr) GFX_Del(List(), static_cast<uint16_t>(id));
  for (int32_t id : g_room.speed)
    if (Node(List(), id) != nullptr) GFX_Del(List(), static_cast<uint16_t>(id));
  for (int32_t id : {kFrameId, kStripId, kGaugeId, kTimeId})
    if (Node(Sorted(), id) != nullptr) GFX_Del(Sorted(), static_cast<uint16_t>(id));
  if (g_room.screen != nullptr) {
    const MATH_tdst_Vector_ home = {kClockScreenFrom, kClockScreenY, kClockScreenZ};
    AI_EvalFunc_OBJSetPos_C(g_room.screen, &home);
  }
  if (g_room.frame >= 0) OSReport("demo: the view leaves the clock room after %d frames\n", g_room.frame);
  g_room = Room();
}

}  // namespace demo
