// The gallery's second hall, where the cross's up takes the view from the gallery: the screen goes
// black for a moment as the view moves on, a viewfinder closes in from the screen's edges with its corner
// brackets and colour swatches, and the view walks down the hall under the lamp's glare, through the near
// room's black and white, the doorway that mixes it with the far room's cold look, and on towards the orb,
// whose glow card shines and whose pocket lights the screen up. At the walk's end the viewfinder takes its
// picture: a white flash, the iris closing and opening again, and the viewfinder opening out to the
// screen's edges. Over the orb a brass swallow flies its round on its own tracks. The scripts say in the
// log what the screen's filters do and where the swallow's keys take it.
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoHall.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/anim/ANI.h"
#include "engine/anim/EVEstruct.h"
#include "engine/base/INO.h"
#include "engine/base/TAB.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_Ambiance.h"
#include "engine/modifiers/MDFmodifier_BeamGen.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions_anim.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_material.h"
#include "engine/script/AIfunctions_particle.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/shell/WORinit.h"
#include "graphics/display/GDIafterfx.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GFXFlare.h"
#include "graphics/effects/GFXfade.h"
#include "graphics/effects/GFXtable.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr int8_t kTableType = 7, kFadeType = 11, kBorderFadeType = 14, kDiaphragmType = 15,
                 kGlowCardType = 21;
constexpr uint32_t kLinkerKind = 40;
// The fade's five phases and its two colours.
constexpr int32_t kFadeDelay = 11000, kFadeRise = 11001, kFadeHold = 11002, kFadeFall = 11003;
constexpr int32_t kFadeTail = 11004, kFadeFirst = 11100, kFadeSecond = 11101;
// The viewfinder's inner rectangle, its fades, its brackets, its flags and its two colours.
constexpr int32_t kFrameLeft = 14000, kFrameTop = 14001, kFrameDelay = 14004, kFrameIn = 14005;
constexpr int32_t kFrameOut = 14006, kBracketInsetX = 14007, kBracketInsetY = 14008, kBracketArmX = 14009;
constexpr int32_t kBracketArmY = 14010, kBracketThick = 14011, kFrameFlags = 14100, kFrameColour = 14101;
constexpr int32_t kBracketColour = 14102;
// The glow card's width, stretch limit, height and colour; the glare's size and fade time.
constexpr int32_t kCardWidth = 21000, kCardStretch = 21001, kCardHeight = 21002, kCardColour = 21101;
constexpr int32_t kGlareSize = 4000, kGlareFade = 4001;
// The swatches' rows and columns, and their first colour (the others follow it).
constexpr int32_t kSwatchRows = 7101, kSwatchColumns = 7102, kSwatchColour = 7103;
// The swatches: the hall's four pillar colours (red, green, blue, yellow; the table takes its colours
// with red in the low byte) and a white, in a strip at the viewfinder's bottom left.
constexpr uint32_t kSwatchColours[5] = {0xFF2030E0u, 0xFF40C030u, 0xFFE05030u, 0xFF20C0E0u, 0xFFFFFFFFu};
constexpr float kSwatchLeft = 0.1f, kSwatchTop = 0.8f, kSwatchSide = 0.05f;
// The iris's four phases and its colour.
constexpr int32_t kIrisDelay = 15000, kIrisClosing = 15001, kIrisClosed = 15002, kIrisOpening = 15003;
constexpr int32_t kIrisColour = 15100;
// The black screen that covers the move from the gallery, in seconds; the view moves on under it,
// kMoveFrames after the press.
constexpr float kCoverSeconds = 0.5f;
constexpr int32_t kMoveFrames = 12;
// The picture's frames, counted in the hall: the flash, the iris, the viewfinder opening out.
constexpr int32_t kFlashFrame = kHallWalkFrames, kIrisFrame = kFlashFrame + 16;
constexpr int32_t kOpenOutFrame = kIrisFrame + 64;

