// Archive keys of the demo disc's script data, shared by the disc maker and the compiled scripts.
#pragma once

#include <cstdint>

namespace demo {

// The universe: the archive names it, and its script instance is the file under this key.
constexpr uint32_t kUniverseKey = 0x3D000001;
constexpr uint32_t kModelListKey = 0xFC000006;
constexpr uint32_t kUniverseModelKey = 0x3D000011;
constexpr uint32_t kUniverseVarsKey = 0x3D000012;
constexpr uint32_t kUniverseTrackKey = 0x3D000013;  // track 0 of the universe: the frame counter

// The stage's script models: the ball's (a track, the track's resting function and its after-dynamics and
// after-collision callbacks)
// and the dancers' (a track); each object's instance is its own file.
constexpr uint32_t kBallModelKey = 0x3D000021, kBallVarsKey = 0x3D000022, kBallTrackKey = 0x3D000023,
                   kBallAfterDynaKey = 0x3D000024, kBallAfterColKey = 0x3D000025,
                   kBallInstanceKey = 0x3D000026, kBallRestingKey = 0x3D000027;
constexpr uint32_t kDancerModelKey = 0x3D000031, kDancerVarsKey = 0x3D000032, kDancerTrackKey = 0x3D000033,
                   kDancerInstanceKey = 0x3D000034,  // dancer p's moved by DancerKey
    kDancerSeesBallKey = 0x3D000035;                 // the function of the dancers' trigger
// The stage's ball, which the dancers' trigger's message names, and the message's id.
constexpr uint32_t kBallObjectKey = 0x3D000D10;
constexpr int32_t kBallRestsMessage = 0xBA11;
// Script priorities: lower runs first.
constexpr uint8_t kBallPriority = 20, kDancerPriority = 200;

// The demo's world list: the start map ("--StartMap-3D000100"), which the universe loads itself when the
// program is started without one.
constexpr uint32_t kWorldListKey = 0x3D000100;

// The sounds of the stage world's sound package.
constexpr uint32_t kEffectEventId = 0x00010001;
constexpr uint32_t kMusicEventId = 0x00010002;
// The music as an interactive theme: the tune, then its second half looping.
constexpr uint32_t kThemeEventId = 0x00010003;
// The menu's jingle over a bass line, a multitrack of two tracks.
constexpr uint32_t kMultitrackEventId = 0x00010004;
// A judged move's sound (a random of two variants), the score's jingle (a sequence) and the stage's crowd
// (a switch over a multilayer of looping samples).
constexpr uint32_t kJudgedEventId = 0x00010006;
constexpr uint32_t kJingleEventId = 0x00010007;
constexpr uint32_t kCrowdEventId = 0x00010008;
// The menu's beep when its choice moves.
constexpr uint32_t kBeepEventId = 0x00010009;
// The gallery's music, a loop of chimes that plays while the gallery is open.
constexpr uint32_t kGalleryMusicEventId = 0x0001000B;
// The jukebox's events: the menu's music faded out, the chimes giving way to the multitrack, the
// multitrack's bass line dropped, the score's jingle with a judged move's sound, and the remote speaker's
// choice of tune.
constexpr uint32_t kJukeboxFadeEventId = 0x00010040;
constexpr uint32_t kJukeboxNextEventId = 0x00010041;
constexpr uint32_t kJukeboxBassOutEventId = 0x00010042;
constexpr uint32_t kJukeboxCheerEventId = 0x00010043;
constexpr uint32_t kJukeboxSpeakerEventId = 0x00010044;
// The sound studio's fader: the sounds of the object it plays on go 20 dB down.
constexpr uint32_t kStudioFaderEventId = 0x00010060;
// Its count-in: the beep, a rest and the beep again.
constexpr uint32_t kStudioCountInEventId = 0x00010061;
// The jukebox's record, in the music package of its key, which the jukebox loads to play it.
constexpr uint32_t kJukeboxRecordEventId = 0x00010045;
constexpr uint32_t kJukeboxRecordPackageKey = 0x00000001;
// The jukebox's shuffle of the crowd's tones.
constexpr uint32_t kJukeboxShuffleEventId = 0x00010046;
// The record's two takes, in its package: themes on one channel, the second taking over from the first.
constexpr uint32_t kJukeboxTakeOneEventId = 0x00010047, kJukeboxTakeTwoEventId = 0x00010048;
// A tune with a rest, and the record's B side in a music package of its own, with the change of volume
// that quiets its second track.
constexpr uint32_t kJukeboxRestEventId = 0x00010049;
constexpr uint32_t kJukeboxBSidePackageKey = 0x00000002;
constexpr uint32_t kJukeboxBSideEventId = 0x0001004A, kJukeboxBSideQuietEventId = 0x0001004B;

// The dancer's character-effect group that a well-judged move starts.
constexpr int32_t kDancerEffectGroup = 1;

// The stage's dancers, one per remote: dancer p is danced from the remote on channel p and judged as player
// p; the first is the stage's main actor. Where each stands on the floor (x, y); the second stands behind
// the first on its left, the last two at the back either side of it, where the camera sees them past it.
constexpr int32_t kDancerCount = 4;
constexpr float kDancerPlaces[kDancerCount][2] = {
    {0.0f, -9.0f}, {-2.6f, -11.5f}, {2.2f, -15.8f}, {-1.9f, -16.2f}};
// Dancer p's files and objects are the first dancer's keys moved by p times this.
constexpr uint32_t kDancerKeyStride = 0x00100000;
constexpr uint32_t DancerKey(uint32_t key, int32_t dancer) {
  return key + static_cast<uint32_t>(dancer) * kDancerKeyStride;
}
// The control word's bits with which the dancers but the first, and everything of theirs, load: hidden
// and inactive until their remote connects.
constexpr uint32_t kWaitingDancerControl = 0x20000000u | 0x40000000u;

}  // namespace demo
