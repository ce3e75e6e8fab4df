// The jukebox, opened from the menu: a sound test that plays the disc's tunes one after another over the
// stage, each showing what the sound engine does with it, by the disc's own events where it has them: a stop
// event fades the menu's music out; the gallery's chimes play, are paused and resumed where they stopped
// and fade away down a volume ramp; a stop-and-go stops them and plays the menu's jingle over its bass
// line, which a change of track volume drops and a pause of every sound holds; a multi-event plays the
// score's jingle with a judged move's sound, paused and resumed; a switch on the remote speaker's volume
// picks the last tune, the menu's music, paused and resumed. Then the jukebox's own controls act on that
// music as a whole: a pause and a resume of every music, the mixer's quiet preset and back, the music's
// volume set to a quarter and back, its gate closed and opened again. Next, the jukebox loads its record's
// music package and puts the record on, which streams from the package's stream file after the head the
// package holds, takes over from the menu's music, and stops every music in the record's chorus; then it
// deals one of the crowd's tones from its shuffle, pauses, resumes and stops it. Then it plays the chimes
// on the lead dancer, holds the dancer's sounds while the score's jingle rings, lets them go on, and stops
// them. Last, it plays the record's first take and asks for the second, which takes over at the next
// part with its own drone. Then come its last pieces: the menu's beep, held for a second halfway through;
// the record's first take again, with the crowd and the shuffle, and a tune with a rest, paused in its
// rest; the jukebox stops the take and loads the record's B side, whose package takes the place of the
// record's while the rest plays on; and the B side, a multitrack on the
// listener's two front speakers, whose second track is quieted, paused and resumed. The jukebox keeps an
// audio state of its own while it is open. B (or A) goes back to the menu, whose music plays on or comes
// back.
#include <cstdint>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoKeys.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/base/INO.h"
#include "engine/script/AIfunctions_anim.h"
#include "engine/script/AIfunctions_audio.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/shell/WORinit.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr int32_t kPlayEvent = 1, kStopEvent = 8, kPauseEvent = 14, kResumeEvent = 15;
constexpr int32_t kPauseAll = 26, kResumeAll = 27;
// The messages of every sound of a master type (the music's, 0) and of the audio state stack.
constexpr int32_t kOpenGate = 19, kCloseGate = 20, kPauseType = 23, kResumeType = 24, kStopType = 25;
constexpr int32_t kPushState = 9, kPopState = 10;
// The messages of every sound played on a game object.
constexpr int32_t kPauseObject = 16, kResumeObject = 17, kStopObject = 18;
constexpr uint32_t kNoSound = 0xFFFFFFFFu, kEngineType = 13;  // the type of the engine's own messages
constexpr uint32_t kMusicType = 4;    // music, stoppable: it takes over from the menu's
constexpr uint32_t kEffectType = 13;  // sound effect, stoppable
constexpr int32_t kMusicMaster = 0;   // the master type of the music types

// The events the jukebox plays, and what it says of each: the disc's tunes, and the events that stop them,
// follow one with another or change their volume.
enum Track {
  kFade,
  kChimes,
  kNext,
  kBassOut,
  kCheer,
  kSpeaker,
  kRecord,
  kShuffle,
  kDancerChimes,
  kJingle,
  kTakeOne,
  kTakeTwo,
  kBeep,
  kTakeAgain,
  kCrowd,
  kShuffleAgain,
  kRest,
  kBSide,
  kBSideQuiet,
  kTracks
};
constexpr uint32_t kTrackEvents[kTracks] = {kJukeboxFadeEventId,
                                            kGalleryMusicEventId,
                                            kJukeboxNextEventId,
                                            kJukeboxBassOutEventId,
                                            kJukeboxCheerEventId,
                                            kJukeboxSpeakerEventId,
                                            kJukeboxRecordEventId,
                                            kJukeboxShuffleEventId,
                                            kGalleryMusicEventId,
                                            kJingleEventId,
                                            kJukeboxTakeOneEventId,
                                            kJukeboxTakeTwoEventId,
                                            kBeepEventId,
                                            kJukeboxTakeOneEventId,
                                            kCrowdEventId,
                                            kJukeboxShuffleEventId,
                                            kJukeboxRestEventId,
                                            kJukeboxBSideEventId,
                                            kJukeboxBSideQuietEventId};