struct Hall {
  WOR_tdst_World_* world = nullptr;
  OBJ_tdst_GameObject_* eye = nullptr;
  OBJ_tdst_GameObject_* lamp = nullptr;
  MDF_AmbianceLinker* doorway = nullptr;
  int32_t pressed = -1;  // the gallery frame the cross's up was pressed on
  int32_t frame = -1;    // the hall's own frame, from the move on
  OBJ_tdst_GameObject_* orb = nullptr;
  int32_t viewfinder = -1, flash = -1, iris = -1, glare = -1, card = -1, swatches = -1;
  bool grey = false, mixed = false, cold = false, lit = false, swelled = false, beams = false;
  bool flashed = false, closed = false, opened = false, glared = false;
  // The swallow and its round: the key its position track is in, and whether its eased start was seen.
  OBJ_tdst_GameObject_* swallow = nullptr;
  int32_t swallowKey = -1, swallowKeys = 0;
  bool eased = false;
  // The figure and the mixer's coefficient of its second move that the scripts set last frame.
  OBJ_tdst_GameObject_* figure = nullptr;
  float mix = 0.0f;
};

Hall g_hall;

GFX_tdst_List_** List() { return &g_hall.world->apst_GFXList[0]; }

GFX_tdst_List_* Node(int32_t id) {
  return id < 0 ? nullptr : GFX_pst_FindById(List(), static_cast<uint16_t>(id));
}

// A screen effect (no owner) or an effect on an owner, drawn.
int32_t Screen(int8_t type, OBJ_tdst_GameObject_* owner = nullptr) {
  const int32_t id = GFX_i_Add(List(), type, owner);
  if (id >= 0) GFX_FlagSet(*List(), static_cast<uint16_t>(id), 0, 1);
  return id;
}

// The viewfinder: a dark frame about the middle 84% of the screen with white corner brackets, closing in
// from the screen's edges after a moment.
void FrameTheView() {
  g_hall.viewfinder = Screen(kBorderFadeType);
  if (g_hall.viewfinder < 0) return;
  const auto id = static_cast<uint16_t>(g_hall.viewfinder);
  GFX_Seti(*List(), id, kFrameFlags,
           static_cast<int32_t>(GFX_Cul_BorderFade_Centred | GFX_Cul_BorderFade_Fractions |
                                GFX_Cul_BorderFade_Brackets | GFX_Cul_BorderFade_DelayedIn));
  GFX_Setf(*List(), id, kFrameLeft, 0.84f);  // the width and height, centred, as fractions of the screen
  GFX_Setf(*List(), id, kFrameTop, 0.84f);
  GFX_Setf(*List(), id, kFrameDelay, 0.3f);
  GFX_Setf(*List(), id, kFrameIn, 0.6f);
  GFX_Setf(*List(), id, kFrameOut, 0.5f);
  GFX_Setf(*List(), id, kBracketInsetX, 14.0f);
  GFX_Setf(*List(), id, kBracketInsetY, 12.0f);
  GFX_Setf(*List(), id, kBracketArmX, 44.0f);
  GFX_Setf(*List(), id, kBracketArmY, 32.0f);
  GFX_Setf(*List(), id, kBracketThick, 4.0f);
  GFX_Seti(*List(), id, kFrameColour, static_cast<int32_t>(0xFF101010u));
  GFX_Seti(*List(), id, kBracketColour, static_cast<int32_t>(0xFFFFFFFFu));
  OSReport("demo: a viewfinder frames the second hall\n");
  // Its colour swatches, a row of squares the rooms' looks tint as they tint the hall.
  g_hall.swatches = Screen(kTableType);
  if (GFX_tdst_List_* node = Node(g_hall.swatches)) {
    const auto table = static_cast<uint16_t>(g_hall.swatches);
    GFX_Seti(*List(), table, kSwatchRows, 1);
    GFX_Seti(*List(), table, kSwatchColumns, 5);
    for (int32_t c = 0; c < 5; ++c)
      GFX_Seti(*List(), table, kSwatchColour + c, static_cast<int32_t>(kSwatchColours[c]));
    auto* t = static_cast<GFX_tdst_Table_*>(node->data);
    t->f_Left = kSwatchLeft;
    t->f_Top = kSwatchTop;
    t->f_Depth = 0.1f;
    t->af_Heights[0] = kSwatchSide * 4.0f / 3.0f;  // square on the 4:3 screen
    for (int32_t c = 0; c < 5; ++c) {
      t->af_Widths[c] = kSwatchSide;
      t->ac_Cells[0][c] = static_cast<int8_t>(c);
    }
  }
}

