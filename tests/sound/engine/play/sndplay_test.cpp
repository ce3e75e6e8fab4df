// The play layer end to end: a sample played through the dispatch reaches the master mixer sample for
// sample, a silence ends on its frame count, a streamed sample keeps its own rate, and the voice slots
// fill, refuse and are reused lowest first.
#include "sound/engine/play/sndplay.h"

#include "sound/engine/api/sound3dimpl.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/play/CPath.h"
#include "sound/engine/play/sndnotifyhooks.h"
#include "sound/engine/play/sndparconv.h"
#include "sound/engine/play/sndresource.h"
#include "tests/sound/engine/graph/graph_fixtures.h"
#include "tests/sound/engine/play/play_fixture.h"
#include "tests/sound/engine/play/project_settings_fixture.h"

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
  EXPECT_EQ(mixer_->m_ulNbChildren, 0u);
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
      {"codec without decoder", SampleResource(kData, 1, 32000, 128, 0, 0, 0, 7)},
      {"three channels", SampleResource(kData, 3, 32000, 128)},
      {"no rate", SampleResource(kData, 1, 0, 128)},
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
  // A hardware voice is only registered by the play; its real start fails at the next update, and the
  // slot is free once the voice is found ended.
  Load(++id, SampleResource(kData, 1, 32000, 128, 0, 0, 0, 9, 0));
  void* voice = SND_fn_lPlaySnd(Ref(id), -1, &param, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(voice, SND_C_NO_HANDLE);
  SND_fn_vSynchroSnd();
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(voice, CWaveMarkerParams()));
  EXPECT_EQ(Rulo::Private::GetVoiceSlots()[0].bFree, 1u);
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
}

struct Told {
  void* type;
  uint32_t resource;
  uint32_t theme;
  int32_t request;
  uint32_t value;
};
std::vector<Told> g_told;
bool g_hearAll = false;
void Tell(void* type, uint32_t resource, uint32_t theme, void*, void*, void*, int32_t request, uint32_t value) {
  g_told.push_back({type, resource, theme, request, value});
}
bool HearAll() { return g_hearAll; }

// A sample or multitrack that starts is told under the sound's object type, with its notification
// value, when its notify flag asks for it or the game asked to hear of every resource; a silence never.
TEST_F(PlayTest, AStartedSampleOrMultitrackIsToldWhenItOrTheGameAsks) {
  const Rulo::Private::SndPlayNotifyHooks hooks{Tell, HearAll};
  const Rulo::Private::SndPlayNotifyHooks previous = Rulo::Private::SetSndPlayNotifyHooks(&hooks);
  constexpr uint32_t kQuiet = kSample + 1, kSilence = kSample + 2, kMulti = kSample + 3;
  Load(kData, Pcm(Ramp(64)));
  Bytes asking = SampleResource(kData, 1, 32000, 128);
  soundtool::PutBE32(asking, 40 + 56, 1);
  soundtool::PutBE32(asking, 40 + 64, 0x77);
  Load(kSample, asking);
  Load(kQuiet, SampleResource(kData, 1, 32000, 128));
  Load(kSilence, SilenceResource(1.0f));
  soundtool::MultitrackDesc desc;
  desc.notify = 1;
  desc.notifyValue = 0x55;
  desc.elements = {{.channels = 1, .frames = 10}, {.channels = 1, .frames = 10}};
  desc.stream = soundtool::MultitrackStream({{{}, Bytes(20, 0)}, {{}, Bytes(20, 0)}}, 1);
  Load(kMulti, soundtool::MultitrackResource(desc));
  struct Case {
    uint32_t id;
    bool hearAll;
    bool told;
    uint32_t value;
  } cases[] = {{kSample, false, true, 0x77}, {kQuiet, false, false, 0},  {kQuiet, true, true, 0},
               {kSilence, true, false, 0},   {kMulti, false, true, 0x55}};
  int type = 0;
  for (const Case& c : cases) {
    g_told.clear();
    g_hearAll = c.hearAll;
    _SoundParam param = Param();
    param.pvObjectType = &type;
    param.lSoundRequestId = 9;
    void* voice = SND_fn_lPlaySnd(Ref(c.id), -1, &param, 0, 0, RULOFXCHAININFO());
    ASSERT_NE(voice, SND_C_NO_HANDLE) << std::hex << c.id;
    SND_fn_vStopSnd(voice);
    ASSERT_EQ(g_told.size(), c.told ? 1u : 0u) << std::hex << c.id;
    if (!c.told) continue;
    EXPECT_EQ(g_told[0].type, &type);
    EXPECT_EQ(g_told[0].resource, c.id);
    EXPECT_EQ(g_told[0].theme, 0xFFFFFFFFu);
    EXPECT_EQ(g_told[0].request, 9);
    EXPECT_EQ(g_told[0].value, c.value);
  }
  Rulo::Private::SetSndPlayNotifyHooks(&previous);
}

