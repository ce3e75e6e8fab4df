// The gallery of effects, opened from the menu: the view moves to the gallery far to the right of the
// stage and walks in towards the grass, the gallery's chimes take over from the menu's music, and a
// walker crosses the grass from side to side and back, parting the blades about it, with a ripple of
// squares and a ribbon trailing behind it. A column between the view and the grass fades as the view
// comes near. B (or A) goes back to the menu: the view, the music and the menu come back as they were.
#include <cmath>
#include <cstdint>

#include "demo/scripts/DemoFan.h"
#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoGallery.h"
#include "demo/scripts/DemoKeys.h"
#include "demo/scripts/DemoPhysics.h"
#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoTheatre.h"
#include "engine/base/INO.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_AlphaFade.h"
#include "engine/modifiers/MDFmodifier_Audio.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions_audio.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_material.h"
#include "engine/script/AIfunctions_object.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/shell/WORinit.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GFXProfiler.h"
#include "graphics/effects/GFXripple.h"
#include "graphics/effects/GRA.h"
#include "graphics/effects/GrassField.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr int8_t kProfilerType = 12, kRippleType = 20;
// The ripple's life, growth, period and speed; its capacity and colours.
constexpr int32_t kRippleLife = 20000, kRippleGrowth = 20001, kRipplePeriod = 20002, kRippleSpeed = 20003;
constexpr int32_t kRippleCapacity = 20100, kRippleBirth = 20101, kRippleEnd = 20102;
// The profiler's sizes (points, edges, rows), its row mark, the point and edge chosen, an edge's two
// points, a point's colour, its ground and the rows' spacing.
constexpr int32_t kProfilePoints = 12100, kProfileEdges = 12101, kProfileRows = 12102, kProfileMark = 12103;
constexpr int32_t kProfilePoint = 12104, kProfileEdge = 12105, kProfileEdgeA = 12106, kProfileEdgeB = 12107;
constexpr int32_t kProfileColour = 12109, kProfileGround = 12003, kProfileSpacing = 12004;
constexpr int32_t kDrawnBit = 0;
// The ribbon's cross-section: two points above the walker's top, one edge between them.
constexpr float kRibbonLow = 0.95f, kRibbonHigh = 1.3f;
constexpr int32_t kPlayEvent = 1;
constexpr uint32_t kMusicType = 4;  // music, stoppable: it takes over from the menu's

struct Gallery {
  bool open = false;
  int32_t frame = 0;
  WOR_tdst_World_* world = nullptr;
  OBJ_tdst_GameObject_* walker = nullptr;
  OBJ_tdst_GameObject_* column = nullptr;
  OBJ_tdst_GameObject_* lines = nullptr;
  OBJ_tdst_GameObject_* grass = nullptr;
  const MDF_AudioReverbZone* reverb = nullptr;
  bool inReverb = false;
  MATH_tdst_Matrix_ stageView{};
  int32_t ripple = -1, profiler = -1;
  bool parted = false, opaque = false, faded = false, rippled = false, trailed = false, blown = false;
};

Gallery g_gallery;

// The gallery's visible objects, found by where they stand: the walker goes back to its start when the
// gallery closes.
OBJ_tdst_GameObject_* FindAt(WOR_tdst_World_* world, float x, float y, float z = kGalleryFloor) {
  return DEMO_pst_FindVisibleAt(world, x, y, z);
}

// The on-screen lines' text object stands in front of the stage's view; it goes with the view to the
// gallery and back, so that the gallery's line shows.
constexpr float kLinesX = 0.0f, kLinesY = -30.0f, kLinesZ = 0.0f;

void MoveLines(OBJ_tdst_GameObject_* lines, float x) {
  if (lines == nullptr) return;
  MATH_tdst_Vector_ at = {x, kLinesY, kLinesZ};
  AI_EvalFunc_OBJSetPos_C(lines, &at);
}

WOR_tdst_View_* View(WOR_tdst_World_* world) {
  return world != nullptr && world->dst_View != nullptr && world->ul_NbViews > 0 ? &world->dst_View[0]
                                                                                 : nullptr;
}

// Where the walker is on frame f of its walk: across the grass and back, at an even pace.
MATH_tdst_Vector_ WalkerAt(int32_t f) {
  const float phase = static_cast<float>(f % kGalleryWalkFrames) / static_cast<float>(kGalleryWalkFrames);
  const float across = phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;  // -1 .. 1 .. -1
  return {kGalleryX + kGalleryWalkHalf * across, kGalleryWalkY, kGalleryFloor};
}

