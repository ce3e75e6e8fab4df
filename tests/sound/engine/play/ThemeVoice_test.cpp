// Themes end to end: parts joined sample-exact on the output, a theme change through the outro at the
// part boundary, a synchronised switch that keeps the position, the parts' play records in order, and
// notifications withdrawn when the voice goes. The renderer's end-of-pull delivery is done by hand.
#include "tests/sound/engine/play/play_fixture.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "sound/engine/play/ThemeExt.h"
#include "sound/engine/play/ThemeManager.h"
#include "sound/engine/play/MultitrackPath.h"
#include "sound/engine/play/ThemeVoice.h"
#include "sound/engine/play/sndmic.h"
#include "sound/engine/play/sndnotifyhooks.h"
#include "sound/engine/play/sndtransition.h"

namespace play_test {
namespace {

constexpr uint32_t kData = 0x30000300;
constexpr uint32_t kPart = 0x20000300;  // parts kPart + 0 .. kPart + 5
constexpr uint32_t kTheme = 0x20000380;

struct Record {
  uint32_t resource, theme;
};
std::vector<Record> g_records;
void PushRecord(void*, uint32_t resource, uint32_t theme, void*, void*, void*, int32_t, uint32_t) {
  g_records.push_back({resource, theme});
}
bool AllRecords() { return true; }

class ThemeVoiceTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    const Rulo::Private::SndPlayNotifyHooks hooks = {PushRecord, AllRecords};
    Rulo::Private::SetSndPlayNotifyHooks(&hooks);
    g_records.clear();
    // Part k: lengths 3000 + 500 k frames, every sample telling its part and place.
    for (uint32_t k = 0; k < 6; ++k) {
      std::vector<int16_t> samples(3000 + 500 * k);
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(1000 * (k + 1) + i % 997);
      parts_.push_back(samples);
      Load(kData + k, Pcm(samples));
      Load(kPart + k, SampleResource(kData + k, 1, 32000, static_cast<uint32_t>(samples.size() * 2)));
    }
  }
  void TearDown() override {
    for (void* slot : played_) SND_fn_vStopSnd(slot);
    Rulo::Private::SetSndPlayNotifyHooks(nullptr);
    PlayTest::TearDown();
  }
  void* PlayTheme(uint32_t theme, int32_t channel, uint32_t startPart = SND_C_THEME_NO_STARTING_PART) {
    _SoundParam p = Param();
    p.ulRequestWord = startPart;
    void* slot = SND_fn_lPlaySnd(Ref(theme), channel, &p, 0, 0, RULOFXCHAININFO());
    if (slot != SND_C_NO_HANDLE) played_.push_back(slot);
    return slot;
  }
  // Pulls in the tool thread's blocks, delivering the notifications at the end of each, as the
  // renderer does; the left side.
  std::vector<int16_t> PullDelivering(uint32_t frames) {
    std::vector<int16_t> left;
    while (frames > 0) {
      const uint32_t n = frames < 512 ? frames : 512;
      const std::vector<int16_t> block = Pull(n);
      for (uint32_t i = 0; i < n; ++i) left.push_back(block[2 * i]);
      SND_GetThemeExt()->SendCallback();
      frames -= n;
    }
    return left;
  }
  std::vector<int16_t> Concat(std::initializer_list<uint32_t> ks) const {
    std::vector<int16_t> out;
    for (uint32_t k : ks) out.insert(out.end(), parts_[k].begin(), parts_[k].end());
    return out;
  }
  // Whether `out` starts with `expected` and is silent after it.
  static ::testing::AssertionResult Plays(const std::vector<int16_t>& out, const std::vector<int16_t>& expected) {
    for (size_t i = 0; i < out.size(); ++i) {
      const int16_t want = i < expected.size() ? expected[i] : 0;
      if (out[i] != want) return ::testing::AssertionFailure() << "sample " << i << ": " << out[i] << " != " << want;
    }
    return ::testing::AssertionSuccess();
  }

  std::vector<std::vector<int16_t>> parts_;
  std::vector<void*> played_;
};

using P = soundtool::ThemePartDesc;

