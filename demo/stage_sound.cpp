#include "demo/stage_sound.h"

#include "demo/scripts/DemoKeys.h"
#include "tools/mdfwriter.h"
#include "tools/sound/soundwriter.h"

namespace demo {

namespace {
static_assert(kCrowdEventId == soundtool::kDemoCrowdEventId &&
              kJudgedEventId == soundtool::kDemoJudgedEventId &&
              kJingleEventId == soundtool::kDemoJingleEventId &&
              kBeepEventId == soundtool::kDemoBeepEventId &&
              kMultitrackEventId == soundtool::kDemoMultitrackEventId &&
              kJukeboxFadeEventId == soundtool::kDemoJukeboxFadeEventId &&
              kJukeboxNextEventId == soundtool::kDemoJukeboxNextEventId &&
              kJukeboxBassOutEventId == soundtool::kDemoJukeboxBassOutEventId &&
              kJukeboxCheerEventId == soundtool::kDemoJukeboxCheerEventId &&
              kJukeboxSpeakerEventId == soundtool::kDemoJukeboxSpeakerEventId &&
              kJukeboxRecordEventId == soundtool::kDemoRecordEventId &&
              kJukeboxRecordPackageKey == soundtool::kDemoRecordPackageKey &&
              kJukeboxShuffleEventId == soundtool::kDemoJukeboxShuffleEventId &&
              kJukeboxTakeOneEventId == soundtool::kDemoTakeOneEventId &&
              kJukeboxTakeTwoEventId == soundtool::kDemoTakeTwoEventId &&
              kJukeboxRestEventId == soundtool::kDemoJukeboxRestEventId &&
              kJukeboxBSidePackageKey == soundtool::kDemoBSidePackageKey &&
              kJukeboxBSideEventId == soundtool::kDemoBSideEventId &&
              kJukeboxBSideQuietEventId == soundtool::kDemoBSideQuietEventId);
constexpr uint32_t kSoundZone = 0x3D00C580;
constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kInitial = 0x10000;
// Audio-manager messages and the hum's audio type (music, stoppable).
constexpr uint32_t kPlayEvent = 1, kStopObject = 18, kMusicType = 4;
// The crowd's audio type: ambiance, stoppable (a second music would fade the hum out).
constexpr uint32_t kAmbianceType = 29;
}  // namespace

uint32_t AddStageSoundZone(tools::Level* level) {
  // No visual of its own: only its audio zone, placed on the floor at the first dancer's place.
  tools::ObjectDesc o;
  o.identity = kBase | kExtended | kInitial;
  o.name = "StageSound";
  o.global = tools::Mat::Translation(kDancerPlaces[0][0], kDancerPlaces[0][1], 0);
  o.initial = o.global;
  o.bvMin = {-5, -5, -5};
  o.bvMax = {5, 5, 5};
  tools::MdfAudioDesc zone;
  // Entering plays the hum, the crowd and the speakers on the zone's object; leaving stops that object's
  // sounds.
  zone.entry = {{soundtool::kDemoHumEventId, kPlayEvent, kMusicType},
                {soundtool::kDemoCrowdEventId, kPlayEvent, kAmbianceType},
                {soundtool::kDemoSpeakersEventId, kPlayEvent, kAmbianceType}};
  zone.exit = {{0, kStopObject, 0}};
  // Entered within 3 units of the dancer's place, left beyond 4: a listener on the zone's edge does not
  // start and stop the hum frame after frame.
  zone.entryZone.kind = 2;
  zone.entryZone.a = {0, 0, 0};
  zone.entryZone.radius = 3.0f;
  zone.exitZone = zone.entryZone;
  zone.exitZone.radius = 4.0f;
  zone.listenerTest = 0;  // the listener's position object
  o.modifiers = tools::MdfChain({{15, 0, 8, tools::MdfAudioPayload(zone)}});
  level->AddObject(kSoundZone, o);
  return kSoundZone;
}

}  // namespace demo