// A new effect of the type on the walker, drawn with the chalk material; its id, or -1.
int32_t Hang(int8_t type) {
  GFX_tdst_List_** list = &g_gallery.world->apst_GFXList[0];
  const int32_t id = GFX_i_Add(list, type, g_gallery.walker);
  if (id < 0) return -1;
  GFX_FlagSet(*list, static_cast<uint16_t>(id), kDrawnBit, 1);
  if (GFX_tdst_List_* node = GFX_pst_FindById(list, static_cast<uint16_t>(id)))
    node->material =
        reinterpret_cast<GRO_tdst_Struct_*>(MAT_ValidateSUBMAT_C(nullptr, kGalleryChalkMaterial));
  return id;
}

void HangRipple() {
  g_gallery.ripple = Hang(kRippleType);
  if (g_gallery.ripple < 0) return;
  GFX_tdst_List_* list = g_gallery.world->apst_GFXList[0];
  const auto id = static_cast<uint16_t>(g_gallery.ripple);
  GFX_Seti(list, id, kRippleCapacity, 12);
  GFX_Setf(list, id, kRippleLife, 1.6f);
  GFX_Setf(list, id, kRippleGrowth, 0.9f);
  GFX_Setf(list, id, kRipplePeriod, 0.25f);
  GFX_Setf(list, id, kRippleSpeed, 0.6f);
  GFX_Seti(list, id, kRippleBirth, static_cast<int32_t>(0xFFFFFFFFu));
  GFX_Seti(list, id, kRippleEnd, static_cast<int32_t>(0xFFFF9030u));
}

void HangTrail() {
  g_gallery.profiler = Hang(kProfilerType);
  if (g_gallery.profiler < 0) return;
  GFX_tdst_List_** list = &g_gallery.world->apst_GFXList[0];
  const auto id = static_cast<uint16_t>(g_gallery.profiler);
  GFX_Seti(*list, id, kProfilePoints, 2);
  GFX_Seti(*list, id, kProfileEdges, 1);
  GFX_Seti(*list, id, kProfileRows, 40);
  GFX_Setf(*list, id, kProfileSpacing, 0.05f);
  for (int32_t p = 0; p < 2; ++p) {
    GFX_Seti(*list, id, kProfilePoint, p);
    GFX_Seti(*list, id, kProfileColour, static_cast<int32_t>(p == 0 ? 0xFF30C0FFu : 0xFF60FFFFu));
    GFX_Setf(*list, id, kProfileGround, kGalleryFloor);
  }
  GFX_Seti(*list, id, kProfileEdge, 0);
  GFX_Seti(*list, id, kProfileEdgeA, 0);
  GFX_Seti(*list, id, kProfileEdgeB, 1);
  GFX_tdst_List_* node = GFX_pst_FindById(list, id);
  if (node == nullptr) return;
  auto* p = static_cast<GFX_tdst_Profiler_*>(node->data);
  if (p == nullptr || p->ul_Valid == 0) return;
  // The cross-section in the emission frame: upright, above the walker.
  p->dst_Points[0].st_Pos = {0.0f, 0.0f, kRibbonLow};
  p->dst_Points[1].st_Pos = {0.0f, 0.0f, kRibbonHigh};
  p->st_X = {1.0f, 0.0f, 0.0f};
  p->st_Y = {0.0f, 1.0f, 0.0f};
  p->st_T = {0.0f, 0.0f, 1.0f};
  p->st_Origin = g_gallery.walker->pst_GlobalMatrix->T;
  GFX_Seti(*list, id, kProfileMark, 1);  // emits from now on: a row a frame
}

// The trail's emission frame follows the walker.
void MoveTrail() {
  GFX_tdst_List_* node = g_gallery.profiler < 0 ? nullptr
                                                : GFX_pst_FindById(&g_gallery.world->apst_GFXList[0],
                                                                   static_cast<uint16_t>(g_gallery.profiler));
  if (node == nullptr || node->data == nullptr) return;
  auto* p = static_cast<GFX_tdst_Profiler_*>(node->data);
  p->st_Origin = g_gallery.walker->pst_GlobalMatrix->T;
  if (!g_gallery.trailed && p->ul_NbMeshTriangles > 0) {
    g_gallery.trailed = true;
    OSReport("demo: the walker's ribbon trails behind it (%u rows)\n", p->ul_NbMeshPoints / p->ul_NbPoints);
  }
}