TEST_F(ThemeVoiceTest, PartsJoinSampleExactAndTheThemeEndsAfterItsLast) {
  Load(kTheme, soundtool::ThemeResource({.parts = {P{kPart}, P{kPart + 1, 1, 1, 2}, P{kPart + 2}}, .passes = 1}));
  void* slot = PlayTheme(kTheme, 7);
  ASSERT_NE(slot, SND_C_NO_HANDLE);
  const std::vector<int16_t> expected = Concat({0, 1, 1, 2});
  EXPECT_TRUE(Plays(PullDelivering(static_cast<uint32_t>(expected.size()) + 8192), expected));
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(slot, CWaveMarkerParams()));
  played_.clear();
  // Every part's play record, in order, with the theme's id; the theme's own needs its notify word.
  std::vector<uint32_t> heard;
  for (const Record& r : g_records) {
    EXPECT_EQ(r.theme, kTheme);
    heard.push_back(r.resource - kPart);
  }
  EXPECT_EQ(heard, (std::vector<uint32_t>{0, 1, 1, 2}));
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
}

TEST_F(ThemeVoiceTest, AThemeAskedForWhileAnotherPlaysComesInThroughTheOutro) {
  Load(kTheme, soundtool::ThemeResource({.parts = {P{kPart}}, .passes = 0, .outro = kPart + 2}));
  Load(kTheme + 1, soundtool::ThemeResource({.parts = {P{kPart + 1}}, .passes = 1}));
  Load(kTheme + 2, soundtool::ThemeResource({.parts = {P{kPart + 3}}, .passes = 1}));
  void* first = PlayTheme(kTheme, 7);
  ASSERT_NE(first, SND_C_NO_HANDLE);
  std::vector<int16_t> out = PullDelivering(1024);
  // The endless first theme has already named its part again; the next request takes the boundary
  // after that, through the outro. A third request before the boundary retires the second unheard.
  void* second = PlayTheme(kTheme + 2, 7);
  void* third = PlayTheme(kTheme + 1, 7);
  ASSERT_NE(second, SND_C_NO_HANDLE);
  ASSERT_NE(third, SND_C_NO_HANDLE);
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(second, CWaveMarkerParams()));
  const std::vector<int16_t> more = PullDelivering(20000);
  out.insert(out.end(), more.begin(), more.end());
  EXPECT_TRUE(Plays(out, Concat({0, 0, 2, 1})));
  // The first theme stopped at the switch; the third one ended after its part.
  EXPECT_EQ(SND_fn_fGetPosSnd(first), -2.0f);
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(third, CWaveMarkerParams()));
}

TEST_F(ThemeVoiceTest, ASynchronisedSwitchContinuesAtTheSamePlaceInTheNewTheme) {
  Load(kTheme, soundtool::ThemeResource(
                   {.parts = {P{kPart}, P{kPart + 1}, P{kPart + 2}}, .passes = 1, .transitionType = 3}));
  Load(kTheme + 1, soundtool::ThemeResource({.parts = {P{kPart + 3}, P{kPart + 4}, P{kPart + 5}}, .passes = 1}));
  void* first = PlayTheme(kTheme, 7);
  std::vector<int16_t> out = PullDelivering(512);
  void* second = PlayTheme(kTheme + 1, 7);
  ASSERT_NE(second, SND_C_NO_HANDLE);
  // Part 1 was already named when the switch was asked; at its end the new theme goes on with its
  // third part, the place the old theme had reached.
  std::vector<int16_t> more = PullDelivering(3000 + 3500 - 512 + 2048);
  out.insert(out.end(), more.begin(), more.end());
  EXPECT_TRUE(Plays(std::vector<int16_t>(out.begin(), out.begin() + 8500), Concat({0, 1, 5})));
  // Its position counts its own first two parts (4,500 and 5,000 frames), then a place in the third.
  const float position = SND_fn_fGetPosSnd(second);
  EXPECT_GT(position, 9500.0f / 32000.0f);
  EXPECT_LT(position, (9500.0f + 5500.0f) / 32000.0f);
  EXPECT_EQ(SND_fn_fGetPosSnd(first), -2.0f);
}

