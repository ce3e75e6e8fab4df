// A sample's and a silence's words (see sndresource.h).
#include "sound/engine/play/sndresource.h"

#include <cstring>

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/play/Containers.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/Theme.h"

namespace SndRes {

namespace S = Sample;

// Bit 0 of the loader flags marks a streamed sample and bit 2 one with a prefetched beginning;
// SourceFormat looks at the second only when the first is set.
bool IsStreamed(const _tdstBlockResourceMem* res) { return (Word(res, S::kLoaderFlags) & 1u) != 0; }
bool HasPrefetch(const _tdstBlockResourceMem* res) { return (Word(res, S::kLoaderFlags) & 4u) != 0; }
bool IsSoftwareCodec(const _tdstBlockResourceMem* res) { return Word(res, S::kSoftwareCodec) != 0; }
bool IsLooping(const _tdstBlockResourceMem* res) { return Word(res, S::kLoop) != 0; }
uint32_t Channels(const _tdstBlockResourceMem* res) { return Word(res, S::kChannels); }
uint32_t Rate(const _tdstBlockResourceMem* res) { return Word(res, S::kRate); }
// The codec word is read only for a software codec; otherwise the answer is 9, whatever the word
// holds.
uint32_t Codec(const _tdstBlockResourceMem* res) { return IsSoftwareCodec(res) ? Word(res, S::kCodec) : 9; }

// Derives the whole source format for the one number, so the count follows the same codec and loop
// rules, and a null resource has 0 frames.
uint32_t FrameCount(const _tdstBlockResourceMem* res) {
  return SourceFormat(res).ulNbSamples;
}

// Describes where a sample's data lies and how long it is. A null resource gives an all-zero
// description.
_SND_tdstToolSourceFormat SourceFormat(const _tdstBlockResourceMem* res) {
  _SND_tdstToolSourceFormat f = {};
  if (res == nullptr) return f;
  const bool loop = IsLooping(res);
  const uint32_t channels = Channels(res);
  const uint32_t sndData = NativeWord(res, S::kLoaderSndData);
  f.bStreamed = IsStreamed(res) ? 1 : 0;
  if (f.bStreamed == 0) {
    f.hMemoryData = sndData;
  } else {
    // For a streamed sample this field is only a 1 or 0 telling whether a prefetch exists; for one
    // in memory it is the data itself. Readers must check bStreamed first.
    f.hMemoryData = HasPrefetch(res) ? 1 : 0;
    if (f.hMemoryData != 0) {
      f.hPrefetchData = sndData;
      f.ulPrefetchSize = Word(res, S::kLoaderPrefetchLength);
    }
    f.hStreamData = NativeWord(res, S::kLoaderStreamedSndData);
    f.ulStreamOffset = 40;
  }
  f.ulByteRate = Word(res, S::kByteRate);
  const uint32_t attack = Word(res, S::kAttackSize);
  // A looping sample is stored as an attack followed by the loop, so both parts count; otherwise
  // the attack is the whole sample.
  f.ulDataSize = loop ? attack + Word(res, S::kLoopSize) : attack;
  if (Codec(res) == 1) {
    // Two bytes per sample and channel, and for one or two channels the shift by the channel count
    // is that division: 4000 bytes are 2000 mono or 1000 stereo frames. It would not hold for more
    // channels, which give 0.
    f.ulNbSamples = channels == 1 || channels == 2 ? f.ulDataSize >> channels : 0;
  } else {
    f.ulNbSamples = loop ? Word(res, S::kAttackLength) + Word(res, S::kLoopLength) : Word(res, S::kAttackLength);
  }
  return f;
}

uint32_t Speaker(const _tdstBlockResourceMem* res) { return Word(res, S::kSpeaker); }
bool UsesUserEffects(const _tdstBlockResourceMem* res) { return Word(res, S::kUserEffects) != 0; }

// The length is stored as a float's bits in an integer word. Copying the bytes keeps the value,
// where a cast would convert the number.
float SilenceLength(const _tdstBlockResourceMem* res) {
  const uint32_t bits = Word(res, 28);
  float length;
  std::memcpy(&length, &bits, sizeof length);
  return length;
}

}  // namespace SndRes

