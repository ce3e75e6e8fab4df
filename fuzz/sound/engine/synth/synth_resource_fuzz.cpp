// A synthesis resource from the input: the first 128 bytes are its file head, the rest its data part.
// When it converts, its harmonics ring a multimodal resonator excited by a tic, its coefficients filter
// an impact noise and its cut-offs drive a low-pass, each pulled for a few blocks.
#include <cstdint>
#include <vector>

#include "platform/os/os.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/synth/SynthFilters.h"
#include "sound/engine/synth/SynthGenerators.h"
#include "sound/engine/synth/SynthResonators.h"
#include "sound/engine/synth/SynthResource.h"
#include "tests/sound/engine/sound_engine_once.h"

namespace {

void PullBlocks(CTool* tool, uint32_t blocks) {
  std::vector<int16_t> buffer(256);
  for (uint32_t i = 0; i < blocks; ++i) {
    _SND_tdstToolBufferSample request{256, buffer.data()};
    uint32_t produced = 0;
    tool->GetDataSample(&request, &produced, nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sound_test::StartEngineOnce();
  if (size < SndSynth::kHeadSize || size > (1u << 20)) return 0;
  _tdstSynthResourceMem mem;
  const uint32_t dataSize = static_cast<uint32_t>(size - SndSynth::kHeadSize);
  if (SndSynth::LoadSynthResource(data, data + SndSynth::kHeadSize, dataSize, &mem) != 1) return 0;
  // The tools are mono; a stereo resource still exercises them at its rate.
  const _SND_tdstToolFormat format{1, 1, 1, mem.stFormat.ulFrequency};

  TMultiModalResonator* resonator = nullptr;
  TTicGenerator* tic = nullptr;
  if (TMultiModalResonator::Create_TMultiModalResonator(resonator, format) == 0 &&
      TTicGenerator::Create_TTicGenerator(tic, format) == 0) {
    const int32_t id = resonator->AddChild(tic, &mem.stHarmonics);
    resonator->SetParam(id, mem.fResonatorGain, &mem.stHarmonics);
    tic->StartTic(1.0f, mem.fImpactContactTime > 0.0001f ? 1.0f / mem.fImpactContactTime : 0.0f);
    PullBlocks(resonator, 4);
  }
  TMultiModalResonator::Destroy_TMultiModalResonator(resonator);
  TTicGenerator::Destroy_TTicGenerator(tic);

  TImpactNoiseGenerator* noise = nullptr;
  if (TImpactNoiseGenerator::Create_TImpactNoiseGenerator(noise, format) == 0) {
    noise->StartImpact(0.8f, mem.fImpactNoiseDecayRate, 100.0f, mem.fImpactNoiseVolume, &mem.stCoefs);
    PullBlocks(noise, 4);
  }
  TImpactNoiseGenerator::Destroy_TImpactNoiseGenerator(noise);

  TBW2LowPassFilter* lowPass = nullptr;
  TNoiseGenerator* source = nullptr;
  if (TBW2LowPassFilter::Create_TBW2LowPassFilter(lowPass, format) == 0 &&
      TNoiseGenerator::Create_TNoiseGenerator(source, format) == 0 && lowPass->AddChild(source) == 0) {
    source->StartNoise(1.0f, 0.0f);
    lowPass->SetParam(static_cast<float>(mem.ulCutOffSpeed1));
    PullBlocks(lowPass, 2);
  }
  TBW2LowPassFilter::Destroy_TBW2LowPassFilter(lowPass);
  TNoiseGenerator::Destroy_TNoiseGenerator(source);
  SndSynth::FreeSynthResource(&mem);
  return 0;
}
