// The gallery's far wing (DemoWing.h): the cross's right takes the gallery's view there, into the hall,
// and walks it a little towards the doorway; its left brings the view back to the gallery. The wing is
// laid out for the visibility tree, which decides what is drawn: through the doorway the view sees the
// inner room's statue, and the cart when it rolls in, but not the urns the wall hides; the closet beside
// the hall is not drawn at all; the screen hides the flower bed's back row. The scripts say what the tree
// decided, once each, while the view is in the wing, and which level of detail the cart's lantern draws.
// They also turn the rose window's texture and keep the wing's notice: how long the view has stayed and
// how many of the wing's pieces the tree draws. Late in the stay the wing's lens shows the screen's
// after-effects one after the other, the way the effects' designers look at them on a finished room.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoGallery.h"
#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoWing.h"
#include "engine/base/INO.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_material.h"
#include "engine/script/AIfunctions_object.h"
#include "engine/script/AIfunctions_particle.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/shell/WORinit.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOstaticLOD.h"
#include "graphics/kit/STRstruct.h"
#include "graphics/visibility/VisibilityManager.h"
#include "graphics/visibility/VisibilitySector.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

struct Wing {
  WOR_tdst_World_* world = nullptr;
  bool inside = false;
  int32_t frame = 0;  // of the view's stay in the wing
  OBJ_tdst_GameObject_* hall = nullptr;
  OBJ_tdst_GameObject_* room = nullptr;
  OBJ_tdst_GameObject_* statue = nullptr;
  OBJ_tdst_GameObject_* urns[2] = {};
  OBJ_tdst_GameObject_* lamp = nullptr;
  OBJ_tdst_GameObject_* boxes[6] = {};
  OBJ_tdst_GameObject_* cart = nullptr;
  OBJ_tdst_GameObject_* cartRoom = nullptr;
  OBJ_tdst_GameObject_* lines = nullptr;  // the on-screen lines' text object, which goes with the view
  bool statueSeen = false, urnsHidden = false, closetHidden = false, bedHidden = false, cartMoved = false;
  bool cartSeen = false;
  OBJ_tdst_GameObject_* lantern = nullptr;
  int32_t lanternLevel = -1;  // the level of detail last drawn
  OBJ_tdst_GameObject_* rose = nullptr;
  bool roseTurning = false;
  OBJ_tdst_GameObject_* banner = nullptr;
  int32_t lens = -1;  // the lens's effect on screen, -1: none
};

Wing g_wing;

// Any object whose place is the point (the sectors carry no visual).
OBJ_tdst_GameObject_* ObjectAt(float x, float y, float z, bool visual) {
  return DEMO_pst_FindObject(g_wing.world, [=](OBJ_tdst_GameObject_* o, uint32_t id) {
    if (visual != ((id & OBJ_IdFlag_Visual) != 0) || o->pst_GlobalMatrix == nullptr) return false;
    const MATH_tdst_Vector_& at = o->pst_GlobalMatrix->T;
    return std::fabs(at.x - x) < 0.01f && std::fabs(at.y - y) < 0.01f && std::fabs(at.z - z) < 0.01f;
  });
}

bool Hidden(const OBJ_tdst_GameObject_* o) {
  return o == nullptr || (o->ul_StatusAndControlFlags & OBJ_StFlag_Hidden) != 0;
}

// Where the cart is on frame f: from the hall through the doorway into the inner room and back.
float CartY(int32_t f) {
  const float phase = static_cast<float>(f % kCartFrames) / static_cast<float>(kCartFrames);
  const float out = phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;  // 0 .. 1 .. 0
  return kCartNearY + (kCartFarY - kCartNearY) * out;
}

// The room the tree holds the moving cart in, or null.
OBJ_tdst_GameObject_* CartRoom() {
  const VisibilityManagement::NodeSector* sector =
      VisibilityManagement::VisibilityManager::GetInstance()->GetSectorOfObject(g_wing.cart);
  return sector != nullptr ? sector->GetSectorObject() : nullptr;
}

const char* RoomName(const OBJ_tdst_GameObject_* room) {
  return room == nullptr       ? "no room"
         : room == g_wing.hall ? "the hall"
         : room == g_wing.room ? "the inner room"
                               : "another room";
}

// The on-screen lines' text object stands this far in front of the view's place, on the view's x: the
// gallery put it in front of its own view, and the wing takes it in front of the wing's.
constexpr float kLinesY = -30.0f, kLinesZ = 0.0f;

