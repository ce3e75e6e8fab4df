// The multitrack extension and the multitrack resource (see MultitrackExt.h).
#include "sound/engine/play/MultitrackExt.h"

#include <cstring>

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/play/sndparconv.h"
#include "sound/engine/play/sndresource.h"

namespace {

namespace M = SndRes::Multitrack;
namespace RL = Rulo::ResourceLayout;

MultitrackExt* g_pMultitrackExt = nullptr;

constexpr uint32_t kElementSize = 40;
// The user word of sound data registered from bytes inside a resource: sound data the registry does not own.
constexpr uint32_t kEmbeddedSndDataUserWord = 0x30000001u;

// A counted reference to the bytes as a new sound data object of their own.
uint32_t RegisterEmbedded(uint8_t* bytes, uint32_t size) {
  Rulo::DataLockGuard guard;
  Rulo::SND_ObjectManagerBase* registry = Rulo::ObjManager();
  if (registry == nullptr) return 0;
  const Rulo::ObjectInfoHandle handle = registry->CreateObjectInternal(bytes, kEmbeddedSndDataUserWord);
  const uint32_t index = handle.GetInternalIndex();
  if (index == 0) return 0;
  // The sources read the object's size: the registry does not learn it from memory it did not load.
  if (Rulo::ObjectInfo* entry = registry->EntryAt(index)) entry->size = size;
  Rulo::Private::UFAddRef(index);
  return index;
}

}  // namespace

// ---- The resource ------------------------------------------------------------------------------------

namespace SndRes {
namespace Multitrack {

uint32_t TrackCount(const _tdstBlockResourceMem* res) { return Type(res) == SND_C_RES_MULTITRACK ? Word(res, kTrackCount) : 0; }
uint32_t ChannelId(const _tdstBlockResourceMem* res) { return Word(res, kChannel); }
bool IsLooping(const _tdstBlockResourceMem* res) { return Word(res, kLooping) != 0; }
bool IsStreamed(const _tdstBlockResourceMem* res) { return Word(res, kStreamed) != 0; }
bool IsHardwareStream(const _tdstBlockResourceMem* res) { return Word(res, kHwStream) != 0; }

_tdstMultiTrackElement Element(const _tdstBlockResourceMem* res, uint32_t i) {
  _tdstMultiTrackElement e = {};
  if (i >= TrackCount(res)) return e;
  // The table was checked against the data part when the resource loaded.
  const uint8_t* p = Data(res) + Word(res, kElementOffset) + i * kElementSize;
  uint32_t w[9];
  for (uint32_t k = 0; k < 9; ++k) w[k] = Rulo::ReadBE32(p, 4 * k);
  e = {w[0], w[1], w[2], static_cast<int32_t>(w[3]), w[4], w[5], w[6], w[7], w[8], Rulo::ReadRef(p, 36)};
  return e;
}

bool Has3DTrack(const _tdstBlockResourceMem* res) {
  for (uint32_t i = 0; i < TrackCount(res); ++i)
    if (Element(res, i).Is3DTrack()) return true;
  return false;
}

uint32_t MaxFrequency(const _tdstBlockResourceMem* res) {
  uint32_t rate = 0;
  for (uint32_t i = 0; i < TrackCount(res); ++i) rate = Element(res, i).ulFrequency > rate ? Element(res, i).ulFrequency : rate;
  return rate;
}

uint32_t MaxChannels(const _tdstBlockResourceMem* res) {
  uint32_t channels = 0;
  for (uint32_t i = 0; i < TrackCount(res); ++i)
    channels = Element(res, i).ulNbChannels > channels ? Element(res, i).ulNbChannels : channels;
  return channels;
}

_SND_tdstToolSourceFormat SourceFormat(const _tdstBlockResourceMem* res) {
  _SND_tdstToolSourceFormat f = {};
  if (Type(res) != SND_C_RES_MULTITRACK) return f;
  f.bStreamed = IsStreamed(res) ? 1 : 0;
  if (f.bStreamed != 0) {
    f.hMemoryData = Word(res, kPrefetched) != 0 ? 1 : 0;
    f.hStreamData = NativeWord(res, RL::kStreamedSndData);
    f.ulStreamOffset = 40;
    if (f.hMemoryData != 0) {
      f.ulPrefetchSize = Word(res, kPrefetchSize);
      f.hPrefetchData = NativeWord(res, RL::kSndData);
    }
  } else {
    f.hMemoryData = NativeWord(res, RL::kSndData);
  }
  f.ulByteRate = Word(res, kByteRate);
  f.ulDataSize = Word(res, kStreamSize);
  f.ulNbSamples = 0;
  return f;
}

}  // namespace Multitrack
}  // namespace SndRes