// The cover while the view moves on: black, opaque, for kCoverSeconds.
void Cover() {
  const int32_t id = Screen(kFadeType);
  if (id < 0) return;
  GFX_Setf(*List(), static_cast<uint16_t>(id), kFadeDelay, kCoverSeconds);
  GFX_Seti(*List(), static_cast<uint16_t>(id), kFadeFirst, static_cast<int32_t>(0xFF000000u));
}

// The lamp's glare, a lens flare with its ghosts along the line through the screen's middle, hidden
// when the scene hides the lamp; and a warm glow card hung on the orb, stretched towards the view.
void HangGlows() {
  if (g_hall.lamp != nullptr && g_hall.lamp->pst_GlobalMatrix != nullptr) {
    g_hall.glare = GFX_i_Add(List(), GFX_ComplexFlare, g_hall.lamp);
    if (GFX_tdst_List_* node = Node(g_hall.glare)) {
      const auto id = static_cast<uint16_t>(g_hall.glare);
      GFX_FlagSet(*List(), id, 0, 1);
      node->material = reinterpret_cast<GRO_tdst_Struct_*>(MAT_ValidateSUBMAT_C(nullptr, kHallGlowMaterial));
      GFX_Setf(*List(), id, kGlareSize, 2.5f);
      GFX_Setf(*List(), id, kGlareFade, 0.3f);
      auto* glare = static_cast<GFX_tdst_ComplexFlare_*>(node->data);
      glare->st_Flare.st_Pos = g_hall.lamp->pst_GlobalMatrix->T;
      // The lamp hangs in the open: its glare shows without a look at the depth under it.
      glare->st_Flare.ul_Flags &= ~GFX_Cul_Flare_DepthTest;
    }
  }
  if (g_hall.orb != nullptr) {
    g_hall.card = Screen(kGlowCardType, g_hall.orb);
    if (GFX_tdst_List_* node = Node(g_hall.card)) {
      const auto id = static_cast<uint16_t>(g_hall.card);
      node->material = reinterpret_cast<GRO_tdst_Struct_*>(MAT_ValidateSUBMAT_C(nullptr, kHallGlowMaterial));
      GFX_Setf(*List(), id, kCardWidth, 1.2f);
      GFX_Setf(*List(), id, kCardStretch, 0.8f);
      GFX_Setf(*List(), id, kCardHeight, 0.8f);
      GFX_Seti(*List(), id, kCardColour, static_cast<int32_t>(0xFFFFE0A0u));
    }
  }
}

// The picture: a short white flash.
void Flash() {
  g_hall.flash = Screen(kFadeType);
  if (g_hall.flash < 0) return;
  const auto id = static_cast<uint16_t>(g_hall.flash);
  GFX_Setf(*List(), id, kFadeDelay, 0.0f);
  GFX_Setf(*List(), id, kFadeRise, 0.05f);
  GFX_Setf(*List(), id, kFadeHold, 0.05f);
  GFX_Setf(*List(), id, kFadeFall, 0.1f);
  GFX_Setf(*List(), id, kFadeTail, 0.0f);
  GFX_Seti(*List(), id, kFadeFirst, static_cast<int32_t>(0xFFFFFFFFu));
  GFX_Seti(*List(), id, kFadeSecond, static_cast<int32_t>(0xFFFFF0D0u));
}

