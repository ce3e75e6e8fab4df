// A sample started through the play layer is heard: the play dispatch, the sound manager's tool voice
// and the master mixer, pulled by the tool thread into the rings and played by AX.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "output_fixture.h"
#include "sound/engine/play/sndslots.h"
#include "tests/sound/engine/play/play_fixture.h"

namespace {

class Played : public output_test::StartedOutput {
 protected:
  void SetUp() override {
    SndQuor::StartEngine();
    pre_initSnd();
    SndManager::InstallHooks();
    StartedOutput::SetUp();
  }
  void TearDown() override {
    for (uint32_t i = 0; i < SND_C_NB_VOICE_SLOTS; ++i) SND_fn_vStopSnd(Rulo::Private::SND_GetVoiceSlot(static_cast<int32_t>(i)));
    StartedOutput::TearDown();
    Rulo::Private::SetSndManagerHooks(nullptr);
    Rulo::SND_ObjectManagerBase::ReleaseInstance();
    SndQuor::ShutDownEngine();
  }
};

TEST_F(Played, PcmSampleThroughThePlayLayerReachesTheOutputAndEnds) {
  constexpr uint32_t kSamples = 16000;
  std::vector<int16_t> pcm(kSamples);
  for (uint32_t i = 0; i < kSamples; ++i) pcm[i] = static_cast<int16_t>(std::lround(9000.0 * std::sin(i * 0.07)) + 10);
  ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x30000005u, play_test::Pcm(pcm).data(),
                                             static_cast<uint32_t>(play_test::Pcm(pcm).size())));
  const soundtool::Bytes sample = play_test::SampleResource(0x30000005u, 1, 32000, kSamples * 2);
  ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x20000005u, sample.data(), static_cast<uint32_t>(sample.size())));
  _SoundParam p{};
  p.rPitch = 0x10000;
  p.ucPan = 64;
  p.ulFlags = SND_C_PARAM_NO_POSITION;
  p.ulRolloffId = 0xFFFFFFFFu;
  void* slot = SND_fn_lPlaySnd(Rulo::Private::SND_GetReference<_tdstBlockResourceMem>(0x20000005u, false), -1, &p, 0,
                               0, RULOFXCHAININFO());
  ASSERT_NE(slot, SND_C_NO_HANDLE);
  std::vector<int16_t> out;
  for (int r = 0; r < 60 && SND_fn_bTestIsPlayingSnd(slot, CWaveMarkerParams()); ++r) {
    Retrace();
    const std::vector<int16_t> part = AXHostTakeCapture();
    out.insert(out.end(), part.begin(), part.end());
  }
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(slot, CWaveMarkerParams()));
  for (int r = 0; r < 12; ++r) Retrace();
  const std::vector<int16_t> tail = AXHostTakeCapture();
  out.insert(out.end(), tail.begin(), tail.end());
  size_t first = 0;
  while (first < out.size() / 2 && out[first * 2] == 0) ++first;
  ASSERT_LT(first + kSamples, out.size() / 2);
  // The voice's gain is the same for every sample: the output is the sample scaled, in order.
  const double gain = static_cast<double>(out[first * 2 + 2 * 22]) / pcm[22];
  ASSERT_GT(gain, 0.3);
  for (uint32_t n = 0; n < kSamples; ++n) {
    ASSERT_NEAR(out[(first + n) * 2], pcm[n] * gain, 2.0 + std::fabs(pcm[n]) * 0.002) << "sample " << n;
  }
  for (size_t k = first + kSamples; k < out.size() / 2; ++k) ASSERT_EQ(out[k * 2], 0) << "after the end, " << k;
}

}  // namespace
