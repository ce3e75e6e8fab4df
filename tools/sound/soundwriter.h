// Writers of the sound engine's data files: atomic object files ("%08x.bao": a 40-byte header, then
// an event, resource, sound data, project or rolloff payload, big-endian), and package files (".pk"
// common, ".lpk" localised: header, index, objects, streamed section, further package files,
// little-endian words). Tests build their fixtures with them; the demo disc's sound data comes from them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace soundtool {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTypeEvent = 0x10000000u;
constexpr uint32_t kTypeResource = 0x20000000u;
constexpr uint32_t kTypeSndData = 0x30000000u;
constexpr uint32_t kTypeProject = 0x40000000u;
constexpr uint32_t kTypeRolloff = 0x70000000u;
constexpr uint32_t kProjectId = 0x7FFFFFFFu;
constexpr uint32_t kNullId = 0xFFFFFFFFu;

void PutBE32(Bytes& out, uint32_t offset, uint32_t value);
void AppendBE32(Bytes& out, uint32_t value);
void AppendLE32(Bytes& out, uint32_t value);

// The object file: header (type, allocation kind 1 or 2) and payload.
Bytes ObjectFile(uint32_t type, const Bytes& payload, uint32_t allocationKind = 2);

// An event: the 68-byte head with its kind at byte 4 and the given words, then the tail.
Bytes EventObject(uint32_t kind, const std::vector<std::pair<uint32_t, uint32_t>>& words, const Bytes& tail = {});

struct ResourceDesc {
  uint32_t kind = 1;
  uint32_t flags = 0;  // bit 0 streamed, bit 1 localised, bit 2 prefetch part
  uint32_t soundData = kNullId;
  uint32_t prefetchLength = 0;
  uint32_t dataLength = 0;
  uint32_t listOffset = 0;
  std::vector<uint32_t> list = {};  // element ids (rolloff ids for a multitrack)
  uint32_t extraResource = kNullId;  // a theme's outro
  Bytes data = {};  // bytes after the list
};
// A resource: the 128-byte disk head, then the list elements and the data.
Bytes ResourceObject(const ResourceDesc& desc);

// Music themes: a table of parts (sample or multitrack ids) with their repeat rules, and the words of a
// theme change. Offsets and fades in 16.16.
struct ThemePartDesc {
  uint32_t resource;
  uint32_t repeat = 0;
  uint32_t endOfBlock = 0;
  uint32_t count = 0;
};
struct ThemeDesc {
  std::vector<ThemePartDesc> parts;
  uint32_t loopStart = 0;
  uint32_t passes = 1;  // 0 loops without end
  float length = -1.0f;
  uint32_t outro = kNullId;
  int32_t volume = 0;
  int32_t fadeIn = 0;
  int32_t fadeOut = 0;
  uint32_t fadeType = 0;
  uint32_t fadeOutAtOnce = 0;
  uint32_t notify = 0;
  uint32_t notifyValue = 0;
  uint32_t trackMask = 0;
  uint32_t transitionType = 0;  // 3 synchronised track switch
};
Bytes ThemeResource(const ThemeDesc& desc);

// A sequence of child ids with its loop range (loop count 0 loops without end).
struct SequenceDesc {
  std::vector<uint32_t> elements;
  bool loop = false;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint32_t loopCount = 0;
  float length = -1.0f;
  int32_t volume = 0;
};
Bytes SequenceResource(const SequenceDesc& desc);
// A silence resource: the sound engine plays nothing for its length (seconds, a float at word 28 of the
// resource's head).
Bytes SilenceResource(float seconds);

// A random: weighted (16.16 weights) or shuffled children, with a silence weight.
struct RandomElementDesc {
  uint32_t resource;
  int32_t weight = 0;
  uint32_t mayRepeat = 0;
};
struct RandomDesc {
  std::vector<RandomElementDesc> elements;
  int32_t silenceWeight = 0;
  uint32_t silenceMayRepeat = 0;
  uint32_t shuffle = 0;
};
Bytes RandomResource(const RandomDesc& desc);

// A switch: (child id, switch value) pairs, the game switch that drives it and the default value.
struct SwitchDesc {
  std::vector<std::pair<uint32_t, uint32_t>> elements;
  uint32_t switchId = 0;
  uint32_t defaultValue = kNullId;
  uint32_t mayChange = 0;
};
Bytes SwitchResource(const SwitchDesc& desc);

