// The gallery's puppet theatre, where the remote's minus button takes the view from the gallery: the view
// walks up to the boards, the play's title card shows over the backdrop while the curtain rises, and the
// play begins. The hero's cues come from the prompter's track it carries (it steps up to the jester and
// back, turning; night falls on the backdrop; the jester's vanishing trick; the view closes in for the
// bow), while the theatre's scripts move the rest: the jester's pirouette, the chorus leaving at night and
// coming back by day, the jester's second costume, the hat that the jester steals from the hero's head and
// gives back, the hero's bow and the curtain's fall. The scripts say in the log what they see of the play.
#include <cmath>
#include <cstdint>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoTheatre.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/INO.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_CharacterFX.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions_cfx.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_material.h"
#include "engine/script/AIfunctions_math.h"
#include "engine/script/AIfunctions_object.h"
#include "engine/script/AIfunctions_particle.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/script/AIfunctions_view.h"
#include "engine/script/AIfunctions_world.h"
#include "engine/shell/WORinit.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr float kPi = 3.14159265f;
// The black screen that covers the move from the gallery; the view moves on under it.
constexpr int32_t kMoveFrames = 12;
// The jester's pirouette: a whole turn about its own upright over kSpinFrames, from the cues' start.
constexpr int32_t kSpinFrames = 60;
constexpr int32_t kWobbleFrames = kSpinFrames / 8;
constexpr float kWobble = 0.03f;
// The hero's bow: it leans forward over kBowFrames and straightens over as many.
constexpr int32_t kBowFrames = 12;
constexpr float kBowStep = 0.04f;
// The curtain's travel: up off the boards' view as the play begins, down again at its end.
constexpr float kCurtainRise = 6.5f;
// The extended flag that runs an object's event tracks only while it is in view.
constexpr uint32_t kEventsInViewOnly = 0x04;
// The jester's figure: its material's first level; the title card's priority.
constexpr uint32_t kFigure = 0;
constexpr int32_t kNightLevel = 1;
constexpr int32_t kCardPriority = 1;
// The chorus's sway: a lean one way over kSwayFrames, then back.
constexpr int32_t kSwayFrames = 20;

struct Theatre {
  WOR_tdst_World_* world = nullptr;
  OBJ_tdst_GameObject_* hero = nullptr;
  OBJ_tdst_GameObject_* hat = nullptr;
  OBJ_tdst_GameObject_* jester = nullptr;
  OBJ_tdst_GameObject_* backdrop = nullptr;
  OBJ_tdst_GameObject_* curtain = nullptr;
  OBJ_tdst_GameObject_* chorus = nullptr;
  OBJ_tdst_GameObject_* chorusA = nullptr;
  OBJ_tdst_GameObject_* chorusB = nullptr;
  OBJ_tdst_GameObject_* boards = nullptr;
  int32_t pressed = -1;   // the gallery frame the minus button was released on
  int32_t frame = -1;     // the theatre's own frame, from the move on
  int32_t card = -1;      // the title card's player
  float focal = 0.0f;     // the view's focal as the view came in
  int32_t occluders = 1;  // the alpha occluders' switch as the view came in
  MATH_tdst_Vector_ heroMark{}, jesterMark{};
  MATH_tdst_Matrix_ heroAt{}, jesterAt{};
  bool stepped = false, night = false, vanished = false, returned = false, stolen = false, day = false;
  bool bowed = false, zoomed = false, carded = false;
  // The chorus's sway: each member's own lean and the frame of the theatre it starts on.
  float sway[2] = {};
  int32_t swayFrom[2] = {};
};

Theatre g_theatre;

OBJ_tdst_GameObject_* At(float x, float y, float z) {
  return DEMO_pst_FindVisibleAt(g_theatre.world, x, y, z);
}

MDF_CharacterFX* JesterEffects() { return CFX_GetCharacterFXModifier(g_theatre.jester, -1); }

// The jester's dissolve of an id, or null.
const tdstCharacterFX_AlphaManager_* Dissolve(int32_t id) {
  const MDF_CharacterFX* m = JesterEffects();
  for (int32_t i = 0; m != nullptr && i < m->l_NbAlphas; ++i)
    if (m->dst_Alphas[i].l_Id == id) return &m->dst_Alphas[i];
  return nullptr;
}

