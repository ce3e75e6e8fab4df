// The sound manager: its renderer and master mixer, the play layer's manager voices through their
// hooks (a refused play leaves nothing, an ended voice is deleted once), and the resource queries.
#include "sound/engine/output/SndManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "output_fixture.h"

namespace {

using output_test::StartedOutput;

// Fake manager voices: a voice is an index into `made`, shifted by one so that null is none.
struct FakeVoices {
  static inline std::vector<int> deleted;
  static inline bool refusePlay = false;
  static inline bool playing = true;
  static void* Create(uint32_t, _SoundParam*, int32_t, int32_t) { return reinterpret_cast<void*>(7); }
  static bool Play(void*, _SoundParam*) { return !refusePlay; }
  static bool TestIsPlaying(void*) { return playing; }
  static void Delete(void* v) { deleted.push_back(static_cast<int>(reinterpret_cast<intptr_t>(v))); }
  static void Install() {
    deleted.clear();
    refusePlay = false;
    playing = true;
    Rulo::Private::ManagerVoiceHooks h;
    h.create = Create;
    h.play = Play;
    h.testIsPlaying = TestIsPlaying;
    h.deleteVoice = Delete;
    SndManager::SetManagerVoiceHooks(h);
  }
};

class Manager : public StartedOutput {
 protected:
  void SetUp() override {
    StartedOutput::SetUp();
    FakeVoices::Install();
  }
  void TearDown() override {
    SndManager::SetManagerVoiceHooks(Rulo::Private::ManagerVoiceHooks());
    StartedOutput::TearDown();
  }
};

TEST_F(Manager, RendererAndMasterMixerLiveFromInitToDesinit) {
  SndManager* m = SndManager::Instance();
  EXPECT_EQ(m->GetRenderer()->GetChild(), m->GetMasterMixer());
  EXPECT_EQ(m->GetMaxAudibleVoices(), 32u);
  EXPECT_FLOAT_EQ(m->GetRendererLatency(), -0.024f);
  EXPECT_TRUE(m->IsAudioModeSupported(SND_eAudioModeStereo));
  EXPECT_EQ(m->PostInitEngineConf(), 1);
  int micro = 0;
  EXPECT_EQ(m->CreateMicro(nullptr, &micro), &micro);
  m->Desinit();
  EXPECT_EQ(m->GetRenderer(), nullptr);
  EXPECT_EQ(RWii::Instance(), nullptr);
  EXPECT_EQ(m->GetMaxAudibleVoices(), 0u);
  m->Desinit();  // nothing left to do
}

TEST_F(Manager, RefusedPlayLeavesNoVoiceAndAnEndedVoiceIsDeletedOnce) {
  SndManager* m = SndManager::Instance();
  FakeVoices::refusePlay = true;
  EXPECT_EQ(m->Play(1, nullptr, 0, 0), nullptr);
  EXPECT_EQ(FakeVoices::deleted, std::vector<int>{7});
  FakeVoices::refusePlay = false;
  void* v = m->Play(1, nullptr, 0, 0);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(m->TestIsPlaying(v));
  FakeVoices::playing = false;
  EXPECT_FALSE(m->TestIsPlaying(v));
  EXPECT_EQ(FakeVoices::deleted, (std::vector<int>{7, 7}));
  SndManager::SetManagerVoiceHooks(Rulo::Private::ManagerVoiceHooks());
  EXPECT_EQ(m->Play(1, nullptr, 0, 0), nullptr);  // no play layer: refused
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
  m->UnloadResource(&sample);
  EXPECT_EQ(sample.stHead.ulType, 0u);
  EXPECT_EQ(sample.pDspHeader[0], nullptr);
  _tdstSampleResourceMem other{};
  other.stHead.ulType = 2;
  other.pDspHeader[0] = header;
  EXPECT_EQ(m->GetResourceNbHardwareVoice(other), 0u);
  m->UnloadResource(&other);
  EXPECT_EQ(other.stHead.ulType, 0u);
  EXPECT_EQ(other.pDspHeader[0], header);
}

}  // namespace
