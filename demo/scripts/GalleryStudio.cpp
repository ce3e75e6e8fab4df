// The gallery's sound studio, which the remote's plus button opens while the gallery's chimes play. The
// studio works with the sounds its mixing desk's bank names: it starts the desk's crowd and plays a
// judged move's sound on the walker, calls a cut that holds every sound at once (the chimes too) and
// lets them go again, pauses the desk's own sounds and resumes them while the chimes go on, takes them
// down with the desk's fader, stops them, and sends the bank's count-in (a beep, a rest and a beep) to the
// first remote's speaker, where the player hears it rather than on the television. The listener turns
// with the walker while the studio works. What the studio does is heard in the mix, and said in the log.
#include <cstdint>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoStudio.h"
#include "engine/base/INO.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions_audio.h"
#include "engine/script/AIfunctions_input.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

// The audio manager's messages for one object's sounds, sent with the engine's own type.
constexpr int32_t kPauseObject = 16, kResumeObject = 17, kStopObject = 18;
constexpr uint32_t kEngineType = 13, kNoSound = 0xFFFFFFFFu;
// The remote whose speaker the beep goes to: the first.
constexpr uint32_t kFirstRemote = 0;

struct Studio {
  WOR_tdst_World_* world = nullptr;
  OBJ_tdst_GameObject_* desk = nullptr;
  OBJ_tdst_GameObject_* walker = nullptr;
  int32_t frame = -1;  // the studio's own frame, from the press
  int32_t crowd = -1, judged = -1, beep = -1;
};

Studio g_studio;

void ToDesk(int32_t message) {
  AI_EvalFunc_AUDIO_AnimSendMessage_C(g_studio.desk, message, kEngineType, kNoSound);
}

// The bank's sounds, as the studio reads them off the desk: each slot's event, or none.
void ReadTheBank() {
  uint32_t filled = 0;
  for (uint32_t i = 0; i < kStudioBankSize; ++i) {
    const int32_t id = AI_EvalFunc_AUDIO_GetSoundBankEventId_C(g_studio.desk, static_cast<int32_t>(i));
    if (id < 0) {
      OSReport("demo: the studio desk's slot %u holds no sound\n", i);
      continue;
    }
    ++filled;
    // The script's variables hold a sound as a number.
    const uint32_t sound = AI_EvalFunc_AUDIO_IntToSound_C(id);
    OSReport("demo: the studio desk's slot %u holds sound 0x%08X (type %d)\n", i,
             static_cast<uint32_t>(AI_EvalFunc_AUDIO_SoundToInt_C(sound)),
             AI_EvalFunc_AUDIO_SoundTypeToInt_C(kStudioEffectType));
  }
  OSReport("demo: the studio desk's bank holds %u sounds\n", filled);
}

// A paused sound still plays for the audio manager; a stopped one does not.
void Say(const char* what, int32_t globalId) {
  OSReport("demo: the studio %s; the desk's crowd is %s\n", what,
           AI_EvalFunc_AUDIO_IsPlaying_C(globalId) != 0 ? "still on" : "over");
}

void Programme() {
  const int32_t f = g_studio.frame;
  if (f == 0) {
    OSReport("demo: the sound studio opens at the gallery's desk\n");
    ReadTheBank();
    AI_EvalFunc_AUDIO_SetMicroOrientation_C(g_studio.walker);
  } else if (f == kStudioStart) {
    g_studio.crowd = AI_EvalFunc_AUDIO_SendSoundBankEvent_C(g_studio.desk, kStudioBankCrowd);
    g_studio.judged =
        AI_EvalFunc_AUDIO_SendSoundBankEventEx_C(g_studio.walker, kStudioBankJudged, g_studio.desk);
    const int32_t none = AI_EvalFunc_AUDIO_SendSoundBankEvent_C(g_studio.desk, kStudioBankEmpty);
    OSReport(
        "demo: the studio starts the desk's crowd (%s) and a judged move on the walker (%s); the empty "
        "slot plays %s\n",
        g_studio.crowd >= 0 ? "playing" : "refused", g_studio.judged >= 0 ? "playing" : "refused",
        none >= 0 ? "a sound" : "nothing");
  } else if (f == kStudioCut) {
    AI_EvalFunc_AUDIO_SetMicroGameCutMode_C(1);
    Say("calls a cut: every sound holds", g_studio.crowd);
  } else if (f == kStudioCutEnd) {
    AI_EvalFunc_AUDIO_SetMicroGameCutMode_C(0);
    Say("ends the cut: the sounds go on", g_studio.crowd);
  } else if (f == kStudioPause) {
    ToDesk(kPauseObject);
    Say("pauses the desk's sounds", g_studio.crowd);
  } else if (f == kStudioResume) {
    ToDesk(kResumeObject);
    Say("resumes the desk's sounds", g_studio.crowd);
  } else if (f == kStudioFader) {
    const int32_t fader = AI_EvalFunc_AUDIO_SendSoundBankEvent_C(g_studio.desk, kStudioBankFader);
    OSReport("demo: the studio's fader takes the desk's sounds down (%s)\n",
             fader >= 0 ? "moved" : "refused");
  } else if (f == kStudioStop) {
    ToDesk(kStopObject);
    Say("stops the desk's sounds", g_studio.crowd);
  } else if (f == kStudioBeep) {
    const int32_t countIn = AI_EvalFunc_AUDIO_GetSoundBankEventId_C(g_studio.desk, kStudioBankCountIn);
    AI_EvalFunc_AUDIO_SendSoundToWiimoteSpeaker_C(g_studio.desk, static_cast<uint32_t>(countIn),
                                                  kFirstRemote);
    g_studio.beep = AI_EvalFunc_AUDIO_SendSoundBankEvent_C(g_studio.desk, kStudioBankCountIn);
    OSReport("demo: the studio sends the desk's count-in to the first remote's speaker (%s)\n",
             g_studio.beep >= 0 ? "playing" : "refused");
  } else if (f == kStudioEnd) {
    OSReport("demo: the sound studio's session ends\n");
  }
}

}  // namespace

void OpenGalleryStudio(WOR_tdst_World_* world, OBJ_tdst_GameObject_* walker) {
  g_studio = Studio();
  g_studio.world = world;
  g_studio.walker = walker;
  g_studio.desk = DEMO_pst_FindVisibleAt(world, kStudioDeskAt[0], kStudioDeskAt[1], kStudioDeskAt[2]);
}

void GalleryStudioFrame(int32_t galleryFrame) {
  if (g_studio.desk == nullptr || g_studio.walker == nullptr) return;
  if (g_studio.frame < 0) {
    if (galleryFrame == 0 || AI_EvalFunc_IoButtonJustPressed_C(0, INO_e_Start) == 0) return;
    g_studio.frame = 0;
  }
  if (g_studio.frame <= kStudioEnd) Programme();
  ++g_studio.frame;
}

void CloseGalleryStudio() {
  if (g_studio.desk != nullptr && g_studio.frame >= 0) {
    // A cut still called ends with the studio; the desk's sounds stop.
    AI_EvalFunc_AUDIO_SetMicroGameCutMode_C(0);
    ToDesk(kStopObject);
    OSReport("demo: the sound studio closes after %d frames\n", g_studio.frame);
  }
  g_studio = Studio();
}

}  // namespace demo