// A multilayer: layers with an optional activation flag and effect graphs (type 0 volume dB, 1 pitch
// factor, 2 pan) of (parameter, value) points.
struct MultiLayerGraphDesc {
  uint32_t type;
  uint32_t parameter;
  std::vector<std::pair<float, float>> points;
};
struct MultiLayerLayerDesc {
  uint32_t resource;
  uint32_t flag = kNullId;
  uint32_t invert = 0;
  std::vector<MultiLayerGraphDesc> graphs = {};
};
struct MultiLayerDesc {
  std::vector<MultiLayerLayerDesc> layers;
  int32_t volume = 0;
};
Bytes MultiLayerResource(const MultiLayerDesc& desc);

// A sound data object; allocation kind 1 loads it into the second memory bank, where the console's sample
// voices read their DSP-ADPCM frames.
Bytes SoundDataObject(const Bytes& samples, uint32_t allocationKind = 2);
// A sample resource that plays 16-bit little-endian PCM (`bytes` bytes of `channels` channels at `rate`
// Hz) from the sound data object `soundData`.
Bytes PcmSampleResource(uint32_t soundData, uint32_t channels, uint32_t rate, uint32_t bytes);
// A sample resource that loops 16-bit little-endian PCM: its first `attackBytes` bytes play once, the
// `loopBytes` after them repeat until the sound is stopped.
Bytes LoopingPcmSampleResource(uint32_t soundData, uint32_t channels, uint32_t rate, uint32_t attackBytes,
                               uint32_t loopBytes);
// A sample resource that plays an Ogg Vorbis stream of `bytes` bytes and `frames` frames from the sound
// data object `soundData`, decoded by the tool graph.
Bytes OggSampleResource(uint32_t soundData, uint32_t channels, uint32_t rate, uint32_t frames, uint32_t bytes);
// An Ogg Vorbis stream of float samples (one vector per channel, all of one length) encoded at the given
// quality (-0.1 to 1), with the stream serial number `serial`.
Bytes OggVorbisStream(const std::vector<std::vector<float>>& channels, uint32_t rate, float quality,
                      uint32_t serial);
// An Ogg Vorbis stream of a mono tone of `frames` frames at `rate` Hz (amplitude 1 is full scale), faded in
// and out over 400 frames; `serial` is the stream's serial number.
Bytes OggVorbisTone(double hz, uint32_t frames, uint32_t rate, float amplitude, uint32_t serial);
// A mono sample resource for the console's sample voices, which play DSP-ADPCM themselves: `samples`
// samples at `rate` Hz whose frames (made by dspadpcm.h's encoder) are the sound data object `soundData`,
// whose first byte is `firstPredScale`; the channel's header in the data part carries the encoder's
// coefficients.
Bytes DspSampleResource(uint32_t soundData, uint32_t rate, uint32_t samples, uint8_t firstPredScale);
// A play event of a resource: pitch 1, valid, heard where it is played from when `positioned`.
Bytes PlayEventObject(uint32_t resource, uint32_t rolloff, bool positioned);

// A rolloff curve of (distance, dB) points.
Bytes RolloffObject(const std::vector<std::pair<float, float>>& points);

struct ProjectDesc {
  uint32_t version = 0x00220000u;
  std::string mode = "ATOMIC";
  uint32_t localised = 0;
  uint32_t maxStreams = 4;
  int32_t prefetchLength = 0x8000;
  // Tables: reverb (28-byte records), occlusion (36), multitrack channels (4), sound textures (16),
  // multilayer parameters (12); each record starts with its id, the rest of a record is zero unless given.
  std::vector<Bytes> tables[5] = {};
};
Bytes ProjectObject(const ProjectDesc& desc);
// A table record of the given size that starts with the id.
Bytes TableRecord(uint32_t id, uint32_t size, const std::vector<uint32_t>& words = {});

struct StreamedRecord {
  uint32_t id;
  std::string file;
  uint32_t offset;
  uint32_t spare = 0;
};
struct PackageDesc {
  uint8_t major = 34;
  uint8_t minor = 0;
  std::vector<std::pair<uint32_t, Bytes>> objects;  // id and whole object file
  std::vector<StreamedRecord> streamed;
  std::vector<std::string> further;  // further package file names, with their extension
};
Bytes PackageFile(const PackageDesc& desc);

std::string AtomicFileName(uint32_t id, bool streamed);

