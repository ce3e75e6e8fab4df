// The play layer end to end: a sample played through the dispatch reaches the master mixer sample for
// sample, a silence ends on its frame count, a streamed sample keeps its own rate, and the voice slots
// fill, refuse and are reused lowest first.
#include "tests/sound/engine/play/play_fixture.h"

#include "sound/engine/play/CPath.h"
#include "sound/engine/play/sndplay.h"

namespace play_test {
namespace {

constexpr uint32_t kData = 0x30000010;
constexpr uint32_t kSample = 0x20000010;

std::vector<int16_t> Ramp(size_t n) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
  return v;
}

TEST_F(PlayTest, APcmSampleReachesTheMasterMixerSampleForSample) {
  const std::vector<int16_t> mono = Ramp(1500);
  Load(kData, Pcm(mono));
  Load(kSample, SampleResource(kData, 1, 32000, 3000));
  _SoundParam param = Param();
  void* voice = SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(voice, SND_C_NO_HANDLE);
  EXPECT_EQ(Rulo::Private::SND_GetVoiceSlotIndex(voice), 0);
  const std::vector<int16_t> out = Pull(2048);
  // Centred at 0 dB: the mono sample on both sides, then silence.
  for (size_t i = 0; i < 2048; ++i) {
    const int16_t expected = i < mono.size() ? mono[i] : 0;
    ASSERT_EQ(out[2 * i], expected) << i;
    ASSERT_EQ(out[2 * i + 1], expected) << i;
  }
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(voice, CWaveMarkerParams()));
  // The ended voice gave its slot back and left the mixer.
  EXPECT_EQ(Rulo::Private::GetVoiceSlots()[0].bFree, 1u);
  EXPECT_EQ(ext_->GetMasterMixer()->m_ulNbChildren, 0u);
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
}

TEST_F(PlayTest, AVolumeOffsetAndPanReachTheSides) {
  const std::vector<int16_t> mono(512, 16000);
  Load(kData, Pcm(mono));
  // -6.02 dB of resource offset: half the amplitude, within the gain's rounding.
  Load(kSample, SampleResource(kData, 1, 32000, 1024, 0, 0, -394526));
  _SoundParam param = Param();
  param.ucPan = 0;  // hard left: the right side at -100 dB, floored to silence
  ASSERT_NE(SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO()), SND_C_NO_HANDLE);
  const std::vector<int16_t> out = Pull(256);
  EXPECT_NEAR(out[200], 8000, 80);
  EXPECT_EQ(out[201], 0);
}

TEST_F(PlayTest, ASilenceEndsAfterItsFrameCount) {
  constexpr uint32_t kSilence = 0x20000020;
  Load(kSilence, SilenceResource(1.5f));
  _SoundParam param = Param();
  void* voice = SND_fn_lPlaySnd(Ref(kSilence), -1, &param, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(voice, SND_C_NO_HANDLE);
  auto* tool = static_cast<ManagerToolVoice*>(Rulo::Private::GetVoiceSlots()[0].hVoice);
  auto* path = static_cast<OneShotSILENCEPath*>(tool->m_pPath);
  ASSERT_NE(path->m_pVirtualSample, nullptr);
  EXPECT_EQ(path->m_pVirtualSample->m_ulLength, 48000u);
  // In the tool thread's 512-frame blocks: still sounding after 93 (47,616 frames), ended by the
  // block that passes 48,000.
  Pull(93 * 512);
  EXPECT_TRUE(SND_fn_bTestIsPlayingSnd(voice, CWaveMarkerParams()));
  Pull(512);
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(voice, CWaveMarkerParams()));
  // A second query finds the slot free and dispatches nothing.
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(voice, CWaveMarkerParams()));
}

TEST_F(PlayTest, AStreamedSampleNeverPlaysFasterThanItsRate) {
  const std::vector<int16_t> mono = Ramp(4096);
  Load(kData, Pcm(mono));
  struct Case {
    uint32_t flags;
    int32_t expected;
  } cases[] = {{0, 0x20000}, {1 | 4, 0x10000}};  // in memory; streamed with the whole sound prefetched
  uint32_t id = kSample;
  for (const Case& c : cases) {
    Load(++id, SampleResource(kData, 1, 32000, 8192, c.flags, 8192));
    _SoundParam param = Param(0x20000);
    void* voice = SND_fn_lPlaySnd(Ref(id), -1, &param, 0, 0, RULOFXCHAININFO());
    ASSERT_NE(voice, SND_C_NO_HANDLE) << c.flags;
    const int32_t index = Rulo::Private::SND_GetVoiceSlotIndex(voice);
    auto* tool = static_cast<ManagerToolVoice*>(Rulo::Private::GetVoiceSlots()[index].hVoice);
    auto* path = static_cast<OneShotSAMPLEPath*>(tool->m_pPath);
    EXPECT_EQ(path->LastPrivateParam().rPitch, c.expected) << c.flags;
    EXPECT_EQ(path->m_pBranch->m_pPitchShifter->m_ulPitch, static_cast<uint32_t>(c.expected) >> 4) << c.flags;
    SND_fn_vStopSnd(voice);
  }
}