namespace {

// Answers for types this file does not handle itself, indexed by type. A null member means the
// type has no answer and the caller's default holds.
SND_tdstResourceQueries g_queries[16] = {};

// A theme's parts (and its outro) are resources of their own; the walk is held to a small depth.
bool ThemeUsesUserEffects(const _tdstBlockResourceMem* res, uint32_t depth);
// The depth counts the themes opened so far. A theme at depth 8 is not opened and answers false,
// so themes that name each other cannot recurse forever.
bool UsesUserEffectsAt(const _tdstBlockResourceMem* res, uint32_t depth) {
  if (res == nullptr) return false;
  const uint32_t type = SndRes::Type(res);
  if (type == SND_C_RES_SAMPLE) return SndRes::UsesUserEffects(res);
  if (type == SND_C_RES_MULTITRACK) return SndRes::Word(res, SndRes::Multitrack::kUserEffects) != 0;
  if (type == SND_C_RES_THEME) return depth < 8 && ThemeUsesUserEffects(res, depth + 1);
  if (type < 16 && g_queries[type].isUsingUserEffects != nullptr) return g_queries[type].isUsingUserEffects(res);
  return false;
}
bool ThemeUsesUserEffects(const _tdstBlockResourceMem* res, uint32_t depth) {
  const uint32_t parts = ThemeRes::PartCount(res);
  for (uint32_t i = 0; i < parts; ++i)
    if (UsesUserEffectsAt(ThemeRes::Part(res, i).ref.GetNativePtr(), depth)) return true;
  const _tduRefRes outro = ThemeRes::Outro(res);
  // The outro is looked at only when no part has said yes, and an empty reference counts as no.
  return outro && UsesUserEffectsAt(outro.GetNativePtr(), depth);
}

// The element references of a container, as the data loader keeps them in its image.
bool AnyElementLoops(const _tdstBlockResourceMem* res, uint32_t depth) {
  namespace RL = Rulo::ResourceLayout;
  const uint32_t kind = SndRes::Type(res);
  const uint32_t stride = RL::ElementSize(kind);
  // A stride of 0 means the type has no element list. The depth limit ends the walk when
  // containers hold each other.
  if (stride == 0 || depth > 8) return false;
  const uint32_t offset = SndRes::Word(res, RL::kListOffset);
  const uint32_t count = SndRes::Word(res, RL::kListCount);
  const uint64_t size = SndRes::DataSize(res);
  // Checks that the whole list lies inside the resource before any element is read. The sum is
  // made in 64 bits: 0x40000000 elements of 8 bytes would come to 0 in 32 bits and pass.
  if (uint64_t{offset} + uint64_t{count} * stride > size) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const _tduRefRes child{Rulo::ReadRef(SndRes::Data(res), offset + i * stride + RL::ElementRefOffset(kind))};
    const _tdstBlockResourceMem* c = child.GetNativePtr();
    // An element whose resource cannot be reached is skipped; the others still decide.
    if (c == nullptr) continue;
    const uint32_t type = SndRes::Type(c);
    // Nested containers are walked here, not through SND_IsLoopingResource, because that would
    // start again at depth 0 and a cycle would never end. It also means that a looping query
    // installed for a container type is not asked for nested ones.
    const bool loops = type == SND_C_RES_SWITCH || type == SND_C_RES_RANDOM || type == SND_C_RES_MULTILAYER
                           ? AnyElementLoops(c, depth + 1)
                           : SND_IsLoopingResource(c);
    if (loops) return true;
  }
  return false;
}

}  // namespace

// Null clears the entry. Types of 16 and above are ignored, and the lookups make the same range
// test.
void SND_SetResourceQueries(uint32_t type, const SND_tdstResourceQueries* queries) {
  if (type < 16) g_queries[type] = queries != nullptr ? *queries : SND_tdstResourceQueries{};
}

bool SND_IsLoopingResource(const _tdstBlockResourceMem* res) {
  if (res == nullptr) return false;
  const uint32_t type = SndRes::Type(res);
  if (type == SND_C_RES_SAMPLE) return SndRes::IsLooping(res);
  if (type == SND_C_RES_MULTITRACK) return SndRes::Multitrack::IsLooping(res);
  // An endless theme (no count of passes) can wait virtual.
  if (type == SND_C_RES_THEME) return ThemeRes::Passes(res) == 0;
  // Comes before the container walk, so a query installed for a container type replaces the walk
  // when the container is asked about directly.
  if (type < 16 && g_queries[type].isLooping != nullptr) return g_queries[type].isLooping(res);
  if (type == SND_C_RES_SWITCH || type == SND_C_RES_RANDOM || type == SND_C_RES_MULTILAYER)
    return AnyElementLoops(res, 0);
  return false;
}

bool SND_IsUsingUserEffects(const _tdstBlockResourceMem* res) { return UsesUserEffectsAt(res, 0); }