bool Ended(const tdstCharacterFX_AlphaManager_* a) {
  return a != nullptr && (a->ul_Flags & CFX_Cul_AlphaSaved) != 0 && (a->ul_Flags & CFX_Cul_AlphaFading) == 0;
}

MATH_tdst_Vector_ PlaceOf(OBJ_tdst_GameObject_* o) {
  MATH_tdst_Vector_ at{};
  AI_EvalFunc_OBJGetPos_C(o, &at);
  return at;
}

// The prompter's track back at its first cue.
void RewindCues() {
  OBJ_tdst_GameObject_* hero = g_theatre.hero;
  if (hero->pst_Extended != nullptr && hero->pst_Extended->pst_Events != nullptr)
    EVE_ReinitData(static_cast<EVE_tdst_Data_*>(hero->pst_Extended->pst_Events));
}

// The hat on a puppet's head: attached to it, set on its place and orientation, then raised to its head,
// cocked a little and turned to face the view.
void HatOn(OBJ_tdst_GameObject_* puppet) {
  AI_EvalFunc_OBJ_HierarchySetFather_C(g_theatre.hat, puppet);
  AI_EvalFunc_OBJ_RejoinAndOrient_C(g_theatre.hat, puppet);
  // An attached object's place is its local one, which the hierarchy pass carries to its global.
  if (OBJ_tdst_HierarchyLink_* link = g_theatre.hat->pst_Base->pst_Hierarchy)
    link->st_LocalMatrix.T = {0.0f, 0.0f, kTheatreHatZ};
  const MATH_tdst_Vector_ toView = {0.0f, 1.0f, 0.0f};
  AI_EvalFunc_OBJ_SightSet_C(g_theatre.hat, &toView);
  const MATH_tdst_Vector_ cocked = {0.15f, 0.0f, 1.0f};
  AI_EvalFunc_OBJ_BankingSet_C(g_theatre.hat, &cocked);
  AI_EvalFunc_OBJ_Bind_C(g_theatre.hat, puppet);
}

// The hero looks at the jester: its sight towards the jester on the boards' level, its up the boards'.
void HeroLooksAtJester() {
  MATH_tdst_Vector_ sight = {g_theatre.jesterMark.x - g_theatre.heroMark.x, 0.0f, 0.0f};
  AI_EvalFunc_MATHVecSetNormVector_C(&sight, 1.0f);
  MATH_tdst_Vector_ up = {0.0f, 0.0f, 1.0f};
  MATH_tdst_Vector_ side{};
  AI_EvalFunc_MATHVecCrossProduct_C(&sight, &up, &side);
  // The sight turned a quarter about the side is the up: the frame is upright.
  MATH_tdst_Vector_ check = sight;
  AI_EvalFunc_MATHVecRotate_C(&check, &side, kPi / 2.0f, &check);
  const MATH_tdst_Vector_ ground = {0.0f, 0.0f, 0.0f};
  AI_EvalFunc_OBJ_SightGeneralSet_C(g_theatre.hero, &sight, &up);
  MATH_tdst_Vector_ horizon{};
  AI_EvalFunc_OBJ_HorizonGet_C(g_theatre.hero, &horizon);
  MATH_tdst_Vector_ flat = horizon;
  flat.z = ground.z;
  OSReport("demo: the hero turns to the jester (its horizon %s, its frame %s)\n",
           AI_EvalFunc_MTHVecEqualWithEpsilon_C(&horizon, &flat, 0.01f) != 0 ? "level" : "tilted",
           AI_EvalFunc_MTHVecEqualWithEpsilon_C(&check, &up, 0.01f) != 0 ? "upright" : "askew");
}