// The shutter: eight black blades turning in to close the screen, then out again.
void Iris() {
  g_hall.iris = Screen(kDiaphragmType);
  if (g_hall.iris < 0) return;
  const auto id = static_cast<uint16_t>(g_hall.iris);
  GFX_Setf(*List(), id, kIrisDelay, 0.0f);
  GFX_Setf(*List(), id, kIrisClosing, 0.4f);
  GFX_Setf(*List(), id, kIrisClosed, 0.2f);
  GFX_Setf(*List(), id, kIrisOpening, 0.4f);
  GFX_Seti(*List(), id, kIrisColour, static_cast<int32_t>(0xFF000000u));
}

void OpenOut() {
  GFX_tdst_List_* node = Node(g_hall.viewfinder);
  if (node == nullptr) return;
  const auto* frame = static_cast<const GFX_tdst_BorderFade_*>(node->data);
  GFX_Seti(*List(), static_cast<uint16_t>(g_hall.viewfinder), kFrameFlags,
           static_cast<int32_t>(frame->ul_Flags | GFX_Cul_BorderFade_FadeOut));
}

const EVE_tdst_Params_* SwallowTrack(int32_t k) {
  const OBJ_tdst_ExtraParts_* x = g_hall.swallow != nullptr ? g_hall.swallow->pst_Extended : nullptr;
  const auto* data = x != nullptr ? static_cast<const EVE_tdst_Data_*>(x->pst_Events) : nullptr;
  if (data == nullptr || data->pst_ListParam == nullptr || k >= data->uw_NumParams) return nullptr;
  return &data->pst_ListParam[k];
}

// The swallow's keys as the world's event pass plays them: where each key of its round starts, with its
// heading (where its head, its +x, points in the round's plane), for the first lap seen in the hall; and
// how far the eased first key has taken it round at half its time.
void WatchSwallow() {
  const EVE_tdst_Params_* round = SwallowTrack(0);
  if (round == nullptr || g_hall.swallow->pst_GlobalMatrix == nullptr) return;
  const MATH_tdst_Matrix_& m = *g_hall.swallow->pst_GlobalMatrix;
  const int32_t key = round->uw_CurrentEvent;
  if (key != g_hall.swallowKey && g_hall.swallowKey >= 0 && g_hall.swallowKeys < kHallSwallowKeys + 1) {
    ++g_hall.swallowKeys;
    OSReport("demo: the swallow starts key %d of its round at (%.2f, %.2f) heading (%.2f, %.2f)\n", key,
             static_cast<double>(m.T.x - kHallSwallowAt[0]), static_cast<double>(m.T.z - kHallSwallowAt[2]),
             static_cast<double>(m.I.x), static_cast<double>(m.I.z));
  }
  g_hall.swallowKey = key;
  const float half = static_cast<float>(kHallSwallowLap / kHallSwallowKeys) / 120.0f;
  if (!g_hall.eased && g_hall.swallowKeys > 0 && key == 0 && round->f_Time >= half) {
    g_hall.eased = true;
    // The angle gone round from the top, as a share of the quarter.
    const float across = (m.T.x - kHallSwallowAt[0]) / kHallSwallowReach;
    const float up = 2.0f * (m.T.z - kHallSwallowAt[2]) / kHallSwallowReach;
    OSReport(
        "demo: the swallow eases out of the top of its round: %.2f of its first quarter at half its time\n",
        static_cast<double>(std::atan2(across, up) / 1.57079633f));
  }
}

// The figure's first arm: the second bone of its skeleton.
const OBJ_tdst_GameObject_* FigureArm() {
  const ANI_st_GameObjectAnim_* part = g_hall.figure != nullptr ? ANI_pst_GetPart(g_hall.figure) : nullptr;
  const TAB_tdst_PFtable_* bones =
      part != nullptr && part->pst_Skeleton != nullptr ? part->pst_Skeleton->pst_AllObjects : nullptr;
  if (bones == nullptr || bones->base == nullptr || bones->next - bones->base < 2 ||
      TAB_b_IsAHole(bones->base[1].p))
    return nullptr;
  return static_cast<const OBJ_tdst_GameObject_*>(bones->base[1].p);
}

