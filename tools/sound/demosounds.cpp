// The demo's sounds beyond its music, effect and hum: a random of Ogg Vorbis samples, a sequence, a switch
// over a multilayer of looping samples, a DSP-ADPCM sample and a 3D multitrack; and the jukebox's events.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sound/dspadpcm.h"
#include "tools/sound/soundwriter.h"

namespace soundtool {

namespace {

constexpr uint32_t kRate = 32000;
// Resource and sound data ids of these sounds (the demo's other sounds take the lower ones).
constexpr uint32_t kJudgedRandom = 0x00020010, kJudgedSample[2] = {0x00020011, 0x00020012};
constexpr uint32_t kJudgedData[2] = {0x00030010, 0x00030011};
constexpr uint32_t kJingleSequence = 0x00020013, kJingleNote[2] = {0x00020014, 0x00020015};
constexpr uint32_t kJingleData[2] = {0x00030012, 0x00030013};
constexpr uint32_t kCrowdSwitch = 0x00020016, kCrowdLayers = 0x00020017, kCrowdLoop = 0x00020018,
                   kCrowdFree = 0x00020019, kCrowdFlagged = 0x0002001A, kCrowdMuted = 0x0002001B;
constexpr uint32_t kCrowdLoopData = 0x00030014, kCrowdFreeData = 0x00030015, kCrowdFlaggedData = 0x00030016,
                   kCrowdMutedData = 0x00030017;
constexpr uint32_t kBeepSample = 0x0002001C, kBeepData = 0x00030018, kSpeakers = 0x0002001D;
constexpr uint32_t kGalleryLoop = 0x0002001E, kGalleryData = 0x00030019;
// The game's switch on the remote speaker's volume, and its two values.
constexpr uint32_t kSpeakerSwitch = 0x3940, kSpeakerOn = 0x3942, kSpeakerOff = 0x3943;
constexpr uint32_t kCrowdParameter = 1, kCrowdFreeFlag = 1, kCrowdFlaggedFlag = 2;

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A looping sample of a second of one tone (whole periods, so that it loops without a seam) after an
// attack of `attack` (possibly empty).
void AddLooping(std::vector<std::pair<uint32_t, Bytes>>& objects, uint32_t resource, uint32_t data,
                const Bytes& attack, double hz, double amplitude) {
  const Bytes loop = SinePcm(hz, kRate, kRate, 1, amplitude);
  objects.push_back({data, SoundDataObject(Concat(attack, loop))});
  objects.push_back({resource, LoopingPcmSampleResource(data, 1, kRate, static_cast<uint32_t>(attack.size()),
                                                        static_cast<uint32_t>(loop.size()))});
}

// The sound studio's fader and count-in; the count-in's beep is the menu's (beepSamples long, its
// frames' first predictor and scale beepPredScale).
void AddStudioSounds(std::vector<std::pair<uint32_t, Bytes>>* objects, uint32_t beepSamples,
                     uint8_t beepPredScale) {
  constexpr uint32_t kChangeVolume = 10, kValid = 52;  // the event's kind, and the word that marks it valid
  // The studio's fader: the object's own volume (whole-type word 0, no track), faded evenly in decibels.
  constexpr uint32_t kInDecibels = 1;
  objects->push_back(
      {kDemoStudioFaderEventId,
       EventObject(kChangeVolume,
                   {{8, 0},
                    {12, static_cast<uint32_t>(static_cast<int32_t>(kDemoStudioFaderDb) * 0x10000)},
                    {16, 0x4000u},
                    {20, kInDecibels},
                    {24, 0xFFFFFFFFu},
                    {28, 0},
                    {kValid, 1}})});
  // The studio's count-in: the beep, half a second's rest and the beep again.
  {
    constexpr uint32_t kRest = 0x00020060, kCountIn = 0x00020061;
    objects->push_back({kRest, SilenceResource(kDemoStudioRestSeconds)});
    // Its beep is the menu's, on a sample that may sound on the remotes' speakers (the word 124 bytes into
    // its head): the object it plays on chooses which.
    constexpr uint32_t kRemoteBeep = 0x00020062;
    Bytes remote = DspSampleResource(kBeepData, kRate, beepSamples, beepPredScale);
    PutBE32(remote, 40 + 124, 1);
    objects->push_back({kRemoteBeep, remote});
    objects->push_back({kCountIn, SequenceResource({.elements = {kRemoteBeep, kRest, kRemoteBeep}})});
    objects->push_back({kDemoStudioCountInEventId, PlayEventObject(kCountIn, kNullId, false)});
  }
}

}  // namespace

std::vector<std::pair<uint32_t, Bytes>> DemoGameSoundObjects() {
  std::vector<std::pair<uint32_t, Bytes>> objects;
  // The judged move's two variants, each an Ogg Vorbis stream, weighted alike.
  RandomDesc judged;
  for (int v = 0; v < 2; ++v) {
    constexpr uint32_t kFrames = kRate * 2 / 5;
    const Bytes ogg =
        OggVorbisTone(kDemoJudgedHz[v], kFrames, kRate, 0.12f, 0x5A0 + static_cast<uint32_t>(v));
    objects.push_back({kJudgedData[v], SoundDataObject(ogg)});
    objects.push_back({kJudgedSample[v], OggSampleResource(kJudgedData[v], 1, kRate, kFrames,
                                                           static_cast<uint32_t>(ogg.size()))});
    judged.elements.push_back({.resource = kJudgedSample[v], .weight = 0x8000, .mayRepeat = 0});
  }
  objects.push_back({kJudgedRandom, RandomResource(judged)});
  objects.push_back({kDemoJudgedEventId, PlayEventObject(kJudgedRandom, kNullId, false)});
  // The jingle: two notes, the second looped once more.
  for (int n = 0; n < 2; ++n) {
    const Bytes note = SinePcm(kDemoJingleHz[n], kRate / 2, kRate, 1, 6000.0);
    objects.push_back({kJingleData[n], SoundDataObject(note)});
    objects.push_back(
        {kJingleNote[n], PcmSampleResource(kJingleData[n], 1, kRate, static_cast<uint32_t>(note.size()))});
  }
  objects.push_back({kJingleSequence, SequenceResource({.elements = {kJingleNote[0], kJingleNote[1]},
                                                        .loop = true,
                                                        .loopStart = 1,
                                                        .loopEnd = 1,
                                                        .loopCount = 1,
                                                        .length = 1.5f})});
  objects.push_back({kDemoJingleEventId, PlayEventObject(kJingleSequence, kNullId, false)});
  // The crowd.
  AddLooping(objects, kCrowdLoop, kCrowdLoopData, SinePcm(kDemoCrowdAttackHz, kRate / 2, kRate, 1, 3000.0),
             kDemoCrowdLoopHz, 3000.0);
  AddLooping(objects, kCrowdFree, kCrowdFreeData, {}, kDemoCrowdFreeHz, 1800.0);
  AddLooping(objects, kCrowdFlagged, kCrowdFlaggedData, {}, kDemoCrowdFlaggedHz, 1200.0);
  AddLooping(objects, kCrowdMuted, kCrowdMutedData, {}, kDemoCrowdMutedHz, 1200.0);
  MultiLayerDesc layers;
  layers.layers = {{.resource = kCrowdLoop, .graphs = {{0, kCrowdParameter, {{0.0f, -6.0f}, {1.0f, 0.0f}}}}},
                   {.resource = kCrowdFree, .flag = kCrowdFreeFlag, .invert = 1},
                   {.resource = kCrowdFlagged, .flag = kCrowdFlaggedFlag}};
  objects.push_back({kCrowdLayers, MultiLayerResource(layers)});
  objects.push_back(
      {kCrowdSwitch, SwitchResource({.elements = {{kCrowdLayers, kSpeakerOn}, {kCrowdMuted, kSpeakerOff}},
                                     .switchId = kSpeakerSwitch,
                                     .mayChange = 1})});
  // The crowd's play is dynamic: its switch follows the speaker volume while it plays.
  objects.push_back({kDemoCrowdEventId,
                     EventObject(1, {{8, kCrowdSwitch}, {16, 0x10000u}, {28, kNullId}, {40, 1}, {52, 1}})});
  // The beep, faded in and out over 200 samples; its frames go to the second bank, where the sample
  // voices read.
  constexpr uint32_t kBeepSamples = kRate * 3 / 10;
  std::vector<int16_t> beep(kBeepSamples);
  for (uint32_t i = 0; i < kBeepSamples; ++i) {
    const double edge = std::min(1.0, std::min(i, kBeepSamples - 1 - i) / 200.0);
    beep[i] = static_cast<int16_t>(
        std::lround(8000.0 * edge * std::sin(2.0 * 3.14159265358979 * kDemoBeepHz * i / kRate)));
  }
  const dsp::DspEncoded encoded = dsp::EncodeDsp(beep);
  objects.push_back({kBeepData, SoundDataObject(encoded.bytes, 1)});
  objects.push_back({kBeepSample, DspSampleResource(kBeepData, kRate, kBeepSamples, encoded.bytes[0])});
  objects.push_back({kDemoBeepEventId, PlayEventObject(kBeepSample, kNullId, false)});
  // The speakers: a second of each tone (whole periods), in one embedded stream that loops.
  MultitrackDesc speakers;
  speakers.id = kSpeakers;
  speakers.looping = 1;
  std::vector<MttTrack> tracks;
  for (uint32_t t = 0; t < 2; ++t) {
    speakers.elements.push_back(
        {.rate = kRate, .channels = 1, .frames = kRate, .spatialMode = 0, .speaker = 1 + t});
    tracks.push_back({{}, SinePcm(kDemoSpeakersHz[t], kRate, kRate, 1, 1800.0)});
  }
  speakers.stream = MultitrackStream(tracks, 8);
  objects.push_back({kSpeakers, MultitrackResource(speakers)});
  objects.push_back({kDemoSpeakersEventId, PlayEventObject(kSpeakers, kNullId, true)});
  // The gallery's music: four chimes, half a second apart, each rising and dying away within 0.3 s, so
  // that the loop has no seam and a silence between chimes (where a reverb's tail is heard).
  std::vector<float> chimes;
  for (double hz : kDemoGalleryHz)
    for (uint32_t i = 0; i < kRate / 2; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double envelope = t < 0.3 ? std::min(1.0, i / 320.0) * std::exp(-6.0 * t) * (1.0 - t / 0.3) : 0.0;
      chimes.push_back(static_cast<float>(0.22 * envelope * std::sin(2.0 * 3.14159265358979 * hz * t)));
    }
  const Bytes pcm = FloatsToPcm(chimes);
  objects.push_back({kGalleryData, SoundDataObject(pcm)});
  // It sends to the effect (the reverb that the gallery's reverb zone switches on): the resource head's
  // effect-send word (the object header is 40 bytes, the word 36 into the head).
  Bytes loop = LoopingPcmSampleResource(kGalleryData, 1, kRate, 0, static_cast<uint32_t>(pcm.size()));
  PutBE32(loop, 40 + 36, 1);
  objects.push_back({kGalleryLoop, loop});
  objects.push_back({kDemoGalleryEventId, PlayEventObject(kGalleryLoop, kNullId, false)});
  // The jukebox's shuffle of the crowd's looping tones.
  constexpr uint32_t kShuffle = 0x00020020;
  objects.push_back({kShuffle, RandomResource({.elements = {{.resource = kCrowdFree, .weight = 0x10000},
                                                            {.resource = kCrowdFlagged, .weight = 0x10000},
                                                            {.resource = kCrowdMuted, .weight = 0x10000}},
                                               .shuffle = 1})});
  objects.push_back({kDemoJukeboxShuffleEventId, PlayEventObject(kShuffle, kNullId, false)});
  // The jukebox's events (their words from byte 8 of the head, valid at byte 52; 16.16 seconds and dB).
  constexpr uint32_t kStop = 2, kStopAndGo = 4, kChangeVolume = 10, kSwitch = 11, kMulti = 12;
  constexpr uint32_t kValid = 52, kLinear = 0;
  objects.push_back(
      {kDemoJukeboxFadeEventId,
       EventObject(kStop, {{8, kDemoThemeEventId}, {12, 0x10000u}, {16, kLinear}, {kValid, 1}})});
  objects.push_back({kDemoJukeboxNextEventId, EventObject(kStopAndGo, {{8, kDemoGalleryEventId},
                                                                       {12, kDemoMultitrackEventId},
                                                                       {16, 0x4CCCu},
                                                                       {20, kLinear},
                                                                       {kValid, 1}})});
  objects.push_back(
      {kDemoJukeboxBassOutEventId, EventObject(kChangeVolume, {{8, 0},
                                                               {12, static_cast<uint32_t>(-40 * 0x10000)},
                                                               {16, 0x4000u},
                                                               {20, kLinear},
                                                               {24, 1},
                                                               {28, kDemoMultitrackChannel},
                                                               {kValid, 1}})});
  {
    const uint32_t cheer[2] = {kDemoJingleEventId, kDemoJudgedEventId};
    Bytes list = EventObject(kMulti, {{8, 0}, {12, 2}, {kValid, 1}}, Bytes(8, 0));
    for (uint32_t i = 0; i < 2; ++i) PutBE32(list, static_cast<uint32_t>(list.size()) - 8 + 4 * i, cheer[i]);
    objects.push_back({kDemoJukeboxCheerEventId, list});
  }
  {
    // (event, unused, switch value) entries.
    const uint32_t table[6] = {kDemoThemeEventId, 0, kSpeakerOn, kDemoGalleryEventId, 0, kSpeakerOff};
    Bytes sw = EventObject(
        kSwitch, {{8, 0}, {12, kSpeakerSwitch}, {16, kDemoThemeEventId}, {20, 0}, {24, 2}, {kValid, 1}},
        Bytes(24, 0));
    for (uint32_t i = 0; i < 6; ++i) PutBE32(sw, static_cast<uint32_t>(sw.size()) - 24 + 4 * i, table[i]);
    objects.push_back({kDemoJukeboxSpeakerEventId, sw});
  }
  AddStudioSounds(&objects, kBeepSamples, encoded.bytes[0]);
  return objects;
}

bool WriteDemoRecordPackage(const std::string& directory) {
  constexpr uint32_t kRecord = 0x0002001F;
  const uint32_t frames = static_cast<uint32_t>(kDemoRecordSeconds * kRate);
  // The tune's notes, each faded in and out over 200 samples so that they do not click; the drone whole.
  std::vector<float> tune(frames);
  constexpr uint32_t kNote = kRate / 2;
  for (uint32_t i = 0; i < frames; ++i) {
    const uint32_t at = i % kNote;
    const double edge = std::min(1.0, std::min(at, kNote - 1 - at) / 200.0);
    const double hz = kDemoRecordHz[(i / kNote) % 2];
    tune[i] = static_cast<float>(0.2 * edge * std::sin(2.0 * 3.14159265358979 * hz * at / kRate));
  }
  MultitrackDesc record;
  record.id = kRecord;
  record.elements = {{.rate = kRate, .channels = 1, .frames = frames},
                     {.rate = kRate, .channels = 1, .frames = frames}};
  record.stream = MultitrackStream(
      {{{}, FloatsToPcm(tune)}, {{}, SinePcm(kDemoRecordHz[2], frames, kRate, 1, 2500.0)}}, 24);
  record.markers = {{"verse", 0.0f}, {"chorus", 3.0f}};
  // Streamed from its own file, its first bytes held in the resource so that it starts at once: the file
  // holds the bytes after them.
  record.streamed = 1;
  record.prefetch = kDemoRecordPrefetchBytes;
  record.byteRate = 2 * 2 * kRate;
  char name[32];
  std::snprintf(name, sizeof name, "Music_0x%08x", kDemoRecordPackageKey);
  const std::string base = directory + "/" + name;
  PackageDesc package;
  package.objects = {{kRecord, MultitrackResource(record)},
                     {kDemoRecordEventId, PlayEventObject(kRecord, kNullId, false)}};
  package.streamed = {{kRecord, std::string(name) + ".spk", 0}};
  // The record's two takes, themes of three multitrack parts of a second and a half (three of the tune's
  // notes, so that the parts start on its two notes by turns) on multitrack channel
  // kDemoTakesChannel: the record's tune over its drone, and the same tune over a higher drone. A take
  // asked for while the other plays takes over at the next part with a synchronised switch: the drone (its
  // track mask) fades out before the part's end and the new take's fades in over half a second.
  constexpr uint32_t kTakeParts = 0x00020021, kTakeThemes = 0x00020027, kPart = 3 * kRate / 2;
  constexpr uint32_t kChannelEvent = 44, kEventValid = 52;
  for (uint32_t take = 0; take < 2; ++take) {
    ThemeDesc theme;
    theme.trackMask = 0x2;
    theme.transitionType = 3;
    theme.fadeIn = theme.fadeOut = 0x8000;
    for (uint32_t k = 0; k < 3; ++k) {
      std::vector<float> notes(tune.begin() + k * kPart, tune.begin() + (k + 1) * kPart);
      MultitrackDesc part;
      part.id = kTakeParts + 3 * take + k;
      part.channel = kDemoTakesChannel;
      // Its byte rate sets how early its end is told, which is when the theme names the next part.
      part.byteRate = 2 * 2 * kRate;
      part.elements = {{.rate = kRate, .channels = 1, .frames = kPart},
                       {.rate = kRate, .channels = 1, .frames = kPart}};
      part.stream = MultitrackStream(
          {{{}, FloatsToPcm(notes)},
           {{}, SinePcm(take == 0 ? kDemoRecordHz[2] : kDemoTakeTwoHz, kPart, kRate, 1, 2500.0)}},
          8);
      package.objects.push_back({part.id, MultitrackResource(part)});
      theme.parts.push_back({part.id});
    }
    package.objects.push_back({kTakeThemes + take, ThemeResource(theme)});
    // Played on one theme channel per game object and type.
    package.objects.push_back(
        {take == 0 ? kDemoTakeOneEventId : kDemoTakeTwoEventId, EventObject(1, {{8, kTakeThemes + take},
                                                                                {16, 0x10000u},
                                                                                {28, kNullId},
                                                                                {kChannelEvent, 1},
                                                                                {kEventValid, 1}})});
  }
  const Bytes rest(record.stream.begin() + kDemoRecordPrefetchBytes, record.stream.end());
  return WriteFile(base + ".pk", PackageFile(package)) && WriteFile(base + ".lpk", PackageFile({})) &&
         WriteFile(base + ".spk", StreamedSoundFile(rest));
}

std::vector<Bytes> DemoMultilayerParameters() { return {TableRecord(kCrowdParameter, 12)}; }

std::vector<Bytes> DemoReverbPresets() {
  // Time, pre-delay, coloration, damping, mix and crosstalk, in 16.16 fixed point.
  auto fixed = [](double v) { return static_cast<uint32_t>(std::lround(v * 65536.0)); };
  return {TableRecord(kDemoDryReverb, 28, {fixed(0.5), 0, fixed(0.5), fixed(0.5), 0, 0}),
          TableRecord(kDemoHallReverb, 28,
                      {fixed(1.2), fixed(0.02), fixed(0.6), fixed(0.3), fixed(0.6), fixed(0.1)})};
}

}  // namespace soundtool