void Programme(int32_t f) {
  if (f >= kTheatreCurtainUp && f < kTheatreCurtainUp + kTheatreCurtainUpFrames) {
    MATH_tdst_Vector_ rise = {0.0f, 0.0f, kCurtainRise / kTheatreCurtainUpFrames};
    AI_EvalFunc_OBJMoveLocal_C(g_theatre.curtain, &rise);
  }
  if (f >= kTheatreCurtainDown && f < kTheatreCurtainDown + kTheatreCurtainUpFrames) {
    MATH_tdst_Vector_ fall = {0.0f, 0.0f, -kCurtainRise / kTheatreCurtainUpFrames};
    AI_EvalFunc_OBJMoveLocal_C(g_theatre.curtain, &fall);
  }
  if (f == kTheatreCurtainUp + kTheatreCurtainUpFrames / 2 && g_theatre.card >= 0) BINK_EvalFunc_Pause_C();
  if (f == kTheatreCurtainUp + kTheatreCurtainUpFrames / 2 + 4 && g_theatre.card >= 0)
    BINK_EvalFunc_Resume_C();
  if (f == kTheatreCuesFrom) {
    if (g_theatre.card >= 0) {
      OSReport("demo: the play's title card %s as the curtain opens\n",
               BINK_EvalFunc_VideoIsPlaying_C(g_theatre.card) != 0 ? "plays" : "has ended");
      BINK_EvalFunc_StopVideo_C(g_theatre.card);
      g_theatre.card = -1;
    }
    // The prompter's cues run from here, from the first, on the hero's track, while the hero stands in view.
    AI_EvalFunc_OBJ_CapaSet_C(g_theatre.hero, kEventsInViewOnly, 0);
    RewindCues();
    AI_EvalFunc_OBJ_FlagInactiveSet_C(g_theatre.hero, 0);
    OSReport("demo: the curtain is up; the prompter gives the hero its cues\n");
  }
  // The jester's pirouette: a whole turn about the upright, then a wobble forward and back and from side to
  // side, each undone by its opposite.
  if (f >= kTheatreCuesFrom && f < kTheatreCuesFrom + kSpinFrames) {
    const int32_t k = f - kTheatreCuesFrom;
    if (k < kSpinFrames / 2) {
      AI_EvalFunc_OBJRotateGlobalZ_C(g_theatre.jester, 4.0f * kPi / kSpinFrames);
    } else {
      const int32_t w = (k - kSpinFrames / 2) / kWobbleFrames;
      const float sway = w % 2 == 0 ? kWobble : -kWobble;
      if (w < 2)
        AI_EvalFunc_OBJRotateGlobalX_C(g_theatre.jester, sway);
      else
        AI_EvalFunc_OBJRotateGlobalY_C(g_theatre.jester, sway);
    }
    if (k + 1 == kSpinFrames) OSReport("demo: the jester's pirouette ends\n");
  }
  if (f == kTheatreCuesFrom + 62) HeroLooksAtJester();
  // The chorus sways from side to side as the play begins, each member to its own beat.
  OBJ_tdst_GameObject_* const chorus[2] = {g_theatre.chorusA, g_theatre.chorusB};
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t k = f - g_theatre.swayFrom[i];
    if (chorus[i] == nullptr || k < 0 || k >= 4 * kSwayFrames) continue;  // two sways, back upright
    AI_EvalFunc_OBJRotateLocalY_C(chorus[i],
                                  (k / kSwayFrames) % 2 == 0 ? g_theatre.sway[i] : -g_theatre.sway[i]);
  }
  if (f == kTheatreNightAt) {
    AI_EvalFunc_GRPInvisibleSet_C(g_theatre.chorus, 1);
    AI_EvalFunc_GRPInactiveSet_C(g_theatre.chorus, 1);
  }
  // The night's sky comes up over the day's as the night's level shows (its local alpha, in 32 steps).
  if (f >= kTheatreNightAt && f < kTheatreNightAt + 32)
    AI_EvalFunc_SetLocalAlpha_C(g_theatre.backdrop, kFigure, kNightLevel, f - kTheatreNightAt);
  // The jester changes its costume while it is away, a frame before it comes back.
  if (f == kTheatreReturnAt - 1) AI_EvalFunc_MATSetMat_C(g_theatre.jester, kTheatreCostumeMaterial);
  // The jester blinks as it takes the hat, and again, longer, as day returns.
  if (f == kTheatreHatAt) {
    AI_EvalFunc_CFX_AlphaTrigger_C(g_theatre.jester, kTheatreBlinkAlpha);
    HatOn(g_theatre.jester);
  }
  if (f == kTheatreDayAt + 10)
    AI_EvalFunc_CFX_GroupTriggerWithDuration_C(g_theatre.jester, kTheatreBlinkGroup, 0.5f);
  if (f == kTheatreDayAt + 20) AI_EvalFunc_CFX_GroupStop_C(g_theatre.jester, kTheatreBlinkGroup);
  if (f == kTheatreBowAt + 2 * kBowFrames)
    AI_EvalFunc_CFX_GroupTriggerAtGao_C(g_theatre.jester, kTheatreBlinkGroup, g_theatre.hero);
  if (f == kTheatreDayAt) {
    AI_EvalFunc_GRPInvisibleSet_C(g_theatre.chorus, 0);
    AI_EvalFunc_GRPInactiveSet_C(g_theatre.chorus, 0);
    HatOn(g_theatre.hero);
  }
  // The finale: the chorus put on the hero's colours, the jester grows, the hero bows and blushes.
  if (f == kTheatreBowAt) {
    AI_EvalFunc_MATCopyMATFromGAO_C(g_theatre.chorusA, g_theatre.hero);
    AI_EvalFunc_MATCopyMATFromGAO_C(g_theatre.chorusB, g_theatre.hero);
    AI_EvalFunc_OBJ_ZoomSet_C(g_theatre.jester, 1.25f);
    AI_EvalFunc_MATSetConstant_C(g_theatre.hero, 0xFF8080FFu, kFigure);
  }
  if (f >= kTheatreBowAt && f < kTheatreBowAt + 2 * kBowFrames)
    AI_EvalFunc_OBJRotateLocalX_C(g_theatre.hero, f < kTheatreBowAt + kBowFrames ? -kBowStep : kBowStep);
}