// ---- Multitrack streams and resources --------------------------------------------------------------

// One track of a multitrack stream: its extra header (handed to its decoder first) and its data.
struct MttTrack {
  Bytes extraHeader;
  Bytes data;
};
// A multitrack stream: the 92-byte header, the extra header area and one chunk per entry of `chunks`,
// each entry giving every track's byte count in that chunk (the counts of a track sum to its data size).
Bytes MultitrackStream(const std::vector<MttTrack>& tracks, const std::vector<std::vector<uint32_t>>& chunks);
// The same with each track's data cut into `chunkCount` nearly equal pieces.
Bytes MultitrackStream(const std::vector<MttTrack>& tracks, uint32_t chunkCount);

// A track element of a multitrack resource.
struct MttElement {
  uint32_t rate = 32000;
  uint32_t channels = 1;
  uint32_t codec = 1;
  int32_t staticVolume = 0;  // 16.16 dB
  uint32_t frames = 0;
  uint32_t hwWord20 = 0;
  uint32_t hwWord24 = 0;
  uint32_t spatialMode = 3;  // 3 not positioned
  uint32_t speaker = 0;
  uint32_t rolloff = kNullId;
};
struct MultitrackDesc {
  uint32_t id = 0;
  uint32_t channel = 0;
  uint32_t hwStream = 0;
  uint32_t looping = 0;
  uint32_t streamed = 0;
  uint32_t notify = 0;
  uint32_t userEffects = 0;
  uint32_t notifyValue = 0;
  int32_t volumeOffset = 0;
  uint32_t byteRate = 0;
  std::vector<MttElement> elements;
  Bytes stream;      // the whole stream
  uint32_t prefetch = 0;  // streamed: the bytes of its head embedded in the resource (0 none)
  // Wave markers {name, time in seconds}, in increasing time: a table after the embedded bytes.
  std::vector<std::pair<std::string, float>> markers;
};
// A multitrack resource: the 128-byte head, the element table, then the embedded stream (or, streamed,
// its prefetched head). A streamed resource's stream goes in its own file: StreamedSoundFile.
Bytes MultitrackResource(const MultitrackDesc& desc);
// A streamed sound data file ("%08x.sbao"): the 40-byte object header and the bytes.
Bytes StreamedSoundFile(const Bytes& bytes);
// 16-bit little-endian PCM of a sine (frequency in Hz) of `frames` frames of `channels` channels.
Bytes SinePcm(double hz, uint32_t frames, uint32_t rate, uint32_t channels, double amplitude);

