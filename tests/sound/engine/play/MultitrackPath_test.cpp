// Multitracks through the play layer: the resource's memory form, tracks of different rates and channels
// mixed at the output rate, the pan rule, a track's extra header reaching its decoder, and the channel
// track volumes (the fade of one track, the stored volume a later multitrack starts at).
#include "sound/engine/play/MultitrackPath.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/effects/RuloFx.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/MultitrackPath3D.h"
#include "sound/engine/play/sndresource.h"
#include "tests/sound/engine/graph/graph_fixtures.h"
#include "tests/sound/engine/play/play_fixture.h"
#include "tests/sound/engine/play/project_settings_fixture.h"

namespace play_test {
namespace {

using soundtool::MttElement;
using soundtool::MttTrack;

constexpr uint32_t kResource = 0x20000300;
constexpr uint32_t kChannel = 7;

Bytes Dc(uint32_t frames, std::vector<int16_t> frame) {
  Bytes b;
  for (uint32_t i = 0; i < frames; ++i)
    for (int16_t s : frame) {
      b.push_back(static_cast<uint8_t>(s & 0xFF));
      b.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
  return b;
}

class MultitrackTest : public ProjectSettingsTest {
 protected:
  // The tracks are pulled from the master mixer, positioned ones included.
  void SetUp() override {
    PlayTest::SetUp();
    MixInSoftwareOnly();
  }
  // The project with a track volume table for kChannel.
  void LoadProject() {
    soundtool::ProjectDesc desc;
    desc.tables[2] = {soundtool::TableRecord(kChannel, 4)};
    LoadProjectSettings(desc);
  }
  void LoadMultitrack(uint32_t id, const std::vector<MttTrack>& tracks, std::vector<MttElement> elements,
                      uint32_t chunks = 4) {
    soundtool::MultitrackDesc desc;
    desc.id = id;
    desc.channel = kChannel;
    desc.elements = std::move(elements);
    desc.stream = soundtool::MultitrackStream(tracks, chunks);
    Load(id, soundtool::MultitrackResource(desc));
  }
  int32_t Play(uint32_t id, uint8_t pan = 64) {
    _SoundParam p = Param();
    p.ucPan = pan;
    return SND_fn_lPlaySnd(id, -1, p, 0, 0);
  }
};

TEST_F(MultitrackTest, TheResourceLoadsWithItsElementsAndItsEmbeddedStream) {
  const Bytes stream = soundtool::MultitrackStream({{{}, Dc(10, {1})}, {{}, Dc(10, {2, 3})}}, 1);
  soundtool::MultitrackDesc desc;
  desc.channel = 9;
  desc.looping = 1;
  desc.elements = {{.rate = 22050, .channels = 1, .staticVolume = -0x60000, .frames = 44100, .spatialMode = 3},
                   {.rate = 32000, .channels = 2, .frames = 10, .spatialMode = 2, .speaker = 4}};
  desc.stream = stream;
  Load(kResource, soundtool::MultitrackResource(desc));
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* res = Ref(kResource).GetNativePtr();
  ASSERT_NE(res, nullptr);
  namespace M = SndRes::Multitrack;
  EXPECT_EQ(M::TrackCount(res), 2u);
  EXPECT_EQ(M::ChannelId(res), 9u);
  EXPECT_TRUE(SND_IsLoopingResource(res));
  EXPECT_TRUE(M::Has3DTrack(res));
  EXPECT_EQ(M::MaxFrequency(res), 32000u);
  EXPECT_EQ(SND_fn_tdeGetResourceMaxNbChannel(*res), 2u);
  EXPECT_FLOAT_EQ(SND_GetResourceLength(res), 2.0f);
  const _tdstMultiTrackElement first = M::Element(res, 0);
  EXPECT_EQ(first.rStaticVolume, -0x60000);
  EXPECT_FALSE(first.Is3DTrack());
  EXPECT_EQ(M::Element(res, 1).ulSpeakerOrBus, 4u);
  EXPECT_EQ(first.hRolloff, 0u);  // rolloff -1: the null reference
  // The embedded stream is sound data of its own, of the stream's size, that the source reads.
  const _SND_tdstToolSourceFormat f = M::SourceFormat(res);
  EXPECT_EQ(f.bStreamed, 0u);
  EXPECT_EQ(f.ulDataSize, stream.size());
  const Rulo::UnionFriendlyObjectHandle<SndData> data{f.hMemoryData};
  ASSERT_NE(data.GetNativePtr(), nullptr);
  EXPECT_EQ(data.GetSize(), stream.size());
  EXPECT_EQ(std::memcmp(data.GetNativePtr(), stream.data(), stream.size()), 0);
}

TEST_F(MultitrackTest, AResourceWhoseTablesDoNotFitItsDataIsRefused) {
  soundtool::MultitrackDesc desc;
  desc.elements = {{}, {}};
  desc.stream = Bytes(100, 0);
  Bytes good = soundtool::MultitrackResource(desc);
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t value;
  } cases[] = {{"element table past the data", 12, 1000}, {"track count past the data", 32, 100},
               {"embedded stream past the data", 68, 1000}};
  uint32_t id = kResource;
  for (const Case& c : cases) {
    Bytes bytes = good;
    soundtool::PutBE32(bytes, 40 + c.offset, c.value);
    EXPECT_FALSE(Rulo::ObjManager()->LoadObject(++id, bytes.data(), static_cast<uint32_t>(bytes.size()))) << c.what;
  }
}

TEST_F(MultitrackTest, AMonoAndAStereoTrackAtTwoRatesMixAtTheOutputRate) {
  // A mono track at 22.05 kHz and a stereo one at 32 kHz, both a quarter second; the pan is ignored
  // because a track is stereo.
  LoadMultitrack(kResource, {{{}, Dc(5512, {1000})}, {{}, Dc(8000, {2000, -3000})}},
                 {{.rate = 22050, .channels = 1, .frames = 5512}, {.rate = 32000, .channels = 2, .frames = 8000}});
  ASSERT_GE(Play(kResource, 0), 0);
  const std::vector<int16_t> out = Pull(4000);
  for (size_t f = 64; f < 4000; ++f) {
    ASSERT_NEAR(out[2 * f], 3000, 2) << f;
    ASSERT_NEAR(out[2 * f + 1], -2000, 2) << f;
  }
}

TEST_F(MultitrackTest, AMixOfMonoTracksFollowsThePanAndEndsWithItsTracks) {
  LoadMultitrack(kResource, {{{}, Dc(2000, {1000})}, {{}, Dc(1000, {500})}},
                 {{.rate = 32000, .channels = 1, .frames = 2000}, {.rate = 32000, .channels = 1, .frames = 1000}});
  const int32_t voice = Play(kResource, 0);
  ASSERT_GE(voice, 0);
  const std::vector<int16_t> out = Pull(3000);
  EXPECT_NEAR(out[2 * 500], 1500, 2);   // both tracks, hard left
  EXPECT_NEAR(out[2 * 500 + 1], 0, 1);  // nothing on the right
  EXPECT_NEAR(out[2 * 1500], 1000, 2);  // the shorter track has ended
  EXPECT_EQ(out[2 * 2500], 0);
  EXPECT_EQ(SND_fn_bIsPlayingSnd(voice), 0);
}

// In the surround mode a mix of mono tracks takes the surround matrix of its angle: the angle's left
// and right coefficients times the volume, on each side.
TEST_F(MultitrackTest, AMixOfMonoTracksInSurroundTakesTheMatrixOfItsAngle) {
  SND_GetToolExt()->SetAudioModeTool(3);
  LoadMultitrack(kResource, {{{}, Dc(4000, {1000})}, {{}, Dc(4000, {1000})}},
                 {{.rate = 32000, .channels = 1, .frames = 4000}, {.rate = 32000, .channels = 1, .frames = 4000}});
  _SoundParam p = Param();
  p.ulFlags = 0;
  p.stPos = {0.0f, 0.0f, 5.0f};
  ASSERT_GE(SND_fn_lPlaySnd(kResource, -1, p, 0, 0), 0);
  const std::vector<int16_t> out = Pull(1024);
  int32_t angle = 0;
  {
    SndToolAutoLock lock;
    ASSERT_EQ(ManagerVoice::List().Size(), 1u);
    angle = static_cast<OneShotMULTITRACKPath*>(static_cast<ManagerToolVoice*>(ManagerVoice::List()[0])->m_pPath)
                ->m_lSurroundAngle;
  }
  EXPECT_NEAR(out[2 * 512], 2000.0f * SND_fn_fGetDolbyLtCoef(angle), 3);
  EXPECT_NEAR(out[2 * 512 + 1], 2000.0f * SND_fn_fGetDolbyRtCoef(angle), 3);
  EXPECT_GT(out[2 * 512] + out[2 * 512 + 1], 1000);
  SND_GetToolExt()->SetAudioModeTool(1);
}

TEST_F(MultitrackTest, ATracksExtraHeaderReachesItsDecoderBeforeItsData) {
  // Track 0 is IMA ADPCM: its 28-byte stream header travels as the track's extra header.
  std::vector<int16_t> tone(600);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(i / 9.0)));
  const graph_test::ImaStream ima = graph_test::EncodeIma(tone, 1, false);
  const Bytes header(ima.bytes.begin(), ima.bytes.begin() + 28);
  const Bytes data(ima.bytes.begin() + 28, ima.bytes.end());
  const uint32_t frames = static_cast<uint32_t>(ima.decoded.size());
  LoadMultitrack(kResource, {{header, data}, {{}, Dc(frames, {0})}},
                 {{.rate = 32000, .channels = 1, .codec = 3, .frames = frames},
                  {.rate = 32000, .channels = 1, .frames = frames}},
                 3);
  ASSERT_GE(Play(kResource), 0);
  const std::vector<int16_t> out = Pull(frames);
  for (uint32_t f = 0; f < frames; ++f) {
    ASSERT_NEAR(out[2 * f], ima.decoded[f], 1) << f;
    ASSERT_NEAR(out[2 * f + 1], ima.decoded[f], 1) << f;
  }
}