constexpr const char* kTrackNames[kTracks] = {"the fade of the menu's music",
                                              "the gallery's chimes",
                                              "the menu's jingle over its bass line once the chimes are gone",
                                              "the jingle without its bass line",
                                              "the score's jingle with a judged move's sound",
                                              "the tune of the remote's speaker",
                                              "the record",
                                              "the shuffle",
                                              "the gallery's chimes on the lead dancer",
                                              "the score's jingle",
                                              "the record's first take",
                                              "the record's second take",
                                              "the menu's beep",
                                              "the record's first take again",
                                              "the crowd",
                                              "the shuffle again",
                                              "the tune with a rest",
                                              "the record's B side",
                                              "the B side's second track quieted"};

// The mixer's presets of the music's volume line, in dB: the quiet one takes it 20 dB down.
constexpr int32_t kQuietPreset = 0, kFullPreset = 1, kPresets = 2;
constexpr float kQuietDb = -20.0f;

// What the jukebox does on its frames (counted from its opening), in order.
enum class Step {
  kPlay,
  kPause,
  kResume,
  kRamp,
  kPauseAll,
  kResumeAll,
  kPauseMusic,
  kResumeMusic,
  kPreset,
  kVolume,
  kGate,
  kLoadRecord,
  kLoadBSide,
  kStopMusic,
  kStop,
  kPauseDancer,
  kResumeDancer,
  kStopDancer,
};
struct Cue {
  int32_t frame;
  Step step;
  Track track;
  int32_t value = 0;  // the preset, the volume in hundredths, or the gate (1 open)
};
// The menu's music fades out over a second as the jukebox opens. The chimes' loop rings 523, 659, 784 and
// 1047 Hz half a second apart: the pause falls in the silence after the third, a second long, so that the
// fourth is the one heard on the resume. The ramp takes their volume down 20 dB over a second and a half;
// then they stop with a fade and the menu's jingle follows, loses its bass line and is held by a pause of
// every sound. The score's jingle (831 Hz, then 1661 Hz twice, half a second each) is paused in its first
// high note for a second. The remote's speaker sounds: its tune is the menu's music, paused for a second too,
// on which the controls then act until the record takes over from it.
constexpr Cue kProgram[] = {
    {0, Step::kPlay, kFade},
    {60, Step::kPlay, kChimes},
    {139, Step::kPause, kChimes},
    {199, Step::kResume, kChimes},
    {243, Step::kRamp, kChimes},
    {360, Step::kPlay, kNext},
    {390, Step::kPlay, kBassOut},
    {420, Step::kPauseAll, kNext},
    {480, Step::kResumeAll, kNext},
    {600, Step::kPlay, kCheer},
    {645, Step::kPause, kCheer},
    {705, Step::kResume, kCheer},
    {780, Step::kPlay, kSpeaker},
    {870, Step::kPause, kSpeaker},
    {930, Step::kResume, kSpeaker},
    // The controls, on the menu's music that the speaker chose, a second apart.
    {1050, Step::kPauseMusic, kSpeaker},
    {1110, Step::kResumeMusic, kSpeaker},
    {1170, Step::kPreset, kSpeaker, kQuietPreset},
    {1230, Step::kPreset, kSpeaker, kFullPreset},
    {1290, Step::kVolume, kSpeaker, 25},
    {1350, Step::kVolume, kSpeaker, 100},
    {1410, Step::kGate, kSpeaker, 0},
    {1470, Step::kGate, kSpeaker, 1},
    // The record: its package, then the record, which the menu's music makes way for over two seconds;
    // every music stops four seconds into it, in its chorus.
    {1530, Step::kLoadRecord, kRecord},
    {1540, Step::kPlay, kRecord},
    {1780, Step::kStopMusic, kRecord},
    // The shuffle, a second after the stop: its tone, paused for a second, resumed and stopped.
    {1840, Step::kPlay, kShuffle},
    {1870, Step::kPause, kShuffle},
    {1930, Step::kResume, kShuffle},
    {1960, Step::kStop, kShuffle},
    // The chimes on the lead dancer; its sounds are held for the score's jingle in the silence after their
    // second chime (the jingle rings a second and a half), then go on with the third, and stop.
    {2000, Step::kPlay, kDancerChimes},
    {2055, Step::kPauseDancer, kDancerChimes},
    {2056, Step::kPlay, kJingle},
    {2170, Step::kResumeDancer, kDancerChimes},
    {2260, Step::kStopDancer, kDancerChimes},
    // The record's two takes: the second, asked for half a second into the first's first part (before
    // its end is near), takes over at that part's end and plays the last two parts.
    {2300, Step::kPlay, kTakeOne},
    {2330, Step::kPlay, kTakeTwo},
    // The beep (0.3 s), paused a tenth of a second in, for a second.
    {2640, Step::kPlay, kBeep},
    {2646, Step::kPause, kBeep},
    {2706, Step::kResume, kBeep},
    // The first take again, with the crowd and the shuffle; the tune with a rest, whose rest (a second)
    // follows its first note; the take is stopped and the B side's package, loaded in the rest, unloads
    // the record's, while the crowd, the shuffle and the tune play on; the tune is paused in its rest for
    // a second and goes on with its second note. (The take is stopped first: unloading a package whose
    // theme still plays frees data the theme's next part still reads.)
    {2760, Step::kPlay, kTakeAgain},
    {2790, Step::kPlay, kCrowd},
    {2800, Step::kPlay, kShuffleAgain},
    {2820, Step::kPlay, kRest},
    {2850, Step::kStop, kTakeAgain},
    {2860, Step::kLoadBSide, kBSide},
    {2880, Step::kPause, kRest},
    {2940, Step::kResume, kRest},
    {3000, Step::kStop, kCrowd},
    {3000, Step::kStop, kShuffleAgain},
    // The B side (four seconds): its second track quieted a second in, then every track paused for a
    // second and resumed.
    {3030, Step::kPlay, kBSide},
    {3090, Step::kPlay, kBSideQuiet},
    {3150, Step::kPause, kBSide},
    {3210, Step::kResume, kBSide},
};
constexpr float kRampDb = -20.0f, kRampSeconds = 1.5f;
// Every sound's pause fades the music out, and its resume fades it back in, over half a second; after the
// resume the music's pauses fade as fast as they did.
constexpr float kPauseFade = 0.5f, kUsualPauseFade = 0.2f;