float Lean(const OBJ_tdst_GameObject_* bone) {
  const MATH_tdst_Matrix_* m = bone != nullptr ? bone->pst_GlobalMatrix : nullptr;
  return m != nullptr ? std::atan2(m->K.x, m->K.z) : 0.0f;
}

// The figure's change of action: the arm's lean as it starts, halfway through the blend and once it is
// over.
void BlendFigure(const OBJ_tdst_GameObject_* arm) {
  const int32_t since = g_hall.frame - kHallFigureSwitch;
  if (since == 0) {
    OSReport("demo: the figure raises its arms high through a blend of %d frames from a lean of %.3f\n",
             kHallFigureBlend, static_cast<double>(Lean(arm)));
    AI_EvalFunc_ACTActionSet_C(g_hall.figure, 1);
  } else if (since == kHallFigureBlend / 2) {
    OSReport("demo: halfway through its blend the figure's arm leans %.3f\n", static_cast<double>(Lean(arm)));
  } else if (since == kHallFigureBlend + 10) {
    OSReport("demo: its blend over, the figure's arm leans %.3f\n", static_cast<double>(Lean(arm)));
  }
}

// The figure's mixer: the second move's coefficient held at 0, a half and 1, then swung between them; at the
// end of each hold, how far the arm leans out from the upright (its z axis in the figure's plane).
void MixFigure() {
  if (g_hall.figure == nullptr) return;
  const OBJ_tdst_GameObject_* arm = FigureArm();
  if (g_hall.frame >= kHallFigureSwitch) {
    BlendFigure(arm);
    return;
  }
  const int32_t hold = g_hall.frame / kHallFigureHold;
  if (g_hall.frame % kHallFigureHold == kHallFigureHold - 1 && hold < 3 && arm != nullptr)
    OSReport("demo: the figure's mixer blends its moves %.2f to %.2f: its arm leans %.3f\n",
             static_cast<double>(1.0f - g_hall.mix), static_cast<double>(g_hall.mix),
             static_cast<double>(Lean(arm)));
  g_hall.mix = hold < 3
                   ? 0.5f * static_cast<float>(hold)
                   : 0.5f - 0.5f * std::cos(0.05f * static_cast<float>(g_hall.frame - 3 * kHallFigureHold));
  AI_EvalFunc_AMIXSetCoeff_C(g_hall.figure, 1, g_hall.mix);
}

