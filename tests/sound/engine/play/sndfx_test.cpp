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

}  // namespace
}  // namespace play_test
