// The jukebox's last sounds: a tune with a rest in the demo's set, and the record's B side in a music
// package of its own, whose loading unloads the first record's package.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sound/soundwriter.h"

namespace soundtool {

namespace {

constexpr uint32_t kRate = 32000;
constexpr uint32_t kRestSequence = 0x00020030, kRestNote[2] = {0x00020031, 0x00020032},
                   kRestSilence = 0x00020033;
constexpr uint32_t kRestData[2] = {0x00030030, 0x00030031};
constexpr uint32_t kBSide = 0x00020034;

// A note of `frames` frames faded in and out over 200 samples, so that it does not click.
Bytes Note(double hz, uint32_t frames, double amplitude) {
  std::vector<float> samples(frames);
  for (uint32_t i = 0; i < frames; ++i) {
    const double edge = std::fmin(1.0, std::fmin(i, frames - 1 - i) / 200.0);
    samples[i] = static_cast<float>(amplitude * edge * std::sin(2.0 * 3.14159265358979 * hz * i / kRate));
  }
  return FloatsToPcm(samples);
}

}  // namespace

std::vector<std::pair<uint32_t, Bytes>> DemoJukeboxSoundObjects() {
  std::vector<std::pair<uint32_t, Bytes>> objects;
  for (int n = 0; n < 2; ++n) {
    const Bytes note = Note(kDemoRestHz[n], kRate / 2, 0.2);
    objects.push_back({kRestData[n], SoundDataObject(note)});
    objects.push_back(
        {kRestNote[n], PcmSampleResource(kRestData[n], 1, kRate, static_cast<uint32_t>(note.size()))});
  }
  objects.push_back({kRestSilence, SilenceResource(kDemoRestSeconds)});
  objects.push_back({kRestSequence, SequenceResource({.elements = {kRestNote[0], kRestSilence, kRestNote[1]},
                                                      .length = 1.0f + kDemoRestSeconds})});
  objects.push_back({kDemoJukeboxRestEventId, PlayEventObject(kRestSequence, kNullId, false)});
  return objects;
}

bool WriteDemoBSidePackage(const std::string& directory) {
  // Two mono tracks at the listener's front-left and front-right speakers, heard as they are wherever the
  // sound is played from, on a multitrack channel of their own.
  const uint32_t frames = static_cast<uint32_t>(kDemoBSideSeconds * kRate);
  MultitrackDesc side;
  side.id = kBSide;
  side.channel = kDemoBSideChannel;
  std::vector<MttTrack> tracks;
  for (uint32_t t = 0; t < 2; ++t) {
    side.elements.push_back(
        {.rate = kRate, .channels = 1, .frames = frames, .spatialMode = 0, .speaker = 1 + t});
    tracks.push_back({{}, Note(kDemoBSideHz[t], frames, 0.1)});
  }
  side.stream = MultitrackStream(tracks, 12);
  char name[32];
  std::snprintf(name, sizeof name, "Music_0x%08x", kDemoBSidePackageKey);
  PackageDesc package;
  package.objects = {{kBSide, MultitrackResource(side)},
                     {kDemoBSideEventId, PlayEventObject(kBSide, kNullId, true)}};
  // The change of volume that takes its second track down 40 dB over a quarter second (16.16 dB and
  // seconds; the track at word 24, the channel at 28, valid at 52).
  constexpr uint32_t kChangeVolume = 10;
  package.objects.push_back(
      {kDemoBSideQuietEventId, EventObject(kChangeVolume, {{8, 0},
                                                           {12, static_cast<uint32_t>(-40 * 0x10000)},
                                                           {16, 0x4000u},
                                                           {20, 0},
                                                           {24, 1},
                                                           {28, kDemoBSideChannel},
                                                           {52, 1}})});
  const std::string base = directory + "/" + name;
  return WriteFile(base + ".pk", PackageFile(package)) && WriteFile(base + ".lpk", PackageFile({}));
}

}  // namespace soundtool
