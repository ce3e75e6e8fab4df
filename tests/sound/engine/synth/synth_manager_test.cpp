// Synthesis through the sound manager: resource conversion, the synthesis path's graph and
// parameters, the synthesis voice and service, and the synthesis manager's records and channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sound/engine/output/RWii.h"
#include "sound/engine/play/sndmic.h"
#include "sound/engine/play/sndresource.h"
#include "sound/engine/synth/CSynthManager.h"
#include "sound/engine/synth/SynthPath.h"
#include "tests/sound/engine/play/still_path.h"
#include "tests/sound/engine/synth/synth_fixtures.h"
#include "tests/sound/engine/synth/synth_play_fixture.h"

namespace synth_test {
namespace {

constexpr uint32_t kSynth = 0x900;
constexpr uint32_t kTextureSample = 0x901;
constexpr uint32_t kTextureData = 0x903;

// ---- Resource conversion --------------------------------------------------------------------------

TEST(SynthResource, TheTablesFollowEachOtherInsideTheDataPart) {
  SynthDesc d;
  d.tablesOffset = 8;
  const Bytes b = SynthHeadAndData(d);
  _tdstSynthResourceMem mem;
  ASSERT_EQ(SndSynth::LoadSynthResource(b.data(), b.data() + 128, static_cast<uint32_t>(b.size() - 128), &mem), 1);
  EXPECT_EQ(mem.stFormat.ulNbChannels, 1u);
  EXPECT_EQ(mem.stFormat.ulFrequency, 32000u);
  ASSERT_EQ(mem.stCoefs.ulNbCoefs, 2u);
  EXPECT_EQ(mem.stCoefs.pCoefs[1], -0.5f);
  ASSERT_EQ(mem.stHarmonics.ulNbHarmonics, 2u);
  EXPECT_EQ(reinterpret_cast<const float*>(mem.stHarmonics.pHarmonics), mem.stCoefs.pCoefs + 2);
  EXPECT_EQ(mem.stHarmonics.pHarmonics[1].fFrequency, 1210.0f);
  EXPECT_EQ(mem.stHarmonics.pHarmonics[1].fDecayRate, -40.0f);
  EXPECT_EQ(mem.ulCutOffSpeed1, 8000u);
  SndSynth::FreeSynthResource(&mem);

  struct Case {
    const char* what;
    SynthDesc desc;
    int32_t cut;  // bytes taken off the data part
    int32_t want;
  };
  SynthDesc empty;
  empty.coefs.clear();
  empty.harmonics.clear();
  SynthDesc stereo22;
  stereo22.channels = 2;
  stereo22.rate = 22050;
  SynthDesc noRate;
  noRate.rate = 0;
  SynthDesc three;
  three.channels = 3;
  const Case cases[] = {{"no tables", empty, 0, 1},        {"stereo", stereo22, 0, 1},     {"a table cut short", d, 4, 0},
                        {"a zero rate", noRate, 0, 0},     {"three channels", three, 0, 0}};
  for (const Case& c : cases) {
    const Bytes bytes = SynthHeadAndData(c.desc);
    _tdstSynthResourceMem m;
    EXPECT_EQ(SndSynth::LoadSynthResource(bytes.data(), bytes.data() + 128,
                                          static_cast<uint32_t>(bytes.size() - 128 - c.cut), &m),
              c.want)
        << c.what;
    SndSynth::FreeSynthResource(&m);
  }
  // Counts that would reach past the data part whatever their product.
  Bytes huge = SynthHeadAndData(d);
  soundtool::PutBE32(huge, 80, 0x55555556u);
  _tdstSynthResourceMem m;
  EXPECT_EQ(SndSynth::LoadSynthResource(huge.data(), huge.data() + 128, static_cast<uint32_t>(huge.size() - 128), &m), 0);
}

// ---- Path and manager ------------------------------------------------------------------------------

class SynthManagerTest : public SynthPlayTest {
 protected:
  void LoadSynth(const SynthDesc& d = {}) { Load(kSynth, SynthResource(d)); }
  intptr_t Impact(int32_t channel, float strength = 1.0f) {
    _SoundParam p = Param();
    return M()->StartImpacting(channel, Ref(kSynth), p, {0, 0, strength}, 0, 0, chain_);
  }
};

TEST_F(SynthManagerTest, AnImpactRingsThroughTheResonatorToTheMasterMixer) {
  LoadSynth();
  const intptr_t v = Impact(1);
  ASSERT_NE(v, -1);
  EXPECT_EQ(M()->ChannelCount(), 1u);
  EXPECT_EQ(M()->IsImpactPlaying(H(v)), 1);
  EXPECT_GT(Peak(2048), 1000);
  EXPECT_EQ(M()->GetPosImpact(H(v)), -1.0f);
  // The modes die out: the path is done and the record goes with its voice.
  Pull(32000 * 2);
  EXPECT_TRUE(MV(v)->Path()->IsDone());
  M()->Stop(H(v));
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
}

TEST_F(SynthManagerTest, ASecondImpactOnAChannelTakesOverTheVoice) {
  LoadSynth();
  const intptr_t first = Impact(7);
  const intptr_t second = Impact(7);
  ASSERT_NE(first, -1);
  ASSERT_NE(second, -1);
  EXPECT_EQ(ManagerVoice::List().Size(), 1u);
  EXPECT_EQ(M()->IsVoiceDead(H(first)), 1u);
  EXPECT_EQ(M()->GetPosImpact(H(first)), -1.0f);
  EXPECT_EQ(M()->IsImpactPlaying(H(first)), 0);  // deleted by the query
  EXPECT_EQ(M()->VoiceCount(), 1u);
  // A new channel id makes one channel more, and its last record takes it away again.
  const intptr_t other = Impact(8);
  EXPECT_EQ(M()->ChannelCount(), 2u);
  M()->Stop(H(other));
  EXPECT_EQ(M()->ChannelCount(), 1u);
  M()->Stop(H(second));
}

TEST_F(SynthManagerTest, AnImpactOnAVirtualVoiceStartsNothingAndIsNotKept) {
  LoadSynth();
  const intptr_t v = Impact(3);
  ASSERT_NE(v, -1);
  Pull(512);
  // Made virtual by the player: the impact generators stop and the path leaves the mixer.
  MV(v)->VirtSwitchToVirtual(0);
  EXPECT_TRUE(MV(v)->IsVoiceVirtual());
  EXPECT_FALSE(MV(v)->IsSynthImpacting());
  EXPECT_EQ(Peak(512), 0);
  const intptr_t again = Impact(3);
  ASSERT_NE(again, -1);
  EXPECT_FALSE(MV(again)->IsSynthImpacting());
  // A virtual impact that is alone on its voice stops the voice.
  EXPECT_EQ(M()->IsImpactPlaying(H(again)), 0);
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
  EXPECT_EQ(M()->IsImpactPlaying(H(v)), 0);
}

TEST_F(SynthManagerTest, AFinishedImpactAloneOnItsChannelStillCountsAsPlaying) {
  LoadSynth();
  const intptr_t v = Impact(4, 0.5f);
  Pull(512);
  MV(v)->Path()->StopImpact();
  EXPECT_FALSE(MV(v)->IsSynthImpacting());
  EXPECT_EQ(M()->IsImpactPlaying(H(v)), 1);
  _SoundParam p = Param(0x10000, -0x60000);
  EXPECT_EQ(M()->SetSoundParam(H(v), p, chain_), 1);
  M()->Stop(H(v));
}

TEST_F(SynthManagerTest, PathParametersFollowTheOutputAndThePositionFormat) {
  LoadSynth();
  SynthPath* path = nullptr;
  _SoundParam p = Param(0x10000, 0);
  p.ucPan = 0;
  const _SND_tdstToolFormat stereo{1, 1, 2, 32000};
  ASSERT_EQ(Create_SynthPath(path, &stereo, SndResourceHandle(Ref(kSynth).m_index), &p, &chain_), 0);
  int32_t left = 0, right = 0;
  // Full left.
  _PrivateSoundParam priv{0x10000, 0, SND_ePositionPan, {}, {}};
  priv.uPosition.ucPan = 0;
  path->SetPrivateSndParam(&priv);
  path->m_pVolPan->GetVolPan(left, right);
  EXPECT_EQ(left, 0x10000);
  EXPECT_EQ(right, 0);
  // Behind the listener (angle 180): both sides at cos 45 + 90 and cos 45 - 90, the right negative.
  priv.ePositionFormat = SND_ePositionAngle;
  priv.uPosition.lAngle = 180;
  path->SetPrivateSndParam(&priv);
  EXPECT_EQ(path->m_lLastDolbyAngle, 180);
  path->m_pVolPan->GetVolPan(left, right);
  EXPECT_NEAR(left, -46341, 2);
  EXPECT_NEAR(right, 46341, 2);
  // Another position format silences a stereo path; a mono path ignores the position.
  priv.ePositionFormat = SND_ePositionPanDolby;
  path->SetPrivateSndParam(&priv);
  path->m_pVolPan->GetVolPan(left, right);
  EXPECT_EQ(left | right, 0);
  EXPECT_EQ(path->GetPos(), -1.0f);
  CPath* base = path;
  Destroy_Path(&base);

  const _SND_tdstToolFormat mono{1, 1, 1, 32000};
  ASSERT_EQ(Create_SynthPath(path, &mono, SndResourceHandle(Ref(kSynth).m_index), &p, &chain_), 0);
  path->SetPrivateSndParam(&priv);
  path->m_pVolPan->GetVolPan(left, right);
  EXPECT_EQ(left, 0x10000);
  EXPECT_EQ(right, 0x10000);
  base = path;
  Destroy_Path(&base);

  // The channel class and the output format of the resource are its own; a sample gives its own too.
  Load(kTextureSample, play_test::SampleResource(kTextureData, 2, 22050, 64));
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* synth = SndResourceHandle(Ref(kSynth).m_index).GetNativePtr();
    EXPECT_EQ(SND_fn_tdeGetResourceMaxNbChannel(*synth), 1u);
    EXPECT_FALSE(SND_IsUsingUserEffects(synth));
    EXPECT_FALSE(SND_IsLoopingResource(synth));
    EXPECT_EQ(SND_GetResourceOutputFormat(synth).ulFrequency, 32000u);
    const _tdstToolFormatPCM sample = SND_GetResourceOutputFormat(SndResourceHandle(Ref(kTextureSample).m_index).GetNativePtr());
    EXPECT_EQ(sample.ulNbChannels, 2u);
    EXPECT_EQ(sample.ulFrequency, 22050u);
  }
  SynthDesc effects;
  effects.userEffects = 1;
  Load(0x9F0, SynthResource(effects));
  {
    Rulo::DataLockGuard guard;
    EXPECT_TRUE(SND_IsUsingUserEffects(SndResourceHandle(Ref(0x9F0).m_index).GetNativePtr()));
  }
  // A theme of a mono 32 kHz sample and a stereo 22.05 kHz one, and a theme holding that theme: the
  // largest of each.
  Load(kTextureSample + 2, play_test::SampleResource(kTextureData, 1, 32000, 64));
  Load(kTextureSample + 3, soundtool::ThemeResource({.parts = {{kTextureSample}, {kTextureSample + 2}}}));
  Load(kTextureSample + 4, soundtool::ThemeResource({.parts = {{kTextureSample + 3}}}));
  for (uint32_t theme : {kTextureSample + 3, kTextureSample + 4}) {
    Rulo::DataLockGuard guard;
    const _tdstToolFormatPCM f = SND_GetResourceOutputFormat(SndResourceHandle(Ref(theme).m_index).GetNativePtr());
    EXPECT_EQ(f.ulNbChannels, 2u) << theme;
    EXPECT_EQ(f.ulFrequency, 32000u) << theme;
  }
  // A multitrack gives its largest channel count and its largest rate, each apart (here from different
  // tracks), and so does a theme playing it.
  soundtool::MultitrackDesc multi;
  multi.id = kTextureSample + 5;
  multi.elements = {{.rate = 44100, .channels = 1, .frames = 4}, {.rate = 22050, .channels = 2, .frames = 4}};
  multi.stream = soundtool::MultitrackStream({{{}, soundtool::Bytes(8, 0)}, {{}, soundtool::Bytes(16, 0)}}, 1);
  Load(kTextureSample + 5, soundtool::MultitrackResource(multi));
  Load(kTextureSample + 6, soundtool::ThemeResource({.parts = {{kTextureSample + 5}}}));
  for (uint32_t res : {kTextureSample + 5, kTextureSample + 6}) {
    Rulo::DataLockGuard guard;
    const _tdstToolFormatPCM f = SND_GetResourceOutputFormat(SndResourceHandle(Ref(res).m_index).GetNativePtr());
    EXPECT_EQ(f.ulNbChannels, 2u) << res;
    EXPECT_EQ(f.ulFrequency, 44100u) << res;
  }
  // Not loaded, or not a usable output: nothing.
  const _SND_tdstToolFormat none{1, 1, 3, 32000};
  EXPECT_EQ(Create_SynthPath(path, &none, SndResourceHandle(Ref(kSynth).m_index), &p, &chain_), -1);
  EXPECT_EQ(Create_SynthPath(path, &mono, SndResourceHandle(Ref(0x999).m_index), &p, &chain_), -1);
}

TEST_F(SynthManagerTest, TheCutOffFollowsTheSpeedUpToHalfTheRate) {
  struct Case {
    uint32_t low, high;
    float speed, want;
  };
  const Case cases[] = {{500, 8000, 0.0f, 500.0f},     {500, 8000, 0.5f, 4250.0f}, {500, 40000, 1.0f, 16000.0f},
                        {8000, 500, 0.0f, 8000.0f},    {8000, 500, 0.01f, 16000.0f}};
  for (const Case& c : cases) {
    SynthDesc d;
    d.cutOff0 = c.low;
    d.cutOff1 = c.high;
    LoadSynth(d);
    SynthPath* path = nullptr;
    const _SND_tdstToolFormat stereo{1, 1, 2, 32000};
    _SoundParam p = Param();
    ASSERT_EQ(Create_SynthPath(path, &stereo, SndResourceHandle(Ref(kSynth).m_index), &p, &chain_), 0);
    EXPECT_FLOAT_EQ(path->GetCutOffFreq(c.speed), c.want) << c.low << " " << c.high << " " << c.speed;
    CPath* base = path;
    Destroy_Path(&base);
    Rulo::ObjManager()->UnloadObject(kSynth);
  }
}

TEST_F(SynthManagerTest, AResourceWithoutAContactTimeClicks) {
  SynthDesc d;
  d.impactContactTime = 0.0001f;
  LoadSynth(d);
  LoadProject({{5, kTextureSample, 1.0f, 0.5f}});
  const intptr_t v = Impact(2, 0.5f);
  ASSERT_NE(v, -1);
  EXPECT_EQ(MV(v)->Path()->m_pTic->m_fW, 0.0f);
  EXPECT_FLOAT_EQ(MV(v)->Path()->m_pTic->m_fAmplitude, 0.25f);
  // Without impact noise there is no noise generator: impacting is the tic's alone.
  EXPECT_EQ(MV(v)->Path()->m_pImpactNoise, nullptr);
  M()->Stop(H(v));
}

TEST_F(SynthManagerTest, ARollingSoundsItsTextureThroughTheResonator) {
  // The built-in texture path: the texture's sample read by the play layer's path.
  std::vector<int16_t> texture(4096);
  for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
  Load(kTextureData, play_test::Pcm(texture));
  Load(kTextureSample, play_test::SampleResource(kTextureData, 1, 32000, static_cast<uint32_t>(texture.size() * 2)));
  LoadProject({{5, kTextureSample, 1.0f, 0.0f}});
  LoadSynth();
  _SoundParam p = Param();
  const intptr_t v = M()->StartRolling(6, Ref(kSynth), p, {0.0f, {0, 5, 1.0f}}, 0, 0, chain_);
  ASSERT_NE(v, -1);
  EXPECT_EQ(M()->IsRollingPlaying(H(v)), 1);
  EXPECT_GT(Peak(2048), 100);
  // A texture that names no loaded sample makes no contact: the start fails and leaves nothing.
  const intptr_t none = M()->StartScraping(7, Ref(kSynth), p, {0, 99, 1.0f}, 0, 0, chain_);
  EXPECT_EQ(none, -1);
  EXPECT_EQ(M()->ChannelCount(), 1u);
  EXPECT_EQ(M()->StopRolling(H(v)), 1);
  M()->Stop(H(v));
}

// A looping path the test can watch: its last tool plays a constant, the parameters are kept.
class WatchedPath : public StillPath {
 public:
  WatchedPath() : StillPath(1), tool_(std::vector<int16_t>(1 << 20, 1000)) {}
  CTool* GetLastTool(uint32_t) const override { return const_cast<Script*>(&tool_); }
  void SetPublicSndParam(_SoundParam* p, uint32_t) override { last = *p; }
  static inline _SoundParam last{};
  static inline int made = 0;