void MoveLines(float x) {
  if (g_wing.lines == nullptr) return;
  MATH_tdst_Vector_ at = {x, kLinesY, kLinesZ};
  AI_EvalFunc_OBJSetPos_C(g_wing.lines, &at);
}

// The level of detail the lantern's visual draws, as its last choice left it; -1 without one.
int32_t LanternLevel() {
  if (g_wing.lantern == nullptr || Hidden(g_wing.lantern) || g_wing.lantern->pst_Base == nullptr) return -1;
  const auto* visual = static_cast<const GRO_tdst_Visu_*>(g_wing.lantern->pst_Base->pst_Visu);
  if (visual == nullptr || visual->pst_Object == nullptr ||
      GEO_TypeOf(visual->pst_Object) != GEO_C_TypeStaticLOD)
    return -1;
  const auto* lod = reinterpret_cast<const GEO_tdst_StaticLOD_*>(visual->pst_Object);
  return static_cast<int32_t>(GEO_ul_StaticLOD_ChooseLevel(lod, lod->uc_CurrentLOD));
}

const char* const kLanternLevels[3] = {"its gold lantern", "its silver lantern", "its bronze lantern"};

// The rose window's texture: a quarter turn every few frames of the stay, then a steady turn, its zoom
// breathing all the while.
void TurnRose() {
  if (g_wing.rose == nullptr) return;
  const int32_t f = g_wing.frame;
  if (f < kWingRoseStepFrames * kWingRoseSteps) {
    if (f % kWingRoseStepFrames == 0) {
      const float turns = 0.25f * static_cast<float>(f / kWingRoseStepFrames + 1);
      AI_EvalFunc_MAT_MT_MovementSet_C(g_wing.rose, 0, 0, 6, turns - std::floor(turns));
    }
  } else if (!g_wing.roseTurning) {
    g_wing.roseTurning = true;
    AI_EvalFunc_MAT_MT_MovementSet_C(g_wing.rose, 0, 0, 7, kWingRoseSpeed);
    OSReport("demo: the rose window turns steadily\n");
  }
  const float zoom = 1.0f + 0.25f * std::sin(static_cast<float>(f) * 0.05f);
  AI_EvalFunc_MAT_MT_MovementSet_C(g_wing.rose, 0, 0, 0, zoom);
}

// The wing's notice (DemoWing.h), string kNoticeString of the lines' text object: the visit's clock and the
// count of the wing's pieces drawn.
constexpr int32_t kNoticeString = 2;
// The clock's letters: their width and height (fractions of the screen) and colour (alpha, blue, green,
// red) as the text's codes, then the colon the minutes and seconds go either side of.
constexpr const char* kNoticeClock = "\\w0.02\\\\h0.05\\\\cFFFFE060\\:";
constexpr uint32_t kNoticeCountColour = 0xFF60FF60u;

void ShowNotice() {
  OBJ_tdst_GameObject_* lines = g_wing.lines;
  if (lines == nullptr) return;
  int32_t drawn = 0, pieces = 0;
  DEMO_pst_FindObject(g_wing.world, [&](OBJ_tdst_GameObject_* o, uint32_t id) {
    if ((id & OBJ_IdFlag_Visual) == 0 || o->pst_GlobalMatrix == nullptr || o == lines) return false;
    if (std::fabs(o->pst_GlobalMatrix->T.x - kWingX) > kWingHalfX + 12.0f) return false;
    ++pieces;
    drawn += Hidden(o) ? 0 : 1;
    return false;
  });
  const int32_t tenths = g_wing.frame / 6, seconds = tenths / 10;
  // Its letters' size and colour are set by the text's own codes; each number goes in after.
  AI_EvalFunc_STR_SetString_C(lines, kNoticeString, kNoticeClock);
  AI_EvalFunc_STR_InsertInt_C(lines, kNoticeString, 0, seconds / 60);
  if (seconds % 60 < 10) AI_EvalFunc_STR_InsertString_C(lines, kNoticeString, -1, "0");
  AI_EvalFunc_STR_InsertFloat_C(lines, kNoticeString, -1,
                                static_cast<float>(seconds % 60) + 0.1f * (tenths % 10), 1);
  // The count on a line of its own, in green: letters appended take the colour of the last one, so the
  // colour's code goes in with the letters it colours.
  char count[48];
  std::snprintf(count, sizeof count, "\\n\\c%08X\\%d/%d", static_cast<unsigned>(kNoticeCountColour),
                static_cast<int>(drawn), static_cast<int>(pieces));
  AI_EvalFunc_STR_InsertString_C(lines, kNoticeString, -1, count);
  const MATH_tdst_Vector_ size{kNoticeLetterWidth, kNoticeLetterHeight, 0.0f};
  AI_EvalFunc_STR_SetSize_C(lines, kNoticeString, 0, -1, &size);
}

