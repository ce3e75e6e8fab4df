// The universe's scripts.
#include <cstdint>

#include "demo/scripts/DemoGrid.h"
#include "demo/scripts/DemoKeys.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/script/AI.h"
#include "engine/script/AIfunctions.h"
#include "engine/script/AIfunctions_audio.h"
#include "engine/script/AIfunctions_ui.h"
#include "engine/script/AIfunctions_world.h"
#include "graphics/display/GDIafterfx.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

int32_t g_frames = 0;
// Whether the stage's ambiance zone has been seen tinting the screen's post-effects.
bool g_tinted = false;

// Audio manager messages and audio types the universe uses.
constexpr int32_t kPlayEvent = 1;
constexpr uint32_t kMusicType = 4;   // music, stoppable
constexpr uint32_t kEffectType = 13;  // sound effect, stoppable
// The frame after the tune's two seconds at 60 frames a second.
constexpr int32_t kThemeFrame = 121;

int32_t Play(uint32_t type, uint32_t event) {
  return AI_EvalFunc_AUDIO_SendMessage_C(kPlayEvent, type, event, nullptr, -1, 0.0f);
}

}  // namespace

int32_t Universe_Track0() {
  // The library tells the script which function its track runs: this one, on the running instance.
  if (AI_EvalFunc_AITrackGet_C(0) != AI_gpst_CurrentFunction) return AI_Ci_ResStopInstance;
  // Started without a start map, the universe loads the demo's own world list: its stage, sounds and
  // dancers. The load runs the scripts again from their first frame.
  if (g_frames == 0 && AI_EvalFunc_WORGetStartWolKey_C() == 0xFFFFFFFFu &&
      AI_EvalFunc_WORGetCurrentWOLKey_C() != kWorldListKey) {
    AI_EvalFunc_WORLoadList_C(kWorldListKey);
    return 0;
  }
  ++g_frames;
  if (g_frames == 1 || (g_frames % 60 == 0 && Verbose()))
    OSReport("demo: the universe's scripts ran frame %d\n", g_frames);
  // The music starts with the first frame, and the effect sounds with it.
  if (g_frames == 1) {
    // The stage's world runs its engine step from now on: events, animation, scripts, dynamics, collision.
    if (AI_EvalFunc_WORActive_C(0) == nullptr) OSReport("demo: the stage's world is missing\n");
    const int32_t music = Play(kMusicType, kMusicEventId);
    OSReport("demo: music %s\n", music >= 0 ? "plays" : "is refused");
    // The logo plays small in the upper right corner, in step with the music.
    const int32_t video = AI_EvalFunc_Video_Play_C("OxaLogoNTSC4x3.bik", 0.76f, 0.04f, 0.2f, 0.2f, 1);
    if (video >= 0 && music >= 0) {
      AI_EvalFunc_Video_SyncWithSound_C(video, music, 0.0f);
      OSReport("demo: the logo follows the music\n");
    }
  }
  // When the two-second tune has ended, the music goes on as the theme: the tune again, then its second
  // half looping for as long as the run lasts.
  // The gallery's own music keeps playing while it is open: the menu's comes back as it closes.
  if (g_frames == kThemeFrame && !GalleryIsOpen() && !JukeboxIsOpen()) {
    const int32_t theme = Play(kMusicType, kThemeEventId);
    OSReport("demo: the theme %s\n", theme >= 0 ? "plays" : "is refused");
  }
  if (g_frames == 10) ReportStageGrid();
  if (g_frames == 1) {
    const int32_t effect = Play(kEffectType, kEffectEventId);
    OSReport("demo: sound effect %s\n", effect >= 0 ? "plays" : "is refused");
  }
  if (!g_tinted && (GDI_AfterEffects::m_status & GDI_AE_Colorize) != 0) {
    g_tinted = true;
    OSReport("demo: the stage's ambiance tints the screen\n");
  }
  StageDynamicsFrame();
  SunFrame();
  DanceFrame();
  return 0;
}

void ResetScripts() {
  g_frames = 0;
  g_tinted = false;
  ResetStageDynamics();
  ResetStageScripts();
  ResetSun();
  ResetDance();
  ResetSounds();
}

void ReportUnresolved() { OSReport("demo: the module reached an unbound symbol\n"); }

}  // namespace demo
