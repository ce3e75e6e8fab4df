// The synthesis resource (see SynthResource.h).
#include "sound/engine/synth/SynthResource.h"

#include <cstring>

#include "sound/engine/graph/CTool.h"

namespace SndSynth {

namespace {

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

float BeFloat(const uint8_t* p) {
  const uint32_t bits = Be32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

int32_t LoadSynthResource(const uint8_t* head, const uint8_t* data, uint32_t dataSize, _tdstSynthResourceMem* mem) {
  if (head == nullptr || mem == nullptr) return 0;
  std::memset(mem, 0, sizeof *mem);
  if (Be32(head + 4) != SND_C_RES_SYNTHESIS) return 0;
  const uint32_t offset = Be32(head + kTablesOffset);
  const uint32_t nbHarmonics = Be32(head + kNbHarmonics);
  const uint32_t nbCoefs = Be32(head + kNbCoefs);
  const uint32_t channels = Be32(head + kChannels);
  const uint32_t rate = Be32(head + kRate);
  if ((channels != 1 && channels != 2) || rate == 0) return 0;
  // The counts come from the file: the tables must lie inside the data part.
  const uint64_t nbFloats = uint64_t{nbCoefs} + 3 * uint64_t{nbHarmonics};
  if (uint64_t{offset} + 4 * nbFloats > dataSize || (nbFloats > 0 && data == nullptr)) return 0;

  float* tables = nullptr;
  if (nbFloats > 0) {
    tables = static_cast<float*>(SndTool::Alloc(static_cast<uint32_t>(4 * nbFloats)));
    if (tables == nullptr) return 0;
    for (uint64_t i = 0; i < nbFloats; ++i) tables[i] = BeFloat(data + offset + 4 * i);
  }
  mem->ulId = Be32(head + 0);
  mem->ulType = SND_C_RES_SYNTHESIS;
  mem->rVolumeOffset = static_cast<int32_t>(Be32(head + 20));
  mem->ulSecondWord = Be32(head + 24);
  mem->bImpactNoise = Be32(head + kImpactNoise);
  mem->bRollingLowPass = Be32(head + 32);
  mem->bEffectSend = Be32(head + 36);
  mem->bUserEffects = Be32(head + 40);
  mem->fResonatorGain = BeFloat(head + 44);
  mem->fImpactContactTime = BeFloat(head + 48);
  mem->fRollingContactVolume = BeFloat(head + 52);
  mem->fScrapingContactVolume = BeFloat(head + 56);
  mem->fImpactNoiseGain = BeFloat(head + 60);
  mem->fImpactNoiseDecayRate = BeFloat(head + 64);
  mem->fImpactNoiseVolume = BeFloat(head + 68);
  mem->ulCutOffSpeed0 = Be32(head + 72);
  mem->ulCutOffSpeed1 = Be32(head + 76);
  mem->stFormat = {channels, rate};
  mem->pTables = tables;
  // The harmonics follow the coefficients at once.
  mem->stCoefs = {tables, nbCoefs};
  mem->stHarmonics = {reinterpret_cast<const _tdstSynthHarmonic*>(tables != nullptr ? tables + nbCoefs : nullptr),
                      nbHarmonics};
  return 1;
}

void FreeSynthResource(_tdstSynthResourceMem* mem) {
  if (mem == nullptr) return;
  if (mem->pTables != nullptr) SndTool::Free(mem->pTables);
  mem->pTables = nullptr;
  mem->stCoefs = {nullptr, 0};
  mem->stHarmonics = {nullptr, 0};
}

int32_t LoadFromBlock(const _tdstBlockResourceMem* res, _tdstSynthResourceMem* mem) {
  if (res == nullptr) return 0;
  return LoadSynthResource(reinterpret_cast<const uint8_t*>(res), SndRes::Data(res), SndRes::DataSize(res), mem);
}

}  // namespace SndSynth