// Shows or hides the notice, keeping its other flags.
void NoticeShown(bool shown) {
  if (g_wing.lines == nullptr) return;
  const uint32_t flags = AI_EvalFunc_OBJ_TextFlagGet_C(g_wing.lines, kNoticeString);
  AI_EvalFunc_OBJ_TextFlagSet_C(g_wing.lines, kNoticeString,
                                shown ? flags & ~STR_Cuw_SF_Hidden : flags | STR_Cuw_SF_Hidden);
}

// Puts the lens's effect `step` on the screen, taking the one before off; -1 takes it off alone.
void Lens(int32_t step) {
  if (g_wing.lens >= 0) AI_EvalFunc_Gsp_AE_MASTER_C(kWingLensEffects[g_wing.lens].bit, 0, 0, 0.0f);
  g_wing.lens = step;
  if (step < 0) return;
  const WingLensEffect& e = kWingLensEffects[step];
  for (uint32_t i = 0; i < 3; ++i)
    if (i == 0 || e.parameters[i] != 0.0f) AI_EvalFunc_Gsp_AE_MASTER_C(e.bit, 1, i, e.parameters[i]);
  OSReport("demo: the wing's lens: %s\n", e.name);
}

void TurnLens() {
  const int32_t f = g_wing.frame - kWingLensFrame;
  if (f < 0 || f % kWingLensStepFrames != 0) return;
  const int32_t step = f / kWingLensStepFrames;
  if (step < kWingLensSteps) {
    Lens(step);
  } else if (step == kWingLensSteps) {
    Lens(-1);
    OSReport("demo: the wing's lens is clear again\n");
  }
}

void Watch() {
  if (!g_wing.statueSeen && g_wing.statue != nullptr && !Hidden(g_wing.statue)) {
    g_wing.statueSeen = true;
    OSReport("demo: the doorway shows the inner room's statue\n");
  }
  if (!g_wing.urnsHidden && g_wing.statueSeen && Hidden(g_wing.urns[0]) && Hidden(g_wing.urns[1])) {
    g_wing.urnsHidden = true;
    OSReport("demo: the wall hides the inner room's two urns: they are not drawn\n");
  }
  if (!g_wing.closetHidden && Hidden(g_wing.lamp)) {
    g_wing.closetHidden = true;
    OSReport("demo: the closet beside the hall is not drawn\n");
  }
  if (!g_wing.bedHidden) {
    int32_t front = 0, back = 0;
    for (int32_t i = 0; i < 6; ++i) (i < 3 ? front : back) += Hidden(g_wing.boxes[i]) ? 0 : 1;
    if (front == 3 && back == 0) {
      g_wing.bedHidden = true;
      OSReport("demo: the screen hides the flower bed's back row; its front row of %d shows\n", front);
    }
  }
  OBJ_tdst_GameObject_* room = CartRoom();
  if (room != g_wing.cartRoom) {
    if (g_wing.cartRoom != nullptr) {
      g_wing.cartMoved = true;
      OSReport("demo: the cart rolls from %s into %s\n", RoomName(g_wing.cartRoom), RoomName(room));
    }
    g_wing.cartRoom = room;
  }
  if (!g_wing.cartSeen && room == g_wing.room && room != nullptr && !Hidden(g_wing.cart)) {
    g_wing.cartSeen = true;
    OSReport("demo: the cart shows through the doorway\n");
  }
  const int32_t lantern = LanternLevel();
  if (lantern >= 0 && lantern < 3 && lantern != g_wing.lanternLevel) {
    g_wing.lanternLevel = lantern;
    OSReport("demo: the cart carries %s (level-of-detail byte %d)\n", kLanternLevels[lantern],
             static_cast<int>(g_wing.lantern->uc_InView));
  }
}

}  // namespace