TEST_F(ThemeVoiceTest, AStartingPartCountsTheLengthsBeforeItAndAReferenceQueryChangesNothing) {
  Load(kTheme, soundtool::ThemeResource({.parts = {P{kPart}, P{kPart + 1}}, .passes = 0}));
  Load(kTheme + 1, soundtool::ThemeResource({.parts = {P{kPart + 3}, P{kPart + 4}, P{kPart + 5}}, .passes = 1}));
  void* first = PlayTheme(kTheme, 7);
  PullDelivering(512);
  void* second = PlayTheme(kTheme + 1, 7, 2);
  ASSERT_NE(second, SND_C_NO_HANDLE);
  CThemeChannel* channel = g_pThemeManager->m_lstChannels.GetHead();
  // Asking what the channel will play next looks at the new theme's third part and moves nothing.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(SND_IsAtomicObjectReferencedByVoice(first, kPart + 5, SND_AtomicType_Resource));
  EXPECT_FALSE(SND_IsAtomicObjectReferencedByVoice(first, kPart + 4, SND_AtomicType_Resource));
  EXPECT_EQ(channel->GetPendingPosition(), 0.0f);
  // At the boundary after the part already named, the new theme starts at its third part with the
  // lengths of the two before it as its position.
  const std::vector<int16_t> out = PullDelivering(3000 + 3500 - 512 + 4096);
  const std::vector<int16_t> heard = Concat({0, 1, 5});
  EXPECT_TRUE(Plays(out, std::vector<int16_t>(heard.begin() + 512, heard.begin() + 3000 + 3500 + 4096)));
  EXPECT_GT(SND_fn_fGetPosSnd(second), 9500.0f / 32000.0f);
}

TEST_F(ThemeVoiceTest, NotificationsQueuedForAVoiceThatGoesAreWithdrawn) {
  Load(kTheme, soundtool::ThemeResource({.parts = {P{kPart}, P{kPart + 1}}, .passes = 1}));
  void* slot = PlayTheme(kTheme, 7);
  ASSERT_NE(slot, SND_C_NO_HANDLE);
  // The first part's end is announced in the first pull; nothing is delivered before the stop.
  Pull(512);
  EXPECT_EQ(SND_GetThemeExt()->m_lstCallbacks.GetCount(), 1u);
  SND_fn_vStopSnd(slot);
  played_.clear();
  EXPECT_EQ(SND_GetThemeExt()->m_lstCallbacks.GetCount(), 0u);
  SND_GetThemeExt()->SendCallback();
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
}

TEST_F(ThemeVoiceTest, AThemeWithAPartThatIsNoSoftwareSampleIsRefused) {
  Load(kPart + 9, SampleResource(kData, 1, 32000, 512, 0, 0, 0, 9, 0));  // for the audio processor only
  Load(kTheme, soundtool::ThemeResource({.parts = {P{kPart + 9}}}));
  Load(kTheme + 1, soundtool::ThemeResource({.parts = {P{kPart}, P{0x20000399}}}));  // a part that is missing
  EXPECT_EQ(PlayTheme(kTheme, 7), SND_C_NO_HANDLE);
  EXPECT_EQ(PlayTheme(kTheme + 1, 7), SND_C_NO_HANDLE);
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
  EXPECT_EQ(g_pThemeManager->m_lstChannels.GetCount(), 0u);
}

TEST_F(ThemeVoiceTest, ChannelsAreFoundByIdUntilTheyEndAndAnonymousOnesAreNever) {
  Load(kTheme, soundtool::ThemeResource({.parts = {P{kPart}}, .passes = 1}));
  void* a = PlayTheme(kTheme, -1);
  void* b = PlayTheme(kTheme, -1);
  ASSERT_NE(a, SND_C_NO_HANDLE);
  ASSERT_NE(b, SND_C_NO_HANDLE);
  EXPECT_EQ(g_pThemeManager->m_lstChannels.GetCount(), 2u);
  SND_fn_vStopSnd(a);
  SND_fn_vStopSnd(b);
  played_.clear();
  EXPECT_EQ(g_pThemeManager->m_lstChannels.GetCount(), 0u);
  // A theme that ended by itself leaves its channel ended, with a voice that no longer plays: the next
  // request on the id plays there again on a new voice.
  void* first = PlayTheme(kTheme, 3);
  PullDelivering(3000 + 4096);
  ASSERT_EQ(g_pThemeManager->m_lstChannels.GetCount(), 1u);
  CThemeChannel* ended = g_pThemeManager->m_lstChannels.GetHead();
  EXPECT_EQ(ended->GetState(), CThemeChannel::eEnded);
  // The ended theme reads -2.0 while its channel holds it.
  EXPECT_EQ(SND_fn_fGetPosSnd(first), -2.0f);
  void* second = PlayTheme(kTheme, 3);
  ASSERT_NE(second, SND_C_NO_HANDLE);
  EXPECT_EQ(g_pThemeManager->FindThemeChannelById(3), ended);
  EXPECT_TRUE(Plays(PullDelivering(3000 + 4096), parts_[0]));
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(first, CWaveMarkerParams()));
}

