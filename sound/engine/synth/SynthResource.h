// The synthesis resource (type 9): the words of its file head and the tables of its data part, and the
// memory form the synthesis chain reads. The file form is big-endian; the memory form holds native
// values, its two lists pointing into a native copy of the tables that the form owns.
#pragma once

#include <cstdint>

#include "sound/engine/play/sndparam.h"

// One mode of the sounding object.
struct _tdstSynthHarmonic {
  float fFrequency;  // Hz
  float fAmplitude;
  float fDecayRate;  // per second, negative for a decaying mode
};

// The harmonic list of a resource; its address is what resonators compare.
struct _tdstSynthHarmonicList {
  const _tdstSynthHarmonic* pHarmonics;
  uint32_t ulNbHarmonics;
};

struct _tdstSynthFilterCoefList {
  const float* pCoefs;
  uint32_t ulNbCoefs;
};

struct _tdstToolFormatPCM {
  uint32_t ulNbChannels;
  uint32_t ulFrequency;
};

struct _tdstSynthResourceMem {
  uint32_t ulId;
  uint32_t ulType;
  int32_t rVolumeOffset;
  uint32_t ulSecondWord;
  uint32_t bImpactNoise;
  uint32_t bRollingLowPass;
  uint32_t bEffectSend;
  uint32_t bUserEffects;
  float fResonatorGain;
  float fImpactContactTime;    // s
  float fRollingContactVolume; // dB
  float fScrapingContactVolume;
  float fImpactNoiseGain;      // dB
  float fImpactNoiseDecayRate; // per second
  float fImpactNoiseVolume;    // linear
  uint32_t ulCutOffSpeed0;     // Hz
  uint32_t ulCutOffSpeed1;
  _tdstToolFormatPCM stFormat;
  _tdstSynthHarmonicList stHarmonics;
  _tdstSynthFilterCoefList stCoefs;
  // The native copy of the tables (coefficients, then harmonics), owned.
  float* pTables;
};

namespace SndSynth {

constexpr uint32_t kHeadSize = 128;
// Offsets in the file head.
constexpr uint32_t kTablesOffset = 12;
constexpr uint32_t kImpactNoise = 28;
constexpr uint32_t kNbHarmonics = 80;
constexpr uint32_t kNbCoefs = 84;
constexpr uint32_t kChannels = 88;
constexpr uint32_t kRate = 92;

// Fills mem from the 128-byte file head and the data part (dataSize bytes), copying the tables into
// native storage from the sound memory service. 1 on success; 0, with nothing held, when the tables do
// not fit in the data part, the type is not 9, the format is not 1 or 2 channels at a non-zero rate or
// the storage cannot be had.
int32_t LoadSynthResource(const uint8_t* head, const uint8_t* data, uint32_t dataSize, _tdstSynthResourceMem* mem);
// Gives back what LoadSynthResource took; the form is left without tables.
void FreeSynthResource(_tdstSynthResourceMem* mem);
// The memory form of a loaded resource image (its file head and data part); 1 or 0 as above.
int32_t LoadFromBlock(const _tdstBlockResourceMem* res, _tdstSynthResourceMem* mem);

}  // namespace SndSynth