// The demo's sound data in a directory: the project object "7fffffff.bao", a sound effect (event
// 0x00010001 playing a half-second tone, with a rolloff curve), a music (event 0x00010002 playing a
// two-second tune), that music as a theme (event 0x00010003) and as a multitrack with a bass line (event
// 0x00010004), a looping hum (event 0x00010005), as single object files in "ATOMIC"
// mode or as the package `package` in "PACKAGE" mode. False when a file cannot be written.
constexpr uint32_t kDemoEventId = 0x00010001u;
constexpr uint32_t kDemoMusicEventId = 0x00010002u;
// The music as an interactive theme: the tune, then its second half looping, the effect as its outro.
constexpr uint32_t kDemoThemeEventId = 0x00010003u;
// The music as a multitrack: the menu's jingle at 32 kHz over a bass line at 22.05 kHz (a held C sharp,
// kDemoMultitrackBassHz), in one embedded stream.
constexpr uint32_t kDemoMultitrackEventId = 0x00010004u;
// The dance song, which the stage's audio zone plays while the song is danced: a theme of one Ogg Vorbis
// part that plays once, until the zone stops it.
constexpr uint32_t kDemoHumEventId = 0x00010005u;
// The song's beat: 30 video frames at 60000/1001 Hz, in samples at the song's rate; 32 bars of four beats.
constexpr uint32_t kDemoSongRate = 32000;
constexpr uint32_t kDemoSongBeatSamples = 16016;
constexpr uint32_t kDemoSongBars = 32;
// The music, composed by the tools (demosong.cpp), as float samples at kDemoSongRate in [-1, 1]: the
// dance song (drums, bass, chords and a lead, its bars on the song's beat), the menu's jingle (one bar)
// and the menu's loop (four bars that loop without a seam).
std::vector<float> ComposeDemoSong();
std::vector<float> ComposeMenuJingle();
std::vector<float> ComposeMenuLoop();
// 16-bit little-endian PCM of float samples in [-1, 1].
Bytes FloatsToPcm(const std::vector<float>& samples);
// A judged move's sound: a random of two Ogg Vorbis variants (1109 Hz and 740 Hz, 0.4 s each), neither of
// which may play twice in a row.
constexpr uint32_t kDemoJudgedEventId = 0x00010006u;
// The score's jingle: a sequence of a 831 Hz note and a 1661 Hz note (half a second each) whose second note
// is played once more.
constexpr uint32_t kDemoJingleEventId = 0x00010007u;
// The stage's crowd: a switch on the remote speaker's volume (switch 0x3940): with a volume (0x3942) a
// multilayer of looping samples, else (0x3943) a looping 2218 Hz tone. The multilayer's first layer opens
// with half a second of 277 Hz and then loops 233 Hz, 6 dB down at multilayer parameter 0 (its volume
// graph rises to 0 dB at 1); the second loops 370 Hz from its start, sounding while its activation flag
// is off; the third (1245 Hz) sounds only while its flag is on. Every tone of these sounds is a note that
// the music never plays (out of its A minor scale), so that each is told apart in the mix.
constexpr uint32_t kDemoCrowdEventId = 0x00010008u;
// The frequencies of those sounds, in Hz.
// Whole hertz, so that a second of a looping tone holds whole periods.
constexpr double kDemoJudgedHz[2] = {1109.0, 740.0};
constexpr double kDemoJingleHz[2] = {831.0, 1661.0};
constexpr double kDemoCrowdAttackHz = 277.0, kDemoCrowdLoopHz = 233.0, kDemoCrowdFreeHz = 370.0,
                 kDemoCrowdFlaggedHz = 1245.0, kDemoCrowdMutedHz = 2217.0;