void WatchEffects() {
  if (!g_gallery.parted) {
    for (const GRA_Disturber& d : g_GRA_Disturbers.Read())
      if (d.ul_Touches != 0 && std::fabs(d.st_Position.x - kGalleryX) < kGalleryGrassHalfX) {
        g_gallery.parted = true;
        OSReport("demo: the walker parts the gallery's grass\n");
        break;
      }
  }
  if (!g_gallery.faded && g_gallery.column != nullptr) {
    const auto* fade =
        static_cast<const MDF_AlphaFade*>(MDF_pst_GetByType(g_gallery.column, MDF_Cul_Type_AlphaFade, 1, 0));
    if (fade != nullptr && fade->f_Alpha > 0.99f) g_gallery.opaque = true;
    if (fade != nullptr && g_gallery.opaque && fade->f_Alpha < 0.5f) {
      g_gallery.faded = true;
      OSReport("demo: the column fades as the view comes near (alpha %.2f)\n",
               static_cast<double>(fade->f_Alpha));
    }
  }
  if (!g_gallery.blown && g_gallery.grass != nullptr) {
    // The wind blows from the gallery's left, across the field's x axis towards -x.
    const GRA_tdst_GrassField* f = GRA_pst_GetGrassField(g_gallery.grass);
    if (f != nullptr && f->af_Wind[0] < -0.5f) {
      g_gallery.blown = true;
      OSReport("demo: the wind bends the gallery's grass (%.1f units a second)\n",
               static_cast<double>(-f->af_Wind[0]));
    }
  }
  if (g_gallery.reverb != nullptr && (g_gallery.reverb->l_Inside != 0) != g_gallery.inReverb) {
    g_gallery.inReverb = !g_gallery.inReverb;
    OSReport("demo: the listener %s the gallery's reverb zone on its frame %d\n",
             g_gallery.inReverb ? "enters" : "leaves", g_gallery.frame);
  }
  if (!g_gallery.rippled && g_gallery.ripple >= 0) {
    const GFX_tdst_List_* node =
        GFX_pst_FindById(&g_gallery.world->apst_GFXList[0], static_cast<uint16_t>(g_gallery.ripple));
    const auto* r = node != nullptr ? static_cast<const GFX_tdst_Ripple_*>(node->data) : nullptr;
    if (r != nullptr && r->ul_Count >= 3) {
      g_gallery.rippled = true;
      OSReport("demo: the walker's ripple spreads (%u waves)\n", r->ul_Count);
    }
  }
}

}  // namespace

void OpenGallery() {
  g_gallery = Gallery();
  g_gallery.world = MAI_gst_MainHandles.pst_World;
  const MATH_tdst_Vector_ start = WalkerAt(0);
  g_gallery.walker = FindAt(g_gallery.world, start.x, start.y);
  g_gallery.column = FindAt(g_gallery.world, kGalleryColumnX, kGalleryColumnY);
  g_gallery.grass = DEMO_pst_FindObject(g_gallery.world, [](OBJ_tdst_GameObject_* o, uint32_t) {
    return GRA_pst_GetGrassField(o) != nullptr && o->pst_GlobalMatrix != nullptr &&
           std::fabs(o->pst_GlobalMatrix->T.x - kGalleryX) < 0.01f;
  });
  WOR_tdst_View_* view = View(g_gallery.world);
  if (view == nullptr || g_gallery.walker == nullptr || g_gallery.walker->pst_GlobalMatrix == nullptr) {
    OSReport("demo: the gallery is missing from the stage's world\n");
    return;
  }
  g_gallery.open = true;
  g_gallery.stageView = view->st_ViewPoint;
  g_gallery.lines = FindAt(g_gallery.world, kLinesX, kLinesY, kLinesZ);
  MoveLines(g_gallery.lines, kLinesX + kGalleryX);
  ShowGalleryLine();
  // The listener goes with the walker, in and out of the reverb zone.
  constexpr int32_t kOnObject = 2;
  AI_EvalFunc_AUDIO_SetMicrophoneMode_C(kOnObject, g_gallery.walker, nullptr, 0.0f);
  DEMO_pst_FindObject(g_gallery.world, [](OBJ_tdst_GameObject_* o, uint32_t) {
    g_gallery.reverb =
        static_cast<const MDF_AudioReverbZone*>(MDF_pst_GetByType(o, MDF_Cul_Type_AudioReverbZone, 1, 0));
    return g_gallery.reverb != nullptr;
  });
  // The zone's geometry only gives its outline: it is not drawn.
  if (g_gallery.reverb != nullptr && g_gallery.reverb->pst_GO != nullptr)
    AI_EvalFunc_OBJ_FlagInvisibleSet_C(g_gallery.reverb->pst_GO, 1);
  const int32_t music =
      AI_EvalFunc_AUDIO_SendMessage_C(kPlayEvent, kMusicType, kGalleryMusicEventId, nullptr, -1, 0.0f);
  OSReport("demo: the gallery opens; its music %s\n", music >= 0 ? "plays" : "is refused");
  HangRipple();
  HangTrail();
  OpenGalleryStations(g_gallery.world);
  OpenGalleryPhysics();
  OpenGalleryFan(g_gallery.world, g_gallery.walker);
  OpenGalleryWing(g_gallery.world);
  OpenGalleryHall(g_gallery.world);
  OpenGalleryMods(g_gallery.world);
  OpenGalleryEffects(g_gallery.world);
  OpenGalleryStudio(g_gallery.world, g_gallery.walker);
  OpenGalleryWorld(g_gallery.world);
  OpenGalleryScript(g_gallery.world);
  GalleryFrame();
}