struct Jukebox {
  bool open = false;
  int32_t frame = 0;
  Jukebox() {
    for (int32_t& p : playing) p = -1;
  }
  int32_t playing[kTracks];
  OBJ_tdst_GameObject_* dancer = nullptr;  // the lead dancer, on whom the jukebox plays its last tune
  bool paused = false;                     // every sound, by the pause of them all
  bool musicStopped = false;               // every music, the menu's too
};

Jukebox g_jukebox;

int32_t Send(int32_t message, uint32_t event, int32_t playing, float fade) {
  return AI_EvalFunc_AUDIO_SendMessage_C(message, kMusicType, event, nullptr, playing, fade);
}

// A message of the music's master type or of the state stack: its parameter is the master type (the
// music's) or the state, which the engine's messages leave at 0.
int32_t SendToMusic(int32_t message) {
  return AI_EvalFunc_AUDIO_AnimSendMessage_C(nullptr, message, kEngineType, kNoSound);
}

const char* Done(bool done) { return done ? "done" : "refused"; }

// The lead dancer: the stage's first dancer with an action kit (the menu stands over the stage).
OBJ_tdst_GameObject_* FindLeadDancer() {
  return DEMO_pst_FindObject(MAI_gst_MainHandles.pst_World, [](OBJ_tdst_GameObject_* o, uint32_t id) {
    return (id & OBJ_IdFlag_Anim) != 0 && (id & OBJ_IdFlag_Bone) == 0 && AI_EvalFunc_ACTHasKit_C(o) != 0;
  });
}

// A message to every sound played on the lead dancer.
int32_t SendToDancer(int32_t message) {
  if (g_jukebox.dancer == nullptr) return 0;
  return AI_EvalFunc_AUDIO_AnimSendMessage_C(g_jukebox.dancer, message, kEngineType, kNoSound);
}