// What the screen's filters and effects do, said once each.
void Watch() {
  WatchSwallow();
  using AE = GDI_AfterEffects;
  const bool grey = (AE::m_status & GDI_AE_Monochromatic) != 0;
  const float amount = grey ? AE::GetParameter(GDI_AE_Monochromatic, 0) : 0.0f;
  const bool cold = (AE::m_status & GDI_AE_ColorBalance) != 0;
  const float balance = cold ? AE::GetParameter(GDI_AE_ColorBalance, 0) : 0.0f;
  if (!g_hall.grey && grey && amount > 0.99f) {
    g_hall.grey = true;
    OSReport("demo: the near room turns the screen black and white\n");
  }
  if (!g_hall.mixed && grey && cold && amount > 0.2f && amount < 0.8f) {
    g_hall.mixed = true;
    OSReport("demo: the doorway mixes the two rooms' looks (grey %.2f, cold %.2f)\n",
             static_cast<double>(amount), static_cast<double>(balance));
  }
  if (!g_hall.cold && cold && !grey && balance > kHallColdIntensity - 0.01f) {
    g_hall.cold = true;
    OSReport("demo: the far room takes the red out of the screen\n");
  }
  const float brightness =
      (AE::m_status & GDI_AE_Brightness) != 0 ? AE::GetParameter(GDI_AE_Brightness, 0) : 0.0f;
  if (!g_hall.lit && brightness > 0.55f) {
    g_hall.lit = true;
    OSReport("demo: the orb lights the screen up as the view comes near (brightness %.2f)\n",
             static_cast<double>(brightness));
  }
  if (!g_hall.swelled && g_hall.doorway != nullptr &&
      (g_hall.doorway->ast_Side[0].l_Running != 0 || g_hall.doorway->ast_Side[1].l_Running != 0)) {
    g_hall.swelled = true;
    OSReport("demo: the doorway's glow swells as the view crosses it (side %c)\n",
             g_hall.doorway->ast_Side[0].l_Running != 0 ? 'A' : 'B');
  }
  if (!g_hall.beams && g_hall.lamp != nullptr) {
    const auto* beams =
        static_cast<const MDF_BeamGen*>(MDF_pst_GetByType(g_hall.lamp, MDF_Cul_Type_BeamGen, 1, 0));
    if (beams != nullptr && beams->ul_NbPoints > 0) {
      g_hall.beams = true;
      OSReport("demo: the hall's lamp fans %u beams down\n", beams->ul_NbPoints);
    }
  }
  if (!g_hall.glared && g_hall.glare >= 0) {
    const GFX_tdst_List_* node = Node(g_hall.glare);
    const auto* glare = node != nullptr ? static_cast<const GFX_tdst_ComplexFlare_*>(node->data) : nullptr;
    if (glare != nullptr && glare->st_Flare.f_Intensity > 0.99f &&
        (glare->st_Flare.ul_Flags & GFX_Cul_Flare_Hidden) == 0) {
      g_hall.glared = true;
      OSReport("demo: the lamp's glare throws its ghosts across the screen\n");
    }
  }
  if (!g_hall.flashed && g_hall.flash >= 0 && Node(g_hall.flash) == nullptr) {
    g_hall.flashed = true;
    OSReport("demo: the viewfinder's flash has gone off\n");
  }
  if (!g_hall.closed && g_hall.iris >= 0) {
    const GFX_tdst_List_* node = Node(g_hall.iris);
    const auto* iris = node != nullptr ? static_cast<const GFX_tdst_Diaphragm_*>(node->data) : nullptr;
    if (iris != nullptr && iris->f_Time > iris->af_Phase[1] &&
        iris->f_Time < iris->af_Phase[1] + iris->af_Phase[2]) {
      g_hall.closed = true;
      OSReport("demo: the iris is closed\n");
    }
  }
  if (!g_hall.opened && g_hall.iris >= 0 && Node(g_hall.iris) == nullptr &&
      Node(g_hall.viewfinder) == nullptr && g_hall.frame > kOpenOutFrame) {
    g_hall.opened = true;
    OSReport("demo: the iris and the viewfinder have opened out\n");
  }
}

}  // namespace

void OpenGalleryHall(WOR_tdst_World_* world) {
  g_hall = Hall();
  g_hall.world = world;
  g_hall.eye = DEMO_pst_FindObject(world, [](OBJ_tdst_GameObject_* o, uint32_t id) {
    if ((id & OBJ_IdFlag_Visual) != 0 || o->pst_GlobalMatrix == nullptr) return false;
    const MATH_tdst_Vector_& at = o->pst_GlobalMatrix->T;
    return std::fabs(at.x - kHallX) < 0.01f && std::fabs(at.y - kHallEyeY) < 0.01f &&
           std::fabs(at.z - kHallEyeZ) < 0.01f;
  });
  g_hall.lamp = DEMO_pst_FindObject(world, [](OBJ_tdst_GameObject_* o, uint32_t) {
    return MDF_pst_GetByType(o, MDF_Cul_Type_BeamGen, 1, 0) != nullptr && o->pst_GlobalMatrix != nullptr &&
           std::fabs(o->pst_GlobalMatrix->T.x - kHallX) < 0.01f;
  });
  g_hall.orb = DEMO_pst_FindVisibleAt(world, kHallX, kHallOrbY, kHallOrbZ);
  DEMO_pst_FindObject(world, [](OBJ_tdst_GameObject_* o, uint32_t) {
    g_hall.doorway = static_cast<MDF_AmbianceLinker*>(MDF_pst_GetByType(o, kLinkerKind, 1, 0));
    return g_hall.doorway != nullptr;
  });
  g_hall.figure = DEMO_pst_FindObject(world, [](OBJ_tdst_GameObject_* o, uint32_t id) {
    return (id & OBJ_IdFlag_Anim) != 0 && o->pst_GlobalMatrix != nullptr &&
           std::fabs(o->pst_GlobalMatrix->T.x - kHallFigureAt[0]) < 0.01f &&
           std::fabs(o->pst_GlobalMatrix->T.y - kHallFigureAt[1]) < 0.01f;
  });
  g_hall.swallow = DEMO_pst_FindObject(world, [](OBJ_tdst_GameObject_* o, uint32_t) {
    return o->pst_Extended != nullptr && o->pst_Extended->pst_Events != nullptr &&
           o->pst_GlobalMatrix != nullptr && std::fabs(o->pst_GlobalMatrix->T.y - kHallSwallowAt[1]) < 0.01f;
  });
}