constexpr double kDemoMultitrackBassHz = 554.0;
// The menu's beep: 0.3 s of 1865 Hz in DSP-ADPCM, played on a sample voice of its own.
constexpr uint32_t kDemoBeepEventId = 0x00010009u;
constexpr double kDemoBeepHz = 1865.0;
// The stage's speakers: a looping 3D multitrack of two mono tracks placed at the listener's front-left
// (speaker 1, 932 Hz) and front-right (speaker 2, 2489 Hz) speakers.
constexpr uint32_t kDemoSpeakersEventId = 0x0001000Au;
constexpr double kDemoSpeakersHz[2] = {932.0, 2489.0};
// The gallery's music: a looping sample of four chimes (kDemoGalleryHz), half a second apart, each 0.3 s
// long.
constexpr uint32_t kDemoGalleryEventId = 0x0001000Bu;
constexpr double kDemoGalleryHz[4] = {523.0, 659.0, 784.0, 1047.0};
// The jukebox's events, which play, stop and change the sounds above: a stop event that fades the menu's
// theme out over a second; a stop-and-go that stops the gallery's chimes with a 0.3 s fade and plays the
// menu's jingle over its bass line once they are gone; a change of volume that takes the multitrack's
// bass line (track 1 of multitrack channel 0) down 40 dB over a quarter second; a multi-event that plays
// the score's jingle and a judged move's sound at once; and a switch on the remote speaker's volume that
// plays the menu's theme while the speaker sounds (the gallery's chimes while it is muted).
constexpr uint32_t kDemoJukeboxFadeEventId = 0x00010040u;
constexpr uint32_t kDemoJukeboxNextEventId = 0x00010041u;
constexpr uint32_t kDemoJukeboxBassOutEventId = 0x00010042u;
constexpr uint32_t kDemoJukeboxCheerEventId = 0x00010043u;
constexpr uint32_t kDemoJukeboxSpeakerEventId = 0x00010044u;
constexpr uint32_t kDemoMultitrackChannel = 0;
// The jukebox's record, alone in a music package ("Music_0x%08x" of kDemoRecordPackageKey) that the
// jukebox loads when it puts the record on: a multitrack of six seconds, a tune of half-second notes
// alternating kDemoRecordHz[0] and [1] over a drone of kDemoRecordHz[2], with wave markers at its verse
// (0 s) and its chorus (3 s). Event kDemoRecordEventId plays it. Its notes are out of the music's A minor
// scale, as the other sounds' are.
constexpr uint32_t kDemoRecordPackageKey = 0x00000001u;
constexpr uint32_t kDemoRecordEventId = 0x00010045u;
constexpr double kDemoRecordHz[3] = {622.0, 1480.0, 311.0};
constexpr float kDemoRecordSeconds = 6.0f;
// The record streams from the package's stream file ("Music_0x%08x.spk"); its first bytes (a quarter
// second of its two tracks) are held in the resource.
constexpr uint32_t kDemoRecordPrefetchBytes = 32768;
// The record's two takes in the same package, themes on one theme channel: kDemoTakeOneEventId plays its
// tune over the drone, kDemoTakeTwoEventId over a drone of kDemoTakeTwoHz, each in three parts of a second
// and a half (kDemoTakePartSeconds), multitracks of multitrack channel kDemoTakesChannel. The second take
// asked for while the first plays takes over with a synchronised switch: at the next part, at the same
// place in the tune, its drone fading in as the first's fades out.
constexpr uint32_t kDemoTakeOneEventId = 0x00010047u, kDemoTakeTwoEventId = 0x00010048u;
constexpr uint32_t kDemoTakesChannel = 1;
constexpr double kDemoTakeTwoHz = 466.0;
constexpr float kDemoTakePartSeconds = 1.5f;
// Writes the package's two files and its stream file into the directory; false when one cannot be written.
bool WriteDemoRecordPackage(const std::string& directory);
// The jukebox's shuffle: a random that deals the crowd's three looping tones (kDemoCrowdFreeHz,
// kDemoCrowdFlaggedHz, kDemoCrowdMutedHz) in a shuffled order, each once before any comes again.
constexpr uint32_t kDemoJukeboxShuffleEventId = 0x00010046u;
// The sound studio's fader: a change of volume that takes the sounds of the object it is played on (not
// its whole type) down 20 dB over a quarter second, evenly in decibels.
constexpr uint32_t kDemoStudioFaderEventId = 0x00010060u;
constexpr float kDemoStudioFaderDb = -20.0f;
// The studio's count-in: a sequence of the menu's beep, a rest of kDemoStudioRestSeconds and the beep.
constexpr uint32_t kDemoStudioCountInEventId = 0x00010061u;
constexpr float kDemoStudioRestSeconds = 0.5f;
// The jukebox's tune with a rest: a sequence of a kDemoRestHz[0] note, a silence of kDemoRestSeconds and a
// kDemoRestHz[1] note (half a second each), played by event kDemoJukeboxRestEventId; its objects join the
// demo's set.
constexpr uint32_t kDemoJukeboxRestEventId = 0x00010049u;
constexpr double kDemoRestHz[2] = {415.0, 3322.0};
constexpr float kDemoRestSeconds = 1.0f;
std::vector<std::pair<uint32_t, Bytes>> DemoJukeboxSoundObjects();
// The record's B side, alone in the music package of kDemoBSidePackageKey, so that loading it unloads the
// first record's: a 3D multitrack of kDemoBSideSeconds on multitrack channel kDemoBSideChannel, two mono
// tracks at the listener's front-left (kDemoBSideHz[0]) and front-right (kDemoBSideHz[1]) speakers, played
// by kDemoBSideEventId; kDemoBSideQuietEventId takes its second track down 40 dB over a quarter second.
constexpr uint32_t kDemoBSidePackageKey = 0x00000002u;
constexpr uint32_t kDemoBSideEventId = 0x0001004Au, kDemoBSideQuietEventId = 0x0001004Bu;
constexpr uint32_t kDemoBSideChannel = 2;
constexpr double kDemoBSideHz[2] = {208.0, 2960.0};
constexpr float kDemoBSideSeconds = 4.0f;
bool WriteDemoBSidePackage(const std::string& directory);
// The objects of those sounds, and the project's multilayer parameter and reverb tables.
std::vector<std::pair<uint32_t, Bytes>> DemoGameSoundObjects();
std::vector<Bytes> DemoMultilayerParameters();
// The project's reverb presets: 0 is dry (the one a reverb zone sets as its listener leaves it), 1 a hall.
constexpr uint32_t kDemoDryReverb = 0, kDemoHallReverb = 1;
std::vector<Bytes> DemoReverbPresets();
bool WriteDemoSet(const std::string& directory, const std::string& mode, const std::string& package = "sound");
// Writes the bytes, creating missing directories; false on failure.
bool WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace soundtool