// What the play does, said once each.
void Watch(int32_t f) {
  const MATH_tdst_Vector_ hero = PlaceOf(g_theatre.hero);
  if (!g_theatre.stepped && hero.x > g_theatre.heroMark.x + 0.7f) {
    g_theatre.stepped = true;
    OSReport("demo: the hero steps up to the jester (%.1f on)\n",
             static_cast<double>(hero.x - g_theatre.heroMark.x));
  }
  MAT_tdst_Material_* sky = MAT_ValidateSUBMAT_C(g_theatre.backdrop, kFigure);
  MAT_tdst_MTLevel_* nightLevel = nullptr;
  if (sky != nullptr) MAT_GetMtxLvlPtr(sky, &nightLevel, 0, kNightLevel);
  const bool nightShows = nightLevel != nullptr && (nightLevel->ul_Flags & MAT_Cul_LF_Disabled) == 0;
  if (!g_theatre.night && nightShows && f >= kTheatreNightAt) {
    g_theatre.night = true;
    OSReport("demo: night falls on the theatre's backdrop; the chorus leaves\n");
  }
  if (!g_theatre.vanished && f > kTheatreTrickAt && Ended(Dissolve(kTheatreVanishAlpha))) {
    g_theatre.vanished = true;
    OSReport("demo: the jester vanishes\n");
  }
  if (!g_theatre.returned && f > kTheatreReturnAt && Ended(Dissolve(kTheatreReturnAlpha))) {
    g_theatre.returned = true;
    OSReport("demo: the jester comes back in its second costume\n");
  }
  if (!g_theatre.stolen && f >= kTheatreHatAt) {
    MATH_tdst_Vector_ hat = PlaceOf(g_theatre.hat), jester = PlaceOf(g_theatre.jester);
    jester.z += kTheatreHatZ;
    // On its head, within the lean of the jester's wobble and the hat's cock.
    if (AI_EvalFunc_MTHVecEqualWithEpsilon_C(&hat, &jester, 0.25f) != 0) {
      g_theatre.stolen = true;
      OSReport("demo: the jester steals the hero's hat\n");
    }
  }
  // The hat's place follows its new father at the next hierarchy pass: looked at a few frames on.
  if (!g_theatre.day && g_theatre.night && !nightShows && f >= kTheatreDayAt + 5) {
    g_theatre.day = true;
    MATH_tdst_Vector_ hat = PlaceOf(g_theatre.hat), head = PlaceOf(g_theatre.hero);
    head.z += kTheatreHatZ;
    OSReport(
        "demo: day returns; the chorus comes back; the hat is %s\n",
        AI_EvalFunc_MTHVecEqualWithEpsilon_C(&hat, &head, 0.05f) != 0 ? "back on the hero's head" : "lost");
  }
  if (!g_theatre.zoomed && AI_EvalFunc_VIEWFocaleGet_C(0) > g_theatre.focal * 1.2f) {
    g_theatre.zoomed = true;
    OSReport("demo: the view closes in on the boards for the bow\n");
  }
  if (!g_theatre.bowed && f == kTheatreBowAt + kBowFrames) {
    g_theatre.bowed = true;
    MATH_tdst_Vector_ sight{};
    AI_EvalFunc_OBJ_SightGet_C(g_theatre.hero, &sight);
    OSReport("demo: the hero bows\n");
  }
}

}  // namespace