// A rate word far past any real rate plays at the pitch shifter's fastest step and stays in its buffers.
TEST_F(PlayTest, AnAbsurdRateIsHeldToTheFastestStep) {
  Load(kData, Pcm(Ramp(20000)));
  Load(kSample, SampleResource(kData, 2, 0x7FFFFF00u, 40000));
  _SoundParam param = Param(0x800000);
  void* voice = SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(voice, SND_C_NO_HANDLE);
  auto* tool = static_cast<ManagerToolVoice*>(Rulo::Private::GetVoiceSlots()[0].hVoice);
  EXPECT_EQ(static_cast<OneShotSAMPLEPath*>(tool->m_pPath)->m_pBranch->m_pPitchShifter->m_ulStep, 128u << 12);
  Pull(2048);
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(voice, CWaveMarkerParams()));
}

TEST_F(PlayTest, PauseResumeAndPositionGoThroughTheSlot) {
  Load(kData, Pcm(Ramp(32000)));
  Load(kSample, SampleResource(kData, 1, 32000, 64000));
  _SoundParam param = Param();
  void* voice = SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(voice, SND_C_NO_HANDLE);
  EXPECT_FLOAT_EQ(SND_fn_fGetLengthSnd(Ref(kSample)), 1.0f);
  Pull(16000);
  // The position as heard: the decoder's less the renderer's latency.
  EXPECT_NEAR(SND_fn_fGetPosSnd(voice), 0.5f - SndManager::InstanceIfCreated()->GetRendererLatency(), 0.001f);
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

namespace play_test {
namespace {

// The entries the interface layer calls, over the real play layer: a voice number is its slot's index.
TEST_F(PlayTest, TheInterfaceEntriesReachTheSlots) {
  Rulo::Private::SetSndPlayHooks(nullptr);
  Load(kData, Pcm(Ramp(3200)));
  Load(kSample, SampleResource(kData, 1, 32000, 6400));
  const _SoundParam param = Param();
  const int32_t voice = SND_fn_lPlaySnd(kSample, -1, param, 0, 0);
  ASSERT_EQ(voice, 0);
  EXPECT_EQ(SND_fn_bIsPlayingSnd(voice), 1);
  EXPECT_FLOAT_EQ(SND_fn_fGetLengthSnd(voice), 0.1f);
  SND_fn_vSetParamSnd(voice, Param(0x10000, -0x60000));
  Pull(1024);
  EXPECT_GT(SND_fn_fGetPosSnd(voice), 0.0f);
  SND_fn_vStopSnd(voice);
  EXPECT_EQ(SND_fn_bIsPlayingSnd(voice), 0);
  EXPECT_EQ(SND_fn_fGetPosSnd(voice), -1.0f);
  // An id the registry does not hold plays nothing; numbers outside the slots are ignored.
  EXPECT_EQ(SND_fn_lPlaySnd(0x2000FFFF, -1, param, 0, 0), -1);
  SND_fn_vStopSnd(5000);
  EXPECT_EQ(SND_fn_bIsPlayingSnd(-1), 0);
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

// A sample path switched to the next resource keeps its branch and plays the new bytes, at the new rate.
TEST_F(PlayTest, ASamplePathSwitchesToTheNextResource) {
  constexpr uint32_t kFirstData = 0x30000300, kSecondData = 0x30000301, kFirst = 0x20000300, kSecond = 0x20000301;
  Load(kFirstData, Pcm(std::vector<int16_t>(256, 1000)));
  Load(kSecondData, Pcm(std::vector<int16_t>(256, -2000)));
  Load(kFirst, SampleResource(kFirstData, 1, 32000, 512));
  Load(kSecond, SampleResource(kSecondData, 1, 16000, 512));
  const SndResourceHandle first(Ref(kFirst).m_index), second(Ref(kSecond).m_index);
  _SND_tdstToolSourceFormat firstSource, secondSource;
  {
    Rulo::DataLockGuard guard;
    firstSource = SndRes::SourceFormat(first.GetNativePtr());
    secondSource = SndRes::SourceFormat(second.GetNativePtr());
  }
  _SND_tdstToolFormat format = {1, 1, 2, 32000};
  _SoundParam param = Param();
  const auto refs = [](const SndResourceHandle& h) {
    return Rulo::ObjManager()->EntryAt(h.GetInternalIndex())->GetRefCount();
  };
  const uint32_t firstRefs = refs(first), secondRefs = refs(second);
  OneShotPath* path = nullptr;
  ASSERT_EQ(Create_OneShotPath(&path, firstSource, &format, first, &param, nullptr), 0);
  auto* sample = static_cast<OneShotSAMPLEPath*>(path);
  BranchPath* branch = sample->m_pBranch;
  // Every tool of the branch holds the resource it plays, with the track index.
  const auto held = [&](const SndResourceHandle& h) {
    const CTool* tools[] = {branch->m_pDecoder, branch->m_pPitchShifter, branch->m_pVolPan, branch->m_pFader,
                            branch->m_pEffectChain};
    for (const CTool* t : tools) {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->GetResourceReference(), h.GetInternalIndex());
      EXPECT_EQ(t->m_ulResourceIndex, 0u);
    }
  };
  held(first);
  auto pull = [&](uint32_t frames) {
    std::vector<int16_t> out(frames * 2);
    _SND_tdstToolBufferSample request = {frames, out.data()};
    uint32_t produced = 0;
    path->GetLastTool(0)->GetDataSample(&request, &produced, nullptr);
    return out;
  };
  EXPECT_EQ(pull(128)[100], 1000);
  ASSERT_TRUE(path->PreSetResource(secondSource, second));
  EXPECT_EQ(sample->m_pNextSource, nullptr);  // the same storage: the source itself prepared
  ASSERT_TRUE(path->SetResource(secondSource, second));
  EXPECT_EQ(sample->m_pBranch, branch);
  EXPECT_EQ(sample->m_lSourceChildId, 0);
  held(second);
  EXPECT_EQ(refs(first), firstRefs) << "the switch gives every reference on the first resource back";
  // The new bytes, their 16 kHz brought to the path's rate: 256 frames last 512 output frames.
  const std::vector<int16_t> out = pull(400);
  EXPECT_EQ(out[200], -2000);
  EXPECT_EQ(out[201], -2000);
  EXPECT_FALSE(path->IsDone());
  // Another storage (streamed, its head holding all of it): a second source is prepared, then replaces
  // the first.
  constexpr uint32_t kThird = 0x20000302;
  Load(kThird, SampleResource(kFirstData, 1, 32000, 512, 1 | 4, 512));
  const SndResourceHandle third(Ref(kThird).m_index);
  _SND_tdstToolSourceFormat thirdSource;
  {
    Rulo::DataLockGuard guard;
    thirdSource = SndRes::SourceFormat(third.GetNativePtr());
  }
  CSource* before = sample->m_pSource;
  ASSERT_TRUE(path->PreSetResource(thirdSource, third));
  CSource* prepared = sample->m_pNextSource;
  ASSERT_NE(prepared, nullptr);
  ASSERT_TRUE(path->SetResource(thirdSource, third));
  EXPECT_EQ(sample->m_pSource, prepared);
  EXPECT_NE(sample->m_pSource, before);
  EXPECT_EQ(sample->m_pNextSource, nullptr);
  EXPECT_EQ(pull(64)[10], 1000);
  CPath* base = path;
  Destroy_Path(&base);
  EXPECT_EQ(refs(second), secondRefs);
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

// Stopping the play layer ends what still plays: no voice is left on the list or in a slot.
TEST_F(PlayTest, TheEndOfThePlayLayerEndsItsSounds) {
  Load(kData, Pcm(Ramp(3200)));
  Load(kSample, SampleResource(kData, 1, 32000, 6400));
  _SoundParam param = Param();
  ASSERT_NE(SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO()), SND_C_NO_HANDLE);
  ASSERT_NE(SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO()), SND_C_NO_HANDLE);
  SND_fn_vDesInitSnd();
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
  EXPECT_EQ(Rulo::Private::GetVoiceSlots()[0].bFree, 1u);
  EXPECT_EQ(Rulo::Private::GetVoiceSlots()[1].bFree, 1u);
  // A new start gives a working layer again.
  _SND_tdstInitStruct init = {0, 0, 1};
  ASSERT_EQ(SND_fn_eInitSnd(&init), 1);
  mixer_ = SndManager::InstanceIfCreated()->GetMasterMixer();
  ASSERT_NE(SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO()), SND_C_NO_HANDLE);
  EXPECT_EQ(Pull(512)[100], Ramp(3200)[50]);
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

// An IMA ADPCM stereo sample decoded in software reaches the mixer as the test encoder decodes it.
TEST_F(PlayTest, AnImaSampleReachesTheMasterMixerAsDecoded) {
  std::vector<int16_t> in(2 * 1000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(((i / 2) * 53 % 9000) * ((i & 1) != 0 ? -1 : 1));
  const graph_test::ImaStream ima = graph_test::EncodeIma(in, 2, false);
  const uint32_t frames = static_cast<uint32_t>(ima.decoded.size() / 2);
  Load(kData, soundtool::SoundDataObject(ima.bytes));
  Bytes resource = SampleResource(kData, 2, 32000, static_cast<uint32_t>(ima.bytes.size()), 0, 0, 0, 3);
  soundtool::PutBE32(resource, 40 + 84, frames);
  Load(kSample, resource);
  _SoundParam param = Param();
  void* voice = SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(voice, SND_C_NO_HANDLE);
  const std::vector<int16_t> out = Pull(frames + 512);
  for (uint32_t i = 0; i < 2 * frames; ++i) ASSERT_EQ(out[i], ima.decoded[i]) << i;
  for (uint32_t i = 2 * frames; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(voice, CWaveMarkerParams()));
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

TEST_F(PlayTest, AResetEffectIsForgottenButNotUndone) {
  SND_fn_vSetEffectSnd(3);
  EXPECT_EQ(SND_fn_vGetEffectSnd(), 3u);
  // The project's end resets it through data loading.
  ASSERT_NE(Rulo::Private::GetDataLoadHooks().resetEffect, nullptr);
  Rulo::Private::GetDataLoadHooks().resetEffect();
  EXPECT_EQ(SND_fn_vGetEffectSnd(), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

uint32_t FloatBits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// A project whose occlusion presets 1 and 3 attenuate by volume (-12 and -20 dB) and 2 is rendered by
// the software filter, and whose multilayer parameter 7 keeps the value 0.25.
class ProjectPresets : public ProjectSettingsTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    MixInSoftwareOnly();
    soundtool::ProjectDesc desc;
    desc.tables[1] = {soundtool::TableRecord(1, 36, {0, FloatBits(-12.0f)}),
                      soundtool::TableRecord(2, 36, {1, FloatBits(-40.0f)}),
                      soundtool::TableRecord(3, 36, {0, FloatBits(-20.0f)})};
    desc.tables[4] = {soundtool::TableRecord(7, 12, {FloatBits(0.25f), FloatBits(9.0f)})};
    LoadProjectSettings(desc);
  }
  static SND_tdstOccObstParam Block(std::initializer_list<SND_tdstOccObstParam::Occlusion> groups, float obstruction) {
    SND_tdstOccObstParam p{};
    for (const SND_tdstOccObstParam::Occlusion& g : groups) p.occlusions[p.occlusionCount++] = g;
    p.obstruction = obstruction;
    return p;
  }
};

TEST_F(ProjectPresets, VolumePresetsAndObstructionAttenuate) {
  using G = SND_tdstOccObstParam::Occlusion;
  struct Case {
    const char* what;
    SND_tdstOccObstParam block;
    float dB;
  } cases[] = {
      {"nothing", Block({}, 0.0f), 0.0f},
      {"half of a volume preset", Block({G{1.0f, 1, {{1, 0.5f}}}}, 0.0f), -6.0f},
      {"a filter preset adds nothing", Block({G{1.0f, 2, {{1, 1.0f}, {2, 1.0f}}}}, 0.0f), -12.0f},
      {"each group by its gain", Block({G{1.0f, 1, {{1, 1.0f}}}, G{0.5f, 1, {{3, 1.0f}}}}, 0.0f), -22.0f},
      {"an unknown preset cancels all", Block({G{1.0f, 2, {{1, 1.0f}, {9, 1.0f}}}}, 0.5f), 0.0f},
      {"half obstruction", Block({}, 0.5f), -6.02f},
      {"full obstruction is silence", Block({G{1.0f, 1, {{1, 1.0f}}}}, 1.0f), -96.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(SND_fn_fGetSWOccObstAttenuationdB(&c.block), c.dB, 0.1f) << c.what;
  EXPECT_EQ(SND_fn_fGetSWOccObstAttenuationdB(nullptr), 0.0f);

  // Added to the volume, floored at -96 dB, and the same again while the block is unchanged.
  _tdstSWOccObst cache{};
  _SoundParam p = Param(0x10000, -90 * 65536);
  p.stOccObst = Block({G{1.0f, 1, {{1, 1.0f}}}}, 0.0f);
  SND_fn_vApplySoftwareOccObst(&cache, &p);
  EXPECT_EQ(p.rVol, SND_C_VOLUME_SILENCE);
  p.rVol = 0;
  SND_fn_vApplySoftwareOccObst(&cache, &p);
  EXPECT_NEAR(p.rVol / 65536.0, -12.0, 0.01);
}

TEST_F(ProjectPresets, ASoftwareVoiceIsHeardThroughItsObstruction) {
  Load(kData, Pcm(std::vector<int16_t>(4096, 16000)));
  Load(kSample, SampleResource(kData, 1, 32000, 8192));
  _SoundParam param = Param();
  param.stOccObst.obstruction = 0.5f;
  void* voice = SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(voice, SND_C_NO_HANDLE);
  EXPECT_NEAR(Pull(512)[400], 8000, 100);
  // Cleared by a parameter change.
  param.stOccObst.obstruction = 0.0f;
  ASSERT_TRUE(SND_fn_bSetParamSnd(voice, &param, RULOFXCHAININFO()));
  EXPECT_NEAR(Pull(512)[400], 16000, 100);
}

// An object type without a multilayer parameter function reads the project's value of the parameter.
TEST_F(ProjectPresets, TheDefaultMultilayerParameterIsTheProjects) {
  SND_tdstAllRetSoundObject none{};
  SND_tdstAllRetSoundObject out{};
  Rulo::Private::UpdateTypeObjectSoundInfos(&out, &none);
  EXPECT_EQ(out.multiLayerParameter(nullptr, nullptr, 7), 0.25f);
  EXPECT_EQ(out.multiLayerParameter(nullptr, nullptr, 8), 0.0f);
}

}  // namespace
}  // namespace play_test