void OpenGalleryWing(WOR_tdst_World_* world) {
  g_wing = Wing();
  g_wing.world = world;
  if (world == nullptr) return;
  const float x = kWingX, z = kWingFloor;
  g_wing.hall = ObjectAt(x, kHallMinY, kWingMinZ, false);
  g_wing.room = ObjectAt(x, kRoomMinY, kWingMinZ, false);
  g_wing.statue = ObjectAt(x, kStatueY, z, true);
  g_wing.urns[0] = ObjectAt(x + kUrnOffX, kUrnY, z, true);
  g_wing.urns[1] = ObjectAt(x - kUrnOffX, kUrnY, z, true);
  g_wing.lamp = ObjectAt(x + (kWingHalfX + kClosetMaxX) / 2.0f, 3.5f, z, true);
  for (int32_t i = 0; i < 6; ++i)
    g_wing.boxes[i] = ObjectAt(x + kBedBoxX[i % 3], i < 3 ? kBedFrontY : kBedBackY, z, true);
  g_wing.cart = ObjectAt(x - 0.6f, kCartNearY, z, true);
  g_wing.lines = ObjectAt(kGalleryX, kLinesY, kLinesZ, true);
  g_wing.lantern = DEMO_pst_FindObject(world, [](OBJ_tdst_GameObject_* o, uint32_t id) {
    return g_wing.cart != nullptr && (id & OBJ_IdFlag_Visual) != 0 && o->pst_Base != nullptr &&
           o->pst_Base->pst_Hierarchy != nullptr && o->pst_Base->pst_Hierarchy->pst_Father == g_wing.cart;
  });
  g_wing.rose = ObjectAt(x, kWallY + kWallHalfThick + 0.02f, kWingRoseZ, true);
  g_wing.banner = ObjectAt(x, kWallY + kWallHalfThick + 0.02f, kWingBannerZ, true);
  if (g_wing.cart == nullptr || g_wing.statue == nullptr || g_wing.hall == nullptr)
    OSReport("demo: the gallery's far wing is missing from the stage's world\n");
}

bool GalleryWingFrame(int32_t frame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView) {
  if (g_wing.world == nullptr || g_wing.cart == nullptr) return false;
  if (!g_wing.inside && AI_EvalFunc_IoButtonJustPressed_C(0, INO_e_PadRight) != 0) {
    g_wing.inside = true;
    g_wing.frame = 0;
    MoveLines(kWingX);
    if (g_wing.lines != nullptr) {
      const MATH_tdst_Vector_ pivot{kNoticeX, kNoticeY, 0.0f};
      AI_EvalFunc_OBJ_TextPivotSet_C(g_wing.lines, kNoticeString, &pivot);
      AI_EvalFunc_OBJ_TextFlagSet_C(g_wing.lines, kNoticeString, 1 | 4);
    }
    OSReport("demo: the view goes on to the gallery's far wing\n");
  } else if (g_wing.inside && AI_EvalFunc_IoButtonJustPressed_C(0, INO_e_PadLeft) != 0) {
    g_wing.inside = false;
    Lens(-1);
    MoveLines(kGalleryX);
    NoticeShown(false);
    OSReport("demo: the view comes back from the far wing\n");
  }
  MATH_tdst_Vector_ cart = {kWingX - 0.6f, CartY(frame), kWingFloor};
  AI_EvalFunc_OBJSetPos_C(g_wing.cart, &cart);
  if (!g_wing.inside) return false;
  if (view != nullptr) {
    const float walked = std::fmin(static_cast<float>(g_wing.frame) / kWingWalkFrames, 1.0f);
    MATH_tdst_Matrix_ at = stageView;
    at.T = {stageView.T.x + kWingX, stageView.T.y + kWingViewBack - kWingWalk * walked, stageView.T.z};
    WOR_View_SetViewPoint(view, &at, nullptr, 0, 1);
  }
  // What the tree decided shows from the frame after the view's first in the wing.
  if (g_wing.frame > 0) Watch();
  TurnRose();
  // Once the view has walked in, the banner's stripes roll faster.
  if (g_wing.frame == kWingWalkFrames && g_wing.banner != nullptr) {
    AI_EvalFunc_MAT_MT_MovementSet_C(g_wing.banner, 0, 0, 4, kWingBannerFastSpeed);
    OSReport("demo: the banner over the doorway rolls faster\n");
  }
  if (g_wing.frame % 6 == 0) ShowNotice();
  TurnLens();
  ++g_wing.frame;
  return true;
}

void CloseGalleryWing() {
  Lens(-1);
  if (g_wing.inside) {
    MoveLines(kGalleryX);
    NoticeShown(false);
  }
  g_wing = Wing();
}

}  // namespace demo
