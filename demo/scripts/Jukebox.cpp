// The jukebox, opened from the menu: a sound test that plays the disc's tunes one after another over the
// stage, each showing what the sound engine does with it. The menu's music fades out first; the gallery's
// chimes then play, are paused and resumed where they stopped, and fade away as their volume is ramped
// down; the menu's jingle over its bass line follows, held by a pause of every sound (which fades them out
// and back in) and resumed; the score's jingle and the menu's music are paused and resumed in turn. B (or
// A) goes back to the menu, whose music plays on or comes back.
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

// The disc's tunes the jukebox plays, and what it says of each.
enum Track { kChimes, kTune, kJingle, kTheme, kTracks };
constexpr uint32_t kTrackEvents[kTracks] = {kGalleryMusicEventId, kMultitrackEventId, kJingleEventId,
                                            kThemeEventId};
constexpr const char* kTrackNames[kTracks] = {"the gallery's chimes", "the menu's jingle over its bass line",
                                              "the score's jingle", "the menu's music"};

// What the jukebox does on its frames (counted from its opening), in order.
enum class Step { kPlay, kPause, kResume, kRamp, kStop, kPauseAll, kResumeAll };
struct Cue {
  int32_t frame;
  Step step;
  Track track;
};
// The chimes' loop rings 523, 659, 784 and 1047 Hz half a second apart: the pause falls in the silence
// after the third, a second long, so that the fourth is the one heard on the resume. The ramp takes their
// volume down 20 dB over a second and a half. The score's jingle (831 Hz, then 1661 Hz twice, half a second
// each) is paused in its first high note for a second; the menu's music is paused for a second too, and
// plays on as the menu's when the jukebox closes.
constexpr Cue kProgram[] = {
    {60, Step::kPlay, kChimes},    {139, Step::kPause, kChimes},   {199, Step::kResume, kChimes},
    {243, Step::kRamp, kChimes},   {360, Step::kStop, kChimes},    {390, Step::kPlay, kTune},
    {450, Step::kPauseAll, kTune}, {510, Step::kResumeAll, kTune}, {570, Step::kPlay, kJingle},
    {615, Step::kPause, kJingle},  {675, Step::kResume, kJingle},  {750, Step::kPlay, kTheme},
    {840, Step::kPause, kTheme},   {900, Step::kResume, kTheme},
};
constexpr float kRampDb = -20.0f, kRampSeconds = 1.5f, kStopFade = 0.3f;
// Every sound's pause fades the music out, and its resume fades it back in, over half a second; after the
// resume the music's pauses fade as fast as they did.
constexpr float kPauseFade = 0.5f, kUsualPauseFade = 0.2f;

struct Jukebox {
  bool open = false;
  int32_t frame = 0;
  int32_t playing[kTracks] = {-1, -1, -1, -1};
  bool paused = false;  // every sound, by the pause of them all
};

Jukebox g_jukebox;

int32_t Send(int32_t message, uint32_t event, int32_t playing, float fade) {
  return AI_EvalFunc_AUDIO_SendMessage_C(message, kMusicType, event, nullptr, playing, fade);
}

const char* Done(bool done) { return done ? "done" : "refused"; }

void Run(const Cue& cue) {
  int32_t& playing = g_jukebox.playing[cue.track];
  const char* name = kTrackNames[cue.track];
  switch (cue.step) {
    case Step::kPlay:
      if (cue.track == kTune)
        AI_EvalFunc_AUDIO_SetMasterTypeFadeDurations_C(kMusicMaster, kPauseFade, kPauseFade);
      playing = Send(kPlayEvent, kTrackEvents[cue.track], -1, 0.0f);
      if (cue.track == kTheme) KeepMenuMusic(playing);
      OSReport("demo: the jukebox plays %s%s\n", name, playing >= 0 ? "" : ": refused");
      break;
    case Step::kPause:
      OSReport("demo: the jukebox pauses %s: %s\n", name, Done(Send(kPauseEvent, 0, playing, 0.0f) >= 0));
      break;
    case Step::kResume:
      OSReport("demo: the jukebox resumes %s: %s\n", name, Done(Send(kResumeEvent, 0, playing, 0.0f) >= 0));
      break;
    case Step::kRamp:
      OSReport("demo: the jukebox ramps %s down %.0f dB over %.1f s: %s\n", name,
               static_cast<double>(-kRampDb), static_cast<double>(kRampSeconds),
               Done(AI_EvalFunc_AUDIO_ChangeVolumeOfEvent_C(playing, kRampDb, kRampSeconds) != 0));
      break;
    case Step::kStop:
      Send(kStopEvent, 0, playing, kStopFade);
      OSReport("demo: the jukebox stops %s\n", name);
      playing = -1;
      break;
    case Step::kPauseAll:
      g_jukebox.paused = true;
      OSReport("demo: the jukebox pauses every sound: %s\n",
               Done(AI_EvalFunc_AUDIO_SendGlobalMessage_C(kPauseAll, 0.0f) != 0));
      break;
    case Step::kResumeAll:
      g_jukebox.paused = false;
      OSReport("demo: the jukebox resumes every sound: %s\n",
               Done(AI_EvalFunc_AUDIO_SendGlobalMessage_C(kResumeAll, 0.0f) != 0));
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
    if (cue.frame == g_jukebox.frame) Run(cue);
  ++g_jukebox.frame;
  return false;
}

void CloseJukebox() {
  if (!g_jukebox.open) return;
  g_jukebox.open = false;
  // A pause of every sound still held is let go; what else of the program still sounds stops, but the
  // menu's music, which plays on (resumed if it was paused).
  if (g_jukebox.paused) Run({0, Step::kResumeAll, kTune});
  for (int32_t t = kChimes; t < kTheme; ++t)
    if (g_jukebox.playing[t] >= 0) Send(kStopEvent, 0, g_jukebox.playing[t], 0.0f);
  const int32_t theme = g_jukebox.playing[kTheme];
  if (theme >= 0) Send(kResumeEvent, 0, theme, 0.0f);
  OSReport("demo: the jukebox closes after %d frames\n", g_jukebox.frame);
  if (theme < 0) PlayMenuMusic();
}

bool JukeboxIsOpen() { return g_jukebox.open; }

void ResetJukebox() { g_jukebox = Jukebox(); }

}  // namespace demo
