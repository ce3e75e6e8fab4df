// The multitrack extension of the sound manager and the multitrack resource. A multitrack resource
// describes one multitrack stream of 2 to 16 tracks (each with its rate, channels, codec, static
// volume, length, spatial mode and rolloff); the stream is embedded in the resource's data part or
// streamed from the resource's own file, optionally with its head embedded. The extension converts the
// resource from its file form when it loads, and changes one track's volume in every playing multitrack
// of a multitrack channel, remembering it in the project settings so that later multitracks of the
// channel start at it.
//
// File form (big-endian words of the 128-byte head): 12 element table offset in the data part, 20
// volume offset, 24 second common word, 28 channel id, 32 track count, 36 hardware stream flag, 40
// looping, 44 streamed, 48 notify, 52 user effects, 56 notification value, 60 prefetched head, 64 byte
// rate, 68 stream size, 76 offset of the embedded bytes in the data part, 80 prefetched head size, 84
// marker count, 88 marker table offset. Track elements are 40 bytes (see _tdstMultiTrackElement).
//
// Memory form: the head keeps the file's words, except that the data loader's own words take their
// places (8 flags: bit 0 streamed, bit 2 prefetched head; 12 the sound data reference of the embedded
// bytes; 16 prefetched head size; 24 element table offset; 28 track count), so that its walks and
// releases read a multitrack as every other resource with sound data; the channel id moves to 92 and the
// second common word to 96. Each element's rolloff id becomes a counted rolloff reference in place.
#pragma once

#include <cstdint>

#include "sound/engine/graph/CSource.h"
#include "sound/engine/graph/sndmath.h"
#include "sound/engine/play/sndparam.h"

namespace SndRes {
namespace Multitrack {

constexpr uint32_t kTrackCount = 32;
constexpr uint32_t kHwStream = 36;
constexpr uint32_t kLooping = 40;
constexpr uint32_t kStreamed = 44;
constexpr uint32_t kNotify = 48;
constexpr uint32_t kUserEffects = 52;
constexpr uint32_t kNotifyValue = 56;
constexpr uint32_t kPrefetched = 60;
constexpr uint32_t kByteRate = 64;
constexpr uint32_t kStreamSize = 68;
constexpr uint32_t kEmbeddedOffset = 76;
constexpr uint32_t kPrefetchSize = 80;
constexpr uint32_t kMarkerCount = 84;
constexpr uint32_t kMarkerOffset = 88;
// Memory form only.
constexpr uint32_t kChannel = 92;
constexpr uint32_t kSecondWord = 96;
constexpr uint32_t kElementOffset = 24;

}  // namespace Multitrack
}  // namespace SndRes

// How a multitrack's track is placed: at a speaker, by the game's user-bus callback, in 3D by the game's
// callbacks, or not positioned (2D).
enum _tdeMttSpatialMode : uint32_t {
  SND_eMttSpatialSpeaker = 0,
  SND_eMttSpatialUserBus = 1,
  SND_eMttSpatial3D = 2,
  SND_eMttSpatial2D = 3,
};

// One track of a multitrack, as its 40-byte element gives it.
struct _tdstMultiTrackElement {
  uint32_t ulFrequency;
  uint32_t ulNbChannels;
  uint32_t ulCodec;         // 1 PCM, 3 IMA ADPCM, 4 Ogg Vorbis
  int32_t rStaticVolume;    // 16.16 dB
  uint32_t ulNbSamples;
  uint32_t ulHwParam20;     // handed unchanged to the track's hardware voice
  uint32_t ulHwParam24;
  uint32_t ulSpatialMode;  // _tdeMttSpatialMode
  uint32_t ulSpeakerOrBus;
  uint32_t hRolloff;        // counted rolloff reference (0 none)

  bool Is3DTrack() const { return ulSpatialMode != SND_eMttSpatial2D; }
};

namespace SndRes {
namespace Multitrack {

uint32_t TrackCount(const _tdstBlockResourceMem* res);
uint32_t ChannelId(const _tdstBlockResourceMem* res);
bool IsLooping(const _tdstBlockResourceMem* res);
bool IsStreamed(const _tdstBlockResourceMem* res);
// The hardware stream flag: the multitrack's outputs may stream to hardware voices.
bool IsHardwareStream(const _tdstBlockResourceMem* res);
// Element i (i below the track count); all zero for a missing one.
_tdstMultiTrackElement Element(const _tdstBlockResourceMem* res, uint32_t i);
// Whether some track is a 3D track.
bool Has3DTrack(const _tdstBlockResourceMem* res);
uint32_t MaxFrequency(const _tdstBlockResourceMem* res);
uint32_t MaxChannels(const _tdstBlockResourceMem* res);
// Where the multitrack's source finds the stream.
_SND_tdstToolSourceFormat SourceFormat(const _tdstBlockResourceMem* res);

}  // namespace Multitrack
}  // namespace SndRes

// Builds a multitrack's memory head from its file head; false, with no reference taken, when the element
// table or the embedded bytes do not fit the data part.
bool SND_fn_bLoadMultiTrackResourceImage(const uint8_t* diskHead, uint8_t* memory, uint8_t* data, uint32_t dataSize);

// Whether the resource loops: a sample or multitrack by its looping flag; the other kinds keep their
// looping words in layouts of their own players.
bool SND_IsLoopingResource(const _tdstBlockResourceMem* res);

typedef void (*SND_tdpfnUserBusCallback)(void* gameObject, void* userData, uint32_t bus, SND_tdstVectorFloat& position);

class MultitrackExt {
 public:
  // The extension answers the parameter conversion's query of a track's channel count while it exists.
  MultitrackExt();
  virtual ~MultitrackExt();

  bool LoadMultiTrackResource(const uint8_t* diskHead, uint8_t* memory, char* extra, uint8_t* data,
                              uint32_t dataSize) const;
  // Stores the volume in the channel's table, then fades the track in every playing multitrack of it.
  void ChangeTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                         uint32_t channel) const;
  // The per-track indexed fade of the playing paths; the stored volumes do not change.
  void IndexedFadeTrack(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                        uint32_t channel) const;
  // Entry `track` (0 to 15) of the channel's table, when the project has one for the channel.
  void UpdateTrackVolumes(int32_t volume, int32_t track, uint32_t channel) const;
  void CallUserBusCallback(void* gameObject, void* userData, uint32_t bus, SND_tdstVectorFloat& position) const;
  void SetUserBusCallback(SND_tdpfnUserBusCallback callback) { m_pfnUserBus = callback; }

  SND_tdpfnUserBusCallback m_pfnUserBus = nullptr;
};

// The multitrack extension the play layer reaches (null without a sound manager).
MultitrackExt* SND_GetMultitrackExt();
void SND_SetMultitrackExt(MultitrackExt* ext);