TEST_F(MultitrackTest, AChannelTrackVolumeFadesThatTrackOnlyAndLaterMultitracksStartAtIt) {
  LoadProject();
  const std::vector<MttTrack> tracks = {{{}, Dc(32000, {1000})}, {{}, Dc(32000, {2000})}};
  const std::vector<MttElement> elements = {{.rate = 32000, .channels = 1, .frames = 32000},
                                            {.rate = 32000, .channels = 1, .frames = 32000}};
  LoadMultitrack(kResource, tracks, elements);
  ASSERT_GE(Play(kResource), 0);
  EXPECT_NEAR(Pull(512)[2 * 256], 3000, 2);
  // Another channel's change does nothing; this channel's track 1 drops to -12 dB at once.
  SND_fn_vChangeTrackVolumeSnd(-12 * 65536, 0, SND_eFadeLinear, 1, kChannel + 1);
  EXPECT_NEAR(Pull(512)[2 * 256], 3000, 2);
  SND_fn_vChangeTrackVolumeSnd(-12 * 65536, 0, SND_eFadeLinear, 1, kChannel);
  const double quiet = 2000.0 * std::pow(10.0, -12.0 / 20.0);
  EXPECT_NEAR(Pull(512)[2 * 256], 1000 + quiet, 15);  // the engine's table conversion
  // A fade back to 0 dB over a quarter second moves through the values between, then holds.
  SND_fn_vChangeTrackVolumeSnd(0, 0x4000, SND_eFadeLinear, 1, kChannel);
  const std::vector<int16_t> fade = Pull(8000);
  EXPECT_GT(fade[2 * 4000], 1000 + quiet + 50);
  EXPECT_LT(fade[2 * 4000], 2950);
  EXPECT_NEAR(Pull(512)[2 * 256], 3000, 2);
  // The table keeps track 1 at its last volume: a multitrack of the channel started now begins there.
  SND_fn_vChangeTrackVolumeSnd(-96 * 65536, 0, SND_eFadeLinear, 1, kChannel);
  EXPECT_EQ(static_cast<int32_t>(Rulo::RuloProjectSettings::Instance()->GetMultitrackChannelVolume(kChannel)[1]),
            -96 * 65536);
  LoadMultitrack(kResource + 1, tracks, elements);
  for (uint32_t i = 0; i < SND_C_NB_VOICE_SLOTS; ++i) SND_fn_vStopSnd(Rulo::Private::SND_GetVoiceSlot(static_cast<int32_t>(i)));
  ASSERT_GE(Play(kResource + 1), 0);
  EXPECT_NEAR(Pull(512)[2 * 256], 1000, 2);
}