bool GalleryFrame() {
  if (!g_gallery.open) return true;
  if (g_gallery.frame > 0 && (AI_EvalFunc_IoButtonJustPressed_C(0, INO_e_Button4) != 0 ||
                              AI_EvalFunc_IoButtonJustPressed_C(0, INO_e_Button3) != 0)) {
    CloseGallery();
    return true;
  }
  WOR_tdst_View_* view = View(g_gallery.world);
  if (!GalleryWingFrame(g_gallery.frame, view, g_gallery.stageView) && view != nullptr) {
    const float walked = std::fmin(static_cast<float>(g_gallery.frame) / kGalleryTourFrames, 1.0f);
    MATH_tdst_Matrix_ at = g_gallery.stageView;
    at.T = {g_gallery.stageView.T.x + kGalleryX, g_gallery.stageView.T.y - kGalleryTourDepth * walked,
            g_gallery.stageView.T.z};
    WOR_View_SetViewPoint(view, &at, nullptr, 0, 1);
  }
  GalleryHallFrame(g_gallery.frame, view, g_gallery.stageView);
  GalleryModsFrame(g_gallery.frame, view, g_gallery.stageView);
  GalleryEffectsFrame(g_gallery.frame, view, g_gallery.stageView);
  GalleryWorldFrame(g_gallery.frame, view, g_gallery.stageView);
  GalleryScriptFrame(g_gallery.frame, view, g_gallery.stageView);
  MATH_tdst_Vector_ walker = WalkerAt(g_gallery.frame);
  AI_EvalFunc_OBJSetPos_C(g_gallery.walker, &walker);
  MoveTrail();
  WatchEffects();
  GalleryStationsFrame(g_gallery.frame);
  GalleryPhysicsFrame(g_gallery.frame);
  GalleryFanFrame(g_gallery.frame);
  GalleryStudioFrame(g_gallery.frame);
  ++g_gallery.frame;
  return false;
}

void CloseGallery() {
  if (!g_gallery.open) return;
  g_gallery.open = false;
  GFX_tdst_List_** list = &g_gallery.world->apst_GFXList[0];
  if (g_gallery.ripple >= 0) GFX_Del(list, static_cast<uint16_t>(g_gallery.ripple));
  if (g_gallery.profiler >= 0) GFX_Del(list, static_cast<uint16_t>(g_gallery.profiler));
  CloseGalleryStations();
  CloseGalleryPhysics();
  CloseGalleryFan();
  CloseGalleryWing();
  CloseGalleryHall();
  CloseGalleryMods();
  CloseGalleryEffects();
  CloseGalleryStudio();
  CloseGalleryWorld();
  CloseGalleryScript();
  if (WOR_tdst_View_* view = View(g_gallery.world))
    WOR_View_SetViewPoint(view, &g_gallery.stageView, nullptr, 0, 0);
  constexpr int32_t kOnObject = 2;
  AI_EvalFunc_AUDIO_SetMicrophoneMode_C(kOnObject, nullptr, nullptr, 0.0f);
  OSReport("demo: the gallery closes after %d frames\n", g_gallery.frame);
  PlayMenuMusic();
}

bool GalleryIsOpen() { return g_gallery.open; }

void ResetGallery() { g_gallery = Gallery(); }

}  // namespace demo
