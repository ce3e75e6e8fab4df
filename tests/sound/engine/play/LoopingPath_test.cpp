// Looping samples: the attack, then the loop again and again, sample-exact in the same buffers; the
// position counted from the attack; and a loop that cannot be switched to ends the voice.
#include "tests/sound/engine/play/play_fixture.h"

#include <vector>

#include "sound/engine/play/LoopingPath.h"

namespace play_test {
namespace {

constexpr uint32_t kData = 0x30000400;
constexpr uint32_t kSample = 0x20000400;

class LoopingTest : public PlayTest {
 protected:
  // A looping mono sample: `attack` frames then `loop` frames, each sample telling its place.
  std::vector<int16_t> LoadLooping(uint32_t id, uint32_t attack, uint32_t loop) {
    std::vector<int16_t> samples(attack + loop);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i < attack ? 20000 + i : i % 9973);
    Load(kData + (id - kSample), Pcm(samples));
    Bytes resource = SampleResource(kData + (id - kSample), 1, 32000, attack * 2);
    soundtool::PutBE32(resource, 40 + 52, 1);         // looping
    soundtool::PutBE32(resource, 40 + 96, loop * 2);  // loop bytes
    Load(id, resource);
    return samples;
  }
  LoopingPath* PathOf(void* voice) {
    auto* tool = static_cast<ManagerToolVoice*>(Rulo::Private::GetVoiceSlots()[Rulo::Private::SND_GetVoiceSlotIndex(voice)].hVoice);
    return static_cast<LoopingPath*>(tool->m_pPath);
  }
};

TEST_F(LoopingTest, TheAttackIsFollowedByTheLoopAgainAndAgain) {
  struct Case {
    uint32_t attack, loop;
  } cases[] = {{1000, 1500}, {0, 700}, {3000, 512}};
  uint32_t id = kSample;
  for (const Case& c : cases) {
    const std::vector<int16_t> samples = LoadLooping(++id, c.attack, c.loop);
    _SoundParam param = Param();
    void* voice = SND_fn_lPlaySnd(Ref(id), -1, &param, 0, 0, RULOFXCHAININFO());
    ASSERT_NE(voice, SND_C_NO_HANDLE) << c.attack;
    const uint32_t frames = c.attack + 4 * c.loop + 100;
    const std::vector<int16_t> out = Pull(frames);
    for (uint32_t i = 0; i < frames; ++i) {
      const int16_t expected = i < c.attack ? samples[i] : samples[c.attack + (i - c.attack) % c.loop];
      ASSERT_EQ(out[2 * i], expected) << c.attack << " at " << i;
    }
    LoopingPath* path = PathOf(voice);
    EXPECT_EQ(path->m_bInLoop, 1u);
    EXPECT_FLOAT_EQ(path->m_fAttackDuration, c.attack / 32000.0f);
    // The position is the attack plus the place in the current cycle.
    const float position = SND_fn_fGetPosSnd(voice);
    EXPECT_GE(position, c.attack / 32000.0f) << c.attack;
    EXPECT_LT(position, (c.attack + c.loop) / 32000.0f + 0.05f) << c.attack;
    EXPECT_TRUE(SND_fn_bTestIsPlayingSnd(voice, CWaveMarkerParams()));
    SND_fn_vStopSnd(voice);
  }
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
}

TEST_F(LoopingTest, ALoopThatCannotBeSwitchedToEndsTheVoice) {
  LoadLooping(kSample, 1000, 1000);
  _SoundParam param = Param();
  void* voice = SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(voice, SND_C_NO_HANDLE);
  // The chain cannot be pointed at the loop: its resource is gone.
  PathOf(voice)->m_hResource = SndResourceHandle();
  Pull(4096);
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(voice, CWaveMarkerParams()));
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
}

}  // namespace
}  // namespace play_test