void OpenGalleryScript(WOR_tdst_World_* world) {
  g_theatre = Theatre();
  g_theatre.world = world;
  g_theatre.hero = At(kTheatreHeroX, kTheatreMarkY, kTheatreFloor);
  g_theatre.jester = At(kTheatreJesterX, kTheatreMarkY, kTheatreFloor);
  g_theatre.hat = At(kTheatreHeroX, kTheatreMarkY, kTheatreFloor + kTheatreHatZ);
  g_theatre.backdrop = At(kTheatreX, kTheatreBackdropY, kTheatreFloor);
  g_theatre.curtain = At(kTheatreX, kTheatreCurtainY, kTheatreFloor);
  g_theatre.boards = At(kTheatreX, kTheatreBackdropY + 4.5f, kTheatreFloor);
  g_theatre.chorusA = At(kTheatreX - kTheatreChorusHalf, kTheatreChorusY, kTheatreFloor);
  g_theatre.chorusB = At(kTheatreX + kTheatreChorusHalf, kTheatreChorusY, kTheatreFloor);
  g_theatre.chorus = DEMO_pst_FindObject(world, [](OBJ_tdst_GameObject_* o, uint32_t) {
    return (o->ul_IdentityFlags & OBJ_IdFlag_Group) != 0 && o->pst_GlobalMatrix != nullptr &&
           std::fabs(o->pst_GlobalMatrix->T.x - kTheatreX) < 0.01f;
  });
}

