// Themes end to end: parts joined sample-exact on the output, a theme change through the outro at the
// part boundary, a synchronised switch that keeps the position, the parts' play records in order, and
// notifications withdrawn when the voice goes. The renderer's end-of-pull delivery is done by hand.
#include "tests/sound/engine/play/play_fixture.h"

#include <vector>

#include "sound/engine/play/ThemeExt.h"
#include "sound/engine/play/ThemeManager.h"
#include "sound/engine/play/ThemeVoice.h"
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

}  // namespace
}  // namespace play_test