TEST_F(MultitrackTest, TheTracksOfA3DMultitrackPlayApartEachWithItsVolumeClamped) {
  // Track 0 is not positioned and +6 dB static: it plays at 0 dB. Track 1 is positioned and -100 dB
  // static: it plays at -96 dB, silent.
  LoadMultitrack(kResource, {{{}, Dc(2000, {1000})}, {{}, Dc(2000, {2000})}},
                 {{.rate = 32000, .channels = 1, .staticVolume = 6 * 65536, .frames = 2000, .spatialMode = 3},
                  {.rate = 32000, .channels = 1, .staticVolume = -100 * 65536, .frames = 2000, .spatialMode = 2}});
  const int32_t voice = Play(kResource);
  ASSERT_GE(voice, 0);
  EXPECT_EQ(mixer_->m_lNextChildId, 3);  // one mixer input per track
  // Volume plus static volume is clamped at 0 dB.
  const std::vector<int16_t> out = Pull(1000);
  EXPECT_NEAR(out[2 * 500], 1000, 2);
  EXPECT_NEAR(out[2 * 500 + 1], 1000, 2);
}

// A tone at a quarter of the rate on a positioned track: a user low-pass at 500 Hz takes most of it away,
// given with the play request at once, given later from the next parameter update on.
TEST_F(MultitrackTest, AUserLowPassActsOnThe3DTrackItIsGivenTo) {
  constexpr uint32_t kFrames = 8192;
  std::vector<int16_t> tone(kFrames);
  for (uint32_t i = 0; i < kFrames; ++i) tone[i] = static_cast<int16_t>(i % 4 == 0 ? 12000 : i % 4 == 2 ? -12000 : 0);
  Bytes pcm;
  for (int16_t v : tone) {
    pcm.push_back(static_cast<uint8_t>(v & 0xFF));
    pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  soundtool::MultitrackDesc desc;
  desc.userEffects = 1;
  desc.elements = {{.rate = 32000, .channels = 1, .frames = kFrames, .spatialMode = 2},
                   {.rate = 32000, .channels = 1, .frames = kFrames, .spatialMode = 3}};
  desc.stream = soundtool::MultitrackStream({{{}, pcm}, {{}, Dc(kFrames, {0})}}, 8);
  Load(kResource, soundtool::MultitrackResource(desc));
  RULOFXINIT lowPass{CRULOPrivateEffects::m_ulLowPassId, nullptr};
  RULOFXCHAININFO chain;
  ASSERT_TRUE(chain.Append(&lowPass));
  ASSERT_TRUE(chain.Info(0).stParams.Set(0, {1, RULOFXPARAM::FromFloat(500.0f)}));
  chain.m_bChainChanged = 1;
  // The largest sample of the last half of a pull.
  const auto peak = [this](uint32_t frames) {
    const std::vector<int16_t> out = Pull(frames);
    int32_t most = 0;
    for (uint32_t i = frames; i < 2 * frames; ++i) most = std::max(most, std::abs(int32_t{out[i]}));
    return most;
  };
  const _SoundParam p = Param();
  int32_t voice = SND_fn_lPlaySnd(kResource, -1, p, 0, 0);
  ASSERT_GE(voice, 0);
  const int32_t plain = peak(1024);
  ASSERT_GT(plain, 2000);
  SND_fn_vStopSnd(voice);
  Pull(256);

  voice = SND_fn_lPlaySnd(kResource, -1, p, 0, 0, &chain);
  ASSERT_GE(voice, 0);
  EXPECT_LT(peak(1024), plain / 5);
  SND_fn_vStopSnd(voice);
  Pull(256);

  voice = SND_fn_lPlaySnd(kResource, -1, p, 0, 0);
  ASSERT_GE(voice, 0);
  EXPECT_GT(peak(512), plain / 2);
  SND_fn_vSetParamSnd(voice, p, &chain);
  SND_fn_vSetParamSnd(voice, p, &chain);
  EXPECT_LT(peak(1024), plain / 5);
  SND_fn_vStopSnd(voice);
}

TEST_F(MultitrackTest, ALoopingMultitrackJoinsEachPassToTheLastSampleExactly) {
  for (uint32_t mode : {3u, 2u}) {
  SCOPED_TRACE(mode == 3 ? "2D tracks: the looping path" : "a 3D track: the 3D looping path");
  constexpr uint32_t kFrames = 700;
  std::vector<int16_t> ramp(kFrames);
  for (uint32_t i = 0; i < kFrames; ++i) ramp[i] = static_cast<int16_t>(i + 1);
  Bytes pcm;
  for (int16_t v : ramp) {
    pcm.push_back(static_cast<uint8_t>(v & 0xFF));
    pcm.push_back(static_cast<uint8_t>(v >> 8));
  }
  soundtool::MultitrackDesc desc;
  desc.looping = 1;
  desc.elements = {{.rate = 32000, .channels = 1, .frames = kFrames, .spatialMode = 3},
                   {.rate = 32000, .channels = 1, .frames = kFrames, .spatialMode = mode}};
  desc.stream = soundtool::MultitrackStream({{{}, pcm}, {{}, Dc(kFrames, {0})}}, 3);
  Load(kResource + mode, soundtool::MultitrackResource(desc));
  const int32_t voice = Play(kResource + mode);
  ASSERT_GE(voice, 0);
  const std::vector<int16_t> out = Pull(3 * kFrames + 100);
  for (uint32_t f = 0; f < 3 * kFrames + 100; ++f) ASSERT_EQ(out[2 * f], ramp[f % kFrames]) << f;
  EXPECT_EQ(SND_fn_bIsPlayingSnd(voice), 1);
  SND_fn_vStopSnd(voice);
  }
}

TEST_F(MultitrackTest, ALooping3DMultitrackWhoseTrackCannotBeRebuiltEnds) {
  soundtool::MultitrackDesc desc;
  desc.looping = 1;
  desc.elements = {{.rate = 32000, .channels = 1, .frames = 100, .spatialMode = 3},
                   {.rate = 32000, .channels = 1, .frames = 100, .spatialMode = 2}};
  desc.stream = soundtool::MultitrackStream({{{}, Dc(100, {5})}, {{}, Dc(100, {5})}}, 1);
  Load(kResource, soundtool::MultitrackResource(desc));
  SndToolAutoLock lock;
  ManagerVoice* voice =
      ManagerVoice::CreateManagerVoice(SndResourceHandle(Ref(kResource).m_index), Param(), RULOFXCHAININFO(), 3, 1);
  ASSERT_NE(voice, nullptr);
  _SoundParam p = Param();
  ASSERT_TRUE(voice->Play(&p, RULOFXCHAININFO()));
  auto* path = static_cast<CMultitrack3DLoopingPath*>(static_cast<ManagerToolVoice*>(voice)->m_pPath);
  EXPECT_FALSE(path->IsDone());
  // The inner graph is lost; the next transition of track 0 finds nothing to rebuild.
  path->m_pInner->RemovePath();
  CMultitrack3DLoopingPath::TransitionCallback(&path->m_pContexts[0]);
  EXPECT_EQ(path->GetLastTool(1)->m_ulNbChildren, 0u);
  EXPECT_TRUE(path->IsDone());
  EXPECT_FALSE(voice->TestIsPlaying());
  ManagerVoice::DeleteManagerVoice(voice);
}

int32_t TrackPositions(void*, void*, SND_tdstMultitrack3DPosParam& out) {
  out.trackCount = 2;
  out.entries[0] = {{1.0f, 2.0f, 3.0f}, 2};
  out.entries[1] = {{-4.0f, 0.0f, 8.0f}, 1};
  return 1;
}

int32_t TrackRolloffs(void*, void*, SND_tdstMultitrack3DRolloffParam& out) {
  out.trackCount = 1;
  out.entries[0] = {0x70000077u, 1};
  return 1;
}

TEST_F(MultitrackTest, EachTrackTakesItsPlaceFromTheGamesPerTrackCallbacksByItsMode) {
  int type = 0, object = 0, user = 0;
  CDynamicSingleton<Rulo::CallbackServer>::Instance()->SetCallbacks<Rulo::MTT3DCallbackObject>(
      &type, {TrackPositions, nullptr, TrackRolloffs});
  soundtool::MultitrackDesc desc;
  desc.elements = {{.frames = 10, .spatialMode = 3, .rolloff = 0x70000001u},
                   {.frames = 10, .spatialMode = 2, .rolloff = 0x70000002u},
                   {.frames = 10, .spatialMode = 2, .rolloff = 0x70000003u}};
  desc.stream = soundtool::MultitrackStream({{{}, Dc(10, {0})}, {{}, Dc(10, {0})}, {{}, Dc(10, {0})}}, 1);
  Load(kResource, soundtool::MultitrackResource(desc));
  _SoundParam p = Param();
  p.pvObjectType = &type;
  p.pvGameObject = &object;
  p.pvUserData = &user;
  p.stPos = {9.0f, 9.0f, 9.0f};
  SndToolAutoLock lock;
  ManagerVoice* voice = ManagerVoice::CreateManagerVoice(SndResourceHandle(Ref(kResource).m_index), p, RULOFXCHAININFO(), 3, 1);
  ASSERT_NE(voice, nullptr);
  auto* tool = static_cast<ManagerToolVoice*>(voice);
  EXPECT_EQ(tool->m_ulNbOutputs, 3u);
  _SoundParam out[3];
  for (uint32_t t = 0; t < 3; ++t) tool->ConvertPublicToPrivateSoundParam(p, t, out[t]);
  // Not positioned: a 2D sound without rolloff.
  EXPECT_NE(out[0].ulFlags & SND_C_PARAM_NO_POSITION, 0u);
  EXPECT_EQ(out[0].ulRolloffId, 0xFFFFFFFFu);
  // Positioned by the game: the entry with the track's key, and its rolloff when the game gives one.
  EXPECT_EQ(out[1].ulFlags & SND_C_PARAM_NO_POSITION, 0u);
  EXPECT_FLOAT_EQ(out[1].stPos.x, -4.0f);
  EXPECT_FLOAT_EQ(out[1].stPos.z, 8.0f);
  EXPECT_EQ(out[1].ulRolloffId, 0x70000077u);
  EXPECT_FLOAT_EQ(out[2].stPos.x, 1.0f);
  EXPECT_EQ(out[2].ulRolloffId, 0x70000003u);
  for (const _SoundParam& o : out) EXPECT_NE(o.ulFlags & SND_C_PARAM_NO_DOPPLER, 0u);
  ManagerVoice::DeleteManagerVoice(voice);
  // The type's callbacks go with the test.
  CDynamicSingleton<Rulo::CallbackServer>::Instance()->SetCallbacks<Rulo::MTT3DCallbackObject>(&type, {});
}

// Two dynamic 3D multitracks of one game object share the object that follows the game; one made
// static keeps a copy of its own, and shares again when made dynamic.
TEST_F(MultitrackTest, AVoiceMadeStaticKeepsItsOwnCopyOfThePerTrackPlacesUntilMadeDynamicAgain) {
  int type = 0, object = 0, user = 0;
  CDynamicSingleton<Rulo::CallbackServer>::Instance()->SetCallbacks<Rulo::MTT3DCallbackObject>(
      &type, {TrackPositions, nullptr, TrackRolloffs});
  soundtool::MultitrackDesc desc;
  desc.elements = {{.frames = 10, .spatialMode = 2}, {.frames = 10, .spatialMode = 2}};
  desc.stream = soundtool::MultitrackStream({{{}, Dc(10, {0})}, {{}, Dc(10, {0})}}, 1);
  Load(kResource, soundtool::MultitrackResource(desc));
  _SoundParam p = Param();
  p.ulFlags = SND_C_PARAM_DYNAMIC;
  p.pvObjectType = &type;
  p.pvGameObject = &object;
  p.pvUserData = &user;
  SndToolAutoLock lock;
  ManagerVoice* voices[2];
  for (ManagerVoice*& v : voices) {
    v = ManagerVoice::CreateManagerVoice(SndResourceHandle(Ref(kResource).m_index), p, RULOFXCHAININFO(), 3, 1);
    ASSERT_NE(v, nullptr);
  }
  const auto object0 = [&] { return static_cast<ManagerToolVoice*>(voices[0])->m_stMtt3D.Get(); };
  const auto object1 = [&] { return static_cast<ManagerToolVoice*>(voices[1])->m_stMtt3D.Get(); };
  ASSERT_NE(object0(), nullptr);
  EXPECT_EQ(object0(), object1());
  voices[0]->SetDynamic(0);
  ASSERT_NE(object0(), nullptr);
  EXPECT_NE(object0(), object1());
  _SoundParam out;
  static_cast<ManagerToolVoice*>(voices[0])->ConvertPublicToPrivateSoundParam(p, 1, out);
  EXPECT_FLOAT_EQ(out.stPos.x, -4.0f);  // the copy keeps the places
  voices[0]->SetDynamic(1);
  EXPECT_EQ(object0(), object1());
  for (ManagerVoice* v : voices) ManagerVoice::DeleteManagerVoice(v);
  CDynamicSingleton<Rulo::CallbackServer>::Instance()->SetCallbacks<Rulo::MTT3DCallbackObject>(&type, {});
}

TEST_F(MultitrackTest, TheDemoDiscsMultitrackPlaysTheTuneOverTheBassAtTheOutputRate) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("multitrack_demo_" + std::to_string(getpid()));
  ASSERT_TRUE(soundtool::WriteDemoSet(dir.string(), "ATOMIC"));
  std::ifstream in(dir / soundtool::AtomicFileName(0x00020005u, false), std::ios::binary);
  const Bytes object{std::istreambuf_iterator<char>(in), {}};
  in.close();
  std::filesystem::remove_all(dir);
  Load(0x00020005u, object);
  const int32_t voice = Play(0x00020005u);
  ASSERT_GE(voice, 0);
  // A bar of the menu's jingle: four beats of the song's tempo, just over two seconds.
  EXPECT_FLOAT_EQ(SND_fn_fGetLengthSnd(voice), 4.0f * soundtool::kDemoSongBeatSamples / 32000.0f);
  // Two seconds of sound, then the voice ends with its tracks.
  const std::vector<int16_t> out = Pull(2 * 32000 + 1024);
  double energy = 0.0;
  for (size_t i = 0; i < 2 * 64000; ++i) energy += std::abs(static_cast<double>(out[i]));
  EXPECT_GT(energy / (2 * 64000), 1000.0);
  for (size_t i = 2 * 64100; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(SND_fn_bIsPlayingSnd(voice), 0);
}

TEST_F(MultitrackTest, TheFinalVolumeAveragesTheTracksAndAnIndexedFadeLeavesTheChannelTable) {
  LoadProject();
  LoadMultitrack(kResource, {{{}, Dc(8000, {1000})}, {{}, Dc(8000, {1000})}},
                 {{.rate = 32000, .channels = 1, .frames = 8000},
                  {.rate = 32000, .channels = 1, .staticVolume = -393216, .frames = 8000}});  // -6 dB
  const int32_t voice = Play(kResource, 64);
  ASSERT_GE(voice, 0);
  Pull(512);
  {
    SndToolAutoLock lock;
    ASSERT_EQ(ManagerVoice::List().Size(), 1u);
    CPath* path = static_cast<ManagerToolVoice*>(ManagerVoice::List()[0])->m_pPath;
    int32_t left = 0, right = 0;
    path->GetFinalVolume(left, right, 0);
    // (1 + 0.5) / 2 of the final volume and pan's full level.
    EXPECT_NEAR(left, 0.75 * 65536, 700);
    EXPECT_NEAR(right, 0.75 * 65536, 700);
  }
  // The indexed fade silences track 1 in its path fader; the channel's stored volume stays.
  SND_GetMultitrackExt()->IndexedFadeTrack(-96 * 65536, 0, SND_eFadeLinear, 1, kChannel);
  EXPECT_NEAR(Pull(512)[2 * 256], 1000, 2);
  EXPECT_EQ(Rulo::RuloProjectSettings::Instance()->GetMultitrackChannelVolume(kChannel)[1], 0u);
}

// The fade record keeps every track's fade with the multitrack's channel, and a path that takes it over
// continues each track's own fade; entries of another channel are left alone. The 3D path appends.
TEST_F(MultitrackTest, TheFadeRecordKeepsEachTracksFadeForItsChannel) {
  for (uint32_t mode : {3u, 2u}) {
    SCOPED_TRACE(mode == 3 ? "mixed tracks" : "3D tracks");
    const uint32_t id = kResource + mode;
    LoadMultitrack(id, {{{}, Dc(32000, {1000})}, {{}, Dc(32000, {2000})}},
                   {{.rate = 32000, .channels = 1, .frames = 32000},
                    {.rate = 32000, .channels = 1, .frames = 32000, .spatialMode = mode}});
    const int32_t first = Play(id);
    const int32_t second = Play(id);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    SndToolAutoLock lock;
    ASSERT_EQ(ManagerVoice::List().Size(), 2u);
    CPath* from = static_cast<ManagerToolVoice*>(ManagerVoice::List()[0])->m_pPath;
    CPath* to = static_cast<ManagerToolVoice*>(ManagerVoice::List()[1])->m_pPath;
    from->SetTrackVolume(-12 * 65536, 0x8000, SND_eFadeLinear, 1, kChannel);

    SND_tdstFadeInfo_ record{};
    // The 3D path keeps what the record holds and appends; the mixed one starts it again.
    SND_tdstFadeInfo_ ignored{};
    record.AppendTrack(ignored, kChannel + 1);
    from->GetFadeInfos(&record);
    const uint32_t at = mode == 2 ? 1 : 0;
    ASSERT_EQ(record.ulNbTracks, at + 2);
    EXPECT_EQ(record.astTracks[at].bFading, 0u);
    EXPECT_EQ(record.astTracks[at + 1].bFading, 1u);
    EXPECT_EQ(record.astTracks[at + 1].rTargetVolume, -12 * 65536);
    for (uint32_t i = at; i < at + 2; ++i) EXPECT_EQ(record.astTracks[i].ulChannel, kChannel);

    SND_tdstFadeInfo_ own{};
    own.AppendTrack(record.Track(at), kChannel);
    own.AppendTrack(record.Track(at + 1), kChannel);
    SND_tdstFadeInfo_ other = own;
    for (SND_tdstTrackFadeInfo& t : other.astTracks) t.ulChannel = kChannel + 1;
    SND_tdstFadeInfo_ after{};
    to->SetFadeInfos(&other);
    to->GetFadeInfos(&after);
    EXPECT_EQ(after.astTracks[1].bFading, 0u);
    to->SetFadeInfos(&own);
    after = {};
    to->GetFadeInfos(&after);
    EXPECT_EQ(after.astTracks[0].bFading, 0u);
    EXPECT_EQ(after.astTracks[1].bFading, 1u);
    EXPECT_EQ(after.astTracks[1].rTargetVolume, -12 * 65536);
    EXPECT_EQ(after.astTracks[1].rDuration, 0x8000);
    SND_fn_vStopSnd(first);
    SND_fn_vStopSnd(second);
  }
}

TEST_F(MultitrackTest, ATrackCountOutside2To16PlaysNothing) {
  LoadMultitrack(kResource, {{{}, Dc(100, {1})}, {{}, Dc(100, {1})}}, {{.frames = 100}});
  EXPECT_EQ(Play(kResource), -1);
}

// On a renderer with hardware stream tools, a 3D multitrack streams each positioned mono track to a
// hardware voice of its own and mixes its other tracks in software; a multitrack whose hardware stream
// flag is set streams every output; one that may not mixes in software and is heard at once; one whose
// hardware voices the budget cannot hold is not started by the update, and ends, since it cannot wait.
TEST_F(MultitrackTest, TracksThatMayStreamGoToHardwareVoicesAndTheOthersMixInSoftware) {
  const MttElement mono3D = {.rate = 22050, .channels = 1, .frames = 3000, .spatialMode = 2};
  const MttElement stereo3D = {.rate = 32000, .channels = 2, .frames = 3000, .spatialMode = 2};
  const MttElement mono2D = {.rate = 32000, .channels = 1, .frames = 3000, .spatialMode = 3};
  const MttElement stereo2D = {.rate = 24000, .channels = 2, .frames = 3000, .spatialMode = 3};
  struct Case {
    const char* what;
    std::vector<MttElement> elements;
    uint32_t hwStream;
    uint32_t need;  // hardware voices the renderer asks for the resource
    std::vector<uint32_t> streamed;  // the outputs on stream tools
    std::vector<uint32_t> channels;  // and their channel counts
    uint32_t rate;  // of the first stream
    uint32_t mixed;  // the outputs in the master mixer
    bool held;  // by the virtual player
  };
  const Case cases[] = {
      {"positioned mono track", {mono3D, stereo3D, mono2D}, 0, 1, {0}, {1}, 22050, 2, true},
      {"budget spent", {mono3D, stereo3D, mono2D}, 0, 1000, {}, {}, 0, 0, true},
      {"flag on a 3D multitrack", {mono2D, mono3D}, 1, 2, {0, 1}, {1, 1}, 32000, 0, true},
      {"flag on a 2D multitrack", {mono2D, stereo2D}, 1, 2, {0}, {2}, 32000, 0, true},
      {"2D multitrack", {mono2D, stereo2D}, 0, 2, {}, {}, 0, 1, false},
  };
  uint32_t id = kResource + 0x40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++id;
    StreamRenderer renderer;
    renderer.Install(c.need);
    std::vector<MttTrack> tracks;
    for (size_t t = 0; t < c.elements.size(); ++t)
      tracks.push_back({{}, Dc(3000, std::vector<int16_t>(c.elements[t].channels, static_cast<int16_t>(1000 * (t + 1))))});
    soundtool::MultitrackDesc desc;
    desc.id = id;
    desc.channel = kChannel;
    desc.hwStream = c.hwStream;
    desc.elements = c.elements;
    desc.stream = soundtool::MultitrackStream(tracks, 4);
    Load(id, soundtool::MultitrackResource(desc));
    _SoundParam p = Param(0x10000, -6 * 65536);
    p.ulFlags = 0;
    p.stPos = {1.0f, 0.0f, 4.0f};
    const int32_t voice = SND_fn_lPlaySnd(id, -1, p, 0, 0);
    ASSERT_GE(voice, 0);
    SND_fn_vSynchroSnd();  // the update starts what the virtual player holds
    ASSERT_EQ(renderer.streams.size(), c.streamed.size());
    for (size_t k = 0; k < c.streamed.size(); ++k) {
      const StreamRenderer::Stream& stream = renderer.streams[k];
      EXPECT_EQ(stream.output, c.streamed[k]);
      _SND_tdstToolFormat format = {};
      stream.tool->GetOutputFormat(format);
      EXPECT_EQ(format.ulNbChannels, c.channels[k]);
      if (k == 0) {
        EXPECT_EQ(format.ulFrequency, c.rate);
      }
      // The stream tool takes the real parameters; the path plays neutral.
      EXPECT_EQ(stream.param.rVol, -6 * 65536);
    }
    EXPECT_EQ(mixer_->m_ulNbChildren, c.mixed);
    EXPECT_EQ(SndManager::InstanceIfCreated()->GetVirtualPlayer().GetNbVoices(), c.held ? 1u : 0u);
    if (c.streamed == std::vector<uint32_t>{0} && c.mixed != 0) {
      // A positioned track keeps its place on its stream tool and a new one follows the request.
      const StreamRenderer::Stream& stream = renderer.streams[0];
      EXPECT_EQ(stream.param.ulFlags & SND_C_PARAM_NO_POSITION, 0u);
      EXPECT_FLOAT_EQ(stream.param.stPos.x, 1.0f);
      p.rVol = -12 * 65536;
      SND_fn_vSetParamSnd(voice, p);
      EXPECT_EQ(renderer.streams[0].param.rVol, -12 * 65536);
      // Its samples reach the stream tool at the track's own rate, untouched by the request's volume.
      const std::vector<int16_t> heard = renderer.Pull(0, 3000, 1, [] {});
      for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], 1000) << i;
    }
    // The voice ends once every output has played its track.
    for (size_t k = 0; k < renderer.streams.size(); ++k) renderer.Pull(static_cast<uint32_t>(k), 4096, c.channels[k], [] {});
    Pull(4096);
    EXPECT_EQ(SND_fn_bIsPlayingSnd(voice), 0);
    EXPECT_EQ(renderer.Live(), 0u);
    EXPECT_EQ(mixer_->m_ulNbChildren, 0u);
  }
}

}  // namespace
}  // namespace play_test
