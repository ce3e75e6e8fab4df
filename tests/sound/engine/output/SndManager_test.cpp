// The sound manager: its renderer and master mixer, the play layer's manager
// voices (a play that makes no voice leaves nothing), and the resource queries.
#include "sound/engine/output/SndManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "output_fixture.h"

namespace {

using output_test::StartedOutput;

class Manager : public StartedOutput {};

// Init registers the manager as the tool extension and hangs the master mixer under the renderer.
// Desinit has to undo both, after which queries answer with null or 0 instead of reaching for a
// renderer.
TEST_F(Manager, RendererAndMasterMixerLiveFromInitToDesinit) {
  SndManager* m = SndManager::Instance();
  EXPECT_EQ(m->GetRenderer()->GetChild(), m->GetMasterMixer());
  EXPECT_EQ(SND_GetToolExt(), m);
  EXPECT_EQ(m->GetMaxAudibleVoices(), 32u);
  EXPECT_FLOAT_EQ(m->GetRendererLatency(), -0.024f);
  EXPECT_TRUE(m->IsAudioModeSupported(SND_eAudioModeStereo));
  EXPECT_EQ(m->PostInitEngineConf(), 1);
  int micro = 0;
  EXPECT_EQ(m->CreateMicro(nullptr, &micro), &micro);
  m->Desinit();
  EXPECT_EQ(m->GetRenderer(), nullptr);
  EXPECT_EQ(RWii::Instance(), nullptr);
  EXPECT_EQ(SND_GetToolExt(), nullptr);
  EXPECT_EQ(m->GetMaxAudibleVoices(), 0u);
  m->Desinit();  // nothing left to do
}

// The play fails after a manager voice may have been made, so the list is checked as well as the
// handle: a voice left in it would have no handle to stop it by. The empty handle must be accepted
// by the query and by Stop.
TEST_F(Manager, PlayOfAResourceThatMakesNoVoiceIsRefused) {
  SndManager* m = SndManager::Instance();
  _SoundParam p{};
  const _tduRefRes none{0};
  EXPECT_EQ(m->Play(none, &p, 0, 0, RULOFXCHAININFO()), SND_C_NO_HANDLE);
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
  EXPECT_FALSE(m->TestIsPlaying(SND_C_NO_HANDLE, CWaveMarkerParams()));
  m->Stop(SND_C_NO_HANDLE);
}

TEST_F(Manager, ResourcesAskTheRendererOnlyForSamples) {
  SndManager* m = SndManager::Instance();
  _tdstSampleResourceMem sample{};
  sample.stHead.ulType = 1;
  sample.ulNbChannels = 2;
  sample.eCodec = SND_eTypeZipDspAdpcm;
  static const uint8_t header[64] = {};
  sample.pDspHeader[0] = header;
  EXPECT_EQ(m->GetResourceNbHardwareVoice(sample), 2u);
  sample.eCodec = SND_eTypeZipPcm;
  EXPECT_EQ(m->GetResourceNbHardwareVoice(sample), 1u);
  // For type 1 the renderer's unload runs and clears the header pointer.
  m->UnloadResource(&sample);
  EXPECT_EQ(sample.stHead.ulType, 0u);
  EXPECT_EQ(sample.pDspHeader[0], nullptr);
  _tdstSampleResourceMem other{};
  other.stHead.ulType = 2;
  other.pDspHeader[0] = header;
  // Type 2 isn't a sample, so it needs no hardware voice, and unloading it clears the type but
  // leaves the header pointer untouched.
  EXPECT_EQ(m->GetResourceNbHardwareVoice(other), 0u);
  m->UnloadResource(&other);
  EXPECT_EQ(other.stHead.ulType, 0u);
  EXPECT_EQ(other.pDspHeader[0], header);
}

}  // namespace