bool GalleryHallFrame(int32_t galleryFrame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView) {
  if (g_hall.world == nullptr || view == nullptr) return false;
  if (g_hall.pressed < 0) {
    if (galleryFrame == 0 || AI_EvalFunc_IoButtonJustPressed_C(0, INO_e_PadUp) == 0) return false;
    g_hall.pressed = galleryFrame;
    Cover();
    OSReport("demo: the view walks on to the second hall\n");
  }
  if (g_hall.frame < 0) {
    if (galleryFrame - g_hall.pressed < kMoveFrames) return false;
    g_hall.frame = 0;
    // The rooms' zones drive the colour balance's levels; the hall switches the effect itself on.
    AI_EvalFunc_Gsp_AE_MASTER_C(GDI_AE_ColorBalance, 1, 0, 0.0f);
    FrameTheView();
    HangGlows();
    if (g_hall.figure != nullptr) {
      AI_EvalFunc_ACTActionSet_C(g_hall.figure, 0);
      OSReport("demo: the figure beside the orb starts its two moves at once\n");
    }
  }
  const float walked = std::fmin(static_cast<float>(g_hall.frame) / kHallWalkFrames, 1.0f);
  MATH_tdst_Matrix_ at = stageView;
  at.T = {stageView.T.x + kHallX, stageView.T.y + (kHallWalkTo - stageView.T.y) * walked, stageView.T.z};
  WOR_View_SetViewPoint(view, &at, nullptr, 0, 1);
  if (g_hall.eye != nullptr) AI_EvalFunc_OBJSetPos_C(g_hall.eye, &at.T);
  if (g_hall.frame == kFlashFrame) Flash();
  if (g_hall.frame == kIrisFrame) Iris();
  if (g_hall.frame == kOpenOutFrame) OpenOut();
  MixFigure();
  Watch();
  ++g_hall.frame;
  return true;
}

void CloseGalleryHall() {
  if (g_hall.world == nullptr) return;
  for (int32_t id :
       {g_hall.viewfinder, g_hall.flash, g_hall.iris, g_hall.glare, g_hall.card, g_hall.swatches})
    if (Node(id) != nullptr) GFX_Del(List(), static_cast<uint16_t>(id));
  if (g_hall.eye != nullptr) {
    const MATH_tdst_Vector_ home = {kHallX, kHallEyeY, kHallEyeZ};
    AI_EvalFunc_OBJSetPos_C(g_hall.eye, &home);
  }
  if (g_hall.frame >= 0) {
    AI_EvalFunc_Gsp_AE_MASTER_C(GDI_AE_ColorBalance, 0, 0, 0.0f);
    OSReport("demo: the view leaves the second hall after %d frames\n", g_hall.frame);
  }
  g_hall = Hall();
}

}  // namespace demo
