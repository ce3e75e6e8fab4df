// The sounds that the scripts start: a well-judged move's, the score's jingle, the menu's beep and its
// music. The first play of each sound is reported.
#include <cstdint>

#include "demo/scripts/DemoKeys.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/script/AIfunctions_audio.h"
#include "platform/host/settings.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr int32_t kPlayEvent = 1;
constexpr uint32_t kEffectType = 13;  // sound effect, stoppable

bool g_judgedReported = false;
bool g_jingleReported = false;
bool g_beepReported = false;

void Play(uint32_t event, const char* what, bool* reported) {
  const int32_t id = AI_EvalFunc_AUDIO_SendMessage_C(kPlayEvent, kEffectType, event, nullptr, -1, 0.0f);
  if (*reported) return;
  *reported = true;
  OSReport("demo: %s %s\n", what, id >= 0 ? "plays" : "is refused");
}

}  // namespace

void PlayJudgedSound() { Play(kJudgedEventId, "the judged move's sound", &g_judgedReported); }

void PlayScoreJingle() { Play(kJingleEventId, "the score's jingle", &g_jingleReported); }

void PlayMenuBeep() { Play(kBeepEventId, "the menu's beep", &g_beepReported); }

void PlayMenuMusic() {
  constexpr uint32_t kMusicType = 4;  // music, stoppable: it takes over from the song's
  const int32_t id =
      AI_EvalFunc_AUDIO_SendMessage_C(kPlayEvent, kMusicType, kThemeEventId, nullptr, -1, 0.0f);
  OSReport("demo: the menu's music %s\n", id >= 0 ? "plays" : "is refused");
}

bool Verbose() { return host::GetSettings().verbose; }

void ResetSounds() {
  g_beepReported = false;
  g_judgedReported = false;
  g_jingleReported = false;
}

}  // namespace demo
