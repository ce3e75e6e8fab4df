// A sample's and a silence's own words in a loaded resource, and the tool source format a sample
// stores. The sample's words sit at their file-head offsets; the data loader keeps its own words in the
// same head (flags at 8: bit 0 streamed, bit 2 prefetched head; the sound data reference at 12, the
// prefetch part when streamed; the prefetch length at 16; the streamed data reference at 128), and
// those are the ones read for where the bytes are.
#pragma once

#include <cstdint>

#include "sound/engine/graph/CSource.h"
#include "sound/engine/play/sndparam.h"

namespace SndRes {

namespace Sample {
constexpr uint32_t kStereoPan = 32;
constexpr uint32_t kEffectSend = 36;
constexpr uint32_t kSoftwareCodec = 48;
constexpr uint32_t kLoop = 52;
constexpr uint32_t kNotify = 56;
constexpr uint32_t kUserEffects = 60;
constexpr uint32_t kNotifyValue = 64;
constexpr uint32_t kChannels = 68;
constexpr uint32_t kRate = 76;
constexpr uint32_t kByteRate = 80;
constexpr uint32_t kAttackLength = 84;
constexpr uint32_t kAttackSize = 88;
constexpr uint32_t kLoopLength = 92;
constexpr uint32_t kLoopSize = 96;
constexpr uint32_t kCodec = 100;
constexpr uint32_t kSpeaker = 112;
constexpr uint32_t kRemoteSpeaker = 124;
// The loader's words.
constexpr uint32_t kLoaderFlags = 8;
constexpr uint32_t kLoaderSndData = 12;
constexpr uint32_t kLoaderPrefetchLength = 16;
constexpr uint32_t kLoaderStreamedSndData = 128;
}  // namespace Sample

bool IsStreamed(const _tdstBlockResourceMem* res);
bool HasPrefetch(const _tdstBlockResourceMem* res);
bool IsSoftwareCodec(const _tdstBlockResourceMem* res);
bool IsLooping(const _tdstBlockResourceMem* res);
uint32_t Channels(const _tdstBlockResourceMem* res);
uint32_t Rate(const _tdstBlockResourceMem* res);
// The sample's codec: the file's for software codecs, else 9 (DSP-ADPCM).
uint32_t Codec(const _tdstBlockResourceMem* res);
// The total length in frames (attack plus loop when looping).
uint32_t FrameCount(const _tdstBlockResourceMem* res);
// The nine words a source reads, as the sample resource gives them.
_SND_tdstToolSourceFormat SourceFormat(const _tdstBlockResourceMem* res);
// A silence's length in seconds (the float at 28).
float SilenceLength(const _tdstBlockResourceMem* res);
// A sample's speaker assignment (7 none) and user-effects flag.
uint32_t Speaker(const _tdstBlockResourceMem* res);
bool UsesUserEffects(const _tdstBlockResourceMem* res);

}  // namespace SndRes

// What the players of the other resource types answer about their resources; each player installs
// its own (null clears it). A type without a query answers false.
struct SND_tdstResourceQueries {
  bool (*isLooping)(const _tdstBlockResourceMem* res);
  bool (*isUsingUserEffects)(const _tdstBlockResourceMem* res);
  // The speaker assignment the resource plays at (7 none).
  uint32_t (*speaker)(const _tdstBlockResourceMem* res);
};
void SND_SetResourceQueries(uint32_t type, const SND_tdstResourceQueries* queries);
// Whether a resource loops: a sample's loop flag; a switch, random or multilayer when one of its
// elements loops; the other types by their player's query. Under the data lock.
bool SND_IsLoopingResource(const _tdstBlockResourceMem* res);
// Whether a resource plays through the request's effect chain: a sample's user-effects flag; the
// other types by their player's query. Under the data lock.
bool SND_IsUsingUserEffects(const _tdstBlockResourceMem* res);
// A sample's speaker assignment; the other types by their player's query (7 without one).
uint32_t SND_GetResourceSpeaker(const _tdstBlockResourceMem* res);
// Seconds; -1 when the reference yields no resource or the type has no length.
float SND_fn_fGetLengthSnd(_tduRefRes ref);
float SND_GetResourceLength(const _tdstBlockResourceMem* res);
// 1 mono, 2 stereo, 3 more channels or a type without channels.
uint32_t SND_fn_tdeGetResourceMaxNbChannel(const _tdstBlockResourceMem& res);
// The resource itself, or for a theme its first part looked through nested themes (null when there is
// none). The caller holds the data lock.
const _tdstBlockResourceMem* SND_GetFirstPlayedResource(const _tdstBlockResourceMem* res);
