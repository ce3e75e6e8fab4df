// The jukebox, opened from the menu: a sound test that plays the disc's tunes one after another over the
// stage, each showing what the sound engine does with it. The menu's music fades out first; the gallery's
// chimes then play, are paused and resumed where they stopped, and fade away as their volume is ramped
// down; the menu's jingle over its bass line follows, held by a pause of every sound (which fades them out
// and back in) and resumed. B (or A) goes back to the menu, whose music comes back.
#include <cstdint>

#include "demo/scripts/DemoKeys.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/base/INO.h"
#include "engine/script/AIfunctions_audio.h"
#include "engine/script/AIfunctions_input.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr int32_t kPlayEvent = 1, kStopEvent = 8, kPauseEvent = 14, kResumeEvent = 15;
constexpr int32_t kPauseAll = 26, kResumeAll = 27;
constexpr uint32_t kMusicType = 4;   // music, stoppable: it takes over from the menu's
constexpr int32_t kMusicMaster = 0;  // the master type of the music types
// The menu's music fades out over this many seconds as the jukebox opens.
constexpr float kMenuFadeOut = 1.0f;

// What the jukebox does on its frames (counted from its opening), in order.
enum class Step {
  kChimes,
  kPauseChimes,
  kResumeChimes,
  kRampChimes,
  kStopChimes,
  kTune,
  kPauseAll,
  kResumeAll
};
struct Cue {
  int32_t frame;
  Step step;
};
// The chimes' loop rings 523, 659, 784 and 1047 Hz half a second apart: the pause falls in the silence
// after the third, a second long, so that the fourth is the one heard on the resume. The ramp takes their
// volume down 20 dB over a second and a half.
constexpr Cue kProgram[] = {
    {60, Step::kChimes},      {139, Step::kPauseChimes}, {199, Step::kResumeChimes}, {243, Step::kRampChimes},
    {360, Step::kStopChimes}, {390, Step::kTune},        {450, Step::kPauseAll},     {510, Step::kResumeAll},
};
constexpr float kRampDb = -20.0f, kRampSeconds = 1.5f, kStopFade = 0.3f;
// Every sound's pause fades the music out, and its resume fades it back in, over half a second; after the
// resume the music's pauses fade as fast as they did.
constexpr float kPauseFade = 0.5f, kUsualPauseFade = 0.2f;

struct Jukebox {
  bool open = false;
  int32_t frame = 0;
  int32_t chimes = -1, tune = -1;
};

Jukebox g_jukebox;

int32_t Send(int32_t message, uint32_t event, int32_t playing, float fade) {
  return AI_EvalFunc_AUDIO_SendMessage_C(message, kMusicType, event, nullptr, playing, fade);
}

void Run(Step step) {
  switch (step) {
    case Step::kChimes:
      g_jukebox.chimes = Send(kPlayEvent, kGalleryMusicEventId, -1, 0.0f);
      OSReport("demo: the jukebox plays the gallery's chimes%s\n", g_jukebox.chimes >= 0 ? "" : ": refused");
      break;
    case Step::kPauseChimes:
      OSReport("demo: the jukebox pauses the chimes: %s\n",
               Send(kPauseEvent, 0, g_jukebox.chimes, 0.0f) >= 0 ? "done" : "refused");
      break;
    case Step::kResumeChimes:
      OSReport("demo: the jukebox resumes the chimes: %s\n",
               Send(kResumeEvent, 0, g_jukebox.chimes, 0.0f) >= 0 ? "done" : "refused");
      break;
    case Step::kRampChimes:
      OSReport("demo: the jukebox ramps the chimes down %.0f dB over %.1f s: %s\n",
               static_cast<double>(-kRampDb), static_cast<double>(kRampSeconds),
               AI_EvalFunc_AUDIO_ChangeVolumeOfEvent_C(g_jukebox.chimes, kRampDb, kRampSeconds) != 0
                   ? "done"
                   : "refused");
      break;
    case Step::kStopChimes:
      Send(kStopEvent, 0, g_jukebox.chimes, kStopFade);
      OSReport("demo: the jukebox stops the chimes\n");
      g_jukebox.chimes = -1;
      break;
    case Step::kTune:
      AI_EvalFunc_AUDIO_SetMasterTypeFadeDurations_C(kMusicMaster, kPauseFade, kPauseFade);
      g_jukebox.tune = Send(kPlayEvent, kMultitrackEventId, -1, 0.0f);
      OSReport("demo: the jukebox plays the menu's jingle over its bass line%s\n",
               g_jukebox.tune >= 0 ? "" : ": refused");
      break;
    case Step::kPauseAll:
      OSReport("demo: the jukebox pauses every sound: %s\n",
               AI_EvalFunc_AUDIO_SendGlobalMessage_C(kPauseAll, 0.0f) != 0 ? "done" : "refused");
      break;
    case Step::kResumeAll:
      OSReport("demo: the jukebox resumes every sound: %s\n",
               AI_EvalFunc_AUDIO_SendGlobalMessage_C(kResumeAll, 0.0f) != 0 ? "done" : "refused");
      AI_EvalFunc_AUDIO_SetMasterTypeFadeDurations_C(kMusicMaster, kUsualPauseFade, kUsualPauseFade);
      break;
  }
}

}  // namespace

void OpenJukebox() {
  g_jukebox = Jukebox();
  g_jukebox.open = true;
  ShowJukeboxLine();
  OSReport("demo: the jukebox opens; the menu's music fades out over %.1f s\n",
           static_cast<double>(kMenuFadeOut));
  FadeMenuMusicOut(kMenuFadeOut);
}

bool JukeboxFrame() {
  if (!g_jukebox.open) return true;
  if (g_jukebox.frame > 0 && (AI_EvalFunc_IoButtonJustPressed_C(0, INO_e_Button4) != 0 ||
                              AI_EvalFunc_IoButtonJustPressed_C(0, INO_e_Button3) != 0)) {
    CloseJukebox();
    return true;
  }
  for (const Cue& cue : kProgram)
    if (cue.frame == g_jukebox.frame) Run(cue.step);
  ++g_jukebox.frame;
  return false;
}

void CloseJukebox() {
  if (!g_jukebox.open) return;
  g_jukebox.open = false;
  // Whatever of the program still sounds stops; a pause still held is let go.
  if (g_jukebox.frame > kProgram[6].frame && g_jukebox.frame <= kProgram[7].frame) Run(Step::kResumeAll);
  if (g_jukebox.chimes >= 0) Send(kStopEvent, 0, g_jukebox.chimes, 0.0f);
  if (g_jukebox.tune >= 0) Send(kStopEvent, 0, g_jukebox.tune, 0.0f);
  OSReport("demo: the jukebox closes after %d frames\n", g_jukebox.frame);
  PlayMenuMusic();
}

bool JukeboxIsOpen() { return g_jukebox.open; }

void ResetJukebox() { g_jukebox = Jukebox(); }

}  // namespace demo
