// The demo's song: its move cues, the classifiers that judge them and the files the disc carries for
// them. Shared by the compiled scripts, which run the song, and the disc maker, which trains the
// classifiers and writes the input traces that dance it.
#pragma once

#include <cstdint>

namespace demo {

// The moves of the song. Each has a classifier whose class 0 is the move itself and whose class 1 is the
// other move, so that only the cued move earns an accuracy.
enum class Move : int32_t { kPulse = 0, kTwoLobe = 1 };

// Classifier files on the disc, by the classifier id the scripts store them under.
constexpr int32_t kClassifierCount = 2;
constexpr const char* kClassifierFiles[kClassifierCount] = {"classifiers/pulse.cls",
                                                            "classifiers/twolobe.cls"};

// One cue: the move is danced during [start, start + kCueFrames) frames of the song; the classifier id
// equals the move's number.
struct Cue {
  uint32_t start;
  Move move;
};

// A move's window: long enough for the slowest move the classifiers were trained on.
constexpr uint32_t kCueFrames = 110;
// The song's beat: a beat every 30 frames (the music's tempo, about 120 beats a minute), four to a bar.
// The music's bars start on the song's frames that are whole bars.
constexpr uint32_t kBeatFrames = 30;
constexpr uint32_t kBarFrames = 4 * kBeatFrames;
// Its 32 bars: an intro of two, a verse of eight danced bars, a break of two, the chorus of eight danced
// bars, a break of two, the chorus again and an outro of two. A move is cued on the first beat of each
// danced bar.
constexpr uint32_t Bar(uint32_t bar) { return bar * kBarFrames; }
constexpr Cue kCues[] = {{Bar(2), Move::kPulse},    {Bar(3), Move::kTwoLobe},  {Bar(4), Move::kPulse},
                         {Bar(5), Move::kTwoLobe},  {Bar(6), Move::kPulse},    {Bar(7), Move::kTwoLobe},
                         {Bar(8), Move::kPulse},    {Bar(9), Move::kTwoLobe},  {Bar(12), Move::kPulse},
                         {Bar(13), Move::kPulse},   {Bar(14), Move::kTwoLobe}, {Bar(15), Move::kTwoLobe},
                         {Bar(16), Move::kPulse},   {Bar(17), Move::kPulse},   {Bar(18), Move::kTwoLobe},
                         {Bar(19), Move::kTwoLobe}, {Bar(22), Move::kTwoLobe}, {Bar(23), Move::kPulse},
                         {Bar(24), Move::kTwoLobe}, {Bar(25), Move::kPulse},   {Bar(26), Move::kPulse},
                         {Bar(27), Move::kTwoLobe}, {Bar(28), Move::kPulse},   {Bar(29), Move::kTwoLobe}};
constexpr uint32_t kCueCount = sizeof(kCues) / sizeof(kCues[0]);
// The first break hushes the remote speakers for its two bars.
constexpr uint32_t kHushFrom = Bar(10), kHushTo = Bar(12);
// The song ends with its last bar, this many frames after it started.
constexpr uint32_t kSongBars = 32;
constexpr uint32_t kSongFrames = Bar(kSongBars);
// Once the score is saved it shows this long; then the menu comes back, and the song can be danced again.
constexpr uint32_t kScoreFrames = 180;

// Once the classifiers and the save are loaded the menu shows; the song starts on the frame the A button
// of the remote on channel 0 chooses its Play entry. The demo's traces connect the remote on one frame of
// the input library's clock, press A to leave the strap screen (which takes buttons only after a second
// and a half, and steps the input library once a frame it shows), move through the menu with the cross
// once it is up and press A on Play, which leaves time for the strap's fade, the logo video and the
// loading. The good dancer goes down to the language entry and back up; the bad one also chooses the
// language entry once, so its texts come in the next language (French).
constexpr uint32_t kTraceConnect = 20;
constexpr uint32_t kTraceStrapPress = 120;
constexpr uint32_t kTraceMenuFirst = 230;  // the first press in the menu, 30 frames apart from the next
constexpr uint32_t kTraceMenuStep = 30;
constexpr uint32_t kTraceSongStart = 330;
constexpr uint32_t kTracePressFrames = 6;

// A judged move's accuracy scale (the margin a full-accuracy move needs, as the classifier counts it).
constexpr float kAccuracyScale = 1.0f;
// Points of a move: its accuracy times this, and nothing for a move that was not recognised.
constexpr int32_t kPointsPerMove = 1000;
// A move judged at least this accurate makes sparkles rise about the dancer.
constexpr float kSparkleAccuracy = 0.75f;

// The input traces beside the disc, for TAVELIN_INPUT: a dancer who dances every move as cued, and one
// who dances them badly (the wrong move, standing still, shaking, a weak move).
constexpr const char* kGoodTrace = "input/dance_good.trace";
constexpr const char* kBadTrace = "input/dance_bad.trace";
// Four players on one trace, a remote each: the first dances as cued and leads through the menu as the good
// dancer does, the second dances badly (weak moves and the other move), the third stands still, the fourth
// shakes its remote.
constexpr const char* kFourPlayerTrace = "input/dance_four.trace";
// Where the input library looks for the trace that plays while no controller is connected: the good one.
constexpr const char* kStandbyTrace = "input/standby.trace";
// A visit to the gallery: down twice from Play to the gallery's entry (half a step apart), A on
// kGalleryTraceOpen, then B after kGalleryTraceStay frames in it, back to the menu; the trace's last record
// is at kGalleryTraceEnd.
constexpr const char* kGalleryTrace = "input/gallery.trace";
constexpr uint32_t kGalleryTraceOpen = kTraceMenuFirst + kTraceMenuStep;
constexpr uint32_t kGalleryTraceStay = 360;
constexpr uint32_t kGalleryTraceEnd = kGalleryTraceOpen + kGalleryTraceStay + 60;
// A visit to the gallery's far wing: the gallery opened as its own trace opens it, the cross's right on
// kWingTraceRight, B after kWingTraceStay frames in the gallery; the last record is at kWingTraceEnd.
constexpr const char* kWingTrace = "input/gallery_wing.trace";
constexpr uint32_t kWingTraceRight = kGalleryTraceOpen + 30;
constexpr uint32_t kWingTraceStay = 440;
constexpr uint32_t kWingTraceEnd = kGalleryTraceOpen + kWingTraceStay + 60;
// A visit to the gallery's second hall: the gallery opened as above, the cross's up
// kGalleryHallTraceUp frames into it, then B after kGalleryHallTraceStay frames in the gallery; the last
// record is at kGalleryHallTraceEnd.
constexpr const char* kGalleryHallTrace = "input/gallery_hall.trace";
constexpr uint32_t kGalleryHallTraceUp = 30;
constexpr uint32_t kGalleryHallTraceStay = 480;
constexpr uint32_t kGalleryHallTraceEnd = kGalleryTraceOpen + kGalleryHallTraceStay + 60;
// A visit to the gallery's workshop: the gallery opened as above, the cross's down kGalleryModsTraceDown
// frames into it, then B after kGalleryModsTraceStay frames in the gallery; the last record is at
// kGalleryModsTraceEnd. The view is in the workshop's first bay until kGalleryModsTraceBay frames into
// the gallery (and a little after), then at its bench.
constexpr const char* kGalleryModsTrace = "input/gallery_mods.trace";
constexpr uint32_t kGalleryModsTraceDown = 30;
constexpr uint32_t kGalleryModsTraceBay = 420;
constexpr uint32_t kGalleryModsTraceStay = 760;
constexpr uint32_t kGalleryModsTraceEnd = kGalleryTraceOpen + kGalleryModsTraceStay + 60;
// A visit to the gallery's clock room: the gallery opened as above, the remote's 1 button
// kClockTraceOne frames into it, then B after kClockTraceStay frames in the gallery; the last record
// is at kClockTraceEnd.
constexpr const char* kClockTrace = "input/gallery_clock.trace";
constexpr uint32_t kClockTraceOne = 30;
constexpr uint32_t kClockTraceStay = 540;
constexpr uint32_t kClockTraceEnd = kGalleryTraceOpen + kClockTraceStay + 60;
// A visit to the gallery's sound studio: the gallery opened as above, the plus button kStudioTracePlus
// frames into it, then B after kStudioTraceStay frames in the gallery; the last record is at
// kStudioTraceEnd.
constexpr const char* kStudioTrace = "input/gallery_studio.trace";
constexpr uint32_t kStudioTracePlus = 30;
constexpr uint32_t kStudioTraceStay = 480;
constexpr uint32_t kStudioTraceEnd = kGalleryTraceOpen + kStudioTraceStay + 60;
// A visit to the gallery's puppet theatre: the gallery opened as above, the remote's minus button
// kTheatreTraceMinus frames into it, then B after kTheatreTraceStay frames in the gallery; the last record
// is at kTheatreTraceEnd.
constexpr const char* kTheatreTrace = "input/gallery_theatre.trace";
constexpr uint32_t kTheatreTraceMinus = 30;
constexpr uint32_t kTheatreTraceStay = 540;
constexpr uint32_t kTheatreTraceEnd = kGalleryTraceOpen + kTheatreTraceStay + 60;
// A visit to the jukebox: up from Play to the menu's last entry, the jukebox's, A on kJukeboxTraceOpen,
// then B after kJukeboxTraceStay frames in it, back to the menu; the last record is at kJukeboxTraceEnd.
constexpr const char* kJukeboxTrace = "input/jukebox.trace";
constexpr uint32_t kJukeboxTraceOpen = kTraceMenuFirst + kTraceMenuStep;
constexpr uint32_t kJukeboxTraceStay = 3400;
constexpr uint32_t kJukeboxTraceEnd = kJukeboxTraceOpen + kJukeboxTraceStay + 120;

}  // namespace demo
