// The effects as the play layer uses them: the built-in effects and the private chain live as long as
// the sound manager, a sound without occlusion passes its effect chain untouched, and a user effect of
// the play request acts on the sound.
#include "tests/sound/engine/play/play_fixture.h"

#include <cstdlib>

#include "sound/engine/effects/RuloFx.h"
#include "sound/engine/effects/TEffectChain.h"

namespace play_test {
namespace {

constexpr uint32_t kData = 0x30000020;
constexpr uint32_t kSample = 0x20000020;

TEST_F(PlayTest, TheBuiltInEffectsLiveAsLongAsTheSoundManager) {
  CEffectManager* effects = CEffectManager::InstanceIfCreated();
  ASSERT_NE(effects, nullptr);
  const uint32_t lowPass = CRULOPrivateEffects::m_ulLowPassId;
  EXPECT_NE(effects->IsEffectRegistered(lowPass), 0);
  EXPECT_NE(effects->IsEffectRegistered(CRULOPrivateEffects::m_ulOcclusionId), 0);
  EXPECT_NE(TEffectChain::m_hEffectChain, nullptr);
  SND_fn_vDesInitSnd();
  EXPECT_EQ(SndManager::InstanceIfCreated(), nullptr);
  EXPECT_EQ(TEffectChain::m_hEffectChain, nullptr);
  EXPECT_EQ(effects->IsEffectRegistered(lowPass), 0);
  // A new start builds them again.
  _SND_tdstInitStruct init = {0, 0, 1};
  ASSERT_EQ(SND_fn_eInitSnd(&init), 1);
  EXPECT_NE(TEffectChain::m_hEffectChain, nullptr);
  mixer_ = SndManager::InstanceIfCreated()->GetMasterMixer();
}

// A tone at a quarter of the rate: a low-pass at 500 Hz takes most of it away.
TEST_F(PlayTest, AUserLowPassOfThePlayRequestFiltersTheSound) {
  std::vector<int16_t> tone(4096);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i % 4 == 0) ? 12000 : (i % 4 == 2) ? -12000 : 0);
  Load(kData, Pcm(tone));
  Load(kSample, SampleResource(kData, 1, 32000, 8192));

  _SoundParam param = Param();
  ASSERT_NE(SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO()), SND_C_NO_HANDLE);
  const std::vector<int16_t> plain = Pull(2048);
  for (size_t i = 0; i < 2048; ++i) ASSERT_EQ(plain[2 * i], tone[i]) << i;

  RULOFXINIT lowPass{CRULOPrivateEffects::m_ulLowPassId, nullptr};
  RULOFXCHAININFO chain;
  ASSERT_TRUE(chain.Append(&lowPass));
  ASSERT_TRUE(chain.Info(0).stParams.Set(0, {1, RULOFXPARAM::FromFloat(500.0f)}));
  chain.m_bChainChanged = 1;
  _SoundParam second = Param();
  ASSERT_NE(SND_fn_lPlaySnd(Ref(kSample), -1, &second, 0, 0, chain), SND_C_NO_HANDLE);
  const std::vector<int16_t> both = Pull(2048);
  // The first voice goes on unfiltered; the mix minus it is the filtered second voice.
  int32_t peak = 0;
  for (size_t i = 1024; i < 2048; ++i) peak = std::max(peak, std::abs(both[2 * i] - tone[2048 + i]));
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 1200);
}

// A parameter update's chain reaches the effects only of a resource that uses user effects: the
// low-pass switched off by the update stays on for a sample without the flag.
TEST_F(PlayTest, AnUpdatedChainReachesOnlyAResourceThatUsesUserEffects) {
  std::vector<int16_t> tone(16384);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i % 4 == 0) ? 12000 : (i % 4 == 2) ? -12000 : 0);
  Load(kData, Pcm(tone));
  RULOFXINIT lowPass{CRULOPrivateEffects::m_ulLowPassId, nullptr};
  for (uint32_t uses : {0u, 1u}) {
    SCOPED_TRACE(uses);
    Bytes sample = SampleResource(kData, 1, 32000, 32768);
    soundtool::PutBE32(sample, 40 + 60, uses);
    Load(kSample + uses, sample);
    RULOFXCHAININFO chain;
    ASSERT_TRUE(chain.Append(&lowPass));
    ASSERT_TRUE(chain.Info(0).stParams.Set(0, {1, RULOFXPARAM::FromFloat(500.0f)}));
    chain.m_bChainChanged = 1;
    _SoundParam param = Param();
    void* voice = SND_fn_lPlaySnd(Ref(kSample + uses), -1, &param, 0, 0, chain);
    ASSERT_NE(voice, SND_C_NO_HANDLE);
    Pull(2048);
    chain.m_bChainChanged = 0;
    chain.Info(0).ucState = 0;
    chain.m_abUpdate[0] = 1;
    ASSERT_TRUE(SND_fn_bSetParamSnd(voice, &param, chain));
    const std::vector<int16_t> out = Pull(2048);
    int32_t peak = 0;
    for (size_t i = 1024; i < 2048; ++i) peak = std::max<int32_t>(peak, std::abs(out[2 * i]));
    if (uses != 0) {
      EXPECT_GT(peak, 10000);
    } else {
      EXPECT_LT(peak, 1200);
    }
    SND_fn_vStopSnd(voice);
  }
}

}  // namespace
}  // namespace play_test