 private:
  Script tool_;
};

int32_t MakeWatched(CPath** out, const _SND_tdstToolFormat& format, const SndResourceHandle&, _SoundParam* p,
                    const RULOFXCHAININFO*) {
  void* memory = SndTool::Alloc(sizeof(WatchedPath));
  WatchedPath* path = new (memory) WatchedPath();
  path->SetOutputFormat(format);
  WatchedPath::last = *p;
  ++WatchedPath::made;
  *out = path;
  return 0;
}

class SynthContactTest : public SynthManagerTest {
 protected:
  void SetUp() override {
    SynthManagerTest::SetUp();
    old_ = SND_SetSynthLoopingPathFactory(MakeWatched);
    WatchedPath::made = 0;
    Load(kTextureData, play_test::Pcm(std::vector<int16_t>(256, 500)));
    Load(kTextureSample, play_test::SampleResource(kTextureData, 1, 32000, 512));
    Load(kTextureSample + 1, play_test::SampleResource(kTextureData, 1, 32000, 512));
    LoadProject({{5, kTextureSample, 2.0f, 0.01f}, {6, kTextureSample + 1, 4.0f, 0.0f}, {7, kTextureSample, 0.0f, 0.0f}});
  }
  void TearDown() override {
    SND_SetSynthLoopingPathFactory(old_);
    SynthManagerTest::TearDown();
  }
  intptr_t Rolling(int32_t channel, uint32_t texture, float speed) {
    _SoundParam p = Param();
    return M()->StartRolling(channel, Ref(kSynth), p, {0.0f, {0, texture, speed}}, 0, 0, chain_);
  }
  SynthLoopingPathFactory old_ = nullptr;
};

TEST_F(SynthContactTest, TheContactLevelAndRateFollowTheSpeed) {
  SynthDesc d;
  d.rollingVolume = -3.0f;
  LoadSynth(d);
  const intptr_t v = Rolling(1, 5, 1.0f);
  ASSERT_NE(v, -1);
  // Speed 1 adds nothing to the volume; the rate is the period (1 / 2.0) within the random 10 %.
  EXPECT_EQ(WatchedPath::last.rVol, -3 * 65536);
  EXPECT_GE(WatchedPath::last.rPitch, static_cast<int32_t>(0.45 * 65536));
  EXPECT_LE(WatchedPath::last.rPitch, 0x8000);
  const int32_t halfSpeed = static_cast<int32_t>(-3 * 65536) + static_cast<int32_t>(65536 * (-96.0f * (1.0f - std::pow(0.5f, 0.2f))));
  EXPECT_EQ(M()->SetRollingParam(H(v), {0.0f, {0, 5, 0.5f}}), 1);
  EXPECT_EQ(WatchedPath::last.rVol, halfSpeed);
  EXPECT_NEAR(WatchedPath::last.rVol / 65536.0, -3.0 - 12.4, 0.1);
  // A new texture replaces the looping path; the same one only updates it.
  EXPECT_EQ(WatchedPath::made, 1);
  M()->SetRollingParam(H(v), {0.0f, {0, 6, 0.5f}});
  EXPECT_EQ(WatchedPath::made, 2);
  // A texture without a read rate is refused; the contact carries on with the one it has.
  M()->SetRollingParam(H(v), {0.0f, {0, 7, 0.5f}});
  EXPECT_EQ(WatchedPath::made, 2);
  EXPECT_EQ(MV(v)->Path()->m_pRolling->m_ulTextureId, 6u);
  EXPECT_TRUE(MV(v)->IsSynthRolling());
  // Too slow: muted, the pulls are silent while the contact plays.
  M()->SetRollingParam(H(v), {0.0f, {0, 6, 0.001f}});
  EXPECT_EQ(WatchedPath::last.rVol, SND_C_VOLUME_SILENCE);
  EXPECT_EQ(synth_test::Pull(MV(v)->Path()->m_pRolling, 64, 1).codes[0], SND_TOOL_SILENCE);
  EXPECT_TRUE(MV(v)->IsSynthRolling());
  M()->Stop(H(v));
}

TEST_F(SynthContactTest, ARollingSharesTheImpactsVoiceAndMakesItVirtualisable) {
  SynthDesc d;
  d.rollingLowPass = 1;
  LoadSynth(d);
  const intptr_t impact = Impact(9);
  const intptr_t rolling = Rolling(9, 5, 1.0f);
  ASSERT_NE(impact, -1);
  ASSERT_NE(rolling, -1);
  EXPECT_EQ(MV(impact), MV(rolling));
  EXPECT_TRUE(MV(rolling)->InternalIsVirtualisable());
  SynthPath* path = MV(rolling)->Path();
  ASSERT_NE(path->m_pLowPass, nullptr);
  EXPECT_EQ(path->m_pLowPass->Child(), path->m_pRolling);
  EXPECT_GT(Peak(2048), 100);
  // A second rolling start reuses the generator and its connection.
  TContactGenerator* generator = path->m_pRolling;
  const int32_t id = path->m_lLowPassId;
  const intptr_t again = Rolling(9, 5, 0.8f);
  EXPECT_EQ(path->m_pRolling, generator);
  EXPECT_EQ(path->m_lLowPassId, id);
  EXPECT_EQ(M()->IsVoiceDead(H(rolling)), 1u);
  // Stopping the rolling on an inaudible voice shared with a live impact keeps the voice.
  MV(again)->m_lVirtualState = 3;
  EXPECT_EQ(M()->StopRolling(H(again)), 1);
  EXPECT_EQ(ManagerVoice::List().Size(), 1u);
  M()->Stop(H(impact));
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
  EXPECT_EQ(M()->IsRollingPlaying(H(again)), 0);
  EXPECT_EQ(M()->IsRollingPlaying(H(rolling)), 0);
}

TEST_F(SynthContactTest, AStoppedRollingSharingItsChannelIsDroppedOnTheNextUpdate) {
  LoadSynth();
  const intptr_t impact = Impact(11);
  const intptr_t rolling = Rolling(11, 5, 1.0f);
  MV(rolling)->Path()->StopRolling();
  EXPECT_EQ(M()->SetRollingParam(H(rolling), {0.0f, {0, 5, 1.0f}}), 0);
  EXPECT_EQ(M()->VoiceCount(), 1u);
  // The rolling stop finds the path still ringing: the record stays.
  _SoundParam p = Param();
  const intptr_t scraping = M()->StartScraping(11, Ref(kSynth), p, {0, 6, 1.0f}, 0, 0, chain_);
  ASSERT_NE(scraping, -1);
  EXPECT_EQ(M()->StopScraping(H(scraping)), 1);
  EXPECT_EQ(M()->IsVoiceDead(H(scraping)), 0u);
  M()->Stop(H(impact));
  EXPECT_EQ(M()->StopScraping(H(scraping)), 0);
}

// On a renderer with hardware stream tools a positioned mono synthesis sound streams through the
// virtual player: past the budget the least important rollings wait virtual, whatever their order of
// arrival, and the most important of them come back first when room is made. The stream tool gets the
// request's parameters; the path under it plays neutral.
TEST_F(SynthContactTest, PositionedRollingsStreamThroughTheVirtualPlayerByPriority) {
  play_test::StreamRenderer renderer;
  renderer.Install();
  LoadSynth();
  const uint32_t budget = SndManager::InstanceIfCreated()->GetMaxAudibleVoices();
  ASSERT_GT(budget, 0u);
  ASSERT_LT(budget, 100u);
  const uint32_t count = budget + 3;
  std::vector<intptr_t> v(count);
  for (uint32_t i = 0; i < count; ++i) {
    _SoundParam p = Param(0x10000, -6 * 65536);
    p.ulFlags = 0;
    p.stPos = {1.0f, 0.0f, 2.0f};
    v[i] = M()->StartRolling(static_cast<int32_t>(100 + i), Ref(kSynth), p, {0.0f, {0, 5, 1.0f}},
                             static_cast<int32_t>(i), 0, chain_);
    ASSERT_NE(v[i], -1) << i;
  }
  // Nothing streams before the update, which starts the most important within the budget.
  EXPECT_EQ(renderer.streams.size(), 0u);
  auto synchro = [] {
    SndToolAutoLock lock;
    SndManager::InstanceIfCreated()->GetVirtualPlayer().Synchro();
  };
  synchro();
  ASSERT_EQ(renderer.streams.size(), budget);
  EXPECT_EQ(renderer.streams[0].param.rVol, -6 * 65536);
  EXPECT_EQ(renderer.streams[0].param.ulFlags & SND_C_PARAM_NO_POSITION, 0u);
  int32_t left = 0, right = 0;
  MV(v[count - 1])->Path()->m_pVolPan->GetVolPan(left, right);
  EXPECT_EQ(left, 0x10000);
  EXPECT_EQ(right, 0x10000);
  EXPECT_EQ(mixer_->m_ulNbChildren, 0u);
  for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(MV(v[i])->IsVoiceVirtual(), i < 3) << i;
  EXPECT_EQ(renderer.Live(), budget);
  // The two most important go: the two best of the waiting ones stream again, the least waits on.
  M()->Stop(H(v[count - 1]));
  M()->Stop(H(v[count - 2]));
  synchro();
  EXPECT_TRUE(MV(v[0])->IsVoiceVirtual());
  EXPECT_FALSE(MV(v[1])->IsVoiceVirtual());
  EXPECT_FALSE(MV(v[2])->IsVoiceVirtual());
  EXPECT_EQ(renderer.Live(), budget);
  for (uint32_t i = 0; i + 2 < count; ++i) M()->Stop(H(v[i]));
  EXPECT_EQ(renderer.Live(), 0u);
  EXPECT_EQ(SndManager::InstanceIfCreated()->GetVirtualPlayer().GetNbVoices(), 0u);
}

// On the console's renderer a positioned mono impact streams from its own stream tool, which has no
// sample to describe itself with, and is heard through it.
TEST_F(SynthManagerTest, APositionedImpactIsHeardThroughTheConsolesStreamTool) {
  LoadSynth();
  _MicroParam micro{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  void* listener = SND_fn_hCreateMicroSxdMic(&micro);
  _SoundParam p = Param();
  p.ulFlags = SND_C_PARAM_NO_DOPPLER;
  p.bLinkedToMicro = 1;
  p.stPos = {0.0f, 0.0f, 2.0f};
  const intptr_t v = M()->StartImpacting(2, Ref(kSynth), p, {0, 0, 1.0f}, 0, 0, chain_);
  ASSERT_NE(v, -1);
  SND_fn_vSynchroSnd();  // the update starts what the virtual player holds
  EXPECT_EQ(MV(v)->m_ulNbHwStreamOutputs, 1u);
  EXPECT_EQ(mixer_->m_ulNbChildren, 0u);
  EXPECT_EQ(RWii::Instance()->GetNbHardwareStreamVoices(), 1u);
  int peak = 0;
  for (int r = 0; r < 8; ++r) {
    SND_HostRunToolPass();
    AXHostRunFrames(5);
    for (int16_t sample : AXHostTakeCapture()) peak = std::max(peak, std::abs(int{sample}));
  }
  EXPECT_GT(peak, 500);
  M()->Stop(H(v));
  EXPECT_EQ(RWii::Instance()->GetNbHardwareStreamVoices(), 0u);
  SND_fn_vDestroyMicroSxdMic(listener);
}

// The play fixture's heap, refusing from the n-th allocation on.
struct FailingHeap {
  static inline int64_t left = -1;
  static void* Alloc(size_t size, uint32_t alignment) {
    if (left == 0) return nullptr;
    if (left > 0) --left;
    return sound_test::SoundHeapAlloc(size, alignment);
  }
};

TEST_F(SynthManagerTest, EveryRefusedAllocationOfAStartLeavesNothingBehind) {
  LoadSynth();
  static const RuloExt::Memory::Hooks failing{FailingHeap::Alloc, sound_test::SoundHeapFree, nullptr};
  const RuloExt::Memory::Hooks old = RuloExt::Memory::SetHooks(&failing);
  intptr_t v = -1;
  int64_t n = 0;
  for (; n < 500 && v == -1; ++n) {
    FailingHeap::left = n;
    v = Impact(21);
    FailingHeap::left = -1;
    if (v != -1) break;
    // A start that fails at any point leaves no voice, record or channel, and nothing sounding.
    EXPECT_EQ(ManagerVoice::List().Size(), 0u) << n;
    EXPECT_EQ(M()->VoiceCount(), 0u) << n;
    EXPECT_EQ(M()->ChannelCount(), 0u) << n;
  }
  RuloExt::Memory::SetHooks(&old);
  ASSERT_NE(v, -1);
  EXPECT_GT(n, 5);
  M()->Stop(H(v));
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
}

}  // namespace
}  // namespace synth_test