bool GalleryScriptFrame(int32_t galleryFrame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView) {
  if (g_theatre.world == nullptr || view == nullptr || g_theatre.hero == nullptr ||
      g_theatre.jester == nullptr || g_theatre.hat == nullptr || g_theatre.curtain == nullptr ||
      g_theatre.backdrop == nullptr)
    return false;
  if (g_theatre.pressed < 0) {
    if (galleryFrame == 0 || AI_EvalFunc_IoButtonJustReleased_C(0, INO_e_Select) == 0) return false;
    g_theatre.pressed = galleryFrame;
    OSReport("demo: the view walks on to the puppet theatre\n");
  }
  if (g_theatre.frame < 0) {
    if (galleryFrame - g_theatre.pressed < kMoveFrames) return false;
    g_theatre.frame = 0;
    g_theatre.heroMark = PlaceOf(g_theatre.hero);
    g_theatre.jesterMark = PlaceOf(g_theatre.jester);
    g_theatre.heroAt = *g_theatre.hero->pst_GlobalMatrix;
    g_theatre.jesterAt = *g_theatre.jester->pst_GlobalMatrix;
    g_theatre.focal = AI_EvalFunc_VIEWFocaleGet_C(0);
    for (int32_t i = 0; i < 2; ++i) {
      g_theatre.sway[i] = AI_EvalFunc_MATHLocalRandFloat_C(0.004f, 0.008f);
      g_theatre.swayFrom[i] = AI_EvalFunc_MATHLocalRandInt_C(0, kSwayFrames);
    }
    OSReport("demo: the theatre's view %s\n",
             AI_EvalFunc_VIEWGetObject_C(0) != nullptr ? "follows a camera object" : "stands on its own");
    // The theatre's puppets draw with materials of their own, which the play changes.
    AI_EvalFunc_OBJ_DuplicateMaterial_C(g_theatre.jester);
    AI_EvalFunc_OBJ_DuplicateMaterial_C(g_theatre.hero);
    AI_EvalFunc_OBJ_DuplicateMaterial_C(g_theatre.backdrop);
    // Day: the backdrop's night level off; the jester's dither kept above its faintest texels.
    AI_EvalFunc_MATEnableMltxtLvl_C(g_theatre.backdrop, kFigure, kNightLevel, 0);
    AI_EvalFunc_SetALPHATRESH_C(g_theatre.jester, kFigure, 0, 4);
    // The curtain hides nothing behind it by fading: the theatre's occluders stay solid.
    g_theatre.occluders = AI_EvalFunc_MDF_AlphaOccluder_GetGlobalEnable_C();
    AI_EvalFunc_MDF_AlphaOccluder_SetGlobalEnable_C(0);
    // The title card over the top of the backdrop, narrower on a wide screen.
    const float width = AI_EvalFunc_RENDER_ViewportIsWidescreen_C() != 0 ? 0.3f : 0.4f;
    g_theatre.card = BINK_EvalFunc_PlayVideoStretch_C(kTheatreTitleVideo, kCardPriority, 0.5f - width / 2.0f,
                                                      0.08f, width, 0.2f);
    if (g_theatre.card >= 0) {
      BINK_EvalFunc_SetAlpha_C(g_theatre.card, 0.85f);
      BINK_EvalFunc_SyncVideoWithAudio_C(g_theatre.card, 0, 0.0f);
    }
    OSReport("demo: the theatre's title card %s (the play is given in %d languages)\n",
             g_theatre.card >= 0 ? "shows" : "is missing", AI_EvalFunc_Language_GetCount_C());
    // Where the view's middle falls on the boards.
    const MATH_tdst_Vector_ middle = {0.5f, 0.5f, 0.0f};
    MATH_tdst_Vector_ on{};
    AI_EvalFunc_VIEW2dTo3dOnObject_C(0, &middle, g_theatre.boards, &on);
  }
  const float walked = std::fmin(static_cast<float>(g_theatre.frame) / kTheatreWalkFrames, 1.0f);
  MATH_tdst_Matrix_ at = stageView;
  at.T = {stageView.T.x + kTheatreX, stageView.T.y + (kTheatreWalkTo - stageView.T.y) * walked,
          stageView.T.z};
  WOR_View_SetViewPoint(view, &at, nullptr, 0, 1);
  Programme(g_theatre.frame);
  Watch(g_theatre.frame);
  ++g_theatre.frame;
  return true;
}

void CloseGalleryScript() {
  if (g_theatre.world == nullptr || g_theatre.frame < 0) {
    g_theatre = Theatre();
    return;
  }
  // The play's end: its cues stopped, the puppets, the curtain and the hat back on their marks, the
  // costumes, the view's focal and the occluders' switch as they were.
  Theatre& t = g_theatre;
  AI_EvalFunc_OBJ_FlagInactiveSet_C(t.hero, 1);
  RewindCues();
  if (t.card >= 0) BINK_EvalFunc_StopVideo_C(t.card);
  AI_EvalFunc_CFX_GroupStopAll_C(t.jester);
  AI_EvalFunc_CFX_GroupKill_C(t.jester, kTheatreBlinkGroup);
  AI_EvalFunc_MATSetMat_C(t.jester, kTheatreJesterMaterial);
  AI_EvalFunc_MATSetMat_C(t.chorusA, kTheatreChorusMaterial);
  AI_EvalFunc_MATSetMat_C(t.chorusB, kTheatreChorusMaterial);
  AI_EvalFunc_OBJ_ZoomSet_C(t.jester, 1.0f);
  AI_EvalFunc_GRPInvisibleSet_C(t.chorus, 0);
  AI_EvalFunc_GRPInactiveSet_C(t.chorus, 0);
  const MATH_tdst_Vector_ curtain = {kTheatreX, kTheatreCurtainY, kTheatreFloor};
  AI_EvalFunc_OBJSetPos_C(t.curtain, &curtain);
  *t.hero->pst_GlobalMatrix = t.heroAt;
  *t.jester->pst_GlobalMatrix = t.jesterAt;
  HatOn(t.hero);
  AI_EvalFunc_VIEWFocaleSet_C(0, t.focal);
  AI_EvalFunc_MDF_AlphaOccluder_SetGlobalEnable_C(t.occluders);
  OSReport("demo: the view leaves the puppet theatre after %d frames\n", t.frame);
  g_theatre = Theatre();
}

}  // namespace demo