TEST_F(ThemeVoiceTest, TheDemoDiscsThemePlaysTheJingleThenLoopsTheMenusLoop) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("theme_demo_" + std::to_string(getpid()));
  ASSERT_TRUE(soundtool::WriteDemoSet(dir.string(), "ATOMIC"));
  auto read = [&](uint32_t id) {
    std::ifstream in(dir / soundtool::AtomicFileName(id, false), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  };
  for (uint32_t id : {0x00030001u, 0x00020001u, 0x00030002u, 0x00020002u, 0x00030003u, 0x00020004u, 0x00020003u})
    Load(id, read(id));
  const Bytes tune = read(0x00030002u), half = read(0x00030003u);
  std::filesystem::remove_all(dir);
  auto samples = [](const Bytes& object) {
    std::vector<int16_t> out;
    for (size_t i = 40; i + 1 < object.size(); i += 2)
      out.push_back(static_cast<int16_t>(object[i] | object[i + 1] << 8));
    return out;
  };
  std::vector<int16_t> expected = samples(tune);
  const std::vector<int16_t> loop = samples(half);
  for (int k = 0; k < 2; ++k) expected.insert(expected.end(), loop.begin(), loop.end());
  void* slot = PlayTheme(0x00020003u, -1);
  ASSERT_NE(slot, SND_C_NO_HANDLE);
  const std::vector<int16_t> out = PullDelivering(static_cast<uint32_t>(expected.size()));
  EXPECT_TRUE(Plays(out, expected));
  EXPECT_TRUE(SND_fn_bTestIsPlayingSnd(slot, CWaveMarkerParams()));
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

Bytes Dc(uint32_t frames, int16_t value) {
  Bytes b;
  for (uint32_t i = 0; i < frames; ++i) {
    b.push_back(static_cast<uint8_t>(value & 0xFF));
    b.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
  }
  return b;
}

TEST_F(ThemeVoiceTest, ASynchronisedSwitchFadesTheMaskedTracksOutAndInAndSetsTheOthers) {
  constexpr uint32_t kMulti = 0x20000390, kChannel = 5;
  for (uint32_t k = 0; k < 2; ++k) {
    soundtool::MultitrackDesc desc;
    desc.id = kMulti + k;
    desc.channel = kChannel;
    desc.elements = {{.frames = 6000}, {.frames = 6000}};
    desc.stream = soundtool::MultitrackStream({{{}, Dc(6000, 1000)}, {{}, Dc(6000, 2000)}}, 4);
    Load(kMulti + k, soundtool::MultitrackResource(desc));
  }
  // Track 0 takes part in the theme-change fades: out at once over 0.25 s with the old theme's words,
  // in over 0.5 s with the new one's.
  Load(kTheme, soundtool::ThemeResource({.parts = {P{kMulti}}, .passes = 0, .fadeOut = 0x4000, .fadeOutAtOnce = 1,
                                         .trackMask = 1, .transitionType = 3}));
  Load(kTheme + 1, soundtool::ThemeResource({.parts = {P{kMulti + 1}}, .passes = 1, .fadeIn = 0x8000, .trackMask = 1}));
  void* first = PlayTheme(kTheme, 7);
  ASSERT_NE(first, SND_C_NO_HANDLE);
  PullDelivering(512);
  auto faders = [] {
    ManagerThemeVoice* voice = nullptr;
    for (uint32_t i = 0; i < ManagerVoice::List().Size(); ++i)
      if ((voice = ManagerThemeVoice::FromHandle(ManagerVoice::List()[i])) != nullptr) break;
    EXPECT_NE(voice, nullptr);
    return static_cast<OneShotMULTITRACKPath*>(voice->Path()->m_pCurrentPath)->m_ppFaders;
  };
  ASSERT_NE(PlayTheme(kTheme + 1, 7), SND_C_NO_HANDLE);
  EXPECT_EQ(faders()[0]->m_rTargetVolume, SND_C_PARAM_VOLUME_FLOOR);
  EXPECT_EQ(faders()[0]->m_rDuration, 0x4000);
  EXPECT_EQ(faders()[1]->m_bFading, 0u);
  // When the switch is heard the masked track fades back in on the new part, the others are set.
  PullDelivering(6000 + 4096);
  EXPECT_EQ(faders()[0]->m_rTargetVolume, 0);
  EXPECT_EQ(faders()[0]->m_rDuration, 0x8000);
  EXPECT_EQ(faders()[1]->m_rTargetVolume, 0);
  EXPECT_EQ(faders()[1]->m_rDuration, 0);
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

// A positioned theme of mono software samples streams to a hardware voice: the stream tool describes
// itself with the part being played and hears of every next part, takes the real parameters while the
// theme path plays neutral, and its source joins the parts sample-exact, also across a stay in virtual.
TEST_F(ThemeVoiceTest, APositionedThemeStreamsToAHardwareVoiceAndJoinsItsParts) {
  StreamRenderer renderer;
  renderer.Install();
  Load(kTheme, soundtool::ThemeResource({.parts = {P{kPart}, P{kPart + 1}}, .passes = 1}));
  _SoundParam p = Param(0x10000, -6 * 65536);
  p.ulFlags = 0;
  p.stPos = {0.0f, 0.0f, 5.0f};
  void* slot = SND_fn_lPlaySnd(Ref(kTheme), 7, &p, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(slot, SND_C_NO_HANDLE);
  played_.push_back(slot);
  SND_fn_vSynchroSnd();  // the update starts what the virtual player holds
  ASSERT_EQ(renderer.streams.size(), 1u);
  const StreamRenderer::Stream& stream = renderer.streams[0];
  EXPECT_EQ(stream.resource, kPart);
  EXPECT_EQ(stream.param.rVol, -6 * 65536);
  EXPECT_EQ(stream.param.ulFlags & SND_C_PARAM_NO_POSITION, 0u);
  EXPECT_EQ(mixer_->m_ulNbChildren, 0u);
  EXPECT_EQ(SndManager::InstanceIfCreated()->GetVirtualPlayer().GetNbVoices(), 1u);
  _SND_tdstToolFormat format = {};
  stream.tool->GetOutputFormat(format);
  EXPECT_EQ(format.ulNbChannels, 1u);
  EXPECT_EQ(format.ulFrequency, 32000u);

  const std::vector<int16_t> expected = Concat({0, 1});
  const auto deliver = [] { SND_GetThemeExt()->SendCallback(); };
  std::vector<int16_t> out = renderer.Pull(0, 3072 + 1024, 1, deliver);
  EXPECT_EQ(renderer.streams[0].resources, std::vector<uint32_t>{kPart + 1});
  // Made virtual and audible again by the player, the voice streams anew from the part it plays.
  ManagerThemeVoice* voice = nullptr;
  for (uint32_t i = 0; i < ManagerVoice::List().Size() && voice == nullptr; ++i)
    voice = ManagerThemeVoice::FromHandle(ManagerVoice::List()[i]);
  ASSERT_NE(voice, nullptr);
  voice->VirtSwitchToVirtual(0);
  EXPECT_TRUE(renderer.streams[0].stopped);
  ASSERT_EQ(voice->VirtSwitchToAudible(&p, RULOFXCHAININFO()), 1);
  ASSERT_EQ(renderer.streams.size(), 2u);
  EXPECT_EQ(renderer.streams[1].resource, kPart + 1);
  const std::vector<int16_t> rest = renderer.Pull(1, static_cast<uint32_t>(expected.size()) + 4096, 1, deliver);
  out.insert(out.end(), rest.begin(), rest.end());
  EXPECT_TRUE(Plays(out, expected));
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(slot, CWaveMarkerParams()));
  played_.clear();
  EXPECT_EQ(renderer.Live(), 0u);
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
}

// Part k, track t of a 3D multitrack: a pattern no shift of a sample leaves alike.
std::vector<int16_t> TrackPattern(uint32_t k, uint32_t t, uint32_t frames) {
  std::vector<int16_t> s(frames);
  for (uint32_t i = 0; i < frames; ++i)
    s[i] = static_cast<int16_t>(4000 + 3000 * t + 1500 * k + static_cast<int32_t>((i * 131 + 7 * k) % 2003));
  return s;
}

Bytes LittleEndian(const std::vector<int16_t>& samples) {
  Bytes b;
  for (int16_t v : samples) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  return b;
}

// A multitrack of two tracks placed by the game, playing TrackPattern(k, track) each.
Bytes Multitrack3D(uint32_t k, uint32_t frames) {
  soundtool::MultitrackDesc desc;
  desc.byteRate = 2 * 2 * 32000;  // the source warns of its end half a second ahead
  desc.elements = {{.frames = frames, .spatialMode = 2}, {.frames = frames, .spatialMode = 2}};
  desc.stream = soundtool::MultitrackStream(
      {{{}, LittleEndian(TrackPattern(k, 0, frames))}, {{}, LittleEndian(TrackPattern(k, 1, frames))}}, 3);
  return soundtool::MultitrackResource(desc);
}

int32_t PlaceTracks(void*, void*, SND_tdstMultitrack3DPosParam& out) {
  out.trackCount = 2;
  out.entries[0] = {{-2.0f, 0.0f, 1.0f}, 0};
  out.entries[1] = {{2.0f, 0.0f, 1.0f}, 1};
  return 1;
}

int32_t RolloffTrack1(void*, void*, SND_tdstMultitrack3DRolloffParam& out) {
  out.trackCount = 1;
  out.entries[0] = {0x70000055u, 1};
  return 1;
}

// A theme whose parts are 3D multitracks of two tracks plays with one output per track, each placed by
// the game's per-track callbacks as a 3D multitrack is, and the join into the next part is sample-exact
// on both outputs.
TEST_F(ThemeVoiceTest, AThemeOf3DMultitracksPlacesEachTrackAndJoinsThemSampleExact) {
  constexpr uint32_t kMulti = 0x200003A0, kFrames[2] = {2300, 1700};
  MixInSoftwareOnly();
  int type = 0, object = 0;
  CDynamicSingleton<Rulo::CallbackServer>::Instance()->SetCallbacks<Rulo::MTT3DCallbackObject>(
      &type, {PlaceTracks, nullptr, RolloffTrack1});
  for (uint32_t k = 0; k < 2; ++k) Load(kMulti + k, Multitrack3D(k, kFrames[k]));
  Load(kTheme, soundtool::ThemeResource({.parts = {P{kMulti}, P{kMulti + 1}}, .passes = 1}));
  _MicroParam micro{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  void* listener = SND_fn_hCreateMicroSxdMic(&micro);
  _SoundParam p = Param();
  p.ulFlags = 0;
  p.pvObjectType = &type;
  p.pvGameObject = &object;
  p.bLinkedToMicro = 1;
  void* slot = SND_fn_lPlaySnd(Ref(kTheme), 7, &p, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(slot, SND_C_NO_HANDLE);
  played_.push_back(slot);
  ManagerThemeVoice* voice = nullptr;
  for (uint32_t i = 0; i < ManagerVoice::List().Size() && voice == nullptr; ++i)
    voice = ManagerThemeVoice::FromHandle(ManagerVoice::List()[i]);
  ASSERT_NE(voice, nullptr);
  ASSERT_EQ(voice->m_ulNbOutputs, 2u);
  EXPECT_EQ(mixer_->m_ulNbChildren, 2u);
  // Each output takes its track's place and rolloff, as the tool voice of a 3D multitrack gives them.
  _SoundParam converted[2];
  for (uint32_t t = 0; t < 2; ++t) voice->ConvertPublicToPrivateSoundParam(p, t, converted[t]);
  EXPECT_FLOAT_EQ(converted[0].stPos.x, -2.0f);
  EXPECT_FLOAT_EQ(converted[1].stPos.x, 2.0f);
  EXPECT_EQ(converted[1].ulRolloffId, 0x70000055u);

  // Both outputs pulled in each block, the notifications delivered after it, as the renderer does.
  ThemePath* path = voice->Path();
  std::vector<int16_t> out[2];
  const uint32_t total = kFrames[0] + kFrames[1] + 4096;
  for (uint32_t done = 0; done < total; done += 512) {
    for (uint32_t t = 0; t < 2; ++t) {
      int16_t block[1024] = {};
      SndToolAutoLock lock;
      _SND_tdstToolBufferSample request = {512, block};
      uint32_t produced = 0;
      const int32_t code = path->GetLastTool(t)->GetDataSample(&request, &produced, nullptr);
      if (code == SND_TOOL_SILENCE || code == SND_TOOL_DONE || code == SND_TOOL_FAILED) std::memset(block, 0, sizeof block);
      out[t].insert(out[t].end(), block, block + 1024);
    }
    SND_GetThemeExt()->SendCallback();
  }
  for (uint32_t t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    std::vector<int16_t> expected = TrackPattern(0, t, kFrames[0]);
    const std::vector<int16_t> second = TrackPattern(1, t, kFrames[1]);
    expected.insert(expected.end(), second.begin(), second.end());
    // The track sits on its own side.
    const double left = out[t][2 * 100] / static_cast<double>(expected[100]);
    const double right = out[t][2 * 100 + 1] / static_cast<double>(expected[100]);
    EXPECT_GT(t == 0 ? left : right, (t == 0 ? right : left) + 0.1);
    for (size_t i = 0; i < out[t].size() / 2; ++i) {
      const double want = i < expected.size() ? expected[i] : 0.0;
      ASSERT_NEAR(out[t][2 * i], want * left, 2.0 + std::fabs(want) * 0.002) << "frame " << i;
      ASSERT_NEAR(out[t][2 * i + 1], want * right, 2.0 + std::fabs(want) * 0.002) << "frame " << i;
    }
  }
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(slot, CWaveMarkerParams()));
  played_.clear();
  SND_fn_vDestroyMicroSxdMic(listener);
  CDynamicSingleton<Rulo::CallbackServer>::Instance()->SetCallbacks<Rulo::MTT3DCallbackObject>(&type, {});
}

// On a renderer with stream tools, each positioned mono track of a theme of 3D multitracks streams to
// a hardware voice of its own, which plays the track's parts joined sample-exact, untouched by the
// request's volume; the theme ends with them.
TEST_F(ThemeVoiceTest, AThemeOf3DMultitracksStreamsEachTrackToItsOwnHardwareVoice) {
  constexpr uint32_t kMulti = 0x200003C0, kFrames[2] = {2300, 1700};
  StreamRenderer renderer;
  renderer.Install(2);
  for (uint32_t k = 0; k < 2; ++k) Load(kMulti + k, Multitrack3D(k, kFrames[k]));
  Load(kTheme, soundtool::ThemeResource({.parts = {P{kMulti}, P{kMulti + 1}}, .passes = 1}));
  _SoundParam p = Param(0x10000, -6 * 65536);
  p.ulFlags = 0;
  void* slot = SND_fn_lPlaySnd(Ref(kTheme), 7, &p, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(slot, SND_C_NO_HANDLE);
  played_.push_back(slot);
  SND_fn_vSynchroSnd();  // the update starts what the virtual player holds
  ASSERT_EQ(renderer.streams.size(), 2u);
  EXPECT_EQ(mixer_->m_ulNbChildren, 0u);
  EXPECT_EQ(SndManager::InstanceIfCreated()->GetVirtualPlayer().GetNbVoices(), 1u);
  std::vector<int16_t> out[2];
  const uint32_t total = kFrames[0] + kFrames[1] + 4096;
  for (uint32_t done = 0; done < total; done += 512) {
    for (uint32_t t = 0; t < 2; ++t) {
      EXPECT_EQ(renderer.streams[t].output, t);
      EXPECT_EQ(renderer.streams[t].param.rVol, -6 * 65536);
      int16_t block[512] = {};
      SndToolAutoLock lock;
      _SND_tdstToolBufferSample request = {512, block};
      uint32_t produced = 0;
      const int32_t code = renderer.streams[t].tool->GetDataSample(&request, &produced, nullptr);
      if (code == SND_TOOL_SILENCE || code == SND_TOOL_DONE || code == SND_TOOL_FAILED) std::memset(block, 0, sizeof block);
      out[t].insert(out[t].end(), block, block + 512);
    }
    SND_GetThemeExt()->SendCallback();
  }
  for (uint32_t t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    std::vector<int16_t> expected = TrackPattern(0, t, kFrames[0]);
    const std::vector<int16_t> second = TrackPattern(1, t, kFrames[1]);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_TRUE(Plays(out[t], expected));
  }
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(slot, CWaveMarkerParams()));
  played_.clear();
  EXPECT_EQ(renderer.Live(), 0u);
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

// A part that plays on other outputs than the one before cannot follow it: the theme ends after the
// first part, in either order.
TEST_F(ThemeVoiceTest, APartWithAnotherOutputLayoutEndsTheTheme) {
  constexpr uint32_t kMulti = 0x200003B0;
  Load(kMulti, Multitrack3D(0, 2000));
  struct Case {
    const char* what;
    std::vector<P> parts;
    uint32_t outputs;
  };
  const Case cases[] = {{"a 3D multitrack, then a sample", {P{kMulti}, P{kPart}}, 2},
                        {"a sample, then a 3D multitrack", {P{kPart}, P{kMulti}}, 1}};
  uint32_t theme = kTheme;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(theme, soundtool::ThemeResource({.parts = c.parts, .passes = 1}));
    void* slot = PlayTheme(theme++, 7);
    ASSERT_NE(slot, SND_C_NO_HANDLE);
    ManagerThemeVoice* voice = nullptr;
    for (uint32_t i = 0; i < ManagerVoice::List().Size() && voice == nullptr; ++i)
      voice = ManagerThemeVoice::FromHandle(ManagerVoice::List()[i]);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->m_ulNbOutputs, c.outputs);
    PullDelivering(3000 + 2000 + 8192);
    EXPECT_EQ(g_pThemeManager->m_lstChannels.GetHead()->GetState(), CThemeChannel::eEnded);
    EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(slot, CWaveMarkerParams()));
    // What played was the first part only.
    std::vector<uint32_t> heard;
    for (const Record& r : g_records) heard.push_back(r.resource);
    EXPECT_EQ(heard, std::vector<uint32_t>{c.parts[0].resource});
    g_records.clear();
    SND_fn_vStopSnd(slot);
    played_.clear();
  }
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

// A theme of multitrack parts plays them one after another, as one of samples does (each part's end is told
// early enough, by its byte rate, for the next to be named), and a second theme asked for on its channel
// while the first plays takes over in step: at the next boundary not yet named, with the part of that place.
TEST_F(ThemeVoiceTest, AThemeOfMultitrackPartsPlaysThemAllAndSwitchesInStep) {
  constexpr uint32_t kMulti = 0x200003A0, kChannel = 6, kFrames = 3000;
  // Take t's part k sums its two tracks to 1000 + 100 k plus 2000 (take 0) or 4000 (take 1).
  for (uint32_t take = 0; take < 2; ++take)
    for (uint32_t k = 0; k < 3; ++k) {
      soundtool::MultitrackDesc desc;
      desc.id = kMulti + 3 * take + k;
      desc.channel = kChannel;
      desc.elements = {{.frames = kFrames}, {.frames = kFrames}};
      desc.byteRate = 2 * 2 * 32000;
      desc.stream = soundtool::MultitrackStream({{{}, Dc(kFrames, static_cast<int16_t>(1000 + 100 * k))},
                                                 {{}, Dc(kFrames, take == 0 ? 2000 : 4000)}},
                                                4);
      Load(desc.id, soundtool::MultitrackResource(desc));
    }
  for (uint32_t take = 0; take < 2; ++take)
    Load(kTheme + take, soundtool::ThemeResource({.parts = {P{kMulti + 3 * take}, P{kMulti + 3 * take + 1},
                                                            P{kMulti + 3 * take + 2}},
                                                  .passes = 1,
                                                  .trackMask = 2,
                                                  .transitionType = 3}));
  auto level = [](const std::initializer_list<int16_t> values) {
    std::vector<int16_t> out;
    for (int16_t v : values) out.insert(out.end(), kFrames, v);
    return out;
  };
  ASSERT_NE(PlayTheme(kTheme, 7), SND_C_NO_HANDLE);
  EXPECT_TRUE(Plays(PullDelivering(3 * kFrames + 4096), level({3000, 3100, 3200})));
  // Each part's end is told as it starts (its byte rate says half a second, more than a part): the second
  // part is named in the first, so the second theme, asked for then, comes in at the third place.
  for (void* slot : played_) SND_fn_vStopSnd(slot);
  played_.clear();
  ASSERT_NE(PlayTheme(kTheme, 8), SND_C_NO_HANDLE);
  std::vector<int16_t> out = PullDelivering(1024);
  ASSERT_NE(PlayTheme(kTheme + 1, 8), SND_C_NO_HANDLE);
  const std::vector<int16_t> more = PullDelivering(3 * kFrames + 4096);
  out.insert(out.end(), more.begin(), more.end());
  EXPECT_TRUE(Plays(out, level({3000, 3100, 5200})));
}

}  // namespace
}  // namespace play_test
