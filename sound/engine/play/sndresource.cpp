// A sample's and a silence's words (see sndresource.h).
#include "sound/engine/play/sndresource.h"

#include <cstring>

namespace SndRes {

namespace S = Sample;

bool IsStreamed(const _tdstBlockResourceMem* res) { return (Word(res, S::kLoaderFlags) & 1u) != 0; }
bool HasPrefetch(const _tdstBlockResourceMem* res) { return (Word(res, S::kLoaderFlags) & 4u) != 0; }
bool IsSoftwareCodec(const _tdstBlockResourceMem* res) { return Word(res, S::kSoftwareCodec) != 0; }
bool IsLooping(const _tdstBlockResourceMem* res) { return Word(res, S::kLoop) != 0; }
uint32_t Channels(const _tdstBlockResourceMem* res) { return Word(res, S::kChannels); }
uint32_t Rate(const _tdstBlockResourceMem* res) { return Word(res, S::kRate); }
uint32_t Codec(const _tdstBlockResourceMem* res) { return IsSoftwareCodec(res) ? Word(res, S::kCodec) : 9; }

uint32_t FrameCount(const _tdstBlockResourceMem* res) {
  return SourceFormat(res).ulNbSamples;
}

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
  f.ulDataSize = loop ? attack + Word(res, S::kLoopSize) : attack;
  if (Codec(res) == 1) {
    f.ulNbSamples = channels == 1 || channels == 2 ? f.ulDataSize >> channels : 0;
  } else {
    f.ulNbSamples = loop ? Word(res, S::kAttackLength) + Word(res, S::kLoopLength) : Word(res, S::kAttackLength);
  }
  return f;
}

float SilenceLength(const _tdstBlockResourceMem* res) {
  const uint32_t bits = Word(res, 28);
  float length;
  std::memcpy(&length, &bits, sizeof length);
  return length;
}

}  // namespace SndRes
