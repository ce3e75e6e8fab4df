// The song, started from the menu (Menu.cpp): its move cues judged through the motion-recognition bridge for
// each player, the scores, and the best score kept in the save file's shared block (the universe's variable
// "BestScore", flagged common). Each connected remote has its dancer on the stage (DemoKeys.h), shown while
// it is connected; the players are the remotes connected when the song starts. While the song plays each
// remote's swings turn its dancer, and the dancer's action kit moves its skeleton: it plays an action per
// move cue of its player's and its idle between them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "demo/scripts/DemoBeat.h"
#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoKeys.h"
#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoSong.h"
#include "engine/base/FrameStages.h"
#include "engine/base/INO.h"
#include "engine/base/INOsaving.h"
#include "engine/base/LOAHandle.h"
#include "engine/base/MATHstruct.h"
#include "engine/base/revoINOsaving.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_Audio.h"
#include "engine/modifiers/MDFmodifier_CharacterFX.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AI.h"
#include "engine/script/AIVuriVode.h"
#include "engine/script/AIfunctions.h"
#include "engine/script/AIfunctions_anim.h"
#include "engine/script/AIfunctions_audio.h"
#include "engine/script/AIfunctions_cfx.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_object.h"
#include "engine/script/AIfunctions_particle.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/script/AIfunctions_save.h"
#include "engine/script/AIstruct.h"
#include "engine/shell/WORinit.h"
#include "graphics/display/GRO.h"
#include "platform/os/os_report.h"
#include "platform/os/os_thread.h"
#include "platform/pad/kpad.h"