bool SND_fn_bLoadMultiTrackResourceImage(const uint8_t* disk, uint8_t* memory, uint8_t* data, uint32_t dataSize) {
  using Rulo::ReadBE32;
  using Rulo::WriteBE32;
  const uint32_t elements = ReadBE32(disk, 12);
  const uint32_t tracks = ReadBE32(disk, M::kTrackCount);
  const bool streamed = ReadBE32(disk, M::kStreamed) != 0;
  const bool prefetched = streamed && ReadBE32(disk, M::kPrefetched) != 0;
  const uint32_t embeddedOffset = ReadBE32(disk, M::kEmbeddedOffset);
  const uint32_t embeddedSize = !streamed ? ReadBE32(disk, M::kStreamSize) : prefetched ? ReadBE32(disk, M::kPrefetchSize) : 0;
  // Everything is checked before the first reference is taken, so a refusal has nothing to give back.
  if (static_cast<uint64_t>(elements) + static_cast<uint64_t>(tracks) * kElementSize > dataSize) return false;
  if ((!streamed || prefetched) && static_cast<uint64_t>(embeddedOffset) + embeddedSize > dataSize) return false;

  std::memcpy(memory, disk, Rulo::kResourceDiskHeadSize);
  std::memset(memory + Rulo::kResourceDiskHeadSize, 0, Rulo::kResourceMemHeadSize - Rulo::kResourceDiskHeadSize);
  Rulo::WriteRef(memory, RL::kDataSize, dataSize);
  WriteBE32(memory, M::kChannel, ReadBE32(disk, 28));
  WriteBE32(memory, M::kSecondWord, ReadBE32(disk, 24));
  WriteBE32(memory, RL::kFlags, (streamed ? RL::kFlagStreamed : 0u) | (prefetched ? RL::kFlagPrefetch : 0u));
  WriteBE32(memory, RL::kPrefetchLength, prefetched ? embeddedSize : 0);
  WriteBE32(memory, RL::kListOffset, elements);
  WriteBE32(memory, RL::kListCount, tracks);
  // The embedded stream, or the streamed stream's head, becomes sound data of its own; a streamed
  // stream without head is read from the resource's own file (named by its id, by the loader).
  uint32_t sndData = 0;
  if (!streamed || prefetched) {
    sndData = RegisterEmbedded(data + embeddedOffset, embeddedSize);
    if (sndData == 0) return false;
  }
  Rulo::WriteRef(memory, RL::kSndData, sndData);
  for (uint32_t i = 0; i < tracks; ++i) {
    uint8_t* rolloff = data + elements + i * kElementSize + 36;
    Rulo::WriteRef(rolloff, 0, Rulo::Private::SND_GetRolloffReference(ReadBE32(rolloff, 0)).m_index);
  }
  return true;
}

// SND_IsLoopingResource (sndresource.h) answers multitracks by their looping flag.

// ---- The extension ------------------------------------------------------------------------------------

namespace {
uint32_t TrackChannels(const _tdstBlockResourceMem* res, int32_t track) {
  return track < 0 ? 0 : SndRes::Multitrack::Element(res, static_cast<uint32_t>(track)).ulNbChannels;
}
}  // namespace

MultitrackExt::MultitrackExt() { SND_SetTrackChannelsQuery(TrackChannels); }
MultitrackExt::~MultitrackExt() { SND_SetTrackChannelsQuery(nullptr); }

bool MultitrackExt::LoadMultiTrackResource(const uint8_t* diskHead, uint8_t* memory, char*, uint8_t* data,
                                           uint32_t dataSize) const {
  // The wave marker count and table offset stay in the head, where the marker queries read them.
  return SND_fn_bLoadMultiTrackResourceImage(diskHead, memory, data, dataSize);
}

void MultitrackExt::UpdateTrackVolumes(int32_t volume, int32_t track, uint32_t channel) const {
  Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::Instance();
  if (settings == nullptr || static_cast<uint32_t>(track) > 15) return;
  if (uint32_t* volumes = settings->GetMultitrackChannelVolume(channel)) volumes[track] = static_cast<uint32_t>(volume);
}

void MultitrackExt::CallUserBusCallback(void* gameObject, void* userData, uint32_t bus,
                                        SND_tdstVectorFloat& position) const {
  if (m_pfnUserBus != nullptr) m_pfnUserBus(gameObject, userData, bus, position);
}

MultitrackExt* SND_GetMultitrackExt() { return g_pMultitrackExt; }
void SND_SetMultitrackExt(MultitrackExt* ext) { g_pMultitrackExt = ext; }
