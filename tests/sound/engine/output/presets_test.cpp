// The project's presets on the hardware: the global reverb's parameters from a reverb preset, and the
// occlusion of a sample voice from occlusion presets, with its transition.
#include <gtest/gtest.h>

#include <cstring>

#include "output_fixture.h"
#include "platform/ax/axfx.h"
#include "platform/os/os_testing.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/output/NVoice.h"
#include "tests/sound/engine/data/data_fixture.h"

namespace {

// The cast drops what lies below 1/65536: 0.4 * 65536 = 26214.4 becomes 26214, read back as about
// 0.39999. So the tests compare 0.4 and 0.3 with a tolerance, while 0.25 and 0.75 are exact in
// 16.16.
uint32_t Fixed(double v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 65536.0)); }
uint32_t FloatBits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

class Presets : public sound_data_test::DataTest {
 protected:
  // The order matters: the project object must be in place before it is loaded and handed to the
  // data layer, and the manual sink and tool thread are chosen before Init. The clock is then
  // frozen at 100 s, so time moves only when a test advances it.
  void SetUp() override {
    DataTest::SetUp();
    soundtool::ProjectDesc desc;
    // Reverb 5: words 1 to 6 in 16.16 (time 20 s, pre-delay 0.5 s, coloration, damping, mix, crosstalk).
    desc.tables[0].push_back(
        soundtool::TableRecord(5, 28, {Fixed(20.0), Fixed(0.5), Fixed(0.25), Fixed(0.75), Fixed(0.4), Fixed(0.3)}));
    // Occlusion presets: words 3 (volume in dB) and 4 (cut-off in Hz).
    desc.tables[1].push_back(soundtool::TableRecord(1, 36, {0, 0, FloatBits(-6.0f), FloatBits(4000.0f)}));
    desc.tables[1].push_back(soundtool::TableRecord(2, 36, {0, 0, FloatBits(-10.0f), FloatBits(1000.0f)}));
    PutObject(Rulo::kProjectAtomicId, soundtool::ProjectObject(desc));
    project_ = SND_LoadAtomicObject(Rulo::kProjectAtomicId, nullptr, 0, 0);
    ASSERT_TRUE(SND_fn_bInitDataLoadSnd(project_));
    AXHostUseManualSink(true);
    SND_HostUseManualToolThread(true);
    ASSERT_TRUE(SndManager::Instance()->Init({1, 1, 2, 32000}, nullptr));
    OSHostUseManualClock(OSSecondsToTicks(100));
  }
  // Undoes SetUp from the sound manager down. The project handle is emptied and the data hooks are
  // reset before the base fixture takes its own part down.
  void TearDown() override {
    OSHostUseRealClock();
    SndManager::DestroyInstance();
    AXHostTakeCapture();
    SND_fn_bDesInitDataLoadSnd();
    project_ = SNDObjectHandle();
    Rulo::Private::SetDataLoadHooks(Rulo::Private::DataLoadHooks());
    DataTest::TearDown();
  }
  SNDObjectHandle project_;
};

// The preset asks for more than the reverb takes: 20 s of time arrives as 10 and 0.5 s of
// pre-delay as 0.1, while the other four words pass unchanged. Id 0xFFFFFFFF removes the reverb,
// seen as a null aux A callback.
TEST_F(Presets, ReverbPresetWordsReachTheReverbClampedInItsOrder) {
  SND_fn_vSetEffectSample(77);  // no such preset: nothing changes
  AXAuxCallback callback = nullptr;
  void* context = nullptr;
  AXGetAuxACallback(&callback, &context);
  EXPECT_EQ(callback, nullptr);
  SND_fn_vSetEffectSample(5);
  AXGetAuxACallback(&callback, &context);
  ASSERT_EQ(callback, AXFXReverbHiCallback);
  const AXFX_REVERBHI* r = static_cast<const AXFX_REVERBHI*>(context);
  EXPECT_FLOAT_EQ(r->coloration, 0.25f);
  EXPECT_NEAR(r->mix, 0.4f, 1e-4);
  EXPECT_FLOAT_EQ(r->time, 10.0f);
  EXPECT_FLOAT_EQ(r->damping, 0.75f);
  EXPECT_FLOAT_EQ(r->preDelay, 0.1f);
  EXPECT_NEAR(r->crosstalk, 0.3f, 1e-4);
  SND_fn_vSetEffectSample(0xFFFFFFFFu);
  AXGetAuxACallback(&callback, &context);
  EXPECT_EQ(callback, nullptr);
}

// Builds one occlusion holding the given preset and amount pairs in order. The memset matters
// because pairCount is used as the running index and must start at 0.
SND_tdstOccObstParam Occlusion(std::initializer_list<SND_tdstOccObstParam::Pair> items) {
  SND_tdstOccObstParam p;
  std::memset(&p, 0, sizeof(p));
  p.occlusionCount = 1;
  for (const auto& item : items) p.occlusions[0].pairs[p.occlusions[0].pairCount++] = item;
  return p;
}

TEST_F(Presets, OcclusionItemsMixSeriallyAndLargeChangesGlide) {
  NVoice v;
  const SND_tdstOccObstParam two = Occlusion({{1, 1.0f}, {2, 0.5f}});
  v.SaveOccObstPropreties(&two);
  // The volumes add, each scaled by its amount: -6 * 1.0 + -10 * 0.5 = -11 dB. The cut-off is the
  // lower of the two presets', 1000 Hz, although that preset counts only half.
  EXPECT_FLOAT_EQ(v.GetOcclusionCutoff(), 1000.0f);
  EXPECT_FLOAT_EQ(v.GetOcclusionVolume(), -11.0f);
  // An unknown preset changes nothing.
  const SND_tdstOccObstParam unknown = Occlusion({{9, 1.0f}});
  v.SaveOccObstPropreties(&unknown);
  EXPECT_FLOAT_EQ(v.GetOcclusionVolume(), -11.0f);

  NVoice w;
  const SND_tdstOccObstParam small = Occlusion({{1, 0.2f}});
  w.SaveOccObstPropreties(&small);
  const float at02 = w.GetOcclusionVolume();
  EXPECT_FLOAT_EQ(at02, -1.2f);
  // 0.2 to 0.4 applies at once.
  const SND_tdstOccObstParam medium = Occlusion({{1, 0.4f}});
  w.SaveOccObstPropreties(&medium);
  EXPECT_FLOAT_EQ(w.GetOcclusionVolume(), -2.4f);
  // 0.4 to 0.8 glides over 0.25 s.
  const SND_tdstOccObstParam large = Occlusion({{1, 0.8f}});
  w.SaveOccObstPropreties(&large);
  // The call that brings the new target only starts the glide, so the old volume still stands.
  EXPECT_FLOAT_EQ(w.GetOcclusionVolume(), -2.4f);
  OSHostAdvanceClock(OSMillisecondsToTicks(125));
  w.SaveOccObstPropreties(&large);
  // 125 ms is half of the glide: midway between -2.4 and -4.8 dB. The next step reaches 325 ms,
  // past its end, where the volume must rest on the target.
  EXPECT_NEAR(w.GetOcclusionVolume(), -3.6f, 1e-3);
  OSHostAdvanceClock(OSMillisecondsToTicks(200));
  w.SaveOccObstPropreties(&large);
  EXPECT_FLOAT_EQ(w.GetOcclusionVolume(), -4.8f);
}

}  // namespace