TEST_F(PlayTest, SlotsFillAtTheLimitAndTheLowestFreeOneIsReused) {
  constexpr uint32_t kSilence = 0x20000030;
  Load(kSilence, SilenceResource(10.0f));
  std::vector<void*> voices;
  for (uint32_t i = 0; i < SND_C_NB_VOICE_SLOTS; ++i) {
    _SoundParam param = Param();
    voices.push_back(SND_fn_lPlaySnd(Ref(kSilence), -1, &param, 0, 0, RULOFXCHAININFO()));
    ASSERT_NE(voices.back(), SND_C_NO_HANDLE) << i;
  }
  _SoundParam param = Param();
  EXPECT_EQ(SND_fn_lPlaySnd(Ref(kSilence), -1, &param, 0, 0, RULOFXCHAININFO()), SND_C_NO_HANDLE);
  EXPECT_EQ(ManagerVoice::List().Size(), SND_C_NB_VOICE_SLOTS);
  SND_fn_vStopSnd(voices[700]);
  SND_fn_vStopSnd(voices[5]);
  EXPECT_EQ(SND_fn_lPlaySnd(Ref(kSilence), -1, &param, 0, 0, RULOFXCHAININFO()), voices[5]);
  EXPECT_EQ(SND_fn_lPlaySnd(Ref(kSilence), -1, &param, 0, 0, RULOFXCHAININFO()), voices[700]);
}

TEST_F(PlayTest, APlayerThatFailsFreesItsSlot) {
  Load(kData, Pcm(Ramp(64)));
  struct Case {
    const char* what;
    Bytes resource;
  } cases[] = {
      {"synthesis", soundtool::ResourceObject({.kind = 9})},
      {"sequence", soundtool::ResourceObject({.kind = 2})},
      {"sample for the audio processor", SampleResource(kData, 1, 32000, 128, 0, 0, 0, 9, 0)},
      {"codec without decoder", SampleResource(kData, 1, 32000, 128, 0, 0, 0, 7)},
      {"three channels", SampleResource(kData, 3, 32000, 128)},
  };
  uint32_t id = 0x20000040;
  for (const Case& c : cases) {
    Load(++id, c.resource);
    _SoundParam param = Param();
    EXPECT_EQ(SND_fn_lPlaySnd(Ref(id), -1, &param, 0, 0, RULOFXCHAININFO()), SND_C_NO_HANDLE) << c.what;
    EXPECT_EQ(Rulo::Private::GetVoiceSlots()[0].bFree, 1u) << c.what;
    EXPECT_EQ(Rulo::Private::GetVoiceSlots()[0].ulTag, 0u) << c.what;
    EXPECT_EQ(ManagerVoice::List().Size(), 0u) << c.what;
  }
  // An unknown resource claims nothing at all.
  _SoundParam param = Param();
  EXPECT_EQ(SND_fn_lPlaySnd(Ref(0x20000099), -1, &param, 0, 0, RULOFXCHAININFO()), SND_C_NO_HANDLE);
}

TEST_F(PlayTest, PauseResumeAndPositionGoThroughTheSlot) {
  Load(kData, Pcm(Ramp(32000)));
  Load(kSample, SampleResource(kData, 1, 32000, 64000));
  _SoundParam param = Param();
  void* voice = SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(voice, SND_C_NO_HANDLE);
  EXPECT_FLOAT_EQ(SND_fn_fGetLengthSnd(Ref(kSample)), 1.0f);
  Pull(16000);
  EXPECT_NEAR(SND_fn_fGetPosSnd(voice), 0.5f, 0.02f);
  SND_fn_vPauseSnd(voice);
  EXPECT_EQ(Rulo::Private::GetVoiceSlots()[0].bPaused, 1u);
  const std::vector<int16_t> paused = Pull(512);
  for (int16_t s : paused) ASSERT_EQ(s, 0);
  SND_fn_vResumeSnd(voice);
  EXPECT_EQ(Rulo::Private::GetVoiceSlots()[0].bPaused, 0u);
  EXPECT_EQ(Rulo::Private::GetVoiceSlots()[0].bFree, 0u);
  EXPECT_TRUE(SND_fn_bTestIsPlayingSnd(voice, CWaveMarkerParams()));
  // A free slot answers with nothing.
  SND_fn_vStopSnd(voice);
  EXPECT_EQ(SND_fn_fGetPosSnd(voice), -1.0f);
  _SoundParam again = Param();
  EXPECT_FALSE(SND_fn_bSetParamSnd(voice, &again, RULOFXCHAININFO()));
}

TEST(PlayParameters, TheVolumeOffsetIsFlooredAtSilence) {
  struct Case {
    double volume, offset, expected;
  } cases[] = {{-80, -20, -96}, {-70, -20, -90}, {-6, 3, -3}};
  for (const Case& c : cases) {
    _SoundParam p{};
    p.rVol = static_cast<int32_t>(c.volume * 65536);
    UpdateDynVolume(&p, static_cast<int32_t>(c.offset * 65536));
    EXPECT_EQ(p.rVol, static_cast<int32_t>(c.expected * 65536)) << c.volume;
  }
}

TEST(PlayParameters, PanLawAndFloor) {
  int32_t left = 0, right = 0;
  SND_fn_vVolPanToVolLR(0, 0, &left, &right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, SND_C_PARAM_VOLUME_FLOOR);
  SND_fn_vVolPanToVolLR(-0x10000, 64, &left, &right);
  EXPECT_EQ(left, -0x10000);
  EXPECT_EQ(right, -0x10000);
  SND_fn_vVolPanToVolLR(0, 96, &left, &right);
  EXPECT_EQ(left, static_cast<int32_t>(-6.02 * 65536));
  EXPECT_EQ(right, 0);
}

}  // namespace
}  // namespace play_test