namespace demo {

namespace {

// Player p dances with the remote on channel p, its dancer is dancer p, and it feeds the bridge's
// accelerometer slot p.
constexpr int32_t kPlayers = kDancerCount;
static_assert(kRecordedPlayers == kPlayers, "each player's moves are recorded");
constexpr int32_t kProfile = 0;      // the save's player profile
constexpr uint32_t kLoadWait = 600;  // frames a classifier is awaited once the loader's queue is empty
// The dancer's changes of action blend over ten frames: the path said of a change covers the frame before
// it, those ten and one after.
constexpr uint32_t kBlendPathFrames = 12;
constexpr uint32_t kMenuMusicFrames = 90;

enum class Phase { kStart, kLoading, kMenu, kGallery, kPractice, kJukebox, kScreening, kSong, kSaving, kDone };
enum class Save { kChecking, kReady, kOff };

struct Song {
  Phase phase = Phase::kStart;
  Save save = Save::kChecking;
  bool saveRetried = false;
  uint32_t answered = 0;  // the save status last answered: each dialog is answered once
  bool asking = false;    // the damaged save's question waits for the player's answer
  bool standby = false;   // the song is the attract mode's (the standby trace plays): it keeps no score
  uint32_t loadWait = 0;
  uint32_t frame = 0;           // of the song, from the frame A went down
  int32_t score = 0;            // the song's: the best of its players' scores
  bool playing[kPlayers] = {};  // the players of the song: their remotes were connected when it started
  int32_t players = 0;
  int32_t scores[kPlayers] = {};
  int32_t bests[kPlayers] = {};  // each player's best over this run's songs
  bool shown[kPlayers] = {};     // the dancers on the stage, by their remotes
  // The sparkles and glows of dancers 2 to 4, copies made as each comes on the stage (GiveOwnEffects)
  // and destroyed as it leaves (TakeOwnEffects); with each glow the first dancer's that its effect group
  // lit before.
  OBJ_tdst_GameObject_* sparkles[kPlayers] = {};
  struct Glow {
    OBJ_tdst_GameObject_* own = nullptr;
    OBJ_tdst_GameObject_* shared = nullptr;
  };
  static constexpr int32_t kMaxGlows = 4;
  Glow glows[kPlayers][kMaxGlows] = {};
  bool saveRequested = false;
  uint32_t elapsed = 0;     // frames the universe ran
  uint32_t waited = 0;      // the frame the song started on
  uint32_t scoreShown = 0;  // frames the score has shown
  // The processor time of the whole program over each frame of the song, for the benchmarks.
  std::clock_t lastClock = 0;
  float frameCost[kSongFrames] = {};
  // The same frames' wall time (the host's steady clock), and the clock at the last frame's end.
  int64_t lastWallNs = 0;
  float frameWall[kSongFrames] = {};
  // Each dancer's left arm's turn over the current cue, radians: the least and the most seen.
  float armLow[kPlayers] = {}, armHigh[kPlayers] = {};
  // The first dancer changing action: the action it was last seen in, and from the frame before a change
  // the arms' turns on each frame while the change blends (the paths are said when full).
  int32_t action = -1;
  int32_t actionFrom = -1;
  uint32_t changeFrame = 0;  // the song frame it changed on
  uint32_t pathLength = 0;
  float lastTurns[2] = {};  // the left and the right arm
  float path[2][kBlendPathFrames] = {};
  // The ribbon's lowest point when the song started, and the farthest it has swung from there.
  bool ribbonSeen = false;
  MATH_tdst_Vector_ ribbonRest{0.0f, 0.0f, 0.0f};
  float ribbonSwing = 0.0f;
  bool inSoundZone = false;  // the stage's audio zone has the listener inside
};

Song g_song;

// The song's screen effects: it opens from black and closes through black, and each player's gauge at the
// top left fills with the score as the moves are judged (Gauges.cpp).
constexpr uint32_t kBlack = 0x000000;

void OpenSong() {
  AI_EvalFunc_GFXCreateTransition_C(static_cast<int32_t>(kBlack), 0.0f, 0.0f, 0.5f);
  for (int32_t p = 0; p < kPlayers; ++p)
    if (g_song.playing[p]) OpenPlayerGauge(p);
}

void FillGauge(int32_t player) {
  FillPlayerGauge(player, g_song.scores[player], static_cast<int32_t>(kCueCount) * kPointsPerMove);
}

void CloseSong() { AI_EvalFunc_GFXCreateTransition_C(static_cast<int32_t>(kBlack), 0.1f, 0.05f, 0.15f); }

// The dancer: the main world's animated object with an action kit standing at the dancer's place, whose
// gizmos are its bones' (the bone pass puts them there each frame). Looked for every frame, as the main
// world may change.
constexpr float kTurnPerG = 0.06f;  // radians a frame for each g of swing
constexpr int32_t kBody = 0, kLeftArm = 1, kRightArm = 2;
// The dancer's actions: the idle, then one per move (by the move's number), then the step into a move.
constexpr int32_t kIdleAction = 0;
int32_t MoveAction(Move move) { return 1 + static_cast<int32_t>(move); }

OBJ_tdst_GizmoSet_* Skeleton(OBJ_tdst_GameObject_* object) {
  if (object->pst_Base == nullptr) return nullptr;
  OBJ_tdst_GizmoSet_* bones = object->pst_Base->pst_AddMatrix;
  const uint32_t id = AI_EvalFunc_OBJ_FlagsIdentityGet_C(object);
  if (bones == nullptr || bones->p_Gizmos == nullptr || bones->l_NbGizmos <= kRightArm ||
      (id & OBJ_IdFlag_GizmoLinks) != 0)
    return nullptr;
  return bones;
}

// Whether an object stands at dancer p's place (its parts stand within a unit of it).
bool AtPlace(const OBJ_tdst_GameObject_* object, int32_t p) {
  if (object->pst_GlobalMatrix == nullptr) return false;
  const MATH_tdst_Vector_& at = object->pst_GlobalMatrix->T;
  return std::fabs(at.x - kDancerPlaces[p][0]) < 1.0f && std::fabs(at.y - kDancerPlaces[p][1]) < 1.0f;
}

template <typename Match>
OBJ_tdst_GameObject_* FindInMainWorld(Match match) {
  return DEMO_pst_FindObject(MAI_gst_MainHandles.pst_World, match);
}

OBJ_tdst_GameObject_* FindDancer(int32_t p) {
  return FindInMainWorld([p](OBJ_tdst_GameObject_* object, uint32_t id) {
    return (id & OBJ_IdFlag_Anim) != 0 && (id & OBJ_IdFlag_Bone) == 0 &&
           AI_EvalFunc_ACTHasKit_C(object) != 0 && Skeleton(object) != nullptr && AtPlace(object, p);
  });
}

// The dancer's body bone, which carries its figure and the dissolve of its checker.
OBJ_tdst_GameObject_* Body(OBJ_tdst_GameObject_* dancer) {
  return dancer != nullptr ? AI_EvalFunc_ANICanalGaoGet_C(dancer, kBody) : nullptr;
}

// The listener follows the first dancer while the song plays, and stands at the view (the origin, with no
// object) before and after: so it enters the stage's audio zone as the song starts and leaves it as the
// song ends.
void ListenOnDancer(bool on) {
  constexpr int32_t kOnObject = 2;  // the listener on its position object
  AI_EvalFunc_AUDIO_SetMicrophoneMode_C(kOnObject, on ? FindDancer(0) : nullptr, nullptr, 0.0f);
}

// The zone's own state says whether it sent its entry messages (the hum plays) or its exit messages.
void WatchSoundZone() {
  bool inside = false;
  FindInMainWorld([&inside](OBJ_tdst_GameObject_* object, uint32_t) {
    const auto* zone = static_cast<const MDF_Audio*>(MDF_pst_GetByType(object, MDF_Cul_Type_Audio, 1, 0));
    if (zone == nullptr) return false;
    inside = (zone->ul_AudioFlags & AUDIO_Cul_Inside) != 0;
    return true;
  });
  if (inside == g_song.inSoundZone) return;
  g_song.inSoundZone = inside;
  OSReport("demo: the listener %s the stage's audio zone\n", inside ? "enters" : "leaves");
}

void GiveOwnEffects(int32_t p);
void TakeOwnEffects(int32_t p);

// Dancer p and everything of its own (skeleton, ribbon, tassel) are shown and active while its remote is
// connected; the first dancer always is. The others load hidden and inactive (DemoKeys.h): their parts are
// the objects of that loading state at the dancer's place. Looked at every frame, as a world's start
// gives its objects their loading state again.
void ShowDancers() {
  WOR_tdst_World_* world = MAI_gst_MainHandles.pst_World;
  bool connected[kPlayers] = {};
  for (int32_t p = 1; p < kPlayers; ++p) {
    connected[p] = AI_EvalFunc_IsPadConnected_C(p) != 0;
    if (connected[p] == g_song.shown[p]) continue;
    g_song.shown[p] = connected[p];
    OSReport("demo: dancer %d %s\n", p + 1, connected[p] ? "comes on the stage" : "leaves the stage");
    if (connected[p])
      GiveOwnEffects(p);
    else
      TakeOwnEffects(p);
  }
  if (world == nullptr) return;
  TAB_tdst_PFtable_& all = world->st_AllObjects;
  for (TAB_tdst_PFelem_* e = all.base; e != nullptr && e < all.next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* object = static_cast<OBJ_tdst_GameObject_*>(e->p);
    const uint32_t control = object->ul_StatusAndControlFlags;
    if ((control & kWaitingDancerControl) != kWaitingDancerControl) continue;
    for (int32_t p = 1; p < kPlayers; ++p) {
      if (!AtPlace(object, p)) continue;
      const int32_t off = connected[p] ? 0 : 1;
      if (((control & OBJ_CtlFlag_Inactive) != 0) != (off != 0))
        AI_EvalFunc_OBJ_FlagInactiveSet_C(object, off);
      if (((control & OBJ_CtlFlag_Invisible) != 0) != (off != 0))
        AI_EvalFunc_OBJ_FlagInvisibleSet_C(object, off);
      break;
    }
  }
}

// The dancer's ribbon: the main world's object in a hierarchy whose gizmos are the ribbon's eight points
// (the disc writer's count), which its soft body moves.
constexpr int32_t kRibbonPoints = 8;

OBJ_tdst_GameObject_* FindRibbon() {
  return FindInMainWorld([](OBJ_tdst_GameObject_* object, uint32_t id) {
    return (id & OBJ_IdFlag_Hierarchy) != 0 && AtPlace(object, 0) && (id & OBJ_IdFlag_GizmoLinks) == 0 &&
           object->pst_Base != nullptr && object->pst_Base->pst_AddMatrix != nullptr &&
           object->pst_Base->pst_AddMatrix->p_Gizmos != nullptr &&
           object->pst_Base->pst_AddMatrix->l_NbGizmos == kRibbonPoints;
  });
}

// How far the ribbon's lowest point has swung since the song started, in the ribbon's space.
void WatchRibbon() {
  const OBJ_tdst_GameObject_* ribbon = FindRibbon();
  if (ribbon == nullptr) return;
  const MATH_tdst_Vector_& end =
      static_cast<const MATH_tdst_Matrix_*>(ribbon->pst_Base->pst_AddMatrix->p_Gizmos)[kRibbonPoints - 1].T;
  if (!g_song.ribbonSeen) {
    g_song.ribbonSeen = true;
    g_song.ribbonRest = end;
  }
  const float dx = end.x - g_song.ribbonRest.x, dy = end.y - g_song.ribbonRest.y,
              dz = end.z - g_song.ribbonRest.z;
  g_song.ribbonSwing = std::max(g_song.ribbonSwing, std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Player p's dancer plays an action (nothing when it runs already).
void SetDancerAction(int32_t p, int32_t action) {
  if (OBJ_tdst_GameObject_* dancer = FindDancer(p)) AI_EvalFunc_ACTActionSet_C(dancer, action);
}

// The sparkles at the dancer's feet: the particle object that stands where the dancer stands.
OBJ_tdst_GameObject_* FindSparkles(const OBJ_tdst_GameObject_* dancer) {
  WOR_tdst_World_* world = MAI_gst_MainHandles.pst_World;
  if (world == nullptr || dancer == nullptr || dancer->pst_GlobalMatrix == nullptr) return nullptr;
  const MATH_tdst_Vector_& at = dancer->pst_GlobalMatrix->T;
  TAB_tdst_PFtable_& all = world->st_AllObjects;
  for (TAB_tdst_PFelem_* e = all.base; e != nullptr && e < all.next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* object = static_cast<OBJ_tdst_GameObject_*>(e->p);
    if ((AI_EvalFunc_OBJ_FlagsIdentityGet_C(object) & OBJ_IdFlag_Visual) == 0 ||
        object->pst_GlobalMatrix == nullptr)
      continue;
    const auto* visual = static_cast<const GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
    if (visual == nullptr || visual->pst_Object == nullptr ||
        visual->pst_Object->i_Type != GRO_ParticleGenerator)
      continue;
    const MATH_tdst_Vector_& p = object->pst_GlobalMatrix->T;
    if (std::fabs(p.x - at.x) < 1.0f && std::fabs(p.y - at.y) < 1.0f) return object;
  }
  return nullptr;
}

// A copy of a particle object of the first dancer's at dancer p's place, at the object's own height,
// with a particle definition of its own, so that restarting one dancer's particles leaves the others'.
OBJ_tdst_GameObject_* OwnCopy(OBJ_tdst_GameObject_* shared, int32_t p) {
  if (shared == nullptr || shared->pst_GlobalMatrix == nullptr) return nullptr;
  const MATH_tdst_Vector_ at = {kDancerPlaces[p][0], kDancerPlaces[p][1], shared->pst_GlobalMatrix->T.z};
  OBJ_tdst_GameObject_* copy = AI_EvalFunc_OBJDuplicate_C(shared, &at, nullptr);
  if (copy != nullptr) AI_EvalFunc_PAG_Duplicate_C(copy);
  return copy;
}

// Dancers 2 to 4 take sparkles and a glow of their own as they come on the stage: copies of the first
// dancer's, at their place; the light of their effect group goes to their own glow while they stay. They
// are made here rather than loaded with the stage: a particle object takes its draws of the particles'
// shared random numbers as it joins the world, and a stage danced alone stays as it was.
void GiveOwnEffects(int32_t p) {
  if (p == 0 || g_song.sparkles[p] != nullptr) return;
  OBJ_tdst_GameObject_* first = FindDancer(0);
  OBJ_tdst_GameObject_* dancer = FindDancer(p);
  if (first == nullptr || dancer == nullptr) return;
  g_song.sparkles[p] = OwnCopy(FindSparkles(first), p);
  int32_t glows = 0;
  if (MDF_CharacterFX* fx = CFX_GetCharacterFXModifier(dancer, kDancerEffectGroup)) {
    for (int32_t i = 0; i < fx->l_NbParticles && i < Song::kMaxGlows && fx->dst_Particles != nullptr; ++i) {
      tdstCharacterFX_ParticleManager_& emitter = fx->dst_Particles[i];
      OBJ_tdst_GameObject_* shared = nullptr;
      LOA_g_HandleManager.GetGameObjectPtrFromHandle(emitter.h_Object, &shared);
      OBJ_tdst_GameObject_* glow = OwnCopy(shared, p);
      if (glow == nullptr) continue;
      LOA_g_HandleManager.ReleaseHandle(emitter.h_Object);
      emitter.h_Object = LOA_g_HandleManager.GetHandleForPtr(glow, 1);
      emitter.pst_Object = glow;
      g_song.glows[p][i] = {glow, shared};
      ++glows;
    }
  }
  OSReport("demo: the stage gives dancer %d %s and %d glow%s of its own\n", p + 1,
           g_song.sparkles[p] != nullptr ? "sparkles" : "no sparkles", glows, glows == 1 ? "" : "s");
}

// As dancer p leaves the stage its copies go with it: its effect group lights the first dancer's glow
// again, and the copies are destroyed; they are made afresh when it comes back.
void TakeOwnEffects(int32_t p) {
  if (p == 0) return;
  OBJ_tdst_GameObject_* dancer = FindDancer(p);
  MDF_CharacterFX* fx = dancer != nullptr ? CFX_GetCharacterFXModifier(dancer, kDancerEffectGroup) : nullptr;
  int32_t glows = 0;
  for (int32_t i = 0; i < Song::kMaxGlows; ++i) {
    Song::Glow& glow = g_song.glows[p][i];
    if (glow.own == nullptr) continue;
    if (fx != nullptr && i < fx->l_NbParticles && fx->dst_Particles != nullptr &&
        fx->dst_Particles[i].pst_Object == glow.own) {
      tdstCharacterFX_ParticleManager_& emitter = fx->dst_Particles[i];
      LOA_g_HandleManager.ReleaseHandle(emitter.h_Object);
      emitter.h_Object = LOA_g_HandleManager.GetHandleForPtr(glow.shared, 1);
      emitter.pst_Object = glow.shared;
    }
    AI_EvalFunc_OBJDestroy_C(glow.own);
    glow = {};
    ++glows;
  }
  const bool sparkles = g_song.sparkles[p] != nullptr;
  if (sparkles) AI_EvalFunc_OBJDestroy_C(g_song.sparkles[p]);
  g_song.sparkles[p] = nullptr;
  if (sparkles || glows > 0)
    OSReport("demo: dancer %d's own %s and %d glow%s go with it\n", p + 1,
             sparkles ? "sparkles" : "no sparkles", glows, glows == 1 ? "" : "s");
}

// The prefix of a player's lines, "player P " ("player P: " for the demo's own): none while one player
// dances alone.
const char* PlayerPrefix(int32_t p, bool colon = false) {
  static char prefix[16];
  if (g_song.players <= 1) return "";
  std::snprintf(prefix, sizeof prefix, colon ? "player %d: " : "player %d ", static_cast<int>(p + 1));
  return prefix;
}

// A well-judged move: the dancer's effect group starts, and the sparkles at its feet (the dancer's own)
// rebuild their set and start a burst.
void Sparkle(int32_t p) {
  OBJ_tdst_GameObject_* dancer = FindDancer(p);
  if (CFX_GetCharacterFXModifier(dancer, kDancerEffectGroup) != nullptr) {
    AI_EvalFunc_CFX_GroupTrigger_C(dancer, kDancerEffectGroup);
    if (OBJ_tdst_GameObject_* body = Body(dancer)) AI_EvalFunc_CFX_GroupTrigger_C(body, kDancerEffectGroup);
    if (Verbose()) OSReport("demo: %sthe dancer's effect group starts\n", PlayerPrefix(p, true));
  }
  OBJ_tdst_GameObject_* sparkles = p == 0 ? FindSparkles(dancer) : g_song.sparkles[p];
  if (sparkles == nullptr) return;
  AI_EvalFunc_PAG_Reset_C(sparkles, 0);
  AI_EvalFunc_PAG_SetRuntimeFlag_C(sparkles, 0x4, 0);
  if (Verbose()) OSReport("demo: %ssparkles rise about the dancer\n", PlayerPrefix(p, true));
}

// The first dancer goes from one action into the next through a blend: from the frame before the
// change, its arms' turns are kept frame by frame and said once the blend is over.
void WatchActionChange(OBJ_tdst_GameObject_* dancer, const float (&turns)[2]) {
  const int32_t action = AI_EvalFunc_ACTActionGet_C(dancer);
  if (g_song.action >= 0 && action != g_song.action) {
    g_song.actionFrom = g_song.action;
    g_song.changeFrame = g_song.frame - 1;  // the action changed on the frame before
    for (int32_t a = 0; a < 2; ++a) g_song.path[a][0] = g_song.lastTurns[a];
    g_song.pathLength = 1;
  }
  g_song.action = action;
  for (int32_t a = 0; a < 2; ++a) g_song.lastTurns[a] = turns[a];
  if (g_song.pathLength == 0 || g_song.pathLength >= kBlendPathFrames) return;
  for (int32_t a = 0; a < 2; ++a) g_song.path[a][g_song.pathLength] = turns[a];
  if (++g_song.pathLength < kBlendPathFrames || !Verbose()) return;
  char line[512];
  int n =
      std::snprintf(line, sizeof line, "demo: the dancer went from action %d to action %d on song frame %u",
                    g_song.actionFrom, action, g_song.changeFrame);
  for (int32_t a = 0; a < 2; ++a) {
    if (n > 0 && n < static_cast<int>(sizeof line))
      n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "; its %s arm turned",
                         a == 0 ? "left" : "right");
    for (uint32_t i = 0; i < kBlendPathFrames && n > 0 && n < static_cast<int>(sizeof line); ++i)
      n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %.3f",
                         static_cast<double>(g_song.path[a][i]));
  }
  OSReport("%s\n", line);
}

// Player p's dancer turns with the swing, about z with the remote's x acceleration; its arms are where its
// actions put their bones.
void MoveDancer(int32_t p, const MATH_tdst_Vector_& acc) {
  OBJ_tdst_GameObject_* dancer = FindDancer(p);
  if (dancer == nullptr) return;
  AI_EvalFunc_OBJRotateLocalZ_C(dancer, kTurnPerG * acc.x);
  OBJ_tdst_GizmoSet_* bones = Skeleton(dancer);
  if (bones == nullptr) return;
  const MATH_tdst_Matrix_& left = static_cast<MATH_tdst_Matrix_*>(bones->p_Gizmos)[kLeftArm];
  const MATH_tdst_Matrix_& right = static_cast<MATH_tdst_Matrix_*>(bones->p_Gizmos)[kRightArm];
  const float turn = std::atan2(left.I.z, left.I.x);
  BreakGesture(p, dancer, g_song.frame, turn);
  g_song.armLow[p] = std::min(g_song.armLow[p], turn);
  g_song.armHigh[p] = std::max(g_song.armHigh[p], turn);
  if (p == 0) WatchActionChange(dancer, {turn, std::atan2(right.I.z, right.I.x)});
}

int32_t SaveRequest(int32_t code, int32_t value = 0) { return AI_EvalFunc_SAVERequest_C(code, value); }

// The universe's saved best score: its first variable.
int32_t* BestScore() {
  AI_tdst_Instance_* u = AI_gpst_CurrentInstance;
  if (u == nullptr || u->pc_Vars == nullptr) return nullptr;
  return reinterpret_cast<int32_t*>(u->pc_Vars);
}

// One step of the save check that runs while the song waits: an existing save is read, a missing one is
// created (the demo answers the question itself), a damaged one asks the player whether to delete it and
// start again or to play without saving; a save that cannot be made leaves the demo to play without one.
void StepSaveCheck() {
  if (g_song.asking) {
    // The question waits for the player: A deletes the save and starts again, B plays without saving.
    // Should the remotes go over to a trace meanwhile, nobody is there to answer: no save is deleted.
    const bool unattended = KPADHostGetSource() != KPAD_HOST_SOURCE_LIVE;
    const bool remove = !unattended && AI_EvalFunc_IoButtonJustPressed_C(0, INO_e_Button3) != 0;
    if (!remove && !unattended && AI_EvalFunc_IoButtonJustPressed_C(0, INO_e_Button4) == 0) return;
    g_song.asking = false;
    OSReport("demo: %s\n",
             remove ? "the damaged save file is deleted and made again" : "playing without saving");
    SaveRequest(INO_Ci_SavAnswer, remove ? revoINO_Ci_AnswerDelete : revoINO_Ci_AnswerGiveUp);
    return;
  }
  if (SaveRequest(INO_Ci_SavIsBusy) == 0) {
    if (SaveRequest(INO_Ci_SavIsEnabled) != 0) {
      AI_EvalFunc_SAVEUnvalidateAl_C();
      const int32_t* best = BestScore();
      OSReport("demo: best score so far %d\n", best != nullptr ? *best : 0);
      g_song.save = Save::kReady;
    } else if (!g_song.saveRetried && SaveRequest(INO_Ci_SavGetDialogResult) == revoINO_Ci_AnswerDelete) {
      g_song.saveRetried = true;
      g_song.answered = 0;
      SaveRequest(INO_Ci_SavCheckAndLoad, kProfile);
    } else {
      OSReport("demo: playing without a save file\n");
      g_song.save = Save::kOff;
    }
    return;
  }
  const uint32_t status = static_cast<uint32_t>(SaveRequest(INO_Ci_SavGetStatus));
  if (status == g_song.answered) return;
  switch (status) {
    case INO_Cul_SavStatusAskCreate:
      OSReport("demo: creating the save file\n");
      SaveRequest(INO_Ci_SavAnswer, revoINO_Ci_AnswerCreate);
      g_song.answered = status;
      break;
    case INO_Cul_SavStatusDamaged:
      // The console's question: delete the save and start again, or play without saving. Only a player
      // answers it; the standby trace and replays play without saving, so an unattended run never
      // deletes a save.
      g_song.answered = status;
      if (KPADHostGetSource() != KPAD_HOST_SOURCE_LIVE) {
        OSReport(
            "demo: the save file is damaged; nobody is there to answer, so the demo plays without saving\n");
        SaveRequest(INO_Ci_SavAnswer, revoINO_Ci_AnswerGiveUp);
        break;
      }
      OSReport("demo: the save file is damaged: A deletes it and starts again, B plays without saving\n");
      ShowSaveQuestion();
      g_song.asking = true;
      break;
    case INO_Cul_SavStatusNoBlocks:
    case INO_Cul_SavStatusNoInodes:
    case INO_Cul_SavStatusCreateFailed:
    case INO_Cul_SavStatusReadFailed:
    case INO_Cul_SavStatusCorrupt:
      // The dialog's text, then the demo's answer: go on without a save.
      OSReport("demo: %s\n", status == INO_Cul_SavStatusCreateFailed ? "the save file could not be created"
                             : status == INO_Cul_SavStatusReadFailed ? "the save file could not be read"
                             : status == INO_Cul_SavStatusCorrupt
                                 ? "the flash memory is damaged"
                                 : "the flash memory is too full for the save");
      SaveRequest(INO_Ci_SavAnswer, revoINO_Ci_AnswerGiveUp);
      g_song.answered = status;
      break;
    default:
      break;
  }
}

// Every classifier of the song is in the bridge's table (or the runtime is off).
bool ClassifiersIn() {
  if (g_bDisableVuriVode != 0) return true;
  for (int32_t id = 0; id < kClassifierCount; ++id)
    if (!AI_VURIVODE_HasClassifier(id)) return false;
  return true;
}

void StartLoading() {
  AI_EvalFunc_VURIVODE_Initialize_C();
  for (int32_t id = 0; id < kClassifierCount; ++id)
    AI_EvalFunc_VURIVODE_UnserializeClassifier_C(id, const_cast<char*>(kClassifierFiles[id]));
  SaveRequest(INO_Ci_SavCheckAndLoad, kProfile);
  OSReport("demo: loading the move classifiers\n");
}

// The processor time a frame of the song took, over the whole program (every thread).
// Its wall time too, with the frames that missed a 60 Hz retrace (over 16.7 ms).
void ReportFrameCost() {
  float* costs = g_song.frameCost + 1;
  float* walls = g_song.frameWall + 1;
  const uint32_t n = kSongFrames - 1;
  std::sort(costs, costs + n);
  std::sort(walls, walls + n);
  const uint32_t late = static_cast<uint32_t>(walls + n - std::upper_bound(walls, walls + n, 16.7f));
  OSReport(
      "demo: a frame of the song took %.3f ms of processor time at the median, %.3f ms at the 99th "
      "percentile; %.3f ms of wall time at the median, %.3f ms at the 99th percentile, %u of %u frames "
      "over 16.7 ms\n",
      static_cast<double>(costs[n / 2]), static_cast<double>(costs[(n * 99) / 100]),
      static_cast<double>(walls[n / 2]), static_cast<double>(walls[(n * 99) / 100]), late, n);
  // The stages are kept for the song's last frames only.
  BAS_ReportFrameStages(std::min(n, BAS_Cul_FrameStageHistory));
}

// The players of the song: the remotes connected as it starts (the first at least, whose A started it).
void ChoosePlayers() {
  g_song.players = 0;
  for (int32_t p = 0; p < kPlayers; ++p) {
    g_song.playing[p] = p == 0 || AI_EvalFunc_IsPadConnected_C(p) != 0;
    g_song.scores[p] = 0;
    if (g_song.playing[p]) ++g_song.players;
  }
  if (g_song.players > 1) OSReport("demo: %d players dance\n", g_song.players);
}

// The song's frame: a cue starts recognition on its first frame, feeds each player's acceleration on every
// frame of its window and is judged on the last.
// The beat keys of the first dancer's move reached its messages; each is said with the song's frame.
void HearBeats(uint32_t f) {
  OBJ_tdst_GameObject_* dancer = FindDancer(0);
  if (dancer == nullptr) return;
  for (AI_tdst_Message_* m = AI_EvalFunc_MSGGet_C(dancer); m != nullptr && m->i_Id != 0;
       m = AI_EvalFunc_MSGGet_C(dancer))
    if (m->i_Id == kDancerBeatMessage) {
      TraceBeat(m->i_Int1, m->i_Int2);
      if (Verbose())
        OSReport("demo: the dancer's beat key of move %d reached the dance on song frame %u (beat %d)\n",
                 m->i_Int1, f, m->i_Int2);
    }
}

// A judged move, one line: its accuracy, from 0 to 1, or the other move it was recognised as (the
// bridge answers -1 for any class but the cued move's).
void ReportJudged(int32_t p, uint32_t i, float accuracy) {
  if (accuracy >= 0.0f) {
    OSReport("%smove %u: accuracy %.3f\n", PlayerPrefix(p), i + 1, static_cast<double>(accuracy));
    return;
  }
  const bool pulse = kCues[i].move == Move::kPulse;
  OSReport("%smove %u: danced as the %s, not the %s\n", PlayerPrefix(p), i + 1,
           pulse ? "two-lobe move" : "pulse", pulse ? "pulse" : "two-lobe move");
}

void StepSong() {
  const uint32_t f = g_song.frame;
  HearBeats(f);
  MATH_tdst_Vector_ swing[kPlayers] = {};
  for (int32_t p = 0; p < kPlayers; ++p) {
    if (!g_song.playing[p]) continue;
    AI_EvalFunc_GetPadVector_C(p, INO_e_Acceleration0, &swing[p]);
    MoveDancer(p, swing[p]);
  }
  WatchRibbon();
  BreakFrame(f);
  for (uint32_t i = 0; i < kCueCount; ++i) {
    const Cue& cue = kCues[i];
    if (f < cue.start || f >= cue.start + kCueFrames) continue;
    for (int32_t p = 0; p < kPlayers; ++p) {
      if (!g_song.playing[p]) continue;
      if (f == cue.start) {
        AI_EvalFunc_VURIVODE_StartRecognition_C(p, static_cast<int32_t>(cue.move));
        if (!g_song.standby) StartRecordingMove(p);
        SetDancerAction(p, MoveAction(cue.move));
        g_song.armLow[p] = 1e9f;
        g_song.armHigh[p] = -1e9f;
      }
      AI_EvalFunc_VURIVODE_UpdateAccel_C(p, &swing[p]);
      if (!g_song.standby) RecordMoveSample(p, &swing[p]);
      if (f + 1 != cue.start + kCueFrames) continue;
      const float accuracy = AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(p, kAccuracyScale);
      ReportJudged(p, i, accuracy);
      TraceJudgedMove(p, i, accuracy, FindDancer(p), swing[p]);
      if (!g_song.standby) EndRecordedMove(p, i, accuracy);
      OBJ_tdst_GameObject_* dancer = FindDancer(p);
      if (Verbose())
        OSReport("%smove %u: the dancer's action %d turned its left arm from %.2f to %.2f\n", PlayerPrefix(p),
                 i + 1, dancer != nullptr ? AI_EvalFunc_ACTActionGet_C(dancer) : -1,
                 static_cast<double>(g_song.armLow[p]), static_cast<double>(g_song.armHigh[p]));
      SetDancerAction(p, kIdleAction);
      if (accuracy > 0.0f) {
        g_song.scores[p] += static_cast<int32_t>(std::lround(accuracy * kPointsPerMove));
        PlayJudgedSound();
      }
      FillGauge(p);
      if (accuracy >= kSparkleAccuracy) Sparkle(p);
    }
  }
  const std::clock_t now = std::clock();
  if (f > 0 && now != static_cast<std::clock_t>(-1))
    g_song.frameCost[f] = static_cast<float>(now - g_song.lastClock) * 1000.0f / CLOCKS_PER_SEC;
  g_song.lastClock = now;
  const int64_t wallNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
  if (f > 0) g_song.frameWall[f] = static_cast<float>(wallNs - g_song.lastWallNs) / 1e6f;
  g_song.lastWallNs = wallNs;
  if (++g_song.frame >= kSongFrames) {
    ReportFrameCost();
    if (g_song.ribbonSeen)
      OSReport("demo: the ribbon's end swung %.2f from where it hung\n",
               static_cast<double>(g_song.ribbonSwing));
    // The song's score, shown and saved, is its best player's.
    g_song.score = 0;
    for (int32_t p = 0; p < kPlayers; ++p) {
      if (!g_song.playing[p]) continue;
      g_song.bests[p] = std::max(g_song.bests[p], g_song.scores[p]);
      g_song.score = std::max(g_song.score, g_song.scores[p]);
      if (g_song.players > 1)
        OSReport("player %d final score: %d, best %d\n", static_cast<int>(p + 1), g_song.scores[p],
                 g_song.bests[p]);
    }
    OSReport("final score: %d\n", g_song.score);
    if (!g_song.standby) ReportBestMoves(g_song.playing);
    EndBreaks();
    ListenOnDancer(false);
    CloseSong();
    g_song.phase = Phase::kSaving;
  }
}

void StepSaving() {
  int32_t* best = BestScore();
  if (!g_song.saveRequested) {
    g_song.saveRequested = true;
    // The attract mode's song is nobody's: it neither beats the best score nor writes the save.
    if (best != nullptr && g_song.score > *best && !g_song.standby) *best = g_song.score;
    OSReport("best score: %d\n", best != nullptr ? *best : g_song.score);
    ShowScore(g_song.score, best != nullptr ? *best : g_song.score);
    if (g_song.standby) OSReport("demo: the standby play keeps no score\n");
    if (g_song.save != Save::kReady || g_song.standby) {
      g_song.phase = Phase::kDone;
      return;
    }
    AI_EvalFunc_SAVEValidateAl_C();
    SaveRequest(INO_Ci_SavSave, kProfile);
    return;
  }
  const uint32_t status = static_cast<uint32_t>(SaveRequest(INO_Ci_SavGetStatus));
  if (SaveRequest(INO_Ci_SavIsBusy) != 0) {
    // A write that failed waits for the player's answer: the demo says why and gives up the save.
    if (status == INO_Cul_SavStatusWriteFailed || status == INO_Cul_SavStatusCorrupt) {
      OSReport("demo: the flash memory refused the save (%s)\n",
               status == INO_Cul_SavStatusCorrupt ? "it is damaged" : "it cannot be written");
      SaveRequest(INO_Ci_SavAnswer, revoINO_Ci_AnswerGiveUp);
    }
    return;
  }
  const bool saved = status == INO_Cul_SavStatusSaveDone;
  OSReport("demo: the best score is %s\n", saved ? "saved" : "not saved");
  g_song.phase = Phase::kDone;
}

}  // namespace

OBJ_tdst_GameObject_* FindStageDancer(int32_t p) { return FindDancer(p); }

bool DancerArmTurns(OBJ_tdst_GameObject_* dancer, float* left, float* right) {
  OBJ_tdst_GizmoSet_* bones = dancer != nullptr ? Skeleton(dancer) : nullptr;
  if (bones == nullptr) return false;
  const auto* gizmos = static_cast<const MATH_tdst_Matrix_*>(bones->p_Gizmos);
  *left = std::atan2(gizmos[kLeftArm].I.z, gizmos[kLeftArm].I.x);
  *right = std::atan2(gizmos[kRightArm].I.z, gizmos[kRightArm].I.x);
  return true;
}

void DanceFrame() {
  ++g_song.elapsed;
  // The first dancer is the stage's main actor: what stands between it and the camera turns see-through.
  if (AI_gpst_MainActors[0] == nullptr) AI_gpst_MainActors[0] = FindDancer(0);
  ShowDancers();
  WatchSoundZone();
  if (g_song.save == Save::kChecking && g_song.phase != Phase::kStart) StepSaveCheck();
  switch (g_song.phase) {
    case Phase::kStart:
      StartLoading();
      g_song.phase = Phase::kLoading;
      break;
    case Phase::kLoading: {
      // The loader takes a request off its queue before it reads the file: a classifier is in once the
      // bridge's table holds it. The loader thread runs at this thread's priority, so it is given its
      // turn while the classifiers are awaited, however long the frames take (a busy host). Once the
      // loader is idle a classifier still missing was refused (the bridge said which); one whose load
      // never ends is awaited for a while only.
      const bool queued = AI_EvalFunc_VURIVODE_IsClassifierLoaderFinished_C() == 0;
      if (queued || !ClassifiersIn()) {
        OSYieldThread();
        if (queued || (!AI_VURIVODE_IsLoaderIdle() && ++g_song.loadWait < kLoadWait)) break;
        if (g_bDisableVuriVode == 0)
          for (int32_t id = 0; id < kClassifierCount; ++id)
            if (!AI_VURIVODE_HasClassifier(id))
              OSReport("demo: the move classifier '%s' is missing; its move is never recognised\n",
                       kClassifierFiles[id]);
      }
      if (g_song.save == Save::kChecking) break;
      OSReport("demo: ready on frame %u; the menu is shown\n", g_song.elapsed);
      ShowReadyLine();
      g_song.phase = Phase::kMenu;
      MenuFrame();
      break;
    }
    case Phase::kMenu: {
      const MenuChoice choice = MenuFrame();
      if (choice == MenuChoice::kGallery) {
        g_song.phase = Phase::kGallery;
        OpenGallery();
        break;
      }
      if (choice == MenuChoice::kPractice) {
        g_song.phase = Phase::kPractice;
        OpenPractice();
        break;
      }
      if (choice == MenuChoice::kJukebox) {
        g_song.phase = Phase::kJukebox;
        OpenJukebox();
        break;
      }
      if (choice == MenuChoice::kScreening) {
        g_song.phase = Phase::kScreening;
        OpenScreening();
        break;
      }
      if (choice != MenuChoice::kPlay) break;
      g_song.waited = g_song.elapsed;
      g_song.standby = KPADHostGetSource() == KPAD_HOST_SOURCE_STANDBY;
      OSReport("demo: the song starts on frame %u\n", g_song.waited);
      g_song.phase = Phase::kSong;
      ChoosePlayers();
      ListenOnDancer(true);
      ShowDanceLine();
      OpenSong();
      StepSong();
      break;
    }
    case Phase::kGallery:
    case Phase::kPractice:
    case Phase::kJukebox:
    case Phase::kScreening: {
      // A scene of the menu's runs until it closes; then the menu comes back.
      const bool closed = g_song.phase == Phase::kGallery     ? GalleryFrame()
                          : g_song.phase == Phase::kPractice  ? PracticeFrame()
                          : g_song.phase == Phase::kScreening ? ScreeningFrame()
                                                              : JukeboxFrame();
      if (!closed) break;
      OSReport("demo: back to the menu\n");
      ShowReadyLine();
      g_song.phase = Phase::kMenu;
      MenuFrame();
      break;
    }
    case Phase::kSong:
      StepSong();
      break;
    case Phase::kSaving:
      StepSaving();
      break;
    case Phase::kDone:
      // The menu's music comes back once the score's jingle (a second and a half) has sounded.
      if (++g_song.scoreShown == kMenuMusicFrames) PlayMenuMusic();
      if (g_song.scoreShown < kScoreFrames) break;
      // Back to the menu: a new song, with the save and the language as they are.
      OSReport("demo: back to the menu\n");
      HideScore();
      ShowReadyLine();
      g_song.phase = Phase::kMenu;
      g_song.frame = 0;
      g_song.score = 0;
      g_song.saveRequested = false;
      g_song.scoreShown = 0;
      for (int32_t p = 0; p < kPlayers; ++p) g_song.armLow[p] = g_song.armHigh[p] = 0.0f;
      MenuFrame();
      break;
  }
}

void ResetDance() {
  g_song = Song();
  ResetBreaks();
  ResetGallery();
  ResetPractice();
  ResetJukebox();
  ResetScreening();
  ResetScreen();
  ResetMenu();
}

}  // namespace demo