void Run(const Cue& cue) {
  int32_t& playing = g_jukebox.playing[cue.track];
  const char* name = kTrackNames[cue.track];
  switch (cue.step) {
    case Step::kPlay:
      if (cue.track == kNext)
        AI_EvalFunc_AUDIO_SetMasterTypeFadeDurations_C(kMusicMaster, kPauseFade, kPauseFade);
      if (cue.track == kDancerChimes) {
        g_jukebox.dancer = FindLeadDancer();
        playing = g_jukebox.dancer != nullptr
                      ? AI_EvalFunc_AUDIO_AnimSendMessage_C(g_jukebox.dancer, kPlayEvent, kMusicType,
                                                            kTrackEvents[cue.track])
                      : -1;
      } else {
        // The takes and what follows them play as effects: a music would stop the music before it.
        playing = cue.track >= kTakeOne
                      ? AI_EvalFunc_AUDIO_SendMessage_C(kPlayEvent, kEffectType, kTrackEvents[cue.track],
                                                        nullptr, -1, 0.0f)
                      : Send(kPlayEvent, kTrackEvents[cue.track], -1, 0.0f);
      }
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
    case Step::kPauseMusic:
      OSReport("demo: the jukebox pauses every music: %s\n", Done(SendToMusic(kPauseType) != 0));
      break;
    case Step::kResumeMusic:
      OSReport("demo: the jukebox resumes every music: %s\n", Done(SendToMusic(kResumeType) != 0));
      break;
    case Step::kPreset:
      OSReport("demo: the jukebox loads the mixer's %s preset: %s\n",
               cue.value == kQuietPreset ? "quiet" : "full",
               Done(AI_EvalFunc_AUDIO_LoadVolumePreset_C(cue.value) != 0));
      break;
    case Step::kVolume:
      OSReport("demo: the jukebox sets the music's volume to %d%%: %s\n", cue.value,
               Done(AI_EvalFunc_AUDIO_SetAudioTypeVolume_C(kMusicMaster,
                                                           static_cast<float>(cue.value) / 100.0f) != 0));
      break;
    case Step::kLoadRecord:
      OSReport("demo: the jukebox loads the record's package: %s\n",
               Done(AI_EvalFunc_AUDIO_LoadMusicPackage_C(kJukeboxRecordPackageKey) >= 0));
      break;
    case Step::kLoadBSide:
      OSReport("demo: the jukebox loads the B side's package: %s\n",
               Done(AI_EvalFunc_AUDIO_LoadMusicPackage_C(kJukeboxBSidePackageKey) >= 0));
      break;
    case Step::kStop:
      OSReport("demo: the jukebox stops %s: %s\n", name, Done(Send(kStopEvent, 0, playing, 0.0f) >= 0));
      break;
    case Step::kStopMusic:
      g_jukebox.musicStopped = true;
      OSReport("demo: the jukebox stops every music: %s\n", Done(SendToMusic(kStopType) != 0));
      break;
    case Step::kPauseDancer:
      OSReport("demo: the jukebox pauses the lead dancer's sounds: %s\n",
               Done(SendToDancer(kPauseObject) != 0));
      break;
    case Step::kResumeDancer:
      OSReport("demo: the jukebox resumes the lead dancer's sounds: %s\n",
               Done(SendToDancer(kResumeObject) != 0));
      break;
    case Step::kStopDancer:
      g_jukebox.playing[kDancerChimes] = -1;
      OSReport("demo: the jukebox stops the lead dancer's sounds: %s\n",
               Done(SendToDancer(kStopObject) != 0));
      break;
    case Step::kGate:
      OSReport("demo: the jukebox %s the music's gate: %s\n", cue.value != 0 ? "opens" : "closes",
               Done(SendToMusic(cue.value != 0 ? kOpenGate : kCloseGate) != 0));
      break;
  }
}

}  // namespace

void OpenJukebox() {
  g_jukebox = Jukebox();
  g_jukebox.open = true;
  ShowJukeboxLine();
  OSReport("demo: the jukebox opens\n");
  // Its audio state, and the mixer's presets of the music's volume (made once: the mixer keeps them).
  OSReport("demo: the jukebox enters its audio state: %s\n", Done(SendToMusic(kPushState) != 0));
  AI_EvalFunc_AUDIO_CreateVolumePresets_C(kPresets);
  AI_EvalFunc_AUDIO_SetVolumePresetValue_C(kQuietPreset, kMusicMaster, kQuietDb);
  AI_EvalFunc_AUDIO_SetVolumePresetValue_C(kFullPreset, kMusicMaster, 0.0f);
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
  // speaker's tune, the menu's music, which plays on (resumed if it was paused) unless the record took
  // over from it: the menu's music then starts again.
  if (g_jukebox.paused) Run({0, Step::kResumeAll, kNext});
  for (int32_t t = kChimes; t < kTracks; ++t)
    if (t != kSpeaker && g_jukebox.playing[t] >= 0) Send(kStopEvent, 0, g_jukebox.playing[t], 0.0f);
  const bool tuneGone = g_jukebox.musicStopped || g_jukebox.playing[kRecord] >= 0;
  const int32_t tune = tuneGone ? -1 : g_jukebox.playing[kSpeaker];
  if (tune >= 0) Send(kResumeEvent, 0, tune, 0.0f);
  OSReport("demo: the jukebox leaves its audio state: %s\n", Done(SendToMusic(kPopState) != 0));
  OSReport("demo: the jukebox closes after %d frames\n", g_jukebox.frame);
  if (tune < 0) PlayMenuMusic();
}

bool JukeboxIsOpen() { return g_jukebox.open; }

void ResetJukebox() { g_jukebox = Jukebox(); }

}  // namespace demo
