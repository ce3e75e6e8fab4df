// The synthesis resource (see SynthResource.h).
#include "sound/engine/synth/SynthResource.h"

#include <cstring>

#include "platform/host/bytes.h"
#include "sound/engine/graph/CTool.h"

namespace SndSynth {

namespace {

// The synthesis resource's file head, big-endian words in their order (kHeadSize bytes).
struct SynthDiskHead {
  // Each field takes four bytes in the file, so a field's offset is four times the number of
  // fields before it: twenty come before ulNbHarmonics, which puts it at 80. All 24 make 96 bytes.
  uint32_t ulId;
  uint32_t ulType;
  uint32_t ulWord8;
  uint32_t ulTablesOffset;  // in the data part
  uint32_t ulWord16;
  int32_t rVolumeOffset;
  uint32_t ulSecondWord;
  uint32_t bImpactNoise;
  uint32_t bRollingLowPass;
  uint32_t bEffectSend;
  uint32_t bUserEffects;
  float fResonatorGain;
  float fImpactContactTime;
  float fRollingContactVolume;
  float fScrapingContactVolume;
  float fImpactNoiseGain;
  float fImpactNoiseDecayRate;
  float fImpactNoiseVolume;
  uint32_t ulCutOffSpeed0;
  uint32_t ulCutOffSpeed1;
  uint32_t ulNbHarmonics;
  uint32_t ulNbCoefs;
  uint32_t ulChannels;
  uint32_t ulRate;
};
static_assert(kTablesOffset == 12 && kImpactNoise == 28 && kNbHarmonics == 80 && kNbCoefs == 84 &&
                  kChannels == 88 && kRate == 92,
              "the field list follows the head's offsets");

// The reader moves on by one word with each call, so these calls must keep the file's order. Even
// the words that nothing uses later have to be read, or all that follow would shift.
SynthDiskHead ReadSynthDiskHead(const uint8_t* bytes) {
  host::ByteReader r(bytes, kHeadSize, host::Endian::kBig);
  SynthDiskHead h{};
  h.ulId = r.U32();
  h.ulType = r.U32();
  h.ulWord8 = r.U32();
  h.ulTablesOffset = r.U32();
  h.ulWord16 = r.U32();
  h.rVolumeOffset = r.S32();
  h.ulSecondWord = r.U32();
  h.bImpactNoise = r.U32();
  h.bRollingLowPass = r.U32();
  h.bEffectSend = r.U32();
  h.bUserEffects = r.U32();
  h.fResonatorGain = r.F32();
  h.fImpactContactTime = r.F32();
  h.fRollingContactVolume = r.F32();
  h.fScrapingContactVolume = r.F32();
  h.fImpactNoiseGain = r.F32();
  h.fImpactNoiseDecayRate = r.F32();
  h.fImpactNoiseVolume = r.F32();
  h.ulCutOffSpeed0 = r.U32();
  h.ulCutOffSpeed1 = r.U32();
  h.ulNbHarmonics = r.U32();
  h.ulNbCoefs = r.U32();
  h.ulChannels = r.U32();
  h.ulRate = r.U32();
  return h;
}

}  // namespace

// Returns 1 on success and 0 on failure. Once past the null test, mem is zeroed without freeing
// what it held, so tables from an earlier load must be released with FreeSynthResource beforehand.
// All checks on the head come before the allocation, so a failure leaves mem zeroed with nothing
// to free.
int32_t LoadSynthResource(const uint8_t* head, const uint8_t* data, uint32_t dataSize, _tdstSynthResourceMem* mem) {
  if (head == nullptr || mem == nullptr) return 0;
  std::memset(mem, 0, sizeof *mem);
  const SynthDiskHead h = ReadSynthDiskHead(head);
  if (h.ulType != SND_C_RES_SYNTHESIS) return 0;
  const uint32_t offset = h.ulTablesOffset;
  const uint32_t nbHarmonics = h.ulNbHarmonics;
  const uint32_t nbCoefs = h.ulNbCoefs;
  const uint32_t channels = h.ulChannels;
  const uint32_t rate = h.ulRate;
  if ((channels != 1 && channels != 2) || rate == 0) return 0;
  // The counts come from the file: the tables must lie inside the data part.
  const uint64_t nbFloats = uint64_t{nbCoefs} + 3 * uint64_t{nbHarmonics};
  // The sums are made in 64 bits because 0x40000000 coefficients times 4 would wrap to 0 in 32.
  // With an offset of 16, 2 coefficients and 3 harmonics there are 11 floats, so the data part
  // must have at least 60 bytes. Passing this test also means that the byte count fits the 32-bit
  // cast below.
  if (uint64_t{offset} + 4 * nbFloats > dataSize || (nbFloats > 0 && data == nullptr)) return 0;

  float* tables = nullptr;
  // A resource without coefficients or harmonics is valid: it loads with null tables and zero
  // counts, and data may then be null.
  if (nbFloats > 0) {
    tables = static_cast<float*>(SndTool::Alloc(static_cast<uint32_t>(4 * nbFloats)));
    if (tables == nullptr) return 0;
    host::ByteReader r(data + offset, static_cast<size_t>(4 * nbFloats), host::Endian::kBig);
    for (uint64_t i = 0; i < nbFloats; ++i) tables[i] = r.F32();
  }
  mem->ulId = h.ulId;
  mem->ulType = SND_C_RES_SYNTHESIS;
  mem->rVolumeOffset = h.rVolumeOffset;
  mem->ulSecondWord = h.ulSecondWord;
  mem->bImpactNoise = h.bImpactNoise;
  mem->bRollingLowPass = h.bRollingLowPass;
  mem->bEffectSend = h.bEffectSend;
  mem->bUserEffects = h.bUserEffects;
  mem->fResonatorGain = h.fResonatorGain;
  mem->fImpactContactTime = h.fImpactContactTime;
  mem->fRollingContactVolume = h.fRollingContactVolume;
  mem->fScrapingContactVolume = h.fScrapingContactVolume;
  mem->fImpactNoiseGain = h.fImpactNoiseGain;
  mem->fImpactNoiseDecayRate = h.fImpactNoiseDecayRate;
  mem->fImpactNoiseVolume = h.fImpactNoiseVolume;
  mem->ulCutOffSpeed0 = h.ulCutOffSpeed0;
  mem->ulCutOffSpeed1 = h.ulCutOffSpeed1;
  mem->stFormat = {channels, rate};
  mem->pTables = tables;
  // The harmonics follow the coefficients at once.
  mem->stCoefs = {tables, nbCoefs};
  mem->stHarmonics = {reinterpret_cast<const _tdstSynthHarmonic*>(tables != nullptr ? tables + nbCoefs : nullptr),
                      nbHarmonics};
  return 1;
}

// Frees the single table block and clears both views into it, so no list is left pointing at freed
// memory and a second call does nothing. The other fields keep their values.
void FreeSynthResource(_tdstSynthResourceMem* mem) {
  if (mem == nullptr) return;
  if (mem->pTables != nullptr) SndTool::Free(mem->pTables);
  mem->pTables = nullptr;
  mem->stCoefs = {nullptr, 0};
  mem->stHarmonics = {nullptr, 0};
}

int32_t LoadFromBlock(const _tdstBlockResourceMem* res, _tdstSynthResourceMem* mem) {
  if (res == nullptr) return 0;
  // The block begins with the file head itself, still in big-endian form, so its address is passed
  // as raw bytes; the tables are taken from the block's data part.
  return LoadSynthResource(reinterpret_cast<const uint8_t*>(res), SndRes::Data(res), SndRes::DataSize(res), mem);
}

}  // namespace SndSynth