// Answers 7 when no speaker can be found: for null, for a theme whose first part is missing or not
// a sample, and for a type without a query. A theme with no parts still falls through to the query
// table.
uint32_t SND_GetResourceSpeaker(const _tdstBlockResourceMem* res) {
  if (res == nullptr) return 7;
  const uint32_t type = SndRes::Type(res);
  if (type == SND_C_RES_SAMPLE) return SndRes::Speaker(res);
  // A theme plays at the speaker of the sample its first part is.
  if (type == SND_C_RES_THEME && ThemeRes::PartCount(res) != 0) {
    const _tdstBlockResourceMem* first = ThemeRes::Part(res, 0).ref.GetNativePtr();
    return first != nullptr && SndRes::Type(first) == SND_C_RES_SAMPLE ? SndRes::Speaker(first) : 7;
  }
  if (type < 16 && g_queries[type].speaker != nullptr) return g_queries[type].speaker(res);
  return 7;
}

namespace {
// A multilayer of one layer lasts as long as its child, through nested ones; data naming a cycle of them
// ends the walk.
constexpr int kMaxLengthDepth = 8;

// Gives seconds, with -1.0 for a length that is not known, and takes no lock itself. The null test
// also covers a multilayer whose child cannot be reached.
float ResourceLength(const _tdstBlockResourceMem* res, int depth) {
  if (res == nullptr || depth > kMaxLengthDepth) return -1.0f;
  switch (SndRes::Type(res)) {
    case SND_C_RES_SAMPLE: {
      const uint32_t rate = SndRes::Rate(res);
      // 48000 frames at a rate of 32000 last 1.5 s; a rate of 0 is turned away before the
      // division.
      return rate == 0 ? -1.0f : static_cast<float>(SndRes::FrameCount(res)) / static_cast<float>(rate);
    }
    case SND_C_RES_SILENCE:
      return SndRes::SilenceLength(res);
    case SND_C_RES_MULTITRACK: {
      // The first element alone gives the length; the others are not compared with it.
      const _tdstMultiTrackElement first = SndRes::Multitrack::Element(res, 0);
      return first.ulFrequency == 0
                 ? -1.0f
                 : static_cast<float>(first.ulNbSamples) / static_cast<float>(first.ulFrequency);
    }
    case SND_C_RES_SEQUENCE:
      return SeqRes::Length(res);
    case SND_C_RES_THEME:
      return ThemeRes::Length(res);
    case SND_C_RES_MULTILAYER: {
      // With several layers, or none, no single child gives the length.
      if (SND_GetMultiLayerCount(res) != 1) return -1.0f;
      return ResourceLength(SND_GetMultiLayerChild(res, 0).GetNativePtr(), depth + 1);
    }
    default:
      return -1.0f;
  }
}
}  // namespace

float SND_GetResourceLength(const _tdstBlockResourceMem* res) { return ResourceLength(res, 0); }

float SND_fn_fGetLengthSnd(_tduRefRes ref) {
  // Held while the reference is resolved and through the whole walk, so the data stays in place
  // until the length is computed.
  Rulo::DataLockGuard guard;
  return SND_GetResourceLength(ref.GetNativePtr());
}

uint32_t SND_fn_tdeGetResourceMaxNbChannel(const _tdstBlockResourceMem& res) {
  const uint32_t type = SndRes::Type(&res);
  // A synthesis resource keeps its channel count at file word 88.
  const uint32_t channels = type == SND_C_RES_SAMPLE       ? SndRes::Channels(&res)
                            : type == SND_C_RES_MULTITRACK ? SndRes::Multitrack::MaxChannels(&res)
                            : type == SND_C_RES_SYNTHESIS  ? SndRes::Word(&res, 88)
                                                           : 0;
  // Anything other than one or two channels becomes 3, including six channels and the 0 of a type
  // that has no count here.
  return channels == 1 ? 1 : channels == 2 ? 2 : 3;
}

// Bounded: a theme naming itself ends the walk.
const _tdstBlockResourceMem* SND_GetFirstPlayedResource(const _tdstBlockResourceMem* res) {
  // Follows the first part from theme to theme, eight steps at most. A theme without parts ends
  // the walk with null.
  for (int depth = 0; res != nullptr && SndRes::Type(res) == SND_C_RES_THEME && depth < 8; ++depth)
    res = ThemeRes::PartCount(res) != 0 ? ThemeRes::Part(res, 0).ref.GetNativePtr() : nullptr;
  // Still being on a theme means the steps ran out, so null is returned; the caller never receives
  // a theme.
  return res != nullptr && SndRes::Type(res) == SND_C_RES_THEME ? nullptr : res;
}
